/*
 * Feeds scripted input to the window server as the clock reaches it. waitUntil and poll let time
 * pass and then call pump, which delivers everything due. The script stays sorted by time, so
 * looking at its front is enough. Times are compared by signed difference, which keeps their order
 * when the tick counter wraps.
 */
#include "platform/ui/HeadlessBackend.h"

#include "platform/ui/WindowServer.h"

#include <algorithm>
#include <chrono>

namespace lumetra::ui {

namespace {

raster::GraphicsDevice deviceFor(const raster::Rect& bounds)
{
    raster::GraphicsDevice d;
    d.bounds = bounds;
    return d;
}

} // namespace

HeadlessBackend::HeadlessBackend(Clock clock) : onHostClock_(clock == Clock::host)
{
    screens_.push_back(deviceFor(raster::rect(0, 0, 1280, 800)));
}

TickClock& HeadlessBackend::clock()
{
    if (onHostClock_)
        return hostTickClock();
    return clock_;
}

void HeadlessBackend::wake()
{
    woken_.store(true, std::memory_order_release);
    if (onHostClock_) {
        // Taking the lock before notifying means that a waiter which has just found the flag clear
        // is already asleep and gets the notice.
        std::lock_guard<std::mutex> hold(wakeLock_);
        wakeUp_.notify_all();
    }
}

void HeadlessBackend::setScreens(std::vector<raster::Rect> bounds)
{
    screens_.clear();
    for (const raster::Rect& r : bounds)
        screens_.push_back(deviceFor(r));
}

void HeadlessBackend::addScreen(const raster::Rect& bounds) { screens_.push_back(deviceFor(bounds)); }

void HeadlessBackend::script(HostInput input)
{
    // Inserting after equal times keeps the order given. Across the wrap, 0xFFFFFFF0 minus 0x10 is
    // -32 as a signed number, so it sorts first.
    auto at = std::upper_bound(script_.begin(), script_.end(), input.when,
                               [](uint32_t when, const HostInput& in) { return int32_t(when - in.when) < 0; });
    script_.insert(at, std::move(input));
}

uint32_t HeadlessBackend::scriptEnd() const
{
    return script_.empty() ? (onHostClock_ ? hostTickClock().ticks() : clock_.ticks()) : script_.back().when;
}

void HeadlessBackend::pump(WindowServer& server)
{
    const uint32_t now = clock().ticks();
    while (!script_.empty() && int32_t(script_.front().when - now) <= 0) {
        HostInput in = std::move(script_.front());
        script_.pop_front();
        in.when = now;
        lastDelivered_ = now;
        if (in.relative) {
            const raster::Point from = server.lastMouse();
            // A relative input holds an offset: from h 100, v 50, an offset of 5, -3 gives 105,
            // 47.
            in.where = raster::pt(from.h + in.where.h, from.v + in.where.v);
            in.relative = false;
        }
        server.deliver(in);
    }
}

void HeadlessBackend::waitUntil(WindowServer& server, uint32_t tick)
{
    // A wake that came before the wait is used up here and skips it.
    if (!woken_.exchange(false, std::memory_order_acq_rel)) {
        uint32_t target = tick;
        if (!script_.empty() && int32_t(script_.front().when - target) < 0)
            target = script_.front().when;
        if (onHostClock_) {
            // Real time passes: sleep until then, or until another thread wakes the loop.
            const int32_t left = int32_t(target - hostTickClock().ticks());
            if (left > 0) {
                std::unique_lock<std::mutex> hold(wakeLock_);
                // 30 ticks make 500,000 microseconds; in 32 bits the product would overflow from
                // 2148 ticks on.
                wakeUp_.wait_for(hold, std::chrono::microseconds(int64_t(left) * 1'000'000 / 60),
                                 [this] { return woken_.load(std::memory_order_acquire); });
            }
            // Otherwise the wake that ended this wait would also cut the next one short.
            woken_.store(false, std::memory_order_release);
        } else {
            clock_.sleepUntil(target);
        }
    }
    pump(server);
}

void HeadlessBackend::poll(WindowServer& server, bool buttonHeld)
{
    const uint32_t now = clock().ticks();
    if (buttonHeld && !held_) {
        held_ = true;
        heldSince_ = now;
    }
    if (!buttonHeld)
        held_ = false;
    const bool due = !script_.empty() && int32_t(script_.front().when - now) <= 0;
    if (!due && !onHostClock_)
        clock_.advance(1);
    pump(server);
    // Counted from the later of press and last input: held since tick 100 with input at 250, the
    // button is released once the clock passes 850.
    if (held_ && script_.empty() && clock().ticks() - std::max(heldSince_, lastDelivered_) > kStuckButtonTicks) {
        errors_.push_back("the script left the mouse button down; released it");
        HostInput up;
        up.kind = HostInput::Kind::buttonUp;
        up.when = clock().ticks();
        up.where = server.mouse();
        up.value = 1;
        server.deliver(up);
        held_ = false;
    }
}

} // namespace lumetra::ui
