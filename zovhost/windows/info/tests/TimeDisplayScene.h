#pragma once
// A time display at its default 300 x 80 showing 1.5 seconds in yellow on dark
// blue: the scene of the display's Seen test and of its SDL2 twin.
#include "devices/core/PStudio.h"
#include "foundation/settings/FDefaultPool.h"
#include "zovhost/windows/info/TimeDisplay.h"

namespace lumetra::testing {

class TimeDisplayScene {
public:
    static constexpr int32_t kTextColour = 24;
    static constexpr int32_t kBackColour = 20;

    TimeDisplayScene() : studio(new PStudio())
    {
        FDefaultPool::setInt(TimeDisplayWindow::kSection, "Width", 300);
        FDefaultPool::setInt(TimeDisplayWindow::kSection, "Height", 80);
        device = new TimeDisplayDevice();
        device->setColors(kTextColour, kBackColour);
        device->setTimeFormat(1);
        shown = dynamic_cast<TimeDisplayWindow*>(device->createView(TimeDisplayDevice::kWindowView));
        shown->showTime(TTime(gSecondsDomain, 1.5));
    }
    ~TimeDisplayScene()
    {
        shown->close();
        device->release();
        studio->release();
        PStudio::resetGlobal();
    }
    TimeDisplayScene(const TimeDisplayScene&) = delete;
    TimeDisplayScene& operator=(const TimeDisplayScene&) = delete;

    UWindow* window() const { return shown; }

    PStudio* studio;
    TimeDisplayDevice* device = nullptr;
    TimeDisplayWindow* shown = nullptr;
};

} // namespace lumetra::testing
