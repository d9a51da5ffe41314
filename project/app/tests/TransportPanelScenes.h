#pragma once
// The transport panel in the running program: finding its controls on the desktop and
// running the audio device that moves the transport, for the headless tests and the SDL2
// twin alike.

#include "platform/raster/PixelMap.h"
#include "transport/TMonotonicClock.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <functional>

namespace lumetra::ui {
class UiTestHost;
} // namespace lumetra::ui

namespace lumetra {
class TransportWindow;
class UView;
} // namespace lumetra

namespace lumetra::testing {

// The panel's control bound to the panel's value of that name; null when none is built.
UView* panelControl(TransportWindow* panel, const char* valueName);
// The control's centre on the desktop.
UPoint centreOnDesktop(const UView* view);
// The panel's pixels on the desktop.
raster::PixelMap panelPicture(TransportWindow* panel, const raster::PixelMap& desktop);
// Whether both MIDI activity meters of the panel have fallen to nothing: they light and fall
// with whatever a surface sends, so a picture with them waits for this.
bool activityMetersDark(TransportWindow* panel);

// The program's audio device on the test host: the virtual device the studio's activation
// opens the engine on, as in the program, whose blocks the test runs itself (manual clock).
// Its frames are the program's time base: the transport, its timers (no thread: the test
// ticks them) and the engine all read the device's clock, as in the program they all read
// the monotonic clock. The SDL2 twin's later program runs on it too, once its studio has
// its own deck.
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

// Brings the device's frames up to the program's own clock (the host's virtual clock), one
// timer step of the transport at a time: the transport moves by what the device runs.
class DeviceClockFollower {
public:
    explicit DeviceClockFollower(VirtualDeviceDriver& audio) : audio_(audio) {}
    // False when the device ran no block on a step that was due (no engine runs on it).
    bool follow();

private:
    VirtualDeviceDriver& audio_;
    bool started_ = false;
    int32_t origin_ = 0;
    int32_t steps_ = 0;
};

// A step of a user's session that moves the device's frames on with the program's clock on
// each pass until the condition holds.
std::function<bool()> stepFollowingTheDevice(ui::UiTestHost& host, DeviceClockFollower& clock,
                                             std::function<bool()> condition);
} // namespace lumetra::testing
