// The AddressSanitizer defaults of every test program of the sanitizer tree. The test code's
// undefined-behaviour checks trap (an illegal instruction) rather than print: AddressSanitizer
// handles that signal too, so a failed check reports its stack with file and line and aborts.
// ASAN_OPTIONS still sets the rest, and may set this too.
extern "C" const char* __asan_default_options()
{
    return "handle_sigill=1";
}
