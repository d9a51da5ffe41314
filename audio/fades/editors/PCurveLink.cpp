/*
 * Reads one curve out of a multi-part preset through a checked cast, so a part of another type
 * comes back as null.
 */
#include "audio/fades/editors/PCurveLink.h"

#include "audio/fades/MInterpolator.h"
#include "foundation/object/FClass.h"

namespace lumetra {

MInterpolator* PCurveLink::getCurve(int32_t index) const { return dynamic_cast<MInterpolator*>(getPart(index)); }

void registerCurveLinkClasses()
{
    registerClass<PCurveLink>(FMultiPreset::classRecord(), &createDefaultInstance<PCurveLink>, 0);
}

} // namespace lumetra
