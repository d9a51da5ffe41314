/*
 * Keeps an ordered, linked list of track events with one reference to each, stores and restores it
 * through archives and attribute trees, and lets callers walk and edit it through an accessor.
 * Membership is judged by an event's parent node, so linking a track goes with setting that parent
 * and unlinking one with clearing it. Changes made on the list itself take the root's write lock
 * for the length of the call, while an accessor takes its lock when built and gives it back when
 * destroyed. Loading by either route finishes in refuseLoop, which empties a list that would
 * contain itself.
 */
#include "model/MTrackList.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/MEventList.h"
#include "model/MRoot.h"
#include "model/MStoredBounds.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FStream.h"

#include <ostream>

namespace lumetra {

namespace {

// A write section of the list's root, when it has one.
class WriteSection {
public:
    // The root is looked up once and kept, so the destructor unlocks the lock that was taken even
    // if the node's root changes in between.
    explicit WriteSection(const MDataNode& node) : root_(node.getRoot())
    {
        if (root_)
            root_->getLock().lockWrite();
    }
    ~WriteSection()
    {
        if (root_)
            root_->getLock().unlockWrite();
    }
    // A copy would unlock a second time for a single lock.
    WriteSection(const WriteSection&) = delete;
    WriteSection& operator=(const WriteSection&) = delete;

private:
    MRoot* root_;
};

} // namespace

// ---- MTrackList

MTrackList::MTrackList(const char* name) : MDataNode(name) {}

MTrackList::MTrackList(const MTrackList& other) : MDataNode(other) {}

MTrackList::~MTrackList()
{
    // The list holds one reference to each track event.
    while (CmIDLink* link = tracks_.removeFirst()) {
        auto* event = static_cast<MEvent*>(link);
        // Cleared before the release because someone else may still hold the event, which would
        // then point at a destroyed list.
        event->setParentNode(nullptr);
        event->release();
    }
}

std::ostream& MTrackList::printOn(std::ostream& out) const
{
    out << getClassName() << ' ' << getName().text() << '\n';
    for (CmIDLink* link = tracks_.getFirst(); link; link = link->getNext())
        link->printOn(out);
    return out;
}

// Runs once the event is linked. The parent set here is what removeEvent and the accessor's
// isMember test later.
void MTrackList::adopt(MEvent* event)
{
    event->setParentNode(this);
    if (MRoot* root = getRoot())
        event->setRoot(root);
}

// Takes the fields in the order write puts them. A failure inside the loop goes through
// dropTracks, so no half-filled list stays behind. Parents are set in one pass at the end, once
// the last object has been accepted.
bool MTrackList::read(FArchive& archive)
{
    if (!MDataNode::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    int16_t ignored = 0;
    int32_t count = 0;
    if (!stream || !stream->readInt16(ignored) || !stream->readInt32(count) || count < 0)
        return false;
    // Every stored object takes at least one byte.
    const int64_t remaining = remainingBytes(stream);
    // With 10 bytes left, a count of 11 is refused here before any object is read. A negative
    // remaining skips the test.
    if (remaining >= 0 && count > remaining)
        return false;
    // Null for a stream that is not an FStream; the first null object then ends the read with
    // false, since progress cannot be measured.
    auto* positioned = dynamic_cast<FStream*>(stream);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t before = positioned ? positioned->tell() : -1;
        CmObject* object = archive.readSharedObject("MTrackEvent");
        if (object) {
            auto* event = static_cast<MEvent*>(object);
            // A track placed already (a stored back-reference to it, even to this list's
            // own track) would be linked twice, and one whose record encloses this list
            // would hold the list that holds it: the list is damaged.
            if (!MEventList::isFree(tracks_, event) || archive.isBeingRead(event)) {
                // The reference just read has not passed to the list, so dropTracks does not cover
                // it.
                event->release();
                dropTracks();
                return false;
            }
            tracks_.addLast(event);
            continue;
        }
        const int32_t error = archive.getError();
        // A null object with one of these three codes costs one track and not the whole list; any
        // other error ends the read.
        if (error != kArchiveNoError && error != kArchiveObjectReadFailed && error != kArchiveMissing) {
            dropTracks();
            return false;
        }
        // Reset so that the skipped track's error is not taken for one of the tracks after it.
        archive.setError(kArchiveNoError);
        // A damaged count must not spin on a stream that has nothing more to give.
        if (!positioned || positioned->tell() == before) {
            dropTracks();
            return false;
        }
    }
    for (CmIDLink* link = tracks_.getFirst(); link; link = link->getNext())
        static_cast<MEvent*>(link)->setParentNode(this);
    return refuseLoop();
}

bool MTrackList::refuseLoop()
{
    // A track at or below this list (a folder's member) whose stored node is this list
    // again would send every walk round the loop and keep the list and itself alive:
    // the list lets its tracks go, which breaks the loop, and is refused.
    if (!showsItself())
        return true;
    dropTracks();
    return false;
}

void MTrackList::dropTracks()
{
    // A track read so far may hold this list (a stored back-reference as its node): let
    // go of each, so that a refused list does not keep itself alive through them.
    while (auto* event = static_cast<MEvent*>(tracks_.removeFirst())) {
        event->setParentNode(nullptr);
        event->release();
    }
}

// The int16 0 fills the field that read takes in and ignores; without it the count would be read
// from the wrong place.
bool MTrackList::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!MDataNode::write(archive) || !stream || !stream->writeInt16(0) ||
        !stream->writeInt32(tracks_.getCount()))
        return false;
    for (CmIDLink* link = tracks_.getFirst(); link; link = link->getNext())
        if (!archive.writeSharedObject(link))
            return false;
    return archive.getError() == kArchiveNoError;
}

// Adds one entry per track in list order, the order in which loadAttributes puts them back. An
// empty list adds none.
bool MTrackList::saveAttributes(FAttributes& attributes)
{
    if (!MDataNode::saveAttributes(attributes))
        return false;
    for (CmIDLink* link = tracks_.getFirst(); link; link = link->getNext())
        attributes.appendObject("Tracks", link);
    return true;
}

// More lenient than read: a track that is already placed is skipped and the rest still load, where
// read refuses the whole list.
bool MTrackList::loadAttributes(FAttributes& attributes)
{
    if (!MDataNode::loadAttributes(attributes))
        return false;
    // The linked-list form hands over its references; the object-list form lends them.
    CmObject* member = attributes.getObject("Tracks");
    const bool handsOver = member && member->isA("CmLinkedList");
    while (CmObject* object = attributes.getNextObject("Tracks", "MTrackEvent")) {
        auto* event = static_cast<MEvent*>(object);
        // From here on one reference is this method's to give in both forms, so the code below can
        // release it or pass it to the list without asking handsOver again.
        if (!handsOver)
            event->retain();
        if (!MEventList::isFree(tracks_, event)) {
            event->release();
            continue;
        }
        event->setParentNode(this);
        tracks_.addLast(event);
    }
    return refuseLoop();
}

MEvent* MTrackList::getEvent(int32_t index) const { return static_cast<MEvent*>(tracks_.at(index)); }

MAccessor* MTrackList::createAccessor(int32_t mode) { return new MTrackListAccessor(this, mode); }

// The node goes first, and if it fails no track is touched. The accessor holds the root's read
// lock until its release, so each track is activated inside that section.
bool MTrackList::activate()
{
    if (!MDataNode::activate())
        return false;
    if (MAccessor* accessor = createAccessor(MAccessor::kRead)) {
        while (MEvent* track = accessor->next())
            track->activate();
        accessor->release();
    }
    return true;
}

// The same order as activate, node first and then the tracks from first to last, not the reverse.
bool MTrackList::deactivate()
{
    if (!MDataNode::deactivate())
        return false;
    if (MAccessor* accessor = createAccessor(MAccessor::kRead)) {
        while (MEvent* track = accessor->next())
            track->deactivate();
        accessor->release();
    }
    return true;
}

// On true the caller's reference has passed to the list; on false nothing was linked and the
// caller still has it.
bool MTrackList::addEvent(MEvent* event)
{
    if (!event || !MEventList::isFree(tracks_, event))
        return false;
    WriteSection section(*this);
    tracks_.addLast(event);
    adopt(event);
    setChangeFlags(kChangedEvents);
    return true;
}

// The parent test turns away a foreign event without locking or walking the list. No release
// follows the unlinking, unlike in dropTracks, so the list's reference is left to the caller.
bool MTrackList::removeEvent(MEvent* event)
{
    if (!event || event->getParentNode() != this)
        return false;
    WriteSection section(*this);
    if (!tracks_.remove(event))
        return false;
    event->setParentNode(nullptr);
    setChangeFlags(kChangedEvents);
    return true;
}

// ---- MTrackListAccessor

MTrackListAccessor::MTrackListAccessor(MTrackList* list, int32_t mode) : MAccessor(mode), list_(list)
{
    // Locks before the first link is read, so that in a locking mode position_ comes from a list
    // no writer is changing.
    enter();
    position_ = list_ ? static_cast<MEvent*>(list_->tracks_.getFirst()) : nullptr;
}

MTrackListAccessor::MTrackListAccessor(const MTrackListAccessor& other)
    : MAccessor(other), list_(other.list_), position_(other.position_)
{
    enter();
}

MTrackListAccessor::~MTrackListAccessor()
{
    // The section is left first, so deferChanged runs outside this accessor's write lock. The
    // values of start and end are not used; only whether there is a changed range matters.
    leave();
    double start, end;
    if (mode_ == kWrite && list_ && list_->getChangedRange(start, end))
        list_->deferChanged(1);
}

void MTrackListAccessor::enter()
{
    // Kept until leave, so the unlock reaches the root that was locked, whatever root the list has
    // by then.
    root_ = list_ ? list_->getRoot() : nullptr;
    if (!root_)
        return;
    if (mode_ == kWrite)
        root_->getLock().lockWrite();
    else if (mode_ == kRead)
        root_->getLock().lockRead();
}

void MTrackListAccessor::leave()
{
    if (!root_)
        return;
    if (mode_ == kWrite)
        root_->getLock().unlockWrite();
    else if (mode_ == kRead)
        root_->getLock().unlockRead();
}

// Compares one pointer instead of walking the links, which works because the parent is set and
// cleared together with them.
bool MTrackListAccessor::isMember(MEvent* event) const
{
    return event && list_ && event->getParentNode() == list_;
}

// Has already moved on when it returns, so the caller may remove the returned track without losing
// its place. With tracks A, B, C and a filter that refuses B, a call at A returns A and leaves
// position_ at C; the next returns C and leaves null, the end.
MEvent* MTrackListAccessor::next()
{
    MEvent* answer = position_;
    if (!answer)
        return nullptr;
    position_ = answer->nextEvent();
    while (position_ && !accepts(position_))
        position_ = position_->nextEvent();
    return answer;
}

// Stepping back from the first track leaves position_ null, and next cannot continue from there
// until first, last or setCurrent gives a new place.
MEvent* MTrackListAccessor::previous()
{
    MEvent* answer = position_;
    if (!answer)
        return nullptr;
    position_ = answer->previousEvent();
    while (position_ && !accepts(position_))
        position_ = position_->previousEvent();
    return answer;
}

void MTrackListAccessor::setCurrent(MEvent* event)
{
    // Only a member can be stood on: anything else ends the walk at once.
    position_ = isMember(event) ? event : nullptr;
}

void MTrackListAccessor::first()
{
    position_ = list_ ? static_cast<MEvent*>(list_->tracks_.getFirst()) : nullptr;
    while (position_ && !accepts(position_))
        position_ = position_->nextEvent();
}

void MTrackListAccessor::last()
{
    position_ = list_ ? static_cast<MEvent*>(list_->tracks_.getLast()) : nullptr;
    while (position_ && !accepts(position_))
        position_ = position_->previousEvent();
}

// Moves on while the event is still linked, since the way to its follower runs through its own
// link. By the time remove runs, position_ is elsewhere and stays as it is.
bool MTrackListAccessor::removeCurrent()
{
    MEvent* event = position_;
    if (!event)
        return false;
    next();
    return remove(event);
}

bool MTrackListAccessor::remove(MEvent* event)
{
    if (!isMember(event))
        return false;
    if (position_ == event)
        position_ = event->nextEvent();
    // Reported while the event still has its parent and its place in the list.
    list_->eventChanged(event, true);
    list_->setChangeFlags(MDataNode::kChangedEvents);
    event->setParentNode(nullptr);
    return list_->tracks_.remove(event);
}

// Uses list_ without a test: the insert methods have checked it before they get here.
void MTrackListAccessor::adopt(MEvent* event)
{
    list_->adopt(event);
    list_->eventChanged(event, true);
    list_->setChangeFlags(MDataNode::kChangedEvents);
}

// Linking is the last of the tests, so a refusal leaves the list unchanged and adopt sees only an
// event that is linked.
bool MTrackListAccessor::insert(MEvent* event)
{
    if (!list_ || !event || !MEventList::isFree(list_->tracks_, event) || !list_->tracks_.addLast(event))
        return false;
    adopt(event);
    return true;
}

// A position that passes isMember also proves that list_ is not null.
bool MTrackListAccessor::insertBefore(MEvent* position, MEvent* event)
{
    if (!isMember(position) || !event || !MEventList::isFree(list_->tracks_, event) || !list_->tracks_.insertBefore(position, event))
        return false;
    adopt(event);
    return true;
}

bool MTrackListAccessor::insertAfter(MEvent* position, MEvent* event)
{
    if (!isMember(position) || !event || !MEventList::isFree(list_->tracks_, event) || !list_->tracks_.insertAfter(position, event))
        return false;
    adopt(event);
    return true;
}

bool MTrackListAccessor::contains(MEvent* event) const { return isMember(event); }

// Positions are those of the whole list: with A, B, C and B refused by the filter, C still has
// index 2.
int32_t MTrackListAccessor::indexOf(MEvent* event) const
{
    if (!isMember(event))
        return -1;
    int32_t index = 0;
    for (CmIDLink* link = list_->tracks_.getFirst(); link; link = link->getNext(), ++index)
        if (link == event)
            return index;
    return -1;
}

MEvent* MTrackListAccessor::at(int32_t index) const
{
    return list_ ? static_cast<MEvent*>(list_->tracks_.at(index)) : nullptr;
}

int32_t MTrackListAccessor::count() const { return list_ ? list_->tracks_.getCount() : 0; }

// An accessor built from its default arguments has no list, which is a reason for the list_ checks
// in the methods above.
void registerTrackListClasses()
{
    registerClass<MTrackList>(MDataNode::classRecord(), &createDefaultInstance<MTrackList>, MTrackList::kStoredVersion);
    registerClass<MTrackListAccessor>(MAccessor::classRecord(), &createDefaultInstance<MTrackListAccessor>,
                                      MTrackListAccessor::kStoredVersion);
}

} // namespace lumetra
