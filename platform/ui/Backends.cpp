/*
 * Chooses the backend the window server runs on: an environment variable can ask for one by name,
 * otherwise a display named in the environment decides, and an SDL backend that cannot be created
 * gives way to the headless one.
 */
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/WindowServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumetra::ui {

std::unique_ptr<Backend> makeDefaultBackend()
{
    const char* asked = std::getenv("LUMETRA_UI_BACKEND");
    const bool wantSdl = asked && std::strcmp(asked, "sdl") == 0;
    const bool wantHeadless = asked && std::strcmp(asked, "headless") == 0;
    if (asked && *asked && !wantSdl && !wantHeadless)
        std::fprintf(stderr, "LUMETRA_UI_BACKEND=%s is neither sdl nor headless; choosing by the display\n", asked);
    const bool display = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                         (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
    // A request for sdl is tried even when neither display variable is set, and a request for
    // headless wins over a display that is there.
    if (wantSdl || (!wantHeadless && display)) {
        std::string error;
        if (auto sdl = SdlBackend::create(1280, 800, &error))
            return sdl;
        std::fprintf(stderr, "no display for the window server (%s); running headless\n", error.c_str());
    }
    // A program without a display runs in real time: its input and its waits on the clock
    // TickCount reads.
    return std::make_unique<HeadlessBackend>(HeadlessBackend::Clock::host);
}

} // namespace lumetra::ui
