/*
 * Answers each press in a view with a new GLineManipulator, which runs the drag, and looks up the
 * cursor and the translated title on request.
 */
#include "framework/editors/GLineTool.h"

#include "foundation/text/UTranslator.h"
#include "framework/editors/GManipulator.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

GManipulator* GLineTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    return viewer ? new GLineManipulator(viewer, where) : nullptr;
}

UCursor* GLineTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

const char* GLineTool::getTitle() const { return UTranslator::instance().translate("Line"); }

} // namespace lumetra
