#pragma once
// The tempo track: the project's tempo events and the tempo map that every musical time
// domain and the transport convert through. Tempo events sit in an array node in position
// order; each holds its seconds per beat (single precision), its time from the first
// event and how the tempo reaches it (a jump or a straight ramp in ticks).
//
// The map is read from the main thread, the timer, the players and the engine's clients
// while the main thread edits the events. Each write accessor that changed the events
// publishes an immutable snapshot of them through an atomic pointer; conversions read the
// snapshot without lock or allocation, and a replaced snapshot is freed only once no
// reader can hold it (FEpochReclaimer). The answers equal those of walking the node.

#include "model/MArrayNode.h"
#include "foundation/containers/CmSearchTree.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "model/MTrackEvent.h"
#include "transport/TTempoMap.h"

#include <atomic>
#include <vector>

namespace lumetra {

class MTempoTrackEvent;

class MTempoEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MTempoEvent, MEvent)
public:
    enum : int32_t { kJump = 0, kRamp = 1 };
    static constexpr int16_t kStoredVersion = 0;

    // At 0, 120 BPM, a jump.
    MTempoEvent() = default;
    MTempoEvent(double position, float bpm, int32_t type);
    // The four fields on a fresh event base.
    MTempoEvent(const MTempoEvent& other);
    CmObject* clone() const override { return new MTempoEvent(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    // 60 / x in single precision; it turns BPM into seconds per beat and back.
    static float bpmToSecondsPerBeat(double x) { return static_cast<float>(60.0 / x); }

    // "TempoSPB", "Time", "PPQ", "Func"; a missing key leaves its field.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    void setStart(double start) override { position_ = start; }
    double getStart() const override { return position_; }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    bool isPointEvent() const override { return true; }
    MDataNode* getParentNode() const override { return owner_; }
    void setParentNode(MDataNode* node) override { owner_ = node; }

    // The tempo in hundredths of a BPM, rounded; setting it keeps at least 1 BPM.
    int32_t getKey() const override;
    void setKey(int32_t value);

    float getSecondsPerBeat() const { return secondsPerBeat_; }
    void setSecondsPerBeat(float spb) { secondsPerBeat_ = spb; }
    // 60 / seconds per beat in single precision.
    float getTempo() const { return bpmToSecondsPerBeat(secondsPerBeat_); }
    double getTime() const { return time_; }
    void setTime(double time) { time_ = time; }
    int32_t getType() const { return type_; }
    void setType(int32_t type) { type_ = type; }

private:
    float secondsPerBeat_ = 0.5f;
    double time_ = 0.0;
    double position_ = 0.0;
    int32_t type_ = kJump;
    MDataNode* owner_ = nullptr; // not counted
};

// One tempo event as a snapshot holds it.
struct MTempoPoint {
    double position;
    double time;
    float secondsPerBeat;
    int32_t type;
};

// What the conversions read: the events in position order (with many events, their
// positions as a search tree too) and the rehearsal settings.
struct MTempoSnapshot : FPublishedRecord {
    std::vector<MTempoPoint> points;
    CmSearchTree positions;
    float rehearsalTempo = 120.0f;
    bool rehearsalMode = false;
};

class MTempoTrackNode : public MArrayNode {
    LUMETRA_DECLARE_CLASS(MTempoTrackNode, MArrayNode)
public:
    MTempoTrackNode() = default;
    // The events cloned; no track.
    MTempoTrackNode(const MTempoTrackNode& other) : MArrayNode(other) {}
    CmObject* clone() const override { return new MTempoTrackNode(*this); }

    MAccessor* createAccessor(int32_t mode) override;
    // Tempo events come and go through an accessor only, so that times are recalculated.
    bool removeEvent(MEvent*) override { return false; }
    bool addEvent(MEvent*) override { return false; }

    MTempoTrackEvent* getTrack() const { return track_; }

private:
    friend class MTempoTrackEvent;
    MTempoTrackEvent* track_ = nullptr; // not counted: the track holds the node
};

class MTempoTrackAccessor : public MArrayAccessor {
    LUMETRA_DECLARE_CLASS(MTempoTrackAccessor, MArrayAccessor)
public:
    // Modes: 0 read and 1 write under the root's lock, 2 write and 3 read without it.
    enum : int32_t { kWriteUnlocked = 2, kReadUnlocked = 3 };

    MTempoTrackAccessor(MTempoTrackNode* node = nullptr, int32_t mode = kRead);
    MTempoTrackAccessor(const MTempoTrackAccessor& other) : MArrayAccessor(other), modifications_(other.modifications_) {}
    // A write accessor (modes 1, 2) with a pending changed range recalculates every event's
    // time; one that changed the events publishes them to the map's readers.
    ~MTempoTrackAccessor() override;
    CmObject* clone() const override { return new MTempoTrackAccessor(*this); }

    // Only tempo events at finite positions.
    bool insert(MEvent* event) override;
    // The first event's time is 0, each other's from its predecessor's, following the
    // events' own links.
    void recalculateTimes();

private:
    bool isWriting() const { return mode_ == kWrite || mode_ == kWriteUnlocked; }
    uint32_t modifications_ = 0;
};

class MTempoTrackEvent : public MTrackEvent, public TTempoMap {
    LUMETRA_DECLARE_CLASS(MTempoTrackEvent, MTrackEvent)
public:
    // The key of the track in attribute trees (the project root's too).
    static constexpr const char* kAttributeKey = "Tempo Track";
    static constexpr int16_t kStoredVersion = 1;
    // The node's change flag of a rehearsal setting.
    static constexpr uint32_t kChangedRehearsal = 0x100;
    // Bytes of one stored tempo event.
    static constexpr int64_t kStoredEventSize = 22;

    // For readers: a node and no tempo events.
    MTempoTrackEvent();
    // One tempo event at 0 with the tempo, not removable and position-locked.
    explicit MTempoTrackEvent(float bpm);
    // Copies of the events and the rehearsal settings on a node of its own (the system
    // never copies a tempo track: it is not copyable).
    MTempoTrackEvent(const MTempoTrackEvent& other);
    ~MTempoTrackEvent() override;

    using MTrackEvent::release;
    CmObject* clone() const override { return new MTempoTrackEvent(*this); }
    MEvent* copy(int32_t) const override { return nullptr; }

    // Only the tempo events and the rehearsal settings (from version 1). Reading refuses a
    // count below 1, more events than the bytes that remain, a seconds per beat that is
    // not a positive finite number and a position that is not finite; nothing changes
    // then. The events are sorted by position, the first moved to 0, and their times
    // recalculated.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "TempoEvent" (the events), "RehearsalTempo", "RehearsalMode".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The node's domain: musical over this map and the root's signature map, or Seconds
    // without a root.
    void setRoot(MRoot* root) override;

    TTempoMap* getTempoMap() { return this; }
    // What inserting and deleting time does to the tempo map.
    MEventOperations* getOperations() const override;

    // Sets the tempo and type at a position (ticks): an event within 0.0001 ticks of it
    // changes when its tempo (within 0.0001 BPM) or type differs, else a new event goes
    // in. In a project this is one undoable "Set Tempo" action; without one (or in a root
    // with the other-lock) the map changes at once. False when nothing needed changing
    // or, without a project, the new event did not go in.
    bool setTempo(double position, float bpm, int32_t type);
    MTempoTrackNode* getTempoNode() const { return static_cast<MTempoTrackNode*>(getNode()); }

    // --- TTempoMap -------------------------------------------------------------------------
    float getTempoAtTicks(double ticks) const override;
    float getTempoAtSeconds(double seconds) const override;
    double secondsToTicks(double seconds) const override;
    double ticksToSeconds(double ticks) const override;
    // An equal value changes nothing; otherwise change flag 0x100 and a deferred change.
    void setRehearsalTempo(float bpm) override;
    float getRehearsalTempo() const override { return rehearsalTempo_; }
    void setRehearsalMode(bool on) override;
    bool getRehearsalMode() const override { return rehearsalMode_; }
    bool hasPendingChanges() const override;
    bool hasTempoChanges() const override;
    CmObject* getMapObject() override { return static_cast<MEvent*>(this); }
    // The published events' (rehearsal mode changes none of them).
    int32_t countTempoEvents() const override;
    bool getTempoEvent(int32_t index, double& ticks, float& bpm) const override;

    // The same answers by walking the node with accessors (main thread): what the
    // snapshot must agree with.
    float getTempoAtTicksThroughNode(double ticks) const;
    double secondsToTicksThroughNode(double seconds) const;
    double ticksToSecondsThroughNode(double ticks) const;

    // Makes the events and settings the readers' snapshot; the old one is retired.
    void publishSnapshot();

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override;
    uint32_t faceRelease() override;

private:
    // The events and rehearsal settings read, applied all at once.
    bool replaceEvents(std::vector<MTempoEvent*>& events);
    void rehearsalChanged();

    float rehearsalTempo_ = 120.0f;
    bool rehearsalMode_ = false;
    FPublished snapshot_;
    // A map that one number describes (one tempo event at 0 ticks and 0 s, or rehearsal
    // mode) is also published as one word, which a conversion reads without a hold on
    // the record.
    std::atomic<uint64_t> linear_{0};
};

} // namespace lumetra
