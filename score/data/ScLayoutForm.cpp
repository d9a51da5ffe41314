#include "score/data/ScLayoutForm.h"

namespace lumetra {

void registerScoreLayoutFormClasses()
{
    registerClass<ScLayoutForm>(MMidiPart::classRecord(), &createDefaultInstance<ScLayoutForm>,
                                MMidiPart::kClassVersion);
}

} // namespace lumetra
