/*
 * Moves events inside one data node and takes the events they land on out of it, in a way that can
 * be undone. Execute and undo share one swapping pass, so the records always hold the values for
 * the next direction. The taken marks tell undo and the destructor which removed events really
 * left the node.
 */
#include "editors/eventframework/MDistinctMoveCommand.h"

#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/commands/MCommandSupport.h"

namespace lumetra {

MDistinctMoveCommand::MDistinctMoveCommand(const MDistinctMoveCommand& other)
    : MCommand(other), target_(other.target_), removed_(other.removed_), taken_(other.taken_),
      records_(other.records_), failed_(other.failed_), isClone_(true)
{
    for (MEvent* event : removed_)
        event->retain();
}

MDistinctMoveCommand::~MDistinctMoveCommand()
{
    // Done with the owning bit: the removed events are out of the node, whose references
    // came to the command on removal. In any other state they are the node's again.
    const bool owns = !isClone_ && state_ == kDone && hasFlag(kOwns);
    for (size_t i = 0; i < removed_.size(); ++i) {
        if (owns && taken_[i])
            removed_[i]->release();
        removed_[i]->release();
    }
}

void MDistinctMoveCommand::addRemovedEvent(MEvent* event)
{
    if (!event)
        return;
    event->retain();
    removed_.push_back(event);
    // Kept in step with removed_, so one index serves both; 0 means the node still has the event.
    taken_.push_back(0);
}

void MDistinctMoveCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, target_);
    if (!events)
        return;
    for (MEvent* event : removed_)
        events->addLast(event);
    for (const MoveRecord& record : records_)
        commands::collect(events, record.event);
}

void MDistinctMoveCommand::swapPass(MAccessor* accessor)
{
    // Every record leaves before any changes, so the start-ordered list never holds an
    // event at a stale place.
    for (const MoveRecord& record : records_)
        if (record.event)
            accessor->remove(record.event);
    // Each event trades values with its record. An event at 4.0 with a record of 8.0 ends at 8.0
    // with the record at 4.0, so the same pass run again puts it back.
    for (MoveRecord& record : records_) {
        MEvent* event = record.event;
        if (!event)
            continue;
        const double start = event->getStart();
        // A record key of -1 stays -1, so undo leaves the key alone as well.
        const int32_t key = record.key >= 0 ? event->getVertical() : -1;
        event->setStart(record.start);
        if (record.key >= 0)
            event->setVertical(record.key);
        accessor->insert(event);
        record.start = start;
        record.key = key;
    }
}

void MDistinctMoveCommand::execute()
{
    MAccessor* accessor = commands::writeAccessor(target_);
    failed_ = accessor == nullptr;
    if (failed_) {
        setFlag(kChanged, false);
        return;
    }
    const bool active = commands::isActiveNode(target_);
    for (size_t i = 0; i < removed_.size(); ++i) {
        // An event no longer in the node is skipped and its mark stays 0, so undo will not insert
        // it.
        if (!accessor->contains(removed_[i]))
            continue;
        if (active)
            removed_[i]->deactivate();
        removed_[i]->removeNodeUser(target_);
        taken_[i] = accessor->remove(removed_[i]) ? 1 : 0;
    }
    swapPass(accessor);
    setFlag(kChanged, true);
    accessor->release();
}

void MDistinctMoveCommand::undo()
{
    MAccessor* accessor = commands::writeAccessor(target_);
    if (!accessor)
        return;
    // The reverse order of execute: the moved events leave the places first, then the removed ones
    // return to them.
    swapPass(accessor);
    const bool active = commands::isActiveNode(target_);
    for (size_t i = 0; i < removed_.size(); ++i) {
        if (!taken_[i])
            continue;
        accessor->insert(removed_[i]);
        if (active)
            removed_[i]->activate();
        removed_[i]->addNodeUser(target_);
        taken_[i] = 0;
    }
    accessor->release();
}

void MDistinctMoveCommand::setState(int16_t state)
{
    // The failure shows only here, as execute returns nothing.
    if (state == kDone && failed_)
        return;
    MCommand::setState(state);
}

void registerDistinctMoveCommandClass()
{
    registerClass<MDistinctMoveCommand>(MCommand::classRecord(), &createDefaultInstance<MDistinctMoveCommand>);
}

} // namespace lumetra
