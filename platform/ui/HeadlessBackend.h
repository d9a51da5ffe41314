#pragma once
// The backend that tests drive: a virtual 60 Hz clock that waits advance at once, a
// script of time-stamped host input, and screens that a test sets.
//
// Input is delivered when the clock reaches its time. A wait advances the clock to the
// earlier of its deadline and the next input; polling the button (the server's button
// and stillDown) advances it by a tick when nothing is due, so tracking loops move through
// the script. A button still held when the script has run out is released after
// kStuckButtonTicks, and the release is noted as a script error, so a test that forgot
// to release fails instead of hanging.

#include "platform/ui/Backend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra::ui {

class HeadlessBackend : public Backend {
public:
    static constexpr uint32_t kStuckButtonTicks = 600;

    // One 1280 × 800 screen. On the host's clock (a program without a display) input and
    // waits follow real time, the clock TickCount reads; otherwise the virtual clock moves
    // only as the test and the waits move it.
    enum class Clock { virtualTicks, host };
    explicit HeadlessBackend(Clock clock = Clock::virtualTicks);

    const char* name() const override { return "headless"; }
    std::vector<raster::GraphicsDevice> screens() const override { return screens_; }
    TickClock& clock() override;
    VirtualTickClock& virtualClock() { return clock_; }

    void setScreens(std::vector<raster::Rect> bounds);
    void addScreen(const raster::Rect& bounds);

    // Queues input; it is kept in time order (input of equal times in the order given).
    void script(HostInput input);
    size_t pendingInput() const { return script_.size(); }
    // The time of the last scripted input, or the clock when none is pending.
    uint32_t scriptEnd() const;
    const std::vector<std::string>& scriptErrors() const { return errors_; }

    void pump(WindowServer& server) override;
    void waitUntil(WindowServer& server, uint32_t tick) override;
    void wake() override;
    // One tick of polling: advances the clock by a tick when no input is due.
    void poll(WindowServer& server, bool buttonHeld) override;
    bool inputExhausted() const override { return script_.empty(); }

    void present(const raster::PixelMap&, const raster::Region&) override { ++presents_; }
    int presents() const { return presents_; }
    void setCursor(const Cursor& cursor) override { cursor_ = cursor; }
    const Cursor& shownCursor() const { return cursor_; }
    void showCursor(bool shown) override
    {
        cursorShown_ = shown;
        ++(shown ? cursorShows_ : cursorHides_);
    }
    bool cursorShown() const { return cursorShown_; }
    // How often the pointer was hidden and shown again.
    int cursorHides() const { return cursorHides_; }
    int cursorShows() const { return cursorShows_; }
    // The simulated pointer goes where it is warped, and relative input moves on from
    // there; a host that refuses warps (as some do) leaves it where it was.
    bool warpMouse(raster::Point where) override
    {
        warps_.push_back(where);
        return !refuseWarps_;
    }
    void setRefuseWarps(bool refuse) { refuseWarps_ = refuse; }
    const std::vector<raster::Point>& warps() const { return warps_; }
    void setClipboardText(const std::string& utf8) override { clipboard_ = utf8; }
    std::string clipboardText() override { return clipboard_; }
    // What the host window's title would be: empty until the server sets one.
    void setTitle(const std::string& utf8) override { title_ = utf8; }
    const std::string& title() const { return title_; }

private:
    std::vector<raster::GraphicsDevice> screens_;
    bool onHostClock_ = false;
    VirtualTickClock clock_;
    std::mutex wakeLock_;
    std::condition_variable wakeUp_;
    std::deque<HostInput> script_;
    std::vector<std::string> errors_;
    std::atomic<bool> woken_{false};
    uint32_t heldSince_ = 0;
    uint32_t lastDelivered_ = 0;
    bool held_ = false;
    int presents_ = 0;
    Cursor cursor_{};
    bool cursorShown_ = true;
    int cursorHides_ = 0;
    int cursorShows_ = 0;
    bool refuseWarps_ = false;
    std::vector<raster::Point> warps_;
    std::string clipboard_;
    std::string title_;
};

} // namespace lumetra::ui
