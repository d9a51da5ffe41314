/*
 * Sends a single glue action for the object under the press and consumes the click with a null
 * manipulator.
 */
#include "editors/tracklist/tools/PGlueTool.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GViewer.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

GManipulator* PGlueTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    // A null viewer and empty space take the same way out: no object, no action and no
    // manipulator.
    CmObject* object = viewer ? viewer->getObjectAt(where) : nullptr;
    if (!object)
        return nullptr;
    auto* action = new GAction("Edit", "Glue");
    action->addAttribute("Object", object, false);
    action->addAttribute("Point", new UPoint(where), true);
    sendActionToView(viewer, action);
    action->release();
    // The view's answer is not looked at, so the press counts as consumed even if the view did
    // nothing with the action.
    return new GNullManipulator(true);
}

UCursor* PGlueTool::getCursor(const UPoint&) { return UCursor::getCursor(kCursorResource, nullptr); }

const char* PGlueTool::getTitle() const { return UTranslator::instance().translate("Glue"); }

void registerGlueToolClasses() { registerClass<PGlueTool>(GTool::classRecord(), &createDefaultInstance<PGlueTool>); }

} // namespace lumetra
