#include "model/commands/MInsertCommand.h"

#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"

namespace lumetra {

namespace {

MRoot* rootOf(const MDataNode* node) { return node ? node->getRoot() : nullptr; }

bool isActive(const MDataNode* node)
{
    MRoot* root = rootOf(node);
    return root && root->isActiveRoot();
}

MAccessor* writeAccessor(MDataNode* node) { return node ? node->createAccessor(MAccessor::kWrite) : nullptr; }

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

void addCollected(CmLinkedList* nodes, CmLinkedList* events, MDataNode* node, MEvent* event)
{
    if (nodes && node)
        nodes->addLast(node);
    if (events && event)
        events->addLast(event);
}

} // namespace

// ---- MInsertCommand

MInsertCommand::MInsertCommand(const MInsertCommand& other)
    : MCommand(other), event_(other.event_), node_(other.node_), isClone_(true)
{
}

MInsertCommand::~MInsertCommand()
{
    // Outside the project unless this command placed it there.
    if (!isClone_ && event_ && hasFlag(kOwns) && !applied_)
        event_->release();
}

CmObject* MInsertCommand::clone() const { return new MInsertCommand(*this); }

void MInsertCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    addCollected(nodes, events, node_, event_);
}

void MInsertCommand::execute()
{
    if (hasFlag(kMakeUniqueName)) {
        setFlag(kMakeUniqueName, false);
        if (MRoot* root = rootOf(node_))
            root->makeUniqueName(event_);
    }
    MAccessor* accessor = event_ ? writeAccessor(node_) : nullptr;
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
        if (isActive(node_))
            event_->activate();
        event_->addNodeUser(node_);
    }
}

void MInsertCommand::undo()
{
    MAccessor* accessor = event_ && applied_ ? writeAccessor(node_) : nullptr;
    if (!accessor)
        return;
    if (!hasFlag(kLeaveActivation)) {
        if (isActive(node_))
            event_->deactivate();
        event_->removeNodeUser(node_);
    }
    accessor->remove(event_);
    accessor->release();
    applied_ = false;
}

// ---- MRemoveCommand

MRemoveCommand::MRemoveCommand(const MRemoveCommand& other)
    : MCommand(other), event_(other.event_), node_(other.node_), isClone_(true)
{
}

MRemoveCommand::~MRemoveCommand()
{
    // Outside the project only when this command took it out.
    if (!isClone_ && event_ && hasFlag(kOwns) && applied_)
        event_->release();
}

CmObject* MRemoveCommand::clone() const { return new MRemoveCommand(*this); }

void MRemoveCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    addCollected(nodes, events, node_, event_);
}

void MRemoveCommand::execute()
{
    MAccessor* accessor = event_ ? writeAccessor(node_) : nullptr;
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
        if (isActive(node_))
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
    MAccessor* accessor = event_ && applied_ ? writeAccessor(node_) : nullptr;
    if (!accessor)
        return;
    accessor->insert(event_);
    accessor->release();
    applied_ = false;
    if (!hasFlag(kLeaveActivation)) {
        if (isActive(node_))
            event_->activate();
        event_->addNodeUser(node_);
    }
}

// ---- MInsertTrackCommand

MInsertTrackCommand::MInsertTrackCommand(const MInsertTrackCommand& other)
    : MCommand(other), track_(other.track_), trackList_(other.trackList_), index_(other.index_), isClone_(true)
{
}

MInsertTrackCommand::~MInsertTrackCommand()
{
    if (!isClone_ && track_ && hasFlag(kOwns) && !applied_)
        track_->release();
}

CmObject* MInsertTrackCommand::clone() const { return new MInsertTrackCommand(*this); }

void MInsertTrackCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    addCollected(nodes, events, trackList_, track_);
}

void MInsertTrackCommand::execute()
{
    if (hasFlag(kMakeUniqueName)) {
        setFlag(kMakeUniqueName, false);
        if (MRoot* root = rootOf(trackList_))
            root->makeUniqueName(track_);
    }
    MAccessor* accessor = track_ ? writeAccessor(trackList_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    if (!insertAt(accessor, track_, index_)) {
        accessor->release();
        setFlag(kChanged, false);
        return;
    }
    accessor->release();
    applied_ = true;
    if (MRoot* root = rootOf(trackList_)) {
        root->updateTracks();
        if (root->isActiveRoot())
            track_->activate();
    }
    track_->addNodeUser(trackList_);
}

void MInsertTrackCommand::undo()
{
    MAccessor* accessor = track_ && applied_ ? writeAccessor(trackList_) : nullptr;
    if (!accessor)
        return;
    track_->removeNodeUser(trackList_);
    if (isActive(trackList_))
        track_->deactivate();
    accessor->remove(track_);
    accessor->release();
    applied_ = false;
}

// ---- MRemoveTrackCommand

MRemoveTrackCommand::MRemoveTrackCommand(const MRemoveTrackCommand& other)
    : MCommand(other), track_(other.track_), trackList_(other.trackList_), index_(other.index_), isClone_(true)
{
}

MRemoveTrackCommand::~MRemoveTrackCommand()
{
    if (!isClone_ && track_ && hasFlag(kOwns) && applied_)
        track_->release();
}

CmObject* MRemoveTrackCommand::clone() const { return new MRemoveTrackCommand(*this); }

void MRemoveTrackCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    addCollected(nodes, events, trackList_, track_);
}

void MRemoveTrackCommand::execute()
{
    MAccessor* accessor = track_ ? writeAccessor(trackList_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    // A track that is not in the list stays wherever it is, untouched.
    if (!accessor->contains(track_)) {
        accessor->release();
        setFlag(kOwns | kChanged, false);
        return;
    }
    track_->removeNodeUser(trackList_);
    if (isActive(trackList_))
        track_->deactivate();
    markRootTracks(trackList_);
    index_ = accessor->indexOf(track_);
    applied_ = accessor->remove(track_);
    accessor->release();
}

void MRemoveTrackCommand::undo()
{
    MAccessor* accessor = track_ && applied_ ? writeAccessor(trackList_) : nullptr;
    if (!accessor)
        return;
    insertAt(accessor, track_, index_);
    accessor->release();
    applied_ = false;
    if (MRoot* root = rootOf(trackList_)) {
        markRootTracks(trackList_);
        root->updateTracks();
        if (root->isActiveRoot())
            track_->activate();
    }
    track_->addNodeUser(trackList_);
}

// ---- MMoveTrackCommand

void MMoveTrackCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    addCollected(nodes, events, trackList_, track_);
}

void MMoveTrackCommand::execute()
{
    MDataNode* source = track_ ? track_->getParentNode() : nullptr;
    MAccessor* from = writeAccessor(source);
    if (!from || !trackList_ || !from->contains(track_)) {
        if (from)
            from->release();
        setFlag(kChanged, false);
        return;
    }
    const int32_t sourceIndex = from->indexOf(track_);
    MAccessor* to = trackList_ == source ? from : writeAccessor(trackList_);
    if (!to) {
        // The destination cannot be changed: the track stays where it is.
        from->release();
        setFlag(kChanged, false);
        return;
    }
    from->remove(track_);
    insertAt(to, track_, index_);
    source->setChangeFlags(MDataNode::kChangedEvents);
    if (trackList_ != source)
        trackList_->setChangeFlags(MDataNode::kChangedEvents);
    markRootTracks(source);
    if (to != from)
        to->release();
    from->release();
    if (MRoot* root = rootOf(trackList_))
        root->updateTracks();
    // The next run moves the track back to exactly where it was.
    index_ = sourceIndex;
    trackList_ = source;
}

void registerInsertCommandClasses()
{
    registerClass<MInsertCommand>(MCommand::classRecord(), &createDefaultInstance<MInsertCommand>);
    registerClass<MRemoveCommand>(MCommand::classRecord(), &createDefaultInstance<MRemoveCommand>);
    registerClass<MInsertTrackCommand>(MCommand::classRecord(), &createDefaultInstance<MInsertTrackCommand>);
    registerClass<MRemoveTrackCommand>(MCommand::classRecord(), &createDefaultInstance<MRemoveTrackCommand>);
    registerClass<MMoveTrackCommand>(MCommand::classRecord(), &createDefaultInstance<MMoveTrackCommand>);
}

} // namespace lumetra
