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
    if (group_ && !registered_)
        group_->release();
}

void MVGroupCreateCommand::collectObjects(CmLinkedList*, CmLinkedList* events) { collectGroup(events, group_); }

void MVGroupCreateCommand::addEvent(MEvent* event)
{
    if (event && std::find(members_.begin(), members_.end(), event) == members_.end())
        members_.push_back(event);
}

void MVGroupCreateCommand::execute()
{
    if (!owner_) {
        setFlag(kChanged, false);
        return;
    }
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
    registered_ = true;
    if (MVirtualGroup* node = group_->getGroup())
        for (MEvent* event : members_)
            node->addEvent(event);
    members_.clear();
    notifyMembers(group_);
}

void MVGroupCreateCommand::undo()
{
    if (!group_ || !owner_)
        return;
    notifyMembers(group_);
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
    if (!group_ || !owner_ || !outside_)
        return;
    // Back at its own place: the stored project and the group a member finds first are
    // those of before.
    owner_->addVirtualGroup(group_, index_);
    outside_ = false;
    notifyMembers(group_);
}

void registerVGroupCommandClasses()
{
    registerClass<MVGroupCreateCommand>(MCommand::classRecord(), &createDefaultInstance<MVGroupCreateCommand>);
    registerClass<MVGroupRemoveCommand>(MCommand::classRecord(), &createDefaultInstance<MVGroupRemoveCommand>);
}

} // namespace lumetra
