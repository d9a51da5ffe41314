/*
 * Implements undoable changes to an audio event or its clip by exchanging values. Each execute()
 * writes the command's stored value and keeps the previous one in its place, so running it again
 * undoes the change and a further run redoes it. When the targets are missing or cannot be
 * written, the kChanged flag is cleared and nothing is touched. Replacing a clip also moves
 * references and pool entries, which depends on the command's state.
 */
#include "audio/editing/MAudioEventCommands.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "foundation/object/FClass.h"
#include "framework/trees/GTree.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "audio/editing/AudioCommandSupport.h"
#include "model/commands/MCommandSupport.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

// True for another command of the same class on the same event and node. A null or foreign command
// fails the cast, and the command itself is excluded.
template <class Command>
bool sameTargets(const Command* command, MCommand* next)
{
    auto* other = dynamic_cast<Command*>(next);
    return other && other != command && other->getEvent() == command->getEvent() &&
           other->getNode() == command->getNode();
}

} // namespace

// ---- Snap point

MSnapPointCommand::MSnapPointCommand(MAudioEvent* event, MDataNode* node, double position)
    : MEventCommand(event, node), position_(position)
{
}

void MSnapPointCommand::execute()
{
    auto* event = dynamic_cast<MAudioEvent*>(event_);
    audiocommand::WriteScope scope(event ? node_ : nullptr);
    if (!scope) {
        setFlag(kChanged, false);
        return;
    }
    // Both the old and the new position include the event's offset. With an offset of 200,
    // position 500 is stored as snap point 300. The old position is kept in the same form, so undo
    // can subtract the offset again.
    const double previous = event->getSnapPosition();
    node_->eventChanged(event, false);
    // The event keeps its snap point relative to its offset.
    event->setSnapPoint(position_ - event->getOffset());
    position_ = previous;
}

// Nothing has to be taken over from next: once both have run, this command still holds the value
// from before the first change, so a single undo goes back over both.
bool MSnapPointCommand::unite(MCommand* next) { return sameTargets(this, next); }

// ---- Clip replace

MAudioClipReplaceCommand::MAudioClipReplaceCommand(MAudioEvent* event, MDataNode* node, PAudioClip* clip)
    : MEventCommand(event, node), other_(clip)
{
    if (!event)
        return;
    otherOffset_ = event->getOffset();
    otherLength_ = event->getLength();
    const double frames = clip ? double(clip->getLength()) : 0.0;
    // Fits the event's range into a shorter clip. With offset 100 and length 400, a clip of 300
    // frames keeps the offset and cuts the length to 200. A clip of 80 frames ends before the
    // offset, so the range becomes offset 0 and length 80.
    if (clip && frames < otherOffset_ + otherLength_) {
        if (frames <= otherOffset_) {
            otherOffset_ = 0.0;
            otherLength_ = std::min(otherLength_, frames);
        } else {
            otherLength_ = frames - otherOffset_;
        }
    }
}

MAudioClipReplaceCommand::MAudioClipReplaceCommand(const MAudioClipReplaceCommand& other)
    : MEventCommand(other), other_(other.other_), folder_(other.folder_), otherOffset_(other.otherOffset_),
      otherLength_(other.otherLength_)
{
    // The main constructor takes over the caller's reference; a copy must add its own, because
    // every destructor releases one.
    if (other_)
        other_->retain();
}

MAudioClipReplaceCommand::~MAudioClipReplaceCommand()
{
    if (!other_)
        return;
    // A clip the project never took (not executed, or undone with kAddToPool) is released
    // here; a clip taken off the event stays in the pool, which holds it.
    if (hasFlag(kOwns) && (state_ == kNew || (state_ == kUndone && hasFlag(kAddToPool)))) {
        if (MRoot* root = other_->getRoot())
            root->cancelUpdate(other_);
    }
    other_->release();
}

// Reports both the clip on the event and the one held here, as execute() exchanges the two.
void MAudioClipReplaceCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, node_);
    commands::collect(nodes, other_);
    if (auto* event = dynamic_cast<MAudioEvent*>(event_))
        commands::collect(nodes, event->getClip());
    commands::collect(events, event_);
}

void MAudioClipReplaceCommand::execute()
{
    auto* event = dynamic_cast<MAudioEvent*>(event_);
    audiocommand::WriteScope scope(event && other_ ? node_ : nullptr);
    if (!scope) {
        setFlag(kChanged, false);
        return;
    }
    node_->eventChanged(event, true);
    PAudioClip* current = event->getClip();
    const double offset = event->getOffset();
    const double length = event->getLength();
    if (current)
        current->retain(); // the command holds it from here
    if (current) {
        other_->setRoot(current->getRoot());
        if (hasFlag(kAddToPool)) {
            PPool* pool = current->getOwner();
            // Version and folder are settled only on the first run, while the old clip's pool
            // entry shows where the new one belongs. A redo files the clip in the same folder.
            if (state_ == kNew && pool) {
                pool->assignVersion(other_);
                GTreeEntry* entry = pool->findEntry(current);
                folder_ = entry ? entry->getParent() : nullptr;
            }
            if (state_ == kNew || state_ == kUndone) {
                if (pool) {
                    other_->setOwner(nullptr);
                    pool->addMedia(other_, folder_);
                }
            } else if (pool) {
                // On undo the event still carries the replacement, so that is the clip to take out
                // of the pool.
                pool->removeMedia(current);
            }
        }
    }
    // The event must take its own reference to the new clip before the command gives up its
    // reference below.
    event->setClip(other_);
    event->setOffset(otherOffset_);
    event->setLength(otherLength_);
    otherOffset_ = offset;
    otherLength_ = length;
    node_->eventChanged(event, true);
    // The node is signed off from the clip that leaves the event and signed on to the one that
    // arrives.
    if (current)
        current->removeUser(node_);
    other_->addUser(node_);
    other_->release(); // the event holds its own reference
    other_ = current;
    event->invalidateFadeIn();
    event->invalidateFadeOut();
}

// ---- Clip rename

void MAudioClipRenameCommand::collectObjects(CmLinkedList* nodes, CmLinkedList*)
{
    commands::collect(nodes, clip_);
}

void MAudioClipRenameCommand::execute()
{
    // The flag starts out cleared and is set only after a real rename, so each early return leaves
    // the command marked as having changed nothing.
    setFlag(kChanged, false);
    PPool* pool = clip_ ? clip_->getOwner() : nullptr;
    // The pool files only what it holds; a clip in its trash is not renamed either.
    if (!pool || !pool->findEntry(clip_) || pool->isInTrash(clip_))
        return;
    CmStr previous = clip_->getName();
    if (std::strcmp(previous.text(), name_.text()) == 0)
        return;
    clip_->setName(name_.text());
    pool->setModified();
    clip_->changed(1);
    setFlag(kChanged, true);
    name_ = previous;
}

// ---- Description

MAEDescriptionCommand::MAEDescriptionCommand(MAudioEvent* event, MDataNode* node, const char* description)
    : MEventCommand(event, node), description_(description ? description : "")
{
}

void MAEDescriptionCommand::execute()
{
    auto* event = dynamic_cast<MAudioEvent*>(event_);
    audiocommand::WriteScope scope(event ? node_ : nullptr);
    if (!scope) {
        setFlag(kChanged, false);
        return;
    }
    node_->eventChanged(event, false);
    // The old text is copied before it is overwritten, and a missing description counts as an
    // empty one. The comparison must come before the exchange, while both texts are still at hand.
    CmStr previous = event->getDescription() ? event->getDescription() : "";
    // Kept for undo exactly when the text changes.
    setFlag(kChanged, std::strcmp(previous.text(), description_.text()) != 0);
    event->setDescription(description_.text());
    description_ = previous;
}

// ---- Volume

MAudioVolumeCommand::MAudioVolumeCommand(MAudioEvent* event, MDataNode* node, double volume)
    : MEventCommand(event, node), volume_(float(volume))
{
}

void MAudioVolumeCommand::execute()
{
    auto* event = dynamic_cast<MAudioEvent*>(event_);
    if (!event || !node_) {
        setFlag(kChanged, false);
        return;
    }
    // The value was narrowed to float once, in the constructor. From then on floats are exchanged,
    // so undo restores the former volume exactly.
    const float previous = event->getVolume();
    event->setVolume(volume_);
    volume_ = previous;
    // The volume affects the cross fade on this event and also the one kept by its previous
    // partner, so both have to be computed anew.
    event->invalidateCrossFade();
    if (MAudioEvent* first = event->getPreviousPartner())
        first->invalidateCrossFade();
    node_->eventChanged(event, true);
    node_->changed(1);
}

// As with the snap point, a run of volume changes on one event becomes a single undo step back to
// the first value.
bool MAudioVolumeCommand::unite(MCommand* next) { return sameTargets(this, next); }

void registerAudioEventCommandClasses()
{
    registerClass<MSnapPointCommand>(MCommand::classRecord(), &createDefaultInstance<MSnapPointCommand>);
    registerClass<MAudioClipReplaceCommand>(MCommand::classRecord(), &createDefaultInstance<MAudioClipReplaceCommand>);
    registerClass<MAudioClipRenameCommand>(MCommand::classRecord(), &createDefaultInstance<MAudioClipRenameCommand>);
    registerClass<MAEDescriptionCommand>(MCommand::classRecord(), &createDefaultInstance<MAEDescriptionCommand>);
    registerClass<MAudioVolumeCommand>(MCommand::classRecord(), &createDefaultInstance<MAudioVolumeCommand>);
}

} // namespace lumetra
