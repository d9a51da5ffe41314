#pragma once
// The event that places a track in a track list: it shows the track's content node on the
// timeline, keeps the row's height, the track delay and the automation, and holds the
// track object that connects the track to the studio. Every track kind derives from it.
// A registry of track classes tells other subsystems which kind of track can take an
// object (a clip, an event) and makes a track event for it.

#include "model/MEvent.h"

namespace lumetra {

class MAutomationNode;
class MContext;
class MMacroCommand;
class MTrack;
class TTimeDomain;
class UValue;

// One registered track kind.
class MTrackClassEntry {
public:
    virtual ~MTrackClassEntry();
    // A new track event for the object (the caller owns it), or none.
    virtual MEvent* create(const MContext& context, CmObject* object) = 0;
    virtual bool accepts(const MContext& context, CmObject* object) = 0;
};

class MTrackEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MTrackEvent, MEvent)
public:
    static constexpr int16_t kStoredVersion = 2;
    // Track flags.
    enum : uint32_t {
        kMasterTrack = 0x4, // the tempo, signature and marker tracks
        kNoClip = 0x8, // parts glued on this track keep events that cross the first end
        kTrackLocked = 0x10,
    };
    static constexpr uint32_t kSelectionId = eventAttributeId("Slct");
    static constexpr uint32_t kColourId = eventAttributeId("Colr");
    // The mixer channel's selection switch.
    static constexpr int32_t kSelectionTag = 4000;
    // The whole week a mute marks as changed.
    static constexpr double kMuteRangeEnd = 604800.0;
    // An end this close to the right locator counts as on it.
    static constexpr double kCycleTolerance = 1e-5;

    // For archives: no node, no track.
    MTrackEvent();
    // Retains both; the event becomes a user event of the node.
    MTrackEvent(MDataNode* node, MTrack* track);
    // Shares the node and the automation; the track is a new one with the same connection.
    MTrackEvent(const MTrackEvent& other);
    // Releases track, node and automation, and withdraws messages posted to it.
    ~MTrackEvent() override;

    // The archive copy (copy mode 0).
    CmObject* clone() const override { return copy(0); }
    // Vertical position minus the other's for another track event, 0 otherwise.
    int32_t compare(const CmObject* other) const override;
    std::ostream& printOn(std::ostream& out) const override;
    void update(CmObject* sender, int32_t hint) override;
    // The event, the track object, then by stored version: v1 colour and height; v2
    // height, delay and the automation object.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Track Device", "Height", "Delay", "Automation".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "RemoveSubeventAttrib" and "RecordStateChanged".
    bool handleMessage(FMessage* message) override;
    // Mode 0 goes through an archive in memory, so the copy has a track of its own.
    MEvent* copy(int32_t mode) const override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    // The root's length in the node's domain when the node has a root, else the stored one.
    double getLength() const override;
    // The node, the track's connection, the automation and the mixer's selection switch.
    bool activate() override;
    bool deactivate() override;
    void setSelected(bool on) override;
    void setRecording(bool on) override;
    void setMuted(bool on) override;
    void setStateFlag(bool on) override;
    int32_t getVertical() const override { return vertical_; }
    void setVertical(int32_t vertical) override { vertical_ = vertical; }
    void setRoot(MRoot* root) override;
    void addNodeUser(MDataNode* from) override;
    void removeNodeUser(MDataNode* from) override;
    bool setNode(MDataNode* node) override { return exchangeNode(node_, node); }
    MDataNode* getNode() const override { return node_; }
    void setDomain(const TTimeDomain& domain) override;
    MDataNode* getParentNode() const override { return parentNode_; }
    void setParentNode(MDataNode* node) override { parentNode_ = node; }
    bool isTrackEvent() const override { return true; }
    uint16_t storableFlagsMask() const override { return kTrackStorableFlags; }

    // The mode-1 copy in both; true when there is one.
    virtual bool duplicate(MEvent*& first, MEvent*& second);
    virtual int32_t nextPriority();
    // Retains the new automation, releases the old.
    virtual void setAutomation(MAutomationNode* automation);
    virtual MAutomationNode* getAutomation() const { return automation_; }
    // The automation's accessor (the caller releases it), or none.
    virtual MAccessor* createAutomationAccessor(int32_t mode);
    virtual bool isAutomationTrack() const { return false; }
    virtual bool isFolder() const { return false; }
    // An editor of one of its parts became active or inactive, or closes; kinds that
    // route input to their editors act on it.
    virtual void editorActivated(bool /*active*/, bool /*closing*/) {}
    // The name the folder kinds' callers know it by: the folder track and its summary lane.
    bool isFolderTrack() const { return isFolder(); }
    // A new empty track of the same kind (track) and the event to insert for it (the
    // track itself, or a folder holding it); false when the kind makes none.
    virtual bool createLike(MTrackEvent*& track, MEvent*& insert) const
    {
        track = nullptr;
        insert = nullptr;
        return false;
    }
    // The kind's option word: kClearOnDrop makes events dropped on the track remove the
    // other events that start inside the span of the dropped ones.
    static constexpr uint32_t kClearOnDrop = 0x1;
    virtual uint32_t getOptionWord() const { return 0; }
    // Retains the new track, releases the old.
    virtual void setTrack(MTrack* track);
    virtual MTrack* getTrack() const { return track_; }
    // Inside the cycle: the start moves to the left locator when it lies after it; the
    // end to the right locator unless it is on it. True when inside the cycle.
    // Adds to the macro the commands that give the track's node, and the tracks of its
    // automation node, the domain: each event keeps its place and span in the project. Adds
    // nothing for a node that has the domain already.
    virtual void collectDomainChange(const MContext& context, MMacroCommand* macro, const TTimeDomain& domain);
    // The root's musical time base (or Seconds) given to the track as one undo step with
    // the description; false when nothing changes or the track has no root.
    bool performDomainChange(bool musical, const char* description);
    virtual bool alignStartToCycle(const MContext& context);
    virtual bool alignEndToCycle(const MContext& context);

    // The enclosing folder track event, or none.
    MTrackEvent* getFolder() const;
    // Position, size and other locks of the event together with track flag 0x10.
    void setLocked(bool on);
    uint32_t getTrackFlags() const { return trackFlags_; }
    void setTrackFlags(uint32_t flags) { trackFlags_ = flags; }
    int32_t getHeight() const { return height_; }
    void setHeight(int32_t height) { height_ = height; }
    double getDelay() const { return delay_; }
    void setDelay(double delay) { delay_ = delay; }
    // The mixer channel's selection switch while linked, else none.
    UValue* getSelectionValue() const;

    // The track class registry (entries are not owned; they live as long as the program).
    static void registerInstance(MTrackClassEntry* entry);
    static bool findTrackClass(const MContext& context, CmObject* object);
    static MEvent* createTrackEvent(const MContext& context, CmObject* object);
    // Tests: forgets every entry.
    static void resetTrackClasses();

    // The "Editing" options, both on by default.
    static bool isRecordOnSelectEnabled();
    static bool isMixerSelectionFollowing();
    static void setRecordOnSelectEnabled(bool on);
    static void setMixerSelectionFollowing(bool on);

protected:
    // The channel's name value and the track's name follow each other while the track is
    // active: the event listens to the value (null stops listening).
    void followChannelName(UValue* name);
    // The followed value's announcements: a rename of an enabled value becomes the track's
    // name, the value's end is forgotten. True when the sender is the followed value.
    bool channelNameChanged(CmObject* sender, int32_t hint);
    // Gives the channel's name value the track's name when the two differ.
    void offerNameToChannel(UValue* name, const char* text) const;

private:
    void unlinkSelection();

    UValue* channelName_ = nullptr; // not counted; the channel owns it
    int32_t height_ = 0;
    MDataNode* parentNode_ = nullptr;      // not counted
    MTrack* track_ = nullptr;              // counted
    MDataNode* node_ = nullptr;            // counted
    MAutomationNode* automation_ = nullptr; // counted
    uint32_t trackFlags_ = 0;
    int32_t vertical_ = 0;
    double start_ = 0.0;
    double length_ = 0.0;
    double delay_ = 0.0;
};

void registerTrackEventClasses();

} // namespace lumetra
