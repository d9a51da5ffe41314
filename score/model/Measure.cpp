/*
 * Chooses, numbers and links the bar lines of a score. applyStoredKind sets a line's kind from the
 * bar's record, and relink divides a compound kind whose two halves belong on different systems,
 * leaving the end half here and placing a purgeable start part on the continuing staff. The kSplit
 * flag records that division, and advance uses it to join the halves again. Both directions read
 * the same table of splits, so a new compound kind needs a row there as well as in the kind table.
 */
#include "score/elements/Measure.h"

#include "model/MRoot.h"
#include "score/data/ScMeasureKind.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScRelink.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/ScorePainter.h"
#include "transport/TSignatureMap.h"

namespace lumetra {

namespace {

// The first two numbers are the end dots and the start dots, and the braces hold the strokes from
// left to right, in the codes strokePoints takes. Row order is the stored kind number, so rows
// can't be moved.
constexpr ScBarlineKind kKinds[Measure::kKindCount] = {
    {0, 0, {2, 0, 0}, 0, 0}, // single thin line
    {0, 0, {3, 2, 0}, 0, 1}, // thick, thin
    {0, 0, {2, 0, 3}, 0, 2}, // final bar
    {0, 0, {2, 0, 2}, 0, 0}, // double bar
    {0, 1, {3, 2, 0}, 0, 1}, // start repeat
    {1, 0, {0, 2, 3}, 0, 2}, // end repeat
    {1, 1, {2, 3, 2}, 0, 3}, // end and start repeat
    {0, 0, {2, 3, 2}, 0, 3}, // thin, thick, thin
    {0, 1, {2, 3, 2}, 0, 3}, // ... with start dots
    {1, 0, {2, 3, 2}, 0, 3}, // ... with end dots
    {0, 0, {1, 0, 0}, 1, 0}, // dashed
    {0, 0, {0, 0, 0}, 2, 0}, // none
};

struct SplitRow {
    int16_t kind, endPart, startPart;
};
// Each end and start pair occurs once, which lets mergedKind undo splitKind: kind 6 gives 5 and 4,
// and those give 6 again.
constexpr SplitRow kSplits[] = {{4, 0, 4}, {1, 0, 1}, {6, 5, 4}, {7, 3, 1}, {8, 3, 4}, {9, 5, 3}};

constexpr double kThinPoints = 0.4;
constexpr double kThickPoints = 0.6;

} // namespace

bool Measure::accept(ElVisitor& visitor) { return visitor.visitMeasure(this); }

uint16_t Measure::supports(int16_t operation)
{
    switch (operation) {
    case 0: case 3: case 5: case 7: case 10: case 13: case 14: case 16:
        return 1;
    default:
        return 0;
    }
}

const ScBarlineKind& Measure::kindRow(int16_t kind)
{
    // An unknown stored kind is shown as a single thin line.
    return kind >= 0 && kind < kKindCount ? kKinds[kind] : kKinds[0];
}

bool Measure::splitKind(int16_t kind, int16_t& endPart, int16_t& startPart)
{
    for (const SplitRow& row : kSplits)
        if (row.kind == kind) {
            endPart = row.endPart;
            startPart = row.startPart;
            return true;
        }
    return false;
}

bool Measure::mergedKind(int16_t endPart, int16_t startPart, int16_t& kind)
{
    for (const SplitRow& row : kSplits)
        if (row.endPart == endPart && row.startPart == startPart) {
            kind = row.kind;
            return true;
        }
    return false;
}

double Measure::strokePoints(uint8_t stroke, bool pageMode, double thinSetting, double thickSetting)
{
    if (stroke == 0)
        return 0.0;
    if (stroke == 3)
        return pageMode ? thickSetting : kThickPoints;
    return pageMode ? thinSetting : kThinPoints;
}

// Positive p numbers bars 1, 1 + p, 1 + 2p, so 4 gives 1, 5 and 9. Negative p applies the same
// test to bars at a staff start, and -1 numbers each of those. Zero turns numbering off, except
// for multi-bar rests when they are asked for.
bool Measure::numbersBar(int32_t n, int32_t p, bool atStaffStart, bool numberMultiRests, int32_t multiRest)
{
    if (numberMultiRests && multiRest != 0)
        return true;
    if (p == 0 || (p < 0 && !atStaffStart))
        return false;
    // Zero has been ruled out above, so the remainder is defined.
    return (n - 1) % p == 0;
}

int16_t Measure::applyStoredKind(MRoot* root, int32_t scoreEnd)
{
    TSignatureMap* signatures = root ? root->getSignatureMap() : nullptr;
    TBarPosition position;
    // The bar number is checked before it is narrowed to 16 bits; a larger one would wrap and
    // could find another bar's record.
    const ScMeasureKind* record = signatures && signatures->getBarPosition(time, position) &&
                                          position.bar >= 0 && position.bar <= INT16_MAX
                                      ? ScMeasureKind::find(root, int16_t(position.bar))
                                      : nullptr;
    if (record) {
        barline = record->kind;
        flags = (record->flags & ScMeasureKind::kWings) ? (flags | kDrawWings) : (flags & ~uint32_t(kDrawWings));
    } else {
        // Without a record the wings flag keeps its earlier value.
        barline = time == scoreEnd ? kFinalBar : 0;
    }
    return barline;
}

int32_t Measure::lineCountReach(int32_t lineCount)
{
    if (lineCount <= 0)
        return kNoLinesExtentUnits;
    return lineCount <= 3 ? kFewLinesExtentUnits : 0;
}

uint16_t Measure::getBounds(ScRect& out, int16_t mode)
{
    ScorePainter* painter = scorePainter();
    return painter ? painter->measureBounds(*this, out, mode) : 0;
}

void Measure::draw(const ScRect& bounds)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawMeasure(*this, bounds);
}

namespace {

// A start part or an opening bar line made by the relink pass (both marked so, which keeps
// their own relink from opening yet another system): it goes at the next pass.
Measure* makePart(int16_t kind, int32_t at, uint32_t wings, bool startPart)
{
    auto* part = new Measure;
    part->barline = kind;
    part->time = at;
    part->flags = El::kPurge | wings | (startPart ? uint32_t(Measure::kStartPart) : 0u);
    return part;
}

// After the last measure symbol at `at` from `from` on (from itself when none follows).
void insertAfterMeasuresAt(Measure* part, El* from)
{
    El* anchor = from;
    // Other symbols at the tick are passed over without ending the search, so a measure symbol
    // behind them still becomes the anchor.
    for (El* e = from->next; e && !e->isListEnd() && e->time == part->time; e = e->next)
        if (e->isMeasureSymbol())
            anchor = e;
    part->insertAfter(anchor);
}

// In `staff`'s list by time, after the measure symbols already at that time.
void insertIntoStaff(Measure* part, Voice& staff)
{
    El* anchor = &staff;
    for (El* e = staff.firstElement(); e && !e->isListEnd(); e = e->next) {
        // Stopping at the first other symbol of the same tick puts the bar line ahead of the notes
        // that start there.
        if (e->time > part->time || (e->time == part->time && !e->isMeasureSymbol()))
            break;
        anchor = e;
    }
    part->insertAfter(anchor);
    if (!staff.isVisible())
        part->flags |= El::kHidden;
}

} // namespace

void Measure::relink(ScRelinkContext& context)
{
    Voice* staff = context.staff;
    if (!staff)
        return;
    const bool startPart = (flags & kStartPart) != 0;
    const uint32_t wings = flags & kDrawWings;
    int16_t endPart = 0, startKind = 0;
    const bool splits = splitKind(barline, endPart, startKind);
    // At the start of the shown range both halves stay in this staff: a start repeat becomes a
    // single line followed by the repeat part.
    if (!startPart && context.score && time == context.score->shownStart && splits) {
        flags |= kSplit;
        insertAfterMeasuresAt(makePart(startKind, time, wings, true), this);
        barline = 0;
    }
    // The line that opens this staff also supplies a plain opening line for the continuing one.
    if (!startPart && time == staff->time) {
        if (context.continuing)
            insertIntoStaff(makePart(0, staff->end, 0, true), *context.continuing);
        return;
    }
    // At the end of a system, kind 6 becomes end repeat 5 here and start repeat 4 on the
    // continuing staff. With no continuing staff the end half stands alone and kSplit stays unset,
    // so advance has nothing to join.
    if (time >= staff->end && splits) {
        barline = endPart;
        if (context.continuing) {
            flags |= kSplit;
            insertIntoStaff(makePart(startKind, time, wings, true), *context.continuing);
        }
    }
}

El* Measure::advance()
{
    flags &= ~uint32_t(0x0200 | 0x0400);
    if (flags & kSplit) {
        // The first bar line that is a start part or lies at another time decides the matter. If
        // the pair has no row in the split table, the kind and kSplit stay as they are.
        for (El* e = next; e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElMeasure || (e->time == time && !(e->flags & kStartPart)))
                continue;
            int16_t merged = 0;
            if (mergedKind(barline, static_cast<Measure*>(e)->barline, merged)) {
                barline = merged;
                flags &= ~uint32_t(kSplit);
            }
            break;
        }
    }
    return El::advance();
}

} // namespace lumetra
