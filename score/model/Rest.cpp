/*
 * Works out how a rest looks and leaves the painting to the score painter. A single rest has no
 * length of its own here: it reads duration, x and voice from the chord directly before it in the
 * list. A rest over several bars becomes a row of blocks or one wide bar, and the same walk serves
 * for measuring and for drawing, so the two cannot drift apart.
 */
#include "score/elements/Rest.h"

#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreTime.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cstdlib>

namespace lumetra {

namespace {

// Blocks by bar count less two; the last entry (the wide bar) stands for ten bars and more
// and for every count without the church style.
constexpr int8_t kPatterns[9][4] = {
    {2, 0}, {2, 1, 0}, {4, 0}, {4, 1, 0}, {4, 2, 0}, {4, 2, 1, 0}, {4, 4, 0}, {4, 4, 1, 0}, {16, 0},
};
// Both the index of the wide bar and the upper limit of the lookup, so it must stay the last row
// of the table.
constexpr int32_t kWidePattern = 8;

} // namespace

bool Rest::accept(ElVisitor& visitor) { return visitor.visitRest(this); }

uint16_t Rest::supports(int16_t operation)
{
    switch (operation) {
    case 0:
    case 11:
        return isMultiRest() ? 1 : 0;
    case 1:
    case 3:
    case 6:
    case 14:
        return 1;
    default:
        return 0;
    }
}

intptr_t Rest::handleAction(ScoreAction& action)
{
    return action.code == 1 || action.code == 2 || action.code == 11 ? reinterpret_cast<intptr_t>(this) : 0;
}

// Without a chord directly before the rest this returns false and leaves the output untouched.
bool Rest::restSymbol(Symbol& out, const Polyphonic* settings) const
{
    const auto* chord = dynamic_cast<const Chord*>(prev);
    if (!chord)
        return false;
    out = Symbol();
    if (flags & kWholeBar) {
        out.symbol = kWholeRest;
    } else {
        // Values longer than a whole note would fall below the whole rest in the symbol order, so
        // they are held there.
        out.symbol = std::max<int16_t>(int16_t(getNoteValueIndex(chord->duration) + 10), kWholeRest);
        out.dotted = isDottedLength(chord->duration);
    }
    out.x = int16_t(chord->x);
    out.position = int16_t(position - 1);
    const int8_t voice = chord->staff ? chord->staff->voiceIndex : int8_t(0);
    // Only symbols past the half rest have a cue form. Without a staff the chord counts as voice
    // 0.
    if (out.symbol > kHalfRest && settings && settings->on && voice >= 0 && voice < Polyphonic::kVoiceCount &&
        (settings->voices[voice].attributes & 0x01))
        out.symbol = int16_t(out.symbol + kCueOffset);
    return true;
}

// Rounds to the nearest multiple of the step, with an exact half going toward zero: for step 4, 6
// becomes 4, 7 becomes 8 and -7 becomes -8. A step of zero or less returns the shift unchanged.
int32_t Rest::roundedShift(int32_t shift, int32_t step)
{
    if (step <= 0)
        return shift;
    const int32_t r = shift % step;
    if (2 * std::abs(r) <= step)
        return shift - r;
    return shift > 0 ? shift + (step - r) : shift - (step + r);
}

const int8_t* Rest::multiRestPattern(int32_t count, bool churchStyle)
{
    if (!churchStyle)
        return kPatterns[kWidePattern];
    // Seven bars give row 5, the blocks 4 + 2 + 1. Counts below two use the first row, and ten or
    // more the last.
    return kPatterns[std::clamp(count - 2, 0, kWidePattern)];
}

// Returns the x where the pattern ends; a null painter only measures. Three bars give blocks 2 and
// 1: the first starts at left + 2u and is 3u wide, the second starts at left + 13u, and the result
// is left + 22u.
int32_t Rest::layoutMultiRest(const ScRect& rect, const MultiRestMetrics& m, ScRestPainter* painter) const
{
    const int32_t u = m.unit;
    const int32_t s = m.step;
    const int32_t dy = verticalShift;
    int32_t x = rect.left - 6 * u;
    for (const int8_t* b = multiRestPattern(multiRestCount, m.churchStyle); *b; ++b) {
        x += 8 * u;
        switch (*b) {
        case 1:
            if (painter)
                painter->fillRect({x, 2 * s + dy, x + 7 * u, 3 * s + dy});
            x += 9 * u;
            break;
        case 2:
        case 4:
            if (painter)
                painter->fillRect({x, 2 * s + dy, x + 3 * u, (*b == 2 ? 4 : 6) * s + dy});
            x += 3 * u;
            break;
        default: {
            const int32_t top = 4 * s - m.wideHeight / 2 + dy;
            if (painter) {
                // The wide bar fills the rectangle from edge to edge, whatever x is. Only the
                // returned end depends on the wide width.
                painter->fillRect({rect.left, top, rect.right, top + m.wideHeight});
                painter->verticalLine(rect.left, 2 * s + dy, 6 * s + dy);
                painter->verticalLine(rect.right, 2 * s + dy, 6 * s + dy);
            }
            x += m.wideWidth;
            break;
        }
        }
    }
    return x;
}

uint16_t Rest::getBounds(ScRect& out, int16_t mode)
{
    ScorePainter* painter = scorePainter();
    return painter ? painter->restBounds(*this, out, mode) : 0;
}

void Rest::draw(const ScRect& bounds)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawRest(*this, bounds);
}

} // namespace lumetra
