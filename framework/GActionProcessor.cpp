/*
 * Keeps performed actions so that they can be undone and redone. The base class executes an action
 * and offers it to add, which stores nothing there; GActionProcessor overrides add to push onto an
 * undo stack, and undo and redo move actions between that stack and a second one. While a macro
 * action is set, new actions go into the macro instead. The undo limit, the macro and the recorded
 * processor are shared by all processors. Changes are reported through hints and a posted menu
 * update.
 */
#include "framework/GActionProcessor.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GActionStackDialog.h"
#include "framework/GApplicationHooks.h"
#include "platform/ui/TickClock.h"

namespace lumetra {

namespace {
constexpr const char* kUpdateEditMenus = "UpdateEditMenus";

// A value of -1 means no limit, and 0 means that no undo steps are kept.
int32_t maxUndo = -1;
GAction* macroAction = nullptr;
// The first processor that recorded into the macro. It is not retained, so the destructor clears
// it.
GActionProcessorBase* recordedProcessor = nullptr;
} // namespace

// ---- GActionProcessorBase

GActionProcessorBase::GActionProcessorBase(const GActionProcessorBase& other)
    : FShared(other), flags_(other.flags_), lockCount_(other.lockCount_)
{
}

GActionProcessorBase::~GActionProcessorBase()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // A macro must not hand its actions to a processor that is gone.
    if (recordedProcessor == this)
        recordedProcessor = nullptr;
    GApplicationHooks& hooks = GApplicationHooks::get();
    // The hooks must not keep pointing at a destroyed processor as the current one; the global
    // processor is exempt from this reset.
    if (!hooks.isGlobalActionProcessor(this) && hooks.isCurrentActionProcessor(this))
        hooks.setActionProcessor(nullptr);
}

bool GActionProcessorBase::perform(GAction* action)
{
    if (!action)
        return false;
    // Executing comes first because it can make the action reversible, which add requires. A false
    // result therefore does not mean that nothing ran, only that the action was not kept.
    action->execute();
    return add(action);
}

bool GActionProcessorBase::add(GAction*) { return false; }
bool GActionProcessorBase::removeActionsFor(CmObject*) { return false; }
bool GActionProcessorBase::removeAction(GAction*) { return false; }
GAction* GActionProcessorBase::findAction(GActionFilter&) { return nullptr; }
GAction* GActionProcessorBase::findTopAction(GActionFilter&) { return nullptr; }

void GActionProcessorBase::setLocked(bool lock)
{
    // Locks nest, and calls must be paired: after two locks the first unlock changes only the
    // count. The menus are refreshed just when the count goes from 0 to 1 or back to 0.
    if (lock) {
        if (++lockCount_ == 1)
            updateEditMenus();
    } else {
        if (--lockCount_ == 0)
            updateEditMenus();
    }
}

void GActionProcessorBase::setEnabled(bool enabled, bool updateMenus)
{
    if (enabled == isEnabled())
        return;
    flags_ = enabled ? (flags_ | kEnabled) : (flags_ & ~kEnabled);
    if (!enabled)
        return;
    if (updateMenus)
        updateEditMenus();
    // Removals made while disabled were not announced, so enabling sends that hint now. It is sent
    // even when updateMenus is false, which holds back only the menu update.
    changed(kHintRemoved);
}

void GActionProcessorBase::updateEditMenus()
{
    CmObject* application = GApplicationHooks::get().getApplication();
    FMessenger* messenger = FMessenger::getMessenger();
    if (!application || !messenger)
        return;
    auto* message = new FMessage(kUpdateEditMenus);
    // Cancelling the earlier message first keeps a burst of edits from queuing one menu update for
    // each edit.
    messenger->cancelPosted(application, message);
    messenger->post(application, message);
}

int32_t GActionProcessorBase::getMaxUndo() { return maxUndo; }
void GActionProcessorBase::setMaxUndo(int32_t count) { maxUndo = count; }
GAction* GActionProcessorBase::getMacroAction() { return macroAction; }
void GActionProcessorBase::setMacroAction(GAction* macro) { macroAction = macro; }
GActionProcessorBase* GActionProcessorBase::getRecordedProcessor() { return recordedProcessor; }
void GActionProcessorBase::setRecordedProcessor(GActionProcessorBase* processor) { recordedProcessor = processor; }

bool GActionProcessorBase::recordForMacro()
{
    if (!macroAction)
        return false;
    // Only the first processor is remembered; others that record into the same macro leave it
    // unchanged.
    if (!recordedProcessor)
        recordedProcessor = this;
    return true;
}

int32_t GActionProcessorBase::currentMilliseconds()
{
    // The 32-bit tick count is widened by counting its wraps, so that ticks * 1000 never
    // overflows; the result wraps in 32 bits like any millisecond counter. Main thread.
    static uint32_t lastTicks = 0;
    static uint64_t wraps = 0;
    const uint32_t ticks = ui::TickCount();
    // A true wrap makes a huge step back, such as from 0xFFFFFFFF to 5. A small step back, such as
    // from 100 to 99, must not count, or the time would jump by a whole 32-bit range.
    if (ticks < lastTicks && lastTicks - ticks > 0x80000000u)
        ++wraps;
    lastTicks = ticks;
    // With sixty ticks to a second, 90 ticks give 1500 milliseconds.
    const uint64_t wide = (wraps << 32) | ticks;
    return static_cast<int32_t>(static_cast<uint32_t>(wide * 1000 / 60));
}

// ---- GActionProcessor

GActionProcessor::GActionProcessor(const GActionProcessor& other)
    : GActionProcessorBase(other), undoStack_(other.undoStack_), redoStack_(other.redoStack_),
      lastAddTime_(other.lastAddTime_)
{
}

GActionProcessor::~GActionProcessor() = default;

bool GActionProcessor::add(GAction* action)
{
    if (!action || !action->isReversible())
        return false;
    // This reference is the one the macro or the undo stack takes over. Each path that stores the
    // action in neither must release it; the caller's own reference is untouched.
    action->retain();
    if (GAction* macro = getMacroAction()) {
        // During a macro the stacks, their limit and the hints are left alone, because the macro
        // as a whole is the step to be kept.
        macro->addSubAction(action);
        recordForMacro();
        return true;
    }
    const int32_t now = currentMilliseconds();
    // A join only while nothing waits to be redone: a redo after it would bring back a
    // step over the joined edit. The window runs from the undo top's own time.
    GAction* previous = redoStack_.isEmpty() ? undoStack_.top() : nullptr;
    // Subtracting as unsigned keeps the difference right when the counter wraps: from 0xFFFFFFF0
    // to 0x10 is 32 milliseconds. Actions with sub-actions or without a target are never joined,
    // as the question goes to one target about one edit.
    if (previous &&
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(undoStack_.topTime())) <
            kJoinMilliseconds &&
        action->getTarget() && action->countSubActions(false) == 0) {
        auto* unite = new FMessage("UniteActions");
        unite->setObject("Action", action, 0);
        unite->setObject("PrevAction", previous, 0);
        const int32_t answer = offerMessage(action->getTarget(), unite);
        unite->release();
        // The answer 1 says that the target has merged this edit into the previous action, so the
        // new action is no longer needed as a step of its own.
        if (answer == 1) {
            // Moving the time forward lets a steady run of edits keep joining, as each is measured
            // from the one before it and not from the first.
            undoStack_.setTopTime(now);
            lastAddTime_ = now;
            action->release();
            return true;
        }
    }
    lastAddTime_ = now;
    // The undone steps belong to a state that the new edit has replaced, so they can no longer be
    // redone.
    redoStack_.removeAll();
    const int32_t max = getMaxUndo();
    // Room is made before the push: with a limit of 3 and three steps stored, the oldest goes and
    // the count is 3 again. The loop also catches up after the limit was lowered, for example from
    // 10 to 3.
    while (max != -1 && !undoStack_.isEmpty() && undoStack_.getCount() >= max)
        undoStack_.dropBottom();
    // With a limit of 0 the loop above has emptied the stack. The action is released, yet the call
    // still reports success, since the edit itself took place.
    if (max != 0)
        undoStack_.push(action, now);
    else
        action->release();
    if (isEnabled())
        updateEditMenus();
    changed(kHintAdded);
    return true;
}

void GActionProcessor::move(GActionStack& from, GActionStack& to, int32_t (GAction::*step)(), int32_t hint)
{
    if (isLocked() || from.isEmpty())
        return;
    int32_t time = 0;
    // The popped reference is handed on by the push below. The step keeps its old time, so undoing
    // and redoing it does not reopen the window for joining.
    GAction* action = from.pop(&time);
    (action->*step)();
    to.push(action, time);
    if (isEnabled())
        updateEditMenus();
    // The hint comes last, when the action is already on its new stack and observers can read both
    // stacks in their final state.
    changed(hint);
}

void GActionProcessor::undo() { move(undoStack_, redoStack_, &GAction::undo, kHintUndone); }
void GActionProcessor::redo() { move(redoStack_, undoStack_, &GAction::redo, kHintRedone); }

void GActionProcessor::clear()
{
    undoStack_.removeAll();
    redoStack_.removeAll();
    changed(kHintCleared);
}

void GActionProcessor::announceRemoval()
{
    if (!isEnabled())
        return;
    updateEditMenus();
    changed(kHintRemoved);
}

bool GActionProcessor::removeActionsFor(CmObject* object)
{
    auto refers = [object](GAction* action) { return action->refersTo(object); };
    // A whole top-level action goes even if only a nested sub-action refers to the object, whereas
    // removeAction can take out a single sub-action. The result is true even when nothing matched.
    const int32_t removed = undoStack_.removeIf(refers) + redoStack_.removeIf(refers);
    if (removed > 0)
        announceRemoval();
    return true;
}

bool GActionProcessor::removeFrom(GActionStack& stack, GAction* action)
{
    for (int32_t i = 0; i < stack.getCount(); ++i) {
        GAction* stacked = stack.at(i);
        if (stacked == action)
            return stack.remove(stacked);
        if (stacked->removeSubAction(action)) {
            // removeSubAction leaves the stacked action itself in place, so it is dropped here
            // when nothing in it has a target any more. Returning at once means the shifted
            // indexes are not used again.
            if (!stacked->hasTarget())
                stack.remove(stacked);
            return true;
        }
    }
    return false;
}

bool GActionProcessor::removeAction(GAction* action)
{
    if (!action)
        return false;
    // The redo stack is searched only if the undo stack did not contain the action.
    const bool found = removeFrom(undoStack_, action) || removeFrom(redoStack_, action);
    if (found)
        announceRemoval();
    return found;
}

GAction* GActionProcessor::search(GActionStack& stack, GActionFilter& filter, bool topLevel)
{
    for (int32_t i = 0; i < stack.getCount(); ++i) {
        GAction* stacked = stack.at(i);
        if (filter.accept(stacked))
            return stacked;
        if (GAction* sub = stacked->findSubAction(filter))
            return topLevel ? stacked : sub;
    }
    return nullptr;
}

GAction* GActionProcessor::findAction(GActionFilter& filter)
{
    GAction* found = search(undoStack_, filter, false);
    return found ? found : search(redoStack_, filter, false);
}

GAction* GActionProcessor::findTopAction(GActionFilter& filter)
{
    GAction* found = search(undoStack_, filter, true);
    return found ? found : search(redoStack_, filter, true);
}

bool GActionProcessor::showHistory()
{
    if (undoStack_.isEmpty() && redoStack_.isEmpty())
        return false;
    // The dialog works on the live stacks, not on copies, so this processor has to exist for as
    // long as it runs.
    auto* dialog = new GActionStackDialog(this, &undoStack_, &redoStack_);
    dialog->runModal();
    dialog->release();
    return true;
}

void registerActionProcessorClasses()
{
    // The base is registered first because its class record is passed on as the parent of
    // GActionProcessor.
    const FClass& base = registerClass<GActionProcessorBase>(FShared::classRecord(),
                                                             &createDefaultInstance<GActionProcessorBase>);
    registerClass<GActionProcessor>(&base, &createDefaultInstance<GActionProcessor>);
}

} // namespace lumetra
