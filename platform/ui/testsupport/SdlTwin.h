#pragma once
// The SDL2 twin tests: one scene shown on a headless window server and then on the SDL2
// backend with the same screen, both in test-font mode, so that a test can require the host
// window to show the pixels the headless server captures. Without a display the twin skips,
// or fails where the smoke tests are required (LUMETRA_REQUIRE_SMOKE, as CI sets it).

#include "platform/raster/PixelMap.h"
#include "platform/ui/Backend.h"

#include <functional>
#include <memory>
#include <string>

namespace lumetra::ui {
class HeadlessBackend;
class SdlBackend;
class WindowServer;
} // namespace lumetra::ui

namespace lumetra::testing {

// Whether a smoke test that finds no display must fail rather than skip.
bool smokeRequired();

// One input of a twin's scene at tick `when`: a move, or a press or release of the primary
// button.
ui::HostInput twinInput(ui::HostInput::Kind kind, raster::Point where, uint32_t when);
// A click of the primary button at `where` from the server's next tick: scripted on the
// headless backend when there is one (a twin's first run), else delivered to the server
// at once (SDL2's run).
void twinClick(ui::WindowServer& server, ui::HeadlessBackend* headless, raster::Point where);

class SdlTwin {
public:
    // The whole screen as the server shows it (the composite, or the host window read back).
    using Screen = std::function<raster::PixelMap()>;
    // Shows the scene on `server` and answers what it shows, reading the screen through
    // `screen`; `headless` is the headless backend on the first run and null on SDL2's.
    using Show = std::function<raster::PixelMap(ui::WindowServer& server, const Screen& screen,
                                                ui::HeadlessBackend* headless)>;

    // Opens the SDL2 backend (1280 × 800).
    SdlTwin();
    ~SdlTwin();
    SdlTwin(const SdlTwin&) = delete;
    SdlTwin& operator=(const SdlTwin&) = delete;

    bool hasDisplay() const { return sdl_ != nullptr; }
    const std::string& error() const { return error_; }
    // Shows the scene headless, then on SDL2; once only. The server instance is cleared and
    // the font mode put back afterwards.
    void run(const Show& show);
    const raster::PixelMap& headlessCapture() const { return expected_; }
    const raster::PixelMap& hostCapture() const { return shown_; }

private:
    // The error first: making the backend may write its reason there.
    std::string error_;
    std::unique_ptr<ui::SdlBackend> sdl_;
    raster::PixelMap expected_{1, 1, 32};
    raster::PixelMap shown_{1, 1, 32};
};

} // namespace lumetra::testing

// In a twin test: skips without a display (fails when the smoke tests are required).
#define LUMETRA_NEED_SDL_DISPLAY(twin)                                                              \
    do {                                                                                            \
        if (!(twin).hasDisplay()) {                                                                 \
            if (::lumetra::testing::smokeRequired())                                                \
                FAIL() << "the SDL2 twin must run here, but SDL2 found no display: " << (twin).error(); \
            GTEST_SKIP() << "no display for SDL2 (" << (twin).error()                               \
                         << "): run under xvfb-run; CI requires this test";                        \
        }                                                                                           \
    } while (0)
