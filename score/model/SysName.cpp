#include "score/elements/SysName.h"

#include "score/layout/MLayout.h"
#include "score/model/ElVisitor.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

namespace lumetra {

bool SysName::accept(ElVisitor& visitor) { return visitor.visitSysName(this); }

bool layoutNamesStaff(const Score& score, const Voice& staff)
{
    const MLayout* layout = score.layout.layout;
    return layout && MLayout::testBit(layout->namedStaves, staff.verticalSlot / 2);
}

} // namespace lumetra
