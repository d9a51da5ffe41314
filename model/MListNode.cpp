/*
 * Keeps a node's events in a linked list in start order and, for nodes that ask for it, an index
 * of runs over that list. Each run copies the starts and pointers of neighbouring events, and
 * starts_ repeats the first start of each run, so searches halve over plain numbers. Starts can
 * change in place, so index answers are checked against the events, and an index that no longer
 * fits is marked stale and built again later. Accessors walk, filter and edit the list under the
 * root's lock, and their edits update list and index together. Loading refuses events the node may
 * not hold and then drops them all.
 */
#include "model/MListNode.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MRootSection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace lumetra {

namespace {

// std::upper_bound without the branch each step would mispredict half the time: the
// first place whose value is above t (n when none is), so NaN goes to the end.
size_t placeAfter(const double* values, size_t n, double t)
{
    // The last line reads *base, so an empty array has to leave here.
    if (n == 0)
        return 0;
    // The values must ascend. For 1, 3, 5, 7 and t = 5 the base moves to the 5, stays there
    // because 5 is below 7, and the last test adds one: place 3, behind the equal value.
    const double* base = values;
    while (n > 1) {
        const size_t half = n / 2;
        base = t < base[half] ? base : base + half;
        // The larger part is kept for an odd n, so no value is lost: 5 goes to 3, 2 and 1.
        n -= half;
    }
    return size_t(base - values) + (t < *base ? 0 : 1);
}

} // namespace

// A stretch of neighbouring list events. starts[i] is the start of events[i] as last taken, and
// the event pointers are borrowed from the list. Runs follow list order and are never left empty,
// so events[0] can be read without a test; starts_ must match each run's starts[0].
struct MListNode::Run {
    // A run reaches twice the spacing only for the moment before it is split.
    static constexpr int32_t kCapacity = 2 * kIndexSpacing;
    int32_t count = 0;
    double starts[kCapacity];
    MEvent* events[kCapacity];
};

// The flag only permits an index. Runs appear once the list has more than kIndexStep events and an
// insertion or a time search needs them.
MListNode::MListNode(const char* name, bool keepIndex) : MDataNode(name)
{
    if (keepIndex)
        setStateFlags(kKeepsIndex, true);
}

MListNode::MListNode(const MListNode& source, MEventOperations* copier)
    : MDataNode(source), highestPriority_(source.highestPriority_), runs_(), indexLock_()
{
    if (source.getStateFlags() & kKeepsIndex)
        setStateFlags(kKeepsIndex, true);
    if (copier) {
        copier->copyEvents(source.getRoot(), source.events_, events_, 0);
    } else {
        events_.setOwnershipMode(CmContainer::kModeOwned);
        events_.assign(source.events_);
        events_.setOwnershipMode(CmContainer::kModeNone);
    }
    // The copies must name this node as their parent, because holds takes that pointer as proof of
    // membership.
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent())
        event->setParentNode(this);
    // The runs start empty and are not copied, since they would point at the source's events.
    setStateFlags(kIndexStale, true);
}

MListNode::~MListNode() { dropEvents(); }

void MListNode::listChanged() { setChangeFlags(kChangedEvents); }

void MListNode::adoptEvent(MEvent* event)
{
    event->setParentNode(this);
    if (MRoot* root = getRoot())
        event->setRoot(root);
    // The mark only rises here, and removing an event does not lower it.
    if (event->getPriority() > highestPriority_)
        highestPriority_ = event->getPriority();
}

MEvent* MListNode::getEvent(int32_t index) const
{
    MRootSection section(*this, false);
    return static_cast<MEvent*>(events_.at(index));
}

MAccessor* MListNode::createAccessor(int32_t mode) { return new MListAccessor(this, mode); }

// Both tests are needed: a rebuild clears the stale flag even when it makes no runs because the
// list is short or keeps no index.
bool MListNode::indexCurrent() const { return !(getStateFlags() & kIndexStale) && !runs_.empty(); }

std::vector<MEvent*> MListNode::getIndex() const
{
    std::lock_guard guard(indexLock_);
    std::vector<MEvent*> firsts;
    firsts.reserve(runs_.size());
    for (const auto& run : runs_)
        firsts.push_back(run->events[0]);
    return firsts;
}

bool MListNode::insertEvent(MEvent* event)
{
    std::lock_guard guard(indexLock_);
    // The lock is already held, so the variant that does not take it is called.
    if ((getStateFlags() & kKeepsIndex) && !indexCurrent() && events_.getCount() >= kIndexStep)
        rebuildIndexLocked();
    if (!indexCurrent())
        return events_.insertSorted(event);
    const double start = event->getStart();
    // The place comes from the end of the list, from the kept starts, or from the same search
    // after the starts were taken again. When refreshStarts finds nothing changed, a second search
    // would give the same answer and is skipped.
    Place place;
    // Written as a negation so that a start equal to the last one, or a NaN, also goes to the end.
    if (!(events_.lastEvent()->getStart() > start)) {
        // Events arriving in ascending order are appended without a halving.
        place.run = runs_.size() - 1;
        place.at = runs_.back()->count;
        place.before = events_.lastEvent();
    } else if (!placeFor(start, &place) && !(refreshStarts() && placeFor(start, &place))) {
        // The members are out of start order (changed in place against it): the list's
        // own walk places the event, and the index is made again from the list.
        setStateFlags(kIndexStale, true);
        return events_.insertSorted(event);
    }
    // The list is changed first, so a refused insertion leaves the runs untouched. No event before
    // means the new one becomes the head.
    if (!(place.before ? events_.insertAfter(place.before, event) : events_.addFirst(event)))
        return false;
    addToRun(place.run, place.at, event);
    return true;
}

// Finds run, slot and both list neighbours for a start; *place is written only on success. With
// runs that begin at 0 and 40, t = 25 searches run 0, and t = -5 gives slot 0 of run 0, the head
// of the list.
bool MListNode::placeFor(double t, Place* place) const
{
    // The last run whose first member does not start later, and in it the place after
    // its last member that does not.
    const size_t later = placeAfter(starts_.data(), starts_.size(), t);
    const size_t run = later == 0 ? 0 : later - 1;
    const Run& members = *runs_[run];
    const auto at = int32_t(placeAfter(members.starts, size_t(members.count), t));
    // At slot 0 the event before is the last member of the previous run, and past the last slot
    // the event after is the first of the next run. Null stands for either end of the list.
    MEvent* before = at > 0 ? members.events[at - 1]
                            : (run > 0 ? runs_[run - 1]->events[runs_[run - 1]->count - 1] : nullptr);
    MEvent* after = at < members.count ? members.events[at] : (run + 1 < runs_.size() ? runs_[run + 1]->events[0] : nullptr);
    // Only these two members are visited: they decide whether the kept starts told the
    // truth here, since the list is in start order.
    if (before && before->getStart() > t)
        return false;
    // An equal start behind the place is refused too, as a new event goes after all its equals.
    if (after && !(after->getStart() > t))
        return false;
    // The two must also be neighbours in the list itself, or the runs and the links have come
    // apart.
    if ((before ? before->nextEvent() : events_.firstEvent()) != after)
        return false;
    *place = {run, at, before, after};
    return true;
}

// Visits each event in the runs, takes its start anew and tells whether any differed. No event is
// moved, so starts that are now out of order stay so and a halving may still miss.
bool MListNode::refreshStarts() const
{
    bool changed = false;
    for (size_t run = 0; run < runs_.size(); ++run) {
        Run& members = *runs_[run];
        for (int32_t i = 0; i < members.count; ++i) {
            const double start = members.events[i]->getStart();
            // Compared bit for bit: a NaN kept start would otherwise never count as taken.
            changed |= std::memcmp(&start, &members.starts[i], sizeof start) != 0;
            members.starts[i] = start;
        }
        starts_[run] = members.starts[0];
    }
    return changed;
}

void MListNode::addToRun(size_t run, int32_t at, MEvent* event)
{
    // There is room for one more, because splitRun cuts a run as soon as it is full.
    Run& members = *runs_[run];
    // Copied from the back because the ranges overlap. Putting 15 at slot 1 of 10, 20, 30 shifts
    // 30 and then 20 before 15 is written.
    std::copy_backward(members.starts + at, members.starts + members.count, members.starts + members.count + 1);
    std::copy_backward(members.events + at, members.events + members.count, members.events + members.count + 1);
    members.starts[at] = event->getStart();
    members.events[at] = event;
    ++members.count;
    if (at == 0)
        starts_[run] = members.starts[0];
    // Comes last, since it may move the upper half of the run, the new event included, into
    // another run.
    splitRun(run);
}

// The caller chooses the place, and start order is not checked. A null `at` means the front.
bool MListNode::insertEventAfter(MEvent* at, MEvent* event)
{
    std::lock_guard guard(indexLock_);
    if (!at) {
        if (!events_.addFirst(event))
            return false;
        if (indexCurrent())
            addToRun(0, 0, event);
        return true;
    }
    int32_t place = 0;
    const int32_t run = runOf(at, &place);
    if (!events_.insertAfter(at, event))
        return false;
    // The new event joins the run of its predecessor, even behind its last slot, so that the runs
    // keep list order. If the predecessor is not found while an index is in use, the index now
    // lacks an event and must be rebuilt.
    if (run >= 0)
        addToRun(size_t(run), place + 1, event);
    else if (indexCurrent())
        setStateFlags(kIndexStale, true);
    return true;
}

void MListNode::splitRun(size_t run)
{
    Run& full = *runs_[run];
    // Members arrive one at a time, so a split happens at exactly twice the spacing and leaves two
    // runs of kIndexSpacing each.
    if (full.count < 2 * kIndexSpacing)
        return;
    auto back = std::make_unique<Run>();
    back->count = full.count - kIndexSpacing;
    std::copy(full.starts + kIndexSpacing, full.starts + full.count, back->starts);
    std::copy(full.events + kIndexSpacing, full.events + full.count, back->events);
    full.count = kIndexSpacing;
    // Both arrays grow at the same position to stay parallel. The start is read first because the
    // next line moves `back` away.
    starts_.insert(starts_.begin() + std::ptrdiff_t(run) + 1, back->starts[0]);
    runs_.insert(runs_.begin() + std::ptrdiff_t(run) + 1, std::move(back));
}

// Gives the first run that begins after t, or the number of runs when none does. For runs
// beginning at 0, 40 and 80 and t = 50 this is 2.
size_t MListNode::runAfter(double t) const
{
    // The kept starts spare a visit to each event the halving meets; an event whose start
    // changed in place can leave them behind, so the answer is checked against the two
    // events around it and the starts are taken again when it is wrong.
    const size_t found = placeAfter(starts_.data(), starts_.size(), t);
    if ((found == 0 || !(t < runs_[found - 1]->events[0]->getStart())) &&
        (found == runs_.size() || t < runs_[found]->events[0]->getStart()))
        return found;
    refreshStarts();
    return placeAfter(starts_.data(), starts_.size(), t);
}

// The caller must hold indexLock_. The result is -1 both without a usable index and for an event
// not found, and *place is written only when it is found.
int32_t MListNode::runOf(const MEvent* event, int32_t* place) const
{
    if (!indexCurrent())
        return -1;
    const int32_t run = findInRuns(event, place);
    // A start changed in place sends the halving elsewhere: once more with fresh starts.
    if (run >= 0 || !refreshStarts())
        return run;
    return findInRuns(event, place);
}

int32_t MListNode::findInRuns(const MEvent* event, int32_t* place) const
{
    const double start = event->getStart();
    // Equal starts may reach back over several runs.
    for (auto run = std::ptrdiff_t(placeAfter(starts_.data(), starts_.size(), start)) - 1; run >= 0; --run) {
        // The halving chose the last run that does not begin after the event; inside a run the
        // event is looked for by address, since several can share a start.
        const Run& members = *runs_[size_t(run)];
        for (int32_t i = 0; i < members.count; ++i)
            if (members.events[i] == event) {
                *place = i;
                return int32_t(run);
            }
        // Tested after the run was searched: for runs beginning at 10, 20 and 20 and a start of
        // 20, all three are searched. Runs before one that begins earlier can hold no equal start.
        if (starts_[size_t(run)] < start)
            break;
    }
    return -1;
}

bool MListNode::holds(const MEvent* event) const
{
    // The list makes itself the parent node of what it holds; kinds that keep none are
    // looked for.
    if (event->getParentNode() == this)
        return true;
    {
        // The lock covers the index lookup only and is gone before the list is walked.
        std::lock_guard guard(indexLock_);
        int32_t place = 0;
        if (runOf(event, &place) >= 0)
            return true;
    }
    // An index that is missing or stale cannot prove absence, so the list has the last word.
    for (MEvent* at = events_.firstEvent(); at; at = at->nextEvent())
        if (at == event)
            return true;
    return false;
}

// Takes the event out of the index only; the caller unlinks it from the list afterwards, so that
// the runs do not point at an event that has left.
void MListNode::forgetEvent(const MEvent* event)
{
    std::lock_guard guard(indexLock_);
    int32_t place = 0;
    const int32_t found = runOf(event, &place);
    if (found < 0) {
        // A member the index cannot find: rebuilt later.
        setStateFlags(kIndexStale, true);
        return;
    }
    const auto run = size_t(found);
    Run& members = *runs_[run];
    // Closing the gap copies towards the front, where a forward copy is right although the ranges
    // overlap.
    std::copy(members.starts + place + 1, members.starts + members.count, members.starts + place);
    std::copy(members.events + place + 1, members.events + members.count, members.events + place);
    // An empty run has no events[0] and must go. The erase destroys the run behind `members`,
    // hence the return straight after it.
    if (--members.count == 0) {
        runs_.erase(runs_.begin() + std::ptrdiff_t(run));
        starts_.erase(starts_.begin() + std::ptrdiff_t(run));
        if (runs_.empty())
            setStateFlags(kIndexStale, true);
        return;
    }
    if (place == 0)
        starts_[run] = members.starts[0];
    // Short neighbours join, so that the index does not grow to one entry per event.
    if (run + 1 < runs_.size() && members.count + runs_[run + 1]->count <= kIndexSpacing) {
        // Together the two fill at most half a run's capacity, so the copy fits and later
        // insertions have room.
        const Run& next = *runs_[run + 1];
        std::copy(next.starts, next.starts + next.count, members.starts + members.count);
        std::copy(next.events, next.events + next.count, members.events + members.count);
        // The count has to be read before the erase destroys `next`.
        members.count += next.count;
        runs_.erase(runs_.begin() + std::ptrdiff_t(run) + 1);
        starts_.erase(starts_.begin() + std::ptrdiff_t(run) + 1);
    }
}

bool MListNode::addEvent(MEvent* event)
{
    if (!event)
        return false;
    // The root's section is entered before insertEvent takes indexLock_; the other editing methods
    // keep this order of locks.
    MRootSection section(*this, true);
    const bool inserted = insertEvent(event);
    adoptEvent(event);
    setChangeFlags(kChangedEvents);
    return inserted;
}

int32_t MListNode::addEvents(const std::vector<MEvent*>& events)
{
    MRootSection section(*this, true);
    int32_t added = 0;
    {
        std::lock_guard guard(indexLock_);
        for (MEvent* event : events) {
            if (!event)
                continue;
            // An event can be linked in one list only. The head is compared because a sole member
            // has no neighbours, and the parent test also skips an event given twice, since its
            // first turn set the parent.
            const bool free = !event->getNext() && !event->getPrevious() && events_.getFirst() != event &&
                              !event->getParentNode();
            if (!free)
                continue;
            // Starts 10, 20, 15 append the first two and let the list's sorted insertion place 15
            // between them; an empty list appends.
            if (!(events_.lastEvent() && events_.lastEvent()->getStart() > event->getStart()
                      ? events_.insertSorted(event)
                      : events_.addLast(event)))
                continue;
            adoptEvent(event);
            ++added;
        }
        // Made again once, when next needed, rather than kept event by event.
        if (added > 0)
            setStateFlags(kIndexStale, true);
    }
    setChangeFlags(kChangedEvents);
    return added;
}

bool MListNode::removeEvent(MEvent* event)
{
    MRootSection section(*this, true);
    const bool member = event && holds(event);
    if (member) {
        // The index forgets the event while it is still linked. Unlinking does not release it, so
        // the list's reference passes to the caller.
        forgetEvent(event);
        events_.unlink(event);
        event->setParentNode(nullptr);
    }
    listChanged();
    return member;
}

void MListNode::notifyIfChanged()
{
    if (isModified())
        deferChanged(1);
}

void MListNode::rebuildIndex()
{
    std::lock_guard guard(indexLock_);
    rebuildIndexLocked();
}

void MListNode::clearIndex()
{
    // The two arrays are emptied together, as one slot number serves both. The stale flag is left
    // to the caller.
    runs_.clear();
    starts_.clear();
}

void MListNode::rebuildIndexLocked()
{
    clearIndex();
    // During a recording no runs are made and the stale flag is not cleared, so insertions use the
    // list's own walk until a later rebuild succeeds.
    if (MEvent* user = getFirstUserEvent(); user && user->isRecording())
        return;
    // Cleared before the size test, so that a short list is not examined again on each time
    // search.
    setStateFlags(kIndexStale, false);
    if (!(getStateFlags() & kKeepsIndex) || events_.getCount() <= kIndexStep)
        return;
    // The extra one covers a last run that is only partly filled.
    runs_.reserve(size_t(events_.getCount() / kIndexSpacing) + 1);
    starts_.reserve(runs_.capacity());
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent()) {
        // Runs are filled to half their capacity, which leaves room for insertions before the
        // first split.
        if (runs_.empty() || runs_.back()->count == kIndexSpacing) {
            runs_.push_back(std::make_unique<Run>());
            starts_.push_back(event->getStart());
        }
        Run& members = *runs_.back();
        members.starts[members.count] = event->getStart();
        members.events[members.count++] = event;
    }
}

// Gives a place from which a walk towards t can begin, or null when the head of the list serves as
// well: with one run or none, and for a t that is zero, negative or NaN.
MEvent* MListNode::indexEntryFor(double t)
{
    std::lock_guard guard(indexLock_);
    if (getStateFlags() & kIndexStale)
        rebuildIndexLocked();
    if (runs_.size() <= 1 || !(t > 0.0))
        return nullptr;
    // With runs beginning at 0, 40 and 80, t = 50 gives the event at 40. The lower bound of 1
    // covers a t before the first run.
    return runs_[std::max<size_t>(runAfter(t), 1) - 1]->events[0];
}

void MListNode::afterRead()
{
    highestPriority_ = 0;
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent()) {
        const int32_t priority = event->getPriority();
        // The magnitude, without overflowing at the most negative priority.
        const int32_t magnitude = priority < 0 ? (priority == INT32_MIN ? INT32_MAX : -priority) : priority;
        if (magnitude > highestPriority_)
            highestPriority_ = magnitude;
        event->setParentNode(this);
    }
    // Loading filled the list without telling the index.
    setStateFlags(kIndexStale, true);
}

void MListNode::dropEvents()
{
    {
        // The runs hold bare pointers to the events that are about to be released, so they go
        // first.
        std::lock_guard guard(indexLock_);
        clearIndex();
    }
    setStateFlags(kIndexStale, true);
    // An event that something else still holds outlives the list and must not keep pointing at
    // this node.
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent())
        event->setParentNode(nullptr);
    // Owning mode is set just for the removal, which makes it release the events.
    events_.setOwnershipMode(CmContainer::kModeOwned);
    events_.removeAll();
    events_.setOwnershipMode(CmContainer::kModeNone);
}

bool MListNode::read(FArchive& archive)
{
    if (!MDataNode::read(archive))
        return false;
    const bool listRead = events_.read(archive) && archive.getError() == kArchiveNoError;
    afterRead();
    // Stored data that makes a node its own descendant would send every walk round the
    // loop, and events of a kind the node cannot hold would be taken for what it holds:
    // both are refused. A failed read keeps none of the events it made.
    if (!listRead || showsItself() || !admitsAll()) {
        dropEvents();
        return false;
    }
    return true;
}

bool MListNode::admitsAll() const
{
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent())
        if (!admits(event))
            return false;
    return true;
}

bool MListNode::write(FArchive& archive)
{
    return MDataNode::write(archive) && events_.write(archive) && archive.getError() == kArchiveNoError;
}

bool MListNode::saveAttributes(FAttributes& attributes)
{
    MDataNode::saveAttributes(attributes);
    return events_.saveAttributes(attributes);
}

bool MListNode::loadAttributes(FAttributes& attributes)
{
    MDataNode::loadAttributes(attributes);
    events_.loadAttributes(attributes);
    afterRead();
    // The same two refusals as in read; a refused load leaves the node without events.
    if (showsItself() || !admitsAll()) {
        dropEvents();
        return false;
    }
    return true;
}

std::ostream& MListNode::printOn(std::ostream& out) const
{
    out << getClassName() << ": " << getName().text() << '\n';
    // The cast only satisfies the accessor's constructor: reading changes nothing, and the
    // destructor posts changes for write mode alone.
    MListAccessor accessor(const_cast<MListNode*>(this), kRead);
    while (MEvent* event = accessor.next())
        event->printOn(out);
    return out;
}

// --- MListAccessor --------------------------------------------------------------------------

MListAccessor::MListAccessor(MListNode* node, int32_t mode) : MAccessor(mode), node_(node)
{
    // The lock comes before the first look at the list.
    lock();
    // No filter is applied to this starting position. With a filter set, first must be called,
    // since next hands out the current event unchecked.
    if (node_)
        position_ = node_->events_.firstEvent();
}

MListAccessor::MListAccessor(const MListAccessor& other)
    : MAccessor(other), node_(other.node_), position_(other.position_)
{
    // Each accessor unlocks in its destructor, so a copy needs a lock of its own.
    lock();
}

MListAccessor::~MListAccessor()
{
    // Unlocked before the notice, so that the change is posted outside this accessor's lock.
    unlock();
    if (node_ && mode_ == kWrite)
        node_->notifyIfChanged();
}

void MListAccessor::lock() { lockRootForMode(node_, mode_); }
void MListAccessor::unlock() { unlockRootForMode(node_, mode_); }

// Hands out the current event and moves on to the next accepted one. With A, a rejected B, and C,
// the first call returns A and leaves the position at C.
MEvent* MListAccessor::next()
{
    MEvent* taken = position_;
    if (!position_)
        return nullptr;
    position_ = position_->nextEvent();
    while (position_ && !accepts(position_))
        position_ = position_->nextEvent();
    return taken;
}

MEvent* MListAccessor::previous()
{
    // Once next has run past the end the position is null and this returns null as well; last has
    // to be called before walking back.
    MEvent* taken = position_;
    if (!position_)
        return nullptr;
    position_ = position_->previousEvent();
    while (position_ && !accepts(position_))
        position_ = position_->previousEvent();
    return taken;
}

void MListAccessor::first()
{
    position_ = node_ ? node_->events_.firstEvent() : nullptr;
    // Called only for its step forward; the rejected event it returns is ignored.
    if (position_ && !accepts(position_))
        next();
}

void MListAccessor::last()
{
    position_ = node_ ? node_->events_.lastEvent() : nullptr;
    if (position_ && !accepts(position_))
        previous();
}

void MListAccessor::seekTime(double t)
{
    if (node_) {
        // The index only shortens the way: the base class finishes the search from the position
        // set here, or from the present one when there is no entry.
        if (MEvent* entry = node_->indexEntryFor(t)) {
            position_ = entry;
            // Steps back and not ahead, so that no accepted event before t is passed over.
            if (!accepts(position_))
                previous();
        }
    }
    MAccessor::seekTime(t);
}

bool MListAccessor::insert(MEvent* event)
{
    if (!node_ || !event)
        return false;
    const bool inserted = node_->insertEvent(event);
    node_->adoptEvent(event);
    // Events still being recorded raise the change flag below but send no notice of their own.
    if (!event->isRecording())
        node_->eventChanged(event, true);
    node_->setChangeFlags(MDataNode::kChangedEvents);
    return inserted;
}

bool MListAccessor::insertAfter(MEvent* at, MEvent* event)
{
    if (!node_ || !event || !MEventList::isFree(node_->events_, event))
        return false;
    // The neighbour must belong to this node, or the event would be linked into another list. All
    // tests come before the first edit, so a refusal leaves the list as it was.
    if (at && !node_->holds(at))
        return false;
    if (!node_->insertEventAfter(at, event))
        return false;
    node_->adoptEvent(event);
    if (!event->isRecording())
        node_->eventChanged(event, true);
    node_->setChangeFlags(MDataNode::kChangedEvents);
    return true;
}

bool MListAccessor::remove(MEvent* event)
{
    if (!node_ || !event)
        return false;
    node_->eventChanged(event, true);
    node_->listChanged();
    if (!node_->holds(event))
        return false;
    // The position moves on while the event still has its link to the next one.
    if (position_ == event)
        position_ = event->nextEvent();
    // Must follow the test above, since holds relies on the parent pointer. The event is not
    // released here.
    event->setParentNode(nullptr);
    node_->forgetEvent(event);
    node_->events_.unlink(event);
    return true;
}

bool MListAccessor::removeCurrent()
{
    MEvent* event = position_;
    if (!event)
        return false;
    // Moving on first applies the filter to the new position, and remove then finds the position
    // elsewhere and leaves it.
    next();
    return remove(event);
}

bool MListAccessor::contains(MEvent* event) const
{
    if (!node_ || !event)
        return false;
    return node_->holds(event);
}

int32_t MListAccessor::indexOf(MEvent* event) const
{
    if (!node_)
        return -1;
    // Begins at -1 so that the first accepted event counts as 0: with A, a rejected B, and C, the
    // index of C is 1, and at(1) gives C back.
    int32_t counter = -1;
    for (MEvent* at = node_->events_.firstEvent(); at; at = at->nextEvent()) {
        if (accepts(at))
            ++counter;
        if (at == event)
            return counter;
    }
    return -1;
}

MEvent* MListAccessor::at(int32_t index) const
{
    if (!node_)
        return nullptr;
    if (!filter_)
        return static_cast<MEvent*>(node_->events_.at(index));
    int32_t counter = -1;
    for (MEvent* event = node_->events_.firstEvent(); event; event = event->nextEvent())
        if (accepts(event) && ++counter == index)
            return event;
    return nullptr;
}

int32_t MListAccessor::count() const
{
    if (!node_)
        return 0;
    if (!filter_)
        return node_->events_.getCount();
    int32_t accepted = 0;
    for (MEvent* event = node_->events_.firstEvent(); event; event = event->nextEvent())
        accepted += accepts(event) ? 1 : 0;
    return accepted;
}

bool MListAccessor::removeAll()
{
    if (!node_)
        return true;
    for (MEvent* event = node_->events_.firstEvent(); event;) {
        // Taken before the removal, which cuts the event's links.
        MEvent* following = event->nextEvent();
        if (accepts(event)) {
            remove(event);
            // remove leaves the list's reference with its caller, and here it is given up.
            event->release();
        }
        event = following;
    }
    // Events that the filter rejects stay in the list, so the position is set again from its head.
    position_ = nullptr;
    first();
    return true;
}

void registerListNodeClasses()
{
    registerClass<MListNode>(MDataNode::classRecord(), &createDefaultInstance<MListNode>);
    registerClass<MListAccessor>(MAccessor::classRecord(), &createDefaultInstance<MListAccessor>);
}

} // namespace lumetra
