/*
 * Offers undo and redo over a base processor's stacks, limited to the actions a filter accepts.
 * Queries scan the base's stacks anew each time, so there is no second list to keep in step; undo
 * and redo both go through move, which shifts one action from one stack to the other. Changes of
 * the base arrive in update. The two meet in suppress_: move raises it before it makes the base
 * announce, and update uses it up.
 */
#include "framework/GFilteredActionProcessor.h"

#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"

namespace lumetra {

// The shared pointer made from the filter deletes it with the last view that shares it, so the
// caller must hand over a filter that nothing else owns.
GFilteredActionProcessor::GFilteredActionProcessor(GActionProcessor* base, GActionFilter* filter)
    : base_(base), filter_(filter)
{
    if (base_) {
        base_->retain();
        base_->addDependent(this);
    }
}

GFilteredActionProcessor::GFilteredActionProcessor(const GFilteredActionProcessor& other)
    : GActionProcessorBase(other), base_(other.base_), filter_(other.filter_), suppress_(other.suppress_)
{
    if (base_) {
        base_->retain();
        base_->addDependent(this);
    }
}

GFilteredActionProcessor::~GFilteredActionProcessor()
{
    if (base_) {
        // Unfollowing comes before the release, which may drop the last reference to the base.
        base_->removeDependent(this);
        base_->release();
    }
}

GAction* GFilteredActionProcessor::newestAccepted(GActionStack& stack) const
{
    if (!filter_)
        return nullptr;
    // The scan starts at index 0, the newest entry. With C (rejected), B and A (both accepted)
    // from the top down, the answer is B.
    for (int32_t i = 0; i < stack.getCount(); ++i)
        if (filter_->accept(stack.at(i)))
            return stack.at(i);
    return nullptr;
}

int32_t GFilteredActionProcessor::countAccepted(GActionStack& stack) const
{
    int32_t count = 0;
    if (filter_)
        for (int32_t i = 0; i < stack.getCount(); ++i)
            count += filter_->accept(stack.at(i)) ? 1 : 0;
    return count;
}

GAction* GFilteredActionProcessor::getUndoAction() { return base_ ? newestAccepted(base_->getUndoStack()) : nullptr; }
GAction* GFilteredActionProcessor::getRedoAction() { return base_ ? newestAccepted(base_->getRedoStack()) : nullptr; }

int32_t GFilteredActionProcessor::countUndoActions() const
{
    return base_ ? countAccepted(base_->getUndoStack()) : 0;
}

int32_t GFilteredActionProcessor::countRedoActions() const
{
    return base_ ? countAccepted(base_->getRedoStack()) : 0;
}

bool GFilteredActionProcessor::add(GAction* action)
{
    recordForMacro();
    // suppress_ is left alone here, so a change the base announces while adding is relayed by
    // update.
    const bool kept = base_ && base_->add(action);
    updateEditMenus();
    return kept;
}

void GFilteredActionProcessor::move(GActionStack& from, GActionStack& to, int32_t (GAction::*step)(), int32_t hint)
{
    if (!base_ || isLocked())
        return;
    GAction* action = newestAccepted(from);
    // take hands the stack's reference over, so the action survives the move.
    int32_t time = 0;
    if (!action || !from.take(action, &time))
        return;
    (action->*step)();
    // The action may come from below newer ones that the filter rejects; it lands on top of the
    // other stack with the time it had before.
    to.push(action, time);
    updateEditMenus();
    if (GApplicationHooks::get().getModeWord() == 1)
        base_->updateEditMenus();
    // The base's announcement also reaches this view. Without the flag, update would relay the
    // hint and the changed below would send it a second time.
    suppress_ = true;
    base_->changed(hint);
    // Without the echo (the base had no other way to reach us) the flag must not linger.
    suppress_ = false;
    changed(hint);
}

void GFilteredActionProcessor::undo()
{
    if (base_)
        move(base_->getUndoStack(), base_->getRedoStack(), &GAction::undo, kHintUndone);
}

void GFilteredActionProcessor::redo()
{
    if (base_)
        move(base_->getRedoStack(), base_->getUndoStack(), &GAction::redo, kHintRedone);
}

void GFilteredActionProcessor::clear()
{
    if (base_)
        base_->clear();
}

bool GFilteredActionProcessor::removeActionsFor(CmObject* object) { return base_ && base_->removeActionsFor(object); }
bool GFilteredActionProcessor::removeAction(GAction* action) { return base_ && base_->removeAction(action); }

GAction* GFilteredActionProcessor::findAction(GActionFilter& filter)
{
    return base_ ? base_->findAction(filter) : nullptr;
}

GAction* GFilteredActionProcessor::findTopAction(GActionFilter& filter)
{
    return base_ ? base_->findTopAction(filter) : nullptr;
}

void GFilteredActionProcessor::setLocked(bool lock)
{
    if (base_)
        base_->setLocked(lock);
}

bool GFilteredActionProcessor::isLocked() const { return base_ && base_->isLocked(); }

void GFilteredActionProcessor::setEnabled(bool enabled, bool updateMenus)
{
    if (base_)
        base_->setEnabled(enabled, updateMenus);
    // The view's own state is set as well, because update asks isEnabled before it relays.
    GActionProcessorBase::setEnabled(enabled, updateMenus);
}

void GFilteredActionProcessor::update(CmObject* sender, int32_t hint)
{
    if (!base_ || sender != base_)
        return;
    if (suppress_) {
        // One announcement is swallowed and the flag is down again, so the next change of the base
        // passes.
        suppress_ = false;
        return;
    }
    if (hint != -1 && isEnabled()) {
        updateEditMenus();
        changed(hint);
    }
}

void registerFilteredProcessorClass()
{
    registerClass<GFilteredActionProcessor>(GActionProcessorBase::classRecord(), nullptr);
}

} // namespace lumetra
