#include "score/elements/TimeSign.h"

#include "score/elements/Chord.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScTimeMap.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cstdio>

namespace lumetra {

namespace {

void join(ScRect& into, const ScRect& box)
{
    if (into.right <= into.left) {
        into = box;
        return;
    }
    into.left = std::min(into.left, box.left);
    into.top = std::min(into.top, box.top);
    into.right = std::max(into.right, box.right);
    into.bottom = std::max(into.bottom, box.bottom);
}

// A row of numbers side by side from x 0 (plus signs between them), each digit's box from
// top 0 and `height` high; `tallest` receives the tallest digit's height. False when a glyph
// has no box.
bool measureRow(ScorePainter& painter, const int16_t* numbers, int32_t count, int32_t height, ScRect& row,
                int32_t& tallest)
{
    row = ScRect{};
    int32_t x = 0;
    for (int32_t i = 0; i < count; ++i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%d", int(numbers[i]));
        for (const char* d = digits; *d; ++d) {
            ScRect box;
            const int16_t glyph = *d >= '0' && *d <= '9' ? int16_t(TimeSign::kDigitGlyph + (*d - '0')) : int16_t(0);
            if (!glyph || !painter.symbolBox(glyph, box))
                return false;
            tallest = std::max(tallest, box.bottom - box.top);
            join(row, ScRect{x, 0, x + (box.right - box.left), height});
            x += box.right - box.left;
        }
        if (i + 1 < count) {
            ScRect plus;
            if (!painter.symbolBox(TimeSign::kPlusGlyph, plus))
                return false;
            join(row, ScRect{x, 0, x + (plus.right - plus.left), height});
            x += plus.right - plus.left;
        }
    }
    return true;
}

} // namespace

TimeSign::TimeSign(const ScTime& bar)
{
    const int16_t* groups = bar.sigValues;
    const int16_t flagsWord = bar.sigValues[3];
    // No display record is linked to a bar of the map: the numbers are the bar's own.
    numerators[0] = int16_t(bar.numerator - groups[0] - groups[1] - groups[2]);
    numerators[1] = groups[0];
    numerators[2] = groups[1];
    numerators[3] = groups[2];
    denominator = bar.denominator;
    sumNumerators = (flagsWord & kSumNumerators) ? 1 : 0;
    commonTime = (flagsWord & kCommonTime) ? 1 : 0;
    cutTime = (flagsWord & kCutTime) ? 1 : 0;
    usesDisplayRecord = 0;
}

bool TimeSign::accept(ElVisitor& visitor) { return visitor.visitTimeSign(this); }

uint16_t TimeSign::supports(int16_t operation)
{
    switch (operation) {
    case 2: {
        const Score* score = getScore();
        return score && score->displayMode == 1 ? 0 : 1;
    }
    case 0:
    case 3:
    case 5:
    case 7:
        return 1;
    default:
        return 0;
    }
}

void TimeSign::shownGroups(int16_t out[4]) const
{
    std::copy(std::begin(numerators), std::end(numerators), out);
    if (sumNumerators) {
        out[0] = int16_t(numerators[0] + numerators[1] + numerators[2] + numerators[3]);
        out[1] = out[2] = out[3] = 0;
    }
}

uint16_t TimeSign::getBounds(ScRect& out, int16_t mode)
{
    if ((flags & kBoundsCached) && mode != 2) {
        out = frame;
        if (frame.right <= frame.left)
            return 0;
    } else {
        ScorePainter* painter = scorePainter();
        const Voice* staff = getStaff();
        const ScDimInfo* dims = ScDimInfo::current();
        const int32_t m = staff ? staff->stepHeight : dims ? dims->stepHeight : ScDimInfo::defaults()->stepHeight;
        int16_t groups[4];
        shownGroups(groups);
        int32_t count = 1;
        while (count < 4 && groups[count] != 0)
            ++count;
        // Each row takes two spaces, or, for digits taller than that (a staff drawn larger
        // than its line space), their height and half a step more, so the two never touch.
        ScRect upper, lower;
        int32_t tallest = 0;
        if (!painter || !measureRow(*painter, groups, count, 4 * m, upper, tallest) ||
            !measureRow(*painter, &denominator, 1, 4 * m, lower, tallest))
            return 0;
        if (tallest > 4 * m) {
            const int32_t row = tallest + std::max<int32_t>(1, m / 2);
            upper.bottom = upper.top + row;
            lower.bottom = lower.top + row;
        }
        lower.offset(0, upper.bottom - upper.top);
        frame = upper;
        join(frame, lower);
        flags |= kBoundsCached;
        out = frame;
    }
    if (mode > 0) {
        out.offset(int32_t(x), 0);
        if (!commonTime && !cutTime)
            if (const Voice* staff = getStaff()) {
                int32_t bottom = 0;
                const int32_t top = staff->staffTop(bottom);
                out.offset(0, top + (bottom - top + 2 - (out.bottom - out.top)) / 2 - out.top);
            }
        const Score* score = getScore();
        if (score && score->pageMode())
            out.offset(int32_t(coord.x), int32_t(coord.y));
    }
    return 2;
}

void TimeSign::draw(const ScRect& bounds)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawTimeSign(*this, bounds);
}

void TimeSign::continueOnSystem(const ScSystemContext& context)
{
    Voice* before = context.previous;
    if (!before || !context.line || (flags & kPurge) || time != context.line->time || before->end != time)
        return;
    // After the last fixed element at the line's end (its closing bar line), before the
    // placeholder chord; a copy already there (the lines laid out again) is kept.
    El* end = before->lastElement();
    if (!end)
        return;
    El* anchor = nullptr;
    for (El* e = end->prev; e && e != before && e->time >= time; e = e->prev) {
        if (e->time != time || !e->isMeasureSymbol())
            continue;
        if (e->getKind() == kElTimeSign)
            return;
        if (!anchor)
            anchor = e;
    }
    auto* copy = static_cast<TimeSign*>(clone());
    copy->flags = (copy->flags | kPurge) & ~(kBoundsCached | kSelected);
    copy->frame = ScRect{};
    copy->x = 0.0f;
    // The display option that shows a change only where it takes effect.
    if (context.score && (context.score->displayOptions & kHideAtLineEnd))
        copy->flags |= kHidden;
    if (anchor)
        copy->insertAfter(anchor);
    else
        copy->insertBefore(end->prev && end->prev->isKind(kElChord) && (end->prev->flags & Chord::kPlaceholder)
                               ? end->prev
                               : end);
    copy->time = time;
}

El* TimeSign::advance()
{
    flags &= ~kBoundsCached;
    return El::advance();
}

} // namespace lumetra
