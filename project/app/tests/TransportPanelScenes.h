#pragma once
// The transport panel in the running program: finding its controls on the desktop and
// driving the transport's clock, for the headless tests and the SDL2 twin alike.

#include "transport/TMonotonicClock.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {
class TransportWindow;
class UView;
} // namespace lumetra

namespace lumetra::testing {

// The panel's control bound to the panel's value of that name; null when none is built.
UView* panelControl(TransportWindow* panel, const char* valueName);
// The control's centre on the desktop.
UPoint centreOnDesktop(const UView* view);

// The transport's time base, moved by the test: installed for the life of the object, so
// that the transport runs no timer thread and moves only when stepped. The SDL2 twin runs
// on it: its second run in the process has no engine (the start-up hooks that open one run
// in a process's first run only).
class TransportClockDriver {
public:
    TransportClockDriver();
    ~TransportClockDriver();
    TransportClockDriver(const TransportClockDriver&) = delete;
    TransportClockDriver& operator=(const TransportClockDriver&) = delete;

    // One timer step of the transport (its 20 ms) on the clock.
    void step();
    double seconds() const { return double(clock_.nanoseconds()) / 1e9; }

private:
    TManualClock clock_;
};

// The program's audio device on the test host: the virtual device the studio's activation
// opens the engine on, as in the program, whose blocks the test runs itself (manual clock). Its frames are the program's time base: the transport, its
// timers (no thread: the test ticks them) and the engine all read the device's clock, as in
// the program they all read the monotonic clock.
class VirtualDeviceDriver : public TMonotonicClock {
public:
    VirtualDeviceDriver();
    ~VirtualDeviceDriver() override;
    VirtualDeviceDriver(const VirtualDeviceDriver&) = delete;
    VirtualDeviceDriver& operator=(const VirtualDeviceDriver&) = delete;

    int64_t nanoseconds() const override;
    bool drivesTimerThreads() const override { return false; }

    // Runs the device's blocks over one timer step of the transport (its 20 ms of frames) and
    // ticks the transport; false when the device ran no block (no engine runs on it), and
    // then the transport is not ticked.
    bool step();
    // The device's time in seconds of its frames since the object was made.
    double seconds() const;
    // The frames the device ran.
    uint64_t frames() const;
    // The device, for its input signals.
    uint32_t device() const { return device_; }

private:
    uint32_t device_ = 0;
    int64_t origin_ = 0;
    int64_t steps_ = 0;
};
} // namespace lumetra::testing
