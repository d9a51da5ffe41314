#pragma once
// The backend a user sees: one SDL2 host window that shows the whole desktop, on X11 or
// Wayland (SDL picks the video driver). Host input becomes server input inside every
// event wait and poll; cursors are made from the 16 × 16 records; the clipboard is the
// host's. Closing the host window or SIGTERM asks the program to quit; resizing it
// changes the screen; files dropped on it are queued.

#include "platform/ui/Backend.h"

#include <atomic>
#include <memory>
#include <string>

namespace lumetra::ui {

class SdlBackend : public Backend {
public:
    // Opens the host window at the given desktop size (limited to the display's usable
    // area); null with the reason when SDL has no display.
    static std::unique_ptr<SdlBackend> create(int width, int height, std::string* error = nullptr);
    ~SdlBackend() override;

    const char* name() const override { return "sdl"; }
    std::vector<raster::GraphicsDevice> screens() const override;
    TickClock& clock() override { return clock_; }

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

    // The pixels the host window shows now, read back from it (A, R, G, B bytes).
    bool readBack(raster::PixelMap& out);
    const char* videoDriver() const;

private:
    struct Impl;
    explicit SdlBackend(std::unique_ptr<Impl> impl);
    bool deliverPending(WindowServer& server);

    std::unique_ptr<Impl> impl_;
    HostTickClock clock_;
};

} // namespace lumetra::ui
