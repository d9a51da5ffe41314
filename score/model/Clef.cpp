/*
 * Describes the clef kinds and carries clefs through attaching, relinking and layout. attach takes
 * the kind from the clef's event, or else from the staff's current clef; relink hands the clef in
 * force on to the continuing staff, making a start clef there when it has none. In layout a clef
 * change widens its anchor chord's left extent and takes its x from that room. Bounds are cached,
 * so code that changes a clef's kind during relinking also drops the cached flag. The free
 * functions answer editing requests for any element passed to them, and clefs use them for their
 * own.
 */
#include "score/elements/Clef.h"

#include "foundation/object/FClass.h"

#include "score/data/ScMarkRecords.h"
#include "score/elements/Chord.h"
#include "score/elements/Key.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/ScRelink.h"
#include "score/model/ScorePainter.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"

#include <cmath>

namespace lumetra {

namespace {

// A row's position is its clef kind, so rows may not be reordered without changing the kind
// numbers.
constexpr ClefRecord kClefs[kClefKindCount] = {
    {187, 117, 192, 6, 0, 0, 0, 0, 0, 0},    // treble
    {188, 118, 193, 6, 0, 0, 0, 0, 2, 0},    // bass
    {188, 118, 193, 6, 9, 8, 0, 0, 2, 9},    // bass 8vb
    {188, 118, 193, 6, 9, 15, 0, 0, 2, 9},   // bass 15vb
    {189, 119, 194, 4, 0, 0, 0, 0, 1, 0},    // alto
    {189, 119, 194, 2, 0, 0, 0, 1, 0, 0},    // tenor
    {189, 119, 194, 8, 0, 0, 0, 2, 0, 0},    // soprano
    {187, 117, 192, 6, -3, 15, 3, 0, 0, -2}, // treble 15va
    {187, 117, 192, 6, -3, 8, 5, 0, 0, -2},  // treble 8va
    {19, 19, 19, 2, 0, 0, 0, 0, 0, 0},       // percussion
    {187, 117, 192, 6, 14, 8, 5, 0, 0, 13},  // treble 8vb
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // string numbers
    {188, 118, 193, 8, 0, 0, 0, 4, 0, 0},    // baritone
    {189, 119, 194, 6, 0, 0, 0, 3, 0, 0},    // mezzo-soprano
    {188, 118, 193, 4, 0, 0, 0, 1, 1, 0},    // sub-bass
    {209, 209, 209, 7, 0, 0, 0, 0, 0, 0},    // tablature glyph
    {188, 118, 193, 6, -2, 8, 5, 0, 2, 0},   // bass 8va
};

constexpr const char* kClefNames[kClefNameCount] = {
    "Treble", "Bass",     "Bass 8vb", "Bass 15vb", "Alto",     "Tenor",       "Sopran",  "Treble 15va",
    "Treble 8va", "Drum", "Treble 8vb", "Tablature", "Baritone", "Mezzosopran", "Subbass", "Bass 8va",
};

// Maps a menu position to a kind, with every kind listed once. Position 1 holds kind 8, so
// clefMenuIndex(8) answers 1.
constexpr int16_t kClefMenu[kClefKindCount] = {0, 8, 7, 10, 1, 2, 3, 16, 12, 14, 4, 6, 13, 5, 9, 11, 15};

} // namespace

// A kind outside the table becomes 0, the treble clef, so clefRecord can index with any stored
// number.
int16_t usableClefKind(int32_t stored) { return stored >= 0 && stored < kClefKindCount ? int16_t(stored) : 0; }

const ClefRecord& clefRecord(int16_t kind) { return kClefs[usableClefKind(kind)]; }

const char* clefName(int16_t kind)
{
    // The names follow the kinds; the tablature glyph (15) has none, so the last name is 16's.
    if (kind < 0 || kind >= kClefKindCount || kind == kClefTablature)
        return nullptr;
    // Kind 16 reads name 15, because the kind without a name is skipped.
    return kClefNames[kind < kClefTablature ? kind : kind - 1];
}

// A kind that is not listed answers one past the last position, which clefKindAt turns back into
// treble.
int16_t clefMenuIndex(int16_t kind)
{
    for (int16_t i = 0; i < kClefKindCount; ++i)
        if (kClefMenu[i] == kind)
            return i;
    return kClefKindCount;
}

int16_t clefKindAt(int16_t position)
{
    return position >= 0 && position < kClefKindCount ? kClefMenu[position] : int16_t(kClefTreble);
}

// On failure both outputs keep the caller's values. A null reference, one that refers to no event,
// and a main record of another type all fail.
bool mainRecordValues(const ScEventRef* ref, int32_t& first, int32_t& second)
{
    if (!ref || !ref->refersToEvent())
        return false;
    const auto* record = dynamic_cast<const ScLongValue*>(ref->getScoreData(-1));
    if (!record)
        return false;
    first = record->value1;
    second = record->value2;
    return true;
}

// Answers 0, the treble clef, when there is no readable record. The stored number is not checked
// against the table here.
int16_t clefKindOfEvent(const ScEventRef* ref)
{
    int32_t first = 0, second = 0;
    return mainRecordValues(ref, first, second) ? int16_t(first) : 0;
}

bool Clef::accept(ElVisitor& visitor) { return visitor.visitClef(this); }
bool ChangeClef::accept(ElVisitor& visitor) { return visitor.visitChangeClef(this); }

bool Clef::isSmall() const
{
    Score* score = const_cast<Clef*>(this)->getScore();
    return getKind() == kElChangeClef && score && score->mode &&
           (score->mode->scoreSwitches() & kSwitchSmallClefs);
}

// A clef without an event copies the staff's current clef, so that value must be set before the
// clef is attached. An event whose record cannot be read leaves the kind as it was.
void Clef::attach(Voice* staff)
{
    Score* score = staff ? staff->score : getScore();
    if (hasEvent()) {
        shift = 0;
        int32_t first = 0, second = 0;
        if (mainRecordValues(eventRef, first, second)) {
            kind = int16_t(first);
            if (!score || time != score->shownStart) {
                const int32_t unit = staff ? staff->scaledUnit() : 4;
                // The second value counts sixteenths of the staff's unit, cut towards zero: 8 at
                // unit 4 gives 2, and -10 gives -2. A clef at the start of the shown range gets no
                // shift.
                shift = int16_t(std::trunc(double(second) * unit / 16.0));
            }
        }
    } else if (staff) {
        kind = staff->currentClef;
    }
    // The score is known to be non-null here, because hidesAtSystemStart answers false without
    // one.
    if (hidesAtSystemStart(score, kSwitchHideAtSystemStart) && time == score->shownEnd)
        flags |= kHidden;
}

void Clef::relink(ScRelinkContext& context)
{
    Voice* staff = context.staff;
    if (!staff)
        return;
    // Only a clef at the staff's own start time sets the staff's current clef.
    if (time == staff->time)
        staff->currentClef = kind;
    Voice* continuing = context.continuing;
    if (!continuing)
        return;
    const bool hideAtStart = hidesAtSystemStart(context.score, kSwitchHideAtSystemStart);
    // A clef change that falls exactly where the continuing staff begins is hidden when the switch
    // is on.
    if (time != staff->time) {
        if (hasEvent() && time == continuing->time && hideAtStart)
            flags |= kHidden;
    }
    // context.clef remembers the continuing staff's start clef between calls, so the lookup or
    // creation happens only while it is still unset.
    if (auto* own = static_cast<Clef*>(context.clef ? nullptr : startElementOf(continuing, kElClef))) {
        // The continuing staff opens with a clef of its own: it shows the clef in force,
        // unless a clef event there changes it.
        context.clef = own;
        if (!own->hasEvent()) {
            own->kind = kind;
            own->flags &= ~uint32_t(kBoundsCached);
        }
        continuing->currentClef = own->kind;
    } else if (!context.clef) {
        // The continuing staff's start clef follows its opening bar line (its first measure,
        // when that stands at the staff's end), else the header.
        El* after = continuing;
        // The walk may stop at the list end without a measure; the new clef then goes directly
        // behind the header.
        El* measure = continuing->next;
        while (measure && !measure->isListEnd() && measure->getKind() != kElMeasure)
            measure = measure->next;
        if (measure && !measure->isListEnd() && measure->time == staff->end)
            after = measure;
        auto* start = new Clef();
        start->flags |= kPurge;
        start->time = staff->end;
        start->kind = kind;
        start->insertAfter(after);
        context.clef = start;
        continuing->currentClef = kind;
        // (A page layout's flag would hide it in page mode too; no layout exists to set it.)
        if (staff->voiceFlags & Voice::kFurtherVoice)
            start->flags |= kHidden;
    } else if (!context.clef->hasEvent()) {
        // A later clef of the same staff overwrites the kind. If a staff opens in bass and changes
        // to treble, the start clef is made as bass and then turned to treble. The bounds are
        // dropped because they belong to the old glyph.
        static_cast<Clef*>(context.clef)->kind = kind;
        static_cast<Clef*>(context.clef)->flags &= ~uint32_t(kBoundsCached);
    }
    // The start key's accidentals stand where the start clef puts them.
    if (context.key) {
        auto* key = static_cast<Key*>(context.key);
        // The key keeps its own copy of the clef kind and its own cached bounds, so both must
        // follow any change to the start clef.
        key->clef = uint8_t(static_cast<Clef*>(context.clef)->usableKind());
        key->flags &= ~uint32_t(Key::kBoundsCached);
    }
}

// The cache holds the painter's box before any offset. Mode 0 answers it as it is, while other
// modes move a copy to the clef's place.
uint16_t Clef::getBounds(ScRect& out, int16_t mode)
{
    if (!(flags & kBoundsCached)) {
        ScorePainter* painter = scorePainter();
        // A failed measurement sets no flag, so the next call tries again.
        if (!painter || !painter->clefBounds(*this, cachedBounds))
            return 0;
        flags |= kBoundsCached;
    }
    out = cachedBounds;
    if (mode == 0)
        return 1;
    const int32_t dx = int32_t(symbolRecord.x + x) + shift;
    int32_t dy = int32_t(symbolRecord.y);
    const int16_t k = usableKind();
    if (k == kClefDrum || k == kClefTablature) {
        int32_t bottom = 0;
        const Voice* staff = getStaff();
        const int32_t top = staff ? staff->staffTop(bottom) : 0;
        // These glyphs are centred between the staff's edges. With a staff from 0 to 48 and a box
        // from -10 to 10, dy is 10 + (50 - 20) / 2 = 25, which puts the box at 15 to 35.
        dy = top - out.top + ((bottom - top + 2) - (out.bottom - out.top)) / 2;
    }
    out.offset(dx, dy);
    return 1;
}

void Clef::draw(const ScRect& bounds)
{
    if (ScorePainter* painter = scorePainter())
        painter->drawClef(*this, bounds);
}

// Without an anchor chord the clef has no room to stand in. Without a score the bar line cannot be
// checked and the room is granted.
bool Clef::standsInChordRoom()
{
    if (!anchor)
        return false;
    // On a bar line the bar's header lays the clef change out, before the bar line.
    Score* score = getScore();
    return !score || score->barMap.getBarStart(time) != time;
}

bool Clef::prepareLayout(ScLayoutContext&)
{
    if (standsInChordRoom()) {
        const ScDimInfo* dims = ScDimInfo::current();
        const int16_t gap = dims ? dims->clefGap : ScDimInfo::defaults()->clefGap;
        // The clef starts half a gap inside the chord's left room. With the anchor at 200, a left
        // extent of 30 that already includes the clef, an accidental width of 10 and a gap of 6, x
        // is 200 - 30 - 10 + 3 = 163.
        x = float(double(anchor->x) - anchor->leftExtent - anchor->accidentalWidth + (gap >> 1));
    }
    return true;
}

// Acts only while the clef's own anchor is being laid out. The width is added to whatever the left
// extent holds, so a second call for the same chord would widen it again.
void ChangeClef::adjustLayout(ScLayoutContext& context)
{
    if (anchor != context.chord || !standsInChordRoom())
        return;
    const ScDimInfo* dims = ScDimInfo::current();
    const int16_t gap = dims ? dims->clefGap : ScDimInfo::defaults()->clefGap;
    anchor->leftExtent = int16_t(anchor->leftExtent + getSpanWidth() + gap);
}

El* Clef::advance()
{
    // Drops the cached box, so the next getBounds measures the clef afresh.
    flags &= ~kBoundsCached;
    return El::advance();
}

void registerClefAndKeySymbols()
{
    registerClass<ScClefSymbol>(ScSymbol::classRecord(), &createDefaultInstance<ScClefSymbol>);
    registerClass<ScKeySymbol>(ScSymbol::classRecord(), &createDefaultInstance<ScKeySymbol>);
    registerClass<MultiInsertClef>(FShared::classRecord(), &createDefaultInstance<MultiInsertClef>);
    registerClass<MultiInsertKeyParameter>(FShared::classRecord(), &createDefaultInstance<MultiInsertKeyParameter>);
}

bool spacerToolIsCurrent(El& element)
{
    Score* score = element.getScore();
    return score && score->mode && score->mode->currentTool() == ScoreFrameState::kSpacerTool;
}

// Operations 2 and 3 are refused for an element that has an event, and for any element while the
// spacer tool is current.
uint16_t keyOrClefSupports(El& element, int16_t operation)
{
    switch (operation) {
    case 0:
    case 5:
    case 16: return 1;
    case 2:
    case 3: return !spacerToolIsCurrent(element) && !element.hasEvent() ? 1 : 0;
    default: return 0;
    }
}

// Action 4 is answered only for an element without an event, while action 2 needs one, as
// deleteKeyOrClefEvent checks.
intptr_t keyOrClefAction(El& element, ScoreAction& action)
{
    switch (action.code) {
    case 2: return deleteKeyOrClefEvent(element, action);
    case 4: return element.hasEvent() ? 0 : reinterpret_cast<intptr_t>(&element);
    case 9: return reinterpret_cast<intptr_t>(&element);
    default: return 0;
    }
}

// Tests whichever switch bit is passed and answers false when the score or its mode is missing.
bool hidesAtSystemStart(const Score* score, uint16_t bit)
{
    return score && score->mode && (score->mode->scoreSwitches() & bit);
}

// Operation 10 is the reverse of the editing operations: it needs both the spacer tool and an
// event.
uint16_t Clef::supports(int16_t operation)
{
    if (operation == 10)
        return spacerToolIsCurrent(*this) && hasEvent() ? 1 : 0;
    return keyOrClefSupports(*this, operation);
}

uint16_t ChangeClef::supports(int16_t operation)
{
    // A clef change answers 2 rather than 1 here, so callers must not compare the result with 1.
    if (operation == 8)
        return spacerToolIsCurrent(*this) ? 0 : 2;
    return Clef::supports(operation);
}

// Refuses an element without an event, and one at the start of the shown range. A given action
// score takes precedence over the element's own.
intptr_t deleteKeyOrClefEvent(El& element, ScoreAction& action)
{
    Score* score = action.score ? action.score : element.getScore();
    if (!element.hasEvent() || !score || element.time == score->shownStart)
        return 0;
    ScMask update;
    update.score = score;
    if (action.staff)
        update.setStaff(action.staff->trackIndex);
    MovedNoteStaffVisitor moved(score, update);
    // The traversal runs and the update is posted while the event still exists; the deletion comes
    // last.
    traverse(*score, moved);
    update.kind = ScMask::kStaffKinds;
    if (score->mode)
        score->mode->postUpdate(update);
    element.deleteEvent(*score);
    return reinterpret_cast<intptr_t>(&element);
}

intptr_t Clef::handleAction(ScoreAction& action) { return keyOrClefAction(*this, action); }

} // namespace lumetra
