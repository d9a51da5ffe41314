#pragma once
// The backend a user sees: one SDL2 host window that shows the whole desktop, on X11 or
// Wayland (SDL picks the video driver). Host input becomes server input inside every
// event wait and poll; cursors are made from the 16 × 16 records; the clipboard is the
// host's. Closing the host window or SIGTERM asks the program to quit; resizing it
// changes the screen; files dropped on it are queued.

#include "platform/ui/Backend.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace lumetra::ui {

// The host's key and text events as server input, apart from the host window (tests give
// it the events of any keyboard layout). The key code is the key's position (the
// scancode); the character of a key pressed with Command or Control comes from the user's
// layout, so that a shortcut is the letter printed on the key. A layout whose character
// the application's encoding cannot hold (Cyrillic, Greek) gives the character of the
// standard layout's key at that position, as desktop toolkits do.
class SdlKeyInput {
public:
    using Deliver = std::function<void(const HostInput&)>;
    // Takes SDL_KEYDOWN, SDL_KEYUP and SDL_TEXTINPUT; false for every other event. A key
    // that types text waits for the text the layout gives it.
    bool translate(const SDL_Event& e, raster::Point where, uint32_t when, const Deliver& deliver);
    // Delivers the key still waiting for its text; false when none waits.
    bool flush(const Deliver& deliver);
    // The character of the key at `keyCode` whose layout gives the key code `sym`
    // (SDL's, the unshifted character for printable keys).
    static uint8_t layoutCharacter(int32_t sym, uint8_t keyCode, bool shift);

private:
    bool keyPending_ = false;
    HostInput pendingKey_;
};

class SdlBackend : public Backend {
public:
    // Opens the host window at the given desktop size (limited to the display's usable
    // area); null with the reason when SDL has no display.
    static std::unique_ptr<SdlBackend> create(int width, int height, std::string* error = nullptr);
    ~SdlBackend() override;

    const char* name() const override { return "sdl"; }
    std::vector<raster::GraphicsDevice> screens() const override;
    // The process's one host clock, which TickCount reads too, unless a test gave another.
    TickClock& clock() override;
    // A test's clock in place of the host's (null gives the host's back): waits then move it
    // at once instead of sleeping, as on the headless backend, so a scene's idle passes cost
    // no real time; the host window's events are still taken on every pass. The clock must
    // outlive its use here.
    void useClock(VirtualTickClock* clock);

    void pump(WindowServer& server) override;
    void waitUntil(WindowServer& server, uint32_t tick) override;
    void wake() override;
    void poll(WindowServer& server, bool buttonHeld) override;

    void present(const raster::PixelMap& desktop, const raster::Region& changed) override;
    void setCursor(const Cursor& cursor) override;
    void showCursor(bool shown) override;
    bool warpMouse(raster::Point where) override;
    void setClipboardText(const std::string& utf8) override;
    std::string clipboardText() override;
    void setTitle(const std::string& utf8) override;
    // The host window's title as SDL reports it (UTF-8).
    std::string title() const;

    // The pixels the host window shows now, read back from it (A, R, G, B bytes).
    bool readBack(raster::PixelMap& out);
    const char* videoDriver() const;

private:
    struct Impl;
    explicit SdlBackend(std::unique_ptr<Impl> impl);
    bool deliverPending(WindowServer& server);

    std::unique_ptr<Impl> impl_;
};

} // namespace lumetra::ui
