/*
 * Implements the stroke tool, the test for tools that draw in lanes, and the class registration of
 * the stroke and curve tools. A press in a drum display starts a PStrokeManipulator that handles
 * the drag, while in lanes the tool is only recognised by drawsInLanes.
 */
#include "editors/midi/PMidiEditTools.h"

#include <cstring>

#include "editors/midi/PDrumViewer.h"
#include "editors/midi/PStrokeManipulator.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

namespace {
UTranslatedString gStroke{"Stroke"};
}

GManipulator* PStrokeTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    auto* drums = dynamic_cast<PDrumViewer*>(viewer);
    return drums ? new PStrokeManipulator(drums, where) : nullptr;
}

UCursor* PStrokeTool::getCursor(const UPoint&)
{
    UIDescription* description = UIDescription::getCurrent();
    // Without a current skin description or a matching cursor the result is nullptr, and no
    // reference is taken.
    UCursor* cursor = description ? description->getCursor("curStroke") : nullptr;
    if (cursor)
        cursor->retain();
    return cursor;
}

UBitmap* PStrokeTool::getIcon() const { return findEditorBitmap("bmStrokeIcon"); }

const char* PStrokeTool::getTitle() const { return gStroke.getText(); }

bool drawsInLanes(const GTool* tool)
{
    if (!tool)
        return false;
    // Comparing class names leaves out subclasses of the draw and stroke tools, whereas the cast
    // below also accepts tools derived from PCurveTool, such as PTimeCurveTool.
    const char* name = tool->getClassName();
    if (std::strcmp(name, "GDrawTool") == 0 || std::strcmp(name, "PStrokeTool") == 0)
        return true;
    if (auto* curve = dynamic_cast<const PCurveTool*>(tool))
        return curve->getMode() == 0 || curve->getMode() == 1;
    return false;
}

void registerMidiEditToolClasses()
{
    registerClass<PStrokeTool>(GTool::classRecord(), &createDefaultInstance<PStrokeTool>);
    registerClass<PCurveTool>(GTool::classRecord(), &createDefaultInstance<PCurveTool>);
    registerClass<PTimeCurveTool>(PCurveTool::classRecord(), &createDefaultInstance<PTimeCurveTool>);
}

} // namespace lumetra
