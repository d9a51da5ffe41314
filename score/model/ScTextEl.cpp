#include "score/elements/ScTextEl.h"

#include "score/data/ScTextAttrib.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"

namespace lumetra {

bool ScTextEl::accept(ElVisitor& visitor) { return visitor.visitScTextEl(this); }

ScTextAttrib* ScTextEl::textRecord() const
{
    const ScEventRef* ref = getEventRef();
    return ref ? dynamic_cast<ScTextAttrib*>(ref->getScoreData(-1)) : nullptr;
}

} // namespace lumetra
