#include "editors/tracklist/tools/EditToolRegistration.h"

#include "editors/tracklist/tools/PEraseTool.h"
#include "editors/tracklist/tools/PGlueTool.h"
#include "editors/tracklist/tools/PMuteTool.h"
#include "editors/tracklist/tools/PNudgePalette.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "editors/tracklist/tools/PSplitTool.h"
#include "editors/tracklist/tools/PZoomTool.h"

namespace lumetra {

void registerEditTools()
{
    registerZoomToolClasses();
    registerEraseToolClasses();
    registerEraseToolHooks();
    registerMuteToolClasses();
    registerMuteToolHooks();
    registerSplitToolClasses();
    registerSplitToolHooks();
    registerGlueToolClasses();
    registerNudgePaletteClasses();
    registerNudgePaletteHooks();
    registerScrubToolClasses();
    registerSpeakerToolClasses();
}

} // namespace lumetra
