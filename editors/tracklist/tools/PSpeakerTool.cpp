/*
 * Supplies the tool's title and theme cursor and registers its class; mouseDown() returns null for
 * any press.
 */
#include "editors/tracklist/tools/PSpeakerTool.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

GManipulator* PSpeakerTool::mouseDown(GViewer*, const UPoint&) { return nullptr; }

UCursor* PSpeakerTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

const char* PSpeakerTool::getTitle() const { return UTranslator::instance().translate("Play"); }

void registerSpeakerToolClasses()
{
    registerClass<PSpeakerTool>(GTool::classRecord(), &createDefaultInstance<PSpeakerTool>);
}

} // namespace lumetra
