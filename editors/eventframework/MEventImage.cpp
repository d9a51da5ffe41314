#include "editors/eventframework/MEventImage.h"

#include "foundation/object/FClass.h"

namespace lumetra {

bool MEventImage::drawEvent(MEvent*, MEditContext*, UDrawDevice&, const URect&, const URect&, const URect&,
                            const MEventDisplay*)
{
    // The frame, colour, name and state drawing is not built yet; an image without a
    // viewer (one made by class name) never draws.
    return false;
}

void registerEventImageClasses()
{
    registerClass<MEventImage>(FShared::classRecord(), &createDefaultInstance<MEventImage>);
}

} // namespace lumetra
