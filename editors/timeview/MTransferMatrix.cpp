/*
 * Gathers track copies, loose objects and virtual-group events into one shared package. Tracks and
 * group events sit in owning lists, while loose objects are held by a reference taken in addEntry
 * and given back in the destructor. Lookups walk from the front, so insertion order decides
 * between several matches.
 */
#include "editors/timeview/MTransferMatrix.h"

#include <cstring>

#include "editors/timeframework/MTransferTrack.h"
#include "model/MVirtualGroup.h"

namespace lumetra {

namespace {
// Loose entries come one at a time from a paste of single objects; grow in small steps.
constexpr size_t kEntryGrowth = 10;
} // namespace

MTransferMatrix::MTransferMatrix()
{
    tracks_.setOwnershipMode(CmContainer::kModeOwned);
    virtualGroups_.setOwnershipMode(CmContainer::kModeOwned);
}

MTransferMatrix::~MTransferMatrix()
{
    // The vector holds plain pointers, so each reference must be released by hand.
    for (Entry& entry : entries_)
        entry.object->release();
    tracks_.removeAll();
    virtualGroups_.removeAll();
}

bool MTransferMatrix::addTrack(MTransferTrack* track) { return track && tracks_.addLast(track); }

MTransferTrack* MTransferMatrix::findTrack(const char* kindName) const
{
    for (CmILink* link = tracks_.getFirst(); link; link = link->getNext()) {
        auto* track = static_cast<MTransferTrack*>(link);
        if (!kindName || std::strcmp(track->getKindName().text(), kindName) == 0)
            return track;
    }
    return nullptr;
}

int32_t MTransferMatrix::firstTrackIndex() const
{
    auto* first = static_cast<MTransferTrack*>(tracks_.getFirst());
    return first ? first->getIndex() : -1;
}

bool MTransferMatrix::addEntry(const Entry& entry)
{
    if (!entry.object)
        return false;
    // Makes room for ten more at a time: a full vector of 10 is reserved to 20.
    if (entries_.size() == entries_.capacity())
        entries_.reserve(entries_.size() + kEntryGrowth);
    entry.object->retain();
    entries_.push_back(entry);
    return true;
}

MVirtualGroupEvent* MTransferMatrix::addVirtualGroup(MVirtualGroup* group)
{
    if (!group)
        return nullptr;
    auto* event = new MVirtualGroupEvent();
    event->setNode(group);
    // The list owns the event; the caller gets a pointer that must not outlive the matrix.
    virtualGroups_.addLast(event);
    return event;
}

MVirtualGroupEvent* MTransferMatrix::findVirtualGroup(const MEvent* event) const
{
    for (CmIDLink* link = virtualGroups_.getFirst(); link; link = link->getNext()) {
        auto* group = static_cast<MVirtualGroupEvent*>(link);
        // An event whose group is null is passed over.
        if (group->getGroup() && group->getGroup()->contains(event))
            return group;
    }
    return nullptr;
}

} // namespace lumetra
