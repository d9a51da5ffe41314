#pragma once
// The MIDI device's own window (kind 0 of its views): an empty document window titled
// "MIDI Device Display". And the icon view that stands for a device in device panels: the
// icon view's bevel with the device's construction name and its own name over it.

#include <cstdint>

#include "ui/controls/UIconView.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class PDeviceNode;
class PMidiDevice;

class PMidiDeviceWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PMidiDeviceWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 255;
    static constexpr int32_t kLeft = 50, kTop = 50, kRight = 450, kBottom = 350;
    PMidiDeviceWindow() = default;
    // The device is not kept: the window has no content of its own.
    PMidiDeviceWindow(const URect& frame, PMidiDevice* device);
};

class PMidiIconView : public UIconView {
    LUMETRA_DECLARE_CLASS(PMidiIconView, UIconView)
public:
    PMidiIconView() = default;
    PMidiIconView(const URect& frame, const char* name) : UIconView(frame, name) {}
    ~PMidiIconView() override;

    // The device the view shows (retained); none draws the plain icon view.
    void setDevice(PDeviceNode* device);
    PDeviceNode* getDevice() const { return device_; }
    void draw(const URect& area) override;

private:
    PDeviceNode* device_ = nullptr;
};

void registerMidiDeviceWindowClasses();
// PMidiDevice's kind 0.
void installMidiDeviceWindowMaker();

} // namespace lumetra
