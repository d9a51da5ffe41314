#include "model/MEventList.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FStream.h"

#include <ostream>

namespace lumetra {

MEventList::MEventList(const MEventList& other) : CmIDLinkedList()
{
    setOwnershipMode(other.getOwnershipMode());
    for (MEvent* event = other.firstEvent(); event; event = event->nextEvent())
        if (auto* copy = static_cast<MEvent*>(event->clone())) {
            append(copy);
            // A shared list took a reference of its own: the clone's first is ours to give up.
            if (getOwnershipMode() == kModeShared)
                copy->release();
        }
}

MEvent* MEventList::firstEvent() const { return static_cast<MEvent*>(getFirst()); }
MEvent* MEventList::lastEvent() const { return static_cast<MEvent*>(getLast()); }

bool MEventList::insertSorted(MEvent* event)
{
    if (!event)
        return false;
    const double start = event->getStart();
    MEvent* head = firstEvent();
    MEvent* tail = lastEvent();
    if (!head || !(tail->getStart() > start))
        return addLast(event);
    const double first = head->getStart();
    if (first > start)
        return addFirst(event);
    // The walk starts from the end whose start is nearer; either way the event goes
    // after the last event that does not start later.
    if (start - first < tail->getStart() - start) {
        MEvent* at = head;
        while (!(at->nextEvent()->getStart() > start))
            at = at->nextEvent();
        return insertAfter(at, event);
    }
    MEvent* at = tail->previousEvent();
    while (at->getStart() > start)
        at = at->previousEvent();
    return insertAfter(at, event);
}

void MEventList::assign(const MEventList& other)
{
    if (&other == this)
        return;
    const Mode mode = getOwnershipMode();
    setOwnershipMode(kModeOwned);
    removeAll();
    for (MEvent* event = other.firstEvent(); event; event = event->nextEvent())
        if (auto* copy = static_cast<MEvent*>(event->clone()))
            append(copy);
    setOwnershipMode(mode);
}

bool MEventList::isFree(const CmIDLinkedList& list, const MEvent* event)
{
    return !event->getNext() && !event->getPrevious() && list.getFirst() != event && !event->getParentNode();
}

void MEventList::adopt(MEvent* event)
{
    // The caller's reference becomes the list's: a shared list takes one of its own.
    if (!append(event) || getOwnershipMode() == kModeShared)
        event->release();
}

bool MEventList::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(getCount()))
        return false;
    for (MEvent* event = firstEvent(); event; event = event->nextEvent())
        if (!archive.writeSharedObject(event))
            return false;
    return archive.getError() == kArchiveNoError;
}

bool MEventList::read(FArchive& archive)
{
    // A read that fails takes back the events it appended: a list that holds no
    // references of its own would leave them to no one.
    CmIDLink* before = getLast();
    if (readEvents(archive))
        return true;
    while (getLast() && getLast() != before) {
        MEvent* event = lastEvent();
        const bool holds = getOwnershipMode() == kModeNone;
        unlink(event);
        if (holds)
            event->release();
    }
    return false;
}

bool MEventList::readEvents(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count))
        return false;
    auto* positioned = dynamic_cast<FStream*>(stream);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t before = positioned ? positioned->tell() : -1;
        CmObject* object = archive.readSharedObject("MEvent");
        if (object) {
            // A stored reference to an event already placed in a list would tear it out
            // of that list, and one whose record encloses this list would hold the list
            // that holds it: such an event is skipped.
            if (isFree(static_cast<MEvent*>(object)) && !archive.isBeingRead(object))
                adopt(static_cast<MEvent*>(object));
            else
                object->release();
            continue;
        }
        // An event that did not read is refused with the list, never dropped without a word:
        // a save would write the list without it. A stored null entry is passed over.
        if (archive.getError() != kArchiveNoError)
            return false;
        // A damaged count must not spin on a stream that has nothing more to give.
        if (!positioned || positioned->tell() == before)
            return false;
    }
    return true;
}

bool MEventList::saveAttributes(FAttributes& attributes)
{
    for (MEvent* event = firstEvent(); event; event = event->nextEvent())
        attributes.appendObject("Events", event);
    return true;
}

bool MEventList::loadAttributes(FAttributes& attributes)
{
    // The linked-list form hands over its references; the object-list form lends them.
    CmObject* member = attributes.getObject("Events");
    // A sub-tree or a memory stream under the key comes with a reference of ours.
    const FAutoRelease heldMember(member && (member->isA("FAttributes") || member->isA("FMemoryStream")) ? member
                                                                                                      : nullptr);
    const bool handsOver = member && member->isA("CmLinkedList");
    while (CmObject* object = attributes.getNextObject("Events", "MEvent")) {
        auto* event = static_cast<MEvent*>(object);
        if (!handsOver)
            event->retain();
        // An event named twice by one tree stays where it already is.
        if (!isFree(event)) {
            event->release();
            continue;
        }
        adopt(event);
    }
    return true;
}

std::ostream& MEventList::printOn(std::ostream& out) const
{
    out << "MEventList \n";
    for (MEvent* event = firstEvent(); event; event = event->nextEvent())
        event->printOn(out);
    return out;
}

namespace {

// A list made by class name (one stored as a value of its own, in an event's attributes
// say) has no node to let go of its events: it owns them, or a list read from a file would
// keep the events it read after it is gone.
CmObject* createOwningList()
{
    auto* list = new MEventList;
    list->setOwnershipMode(CmContainer::kModeOwned);
    return list;
}

} // namespace

void registerEventListClasses()
{
    registerClass<MEventList>(CmIDLinkedList::classRecord(), &createOwningList);
}

} // namespace lumetra
