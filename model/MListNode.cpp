#include "model/MListNode.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MRootSection.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace lumetra {

MListNode::MListNode(const char* name, bool keepIndex) : MDataNode(name)
{
    index_.reserve(10);
    if (keepIndex)
        setStateFlags(kKeepsIndex, true);
}

MListNode::MListNode(const MListNode& source, MEventOperations* copier)
    : MDataNode(source), highestPriority_(source.highestPriority_), index_(), indexLock_()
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
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent())
        event->setParentNode(this);
    setStateFlags(kIndexStale, true);
}

MListNode::~MListNode() { dropEvents(); }

void MListNode::listChanged() { setChangeFlags(kChangedEvents); }

void MListNode::adoptEvent(MEvent* event)
{
    event->setParentNode(this);
    if (MRoot* root = getRoot())
        event->setRoot(root);
    if (event->getPriority() > highestPriority_)
        highestPriority_ = event->getPriority();
}

MEvent* MListNode::getEvent(int32_t index) const
{
    MRootSection section(*this, false);
    return static_cast<MEvent*>(events_.at(index));
}

MAccessor* MListNode::createAccessor(int32_t mode) { return new MListAccessor(this, mode); }

bool MListNode::indexCurrent() const { return !(getStateFlags() & kIndexStale) && !index_.empty(); }

bool MListNode::insertEvent(MEvent* event)
{
    std::lock_guard guard(indexLock_);
    if ((getStateFlags() & kKeepsIndex) && !indexCurrent() && events_.getCount() >= kIndexStep)
        rebuildIndexLocked();
    if (!indexCurrent())
        return events_.insertSorted(event);
    const double start = event->getStart();
    size_t run = 0;
    bool inserted = false;
    if (!(events_.lastEvent()->getStart() > start)) {
        run = index_.size() - 1;
        inserted = events_.addLast(event);
    } else if (events_.firstEvent()->getStart() > start) {
        inserted = events_.addFirst(event);
        index_[0] = event;
        starts_[0] = start;
    } else {
        // The last run whose first event does not start later; the next run's first event
        // does, so the place lies inside this run, after its last event that does not.
        run = runAfter(start) - 1;
        MEvent* at = index_[run];
        // A long list's events lie all over memory, so each step costs a miss: the walk
        // starts from the end of the run its start is nearer, going by the kept starts.
        // Either way it ends after the run's last event that does not start later.
        if (run + 1 < index_.size() && start - starts_[run] > starts_[run + 1] - start) {
            MEvent* last = index_[run + 1]->previousEvent();
            while (last != at && last->getStart() > start)
                last = last->previousEvent();
            at = last;
        } else {
            for (int32_t step = 1; step < runLengths_[run]; ++step) {
                MEvent* next = at->nextEvent();
                if (next->getStart() > start)
                    break;
                at = next;
            }
        }
        inserted = events_.insertAfter(at, event);
    }
    if (!inserted)
        return false;
    ++runLengths_[run];
    splitRun(run);
    return true;
}

bool MListNode::insertEventAfter(MEvent* at, MEvent* event)
{
    std::lock_guard guard(indexLock_);
    if (!at) {
        if (!events_.addFirst(event))
            return false;
        if (indexCurrent()) {
            index_[0] = event;
            starts_[0] = event->getStart();
            ++runLengths_[0];
            splitRun(0);
        }
        return true;
    }
    int32_t place = 0;
    const int32_t run = runOf(at, &place);
    if (!events_.insertAfter(at, event))
        return false;
    if (run >= 0) {
        ++runLengths_[size_t(run)];
        splitRun(size_t(run));
    } else if (indexCurrent()) {
        setStateFlags(kIndexStale, true);
    }
    return true;
}

void MListNode::splitRun(size_t run)
{
    if (runLengths_[run] < 2 * kIndexSpacing)
        return;
    MEvent* middle = index_[run];
    for (int32_t step = 0; step < kIndexSpacing; ++step)
        middle = middle->nextEvent();
    index_.insert(index_.begin() + std::ptrdiff_t(run) + 1, middle);
    starts_.insert(starts_.begin() + std::ptrdiff_t(run) + 1, middle->getStart());
    runLengths_.insert(runLengths_.begin() + std::ptrdiff_t(run) + 1, runLengths_[run] - kIndexSpacing);
    runLengths_[run] = kIndexSpacing;
}

size_t MListNode::runAfter(double t) const
{
    // The kept starts spare a visit to each event the halving meets; an event whose start
    // changed in place can leave them behind, so the answer is checked against the two
    // events around it and the starts are taken again when it is wrong.
    const auto found = size_t(std::upper_bound(starts_.begin(), starts_.end(), t) - starts_.begin());
    if ((found == 0 || !(t < index_[found - 1]->getStart())) &&
        (found == index_.size() || t < index_[found]->getStart()))
        return found;
    for (size_t run = 0; run < index_.size(); ++run)
        starts_[run] = index_[run]->getStart();
    return size_t(std::upper_bound(index_.begin(), index_.end(), t,
                                   [](double at, const MEvent* entry) { return at < entry->getStart(); }) -
                  index_.begin());
}

int32_t MListNode::runOf(const MEvent* event, int32_t* place) const
{
    if (!indexCurrent())
        return -1;
    const double start = event->getStart();
    // Equal starts may reach back over several runs.
    for (auto run = std::ptrdiff_t(runAfter(start)) - 1; run >= 0; --run) {
        const MEvent* at = index_[size_t(run)];
        for (int32_t step = 0; step < runLengths_[size_t(run)]; ++step, at = at->nextEvent())
            if (at == event) {
                *place = step;
                return int32_t(run);
            }
        if (index_[size_t(run)]->getStart() < start)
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
        std::lock_guard guard(indexLock_);
        int32_t place = 0;
        if (runOf(event, &place) >= 0)
            return true;
    }
    for (MEvent* at = events_.firstEvent(); at; at = at->nextEvent())
        if (at == event)
            return true;
    return false;
}

void MListNode::forgetEvent(const MEvent* event)
{
    std::lock_guard guard(indexLock_);
    int32_t place = 0;
    const int32_t found = runOf(event, &place);
    if (found < 0) {
        // A member the index cannot find (its start was changed in place): rebuilt later.
        setStateFlags(kIndexStale, true);
        return;
    }
    const auto run = size_t(found);
    if (--runLengths_[run] == 0) {
        index_.erase(index_.begin() + std::ptrdiff_t(run));
        starts_.erase(starts_.begin() + std::ptrdiff_t(run));
        runLengths_.erase(runLengths_.begin() + std::ptrdiff_t(run));
        if (index_.empty())
            setStateFlags(kIndexStale, true);
        return;
    }
    if (place == 0) {
        index_[run] = event->nextEvent();
        starts_[run] = index_[run]->getStart();
    }
    // Short neighbours join, so that the index does not grow to one entry per event.
    if (run + 1 < index_.size() && runLengths_[run] + runLengths_[run + 1] <= kIndexSpacing) {
        runLengths_[run] += runLengths_[run + 1];
        index_.erase(index_.begin() + std::ptrdiff_t(run) + 1);
        starts_.erase(starts_.begin() + std::ptrdiff_t(run) + 1);
        runLengths_.erase(runLengths_.begin() + std::ptrdiff_t(run) + 1);
    }
}

bool MListNode::addEvent(MEvent* event)
{
    if (!event)
        return false;
    MRootSection section(*this, true);
    const bool inserted = insertEvent(event);
    adoptEvent(event);
    setChangeFlags(kChangedEvents);
    return inserted;
}

bool MListNode::removeEvent(MEvent* event)
{
    MRootSection section(*this, true);
    const bool member = event && holds(event);
    if (member) {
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

void MListNode::rebuildIndexLocked()
{
    index_.clear();
    starts_.clear();
    runLengths_.clear();
    if (MEvent* user = getFirstUserEvent(); user && user->isRecording())
        return;
    setStateFlags(kIndexStale, false);
    if (!(getStateFlags() & kKeepsIndex) || events_.getCount() <= kIndexStep)
        return;
    int32_t position = 0;
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent(), ++position) {
        if (position % kIndexSpacing == 0) {
            index_.push_back(event);
            starts_.push_back(event->getStart());
            runLengths_.push_back(0);
        }
        ++runLengths_.back();
    }
}

MEvent* MListNode::indexEntryFor(double t)
{
    std::lock_guard guard(indexLock_);
    if (getStateFlags() & kIndexStale)
        rebuildIndexLocked();
    if (index_.size() <= 1 || !(t > 0.0))
        return nullptr;
    return index_[std::max<size_t>(runAfter(t), 1) - 1];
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
    setStateFlags(kIndexStale, true);
}

void MListNode::dropEvents()
{
    {
        std::lock_guard guard(indexLock_);
        index_.clear();
        starts_.clear();
        runLengths_.clear();
    }
    setStateFlags(kIndexStale, true);
    for (MEvent* event = events_.firstEvent(); event; event = event->nextEvent())
        event->setParentNode(nullptr);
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
    if (showsItself() || !admitsAll()) {
        dropEvents();
        return false;
    }
    return true;
}

std::ostream& MListNode::printOn(std::ostream& out) const
{
    out << getClassName() << ": " << getName().text() << '\n';
    MListAccessor accessor(const_cast<MListNode*>(this), kRead);
    while (MEvent* event = accessor.next())
        event->printOn(out);
    return out;
}

// --- MListAccessor --------------------------------------------------------------------------

MListAccessor::MListAccessor(MListNode* node, int32_t mode) : MAccessor(mode), node_(node)
{
    lock();
    if (node_)
        position_ = node_->events_.firstEvent();
}

MListAccessor::MListAccessor(const MListAccessor& other)
    : MAccessor(other), node_(other.node_), position_(other.position_)
{
    lock();
}

MListAccessor::~MListAccessor()
{
    unlock();
    if (node_ && mode_ == kWrite)
        node_->notifyIfChanged();
}

void MListAccessor::lock() { lockRootForMode(node_, mode_); }
void MListAccessor::unlock() { unlockRootForMode(node_, mode_); }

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
        if (MEvent* entry = node_->indexEntryFor(t)) {
            position_ = entry;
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
    if (!event->isRecording())
        node_->eventChanged(event, true);
    node_->setChangeFlags(MDataNode::kChangedEvents);
    return inserted;
}

bool MListAccessor::insertAfter(MEvent* at, MEvent* event)
{
    if (!node_ || !event || !MEventList::isFree(node_->events_, event))
        return false;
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
    if (position_ == event)
        position_ = event->nextEvent();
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
        MEvent* following = event->nextEvent();
        if (accepts(event)) {
            remove(event);
            event->release();
        }
        event = following;
    }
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
