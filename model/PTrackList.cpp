/*
 * Registers the track list and zoom location classes, each with its parent class record and
 * default factory.
 */
#include "model/PTrackList.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void registerTrackListModelClasses()
{
    registerClass<PTrackList>(GModel::classRecord(), &createDefaultInstance<PTrackList>);
    registerClass<PZoomLocations>(FShared::classRecord(), &createDefaultInstance<PZoomLocations>);
}

} // namespace lumetra
