#pragma once
// The track of one studio device: a mixer channel, a plug-in effect or instrument, or the
// mixer itself. It plays nothing and holds no events; its content is the automation of the
// device's parameters. While active it keeps its name in step with the device's name
// value, and it removes itself and its lanes from the project when the device goes away.
// The "Track Class" components "Group Channel" and "Master Automation" make such tracks.

#include "model/MTrackEvent.h"

namespace lumetra {

class MRoot;
class PDeviceNode;
class PortReference;
class SoloMuteSwitch;

class MDeviceTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MDeviceTrackEvent, MTrackEvent)
public:
    // The row's minimum height in lines (transient, 1).
    static constexpr uint32_t kMinRowsId = eventAttributeId("MinR");
    // Present while the rows are rebuilt after the lane shown in the row changed.
    static constexpr uint32_t kNewLaneId = eventAttributeId("NewA");
    // The device's name value.
    static constexpr int32_t kNameTag = 1024;
    // The device's owner removes it; the device goes away.
    static constexpr int32_t kHintDeviceRemoved = 102;
    static constexpr int32_t kHintDeviceGone = 2;
    // Device types.
    enum : int32_t {
        kOtherType = 0,
        kGroupType = 1,
        kEffectType = 2,
        kMasterEffectType = 3,
        kMixerType = 4,
        kInstrumentChannelType = 5,
        kInstrumentType = 6,
        kRewireType = 7,
    };

    // For archives: no node, no connection, type 0.
    MDeviceTrackEvent();
    // Over a new list node and an empty automation list, connected through `track`
    // (retained); used where an old automation track is replaced.
    explicit MDeviceTrackEvent(MTrack* track);
    // A sorted empty list node without root, a connection on the root for the device the
    // reference names, and an automation node on the root.
    MDeviceTrackEvent(MRoot* root, const PortReference& connection, int32_t deviceType);
    MDeviceTrackEvent(const MDeviceTrackEvent& other);
    ~MDeviceTrackEvent() override;

    // A whole copy through an archive, with the device type: the node, connection and
    // automation are the copy's own, so nothing is shared and released twice.
    CmObject* clone() const override;
    // Hints 102 and 2 from the device delete the track and its lanes; a change of the
    // device's name value renames the track.
    void update(CmObject* sender, int32_t hint) override;
    // Takes the type from the device when it has none, and follows the name value.
    bool activate() override;
    bool deactivate() override;
    // The device takes the name when it has a name value.
    void setName(const char* name) override;
    // The device's own name when it has a name value.
    const char* getName() const override;

    // The device of the connection, or none.
    PDeviceNode* getDevice() const;
    int32_t getDeviceType() const { return deviceType_; }
    void setDeviceType(int32_t type) { deviceType_ = type; }
    // The track of the studio's mixer (the master automation track): its device says so,
    // or, while not connected, the device it names.
    bool isMixerTrack() const;
    // The channel's switch when the device is a channel.
    SoloMuteSwitch* getSoloMuteSwitch() const;

    // Moves the automation tracks of `old` into this track's automation list.
    bool takeAutomationFrom(MTrackEvent* old);

    // The type a track for the device gets (0 without one).
    static int32_t deviceTrackType(PDeviceNode* device);

private:
    void markMinimumRows();
    UValue* nameValue() const;
    void followNameValue(UValue* value);

    int32_t deviceType_ = 0;
    UValue* followedName_ = nullptr; // not counted; the device owns it
    PDeviceNode* followedDevice_ = nullptr; // not counted; tells us when it goes (hint 2)
};

void registerDeviceTrackClasses();
// The "Track Class" components "Group Channel" (first) and "Master Automation".
void registerZOVTracks();
// The factories, given the project root; the caller owns the track. The master automation
// track is refused with a note when the project has one.
CmObject* createGroupChannelTrack(CmObject* root);
CmObject* createMasterAutomationTrack(CmObject* root);

} // namespace lumetra
