/*
 * Registers ScLayoutForm as a child of MMidiPart under MMidiPart's own class version, adding no
 * stored fields.
 */
#include "score/data/ScLayoutForm.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void registerScoreLayoutFormClasses()
{
    registerClass<ScLayoutForm>(MMidiPart::classRecord(), &createDefaultInstance<ScLayoutForm>,
                                MMidiPart::kClassVersion);
}

} // namespace lumetra
