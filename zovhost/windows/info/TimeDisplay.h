#pragma once
// The time display: a studio device without ports that owns a small floating
// panel showing the transport position as one line of large text, fitted to the
// panel, in the colours and time format of its settings. The settings live
// under the device's node name, so devices of the same name share them.
// TimeDisplayDevice is the device, TimeDisplayWindow its panel and
// TimeDisplaySetupView its page in the device setup.

#include <cstdint>

#include "devices/core/PDevice.h"
#include "foundation/text/CmStr.h"
#include "transport/TTime.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PPanelMaker;
class UOptionMenu;
class UTextDisplay;

class TimeDisplayDevice : public PDevice {
    LUMETRA_DECLARE_CLASS(TimeDisplayDevice, PDevice)
public:
    static constexpr const char* kName = "Time Display";
    static constexpr const char* kCategory = "Device Class";
    static constexpr int32_t kComponentFlags = 0x7FFFFFFF;
    static constexpr int32_t kWindowView = 0;
    static constexpr int32_t kSetupView = 101;
    static constexpr int32_t kDefaultTextColour = 1; // "White"
    static constexpr int32_t kDefaultBackColour = 0; // "Black"
    static constexpr int32_t kLastColour = 32;
    // The time formats: menu items 0 to 8; items 0-7 are the domain ids, item 8
    // is id 10.
    static constexpr int32_t kFormatCount = 9;
    static constexpr int32_t kSamplesItem = 8;
    static constexpr int32_t kSamplesId = 10;

    // Named "Time Display", its panel registered with the studio under a name no
    // panel has.
    TimeDisplayDevice();
    // A copy of the state with a panel of its own.
    TimeDisplayDevice(const TimeDisplayDevice& other);
    ~TimeDisplayDevice() override;
    CmObject* clone() const override { return new TimeDisplayDevice(*this); }

    // The start-up hook "TimeDisplayDevice": the device class among the studio's
    // components.
    static bool registerClass();

    // 0 a new window, 101 a new setup view, anything else none.
    UView* createView(int32_t kind) override;
    bool activatePorts() override { return true; }
    bool deactivatePorts(bool) override { return true; }

    // The settings under the node name; a stored colour outside 0-32 reads as the
    // default.
    int32_t getTextColor() const;
    int32_t getBackColor() const;
    // A domain id: the stored one, else the transport's display domain.
    int32_t getTimeFormat() const;
    void setTimeFormat(int32_t id);
    void setColors(int32_t text, int32_t back);

    static int32_t itemOfFormat(int32_t id) { return id == kSamplesId ? kSamplesItem : id; }
    static int32_t formatOfItem(int32_t item) { return item == kSamplesItem ? kSamplesId : item; }

    const CmStr& getPanelName() const { return panelName_; }

    // The panel maker's call-back: a new window for the device the cookie names.
    static UView* openWindow(int32_t cookie, PPanelMaker* maker, bool show);

private:
    void registerPanel();
    int32_t readColour(const char* key, int32_t fallback) const;

    CmStr panelName_;
    int32_t cookie_ = 0;
};

class TimeDisplayWindow : public UPanel {
    LUMETRA_DECLARE_CLASS(TimeDisplayWindow, UPanel)
public:
    static constexpr const char* kSection = "TimeDisplayWindow";
    static constexpr uint32_t kStyle = 0x30FF;
    static constexpr int32_t kDefaultWidth = 300;
    static constexpr int32_t kDefaultHeight = 80;
    static constexpr int32_t kDefaultLeft = 300;
    static constexpr int32_t kDefaultTop = 300;
    static constexpr int32_t kMinimumWidth = 130;
    static constexpr int32_t kMinimumHeight = 25;
    static constexpr int32_t kMaximumWidth = 550;
    static constexpr int32_t kMaximumHeight = 110;
    static constexpr int32_t kSmallestFont = 11;
    static constexpr int32_t kDisplayFont = 6;

    // Made by class name: no device, an empty display that ignores locates,
    // clicks and settings.
    TimeDisplayWindow() = default;
    explicit TimeDisplayWindow(TimeDisplayDevice* device);
    ~TimeDisplayWindow() override;
    TimeDisplayWindow(const TimeDisplayWindow&) = delete;
    CmObject* clone() const override { return nullptr; }

    // The start-up hook "TimeDisplayWindow": the size defaults where missing.
    static bool initWindowDefaults();

    void showTime(const TTime& time);
    // The largest size from the window's height down to 11 at which the text fits
    // its width.
    void fitFont();
    // A choice of the time format pop-up (item 8 is Samples): stored, the
    // position shown again.
    void chooseFormat(int32_t item);

    // "Locate" {"Time"}: the time shown; 1.
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    bool onMouseDown(const UPoint& where) override;
    void onResized(const URect& oldBounds) override;

    TimeDisplayDevice* getDevice() const { return device_; }
    UTextDisplay* getDisplay() const { return display_; }

private:
    void applyColours();
    void showCurrentPosition();

    TimeDisplayDevice* device_ = nullptr; // watched, not counted
    UTextDisplay* display_ = nullptr;     // a child
};

class TimeDisplaySetupView : public UView {
    LUMETRA_DECLARE_CLASS(TimeDisplaySetupView, UView)
public:
    enum Tag : int32_t { kTextColourTag = 0, kBackColourTag = 1, kFormatTag = 2 };

    TimeDisplaySetupView() = default;
    explicit TimeDisplaySetupView(TimeDisplayDevice* device);
    ~TimeDisplaySetupView() override;
    TimeDisplaySetupView(const TimeDisplaySetupView&) = delete;
    CmObject* clone() const override { return nullptr; }

    // A menu's change marks the view changed.
    void update(CmObject* sender, int32_t hint) override;
    // "Apply": the three choices stored, the device marked changed; 1.
    bool handleMessage(FMessage* message) override;

    UOptionMenu* getMenu(int32_t tag) const { return tag >= 0 && tag < 3 ? menus_[tag] : nullptr; }

private:
    TimeDisplayDevice* device_ = nullptr; // watched, not counted
    UOptionMenu* menus_[3] = {};
};

void registerTimeDisplayClasses();

} // namespace lumetra
