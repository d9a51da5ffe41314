#pragma once
// The score layouts of a project: one layout event per combination of tracks, holding its
// name, its page record, its marker tree, the identifiers of the tracks it lays out and its
// layout form; all of them in the layout track, which hangs on the project root ('PLay') and
// is saved with it.

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"

#include <cstdint>

namespace lumetra {

class LayoutMarkerTree;
class MRoot;
class Score;
class ScLayoutForm;

// A track event named by the project root's persistent identifier.
class ScTrackID : public FShared {
    LUMETRA_DECLARE_CLASS(ScTrackID, FShared)
public:
    ScTrackID() = default;
    explicit ScTrackID(int32_t eventId) : eventId(eventId) {}
    CmObject* clone() const override { return new ScTrackID(*this); }
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The track event with this identifier in the root, or none.
    MEvent* resolve(MRoot* root) const;
    int32_t eventId = 0;
};

class MLayout : public MEvent {
    LUMETRA_DECLARE_CLASS(MLayout, MEvent)
public:
    static constexpr const char* kNewName = "Layout ";
    static constexpr int32_t kSetWords = 4;
    static constexpr int32_t kPageValueCount = 7;
    // Stored from version 1 on: the brace groups (the bracket and the curly-brace mask) after
    // the page values; a layout of version 0 reads with none. From version 2 on the default
    // distances of curly braces and of brackets follow the masks; an older layout reads with
    // the program's defaults.
    static constexpr int16_t kStoredVersion = 2;
    // A stored default distance lies within a page's reach, either side of the system.
    static constexpr float kMaxBraceDistance = 32767.0f;
    // pageFlags: hide the clef a system start gets in page mode; system separators; the
    // layout's own brace groups; the staff names beside the staves, left of the braces.
    enum : int16_t { kHideSystemClef = 0x1, kSeparators = 0x4, kOwnBraces = 0x8, kNamesBeside = 0x10 };

    MLayout();
    MLayout(const MLayout& other);
    ~MLayout() override;
    CmObject* clone() const override { return new MLayout(*this); }
    // The page record, the tree, the track identifiers and the form; the event part is not
    // stored. A failed member fails the whole read and leaves the layout as it was.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    const char* getName() const override { return name.text(); }
    void setName(const char* text) override { name = text ? text : ""; }

    // The first listed layout of the score's project that matches the score, else a new one
    // added to the layout track. None without a project.
    static MLayout* findOrCreate(Score& score);
    // Every track of the score has an identifier here that names it, and there are as many
    // identifiers as tracks.
    bool matches(const Score& score) const;
    void bindTracks(const Score& score);
    // Binds an unbound layout; in page mode the tree ends at the score's range end.
    void update(Score& score);

    static bool testBit(const int32_t (&set)[kSetWords], int32_t k);
    static void setBit(int32_t (&set)[kSetWords], int32_t k, bool on);

    CmStr name;
    int32_t groupStarts[kSetWords] = {};
    int32_t pageRecord1[kSetWords] = {};
    int32_t pageRecord2[kSetWords] = {};
    int32_t braceStarts[kSetWords] = {};
    int32_t namedStaves[kSetWords] = {-1, -1, -1, -1};
    // Page values; the third is the spacing method, the fifth the multi-bar-rest threshold,
    // the seventh pageFlags.
    int16_t pageValues[kPageValueCount] = {0, -80, 0, 1, 0, 100, 0};
    int16_t pageFlags() const { return pageValues[6]; }
    // The staves that brackets and curly braces join, by staff slot (bit s, even, opens a
    // group at slot s; bit s + 1 closes one at slot s), as the score's masks take them.
    int32_t bracketMask[kSetWords] = {};
    int32_t braceMask[kSetWords] = {};
    // How far from the system the curly braces and the brackets stand unless a brace has a
    // distance of its own (in score units, negative to the left); a bracket stands six units
    // (of the page's unit 16) left of a curly brace, so that a bracket holding a braced pair
    // stays clear of the brace.
    static constexpr float kDefaultBraceDistances[2] = {0.0f, -96.0f};
    float braceDistances[2] = {kDefaultBraceDistances[0], kDefaultBraceDistances[1]};
    LayoutMarkerTree* markerTree = nullptr; // one reference held
    CmArray* trackIds = nullptr;            // of ScTrackID, shared
    ScLayoutForm* form = nullptr;           // one reference held
};

class PLayoutTrack : public MDataNode {
    LUMETRA_DECLARE_CLASS(PLayoutTrack, MDataNode)
public:
    static constexpr uint32_t kAttributeId = eventAttributeId("PLay");

    PLayoutTrack();
    PLayoutTrack(const PLayoutTrack& other);
    ~PLayoutTrack() override;
    CmObject* clone() const override { return new PLayoutTrack(*this); }
    // Exactly the list's container record; every member a layout.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // The root's layout track, made and attached (the attribute retains it) when missing.
    static PLayoutTrack* forRoot(MRoot* root);
    // The root's layout track, none when it has none.
    static PLayoutTrack* existing(MRoot* root);

    int32_t getEventCount() const override { return layouts.getCount(); }
    MEvent* getEvent(int32_t index) const override;
    MAccessor* createAccessor(int32_t mode) override;
    // Only layouts, before the first listed layout with a later start.
    bool insertEvent(MEvent* event);
    bool addEvent(MEvent* event) override { return insertEvent(event); }
    // Takes the layout out, keeping it alive for the caller.
    bool removeEvent(MEvent* event) override;

    CmIDLinkedList layouts; // of MLayout, shared
};

class MLayoutAccessor : public MAccessor {
    LUMETRA_DECLARE_CLASS(MLayoutAccessor, MAccessor)
public:
    MLayoutAccessor(PLayoutTrack* track, int32_t mode);
    MLayoutAccessor(const MLayoutAccessor& other);
    ~MLayoutAccessor() override;
    CmObject* clone() const override { return new MLayoutAccessor(*this); }

    bool isDone() const override { return current_ == nullptr; }
    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override { return current_; }
    void setCurrent(MEvent* event) override;
    void first() override { current_ = static_cast<MEvent*>(track_->layouts.getFirst()); }
    void last() override { current_ = static_cast<MEvent*>(track_->layouts.getLast()); }
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    bool insert(MEvent* event) override { return track_->insertEvent(event); }
    bool contains(MEvent* event) const override { return indexOf(event) >= 0; }
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override { return track_->getEvent(index); }
    int32_t count() const override { return track_->getEventCount(); }

private:
    PLayoutTrack* track_; // retained
    MEvent* current_ = nullptr;
};

void registerLayoutEventClasses();

} // namespace lumetra
