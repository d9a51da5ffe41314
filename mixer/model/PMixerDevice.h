#pragma once
// A mixer: a studio device whose channels (PMixerChannel) hang under its "Channels" node,
// kept in the order of their ids. It keeps the channel selection, the device switches the
// mixer window binds to by name (automation read-all and write-all, copy, paste, init,
// meter speed and hold) and the grouping commands.

#include <cstdint>

#include "devices/core/PDevice.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class PDeviceChannelValue;
class PMixerChannel;

// The mixer window showing a device, as the device sees it.
class PMixerWindowLink {
public:
    // The window's view-master switch; the window is its owner.
    virtual UValue* getViewMasterValue() = 0;
    virtual CmObject* getWindowObject() = 0;

protected:
    ~PMixerWindowLink() = default;
};

class PMixerDevice : public PDevice {
    LUMETRA_DECLARE_CLASS(PMixerDevice, PDevice)
public:
    static constexpr int32_t kSelectedTag = 4000;
    static constexpr int32_t kReadAllTag = 8192;
    static constexpr int32_t kWriteAllTag = 8193;
    static constexpr int32_t kSoloDisplayTag = 8194;
    static constexpr int32_t kMuteDisplayTag = 8195;
    static constexpr int32_t kCopyTag = 8196;
    static constexpr int32_t kPasteTag = 8197;
    static constexpr int32_t kInitTag = 8198;
    static constexpr int32_t kInitOtherTag = 8199;
    static constexpr int32_t kMeterFastTag = 8200;
    static constexpr int32_t kMeterHoldTag = 8201;

    // "Noname Device".
    PMixerDevice();
    explicit PMixerDevice(const char* name);
    ~PMixerDevice() override;

    CmObject* clone() const override { return nullptr; }

    virtual void setMixerWindow(PMixerWindowLink* window) { mixerWindow_ = window; }
    PMixerWindowLink* getMixerWindow() const { return mixerWindow_; }
    // Restores the order of the channel ids; true when a channel moved.
    virtual bool sortChannels();
    // Makes the channel the selected one (with shift held, adds it to the selection), then
    // tells the installed follower (an open channel settings window shows the channel).
    virtual void selectChannel(PMixerChannel* channel);
    using SelectionFollower = void (*)(PMixerChannel* channel);
    static void setSelectionFollower(SelectionFollower follower);
    // Whether a client wants channel meters; nothing here.
    virtual void setChannelMetering(bool) {}

    // As the device's, with a deferred change notice of the device on success.
    bool addChannel(PDeviceNode* channel) override;
    bool insertChannel(PDeviceNode* channel, int32_t index) override;
    bool removeChannel(PDeviceNode* channel) override;
    bool removeChannelAt(int32_t index) override;

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override;
    void update(CmObject* sender, int32_t hint) override;

    // Before the first channel whose id is not lower (unsigned); at the end without one.
    bool insertChannelSorted(PDeviceNode* channel);
    void setChannelsUnsorted() { unsorted_ = true; }
    bool areChannelsUnsorted() const { return unsorted_; }
    // The n-th selected channel (from 0, in list order), or none.
    PMixerChannel* getSelectedChannel(int32_t n);

    // A channel's stored or edited group name: "" leaves its group, a known name joins
    // that group, another name makes a new group of the channel alone.
    void setChannelGroup(PMixerChannel* channel, const char* name);
    // The mixer window's commands.
    void groupSelectedChannels();
    void ungroupSelectedChannels();

private:
    void initValues();
    // Takes a channel out of its group; a group left with fewer than two goes.
    static void leaveGroup(PMixerChannel* channel);
    UValue* ownValue(int32_t tag);

    bool unsorted_ = false;
    PMixerWindowLink* mixerWindow_ = nullptr; // not owned
    PDeviceChannelValue* selected_ = nullptr; // owned
    UValue writeAll_;
    UValue readAll_;
    UValue copy_;
    UValue paste_;
    UValue init_;
    UValue meterFast_;
    UValue meterHold_;
};

void registerMixerDeviceClasses();

} // namespace lumetra
