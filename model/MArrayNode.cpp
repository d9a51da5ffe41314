/*
 * Keeps a data node's events in start order and offers a positioned walk over them. MEventArray
 * holds each event in an ordered array, for access by index, and in a linked list threaded through
 * the events; adding and removing must keep both in step. The array releases nothing when an event
 * leaves it: MArrayNode owns one reference per event and also keeps parents, priorities and change
 * marks. MArrayAccessor addresses the node's array by index and keeps the root locked for its mode
 * from construction to destruction. Loading collects and sorts the events, adds them, and then
 * lets afterRead set parents and priorities.
 */
#include "model/MArrayNode.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MRootSection.h"
#include "model/MStoredBounds.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace lumetra {

namespace {

double startOf(const MEventArray& events, int32_t index) { return events.eventAt(index)->getStart(); }

// Events in start order, equal starts in the order they came.
void sortStably(std::vector<MEvent*>& events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const MEvent* a, const MEvent* b) { return a->compare(b) < 0; });
}

} // namespace

// --- MEventArray ---------------------------------------------------------------------------

MEventArray::MEventArray() : CmOrderedArray(0, kGrowthStep) { setOwnershipMode(kModeNone); }

// Takes over the growth step only. An event can be linked into one list at a time, so the events
// cannot be shared; MArrayNode's copy constructor fills the new array with clones.
MEventArray::MEventArray(const MEventArray& other) : CmOrderedArray(0, other.getGrowthStep())
{
    setOwnershipMode(kModeNone);
}

MEventArray::~MEventArray() { removeAll(); }

MEvent* MEventArray::eventAt(int32_t index) const { return static_cast<MEvent*>(at(index)); }
MEvent* MEventArray::firstEvent() const { return static_cast<MEvent*>(list_.getFirst()); }
MEvent* MEventArray::lastEvent() const { return static_cast<MEvent*>(list_.getLast()); }

bool MEventArray::add(CmObject* element)
{
    auto* event = dynamic_cast<MEvent*>(element);
    // An event with a neighbour is already in a list; the sole event of this list has none, so it
    // is recognised as the list's first.
    if (!event || event->getNext() || event->getPrevious() || list_.getFirst() == event)
        return false;
    // Room is made before anything is linked, so that a failed growth leaves array and list as
    // they were.
    if (!makeRoom())
        return false;
    const int32_t index = findInsertPosition(event);
    if (index < 0)
        return false;
    // Array and list must get the event at the same place: for starts 10, 20 and 30, a new 25 gets
    // index 2 and is linked before the event at 30. If no event stands at the index, the new one
    // goes to the end.
    if (MEvent* before = eventAt(index))
        list_.insertBefore(before, event);
    else
        list_.addLast(event);
    insertAt(index, event);
    return true;
}

bool MEventArray::removeAt(int32_t index)
{
    MEvent* event = eventAt(index);
    if (!event)
        return false;
    // Neither step releases the event; its reference is left for the caller to release or keep.
    list_.unlink(event);
    return CmOrderedArray::removeAt(index);
}

void MEventArray::removeAll()
{
    while (list_.removeFirst()) {
    }
    CmOrderedArray::removeAll();
}

bool MEventArray::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeLong(getCount()))
        return false;
    for (int32_t i = 0; i < getCount(); ++i)
        if (!archive.writeObject(eventAt(i), true))
            break;
    return archive.getError() == kArchiveNoError;
}

bool MEventArray::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || getCount() != 0 || !stream->readInt32(count) || count < 0)
        return false;
    // Every stored object takes at least one byte: a larger count is damage, and must not
    // size the array.
    const int64_t remaining = remainingBytes(stream);
    if (remaining >= 0 && count > remaining)
        return false;
    if (!resize(count))
        return false;
    std::vector<MEvent*> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject("MEvent", true);
        if (!object)
            break;
        auto* event = static_cast<MEvent*>(object);
        // An event already placed elsewhere (a stored back-reference) would be torn out of
        // its list, and one whose record encloses this array would hold it for ever.
        const bool free = !event->getNext() && !event->getPrevious() && !event->getParentNode() &&
                          std::find(read.begin(), read.end(), event) == read.end();
        if (!free || archive.isBeingRead(event)) {
            event->release();
            continue;
        }
        // The events wait here unlinked, so their links cannot show that one came twice; the
        // search through the vector above does.
        read.push_back(event);
    }
    // The binary searches need start order; a stored array out of order is sorted.
    sortStably(read);
    for (MEvent* event : read)
        if (!add(event))
            event->release();
    return archive.getError() == kArchiveNoError;
}

bool MEventArray::saveAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < getCount(); ++i)
        attributes.appendObject("Events", eventAt(i));
    return true;
}

bool MEventArray::loadAttributes(FAttributes& attributes)
{
    // The linked-list form hands over its references; the object-list form lends them.
    CmObject* member = attributes.getObject("Events");
    const bool handsOver = member && member->isA("CmLinkedList");
    std::vector<MEvent*> read;
    while (CmObject* object = attributes.getNextObject("Events", "MEvent")) {
        auto* event = static_cast<MEvent*>(object);
        // From here on there is one reference to give to the array or release, whichever form the
        // member had.
        if (!handsOver)
            event->retain();
        const bool free = !event->getNext() && !event->getPrevious() && !event->getParentNode() &&
                          std::find(read.begin(), read.end(), event) == read.end();
        if (!free) {
            // Placed elsewhere already (a tree made from a live node): this node takes a
            // copy, so that neither list is torn.
            auto* copy = static_cast<MEvent*>(event->clone());
            event->release();
            if (!copy)
                continue;
            event = copy;
        }
        read.push_back(event);
    }
    sortStably(read);
    bool ok = true;
    for (MEvent* event : read)
        if (!ok || !add(event)) {
            ok = false;
            event->release();
        }
    return ok;
}

// --- MArrayNode ----------------------------------------------------------------------------

MArrayNode::MArrayNode(const char* name) : MDataNode(name) {}

MArrayNode::MArrayNode(const MArrayNode& source)
    : MDataNode(source), highestPriority_(source.highestPriority_), events_(source.events_)
{
    // Each clone brings the reference this node will hold; one the array refuses is released at
    // once. highestPriority_ was copied above, so the priorities need no second look.
    for (int32_t i = 0; i < source.events_.getCount(); ++i) {
        auto* copy = static_cast<MEvent*>(source.events_.eventAt(i)->clone());
        if (!copy)
            continue;
        if (events_.add(copy))
            copy->setParentNode(this);
        else
            copy->release();
    }
}

MArrayNode::~MArrayNode() { dropEvents(); }

void MArrayNode::dropEvents()
{
    // Working from the end avoids shifting the rest. The event leaves the array and loses its
    // parent before the release, as it may live on through another reference and must not point to
    // this node.
    while (events_.getCount() > 0) {
        MEvent* event = events_.eventAt(events_.getCount() - 1);
        events_.removeAt(events_.getCount() - 1);
        event->setParentNode(nullptr);
        event->release();
    }
}

void MArrayNode::adopt(MEvent* event)
{
    event->setParentNode(this);
    if (MRoot* root = getRoot())
        event->setRoot(root);
    if (event->getPriority() > highestPriority_)
        highestPriority_ = event->getPriority();
}

// Reading fills the array without adopt, so parents and the highest priority are set here,
// starting from zero because the earlier events are gone. Priorities 3, -7 and 2 give 7, and
// nextPriority goes on with 8.
void MArrayNode::afterRead()
{
    ++modifications_;
    highestPriority_ = 0;
    for (int32_t i = 0; i < events_.getCount(); ++i) {
        MEvent* event = events_.eventAt(i);
        const int32_t priority = event->getPriority();
        // The magnitude, without overflowing at the most negative priority.
        const int32_t magnitude = priority < 0 ? (priority == INT32_MIN ? INT32_MAX : -priority) : priority;
        highestPriority_ = std::max(highestPriority_, magnitude);
        event->setParentNode(this);
    }
}

MEvent* MArrayNode::getEvent(int32_t index) const
{
    MRootSection section(*this, false);
    return events_.eventAt(index);
}

MAccessor* MArrayNode::createAccessor(int32_t mode) { return new MArrayAccessor(this, mode); }

// On true the node has taken over the caller's reference, which dropEvents later releases; on
// false the caller still holds it.
bool MArrayNode::addEvent(MEvent* event)
{
    if (!event)
        return false;
    MRootSection section(*this, true);
    const bool added = events_.add(event);
    if (added)
        adopt(event);
    ++modifications_;
    setChangeFlags(kChangedEvents);
    return added;
}

// The node's reference passes back to the caller, as nothing is released here.
bool MArrayNode::removeEvent(MEvent* event)
{
    MRootSection section(*this, true);
    const int32_t index = indexOf(event);
    if (index < 0)
        return false;
    events_.removeAt(index);
    event->setParentNode(nullptr);
    ++modifications_;
    setChangeFlags(kChangedEvents);
    return true;
}

// Stays at INT32_MAX once it is reached, instead of overflowing.
int32_t MArrayNode::nextPriority() { return highestPriority_ < INT32_MAX ? ++highestPriority_ : highestPriority_; }

void MArrayNode::flushChanges()
{
    double start, end;
    if (getChangedRange(start, end))
        deferChanged(1);
}

// Compares pointers, not contents. From four events on it searches by start time, so an event
// whose start changed without being sorted in again may not be found.
int32_t MArrayNode::indexOf(const MEvent* event) const
{
    const int32_t count = events_.getCount();
    if (!event)
        return -1;
    if (count < 4) {
        for (int32_t i = 0; i < count; ++i)
            if (events_.eventAt(i) == event)
                return i;
        return -1;
    }
    const double start = event->getStart();
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        MEvent* at = events_.eventAt(middle);
        if (at == event)
            return middle;
        const double s = at->getStart();
        if (s == start) {
            // Equal starts form a run around the hit that has to be searched both ways. With
            // starts 0, 10, 10, 10, 20 and the event at index 1, the search hits index 2, looks at
            // 3, stops at 4 and then finds 1.
            for (int32_t i = middle + 1; i < count && startOf(events_, i) == start; ++i)
                if (events_.eventAt(i) == event)
                    return i;
            for (int32_t i = middle - 1; i >= 0 && startOf(events_, i) == start; --i)
                if (events_.eventAt(i) == event)
                    return i;
            return -1;
        }
        if (s > start)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

bool MArrayNode::write(FArchive& archive)
{
    return MDataNode::write(archive) && events_.write(archive) && archive.getError() == kArchiveNoError;
}

bool MArrayNode::read(FArchive& archive)
{
    if (!MDataNode::read(archive))
        return false;
    dropEvents();
    const bool ok = events_.read(archive) && archive.getError() == kArchiveNoError;
    afterRead();
    // A node that shows itself is refused as a list node's read refuses it; a failed read
    // keeps none of the events it made.
    if (!ok || showsItself()) {
        dropEvents();
        return false;
    }
    return true;
}

bool MArrayNode::saveAttributes(FAttributes& attributes)
{
    MDataNode::saveAttributes(attributes);
    return events_.saveAttributes(attributes);
}

bool MArrayNode::loadAttributes(FAttributes& attributes)
{
    MDataNode::loadAttributes(attributes);
    dropEvents();
    const bool ok = events_.loadAttributes(attributes);
    afterRead();
    if (showsItself()) {
        dropEvents();
        return false;
    }
    return ok;
}

std::ostream& MArrayNode::printOn(std::ostream& out) const
{
    out << getClassName() << ": " << getName().text() << '\n';
    MArrayAccessor accessor(const_cast<MArrayNode*>(this), kRead);
    while (MEvent* event = accessor.next())
        event->printOn(out);
    return out;
}

// --- MArrayAccessor ------------------------------------------------------------------------

MArrayAccessor::MArrayAccessor(MArrayNode* node, int32_t mode) : MAccessor(mode), node_(node)
{
    // The lock comes before the count is read. Each accessor, a copy included, takes its own lock
    // and gives it back in its destructor.
    lock();
    position_ = node_ && node_->events_.getCount() > 0 ? 0 : -1;
}

MArrayAccessor::MArrayAccessor(const MArrayAccessor& other)
    : MAccessor(other), node_(other.node_), position_(other.position_)
{
    lock();
}

MArrayAccessor::~MArrayAccessor()
{
    // A write accessor calls flushChanges only here, after the unlock, so a series of inserts and
    // removals leads to one call.
    unlock();
    if (node_ && mode_ == kWrite)
        node_->flushChanges();
}

void MArrayAccessor::lock() { lockRootForMode(node_, mode_); }
void MArrayAccessor::unlock() { unlockRootForMode(node_, mode_); }

// Both ends count as done: previous can step to -1 and next to the count. An empty node is done at
// 0 as well.
bool MArrayAccessor::isDone() const { return !node_ || position_ < 0 || position_ >= node_->events_.getCount(); }

MEvent* MArrayAccessor::current() const { return isDone() ? nullptr : node_->events_.eventAt(position_); }

// Returns the event at the position untested; the filter decides only where to stop next. If A, B
// and C stand at 0 to 2 and B is rejected, the call at 0 returns A and moves to 2.
MEvent* MArrayAccessor::next()
{
    MEvent* taken = current();
    if (!taken)
        return nullptr;
    ++position_;
    while (MEvent* at = current()) {
        if (accepts(at))
            break;
        ++position_;
    }
    return taken;
}

MEvent* MArrayAccessor::previous()
{
    MEvent* taken = current();
    if (!taken)
        return nullptr;
    --position_;
    while (MEvent* at = current()) {
        if (accepts(at))
            break;
        --position_;
    }
    return taken;
}

void MArrayAccessor::first()
{
    position_ = 0;
    // next is called for its step alone: it leaves the rejected event for the first accepted one,
    // or runs off the end if there is none.
    if (MEvent* at = current(); at && !accepts(at))
        next();
}

void MArrayAccessor::last()
{
    position_ = node_ && node_->events_.getCount() > 0 ? node_->events_.getCount() - 1 : 0;
    if (MEvent* at = current(); at && !accepts(at))
        previous();
}

void MArrayAccessor::seek(MEvent* event)
{
    position_ = 0;
    while (MEvent* at = current()) {
        if (at == event)
            return;
        ++position_;
    }
}

void MArrayAccessor::seekTime(double t)
{
    const int32_t count = node_ ? node_->events_.getCount() : 0;
    if (count < 2) {
        position_ = count - 1;
        return;
    }
    if (count == 2) {
        MAccessor::seekTime(t);
        return;
    }
    if (MEvent* at = current(); at && at->getStart() == t)
        return;
    const MEventArray& events = node_->events_;
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        const double s = startOf(events, middle);
        if (s == t) {
            while (middle > 0 && startOf(events, middle - 1) == t)
                --middle;
            position_ = middle;
            return;
        }
        if (s > t)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // high has ended on the last event before t. Starts 0, 10, 20, 30 with t = 25 leave it at 2,
    // the event at 20; t = -5 leaves it at -1, which becomes 0.
    position_ = high < 0 ? 0 : high;
}

bool MArrayAccessor::insert(MEvent* event)
{
    if (!node_ || !event)
        return false;
    // No section is opened as in addEvent, since the constructor's lock is still held. position_
    // is an index and is not moved, so an event placed at or before it changes what current()
    // returns.
    const bool added = node_->events_.add(event);
    if (added)
        node_->adopt(event);
    ++node_->modifications_;
    node_->eventChanged(event, !event->isRecording());
    node_->setChangeFlags(MDataNode::kChangedEvents);
    return added;
}

bool MArrayAccessor::removeAtIndex(int32_t index)
{
    MEvent* event = node_ ? node_->events_.eventAt(index) : nullptr;
    if (!event)
        return false;
    // The change is reported while the event is still in the array and has its parent. Releasing
    // the reference is up to the caller, as removeAll does.
    node_->eventChanged(event, true);
    node_->setChangeFlags(MDataNode::kChangedEvents);
    ++node_->modifications_;
    event->setParentNode(nullptr);
    return node_->events_.removeAt(index);
}

// The position stays, so it afterwards names the event that followed the removed one, if there is
// one.
bool MArrayAccessor::removeCurrent() { return removeAtIndex(isDone() ? -1 : position_); }

bool MArrayAccessor::remove(MEvent* event) { return node_ && removeAtIndex(node_->indexOf(event)); }

bool MArrayAccessor::contains(MEvent* event) const
{
    return node_ && event && node_->events_.CmOrderedArray::indexOf(event) >= 0;
}

int32_t MArrayAccessor::indexOf(MEvent* event) const
{
    if (!node_)
        return -1;
    // With a filter, positions count accepted events only: if A and C are accepted and B between
    // them is not, C has index 1, and at(1) returns C.
    if (!filter_)
        return node_->indexOf(event);
    int32_t counter = -1;
    for (int32_t i = 0; i < node_->events_.getCount(); ++i) {
        MEvent* at = node_->events_.eventAt(i);
        if (accepts(at))
            ++counter;
        if (at == event)
            return counter;
    }
    return -1;
}

MEvent* MArrayAccessor::at(int32_t index) const
{
    if (!node_)
        return nullptr;
    if (!filter_)
        return node_->events_.eventAt(index);
    int32_t counter = -1;
    for (int32_t i = 0; i < node_->events_.getCount(); ++i) {
        MEvent* event = node_->events_.eventAt(i);
        if (accepts(event) && ++counter == index)
            return event;
    }
    return nullptr;
}

int32_t MArrayAccessor::count() const
{
    if (!node_)
        return 0;
    if (!filter_)
        return node_->events_.getCount();
    int32_t accepted = 0;
    for (int32_t i = 0; i < node_->events_.getCount(); ++i)
        accepted += accepts(node_->events_.eventAt(i)) ? 1 : 0;
    return accepted;
}

bool MArrayAccessor::removeAll()
{
    if (!node_)
        return true;
    // After a removal the next event slides into index i, so i stays; only a rejected event, which
    // is kept, moves it on. The node's reference, left over by removeAtIndex, is released here.
    for (int32_t i = 0; i < node_->events_.getCount();) {
        MEvent* event = node_->events_.eventAt(i);
        if (!accepts(event)) {
            ++i;
            continue;
        }
        removeAtIndex(i);
        event->release();
    }
    first();
    return true;
}

void registerArrayNodeClasses()
{
    registerClass<MEventArray>(CmOrderedArray::classRecord(), &createDefaultInstance<MEventArray>);
    registerClass<MArrayNode>(MDataNode::classRecord(), &createDefaultInstance<MArrayNode>);
    registerClass<MArrayAccessor>(MAccessor::classRecord(), &createDefaultInstance<MArrayAccessor>);
}

} // namespace lumetra
