#include "model/PZoomLocations.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void registerZoomLocationClasses()
{
    registerClass<PZoomLocations>(FShared::classRecord(), &createDefaultInstance<PZoomLocations>);
}

} // namespace lumetra
