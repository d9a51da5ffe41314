/*
 * Turns stored key codes into names, menu places and accidental positions, and passes the key in
 * force from staff to staff. Codes 0 to 7 count sharps and 9 to 15 count flats, so the low three
 * bits give the number of accidentals. A key takes its code from its event in attach, or from the
 * staff's current key without one; relink then hands it to the staff it opens and to a key at the
 * start of the continuing staff. Measuring and drawing go through the score painter.
 */
#include "score/elements/Key.h"

#include "score/elements/Clef.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScRelink.h"
#include "score/model/ScorePainter.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"

namespace lumetra {

namespace {

// Columns 0 to 6 belong to the sharps and 8 to 14 to the flats, the split that cancellationRange
// relies on; columns 7 and 15 are zero in all rows.
constexpr int8_t kPositions[5][kKeyCodeCount] = {
    {0, 3, -1, 2, 5, 1, 4, 0, 4, 1, 5, 2, 6, 3, 7, 0},
    {6, 2, 5, 1, 4, 0, 3, 0, 3, 0, 4, 1, 5, 2, 6, 0},
    {5, 8, 4, 7, 3, 6, 2, 0, 2, 6, 3, 7, 4, 8, 5, 0},
    {3, 6, 2, 5, 1, 4, 7, 0, 7, 4, 1, 5, 2, 6, 3, 0},
    {4, 0, 3, -1, 2, 5, 1, 0, 1, 5, 2, 6, 3, 7, 4, 0},
};

// Runs from seven sharps down to none, then up through the flats. Code 8 has no name and no place
// here, so keyMenuIndex answers kKeyMenuCount for it.
constexpr int16_t kKeyMenu[kKeyMenuCount] = {7, 6, 5, 4, 3, 2, 1, 0, 9, 10, 11, 12, 13, 14, 15};

constexpr const char* kKeyNames[kKeyCodeCount] = {
    "C maj/A min",   "G maj/E min",   "D maj/B min",   "A maj/F# min",  "E maj/C# min", "B maj/G# min",
    "F# maj/D# min", "C# maj/A# min", nullptr,         "F maj/D min",   "Bb maj/G min", "Eb maj/C min",
    "Ab maj/F min",  "Db maj/Bb min", "Gb maj/Eb min", "Cb maj/Ab min",
};

} // namespace

int16_t usableKeyCode(int32_t stored)
{
    // Keeps table lookups in range: 75 becomes 11, E flat major, while 20 lies past the last code
    // and becomes 0.
    const int32_t code = stored & 63;
    return code < kKeyCodeCount ? int16_t(code) : 0;
}

int16_t keyMenuIndex(int16_t code)
{
    for (int16_t i = 0; i < kKeyMenuCount; ++i)
        if (kKeyMenu[i] == code)
            return i;
    return kKeyMenuCount;
}

int16_t keyAt(int16_t position) { return position >= 0 && position < kKeyMenuCount ? kKeyMenu[position] : 0; }

const char* keyName(int16_t code) { return code >= 0 && code < kKeyCodeCount ? kKeyNames[code] : nullptr; }

int16_t keyOfEvent(const ScEventRef* ref)
{
    int32_t first = 0, second = 0;
    if (mainRecordValues(ref, first, second))
        return int16_t(first);
    int16_t code = 0;
    return ref && ref->smfKeyCode(code) ? code : int16_t(0);
}

int8_t keyTransposeFromCode(int32_t code)
{
    // An explicit zero. Code 0 instead ends as kNoTranspose, which leaves the staff's
    // transposition untouched in relink.
    if (code == 127)
        return 0;
    if (code >= 1 && code <= 64)
        return int8_t(code);
    // Downward values: 67 gives -3.
    if (code >= 65 && code <= 126)
        return int8_t(64 - code);
    return kNoTranspose;
}

int8_t keyAccidentalPosition(int16_t row, int16_t entry)
{
    if (row < 0 || row >= 5)
        row = 0;
    return entry >= 0 && entry < kKeyCodeCount ? kPositions[row][entry] : 0;
}

bool Key::accept(ElVisitor& visitor) { return visitor.visitKey(this); }

int16_t Key::accidentalCount() const { return int16_t(usableKey() & 7); }

// Finds which accidentals of the previous key need naturals, as a span of position columns ending
// before `to`. Three sharps to one gives 1 to 3, the second and third sharp; three flats to C
// gives 8 to 11. The span can be empty with a true result: C to two flats gives 0 to 0.
bool Key::cancellationRange(int16_t& from, int16_t& to, uint16_t switches) const
{
    const int16_t now = usableKey();
    if ((switches & kSwitchNoNaturals) && now != 0)
        return false;
    const int16_t old = previousKey < 0 ? int16_t(-1) : usableKeyCode(previousKey);
    if (old < 0 || old == now)
        return false;
    int16_t start = 0;
    if (old > 8 && now < 8) {
        start = 8;
    } else {
        if (old < 8 && now > 8)
            start = 0;
        if (old >= 8 || now < 9)
            start = now;
    }
    // The new key has more accidentals of the same sort, so it covers all the old ones.
    if (start > old)
        return false;
    from = start;
    to = old;
    return true;
}

void Key::attach(Voice* staff)
{
    if (hasEvent()) {
        int32_t first = 0, second = 0;
        if (mainRecordValues(eventRef, first, second)) {
            // Stored as it is; the tables take the usable code.
            key = uint8_t(first & 63);
            transpose = keyTransposeFromCode(second);
            if (transpose != kNoTranspose)
                flags |= kShowsTranspose;
        } else if (int16_t code = 0; eventRef->smfKeyCode(code)) {
            key = uint8_t(code);
            transpose = kNoTranspose;
        }
    } else {
        key = uint8_t(staff ? staff->currentKey : 0);
        transpose = kNoTranspose;
    }
    Score* score = staff ? staff->score : getScore();
    if (hidesAtSystemStart(score, kSwitchHideAtSystemStart) && time == score->shownEnd)
        flags |= kHidden;
}

void Key::relink(ScRelinkContext& context)
{
    Voice* staff = context.staff;
    if (!staff)
        return;
    if (time == staff->time) {
        staff->currentKey = key;
        if (transpose != kNoTranspose)
            staff->transpose = transpose;
    }
    // From here on the key is passed to the next stretch of the same staff.
    Voice* continuing = context.continuing;
    if (!continuing)
        return;
    const bool hideAtStart = hidesAtSystemStart(context.score, kSwitchHideAtSystemStart);
    if (time != staff->time) {
        if (hasEvent() && time == continuing->time && hideAtStart)
            flags |= kHidden;
    }
    if (!context.key) {
        // The continuing staff's own opening key, when its start has one, is the one that
        // shows the key in force: a second would be drawn beside it or spell apart from it.
        auto* start = static_cast<Key*>(startElementOf(continuing, kElKey));
        if (!start) {
            start = new Key();
            start->flags |= kPurge;
            start->insertAt(continuing, staff->end, true);
        }
        context.key = start;
        continuing->currentKey = key;
        if (transpose != kNoTranspose)
            continuing->transpose = transpose;
        if (staff->voiceFlags & Voice::kFurtherVoice)
            start->flags |= kHidden;
    }
    auto* start = static_cast<Key*>(context.key);
    // A key event that opens the continuing staff changes the key there itself.
    if (start == this || start->hasEvent())
        return;
    // With the previous key equal to the new one, cancellationRange returns false and the opening
    // key shows no naturals.
    start->previousKey = int8_t(key);
    start->key = key;
    start->flags = (start->flags & ~uint32_t(kContinued)) | (flags & kContinued);
    start->transpose = transpose;
    if (context.clef)
        start->clef = uint8_t(static_cast<Clef*>(context.clef)->usableKind());
    if (time == staff->end && transpose != kNoTranspose)
        start->flags |= kShowsTranspose;
}

uint16_t Key::getBounds(ScRect& out, int16_t mode)
{
    if (!(flags & kBoundsCached)) {
        ScorePainter* painter = scorePainter();
        if (!painter || !painter->keyBounds(*this, cachedBounds))
            return 0;
        // Set after the painter succeeds, so a failed measurement is tried again. The cache holds
        // unshifted bounds; the offset below goes to the caller's copy.
        flags |= kBoundsCached;
    }
    out = cachedBounds;
    if (mode != 0)
        out.offset(int32_t(x + symbolRecord.x), int32_t(symbolRecord.y));
    return out.right > out.left ? 1 : 0;
}

void Key::draw(const ScRect& bounds)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawKey(*this, bounds);
}

El* Key::advance()
{
    // Drops the cached bounds, so the next getBounds measures afresh.
    flags &= ~kBoundsCached;
    return El::advance();
}

uint16_t Key::supports(int16_t operation) { return keyOrClefSupports(*this, operation); }

intptr_t Key::handleAction(ScoreAction& action) { return keyOrClefAction(*this, action); }

} // namespace lumetra
