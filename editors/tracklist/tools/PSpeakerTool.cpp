#include "editors/tracklist/tools/PSpeakerTool.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

GManipulator* PSpeakerTool::mouseDown(GViewer*, const UPoint&) { return nullptr; }

const char* PSpeakerTool::getTitle() const { return UTranslator::instance().translate("Play"); }

void registerSpeakerToolClasses()
{
    registerClass<PSpeakerTool>(GTool::classRecord(), &createDefaultInstance<PSpeakerTool>);
}

} // namespace lumetra
