/*
 * Ties the transport's time to the frames of a virtual audio device, and finds the panel's
 * controls and pixels. VirtualDeviceDriver installs itself as the monotonic clock and answers the
 * device's host time, so time moves only as blocks run. Its step runs blocks up to the next timer
 * step and then ticks the transport. DeviceClockFollower decides how many such steps the program's
 * clock calls for, and stepFollowingTheDevice does this on each pass of a scene before testing its
 * condition.
 */
#include "project/app/tests/TransportPanelScenes.h"

#include "project/app/tests/AppFixture.h"

#include "devices/transport/window/TransportWindow.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "platform/audio/VirtualAudio.h"
#include "transport/TGTransport.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UView.h"
#include "zovhost/deck/ZOVDeckRecording.h"

#include <vector>

namespace lumetra::testing {

UView* panelControl(TransportWindow* panel, const char* valueName)
{
    UValue* value = panel ? panel->getValue(valueName) : nullptr;
    return value ? controlOf(panel, value) : nullptr;
}

UPoint centreOnDesktop(const UView* view)
{
    UPoint at(view->getWidth() / 2, view->getHeight() / 2);
    view->localToGlobal(at);
    return at;
}

raster::PixelMap panelPicture(TransportWindow* panel, const raster::PixelMap& desktop)
{
    UPoint corner(0, 0);
    panel->localToGlobal(corner);
    return cropped(desktop, URect(corner.x, corner.y, corner.x + panel->getWidth(), corner.y + panel->getHeight()));
}

// A null panel or a missing meter answers false, so a wait doesn't end on a panel that isn't
// there.
bool activityMetersDark(TransportWindow* panel)
{
    for (const char* meter : {"midiInActivity", "midiOutActivity"}) {
        UValue* value = panel ? panel->getValue(meter) : nullptr;
        if (!value || value->getValue() != 0)
            return false;
    }
    return true;
}

namespace {

// Well away from 0, where the transport's clock has no history yet.
constexpr uint64_t kDeviceTimeBase = 100'000'000'000ull;
// The device whose blocks a punch-out's wait runs.
uint32_t gCaptureDevice = 0;

} // namespace

VirtualDeviceDriver::VirtualDeviceDriver()
{
    // Once a process: the engine the first run opened on the device stays with it for the
    // runs after it, as the deck keeps it.
    static const uint32_t device = [] {
        freshVirtualDeviceWorld();
        audio::VirtualAudio& va = audio::VirtualAudio::instance();
        const uint32_t first = va.devices().front();
        va.setHostTimeBase(first, kDeviceTimeBase);
        return first;
    }();
    device_ = device;
    // Read after device_ is set, as nanoseconds() asks that device. The device may have run for an
    // earlier driver, and this makes seconds() start at 0 all the same.
    origin_ = nanoseconds();
    TMonotonicClock::install(this);
    // A punch-out on the test's thread waits for the capture of its block: the device's
    // blocks run there too, so the wait runs them.
    gCaptureDevice = device_;
    ZOVDeckRecording::setCaptureWaitStep([] { audio::VirtualAudio::instance().runCycles(1, {gCaptureDevice}); });
}

VirtualDeviceDriver::~VirtualDeviceDriver()
{
    // Both hooks are global; left in place, the clock would point to a destroyed driver.
    ZOVDeckRecording::setCaptureWaitStep(nullptr);
    TMonotonicClock::install(nullptr);
}

int64_t VirtualDeviceDriver::nanoseconds() const
{
    return int64_t(audio::VirtualAudio::instance().hostTime(device_));
}

bool VirtualDeviceDriver::step()
{
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    // Counted from the origin, not from the last block's end, so overshoot doesn't add up. With 20
    // ms steps and blocks of 15 ms, the first step runs two blocks to 30 ms, the second one to 45
    // and the third one to 60.
    const int64_t due = origin_ + (steps_ + 1) * int64_t(TGTransport::kStep * 1e9);
    while (nanoseconds() < due) {
        const uint64_t before = va.sampleTime(device_);
        va.runCycles(1, {device_});
        // A cycle that moves no samples would keep this loop going for good. Returning here leaves
        // steps_ as it was, so the next call aims at the same time.
        if (va.sampleTime(device_) == before)
            return false;
    }
    ++steps_;
    TGTransport::instance().tick();
    return true;
}

double VirtualDeviceDriver::seconds() const { return double(nanoseconds() - origin_) / 1e9; }

uint64_t VirtualDeviceDriver::frames() const { return audio::VirtualAudio::instance().sampleTime(device_); }

bool DeviceClockFollower::follow()
{
    const int32_t now = UController::getMilliseconds();
    // The first call only fixes the origin, so time that passed before it is not caught up.
    if (!started_) {
        origin_ = now;
        started_ = true;
    }
    const int32_t stepMs = int32_t(TGTransport::kStep * 1000);
    // With 20 ms steps, 50 ms after the origin two steps have run; the remaining 10 ms wait until
    // 60 ms brings the third.
    while ((steps_ + 1) * stepMs <= now - origin_) {
        ++steps_;
        if (!audio_.step())
            return false;
    }
    return true;
}

std::function<bool()> stepFollowingTheDevice(ui::UiTestHost& host, DeviceClockFollower& clock,
                                             std::function<bool()> condition)
{
    // The host and the clock are held by reference and must outlive the returned step. The device
    // catches up first, so the condition sees the transport at the present time.
    return [&host, &clock, condition = std::move(condition)] {
        EXPECT_TRUE(clock.follow()) << "the audio device runs no engine";
        if (condition())
            return true;
        // Holds for one timer step, so that the next pass has a step due.
        host.hold(int(TGTransport::kStep * 1000));
        return false;
    };
}

} // namespace lumetra::testing
