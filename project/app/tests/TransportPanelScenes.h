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
// that the transport runs no timer thread and moves only when stepped.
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

} // namespace lumetra::testing
