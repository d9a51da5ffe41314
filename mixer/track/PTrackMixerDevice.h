#pragma once
// The track mixer "Mixer": one list, in channel-id order, of the channels of its member
// devices (the ZOV mixer's audio channels and the "Midi Mixer"'s MIDI channels). It owns
// no channel; the list follows the members' change notices. It mirrors the members'
// automation switches, relays copy, paste, init and the meter switches to them, and keeps
// the mixer window's view state in two attribute sets, offered as view sets through the
// preset list "Track Mixer".

#include <cstdint>
#include <vector>

#include "mixer/model/PMixerDevice.h"

namespace lumetra {

class FMemoryStream;
class FPresetList;
class PTrackMixerAttributesSet;

class PTrackMixerDevice : public PMixerDevice {
    LUMETRA_DECLARE_CLASS(PTrackMixerDevice, PMixerDevice)
public:
    static constexpr uint32_t kStudioFlags = 7;
    static constexpr int32_t kWindowView = 0;
    static constexpr int32_t kControlStripView = 1002;
    static constexpr int32_t kCommonStripView = 1003;

    PTrackMixerDevice();
    ~PTrackMixerDevice() override;

    // The process-wide track mixer; none before the start-up hook made it.
    static PTrackMixerDevice* get();
    // Makes it, adds it to the studio and registers the panel maker "Mixer"; false when
    // it exists already.
    static bool startup();
    // Lets the device go at the program's end (its shut-down hook).
    static void shutdown();
    // Tests: forgets the process-wide device (the caller's studio releases it), or makes
    // the given one the process-wide device.
    static void resetForTesting(PTrackMixerDevice* device = nullptr);

    // Members in order; each once. The device follows the member and its values 4000,
    // 8192 and 8193.
    bool addMember(PMixerDevice* member);
    bool removeMember(PMixerDevice* member);
    int32_t getMemberCount() const { return int32_t(members_.size()); }
    PMixerDevice* getMember(int32_t index) const;
    // The member whose channel it is, or none.
    PMixerDevice* findOwner(const PDeviceNode* channel) const;
    // Every member's channels, merged by channel id (equal ids keep member order).
    void rebuildChannelList();

    // Set 0 (the window's) or 1; none for another index or before activation.
    PTrackMixerAttributesSet* getAttributesSet(int32_t index) const;
    FPresetList* getPresetList() const { return presets_; }
    // The set written into a new little-endian memory stream (the caller's reference).
    FMemoryStream* createSnapshot(CmObject* set);
    // Only from a memory stream: the set reads itself and announces a deferred change.
    bool restoreSnapshot(CmObject* set, CmObject* stream);

    // Channel access works on the merged list; adding, inserting and removing do nothing.
    int32_t getChannelCount() const override { return int32_t(channels_.size()); }
    PDeviceNode* getChannel(int32_t index) const override;
    int32_t indexOfChannel(const PDeviceNode* channel) const override;
    bool addChannel(PDeviceNode*) override { return true; }
    bool insertChannel(PDeviceNode*, int32_t) override { return true; }
    bool removeChannel(PDeviceNode*) override { return true; }
    bool removeChannelAt(int32_t) override { return true; }

    // Joins the ZOV mixer and the "Midi Mixer", then makes the two sets.
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    void setMixerWindow(PMixerWindowLink* window) override;
    void selectChannel(PMixerChannel* channel) override;
    // Copy, paste and init of the selected channel go to its member.
    void update(CmObject* sender, int32_t hint) override;
    // Attribute set 0 only.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // None for the automation switches 4015 and 4016.
    UValue* queryParameterKind5(int32_t tag) override;
    // The three bypass values, the mixer names, then the first member that knows it.
    UValue* getParameterTag(const char* name) override;
    // 0 the window (the control strip while set 0 is missing), 1002 and 1003 the strips.
    UView* createView(int32_t kind) override;

    // The view layer's makers (none headless).
    struct ViewMakers {
        UView* (*window)(PTrackMixerDevice& device, PTrackMixerAttributesSet* set) = nullptr;
        UView* (*controlStrip)(PTrackMixerDevice& device) = nullptr;
        UView* (*layout)(const char* name, UDescriptionClient* client) = nullptr;
    };
    static void setViewMakers(const ViewMakers& makers);

    UIntValue allInsertsBypass_{0, 1};
    UIntValue allSendsBypass_{0, 1};
    UIntValue allEQBypass_{0, 1};

private:
    void follow(PMixerDevice* member, bool on);
    void memberValueChanged(PMixerDevice* member, UValue* value);
    bool ownValueChanged(UValue* value);
    void takePasteState(PMixerDevice* member);
    PMixerDevice* ownerOfSelection();
    void releaseSets();

    std::vector<PDeviceNode*> channels_; // not counted
    std::vector<PMixerDevice*> members_; // not counted; they tell their end
    PTrackMixerAttributesSet* sets_[2] = {nullptr, nullptr};
    FPresetList* presets_ = nullptr;
    bool relaying_ = false;
};

void registerTrackMixerDeviceClasses();

} // namespace lumetra
