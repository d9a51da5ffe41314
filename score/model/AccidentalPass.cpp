/*
 * Walks the staves of a score and gives each placed note a staff step and an accidental to print.
 * AccidentalPass follows the elements, feeds keys and clefs into one AccidentalState and hands
 * chords that have notes to placeChord. There a pitch is spelled from its enharmonic choice or the
 * naming table, and barAccidental then weighs that spelling against what the bar has already
 * shown. Order matters: the key must be set before resetAll and the clef before placeChord, since
 * a bar starts from the key and steps are measured from clefRef. The naming table is one shared
 * copy, changed in place.
 */
#include "score/model/AccidentalPass.h"

#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Note.h"
#include "score/elements/TimeSign.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr uint8_t S = kScaleTone;
// Rows by key code, columns by pitch class; S marks the scale tones.
constexpr uint8_t kInitialTable[16][12] = {
    {S | 6, 4, S | 6, 3, S | 6, S | 6, 4, S | 6, 4, S | 6, 3, S | 6},
    {S | 6, 4, S | 6, 4, S | 6, 6, S | 4, S | 6, 4, S | 6, 3, S | 6},
    {6, S | 4, S | 6, 4, S | 6, 6, S | 4, S | 6, 4, S | 6, 4, S | 6},
    {6, S | 4, S | 6, 4, S | 6, 4, S | 4, 6, S | 4, S | 6, 4, S | 6},
    {4, S | 4, 6, S | 4, S | 6, 4, S | 4, 6, S | 4, S | 6, 4, S | 6},
    {4, S | 4, 6, S | 4, S | 6, 4, S | 4, 5, S | 4, 6, S | 4, S | 6},
    {4, S | 4, 5, S | 4, 6, S | 4, S | 4, 5, S | 4, 6, S | 4, S | 6},
    {S | 4, S | 4, 5, S | 4, 6, S | 4, S | 4, 5, S | 4, 5, S | 4, 6},
    {S | 6, 4, S | 6, 3, S | 6, S | 6, 4, S | 6, 4, S | 6, 3, S | 6},
    {S | 6, 4, S | 6, 3, S | 6, S | 6, 4, S | 6, 4, S | 6, S | 3, 6},
    {S | 6, 3, S | 6, S | 3, 6, S | 6, 4, S | 6, 3, S | 6, S | 3, 6},
    {S | 6, 3, S | 6, S | 3, 6, S | 6, 3, S | 6, S | 3, 6, S | 3, 6},
    {S | 6, S | 3, 6, S | 3, 6, S | 6, 3, S | 6, S | 3, 6, S | 3, 3},
    {S | 6, S | 3, 6, S | 3, 3, S | 6, S | 3, 6, S | 3, 6, S | 3, 3},
    {6, S | 3, 6, S | 3, 3, S | 6, S | 3, 6, S | 3, 2, S | 3, S | 3},
    {6, S | 3, 2, S | 3, S | 3, 6, S | 3, 6, S | 3, 2, S | 3, S | 3},
};
// The spelling of the five chromatic degrees of each key, by sharp or flat preference.
constexpr uint8_t kSharpSide[16][5] = {
    {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 5}, {4, 5, 4, 4, 5}, {4, 5, 4, 5, 5},
    {5, 5, 4, 5, 5}, {5, 5, 5, 5, 5}, {4, 4, 4, 4, 4}, {4, 4, 6, 4, 4}, {6, 4, 6, 4, 4}, {6, 4, 6, 6, 4},
    {6, 6, 6, 6, 4}, {6, 6, 6, 6, 6}, {6, 6, 6, 6, 6}, {6, 6, 6, 6, 6},
};
// Both side tables list the degrees in the order of kChromaticBase, not by rising pitch class. For
// signed key 1 the fifth degree is 10 + 7 = 17, pitch class 5, which 6 here writes as F natural
// and 4 in kSharpSide as E sharp.
constexpr uint8_t kFlatSide[16][5] = {
    {3, 3, 3, 3, 3}, {3, 3, 3, 3, 6}, {3, 6, 3, 3, 6}, {3, 6, 3, 6, 6}, {6, 6, 3, 6, 6}, {6, 6, 6, 6, 6},
    {6, 6, 6, 6, 6}, {6, 6, 6, 6, 6}, {3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, {3, 3, 2, 3, 3},
    {2, 3, 2, 3, 3}, {2, 3, 2, 2, 3}, {2, 2, 2, 2, 3}, {2, 2, 2, 2, 2},
};
// The non-scale degrees for signed key 0. Each sharp moves them up by 7 and each flat down by 7,
// so key -1 gives 6, 8, 11, 1 and 3 once wrapped.
constexpr int32_t kChromaticBase[5] = {1, 3, 6, 8, 10};
// The diatonic index of a white pitch class, -1 for a black one.
constexpr int8_t kDiatonicIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};

uint8_t gNamingTable[16][12];
// Static initialisation copies the first contents in; until then the entries are zero, which would
// read as neither a scale tone nor a code.
const bool gTableReady = [] {
    std::memcpy(gNamingTable, kInitialTable, sizeof gNamingTable);
    return true;
}();

int32_t wrap12(int32_t v) { return ((v % 12) + 12) % 12; }
int16_t rowOfSignedKey(int16_t signedKey) { return toKeyCode(signedKey); }
// Tells whether undoing the code lands on a white key: pitch class 1 with a sharp gives 0 and is
// possible, pitch class 2 with a sharp gives 1 and is not.
bool isPossible(int32_t pitchClass, int32_t code) { return kDiatonicIndex[wrap12(pitchClass + accidentalAlteration(code))] >= 0; }

// Null for anything but a note, so the loops built on it end at the first element after the
// chord's notes.
El* chordNote(El* e) { return e && e->isKindOf(kElNote) ? e : nullptr; }

} // namespace

uint8_t namingEntry(int16_t keyCode, int32_t pitchClass)
{
    (void)gTableReady;
    return gNamingTable[std::clamp<int16_t>(keyCode, 0, 15)][wrap12(pitchClass)];
}

void resetNamingTable() { std::memcpy(gNamingTable, kInitialTable, sizeof gNamingTable); }

// Writes only the five entries of a row that are not scale tones, so it can be called again with
// other choices without resetNamingTable first.
void rebuildNamingTable(const int8_t prefs[5])
{
    (void)gTableReady;
    for (int16_t k = 0; k < 16; ++k)
        for (int32_t i = 0; i < 5; ++i)
            gNamingTable[k][wrap12(kChromaticBase[i] + 7 * toSignedKey(k))] = prefs[i] ? kSharpSide[k][i]
                                                                                        : kFlatSide[k][i];
}

int32_t accidentalAlteration(int32_t code)
{
    switch (code) {
    case kAccDoubleFlat: return 2;
    case kAccFlat: return 1;
    case kAccSharp: return -1;
    case kAccDoubleSharp: return -2;
    default: return 0;
    }
}

int16_t keyAccidental(int32_t pitchClass, int16_t signedKey)
{
    const uint8_t e = namingEntry(rowOfSignedKey(signedKey), pitchClass);
    return (e & kScaleTone) ? int16_t(e & 0x7F) : int16_t(-1);
}

int32_t diatonicPosition(int32_t pitchClass, int32_t octave, int32_t code)
{
    const int32_t i = kDiatonicIndex[wrap12(pitchClass + accidentalAlteration(code))];
    if (i < 0)
        return 0;
    // The octave comes from the sounding pitch but the letter from the spelling, and the two part
    // at the octave's edge. Pitch 71 as C flat gives 0 + 35, and the added 7 makes 42, the place
    // of C on pitch 72. Pitch 72 as B sharp gives 6 + 42 - 7 = 41, the place of B on pitch 71.
    int32_t d = i + 7 * octave;
    if ((pitchClass == 11 && code == kAccFlat) || (pitchClass == 10 && code == kAccDoubleFlat))
        d += 7;
    else if ((pitchClass == 0 && code == kAccSharp) || (pitchClass == 1 && code == kAccDoubleSharp))
        d -= 7;
    return d;
}

AccidentalStaffOptions accidentalStaffOptions(const Voice& staff)
{
    AccidentalStaffOptions options;
    if (!staff.score || !staff.score->context)
        return options;
    const StaffDrumAttrib& drum = drumOf(staff);
    options.singleLineDrums = (drum.flags & 0x0002) != 0;
    options.quiet = (drum.flags & 0x0004) != 0;
    options.lowerPitch = drum.singleLowerPitch;
    options.upperPitch = drum.singleUpperPitch;
    options.tablature = isTablature(staff);
    return options;
}

// --- the working record ---------------------------------------------------------------------

void AccidentalState::resetAll()
{
    std::fill(std::begin(pitchStep), std::end(pitchStep), int8_t(kNoAccidental));
    // Copies the key in force, so setKey has to run first; otherwise the staff would begin as if
    // its key had changed within the bar.
    baseKey = key;
    for (Position& p : stepAccidental)
        p = Position{};
    std::fill(std::begin(degreeAccidental), std::end(degreeAccidental), int16_t(kNoAccidental));
}

void AccidentalState::resetBar(El* chord)
{
    // A note met before the measure means the bar has already begun, and its memory stays. Chords
    // without notes are passed over, so after leading rests the first chord with notes still
    // starts the bar afresh. Reaching the list's end resets nothing.
    for (El* e = chord->prev; e && !e->isListEnd(); e = e->prev) {
        if (e->isKindOf(kElNote))
            return;
        if (e->getKind() != kElMeasure)
            continue;
        baseKey = key;
        for (Position& p : stepAccidental) {
            // Mode 3 keeps the codes and marks them, which lets barAccidental show the same
            // accidental once more in the new bar.
            if (options.mode == 3) {
                p.pending = 1;
            } else {
                p.code = kNoAccidental;
                p.pending = 0;
            }
        }
        // The memory by letter goes in every mode. pitchStep is left alone, so a note continued
        // over the bar line still finds its step.
        std::fill(std::begin(degreeAccidental), std::end(degreeAccidental), int16_t(kNoAccidental));
        return;
    }
}

void AccidentalState::setKey(int16_t code)
{
    if (code < 0) {
        baseKey = 0;
        return;
    }
    key = toSignedKey(usableKeyCode(code));
    // After a change in mid-bar a non-zero baseKey stays until resetBar, and defaultAccidental
    // goes on spelling by it. Zero also serves as unset here, so from a baseKey of 0 the new key
    // counts at once.
    if (baseKey == 0)
        baseKey = key;
}

void AccidentalState::setClef(int16_t kind, bool tablature)
{
    if (kind >= 0)
        clefRef = clefReferenceStep(kind, tablature);
}

int16_t AccidentalState::defaultAccidental(int32_t pitch, int16_t& printed) const
{
    const int32_t pc = wrap12(pitch);
    uint8_t e = namingEntry(rowOfSignedKey(key), pc);
    if (e & kScaleTone) {
        int16_t code = int16_t(e & 0x7F);
        printed = 0;
        // Suppose the bar began in five sharps and the key is now seven flats. Pitch class 11 is a
        // scale tone of both, natural (6) in the first and flat (3) in the second, so 6 is written
        // and also printed, as the new signature does not cover it.
        if (baseKey != key) {
            const int16_t a = keyAccidental(pc, baseKey);
            if (a >= 0 && a != code)
                code = printed = a;
        }
        return code;
    }
    if (baseKey != key) {
        const int16_t a = keyAccidental(pc, baseKey);
        e = a >= 0 ? uint8_t(a) : uint8_t(namingEntry(rowOfSignedKey(baseKey), pc) & 0x7F);
    }
    printed = e;
    return e;
}

int16_t AccidentalState::enharmonicAccidental(const Note& note, int32_t pitchClass, int16_t& printed) const
{
    if (!note.hasEvent() || note.enharmonic <= 0 || note.enharmonic > 4)
        return -1;
    static constexpr int16_t kChoice[5][2] = {{0, 0},
                                              {kAccSharp, kAccNatural},
                                              {kAccFlat, kAccNatural},
                                              {kAccDoubleSharp, kAccSharp},
                                              {kAccDoubleFlat, kAccFlat}};
    // The first choice holds if it names a letter, else the second, which then does. Choice 1
    // writes pitch class 1 as C sharp, but on pitch class 2 it falls back to D natural.
    const int16_t code = isPossible(pitchClass, kChoice[note.enharmonic][0]) ? kChoice[note.enharmonic][0]
                                                                             : kChoice[note.enharmonic][1];
    printed = code == keyAccidental(pitchClass, key) ? int16_t(0) : code;
    return code;
}

// f is what this exact position last showed, g what the same letter last showed in any octave; 127
// and 0 both mean there is nothing to cancel. Where f is cleared, placeNote afterwards stores the
// returned code there unless the note is a continuation.
int16_t AccidentalState::barAccidental(int32_t position, int16_t written, int16_t printed)
{
    Position& f = stepAccidental[std::clamp(position, 0, kPositions - 1)];
    const int16_t g = degreeAccidental[((position % 7) + 7) % 7];
    const auto clear = [&f] {
        f.code = kNoAccidental;
        f.pending = 0;
    };
    if (f.code != kNoAccidental && f.code != 0) {
        // In C major after an F sharp, an F natural comes with written 6 and printed 0 while f
        // holds 4, so 6 is returned and the natural is shown.
        if (written != f.code && printed == 0) {
            clear();
            return written;
        }
        if (g != kNoAccidental && g != 0 && g != written) {
            clear();
            return written;
        }
        // Either a different accidental that printed already carries, or a repeat of what the key
        // covers; printed stands in both cases.
        if (written != f.code || printed == 0)
            return -1;
        if (options.mode == 1) {
            clear();
            return written;
        }
        if (options.mode == 3 && f.pending) {
            f.pending = 0;
            return written;
        }
        // A second F sharp in the bar ends here in mode 2: written, printed and f are all 4, so
        // nothing is shown and the memory is kept.
        return 0;
    }
    f.pending = 0;
    // Nothing is in force at this position, but another octave may differ: with F sharp shown in
    // one octave, F natural in the next gets its natural too.
    if (g == kNoAccidental || g == 0 || g == written || printed != 0)
        return -1;
    return written;
}

void AccidentalState::placeChord(Chord& chord)
{
    if (chord.next && chord.next->isKindOf(kElChord))
        throw ScoreError{ScoreError::kAccidentals};
    // Remembered steps were measured from the old clef. Moving them by the difference keeps a
    // continued note on its pitch under the new clef; unset entries must stay 127.
    if (clefRef != previousClefRef) {
        for (int8_t& s : pitchStep)
            if (s != kNoAccidental)
                s = int8_t(s + clefRef - previousClefRef);
        previousClefRef = clefRef;
    }
    resetBar(&chord);
    if (chord.time >= octaveLineEnd)
        octaveLineEnd = 0;
    for (El* e = chordNote(chord.next); e; e = chordNote(e->next))
        placeNote(*static_cast<Note*>(e));
}

int16_t AccidentalState::placeNote(Note& note)
{
    // The pitch indexes the 128 entries of pitchStep directly, so it must lie in 0 to 127.
    const int32_t p = note.displayPitch;
    const int32_t o = p / 12, pc = p % 12;
    const bool showAll = options.showAll;
    note.accidental = 0;
    note.noteFlags &= uint16_t(~Note::kHeadDisplaced);
    if (staffOptions.singleLineDrums) {
        note.step = p < staffOptions.lowerPitch ? 5 : p > staffOptions.upperPitch ? 3 : 4;
        return 0;
    }
    // A continued note takes the step its pitch had last and leaves the bar memory untouched. If
    // no step is remembered it is worked out below, still without showing an accidental.
    if (!showAll && note.isContinuation() && pitchStep[p] != kNoAccidental) {
        note.step = pitchStep[p];
        return 0;
    }
    bool quiet = staffOptions.quiet;
    int16_t written = 0, printed = 0;
    if (staffOptions.tablature && note.getHeadSymbol() != 2) {
        written = kAccNatural;
        quiet = true;
    } else {
        written = enharmonicAccidental(note, pc, printed);
        if (written < 0)
            written = defaultAccidental(p, printed);
    }
    int32_t d = 0;
    bool haveD = false;
    int16_t m = -1;
    // With showAll, mode 0 or flag 0x2000 the memory is not consulted and the full written code is
    // printed, naturals included.
    if (!showAll && options.mode != 0 && !(note.flags & 0x2000)) {
        d = diatonicPosition(pc, o, written);
        haveD = true;
        m = barAccidental(d, written, printed);
        if (m >= 0)
            printed = m;
    } else {
        printed = written;
    }
    if (!haveD)
        d = diatonicPosition(pc, o, written);
    // When m is 0 the accidental is already in force. Storing the printed 0 would wipe it, and the
    // next equal note in the bar would show it again.
    if (m != 0 && !note.isContinuation()) {
        // B sharp on pitch 0 and A double flat on 127 lie past the memory's ends: they are
        // remembered at the end they pass, while the step keeps the real position.
        stepAccidental[std::clamp(d, 0, kPositions - 1)].code = int8_t(printed);
        degreeAccidental[((d % 7) + 7) % 7] = printed;
    }
    note.step = int8_t(clefRef - d);
    // Hiding affects the note alone: the memory above has the code, so later notes in the bar are
    // judged as if it had been shown.
    note.accidental = (note.flags & 0x0200) || quiet ? uint8_t(0) : uint8_t(printed);
    if (!showAll && note.isContinuation()) {
        note.accidental = 0;
        note.accidentalColumn = 0;
        note.noteFlags &= uint16_t(~Note::kHeadDisplaced);
    }
    pitchStep[p] = note.step;
    return printed;
}

// --- the visitor ------------------------------------------------------------------------------

AccidentalPass::AccidentalPass(Score* score, int32_t from, int32_t to) : ElVisitor(score)
{
    rangeStart = from;
    rangeEnd = to;
    state.score = score;
    if (score && score->mode) {
        state.options.mode = score->mode->accidentalMode();
        state.options.showAll = (score->mode->styleSwitches() & ScoreFrameState::kStyleShowAllAccidentals) != 0;
    }
    state.resetAll();
}

bool AccidentalPass::beginStaff(Voice* s, int16_t)
{
    currentStaff = s;
    const int32_t from = score ? std::max(rangeStart, score->shownStart) : rangeStart;
    staffState = staffStateAt(s, from - 1);
    state.staffOptions = staffOptions(*s);
    // With lastKey and lastClef at -1 the first key and clef do not count as repeats. For a staff
    // starting elsewhere these values and cueVoice carry over from the staff handled before.
    if (score && from == score->shownStart && s->time == score->shownStart) {
        lastKey = lastClef = -1;
        lastTransposition = staffState.transposition;
        cueVoice = false;
        if (s->score && s->score->context) {
            const Polyphonic& poly = polyphonicOf(*s);
            cueVoice = poly.on && s->voiceIndex >= 0 && s->voiceIndex < Polyphonic::kVoiceCount &&
                       (poly.voices[s->voiceIndex].attributes & 0x01);
        }
    }
    state.staff = s;
    state.setKey(staffState.key >= 0 ? staffState.key : s->currentKey);
    state.setClef(staffState.clef >= 0 ? staffState.clef : s->currentClef, state.staffOptions.tablature);
    state.previousClefRef = state.clefRef;
    state.octaveLineEnd = 0;
    state.resetAll();
    return true;
}

bool AccidentalPass::isDone(El* element) { return !element->next || element->time > workEnd; }

bool AccidentalPass::visitVoice(El* element)
{
    currentStaff = static_cast<Voice*>(element);
    return true;
}

bool AccidentalPass::visitNote(El* element)
{
    auto* note = static_cast<Note*>(element);
    if (!(note->flags & Note::kCue)) {
        if (cueVoice)
            note->flags |= Note::kCue;
    }
    note->head = note->getHeadSymbol();
    note->staff = currentStaff;
    if (note->staffMove != 0)
        if (Voice* moved = headerAtOffset(currentStaff, note->staffMove))
            note->staff = moved;
    return true;
}

void AccidentalPass::sortNotes(Chord& chord)
{
    El* first = chordNote(chord.next);
    if (!first)
        return;
    // Insertion sort within the list: higher staffMove first, then rising pitch, equal notes
    // keeping their order. Pitches 64, 60, 67 on one staff become 60, 64, 67. The successor is
    // fetched first because the note may be relinked.
    for (El* e = chordNote(first->next); e;) {
        El* following = chordNote(e->next);
        auto* n = static_cast<Note*>(e);
        for (El* earlier = chordNote(chord.next); earlier && earlier != e; earlier = earlier->next) {
            auto* m = static_cast<Note*>(earlier);
            if (m->staffMove < n->staffMove || (m->staffMove == n->staffMove && m->displayPitch > n->displayPitch)) {
                // The anchor must not travel with the moved note, so it steps back to the element
                // before it.
                if (chord.attachAnchor == e)
                    chord.attachAnchor = e->prev;
                e->unlink();
                e->insertBefore(earlier);
                break;
            }
        }
        e = following;
    }
}

bool AccidentalPass::chord(El* element)
{
    auto* c = static_cast<Chord*>(element);
    sortNotes(*c);
    if (cueVoice)
        c->chordFlags |= 0x1000;
    const bool lastBeforeEnd = !c->next || c->next->isListEnd();
    if (!lastBeforeEnd && c->time < rangeEnd && (c->chordFlags & Chord::kNoteChord))
        state.placeChord(*c);
    return true;
}

bool AccidentalPass::visitKey(El* element)
{
    auto* key = static_cast<Key*>(element);
    key->flags &= ~uint32_t(Key::kBoundsCached);
    // A key flagged kPurge only records the key and clef in force; it does not become the one
    // later keys are compared with.
    if (key->flags & El::kPurge) {
        key->previousKey = int8_t(lastKey);
        key->key = uint8_t(lastKey);
        key->clef = uint8_t(lastClef);
    } else if (key->key == lastKey && (key->transpose == lastTransposition || key->transpose == kNoTranspose)) {
        // The traversal's position steps back before the element is deleted, so that it does not
        // point at freed memory. The same holds in visitClef.
        current = key->prev;
        key->unlinkAndDelete();
        return true;
    } else {
        key->previousKey = int8_t(lastKey);
        key->clef = uint8_t(lastClef);
        lastKey = key->key;
        if (key->transpose != kNoTranspose)
            lastTransposition = key->transpose;
    }
    state.setKey(key->flags & El::kPurge ? lastKey : int16_t(key->key));
    return true;
}

bool AccidentalPass::visitClef(El* element)
{
    auto* clef = static_cast<Clef*>(element);
    clef->flags &= ~uint32_t(Clef::kBoundsCached);
    if (clef->kind == lastClef && !(clef->flags & El::kPurge)) {
        current = clef->prev;
        clef->unlinkAndDelete();
        return true;
    }
    lastClef = clef->kind;
    state.setClef(clef->kind, state.staffOptions.tablature);
    return true;
}

bool AccidentalPass::alignClefChange(El* change)
{
    auto* clef = static_cast<Clef*>(change);
    if (!score || !currentStaff || (currentStaff->voiceFlags & kVoiceFurther))
        return false;
    int32_t barLength = 0;
    const int32_t barStart = score->barMap.getBarStart(clef->time, &barLength);
    const int32_t barEnd = barStart + barLength;
    int32_t target = barEnd;
    Chord* anchor = nullptr;
    if (clef->time == barStart) {
        target = barStart;
    } else {
        // The first chord of the bar, then on along the chords: a clef change takes effect at
        // the first chord without notes, or at the bar's end.
        El* e = currentStaff->next;
        while (e && !e->isListEnd() && (e->time < barStart || !e->isKind(kElChord)))
            e = e->next;
        for (; e && !e->isListEnd(); e = e->next) {
            if (!e->isKind(kElChord) || static_cast<Chord*>(e)->isPlaceholder())
                continue;
            auto* c = static_cast<Chord*>(e);
            // In a bar from 0 to 1920 with a clef at 960 and the first rest at 1440, the target is
            // 1440. A rest already at 480 would give 480, which lies before the clef, and the clef
            // then stays where it is.
            if (!(c->chordFlags & Chord::kNoteChord) || c->time >= barEnd) {
                target = c->time;
                break;
            }
        }
    }
    for (El* e = currentStaff->next; e && !e->isListEnd(); e = e->next)
        if (e->time == target && e->isKind(kElChord) && !static_cast<Chord*>(e)->isPlaceholder()) {
            anchor = static_cast<Chord*>(e);
            break;
        }
    clef->anchor = anchor;
    // The clef already stands where it takes effect. One further clef change at the same tick is
    // dropped, and false lets visitClef handle this one.
    if (clef->time == target) {
        for (El* e = clef->next; e && !e->isListEnd() && e->time == target; e = e->next)
            if (e->getKind() == kElChangeClef) {
                e->unlinkAndDelete();
                break;
            }
        return false;
    }
    if (clef->time > target)
        return false;
    const int32_t stood = clef->time;
    El* before = clef->prev;
    clef->unlink();
    clef->insertAt(before, target, true);
    // The position returns to the element before the old place, as the clef is now linked further
    // on.
    current = before;
    // The other staves of the track change clef with it.
    for (Voice* s = currentStaff->nextStaff; s && s->trackIndex == currentStaff->trackIndex; s = s->nextStaff)
        for (El* e = s->next; e && !e->isListEnd() && e->time <= stood; e = e->next)
            if (e->time == stood && e->getKind() == kElChangeClef) {
                El* prior = e->prev;
                e->unlink();
                e->insertAt(prior, target, true);
                break;
            }
    return true;
}

bool AccidentalPass::visitChangeClef(El* element)
{
    element->flags &= ~uint32_t(Clef::kBoundsCached);
    // A moved clef skips visitClef here, so clefRef does not change at the tick it has left.
    if (alignClefChange(element))
        return true;
    return visitClef(element);
}

bool AccidentalPass::visitTimeSign(El* element)
{
    element->flags &= ~uint32_t(TimeSign::kBoundsCached);
    return true;
}

bool AccidentalPass::visitOctaveSym(El*)
{
    state.octaveLineEnd = 0;
    return true;
}

bool runAccidentalPass(Score& score, const uint32_t* staffMask, int32_t from, int32_t to)
{
    AccidentalPass pass(&score, from, to);
    if (staffMask)
        std::copy(staffMask, staffMask + 4, pass.staffMask);
    return traverse(score, pass);
}

} // namespace lumetra
