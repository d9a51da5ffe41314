/*
 * Changes a range selection and reverses the change by holding two detached copies of the range
 * and exchanging their roles on each execution. An execution searches for the view that shows the
 * event at that moment, copies one range into the view's own selection and swaps the pair. Undo is
 * therefore the same call as execute, and the runs must alternate strictly for the right range to
 * come up.
 */
#include "editors/eventframework/PRangeSelectionMoveCommand.h"

#include <utility>

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/object/FClass.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

// The first time view of the window showing the event that has a context on it.
MTimeView* findViewFor(MEvent* event)
{
    // A null at any step is passed down the chain, so a missing event, desktop, window or owner
    // all end in the one test of the controller.
    UDesktop* desktop = event ? UDesktop::getDesktop() : nullptr;
    UWindow* window = desktop ? desktop->findWindowForModel("UWindow", event) : nullptr;
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    auto* controller = owner ? dynamic_cast<GEditController*>(owner->getOwnerObject()) : nullptr;
    if (!controller)
        return nullptr;
    for (int32_t u = 0; u < controller->countUnits(); ++u) {
        GEditUnitController* unit = controller->getUnit(u);
        for (int32_t v = 0; v < unit->countSubControllers(); ++v) {
            auto* view = dynamic_cast<MTimeView*>(unit->getSubController(v));
            if (!view)
                continue;
            for (int32_t c = 0; c < view->countContexts(); ++c)
                if (view->contextAt(c)->getEvent() == event)
                    return view;
        }
    }
    return nullptr;
}

} // namespace

PRangeSelectionMoveCommand::PRangeSelectionMoveCommand(MEvent* event, PRangeSelection* before, PRangeSelection* after)
    : event_(event), apply_(after), other_(before)
{
}

PRangeSelectionMoveCommand::PRangeSelectionMoveCommand(const PRangeSelectionMoveCommand& other)
    : MCommand(other), event_(other.event_), apply_(other.apply_), other_(other.other_)
{
    // The initialisers copy only the pointers, and both destructors release them, so the copy
    // needs references of its own.
    if (apply_)
        apply_->retain();
    if (other_)
        other_->retain();
}

PRangeSelectionMoveCommand::~PRangeSelectionMoveCommand()
{
    if (apply_)
        apply_->release();
    if (other_)
        other_->release();
}

void PRangeSelectionMoveCommand::execute()
{
    if (MTimeView* view = apply_ ? findViewFor(event_) : nullptr) {
        if (auto* range = dynamic_cast<PRangeSelection*>(view->getSelection())) {
            // The view keeps its own range object and only the contents change. It is hidden while
            // it still has the old extent and shown again with the new one.
            view->hideSelection(range);
            range->copyFrom(*apply_);
            view->showSelection(range);
        }
    }
    // With A before and B after, the first run installs B, undo installs A and redo installs B
    // again. The swap stands outside the view test so that this order holds when no view was
    // found.
    std::swap(apply_, other_);
    // It never fails, and it always counts as a change: the range moved back and forth.
    setFlag(kChanged, true);
}

void registerRangeSelectionMoveCommandClass()
{
    registerClass<PRangeSelectionMoveCommand>(MCommand::classRecord(),
                                              &createDefaultInstance<PRangeSelectionMoveCommand>);
}

} // namespace lumetra
