/*
 * Plots the mixer device's CPU load in a window with a zoom slider below the display. The display
 * polls cpuLoad() at a fixed interval, while the slider works on a value that has the window as
 * its dependent. Opening reuses a window already on the desktop; a new one keeps the device's load
 * display switched on from its constructor to its destructor.
 */
#include "project/app/PLoadProgressionWindow.h"

#include "foundation/text/UTranslatedString.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/panels/UProgressionDisplay.h"
#include "ui/windows/UDesktop.h"
#include "zovhost/mixer/ZOVDeviceOutputs.h"

namespace lumetra {

namespace {

UTranslatedString kTitle{"Load Progression"};

constexpr int32_t kDisplayWidth = 384, kDisplayHeight = 200, kSliderHeight = 16, kMargin = 4;
// Ten samples a second: the 128 samples span some thirteen seconds.
constexpr int32_t kSampleInterval = 100;

// Device and meter are looked up afresh for each sample, so no pointer is kept between samples; if
// either is absent the load reads 0.0.
double cpuLoad(uint32_t, void*)
{
    ZOVDeviceOutputs* outputs = ZOVDeviceOutputs::get();
    UValue* load = outputs ? outputs->findLoadValue("cpuLoadMeter") : nullptr;
    return load ? load->getNormalized() : 0.0;
}

// Holds the load measurement on while it is open, as the performance pane does, and owns
// the zoom value it follows.
class PLoadProgressionWindow final : public UProgressionWindow {
public:
    explicit PLoadProgressionWindow(ZOVDeviceOutputs& outputs)
        : UProgressionWindow(URect(80, 80, 80 + kDisplayWidth, 80 + kDisplayHeight + kSliderHeight + 2 * kMargin),
                             kStyleCloseBox, kTitle.getText()),
          outputs_(outputs)
    {
        auto* display = new UProgressionDisplay(URect(0, 0, kDisplayWidth, kDisplayHeight));
        display->setSampler(&cpuLoad, nullptr, kSampleInterval);
        addChild(display);
        setDisplay(display);
        display->enableIdle(true);
        // The middle of the slider is a factor of 1: a full load reaches the top edge.
        zoom_ = new UIntValue(0, 100);
        // Value and tag are set before the window becomes a dependent, so it gets no update from
        // them while still under construction.
        zoom_->setValue(50);
        zoom_->setTag(kFactorTag);
        zoom_->addDependent(this);
        // The slider spans 4 to 380 across and 204 to 220 down, which leaves a margin of 4 below
        // it in the window's height of 224.
        addChild(new USlider(URect(kMargin, kDisplayHeight + kMargin, kDisplayWidth - kMargin,
                                   kDisplayHeight + kMargin + kSliderHeight),
                             USlider::kHorizontal, zoom_));
        outputs_.setLoadDisplay(true);
    }

    ~PLoadProgressionWindow() override
    {
        outputs_.setLoadDisplay(false);
        // The slider may still hold the value after the release below, so the window must leave
        // its dependents first, or a later change would reach a destroyed object.
        zoom_->removeDependent(this);
        zoom_->release();
    }

private:
    // Not owned, but used again in the destructor: the device must outlive the window.
    ZOVDeviceOutputs& outputs_;
    UValue* zoom_ = nullptr;
};

} // namespace

UWindow* findLoadProgression()
{
    UDesktop* desktop = UDesktop::getDesktop();
    // Without a desktop the loop runs over an empty list and no window is found.
    for (UWindow* window : desktop ? desktop->getWindows(UDesktop::kDocumentPlane) : std::vector<UWindow*>())
        if (dynamic_cast<PLoadProgressionWindow*>(window))
            return window;
    return nullptr;
}

UWindow* openLoadProgression()
{
    if (UWindow* open = findLoadProgression()) {
        open->bringToFront();
        return open;
    }
    ZOVDeviceOutputs* outputs = ZOVDeviceOutputs::get();
    if (!outputs)
        return nullptr;
    auto* window = new PLoadProgressionWindow(*outputs);
    window->show();
    return window;
}

} // namespace lumetra
