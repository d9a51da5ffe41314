#pragma once
// The panel of an inter-application device: one row per audio channel, each with the switch
// that puts the channel into the mixer, the device's own name for it and the editable name
// of its mixer channel. The window follows the device.

#include <cstdint>

#include "ui/controls/UImage.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class USwitch;
class UTextEdit;
class UValue;
class ZOVReWireDevice;

class SvRewireRow : public UImage {
    LUMETRA_DECLARE_CLASS(SvRewireRow, UImage)
public:
    static constexpr int32_t kHeight = 19;
    static constexpr int32_t kWidth = 340;
    static constexpr int16_t kSwitchMode = 0x201;

    SvRewireRow() = default;
    SvRewireRow(const URect& frame, ZOVReWireDevice* device, int32_t channel);
    ~SvRewireRow() override;
    CmObject* clone() const override { return nullptr; }

    void refresh();
    void update(CmObject* sender, int32_t hint) override;
    using UImage::update;
    int32_t getChannel() const { return channel_; }
    USwitch* getSwitch() const { return switch_; }
    UTextEdit* getNameEdit() const { return edit_; }

private:
    ZOVReWireDevice* device_ = nullptr; // the window holds the device
    int32_t channel_ = 0;
    UTextEdit* edit_ = nullptr;
    USwitch* switch_ = nullptr;
    UValue* values_[2] = {};
};

class SvRewireWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(SvRewireWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0x31FB;
    static constexpr int32_t kTitleHeight = 28;
    static constexpr int32_t kVisibleRows = 16;

    SvRewireWindow() = default;
    explicit SvRewireWindow(ZOVReWireDevice* device);
    ~SvRewireWindow() override;
    CmObject* clone() const override { return nullptr; }

    void build();
    void update(CmObject* sender, int32_t hint) override;
    using UDocWindow::update;
    bool onKeyDown(const UKeyCode&) override { return false; }

    ZOVReWireDevice* getDevice() const { return device_; }
    int32_t getRowCount() const { return rowCount_; }
    SvRewireRow* getRow(int32_t n) const;

    static bool loadBitmaps();
    static bool releaseBitmaps();

private:
    ZOVReWireDevice* device_ = nullptr; // counted
    int32_t rowCount_ = 0;
    int32_t scrollBarWidth_ = 16;
    UView* column_ = nullptr;
};

void registerSvRewireWindowClasses();

} // namespace lumetra
