#include "score/elements/SysName.h"

#include "score/layout/MLayout.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"

namespace lumetra {

bool SysName::accept(ElVisitor& visitor) { return visitor.visitSysName(this); }

std::string SysName::getText()
{
    Voice* staff = getStaff();
    return staff ? std::string(ScoreStaffAccess(*staff).trackName()) : std::string();
}

uint16_t SysName::getBounds(ScRect& out, int16_t mode)
{
    const std::string name = getText();
    Voice* staff = getStaff();
    ScorePainter* painter = scorePainter();
    if (name.empty() || !painter || !painter->staffNameBox(staff ? staff->score : nullptr, name.c_str(), out))
        return 0;
    if (mode > 0) {
        // Two spaces right of the line start and 22 above the staff's top line.
        const ScDimInfo* dims = staff && staff->dims ? staff->dims : ScDimInfo::current();
        const int32_t u = dims->dims[ScDimInfo::kSpaceUnit];
        out.offset(int32_t(x + coord.x + float(2 * u)), int32_t(coord.y - float(22 * u)));
    }
    return 2;
}

void SysName::draw(const ScRect& bounds)
{
    const std::string name = getText();
    Voice* staff = getStaff();
    if (ScorePainter* painter = scorePainter(); painter && !name.empty())
        painter->drawStaffName(staff ? staff->score : nullptr, name.c_str(), bounds);
}

void SysName::continueOnSystem(const ScSystemContext& context)
{
    if (!context.next || !context.line)
        return;
    // The staves laid out again keep the copy they have.
    for (El* e = context.next->next; e && !e->isListEnd() && e->time == context.next->time; e = e->next)
        if (e->isKind(kElSysName))
            return;
    // A made copy (dropped with the lines), at this line's end: the next line's start.
    auto* copy = new SysName();
    copy->flags |= kPurge;
    copy->insertAt(context.next, context.line->end, true);
    copy->attach(context.next);
}

int splitStaffName(const std::string& name, std::string parts[3])
{
    const char separator = name.find('@') != std::string::npos ? '@' : ',';
    parts[0] = name;
    parts[1].clear();
    parts[2].clear();
    const size_t first = name.find(separator);
    if (first == std::string::npos)
        return 0;
    parts[0] = name.substr(0, first);
    const size_t second = name.find(separator, first + 1);
    if (second == std::string::npos) {
        parts[1] = name.substr(first + 1);
        return 1;
    }
    parts[1] = name.substr(first + 1, second - first - 1);
    parts[2] = name.substr(second + 1);
    return 2;
}

bool layoutNamesStaff(const Score& score, const Voice& staff)
{
    const MLayout* layout = score.layout.layout;
    return layout && MLayout::testBit(layout->namedStaves, staff.verticalSlot / 2);
}

} // namespace lumetra
