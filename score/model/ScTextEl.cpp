#include "score/elements/ScTextEl.h"

#include "score/data/ScTextAttrib.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"

namespace lumetra {

bool ScTextEl::accept(ElVisitor& visitor) { return visitor.visitScTextEl(this); }

ScTextAttrib* ScTextEl::textRecord() const
{
    const ScEventRef* ref = getEventRef();
    auto* record = ref ? dynamic_cast<ScTextAttrib*>(ref->getScoreData(-1)) : nullptr;
    // A text of a named font set follows the set as it stands now.
    if (record && record->style.set >= 1)
        applyFontSet(record->style);
    return record;
}

} // namespace lumetra
