#pragma once
// The small pane that shows how hard the engine works (processing load, disk cache fill and
// recent overloads). It measures nothing itself: the mixer device's load values carry the
// figures, and the pane's one duty is to hold the device's load display on while it lives.
// A panel like the others, it lives with the deck's views so that the UI-free jobs link no
// control.

#include "ui/controls/UBaseView.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class ZOVLoadDisplay;

class ZOVPerformanceWindow : public UBaseView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(ZOVPerformanceWindow, UBaseView)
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
    // A copy would switch the one load display off when either pane closes.
    CmObject* clone() const override { return nullptr; }
    ZOVLoadDisplay* getDevice() const { return device_; }
    // The open pane, if one is.
    static ZOVPerformanceWindow* getOpen();

    // --- UDescriptionClient: the skin's views show the device's load values
    void retain() override { UBaseView::retain(); }
    void release() override { UBaseView::release(); }
    UValue* getValue(const char* name) override;
    CmObject* getObject() override { return this; }

private:
    ZOVLoadDisplay* device_;
};

void registerPerformanceWindowClass();

} // namespace lumetra
