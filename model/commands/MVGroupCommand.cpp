/*
 * Creates and removes virtual groups and exchanges a group member for pieces, each as an undoable
 * step. A group belongs to its owner while it is registered there and to the command while it is
 * out, and a flag in each command tracks which side must release it. Execute records what undo
 * needs, such as a position, and clears the changed flag when it can't do its work. Creating and
 * removing also tell the nodes of the members about the change.
 */
#include "model/commands/MVGroupCommand.h"

#include "foundation/object/FClass.h"
#include "model/MGroupEvent.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MCommandSupport.h"

#include <algorithm>

namespace lumetra {

namespace {

// Each member's node hears that the member changed.
void notifyMembers(MVirtualGroupEvent* group)
{
    // A missing group or accessor just means nobody is told. Members without a parent node are
    // passed over.
    MAccessor* accessor = group ? group->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return;
    accessor->first();
    while (MEvent* member = accessor->next()) {
        if (MDataNode* parent = member->getParentNode()) {
            parent->eventChanged(member, false);
            parent->changed(1);
        }
    }
    accessor->release();
}

// Members are listed first and the group last. The iterator comes from newIterator and is deleted
// here.
void collectGroup(CmLinkedList* events, MVirtualGroupEvent* group)
{
    if (!events || !group)
        return;
    if (MVirtualGroup* node = group->getGroup()) {
        CmIterator* it = node->getMembers().newIterator();
        while (CmObject* member = it->next())
            events->addLast(member);
        delete it;
    }
    events->addLast(group);
}

} // namespace

// ---- MVGroupCreateCommand

MVGroupCreateCommand::~MVGroupCreateCommand()
{
    // A registered group is the owner's; only one that undo took out is still held here.
    if (group_ && !registered_)
        group_->release();
}

void MVGroupCreateCommand::collectObjects(CmLinkedList*, CmLinkedList* events) { collectGroup(events, group_); }

void MVGroupCreateCommand::addEvent(MEvent* event)
{
    // Keeps the order of adding and takes each event once. No reference is taken, so the events
    // must live until the first execution.
    if (event && std::find(members_.begin(), members_.end(), event) == members_.end())
        members_.push_back(event);
}

void MVGroupCreateCommand::execute()
{
    if (!owner_) {
        setFlag(kChanged, false);
        return;
    }
    // A redo puts the same group object back instead of creating another, so pointers to it held
    // elsewhere still match.
    if (group_) {
        if (!registered_)
            registered_ = owner_->addVirtualGroup(group_);
        notifyMembers(group_);
        return;
    }
    if (members_.empty()) {
        setFlag(kChanged, false);
        return;
    }
    group_ = owner_->createVirtualGroup("Group");
    if (!group_) {
        setFlag(kChanged, false);
        return;
    }
    // createVirtualGroup has already entered the group at the owner, so there is no separate add
    // on this path.
    registered_ = true;
    if (MVirtualGroup* node = group_->getGroup())
        for (MEvent* event : members_)
            node->addEvent(event);
    // From here the group's node holds the membership, and a redo does not need the list.
    members_.clear();
    notifyMembers(group_);
}

void MVGroupCreateCommand::undo()
{
    if (!group_ || !owner_)
        return;
    notifyMembers(group_);
    // The reference passes to the command only when the owner really let the group go; otherwise
    // the flag stays and the destructor leaves the group alone.
    if (owner_->removeVirtualGroup(group_))
        registered_ = false;
}

// ---- MVGroupRemoveCommand

MVGroupRemoveCommand::MVGroupRemoveCommand(MGroupEvent* owner, MEvent* event)
    : owner_(owner), group_(owner ? owner->findVirtualGroup(event) : nullptr)
{
}

MVGroupRemoveCommand::~MVGroupRemoveCommand()
{
    if (group_ && outside_)
        group_->release();
}

void MVGroupRemoveCommand::collectObjects(CmLinkedList*, CmLinkedList* events) { collectGroup(events, group_); }

void MVGroupRemoveCommand::execute()
{
    // The position has to be read before the removal, after which the owner can no longer tell it.
    // It is read anew on each run.
    index_ = owner_ ? owner_->indexOfVirtualGroup(group_) : -1;
    if (!group_ || !owner_ || !owner_->removeVirtualGroup(group_)) {
        setFlag(kChanged, false);
        return;
    }
    outside_ = true;
    notifyMembers(group_);
}

void MVGroupRemoveCommand::undo()
{
    // Does nothing unless an execute took the group out, so a failed removal cannot lead to a
    // second entry at the owner.
    if (!group_ || !owner_ || !outside_)
        return;
    // Back at its own place: the stored project and the group a member finds first are
    // those of before.
    owner_->addVirtualGroup(group_, index_);
    outside_ = false;
    notifyMembers(group_);
}

// ---- MVGroupExchangeCommand

MVGroupExchangeCommand::MVGroupExchangeCommand(MVirtualGroup* group, MEvent* member, std::vector<MEvent*> pieces)
    : group_(group), member_(member), pieces_(std::move(pieces))
{
    // The command holds its own references, so the member and the pieces survive while they are
    // out of the group.
    retainAll();
}

MVGroupExchangeCommand::MVGroupExchangeCommand(const MVGroupExchangeCommand& other)
    : MCommand(other), group_(other.group_), member_(other.member_), pieces_(other.pieces_), index_(other.index_)
{
    // A copy shares the objects and releases them in its own destructor, so it needs its own
    // references.
    retainAll();
}

MVGroupExchangeCommand::~MVGroupExchangeCommand()
{
    if (group_)
        group_->release();
    if (member_)
        member_->release();
    for (MEvent* piece : pieces_)
        piece->release();
}

void MVGroupExchangeCommand::retainAll() const
{
    if (group_)
        group_->retain();
    if (member_)
        member_->retain();
    for (MEvent* piece : pieces_)
        piece->retain();
}

void MVGroupExchangeCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, group_);
    commands::collect(events, member_);
    for (MEvent* piece : pieces_)
        commands::collect(events, piece);
}

void MVGroupExchangeCommand::execute()
{
    // -1 stands for "nothing exchanged". It also covers a missing group, so the calls below never
    // meet a null one.
    index_ = group_ && member_ ? group_->indexOfMember(member_) : -1;
    if (index_ < 0 || !group_->removeEvent(member_)) {
        index_ = -1;
        setFlag(kChanged, false);
        return;
    }
    // The pieces take the member's place in their order; `at` advances only for a piece that went
    // in, which leaves no gaps. In A, B, C, exchanging B for P and Q starts at 1 and gives A, P,
    // Q, C.
    int32_t at = index_;
    for (MEvent* piece : pieces_)
        if (group_->insertMemberAt(at, piece))
            ++at;
}

void MVGroupExchangeCommand::undo()
{
    if (index_ < 0)
        return;
    // The pieces go out first so that the recorded index fits again: A, P, Q, C becomes A, C, and
    // B returns at 1.
    for (MEvent* piece : pieces_)
        group_->removeEvent(piece);
    group_->insertMemberAt(index_, member_);
    // Marks the exchange as undone, so a repeated undo has no effect.
    index_ = -1;
}

void registerVGroupCommandClasses()
{
    registerClass<MVGroupCreateCommand>(MCommand::classRecord(), &createDefaultInstance<MVGroupCreateCommand>);
    registerClass<MVGroupRemoveCommand>(MCommand::classRecord(), &createDefaultInstance<MVGroupRemoveCommand>);
    registerClass<MVGroupExchangeCommand>(MCommand::classRecord(), &createDefaultInstance<MVGroupExchangeCommand>);
}

} // namespace lumetra
