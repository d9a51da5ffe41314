#include "framework/trees/GTreeCommand.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/trees/GTree.h"

#include <vector>

namespace lumetra {

namespace {
GActionProcessorBase* globalProcessor() { return GApplicationHooks::get().getGlobalActionProcessor(); }
} // namespace

// ---------------------------------------------------------------- GTreeCommand

GTreeCommand::GTreeCommand(GTree* tree, GActionProcessorBase* processor)
    : tree_(tree), processor_(processor ? processor : globalProcessor())
{
}

void GTreeCommand::announce()
{
    if (tree_)
        tree_->deferChanged(1);
}

bool GTreeCommand::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kActionExecute)) {
        execute();
        if (reversible_)
            if (CmObject* action = message->getObject("Action"); action && action->isA("GAction"))
                static_cast<GAction*>(action)->setReversible(true);
        state_ = kStateDone;
        return true;
    }
    if (message->isID(kActionUndo)) {
        undo();
        state_ = kStateUndone;
        return true;
    }
    if (message->isID(kActionRedo)) {
        redo();
        state_ = kStateDone;
        return true;
    }
    if (message->is("TestAffected"))
        return isAffected(message->getObject("Object"));
    return false;
}

GAction* GTreeCommand::makeAction(const char* description, GAction* action)
{
    if (!action)
        action = new GAction("Edit", "Command");
    action->addAttribute("TreeCommand", this, true);
    action->setDescription(description);
    action->setTarget(this);
    return action;
}

bool GTreeCommand::perform(const char* description, GActionProcessorBase* processor)
{
    if (processor)
        processor_ = processor;
    GAction* action = makeAction(description);
    const bool kept = processor_ ? processor_->perform(action) : (action->execute(), false);
    action->release();
    return kept;
}

bool GTreeCommand::performAs(GAction* action, const char* description, GActionProcessorBase* processor)
{
    if (!action)
        return false;
    if (processor)
        processor_ = processor;
    makeAction(description, action);
    return processor_ ? processor_->perform(action) : (action->execute(), false);
}

// ---------------------------------------------------------------- GTreeMacroCommand

GTreeMacroCommand::GTreeMacroCommand(GTree* tree) : GTreeCommand(tree)
{
    members_.setOwnershipMode(CmContainer::kModeOwned);
}

GTreeMacroCommand::GTreeMacroCommand(const GTreeMacroCommand& other) : GTreeCommand(other), members_(other.members_)
{
}

namespace {
std::vector<GTreeCommand*> membersOf(const CmLinkedList& list)
{
    std::vector<GTreeCommand*> members;
    CmIterator* it = list.newIterator();
    while (CmObject* object = it->next())
        members.push_back(static_cast<GTreeCommand*>(object));
    delete it;
    return members;
}
} // namespace

void GTreeMacroCommand::execute()
{
    for (GTreeCommand* member : membersOf(members_)) {
        member->execute();
        member->setState(kStateDone);
        if (!member->isReversible())
            members_.removeObject(member); // releases it
    }
    if (members_.isEmpty())
        reversible_ = false;
}

void GTreeMacroCommand::undo()
{
    const std::vector<GTreeCommand*> members = membersOf(members_);
    for (auto at = members.rbegin(); at != members.rend(); ++at) {
        (*at)->undo();
        (*at)->setState(kStateUndone);
    }
}

void GTreeMacroCommand::redo()
{
    for (GTreeCommand* member : membersOf(members_)) {
        member->redo();
        member->setState(kStateDone);
    }
}

bool GTreeMacroCommand::isAffected(CmObject* object)
{
    for (GTreeCommand* member : membersOf(members_))
        if (member->isAffected(object))
            return true;
    return false;
}

// ---------------------------------------------------------------- GTreeInsertCommand

GTreeInsertCommand::GTreeInsertCommand(GTree* tree, GTreeEntry* parent, CmObject* object, const char* name)
    : GTreeCommand(tree), parent_(parent), object_(object), name_(name)
{
}

GTreeInsertCommand::~GTreeInsertCommand()
{
    if (holding_)
        inserted_->release();
}

void GTreeInsertCommand::execute()
{
    if (!tree_ || !parent_)
        return;
    if (parent_->hasFlag(GTreeEntry::kFetched))
        reversible_ = false;
    if (object_ && object_->isTypeOf("GTreeEntry")) {
        auto* entry = static_cast<GTreeEntry*>(object_);
        inserted_ = tree_->attachEntry(parent_, entry) ? entry : nullptr;
    } else {
        inserted_ = tree_->insertEntry(parent_, object_, name_.isEmpty() ? nullptr : name_.text());
    }
    holding_ = false;
    tree_->setExpanded(parent_, true);
    announce();
}

void GTreeInsertCommand::undo()
{
    if (!inserted_ || holding_)
        return;
    inserted_->retain();
    if (tree_->removeEntry(inserted_)) {
        holding_ = true;
    } else {
        inserted_->release(); // still in the tree: the list keeps its reference
    }
    announce();
}

void GTreeInsertCommand::redo()
{
    if (!inserted_ || !holding_)
        return;
    if (tree_->attachEntry(parent_, inserted_))
        holding_ = false;
    announce();
}

bool GTreeInsertCommand::isAffected(CmObject* object)
{
    if (!object)
        return false;
    if (inserted_ && (object == inserted_ || object == inserted_->getDataObject()))
        return true;
    return object == object_ || object == parent_ || (parent_ && object == parent_->getDataObject());
}

// ---------------------------------------------------------------- GTreeRemoveCommand

GTreeRemoveCommand::GTreeRemoveCommand(GTree* tree, GTreeEntry* entry) : GTreeCommand(tree), entry_(entry) {}

GTreeRemoveCommand::~GTreeRemoveCommand()
{
    if (holding_)
        entry_->release();
}

void GTreeRemoveCommand::execute()
{
    if (!tree_ || !entry_ || holding_)
        return;
    entry_->retain();
    parent_ = entry_->getParent();
    if (parent_ && parent_->hasFlag(GTreeEntry::kFetched))
        reversible_ = false;
    if (!tree_->removeEntry(entry_)) {
        // Refused: the tree keeps the entry, and there is nothing to undo.
        entry_->release();
        reversible_ = false;
        return;
    }
    holding_ = true;
    announce();
}

void GTreeRemoveCommand::undo()
{
    if (!holding_ || !parent_)
        return;
    if (tree_->attachEntry(parent_, entry_))
        holding_ = false; // the parent's list took over the command's reference
    announce();
}

bool GTreeRemoveCommand::isAffected(CmObject* object)
{
    return object && entry_ && (object == entry_ || object == entry_->getDataObject());
}

// ---------------------------------------------------------------- GTreeMoveCommand

GTreeMoveCommand::GTreeMoveCommand(GTree* tree, GTreeEntry* entry, GTreeEntry* target)
    : GTreeCommand(tree), entry_(entry), target_(target)
{
}

void GTreeMoveCommand::execute()
{
    if (!tree_ || !entry_ || !target_ || !entry_->getParent())
        return;
    GTreeEntry* old = entry_->getParent();
    if (old->hasFlag(GTreeEntry::kFetched))
        reversible_ = false;
    if (!tree_->moveEntry(entry_, target_)) {
        // Nothing moved: executing again must not swap the direction.
        reversible_ = false;
        return;
    }
    target_ = old;
    if (!old->hasChildren())
        old->clearFlags(GTreeEntry::kExpanded | GTreeEntry::kOpen);
    announce();
}

bool GTreeMoveCommand::isAffected(CmObject* object)
{
    if (!object)
        return false;
    if (entry_ && (object == entry_ || object == entry_->getDataObject()))
        return true;
    return target_ && (object == target_ || object == target_->getDataObject());
}

void registerTreeCommandClasses()
{
    registerClass<GTreeCommand>(FShared::classRecord(), nullptr, 0);
    registerClass<GTreeMacroCommand>(GTreeCommand::classRecord(), &createDefaultInstance<GTreeMacroCommand>, 0);
    registerClass<GTreeInsertCommand>(GTreeCommand::classRecord(), &createDefaultInstance<GTreeInsertCommand>, 0);
    registerClass<GTreeRemoveCommand>(GTreeCommand::classRecord(), &createDefaultInstance<GTreeRemoveCommand>, 0);
    registerClass<GTreeMoveCommand>(GTreeCommand::classRecord(), &createDefaultInstance<GTreeMoveCommand>, 0);
}

} // namespace lumetra
