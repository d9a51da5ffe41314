#pragma once
// The deck's audio system page (setup view kind 101) and its expert dialog. The page shows
// the deck's stored settings; "Apply" writes them and reloads the driver so that they take
// effect. A driver choice is confirmed and applied at once. The expert dialog stores its
// options on OK for the next "Apply"; its multiprocessing switch reaches the engine at once
// and Cancel gives the engine back the state it had.

#include <cstdint>

#include "ui/controls/UDialog.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UIntValue;
class UStringListValue;
class ZOVDeck;

class ZOVSetupView : public UView {
    LUMETRA_DECLARE_CLASS(ZOVSetupView, UView)
public:
    enum Tag : int32_t {
        kBufferCountTag = 100,
        kBufferSizeTag = 101,
        kDriverTag = 102,
        kClockSourceTag = 103,
        kReleaseTag = 104,
        kDirectMonitorTag = 105,
        kControlPanelTag = 106,
        kAudioBufferTag = 107,
        kExpertTag = 108,
        kRecordFilesTag = 109,
    };
    static constexpr int32_t kDiskSizes[] = {32, 48, 64, 96, 128, 256};
    static constexpr int32_t kAudioSizes[] = {64, 128, 192, 256, 384, 512, 768, 1024};
    static constexpr int32_t kMaxDrivers = 32;
    static constexpr int32_t kMaxClockSources = 16;

    // Without a device (made by class name): no controls, "Apply" not handled.
    ZOVSetupView();
    // The device is not retained: the device setup that shows the page outlives neither.
    explicit ZOVSetupView(ZOVDeck* device);
    ~ZOVSetupView() override;
    CmObject* clone() const override { return nullptr; }

    ZOVDeck* getDevice() const { return device_; }
    // The value that carries the tag (100..109); null for another tag or without a device.
    UIntValue* getValue(int32_t tag) const;
    UView* getControl(int32_t tag) const;

    // Fills the controls from the deck's section and the loaded driver.
    void readSettings();
    // The controls' values by tag.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    // "Apply": six settings stored, then the stored driver reloaded.
    bool handleMessage(FMessage* message) override;

private:
    void build();
    UIntValue* makeValue(int32_t tag, UIntValue* value);
    void chooseDriver();

    static constexpr int32_t kTagCount = 10;
    ZOVDeck* device_ = nullptr;
    UIntValue* values_[kTagCount] = {};  // owned, by tag - 100
    UView* controls_[kTagCount] = {};    // children
    bool filling_ = false;
};

class ZOVExpertOptions : public UModalDialog {
    LUMETRA_DECLARE_CLASS(ZOVExpertOptions, UModalDialog)
public:
    enum Tag : int32_t {
        kReadTag = 1000,
        kWriteTag = 1001,
        kPriorityTag = 1002,
        kPreloadTag = 1003,
        kLowerLatencyTag = 1004,
        kMultiProcessingTag = 1006,
        kDefaultTag = 1008,
    };
    static constexpr uint32_t kStyle = 8192;

    ZOVExpertOptions();
    ZOVExpertOptions(ZOVDeck* device, ZOVSetupView* page);
    ~ZOVExpertOptions() override;
    CmObject* clone() const override { return nullptr; }

    UIntValue* getValue(int32_t tag) const;
    UView* getControl(int32_t tag) const;
    using UModalDialog::update;
    // OK (1), Cancel (-1), "Default" (1008) and the multiprocessing box (1006).
    void update(CmObject* sender, int32_t hint) override;

private:
    void store();
    static int32_t slot(int32_t tag);

    ZOVSetupView* page_ = nullptr;
    UIntValue* values_[9] = {}; // owned, by tag - 1000
    UView* controls_[9] = {};   // children
    // The engine's multiprocessing state when the dialog opened; -1 without a second
    // processor.
    int32_t engineMultiProcessing_ = -1;
    bool done_ = false;
};

class RegistrationTable;

void registerSetupViewClasses();
// The deck makes its page (kind 101) through its neighbours' hook.
void installSetupView();
RegistrationTable& deckSetupViewsRegistrationTable();
void registerDeckSetupViews();

} // namespace lumetra
