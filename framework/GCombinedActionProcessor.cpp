/*
 * Keeps two stacks, one for undo and one for redo, whose entries are member processors and not
 * actions: an entry means "this member has the next step". The members hold the actions and do the
 * work. Adding, undoing and redoing go to a member, and the member's announcement comes back
 * through update(), which pushes or moves the entries. A processor must therefore be added with
 * addProcessor() before its actions can take part in the common order.
 */
#include "framework/GCombinedActionProcessor.h"

#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"

#include <vector>

namespace lumetra {

// Shared mode is what makes the list retain its members; addProcessor() makes no retain call of
// its own.
GCombinedActionProcessor::GCombinedActionProcessor() { members_.setOwnershipMode(CmContainer::kModeShared); }

GCombinedActionProcessor::GCombinedActionProcessor(const GCombinedActionProcessor& other)
    : GActionProcessorBase(other), members_(other.members_), undoOrder_(other.undoOrder_),
      redoOrder_(other.redoOrder_), current_(other.current_)
{
}

GCombinedActionProcessor::~GCombinedActionProcessor()
{
    // The `&& false` discards the answer so that the walk reaches each member. It has to run
    // before the list lets go of them, as that may be a member's last reference.
    forEachMember([this](GActionProcessorBase* member) { return member->removeDependent(this) && false; });
    undoOrder_.removeAll();
    redoOrder_.removeAll();
    members_.removeAll();
}

// The function returns true to stop the walk and false to go on to the next member.
template <class Function>
void GCombinedActionProcessor::forEachMember(Function function) const
{
    // A snapshot, so that a member's answer may change the list.
    std::vector<GActionProcessorBase*> members;
    CmIterator* it = members_.newIterator();
    while (CmObject* element = it->next())
        members.push_back(static_cast<GActionProcessorBase*>(element));
    delete it;
    for (GActionProcessorBase* member : members)
        if (function(member))
            break;
}

void GCombinedActionProcessor::addProcessor(GActionProcessorBase* processor)
{
    if (!processor)
        return;
    // From here on the member's changes arrive in update(), which ignores senders missing from the
    // list.
    processor->addDependent(this);
    members_.addLast(processor);
}

bool GCombinedActionProcessor::add(GAction* action)
{
    recordForMacro();
    // No entry is pushed here; that happens when the receiving processor announces kHintAdded. If
    // the receiver is not a member, as the global processor may not be, the action stays out of
    // this history.
    if (current_)
        return current_->add(action);
    GActionProcessorBase* global = GApplicationHooks::get().getGlobalActionProcessor();
    return global && global->add(action);
}

void GCombinedActionProcessor::step(CmStack& order, bool undoing)
{
    // An entry can outlive its member's actions (trimmed or removed there without a word
    // to us); such entries are dropped so that the next member gets its turn.
    while (auto* member = static_cast<GActionProcessorBase*>(order.top())) {
        // The member is asked first, because a step on a member with nothing left would use up the
        // user's command without effect. With A below B on the stack and B empty, B is popped and
        // A is undone.
        if (undoing ? member->getUndoAction() : member->getRedoAction()) {
            if (undoing)
                member->undo();
            else
                member->redo();
            // The entry is left in place: the member's kHintUndone or kHintRedone makes update()
            // move it to the other order.
            return;
        }
        order.pop();
    }
}

void GCombinedActionProcessor::undo() { step(undoOrder_, true); }
void GCombinedActionProcessor::redo() { step(redoOrder_, false); }

void GCombinedActionProcessor::clear()
{
    forEachMember([](GActionProcessorBase* member) {
        member->clear();
        return false;
    });
    undoOrder_.removeAll();
    redoOrder_.removeAll();
}

bool GCombinedActionProcessor::removeActionsFor(CmObject* object)
{
    bool removed = false;
    forEachMember([&](GActionProcessorBase* member) {
        // The call stands before the `||` so that it is made for each member, even after one has
        // already removed something.
        removed = member->removeActionsFor(object) || removed;
        return false;
    });
    return removed;
}

bool GCombinedActionProcessor::removeAction(GAction* action)
{
    bool removed = false;
    // The assignment is also the returned value, so the walk ends at the first member that had the
    // action.
    forEachMember([&](GActionProcessorBase* member) { return removed = member->removeAction(action); });
    return removed;
}

GAction* GCombinedActionProcessor::findAction(GActionFilter& filter)
{
    GAction* found = nullptr;
    // Members are asked in list order, not in undo order, and the first match ends the walk.
    forEachMember([&](GActionProcessorBase* member) { return (found = member->findAction(filter)) != nullptr; });
    return found;
}

GAction* GCombinedActionProcessor::findTopAction(GActionFilter& filter)
{
    GAction* found = nullptr;
    forEachMember([&](GActionProcessorBase* member) { return (found = member->findTopAction(filter)) != nullptr; });
    return found;
}

GAction* GCombinedActionProcessor::getUndoAction()
{
    auto* member = static_cast<GActionProcessorBase*>(undoOrder_.top());
    return member ? member->getUndoAction() : nullptr;
}

GAction* GCombinedActionProcessor::getRedoAction()
{
    auto* member = static_cast<GActionProcessorBase*>(redoOrder_.top());
    return member ? member->getRedoAction() : nullptr;
}

void GCombinedActionProcessor::setLocked(bool lock)
{
    forEachMember([lock](GActionProcessorBase* member) {
        member->setLocked(lock);
        return false;
    });
}

bool GCombinedActionProcessor::isLocked() const
{
    bool locked = false;
    // One locked member is enough to answer true; without members the answer is false.
    forEachMember([&](GActionProcessorBase* member) { return locked = member->isLocked(); });
    return locked;
}

void GCombinedActionProcessor::setEnabled(bool enabled, bool updateMenus)
{
    forEachMember([&](GActionProcessorBase* member) {
        member->setEnabled(enabled, updateMenus);
        return false;
    });
    GActionProcessorBase::setEnabled(enabled, updateMenus);
}

void GCombinedActionProcessor::removeAllOf(CmStack& order, CmObject* member)
{
    // Each call takes out one entry, and the loop ends when none is left to remove.
    while (order.remove(member)) {
    }
}

void GCombinedActionProcessor::trimTo(CmStack& order, CmObject* member, int32_t depth)
{
    std::vector<int32_t> positions;
    int32_t index = 0;
    CmIterator* it = order.newIterator();
    while (CmObject* element = it->next()) {
        if (element == member)
            positions.push_back(index);
        ++index;
    }
    delete it;
    // From the bottom up, so that the indexes above stay valid.
    for (int32_t i = int32_t(positions.size()) - 1; i >= depth && i >= 0; --i)
        order.removeAt(positions[size_t(i)]);
}

void GCombinedActionProcessor::update(CmObject* sender, int32_t hint)
{
    // The class test makes the cast below valid, and the membership test keeps strangers out of
    // the orders.
    if (!sender || !sender->isA("GActionProcessorBase") || !members_.containsIdentical(sender))
        return;
    auto* member = static_cast<GActionProcessorBase*>(sender);
    switch (hint) {
    case kHintAdded:
        // A new action in one member empties the redo order for all members, since the steps
        // waiting there belong to a history that has now branched off.
        redoOrder_.removeAll();
        undoOrder_.push(member);
        updateEditMenus();
        break;
    case kHintUndone:
        redoOrder_.push(member);
        // Only one entry moves, as the member took back one action; its other entries stay for
        // later steps.
        undoOrder_.remove(member);
        if (isEnabled())
            updateEditMenus();
        break;
    case kHintRedone:
        undoOrder_.push(member);
        redoOrder_.remove(member);
        if (isEnabled())
            updateEditMenus();
        break;
    case kHintCleared:
        removeAllOf(undoOrder_, member);
        removeAllOf(redoOrder_, member);
        if (isEnabled())
            updateEditMenus();
        break;
    case kHintRemoved:
        // Removals are not itemised; the member's deepest entries go.
        trimTo(undoOrder_, member, member->countUndoActions());
        // The member's own counts are the measure: with three entries here and one redo action
        // left there, two entries go.
        trimTo(redoOrder_, member, member->countRedoActions());
        break;
    default:
        break;
    }
}

void registerCombinedProcessorClass()
{
    registerClass<GCombinedActionProcessor>(GActionProcessorBase::classRecord(),
                                            &createDefaultInstance<GCombinedActionProcessor>);
}

} // namespace lumetra
