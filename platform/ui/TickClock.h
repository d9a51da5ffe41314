#pragma once
// The 60 Hz tick clock that every timed behaviour of the interface reads.
//
// The host's clock counts real ticks since the program started; tests install a
// VirtualTickClock, which moves only when told to (by Delay, by the wait inside
// WaitNextEvent on the headless backend, or by the test itself), so timed code runs
// without real sleeps. The clock in use may be read from any thread.

#include <atomic>
#include <cstdint>

namespace lumetra::ui {

class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint32_t ticks() const = 0;
    // Waits until the clock shows at least `tick`.
    virtual void sleepUntil(uint32_t tick) = 0;
};

// Real ticks of the steady clock since the first use; sleeping sleeps.
class HostTickClock : public TickClock {
public:
    HostTickClock();
    uint32_t ticks() const override;
    void sleepUntil(uint32_t tick) override;

private:
    int64_t startNs_;
};

// Ticks that move only when advanced; sleeping advances at once.
class VirtualTickClock : public TickClock {
public:
    explicit VirtualTickClock(uint32_t start = 0) : ticks_(start) {}
    uint32_t ticks() const override { return ticks_.load(std::memory_order_acquire); }
    void sleepUntil(uint32_t tick) override;
    void advance(uint32_t ticks) { ticks_.fetch_add(ticks, std::memory_order_acq_rel); }
    void set(uint32_t ticks) { ticks_.store(ticks, std::memory_order_release); }

private:
    std::atomic<uint32_t> ticks_;
};

// The process's one host clock: a backend on the host stamps its input with it, so that an
// event's time and TickCount share an origin (a double-click's deadline compares the two).
HostTickClock& hostTickClock();

// The clock in use: the host's unless another was set (null restores the host's).
TickClock& tickClock();
void setTickClock(TickClock* clock);

// Ticks since the clock started.
uint32_t TickCount();
// TickCount × 1000 / 60 in integer arithmetic, so it steps by 16 or 17.
int32_t getMilliseconds();
// Waits `ticks` ticks; answers the tick count at the end through `finalTicks`.
void Delay(uint32_t ticks, uint32_t* finalTicks = nullptr);

// Ticks to milliseconds and back, as getMilliseconds counts them.
constexpr int32_t ticksToMilliseconds(uint32_t ticks) { return int32_t(int64_t(ticks) * 1000 / 60); }
constexpr uint32_t millisecondsToTicks(int64_t ms) { return ms <= 0 ? 0 : uint32_t(ms * 60 / 1000); }

} // namespace lumetra::ui
