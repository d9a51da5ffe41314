#pragma once
// Entry points named after a system library's functions, defined in the program itself, so
// that the program does not link the library and a command that never calls it never maps it.
// The first call of any of them opens the library and finds every function listed with it;
// from then on each entry jumps straight to the library's function (one indirect jump, the
// arguments untouched, variadic ones included). Finding them all at once keeps later first
// calls free of lookups: a callback on an audio thread may be the first to call one.
//
//   #define JACK_STUBS(X) X(jack, jack_client_open, nullptr) X(jack, jack_activate, nullptr)
//   LUMETRA_LIBRARY_STUBS(jack, "libjack.so.0", "the JACK library", JACK_STUBS)
//
// A function is listed with the symbol version the program was built against (its header's,
// "ALSA_0.9"), or nullptr for a library without versions. A library or a function that is
// missing ends the program with a message naming it, at the first call: code that can go
// without the library asks FLibraryStubs::available() first.
//
// The entries are weak, so two libraries of the program may each list a function they both
// call (one entry serves both), and where the library is loaded too (the sanitizer tree links
// it) either definition serves: an entry finds the library's own function in the library
// itself. x86-64 only.

#include <cstddef>
#include <mutex>

namespace lumetra {

struct FLibraryStubs;

// One function of a library: its name, version and the slot its entry jumps through.
struct FLibraryStub {
    FLibraryStubs* library;
    const char* name;
    const char* version;
    void (**slot)();
};

struct FLibraryStubs {
    const char* fileName;
    const char* what;
    const FLibraryStub* const* stubs;
    size_t count;
    std::once_flag once{};
    void* handle = nullptr;
    bool whole = false;

    // Opens the library and fills every slot (once); true when the library and every function
    // are there. A missing function's slot keeps its resolver, which ends the program if called.
    bool available();
};

} // namespace lumetra

// The C function the entries call; defined in FLibraryStubs.cpp.
extern "C" void* lumetraLibraryStubResolve(const lumetra::FLibraryStub* stub);

// A library's common path from its resolvers (%r11: the stub), one per library and local to
// its unit, so that %r11 crosses no call through the linkage table (the loader's resolver uses
// it): the argument registers (%rax carries a variadic call's count of vector registers) are
// kept across the C call, and the call goes on to the function found as if made to it directly.
#define LUMETRA_STUB_ENTER_(tag)                                                               \
    __asm__(".pushsection .text\n"                                                             \
            ".type lumetra_stub_enter_" #tag ", @function\n"                                   \
            "lumetra_stub_enter_" #tag ":\n"                                                   \
            "    .cfi_startproc\n"                                                            \
            "    pushq %rbp\n"                                                                \
            "    .cfi_def_cfa_offset 16\n"                                                    \
            "    .cfi_offset %rbp, -16\n"                                                     \
            "    movq %rsp, %rbp\n"                                                           \
            "    .cfi_def_cfa_register %rbp\n"                                                \
            "    pushq %rdi\n    pushq %rsi\n    pushq %rdx\n    pushq %rcx\n"                  \
            "    pushq %r8\n    pushq %r9\n    pushq %rax\n"                                    \
            "    subq $136, %rsp\n" /* 8 to align the stack to 16, 128 for the vectors */      \
            "    movdqu %xmm0, 0(%rsp)\n    movdqu %xmm1, 16(%rsp)\n"                          \
            "    movdqu %xmm2, 32(%rsp)\n    movdqu %xmm3, 48(%rsp)\n"                         \
            "    movdqu %xmm4, 64(%rsp)\n    movdqu %xmm5, 80(%rsp)\n"                         \
            "    movdqu %xmm6, 96(%rsp)\n    movdqu %xmm7, 112(%rsp)\n"                        \
            "    movq %r11, %rdi\n"                                                           \
            "    call lumetraLibraryStubResolve@PLT\n"                                        \
            "    movq %rax, %r11\n"                                                           \
            "    movdqu 0(%rsp), %xmm0\n    movdqu 16(%rsp), %xmm1\n"                          \
            "    movdqu 32(%rsp), %xmm2\n    movdqu 48(%rsp), %xmm3\n"                         \
            "    movdqu 64(%rsp), %xmm4\n    movdqu 80(%rsp), %xmm5\n"                         \
            "    movdqu 96(%rsp), %xmm6\n    movdqu 112(%rsp), %xmm7\n"                        \
            "    addq $136, %rsp\n"                                                           \
            "    popq %rax\n    popq %r9\n    popq %r8\n    popq %rcx\n"                       \
            "    popq %rdx\n    popq %rsi\n    popq %rdi\n"                                     \
            "    popq %rbp\n"                                                                 \
            "    .cfi_def_cfa %rsp, 8\n"                                                      \
            "    jmp *%r11\n"                                                                 \
            "    .cfi_endproc\n"                                                              \
            ".size lumetra_stub_enter_" #tag ", .-lumetra_stub_enter_" #tag "\n"                \
            ".popsection\n");

#define LUMETRA_STUB_DECLARE_(tag, name, version)                                              \
    extern "C" {                                                                               \
    __attribute__((visibility("hidden"))) void lumetra_stub_resolve_##tag##_##name();           \
    __attribute__((visibility("hidden"))) void (*lumetra_stub_slot_##tag##_##name)() =          \
        &lumetra_stub_resolve_##tag##_##name;                                                  \
    __attribute__((visibility("hidden"))) ::lumetra::FLibraryStub                               \
        lumetra_stub_entry_##tag##_##name = {&lumetra_stubs_##tag, #name, version,              \
                                             &lumetra_stub_slot_##tag##_##name};                \
    }                                                                                          \
    __asm__(".pushsection .text\n"                                                              \
            ".weak " #name "\n"                                                                \
            ".type " #name ", @function\n"                                                     \
            #name ":\n"                                                                        \
            "    jmp *lumetra_stub_slot_" #tag "_" #name "(%rip)\n"                             \
            ".size " #name ", .-" #name "\n"                                                   \
            ".globl lumetra_stub_resolve_" #tag "_" #name "\n"                                 \
            ".hidden lumetra_stub_resolve_" #tag "_" #name "\n"                                \
            ".type lumetra_stub_resolve_" #tag "_" #name ", @function\n"                       \
            "lumetra_stub_resolve_" #tag "_" #name ":\n"                                       \
            "    leaq lumetra_stub_entry_" #tag "_" #name "(%rip), %r11\n"                      \
            "    jmp lumetra_stub_enter_" #tag "\n"                                                  \
            ".size lumetra_stub_resolve_" #tag "_" #name ", .-lumetra_stub_resolve_" #tag "_" #name "\n" \
            ".popsection\n");
#define LUMETRA_STUB_POINTER_(tag, name, version) &lumetra_stub_entry_##tag##_##name,

// The entries of one library, under a tag of its own (a C identifier).
#define LUMETRA_LIBRARY_STUBS(tag, fileName, what, LIST)                                       \
    extern "C" {                                                                               \
    __attribute__((visibility("hidden"))) extern ::lumetra::FLibraryStubs lumetra_stubs_##tag;  \
    }                                                                                          \
    LUMETRA_STUB_ENTER_(tag)                                                                   \
    LIST(LUMETRA_STUB_DECLARE_)                                                                \
    namespace {                                                                                \
    const ::lumetra::FLibraryStub* const lumetra_stub_list_##tag[] = {LIST(LUMETRA_STUB_POINTER_)}; \
    }                                                                                          \
    extern "C" {                                                                               \
    ::lumetra::FLibraryStubs lumetra_stubs_##tag{                                              \
        fileName, what, lumetra_stub_list_##tag, sizeof(lumetra_stub_list_##tag) / sizeof(lumetra_stub_list_##tag[0])}; \
    }
