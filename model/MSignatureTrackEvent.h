#pragma once
// The signature track: the project's time signatures and the bar arithmetic between tick
// positions and bars, beats and ticks. Signature events sit in a sorted list node; the
// accessor keeps later signature changes on their bars when one is inserted or removed.
//
// Like the tempo map, the signature map is read from several threads while the main
// thread edits: each write accessor that changed the events publishes an immutable
// snapshot (positions, numerators, denominators and the bars before each event) through
// an atomic pointer, read without lock or allocation and retired through FEpochReclaimer.

#include "model/MListNode.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "model/MTrackEvent.h"
#include "transport/TSignatureMap.h"

#include <atomic>
#include <vector>

namespace lumetra {

class MSignatureTrackEvent;

class MTimeSignatureEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MTimeSignatureEvent, MEvent)
public:
    static constexpr int16_t kStoredVersion = 0;

    // At 0 with every field 0.
    MTimeSignatureEvent() { placeFlags(); }
    MTimeSignatureEvent(int32_t position, int16_t numerator, int16_t denominator);
    // The event base and all seven fields.
    MTimeSignatureEvent(const MTimeSignatureEvent& other);
    CmObject* clone() const override { return new MTimeSignatureEvent(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    // Signature events are stored by their track.
    bool read(FArchive&) override { return false; }
    bool write(FArchive&) override { return false; }
    // "Position", "Numerator", "Denominator", "SubNumerator1" .. "SubNumerator3", "Flags".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // (x + 0.5) truncated, within the 32-bit range; removable flag and lock from it.
    void setStart(double start) override;
    double getStart() const override { return position_; }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    bool isPointEvent() const override { return true; }

    void setSignature(int16_t numerator, int16_t denominator)
    {
        numerator_ = numerator;
        denominator_ = denominator;
    }
    int32_t getPosition() const { return position_; }
    // Removable flag and lock follow.
    void setPosition(int32_t position);
    int16_t getNumerator() const { return numerator_; }
    int16_t getDenominator() const { return denominator_; }
    int16_t getSubNumerator(int32_t index) const { return index >= 0 && index < 3 ? subNumerators_[index] : 0; }
    void setSubNumerator(int32_t index, int16_t value)
    {
        if (index >= 0 && index < 3)
            subNumerators_[index] = value;
    }
    int16_t getSignatureFlags() const { return signatureFlags_; }
    void setSignatureFlags(int16_t flags) { signatureFlags_ = flags; }
    TSignatureLengths getLengths() const { return signatureLengths(numerator_, denominator_); }
    MDataNode* getParentNode() const override { return owner_; }
    void setParentNode(MDataNode* node) override { owner_ = node; }

private:
    // At 0: not removable and position-locked; elsewhere neither.
    void placeFlags();

    int32_t position_ = 0;
    int16_t numerator_ = 0;
    int16_t denominator_ = 0;
    int16_t subNumerators_[3] = {0, 0, 0};
    int16_t signatureFlags_ = 0;
    MDataNode* owner_ = nullptr; // not counted
};

// One signature as a snapshot holds it, with the bars that lie before it.
struct MSignaturePoint {
    int32_t position;
    int16_t numerator;
    int16_t denominator;
    TSignatureLengths lengths;
    // Bars from position 0 to this event, and to the next one.
    int64_t barsBefore;
    int64_t barsAfter;
};

struct MSignatureSnapshot : FPublishedRecord {
    std::vector<MSignaturePoint> points;
};

class MSignatureTrackNode : public MListNode {
    LUMETRA_DECLARE_CLASS(MSignatureTrackNode, MListNode)
public:
    MSignatureTrackNode() : MListNode(nullptr, false) {}
    MSignatureTrackNode(const MSignatureTrackNode& other) : MListNode(other) {}
    CmObject* clone() const override { return new MSignatureTrackNode(*this); }

    MAccessor* createAccessor(int32_t mode) override;
    // Signature events come and go through an accessor only.
    bool removeEvent(MEvent*) override { return false; }
    bool addEvent(MEvent*) override { return false; }

    MSignatureTrackEvent* getTrack() const { return track_; }
    // Counts the accessor's insertions and removals.
    uint32_t getModificationCount() const { return modifications_; }

private:
    friend class MSignatureTrackEvent;
    friend class MSignatureTrackAccessor;
    MSignatureTrackEvent* track_ = nullptr; // not counted: the track holds the node
    uint32_t modifications_ = 0;
};

class MSignatureTrackAccessor : public MListAccessor {
    LUMETRA_DECLARE_CLASS(MSignatureTrackAccessor, MListAccessor)
public:
    enum : int32_t { kWriteUnlocked = 2, kReadUnlocked = 3 };

    MSignatureTrackAccessor(MSignatureTrackNode* node = nullptr, int32_t mode = kRead);
    MSignatureTrackAccessor(const MSignatureTrackAccessor& other)
        : MListAccessor(other), modifications_(other.modifications_)
    {
    }
    // A write accessor (modes 1, 2) that changed the events publishes them.
    ~MSignatureTrackAccessor() override;
    CmObject* clone() const override { return new MSignatureTrackAccessor(*this); }

    // Later signature changes keep their bar numbers: they move by the change of the bar
    // lengths before them. Only signature events are taken.
    bool insert(MEvent* event) override;
    bool remove(MEvent* event) override;
    // Gives an event of the node another signature in place; the later changes keep their
    // bars by the same rule, and the map is published when the accessor goes.
    bool changeSignature(MTimeSignatureEvent* event, int16_t numerator, int16_t denominator);

private:
    MSignatureTrackNode* signatureNode() const { return static_cast<MSignatureTrackNode*>(getNode()); }
    // Every event from `from` on moves by shift, its flags following its new position.
    static void shiftFrom(MEvent* from, int64_t shift);

    uint32_t modifications_ = 0;
};

class MSignatureTrackEvent : public MTrackEvent, public TSignatureMap {
    LUMETRA_DECLARE_CLASS(MSignatureTrackEvent, MTrackEvent)
public:
    // The key of the track in attribute trees (the project root's too).
    static constexpr const char* kAttributeKey = "Signature Track";
    static constexpr int16_t kStoredVersion = 1;
    // Snapping modes of findSignatureBar.
    enum : int32_t { kSnapNearest = 0, kSnapDown = 1, kSnapUp = 2 };

    // For readers: a node and no signature events.
    MSignatureTrackEvent();
    // One signature event at 0, not removable and position-locked.
    MSignatureTrackEvent(int16_t numerator, int16_t denominator);
    // Copies of the events on a node of its own (the system never copies it).
    MSignatureTrackEvent(const MSignatureTrackEvent& other);
    ~MSignatureTrackEvent() override;

    using MTrackEvent::release;
    CmObject* clone() const override { return new MSignatureTrackEvent(*this); }
    MEvent* copy(int32_t) const override { return nullptr; }

    // Only the signature events: count, then per event position, numerator, denominator
    // and, from version 1, the sub-numerators and flags. Reading refuses a count below 1
    // and more events than the bytes that remain (nothing changes then); the events are
    // sorted by position and the first moved to 0.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The object list "SignatureEvent".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    void setRoot(MRoot* root) override;

    TSignatureMap* getSignatureMap() { return this; }
    MSignatureTrackNode* getSignatureNode() const { return static_cast<MSignatureTrackNode*>(getNode()); }

    // --- TSignatureMap ---------------------------------------------------------------------
    bool getBarPosition(int32_t ticks, TBarPosition& position) const override;
    int32_t barToTicks(int32_t bar, int32_t beat, int32_t tick) const override;
    // The event at that very position takes the signature ("Modify Signature"), or a new
    // one is inserted ("Add Signature"); later changes keep their bars. In a project this
    // is one undoable action; without one (or in a root with the other-lock) it happens at
    // once. False for a negative position, a numerator below 1 or a denominator outside
    // 1 .. 1920; an event that already has the signature is left alone.
    bool setSignature(int32_t position, int16_t numerator, int16_t denominator) override;
    // What inserting and deleting time does to the bars.
    MEventOperations* getOperations() const override;
    bool hasPendingChanges() const override;
    CmObject* getMapObject() override { return static_cast<MEvent*>(this); }
    // The published signatures'.
    int32_t countSignatureEvents() const override;
    bool getSignatureEvent(int32_t index, int32_t& ticks, int16_t& numerator, int16_t& denominator) const override;

    // The bar line nearest to, below or above x (mode 0, 1, 2; threshold for mode 2).
    int32_t findSignatureBar(int32_t ticks, int32_t mode, int32_t threshold) const;

    // The same answers by walking the node with an accessor (main thread).
    bool getBarPositionThroughNode(int32_t ticks, TBarPosition& position) const;
    int32_t barToTicksThroughNode(int32_t bar, int32_t beat, int32_t tick) const;

    void publishSnapshot();

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override;
    uint32_t faceRelease() override;

private:
    void replaceEvents(std::vector<MTimeSignatureEvent*>& events);

    FPublished snapshot_;
    // A map of one signature at 0 is also published as one word (its numerator,
    // denominator and beat, and a set bit 48), which a bar lookup reads without a hold on
    // the record; zero otherwise.
    std::atomic<uint64_t> single_{0};
};

} // namespace lumetra
