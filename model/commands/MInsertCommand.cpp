#include "model/commands/MInsertCommand.h"

#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "model/commands/MCommandSupport.h"

#include <unordered_map>

namespace lumetra {

namespace {

MRoot* rootOf(const MDataNode* node) { return node ? node->getRoot() : nullptr; }

// Before the element at `index`, or at the end when there is none; a track list accessor
// places by position, any other by its own order.
bool insertAt(MAccessor* accessor, MEvent* event, int32_t index)
{
    MEvent* at = index >= 0 ? accessor->at(index) : nullptr;
    auto* tracks = dynamic_cast<MTrackListAccessor*>(accessor);
    if (at && tracks)
        return tracks->insertBefore(at, event);
    return accessor->insert(event);
}

// The root's top-level track list has changed tracks.
void markRootTracks(const MDataNode* node)
{
    if (MRoot* root = rootOf(node))
        if (MDataNode* top = root->getNode())
            top->setChangeFlags(MDataNode::kChangedEvents);
}

} // namespace

// ---- MPlacementCommand

MPlacementCommand::~MPlacementCommand()
{
    // An insert's event is outside the project unless the insert placed it there; a
    // remove's only when the remove took it out.
    if (!isClone_ && event_ && hasFlag(kOwns) && applied_ == (owned_ == Owned::WhileApplied))
        event_->release();
}

// ---- MInsertCommand

void MInsertCommand::execute()
{
    if (hasFlag(kMakeUniqueName)) {
        setFlag(kMakeUniqueName, false);
        if (MRoot* root = rootOf(node_))
            root->makeUniqueName(event_);
    }
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    if (!accessor->insert(event_)) {
        accessor->release();
        setFlag(kChanged, false);
        return;
    }
    accessor->release();
    applied_ = true;
    if (!hasFlag(kLeaveActivation)) {
        if (commands::isActiveNode(node_))
            event_->activate();
        event_->addNodeUser(node_);
    }
}

void MInsertCommand::undo()
{
    MAccessor* accessor = event_ && applied_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor)
        return;
    if (!hasFlag(kLeaveActivation)) {
        if (commands::isActiveNode(node_))
            event_->deactivate();
        event_->removeNodeUser(node_);
    }
    accessor->remove(event_);
    accessor->release();
    applied_ = false;
}

// ---- MRemoveCommand

void MRemoveCommand::execute()
{
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    // An event that is not there is neither owned nor counted as a change; its playback
    // and user counts are not touched, they belong to wherever it is.
    if (!accessor->contains(event_)) {
        accessor->release();
        setFlag(kOwns | kChanged, false);
        return;
    }
    if (!hasFlag(kLeaveActivation)) {
        if (commands::isActiveNode(node_))
            event_->deactivate();
        event_->removeNodeUser(node_);
    }
    if (accessor->remove(event_))
        applied_ = true;
    else
        setFlag(kOwns | kChanged, false);
    accessor->release();
}

void MRemoveCommand::undo()
{
    // Nothing was taken out, so nothing goes back.
    MAccessor* accessor = event_ && applied_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor)
        return;
    accessor->insert(event_);
    accessor->release();
    applied_ = false;
    if (!hasFlag(kLeaveActivation)) {
        if (commands::isActiveNode(node_))
            event_->activate();
        event_->addNodeUser(node_);
    }
}

// ---- MInsertEventsCommand

MInsertEventsCommand::MInsertEventsCommand(const MInsertEventsCommand& other)
    : MCommand(other), node_(other.node_), events_(other.events_), placed_(other.placed_), isClone_(true)
{
}

MInsertEventsCommand::~MInsertEventsCommand()
{
    if (isClone_ || !hasFlag(kOwns))
        return;
    for (size_t i = 0; i < events_.size(); ++i)
        if (events_[i] && !(i < placed_.size() && placed_[i]))
            events_[i]->release();
}

void MInsertEventsCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    for (MEvent* event : events_)
        commands::collect(events, event);
}

void MInsertEventsCommand::execute()
{
    placed_.assign(events_.size(), 0);
    MAccessor* accessor = events_.empty() ? nullptr : commands::writeAccessor(node_);
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    const bool active = commands::isActiveNode(node_);
    bool any = false;
    for (size_t i = 0; i < events_.size(); ++i) {
        MEvent* event = events_[i];
        if (!event || !accessor->insert(event))
            continue;
        placed_[i] = 1;
        any = true;
        if (active)
            event->activate();
        event->addNodeUser(node_);
    }
    accessor->release();
    if (!any)
        setFlag(kChanged, false);
}

void MInsertEventsCommand::undo()
{
    MAccessor* accessor = commands::writeAccessor(node_);
    if (!accessor)
        return;
    const bool active = commands::isActiveNode(node_);
    // Latest first, so that events of an equal start leave in the reverse of their coming.
    for (size_t i = placed_.size(); i-- > 0;) {
        if (!placed_[i])
            continue;
        MEvent* event = events_[i];
        if (active)
            event->deactivate();
        event->removeNodeUser(node_);
        accessor->remove(event);
        placed_[i] = 0;
    }
    accessor->release();
}

// ---- MRemoveEventsCommand

MRemoveEventsCommand::MRemoveEventsCommand(const MRemoveEventsCommand& other)
    : MCommand(other), node_(other.node_), events_(other.events_), taken_(other.taken_), before_(other.before_),
      isClone_(true)
{
}

MRemoveEventsCommand::~MRemoveEventsCommand()
{
    if (isClone_ || !hasFlag(kOwns))
        return;
    for (size_t i = 0; i < taken_.size(); ++i)
        if (taken_[i])
            events_[i]->release();
}

void MRemoveEventsCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    for (MEvent* event : events_)
        commands::collect(events, event);
}

void MRemoveEventsCommand::execute()
{
    MAccessor* accessor = commands::writeAccessor(node_);
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    // The neighbours are taken before anything leaves, so that each event goes back
    // after the one that was before it, a member of the batch or not.
    const bool positioned = dynamic_cast<MListAccessor*>(accessor) != nullptr;
    taken_.assign(events_.size(), 0);
    before_.assign(events_.size(), nullptr);
    for (size_t i = 0; i < events_.size(); ++i)
        if (events_[i] && accessor->contains(events_[i])) {
            taken_[i] = 1;
            before_[i] = positioned ? events_[i]->previousEvent() : nullptr;
        }
    // An event that is not there is neither owned nor counted; its playback and user
    // counts belong to wherever it is.
    const bool active = commands::isActiveNode(node_);
    bool any = false;
    for (size_t i = 0; i < events_.size(); ++i) {
        if (!taken_[i])
            continue;
        MEvent* event = events_[i];
        if (active)
            event->deactivate();
        event->removeNodeUser(node_);
        taken_[i] = accessor->remove(event) ? 1 : 0;
        any = any || taken_[i];
    }
    accessor->release();
    if (!any)
        setFlag(kChanged, false);
}

void MRemoveEventsCommand::undo()
{
    MAccessor* accessor = commands::writeAccessor(node_);
    if (!accessor)
        return;
    auto* list = dynamic_cast<MListAccessor*>(accessor);
    const bool active = commands::isActiveNode(node_);
    // In list order: the event before each is back by the time it goes in.
    for (size_t i = 0; i < taken_.size(); ++i) {
        if (!taken_[i])
            continue;
        MEvent* event = events_[i];
        if (!(list && list->insertAfter(before_[i], event)))
            accessor->insert(event);
        if (active)
            event->activate();
        event->addNodeUser(node_);
    }
    accessor->release();
    taken_.assign(taken_.size(), 0);
}

size_t MRemoveEventsCommand::forget(const std::unordered_set<const MEvent*>& events)
{
    if (taken_.size() != events_.size())
        return 0;
    // An event that stays goes back after the nearest one before it that stays too.
    std::unordered_map<const MEvent*, MEvent*> before;
    size_t out = 0;
    for (size_t i = 0; i < taken_.size(); ++i) {
        MEvent* previous = before_[i];
        if (auto replaced = before.find(previous); replaced != before.end())
            previous = replaced->second;
        if (taken_[i] && events.count(events_[i])) {
            before[events_[i]] = previous;
            if (!isClone_ && hasFlag(kOwns))
                events_[i]->release();
            continue;
        }
        events_[out] = events_[i];
        taken_[out] = taken_[i];
        before_[out] = previous;
        ++out;
    }
    const size_t gone = taken_.size() - out;
    events_.resize(out);
    taken_.resize(out);
    before_.resize(out);
    return gone;
}

// ---- MInsertTrackCommand

void MInsertTrackCommand::execute()
{
    if (hasFlag(kMakeUniqueName)) {
        setFlag(kMakeUniqueName, false);
        if (MRoot* root = rootOf(node_))
            root->makeUniqueName(event_);
    }
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    if (!insertAt(accessor, event_, index_)) {
        accessor->release();
        setFlag(kChanged, false);
        return;
    }
    accessor->release();
    applied_ = true;
    if (MRoot* root = rootOf(node_)) {
        root->updateTracks();
        if (root->isActiveRoot())
            event_->activate();
    }
    event_->addNodeUser(node_);
}

void MInsertTrackCommand::undo()
{
    MAccessor* accessor = event_ && applied_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor)
        return;
    event_->removeNodeUser(node_);
    if (commands::isActiveNode(node_))
        event_->deactivate();
    accessor->remove(event_);
    accessor->release();
    applied_ = false;
}

// ---- MRemoveTrackCommand

void MRemoveTrackCommand::execute()
{
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    // A track that is not in the list stays wherever it is, untouched.
    if (!accessor->contains(event_)) {
        accessor->release();
        setFlag(kOwns | kChanged, false);
        return;
    }
    event_->removeNodeUser(node_);
    if (commands::isActiveNode(node_))
        event_->deactivate();
    markRootTracks(node_);
    index_ = accessor->indexOf(event_);
    applied_ = accessor->remove(event_);
    accessor->release();
}

void MRemoveTrackCommand::undo()
{
    MAccessor* accessor = event_ && applied_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor)
        return;
    insertAt(accessor, event_, index_);
    accessor->release();
    applied_ = false;
    if (MRoot* root = rootOf(node_)) {
        markRootTracks(node_);
        root->updateTracks();
        if (root->isActiveRoot())
            event_->activate();
    }
    event_->addNodeUser(node_);
}

// ---- MMoveTrackCommand

void MMoveTrackCommand::execute()
{
    MDataNode* source = event_ ? event_->getParentNode() : nullptr;
    MAccessor* from = commands::writeAccessor(source);
    if (!from || !node_ || !from->contains(event_)) {
        if (from)
            from->release();
        setFlag(kChanged, false);
        return;
    }
    const int32_t sourceIndex = from->indexOf(event_);
    MAccessor* to = node_ == source ? from : commands::writeAccessor(node_);
    if (!to) {
        // The destination cannot be changed: the track stays where it is.
        from->release();
        setFlag(kChanged, false);
        return;
    }
    from->remove(event_);
    insertAt(to, event_, index_);
    source->setChangeFlags(MDataNode::kChangedEvents);
    if (node_ != source)
        node_->setChangeFlags(MDataNode::kChangedEvents);
    markRootTracks(source);
    if (to != from)
        to->release();
    from->release();
    if (MRoot* root = rootOf(node_))
        root->updateTracks();
    // The next run moves the track back to exactly where it was.
    index_ = sourceIndex;
    node_ = source;
}

void registerInsertCommandClasses()
{
    registerClass<MInsertCommand>(MCommand::classRecord(), &createDefaultInstance<MInsertCommand>);
    registerClass<MRemoveCommand>(MCommand::classRecord(), &createDefaultInstance<MRemoveCommand>);
    registerClass<MInsertEventsCommand>(MCommand::classRecord(), &createDefaultInstance<MInsertEventsCommand>);
    registerClass<MRemoveEventsCommand>(MCommand::classRecord(), &createDefaultInstance<MRemoveEventsCommand>);
    registerClass<MInsertTrackCommand>(MCommand::classRecord(), &createDefaultInstance<MInsertTrackCommand>);
    registerClass<MRemoveTrackCommand>(MCommand::classRecord(), &createDefaultInstance<MRemoveTrackCommand>);
    registerClass<MMoveTrackCommand>(MCommand::classRecord(), &createDefaultInstance<MMoveTrackCommand>);
}

} // namespace lumetra
