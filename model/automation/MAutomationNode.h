#pragma once
// A track's automation: the track list of its automation track events, one per automated
// device parameter, and the single automation track that connects all of them to the
// device and to playback. Its lanes are shown under the track while it is expanded.

#include "model/MTrackList.h"

namespace lumetra {

class MAutomationTrack;
class MAutomationTrackEvent;
class MRoot;
class MTrackEvent;
class PDeviceNode;
class PortReference;

class MAutomationNode : public MTrackList {
    LUMETRA_DECLARE_CLASS(MAutomationNode, MTrackList)
public:
    static constexpr int16_t kStoredVersion = 0;
    // The change flags an expansion change sets.
    static constexpr uint32_t kChangedExpansion = 0x20;

    // Without automation track (archives, and lists that only group tracks).
    explicit MAutomationNode(const char* name = nullptr);
    // Named "Automation", with an automation track for the root and connection.
    MAutomationNode(MRoot* root, const PortReference& connection);
    // The track list's copy and a new automation track on the same root and connection,
    // not connected to a device.
    MAutomationNode(const MAutomationNode& other);
    ~MAutomationNode() override;

    CmObject* clone() const override { return new MAutomationNode(*this); }
    // The track list, then the automation track as an object and the expanded state (a
    // missing one counts as expanded).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The track list's keys, "Track Device" (the automation track) and "Expanded".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Connect and disconnect the automation track.
    bool activate() override;
    bool deactivate() override;
    void setRoot(MRoot* root) override;
    // An expanded node without visible lanes collapses.
    void didChange() override;

    // Hands the automated device to the automation track and to the track object of every
    // other track in the list (none takes it away).
    virtual void setDevice(PDeviceNode* device);
    PDeviceNode* getDevice() const { return device_; }

    MAutomationTrack* getTrack() const { return track_; }
    // Takes the track (retained) and points it back here; the old one is let go.
    void setTrack(MAutomationTrack* track);
    // For a node an older file made inside its track, which holds the node: the track is
    // not retained until claimTrack (when someone else takes the node over), and
    // dropTrack lets it go without a release.
    void setTrackUnretained(MAutomationTrack* track);
    void claimTrack();
    void dropTrack();

    MAutomationTrackEvent* findTrackEvent(int32_t tag);
    // A new event for the tag on the node's track, appended; its point list takes the
    // node's time domain.
    MAutomationTrackEvent* createTrackEvent(int32_t tag);
    // The event shown inside the device's track, made for the device's default or first
    // free automatable parameter when there is none; none when no parameter is left.
    MAutomationTrackEvent* findOrCreateDeviceTrackLane();
    // An event that is neither a lane nor shown in the device's track, made when needed.
    MAutomationTrackEvent* findOrCreateFreeLane();
    // True when the state changed; expanding a node without visible lanes shows a free one.
    bool setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    // Visible lanes, and with `includeDeviceTrackLane` those shown in the device's track.
    int32_t countLanes(bool includeDeviceTrackLane);
    // Moves the points of an older automation list, each tagged with 'ATag', into the
    // events of their tags; false when the old event gives no points.
    bool importOldAutomation(MTrackEvent* old);

private:
    // The events of the list, walked under a read accessor.
    template <class Visit>
    void forEachEvent(Visit visit);
    // The default tag and whether an event has it; the first event that `pick` accepts.
    MAutomationTrackEvent* findLane(bool (*pick)(MAutomationTrackEvent*), int32_t& defaultTag, bool& defaultFound);
    void collapse();

    MAutomationTrack* track_ = nullptr; // counted while ownsTrack_
    bool ownsTrack_ = true;
    PDeviceNode* device_ = nullptr;     // not counted
    bool expanded_ = false;
};

void registerAutomationNodeClasses();

// Tells the track lists that the lanes shown under the track changed: they follow the node
// that holds the track (the root's when none), not its automation node.
void announceLanesOf(MTrackEvent* track);

} // namespace lumetra
