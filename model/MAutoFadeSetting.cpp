/*
 * Registers two classes with the class system by class record and factory, both directly under
 * FShared.
 */
#include "model/MAutoFadeSetting.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void registerAutoFadeClasses()
{
    registerClass<PZoomLocations>(FShared::classRecord(), &createDefaultInstance<PZoomLocations>);
    registerClass<MAutoFadeSetting>(FShared::classRecord(), &createDefaultInstance<MAutoFadeSetting>);
}

} // namespace lumetra
