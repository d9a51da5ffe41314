#pragma once
// The track mixer window: a control strip at the left, one strip per channel of the
// track mixer that the display filter shows, in the device's order, and the ZOV mixer's
// master strip at the right when asked for. Its state (filter, style and hidden flag of
// each strip, master strip, scroll position) lives in attribute set 0 of the device.

#include <cstdint>

#include "mixer/ui/PMixerWindow.h"

namespace lumetra {

class FAttributeList;
class PTrackMixerAttributesSet;
class PTrackMixerControlStrip;
class PTrackMixerDevice;
class UPresetListValue;

// Which channels the window shows. Bits: 1 audio track channels, 2 group channels, 4
// instrument channels, 8 ReWire channels, 16 MIDI channels, 32 hidden channels too.
class ChannelDisplayFilter : public PMixerChannelFilter {
public:
    static constexpr uint32_t kAll = 0x7fffffff;
    static constexpr uint32_t kDisk = 1, kGroups = 2, kInstruments = 4, kReWire = 8, kMidi = 16, kHideable = 32;

    bool accepts(PMixerChannel* channel) override;
    // The channel's bit (0 for a channel of another class).
    static uint32_t bitOf(const PDeviceNode* channel);

    PTrackMixerAttributesSet* set = nullptr;
    uint32_t bits = kAll;
};

class PTrackMixerWindow : public PMixerWindow {
    LUMETRA_DECLARE_CLASS(PTrackMixerWindow, PMixerWindow)
public:
    static constexpr uint32_t kStyle = 12787;
    static constexpr int32_t kExtendedTag = 8203;
    static constexpr int32_t kVolumeTag = 1025;
    static constexpr int32_t kSoloTag = 1028;
    static constexpr int32_t kMuteTag = 1027;
    static constexpr int32_t kRecordTag = 4002;

    PTrackMixerWindow() = default;
    PTrackMixerWindow(PTrackMixerDevice* device, PTrackMixerAttributesSet* set);
    ~PTrackMixerWindow() override;

    UView* createStrip(PMixerChannel* channel) override;
    void fitToContent() override;
    void update(CmObject* sender, int32_t hint) override;
    using PMixerWindow::update;
    bool handleMessage(FMessage* message) override;
    bool onKeyDown(const UKeyCode& key) override;
    // The window's own, then "master" (master strip shown) and "hPos" (scroll position).
    bool saveAttributes(FAttributes& attributes) override;
    // Both values, then the pending change notices, then the window's own.
    bool loadAttributes(FAttributes& attributes) override;
    int32_t getScrollPosition() const;

    // 1 shows the master strip, 0 hides it, 2 shows it again when it was shown.
    void showMaster(int32_t mode);
    UView* getMasterStrip() const { return masterStrip_; }
    PTrackMixerControlStrip* getControlStrip() const { return controlStrip_; }
    PTrackMixerAttributesSet* getAttributesSet() const { return set_; }
    const ChannelDisplayFilter& getDisplayFilter() const { return filter_; }
    UValue* getExtendedValue() const { return extended_; }
    // The strips in the row, left to right.
    std::vector<UView*> getStrips() const;

private:
    PTrackMixerDevice* trackDevice() const;
    FAttributeList* deviceEntry(bool create);
    void applyStoredState(bool filterToo);
    void orderStrips();
    void moveSelection(int32_t step);
    void stepVolume(int32_t direction);
    void toggleSelected(int32_t tag);
    void showSelectedChannel();
    void addContextItems(FMessage* message);
    bool performEditAction(FMessage* message);
    void replacePending(const char* name);

    PTrackMixerControlStrip* controlStrip_ = nullptr; // a child
    UView* masterStrip_ = nullptr;                    // a child while shown
    UIntValue* extended_ = nullptr;                   // owned
    UValue* displayFilter_ = nullptr;                 // retained
    UValue* selection_ = nullptr;                     // the device's
    UPresetListValue* presetValue_ = nullptr;         // retained
    PTrackMixerAttributesSet* set_ = nullptr;         // retained
    ChannelDisplayFilter filter_;
    bool applying_ = false;
};

void registerTrackMixerWindowClasses();

} // namespace lumetra
