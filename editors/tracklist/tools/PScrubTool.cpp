/*
 * Supplies the tool's title and cursor and registers its class, while a press produces no
 * manipulator.
 */
#include "editors/tracklist/tools/PScrubTool.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

GManipulator* PScrubTool::mouseDown(GViewer*, const UPoint&) { return nullptr; }

UCursor* PScrubTool::getCursor(const UPoint&)
{
    // The skin's cursor comes first; without a current skin, or if it lacks this cursor, the
    // fallback resource is used.
    if (UIDescription* description = UIDescription::getCurrent()) {
        if (UCursor* cursor = description->getCursor("curScrub")) {
            cursor->retain(); // the skin keeps its own
            return cursor;
        }
    }
    return UCursor::getCursor(kFallbackCursor, nullptr);
}

const char* PScrubTool::getTitle() const { return UTranslator::instance().translate("Scrub"); }

void registerScrubToolClasses() { registerClass<PScrubTool>(GTool::classRecord(), &createDefaultInstance<PScrubTool>); }

} // namespace lumetra
