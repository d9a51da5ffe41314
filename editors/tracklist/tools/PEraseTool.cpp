/*
 * Turns a press and the drag after it into executed delete actions that end up in a single undo
 * step. mouseDown() creates the manipulator, and track() runs the gesture: it finds objects by
 * point or rectangle and passes them to erase(), which lets the view prepare an action and then
 * has the action's target execute it. The reversible actions gather in deleteMacro_, which track()
 * gives to the action processor at the end. The deletions have already happened by then, so the
 * macro is there for undo and not to carry them out.
 */
#include "editors/tracklist/tools/PEraseTool.h"

#include "editors/tracklist/tools/EditToolSupport.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GViewer.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

// --- PEraseTool ----------------------------------------------------------------------------

GManipulator* PEraseTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    return viewer ? new PEarseManipulator(viewer, where) : nullptr;
}

UCursor* PEraseTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

const char* PEraseTool::getTitle() const { return UTranslator::instance().translate("Erase"); }

// --- PEarseManipulator ---------------------------------------------------------------------

PEarseManipulator::PEarseManipulator(GViewer* view, const UPoint& point) : GManipulator(view, point, 0) {}

PEarseManipulator::PEarseManipulator(const PEarseManipulator& other) : GManipulator(other) {}

PEarseManipulator::~PEarseManipulator()
{
    if (deleteMacro_)
        deleteMacro_->release();
}

// Works in two stages: the view sees the action first, and the target found on it afterwards is
// told to execute it. An action left without a target is dropped, and nothing is recorded for it.
void PEarseManipulator::erase(CmObject* object)
{
    auto* action = new GAction("Edit", "Delete");
    action->addAttribute("Object", object, false);
    sendActionToView(getView(), action);
    CmObject* target = action->getTarget();
    if (!target) {
        action->release();
        return;
    }
    FMessage execute(kActionExecute);
    execute.setObject("Action", action, 0);
    offerMessage(target, &execute);
    // This is asked after execution. A deletion that cannot be undone stays done but is kept out
    // of the macro.
    if (!action->isReversible()) {
        action->release();
        return;
    }
    // The macro is made on the first reversible deletion, so a gesture that deletes nothing leaves
    // no empty undo step.
    if (!deleteMacro_) {
        deleteMacro_ = new GAction("Edit", "Delete");
        deleteMacro_->setDescription(UTranslator::instance().translate("Delete"));
        deleteMacro_->setReversible(true);
    }
    // The action is not released on this path, unlike on the two early returns above.
    deleteMacro_->addSubAction(action);
}

void PEarseManipulator::eraseInRect(const URect& rect)
{
    CmLinkedList found;
    if (!getView()->collectObjectsInRect(rect, found))
        return;
    // The deletions change what the view holds: the objects were taken first.
    for (int32_t i = 0, n = found.getCount(); i < n; ++i)
        erase(found.at(i));
}

bool PEarseManipulator::track()
{
    GViewer* view = getView();
    if (!view)
        return false;
    const UPoint start = getStartPoint();
    bool drag = true;
    if (CmObject* object = view->getObjectAt(start)) {
        if (edittools::isVariantActive(PEraseTool::kModifierGroup, PEraseTool::kDeleteLater)) {
            // The strip is one pixel high and starts at the click, so it meets the clicked object
            // too and no separate erase() is needed for it.
            eraseInRect(URect(start.x, start.y, kRowEnd, start.y + 1));
            drag = false;
        } else {
            erase(object);
            // Pending updates are processed here so that the first deletion can show before the
            // drag loop begins.
            if (UController* controller = UController::getController())
                controller->processUpdates();
        }
    }
    if (drag) {
        URect visible;
        view->getVisibleRect(visible);
        UPoint previous = start;
        UPoint mouse = start;
        while (nextPass(mouse)) {
            const UPoint point = edittools::clipTo(mouse, visible);
            if (point == previous)
                continue;
            // The rectangle reaches back to the last point, so objects that a fast pointer jumped
            // across are found too. On a diagonal move it is the whole box between the two points.
            eraseInRect(edittools::spanOf(previous, point));
            previous = point;
        }
    }
    if (deleteMacro_) {
        if (GEditController* editor = view->getEditController())
            if (GActionProcessorBase* processor = editor->getActionProcessor())
                processor->add(deleteMacro_);
        deleteMacro_->release();
        // Clearing the pointer keeps the destructor from releasing the macro a second time.
        deleteMacro_ = nullptr;
    }
    return true;
}

void registerEraseToolClasses()
{
    registerClass<PEraseTool>(GTool::classRecord(), &createDefaultInstance<PEraseTool>);
}

bool startEraseTool()
{
    edittools::addModifierDefault(PEraseTool::kModifierGroup, PEraseTool::kDeleteLater, 2);
    return true;
}

void registerEraseToolHooks() { static FInitializer start(&startEraseTool, "PEarseTool"); }

} // namespace lumetra
