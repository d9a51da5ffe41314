#pragma once
// The SDL library, opened when the first SDL window or joystick starts rather than at every
// program's start: SDL brings some fifty libraries of its own (display servers, sound
// servers), which a command without a window never needs. Every SDL function the platform
// layer calls is found in it once and kept for the process.

#include <SDL.h>

#include "platform/bundle/FLibraryFunctions.h"

#include <mutex>
#include <string>

namespace lumetra::sdl {

#define LUMETRA_SDL_FUNCTIONS(X) \
    X(SDL_CreateCursor) \
    X(SDL_CreateRenderer) \
    X(SDL_CreateTexture) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyRenderer) \
    X(SDL_DestroyTexture) \
    X(SDL_DestroyWindow) \
    X(SDL_FlushEvents) \
    X(SDL_FreeCursor) \
    X(SDL_GetClipboardText) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetMouseState) \
    X(SDL_GetRendererOutputSize) \
    X(SDL_GetWindowTitle) \
    X(SDL_Init) \
    X(SDL_InitSubSystem) \
    X(SDL_JoystickClose) \
    X(SDL_JoystickGetAttached) \
    X(SDL_JoystickGetAxis) \
    X(SDL_JoystickGetButton) \
    X(SDL_JoystickName) \
    X(SDL_JoystickNumAxes) \
    X(SDL_JoystickNumButtons) \
    X(SDL_JoystickOpen) \
    X(SDL_JoystickUpdate) \
    X(SDL_NumJoysticks) \
    X(SDL_PeepEvents) \
    X(SDL_PumpEvents) \
    X(SDL_PushEvent) \
    X(SDL_QueryTexture) \
    X(SDL_QuitSubSystem) \
    X(SDL_RegisterEvents) \
    X(SDL_RenderClear) \
    X(SDL_RenderCopy) \
    X(SDL_RenderPresent) \
    X(SDL_RenderReadPixels) \
    X(SDL_SetClipboardText) \
    X(SDL_SetCursor) \
    X(SDL_SetHint) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) \
    X(SDL_StartTextInput) \
    X(SDL_UpdateTexture) \
    X(SDL_WaitEventTimeout) \
    X(SDL_WarpMouseInWindow) \
    X(SDL_free) \
    X(SDL_getenv)

struct Functions {
    LUMETRA_SDL_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(LUMETRA_SDL_FUNCTIONS)
};

struct Loaded {
    Functions functions;
    std::string error; // why SDL cannot be used; "" when it can
};

// The library by the file name of the major version compiled against.
inline constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// Opens the library and finds every function, once for the process.
inline const Loaded& loaded()
{
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        FLibraryFunctions library({kLibrary});
        if (!library.fill(result.functions))
            result.error = library.error("the SDL library");
    });
    return result;
}

// Whether SDL is usable; when not, `error` (if given) says why.
inline bool available(std::string* error = nullptr)
{
    const Loaded& library = loaded();
    if (error && !library.error.empty())
        *error = library.error;
    return library.error.empty();
}

// The functions; called only after available() answered true.
inline const Functions& api() { return loaded().functions; }

} // namespace lumetra::sdl
