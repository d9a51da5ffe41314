#pragma once
// The package in which copied events travel between edit contexts and through the
// clipboard: the copies grouped by the track they came from (transfer tracks, which keep
// each copy's start relative to the origin in the source's local units), loose objects
// with their offsets in seconds from the origin, the virtual groups the copies belong to,
// the origin in global project seconds and the span to the latest end.

#include <cstdint>
#include <vector>

#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FShared.h"

namespace lumetra {

class MEvent;
class MTransferTrack;
class MVirtualGroup;
class MVirtualGroupEvent;

class MTransferMatrix : public FShared {
    LUMETRA_DECLARE_CLASS(MTransferMatrix, FShared)
public:
    // An object that is no event copy, placed `offset` seconds after the origin.
    struct Entry {
        double offset = 0.0;
        CmObject* object = nullptr; // retained
    };

    MTransferMatrix();
    MTransferMatrix(const MTransferMatrix&) = delete;
    MTransferMatrix& operator=(const MTransferMatrix&) = delete;
    ~MTransferMatrix() override;

    CmObject* clone() const override { return nullptr; }

    // Takes over the caller's reference; false for none.
    bool addTrack(MTransferTrack* track);
    // The first track of that kind name, or the first track without a name; none when
    // there is none.
    MTransferTrack* findTrack(const char* kindName = nullptr) const;
    // The index of the first track; -1 without tracks.
    int32_t firstTrackIndex() const;
    const CmILinkedList& getTracks() const { return tracks_; }
    int32_t countTracks() const { return tracks_.getCount(); }

    // The entry's object is retained; false for an entry without one.
    bool addEntry(const Entry& entry);
    bool addEntry(double offset, CmObject* object) { return addEntry(Entry{offset, object}); }
    const std::vector<Entry>& getEntries() const { return entries_; }

    // A new virtual-group event over the group, appended; none for no group.
    MVirtualGroupEvent* addVirtualGroup(MVirtualGroup* group);
    // The first virtual-group event whose group holds the event, or none.
    MVirtualGroupEvent* findVirtualGroup(const MEvent* event) const;
    const CmIDLinkedList& getVirtualGroups() const { return virtualGroups_; }

    double getOrigin() const { return origin_; }
    void setOrigin(double origin) { origin_ = origin; }
    double getLength() const { return length_; }
    void setLength(double length) { length_ = length; }

private:
    std::vector<Entry> entries_;
    CmILinkedList tracks_;         // owned
    CmIDLinkedList virtualGroups_; // owned
    double origin_ = 0.0;
    double length_ = 0.0;
};

} // namespace lumetra
