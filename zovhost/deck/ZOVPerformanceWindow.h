#pragma once
// The small pane that shows how hard the engine works (processing load, disk cache fill and
// recent overloads). It measures nothing itself: the mixer device's load values carry the
// figures, and the pane's one duty is to hold the device's load display on while it lives.

#include "ui/windows/UView.h"

namespace lumetra {

class ZOVLoadDisplay;

class ZOVPerformanceWindow : public UView {
    LUMETRA_DECLARE_CLASS(ZOVPerformanceWindow, UView)
public:
    static constexpr int32_t kDefaultX = 100;
    static constexpr int32_t kDefaultY = 100;
    static constexpr int32_t kSize = 100;
    static constexpr uint32_t kPaneStyle = 0x420F2;
    static constexpr const char* kTitle = "ZOV Performance";

    // By class name: a pane without a device, which switches nothing.
    ZOVPerformanceWindow() : ZOVPerformanceWindow(nullptr) {}
    explicit ZOVPerformanceWindow(ZOVLoadDisplay* device);
    ~ZOVPerformanceWindow() override;

    uint32_t getPaneStyle() const { return kPaneStyle; }
    ZOVLoadDisplay* getDevice() const { return device_; }

private:
    ZOVLoadDisplay* device_;
};

void registerPerformanceWindowClass();

} // namespace lumetra
