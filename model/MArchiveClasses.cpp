#include "model/MArchiveClasses.h"

#include "foundation/object/FArchive.h"

namespace lumetra {

const FClassFilter& modelArchiveClasses()
{
    static const FClassAllowList* classes = new FClassAllowList{
        // The tree.
        "MDataNode", "MListNode", "MEventList", "MPartEvent", "MPartNode", "MGroupEvent", "MTrackList",
        "MTrack", "MTrackEvent", "MAutomationNode", "MDeviceTrackEvent", "MAutomationTrackEvent",
        "MAutomationTrack", "MAutoListNode", "MParamEvent",
        "MVirtualGroup", "MVirtualGroupEvent", "MArrayNode", "MEventArray",
        // The root, under both its names, and what it owns.
        "MRoot", "Root of Engine", "FPath", "FNPath", "PPool", "MTempoTrackEvent", "MSignatureTrackEvent",
        "TTempoTrack", "TSignatureTrack", "MTempoEvent", "MTimeSignatureEvent",
        "PTrackList", "PZoomLocations", "MAutoFadeSetting",
        // What its members store.
        "FNodeID", "FMemoryStream", "CmLinkedList"};
    return *classes;
}

} // namespace lumetra
