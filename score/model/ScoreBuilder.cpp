// The score builder: events into elements, display quantize, chords, rests and ties, and the
// cutting into bars and note values.

#include "score/model/ScoreBuilder.h"

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "score/data/ScAttrib.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Quantize.h"
#include "score/elements/Rest.h"
#include "score/elements/SysName.h"
#include "score/elements/TimeSign.h"
#include "score/elements/Tuplet.h"
#include "score/model/ElVisitor.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScMeasureGrid.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// Stored quantize values of 0 stay stored, but the arithmetic takes at least one tick.
int32_t atLeastOne(int32_t value) { return std::max<int32_t>(value, 1); }

// The score flags of a note event that the caller's clean-up leaves for the next build.
constexpr int32_t kFlagRemoved = kScoreFlagRemoved, kFlagRemovedContinuation = kScoreFlagRemovedContinuation;
// The display record's byte of a grace note.
constexpr size_t kRecordGrace = 0;

// The end is exclusive: a chord at 480 lasting 240 ends at 720, and a chord that starts at 720
// follows it without a gap.
int32_t chordEnd(const Chord* c) { return c->time + c->duration; }

// The first chord or grace chord from `e` on.
El* nextChordFrom(El* e)
{
    // The search begins at `e` itself, so a chord looking for its successor passes its own `next`.
    // It does not stop at a list end, so the answer may lie beyond the end of the staff's own
    // list.
    for (; e; e = e->next)
        if (e->isKind(kElChord) || e->isKind(kElGraceChord))
            return e;
    return nullptr;
}

// Chords flagged for purging are still linked in the list; fillRests and MeasurePass must pass
// over them, or they would count as covering time.
bool isLiveChord(const El* e) { return e->isKind(kElChord) && !(e->flags & El::kPurge); }

// The drum map's sound of a note on a staff that shows its drums by the map; none elsewhere.
const PDrumMapEntry* drumSoundOf(const ScEventRef& ref, const Voice& staff)
{
    if (!staff.score || !staff.score->context || !isDrumStaff(staff) || ref.getKind() != kElNote)
        return nullptr;
    const PDrumMap* map = ScoreStaffAccess(staff).drumMap();
    const int32_t pitch = ref.getPitch();
    return map && pitch >= 0 ? map->getSoundForNote(pitch, PDrumMap::kModePitch) : nullptr;
}

// A drum note stands where the map notates its sound, with the map's head; a sound without a
// display note (0) keeps its own pitch. The plain heads (0 to 2: whole, half, black) follow
// the note's length, as every plain note's do; a shaped head (cross, diamond ...) is kept
// whatever the length. A head stored with the note itself wins.
constexpr int8_t kLastPlainHead = 2;

void showAsDrum(Note& note, const ScEventRef& ref, const Voice& staff)
{
    // Callers set displayPitch from pitch plus transposition first. A display note of the map then
    // overwrites it, so a mapped drum note ends up without the staff's transposition.
    const PDrumMapEntry* sound = drumSoundOf(ref, staff);
    if (!sound)
        return;
    if (sound->displayNote > 0)
        note.displayPitch = uint8_t(sound->displayNote);
    if (note.head < 0 && sound->headSymbol > kLastPlainHead && sound->headSymbol < Note::kHeadTableSize)
        note.head = sound->headSymbol;
}

// Every note directly following the chord takes its length.
void fitNotesToChord(Chord* chord, bool tieForward)
{
    // This relies on the notes standing directly behind their chord, as buildChords, splitChordAt
    // and makeChord leave them. The first element that is no note, or a note of another tick, ends
    // the walk.
    for (El* e = chord->next; e && !e->isListEnd() && e->isKind(kElNote) && e->time == chord->time; e = e->next) {
        auto* note = static_cast<Note*>(e);
        note->displayLength = chord->duration;
        if (tieForward)
            note->noteFlags |= Note::kTieForward;
    }
}

} // namespace

ScoreBuilder::ScoreBuilder(Score* score, Voice* firstVoice, int32_t from, int32_t to, uint16_t flags)
    : score(score), firstVoice(firstVoice), from(from), to(to), flags(flags)
{
    // Walks forward to the last element at or before `from`, then back past everything not earlier
    // than `from`, so the passes can begin at startElement->next. If the header itself stands at
    // `from`, the second walk leaves the staff and may stop on a list end; the passes therefore
    // test for a list end from the following element on.
    El* e = firstVoice;
    while (e && e->next && !e->next->isListEnd() && e->next->time <= from)
        e = e->next;
    while (e && !e->isListEnd() && e->time >= from)
        e = e->prev;
    startElement = e;
}

// The main header reads the track's events for all of its voices. A builder on any other header
// only arranges notes that are already in its list.
bool ScoreBuilder::fedFromTrack() const { return (firstVoice->flags & Voice::kMainHeader) != 0; }

// Runs in a fixed order: carried notes are collected, events become elements, the passes shape
// them, and the opening bar line comes last. The same passes then run for every further voice.
// Answers false without a start element or when a pass throws a ScoreError, whose code stays in
// errorCode; voices not yet reached are then left unprocessed.
bool ScoreBuilder::build()
{
    if (!startElement)
        return false;
    try {
        if (fedFromTrack()) {
            if (flags & kCarryIn)
                collectCarriedEvents();
            readEvents();
        }
        runPasses();
        if (flags & kFromScoreStart)
            insertOpeningBar();
        // The lower half of a split staff is a staff of its own: its notes become chords,
        // rests and bars, and it opens with its own bar line, as the upper half does. So is
        // every further voice of a polyphonic staff, whose bar lines are not drawn.
        if (fedFromTrack())
            for (int16_t slot = 1; slot < voiceCount; ++slot) {
                // Only the passes run here: readEvents has already put the notes of every voice
                // into its list, and reading again would double them. The builder is constructed
                // after that reading, so its start element is found in the filled list.
                Voice* half = voiceHead[slot];
                ScoreBuilder lower(score, half, from, to, flags);
                lower.voiceCount = voiceCount;
                lower.runPasses();
                if (flags & kFromScoreStart)
                    lower.insertOpeningBar();
            }
    } catch (const ScoreError& error) {
        // The elements made so far stay; every list is linked as the pass left it.
        errorCode = error.code;
        return false;
    }
    return true;
}

int16_t ScoreBuilder::voiceHeadsOf(Voice* firstVoice, Voice* out[kMaxVoices])
{
    // The settings say how many voices are wanted, at least one and at most kMaxVoices. The walk
    // ends early at a header of another track or system, so the count may be lower than wanted.
    // Entries of `out` past the count are not written.
    const Polyphonic& poly = polyphonicOf(*firstVoice);
    const int32_t wanted = poly.on ? poly.countVoices() : (poly.splitNote > 0 ? 2 : 1);
    int16_t count = 0;
    for (Voice* h = firstVoice; h && count < std::clamp(wanted, 1, kMaxVoices); h = h->nextStaff) {
        if (h != firstVoice && (h->trackIndex != firstVoice->trackIndex || h->systemFirst != firstVoice->systemFirst))
            break;
        out[count++] = h;
    }
    return count;
}

int16_t ScoreBuilder::voiceSlotOf(const ScEventRef& ref) const
{
    const Polyphonic& settings = polyphonicOf(*firstVoice);
    // A polyphonic drum staff gives each sound the voice its drum map names; a voice that is
    // not used sends it to the first (a drum staff offers no correction of voices).
    if (settings.on)
        if (const PDrumMapEntry* sound = drumSoundOf(ref, *firstVoice)) {
            for (int16_t slot = 0; slot < voiceCount; ++slot)
                if (voiceHead[slot]->voiceIndex == sound->voice)
                    return slot;
            return 0;
        }
    const int16_t slot = ref.getVoiceSlot(settings);
    // A note that no voice takes stays out of the score (the voice check offers to move it).
    if (slot < 0)
        return -1;
    // The settings may name more voices than the system has headers: slot 3 with a voiceCount of 2
    // falls back to the first voice instead of indexing past the headers found.
    return slot < voiceCount ? slot : int16_t(0);
}

void ScoreBuilder::collectCarriedEvents()
{
    // At the shown start a note must sound past `from` by at least one display quantum to be
    // carried in. With `from` at 1920 and a quantum of 120 the limit is 2039: a note ending at
    // 2040 is carried, one ending at 2039 is not. Elsewhere any tick past `from` is enough.
    int32_t limit = from;
    if (from == score->shownStart)
        limit = from + atLeastOne(quantizeOf(*firstVoice).quantize.notes) - 1;
    const bool rebuilding = (flags & (kFullRebuild | kEventsChanged)) != 0;
    for (ScoreEventIterator it(score, firstVoice->trackIndex, score->rangeStart, from + 1); it.isValid(); it.next()) {
        const ScEventRef ref(it.event(), it.currentPart());
        if (ref.getKind() != kElNote)
            continue;
        const int32_t start = ref.getStartTicks(), end = ref.getEndTicks();
        if (start >= from)
            continue;
        const bool grace = ScNoteAttribView(ref).fields.flags[kRecordGrace] != 0;
        if (end <= score->shownStart && !grace)
            continue;
        // Set even when this note is not carried in the end; readEvents then simply finds
        // carriedNotes empty.
        flags |= kCarryFound;
        // Grace notes are never carried in.
        if (grace)
            continue;
        const bool removed = ref.getFlags(kFlagRemoved | kFlagRemovedContinuation);
        // In a partial update, a note that starts within the shown range but before `from` still
        // has its element there and must not be made twice. It is carried only if
        // prepareStaffRange marked it as removed. Notes from before the shown start have no such
        // earlier element and qualify by their end.
        if ((end > limit || removed) && (rebuilding || removed || start < score->shownStart))
            carriedNotes.push_back(ref);
    }
}

// Turns events into elements in three rounds: the carried notes at `from`, then the track's events
// in [from, to), then the late ones (tuplets and conductor keys). currentElement keeps, for each
// voice, the last element placed, from which the next insertion searches. Starts and lengths are
// still unquantized afterwards; runPasses needs them so.
bool ScoreBuilder::readEvents()
{
    std::fill(std::begin(currentElement), std::end(currentElement), nullptr);
    std::fill(std::begin(voiceHead), std::end(voiceHead), nullptr);
    std::fill(std::begin(voiceTranspose), std::end(voiceTranspose), int16_t(0));
    pendingRef = nullptr;
    pendingTime = 0;
    voiceSlot = 0;
    voiceCount = voiceHeadsOf(firstVoice, voiceHead);
    for (int16_t slot = 0; slot < voiceCount; ++slot) {
        Voice* header = voiceHead[slot];
        ScoreStaffAccess(*header).applyKeyAndClef(header);
        currentElement[slot] = header;
        // At the shown start the header itself knows the transposition. Further on, key and clef
        // elements before `from` may have changed it, so it is worked out from the staff's state
        // at that tick.
        if (from == score->shownStart) {
            if (flags & (kFromScoreStart | kStaffStart))
                makeStaffStart(header);
            voiceTranspose[slot] = header->transpose;
        } else {
            voiceTranspose[slot] = transpositionAt(*header, staffStateAt(header, from));
        }
    }
    // Without notes no other event is read either; runPasses then goes straight to the measure
    // pass, which fills the bars with rests.
    if (score->mode && (score->mode->viewFlags & ScoreFrameState::kStavesWithoutNotes))
        return true;
    if (flags & kCarryFound) {
        const bool rebuilding = (flags & (kFullRebuild | kEventsChanged)) != 0;
        for (ScEventRef& ref : carriedNotes) {
            voiceSlot = voiceSlotOf(ref);
            if (voiceSlot < 0)
                continue;
            pendingRef = &ref;
            pendingTime = from;
            Note* note = makeNote();
            pendingRef = nullptr;
            if (!note)
                return false;
            currentElement[voiceSlot] = note;
            const int32_t sounding = ref.getEndTicks() - from;
            // A removed note is carried even if it ended before `from`: an end of 1900 with `from`
            // at 1920 gives -20, and 20 ticks stand in for the negative length.
            note->displayLength = sounding < 0 ? 20 : sounding;
            // A note that started on the grid at `from` shows as starting there.
            const int32_t t = ref.getStartTicks();
            // The start is rounded to the nearest multiple of 120. With `from` at 1920, a start at
            // 1870 rounds to 1920 and shows as a fresh note, while 1850 rounds to 1800 and becomes
            // a continuation.
            if (from != 120 * ((t + 60) / 120) && t >= score->rangeStart) {
                note->noteFlags |= Note::kContinuation;
                if (rebuilding || ref.getFlags(kFlagRemovedContinuation))
                    note->noteFlags |= Note::kTieBack;
            }
            note->flags |= kCarriedIn;
            // The marks are used up here; left standing, they would make the next build carry the
            // same note in again.
            if (ref.getFlags(kFlagRemoved | kFlagRemovedContinuation))
                ref.setFlag(kFlagRemoved | kFlagRemovedContinuation, false);
        }
    }
    const bool showsMarked = score->mode && (score->mode->statusFlags() & ScoreFrameState::kStatusShowsMarked);
    for (ScoreEventIterator it(score, firstVoice->trackIndex, from, to); it.isValid(); it.next()) {
        // The range is half open: an event exactly at `to` belongs to the range that follows, and
        // accepting it here would show it in both.
        if (it.eventTick() < from || it.eventTick() >= to)
            continue;
        ScEventRef ref(it.event(), it.currentPart());
        if (ref.getKind() != kElNote) {
            // A tuplet may remove its event: it goes in once the walk over the events ended.
            if (flags & (kFullRebuild | kEventsChanged)) {
                if (ref.getKind() == kElTuplet)
                    lateEvents.push_back(ref);
                else
                    insertIntoVoices(&ref);
            }
            continue;
        }
        // A marked note stays out of the score unless the status lets marked notes in.
        if (!showsMarked && ref.getFlag1())
            continue;
        voiceSlot = voiceSlotOf(ref);
        if (voiceSlot < 0)
            continue;
        // makeNote reads the event through this pointer. It points at a local of the loop, so it
        // is cleared as soon as the note is made.
        pendingRef = &ref;
        // The inner maximum keeps the upper bound from falling below the lower one when the shown
        // range is empty, as std::clamp requires.
        pendingTime = std::clamp(ref.getStartTicks(), score->shownStart, std::max(score->shownStart, score->shownEnd - 1));
        Note* note = makeNote();
        pendingRef = nullptr;
        if (!note)
            return false;
        currentElement[voiceSlot] = note;
        // The note's attached records (a text, once texts have elements) follow it in its voice.
        if (std::unique_ptr<CmIterator> records{ref.newAttachedIterator()}) {
            // `next` both answers a record and advances, so the loop has no step of its own. While
            // a record is attached to `ref`, the element made for it is the record's and is
            // flagged as voice bound; the attachment is taken off again after the loop.
            for (records->first(); !records->isDone();)
                if (auto* record = dynamic_cast<ScAttrib*>(records->next())) {
                    ref.setAttached(record);
                    currentElement[voiceSlot] = insertEventElement(score, &ref, voiceHead[voiceSlot], currentElement[voiceSlot],
                                                                   true, &voiceTranspose[voiceSlot]);
                }
            ref.setAttached(nullptr);
        }
    }
    if (flags & (kFullRebuild | kEventsChanged)) {
        readConductorKeys();
        // Tuplets were gathered in walk order and the conductor's keys appended behind them, so
        // the list has to be sorted before insertion, which searches on from the element placed
        // last. The stable sort keeps events of one tick in the order they were gathered.
        std::stable_sort(lateEvents.begin(), lateEvents.end(),
                         [](const ScEventRef& a, const ScEventRef& b) { return a.getStartTicks() < b.getStartTicks(); });
        // From each voice's start on, the staff's own elements in place by now.
        std::copy(std::begin(voiceHead), std::end(voiceHead), std::begin(currentElement));
        for (ScEventRef& ref : lateEvents)
            insertIntoVoices(&ref);
        lateEvents.clear();
    }
    return true;
}

// Puts one event into every voice it belongs to, so a staff with two voices may get two elements
// for it. An event without an element kind is refused. Hints in currentElement move on with each
// insertion.
bool ScoreBuilder::insertIntoVoices(ScEventRef* ref)
{
    if (ref->getKind() < 0)
        return false;
    const Polyphonic& poly = polyphonicOf(*firstVoice);
    for (int16_t slot = 0; slot < voiceCount; ++slot) {
        Voice* header = voiceHead[slot];
        if (ref->belongsToVoice(poly, header->voiceIndex) != 1)
            continue;
        El* made = insertEventElement(score, ref, header, currentElement[slot], true, &voiceTranspose[slot]);
        if (!made)
            return false;
        // insertEventElement answers the element it was given when it made nothing, so only a
        // different answer is a new element. Without this test a key already in place would be
        // handled again.
        if (made != currentElement[slot] && made->isKind(kElKey))
            replaceStartKey(static_cast<Key*>(made), header);
        currentElement[slot] = made;
        // An octave line moves the notes of every voice of its staff: the further voices that
        // follow its voice hold it too, hidden (the line hides itself there).
        if (made == header || !made->isKind(kElOctaveSym) || (header->voiceFlags & Voice::kFurtherVoice))
            continue;
        for (int16_t further = int16_t(slot + 1);
             further < voiceCount && (voiceHead[further]->voiceFlags & Voice::kFurtherVoice); ++further) {
            if (ref->belongsToVoice(poly, voiceHead[further]->voiceIndex) == 1)
                continue;
            El* shown = insertEventElement(score, ref, voiceHead[further], currentElement[further], true,
                                           &voiceTranspose[further]);
            if (!shown)
                return false;
            currentElement[further] = shown;
        }
    }
    return true;
}

void ScoreBuilder::replaceStartKey(Key* key, Voice* header)
{
    // A key event at the staff's start is the staff's opening key: the settings' key made by
    // makeStaffStart gives way to it.
    if (key->time != header->time || key->time != score->shownStart)
        return;
    // `following` is read before the deletion. Only keys without an event go: they came from the
    // settings, while a second key event at the same tick stays.
    for (El* e = header->next; e && !e->isListEnd() && e->time == key->time;) {
        El* following = e->next;
        if (e != key && e->isKind(kElKey) && !e->hasEvent()) {
            // The new key takes over the predecessor of the one it replaces, so the chain of
            // previous keys does not point at a deleted element.
            key->previousKey = static_cast<Key*>(e)->previousKey;
            e->unlinkAndDelete();
        }
        e = following;
    }
    header->currentKey = key->key;
}

void ScoreBuilder::readConductorKeys()
{
    // A file's key signatures stand on its first track, the conductor's, which plays no note
    // and applies to every staff; the tracks of the score carry their own.
    MRoot* root = score->context ? score->context->getRoot() : nullptr;
    if (!root)
        return;
    MTrackEvent* own = score->context->trackAt(firstVoice->trackIndex);
    CmLinkedList tracks;
    root->collectTracks(tracks, true);
    for (int32_t i = 0; i < tracks.getCount(); ++i) {
        auto* track = dynamic_cast<MMidiTrackEvent*>(static_cast<CmObject*>(tracks.at(i)));
        if (!track || track == own || !track->getNode())
            continue;
        // A single note anywhere disqualifies the whole track, and it may come in a later part
        // than the keys. The keys therefore wait in `found` until all parts have been looked at.
        std::vector<ScEventRef> found;
        bool playsNotes = false;
        MDataNode* trackNode = track->getNode();
        for (int32_t p = 0; p < trackNode->getEventCount() && !playsNotes; ++p) {
            MEvent* part = trackNode->getEvent(p);
            MDataNode* partNode = part ? part->getNode() : nullptr;
            if (!partNode)
                continue;
            MContext* context = MContext::createForNode(partNode);
            if (!context)
                continue;
            for (int32_t e = 0; e < partNode->getEventCount(); ++e) {
                MEvent* event = partNode->getEvent(e);
                if (dynamic_cast<MMidiNote*>(event)) {
                    playsNotes = true;
                    break;
                }
                ScEventRef ref(event, context);
                int16_t code = 0;
                if (!ref.smfKeyCode(code))
                    continue;
                const int32_t tick = ref.getStartTicks();
                if (tick >= from && tick < to)
                    found.push_back(ref);
            }
            context->release();
        }
        if (!playsNotes)
            lateEvents.insert(lateEvents.end(), found.begin(), found.end());
    }
}

El* ScoreBuilder::placeAtEventTime(El* el, ScEventRef* ref, El* after, Voice* voice)
{
    const Score* score = voice ? voice->score : nullptr;
    // The time is forced into the shown range. With a shown range of 0 to 7680, an event at 8000
    // is placed at 7679, the last shown tick, and one from before the range at 0.
    int32_t time = ref->getStartTicks();
    if (score) {
        time = std::max(time, score->shownStart);
        if (time >= score->shownEnd)
            time = std::max(score->shownStart, score->shownEnd - 1);
    }
    el->time = time;
    // From `after` when it lies in the voice's list; a broken score finds the system's staff
    // that holds the time.
    if (after && voice && score && (score->unbroken || (time >= voice->time && time < voice->end)))
        el->insertAt(after, time, false);
    else
        el->moveToStaff(voice, time);
    return el;
}

namespace {

// The element made and placed for the event, or none.
El* makeEventElement(ScEventRef* ref, Voice* voice, El* after, const int16_t* transpose)
{
    El* el = ref->createElement();
    if (!el)
        return nullptr;
    // The flag marks the element of an attached record; insertEvent uses it to move that element
    // to its note, and the passes let it follow the note's start.
    if (ref->getAttached())
        el->flags |= El::kVoiceBound;
    ScoreBuilder::placeAtEventTime(el, ref, after, voice);
    if (auto* note = dynamic_cast<Note*>(el)) {
        // The caller's transposition saves a lookup for each note. Without it the staff's state at
        // the element's tick decides, which is why the element has to be placed before this line.
        const int32_t shift = transpose ? *transpose : voice ? transpositionAt(*voice, staffStateAt(voice, el->time)) : 0;
        // The clamp comes before the narrowing to eight bits: a pitch of 2 shifted by -5 would
        // otherwise wrap to 253.
        note->displayPitch = uint8_t(std::clamp(ref->getPitch() + shift, 0, 127));
        if (voice)
            showAsDrum(*note, *ref, *voice);
    }
    if (auto* tuplet = dynamic_cast<Tuplet*>(el)) {
        // A tuplet across a bar line removes itself and its event and answers what stood
        // before it.
        El* standing = attachTuplet(tuplet, voice);
        // Any other answer means that the tuplet has removed itself, so `el` must not be touched
        // after this point.
        if (standing != el)
            return nullptr;
    } else {
        el->attach(voice);
    }
    if (ref->isSelected() && !el->isHidden())
        el->flags |= El::kSelected;
    return el;
}

} // namespace

El* ScoreBuilder::insertEventElement(Score*, ScEventRef* ref, Voice* voice, El* after, bool, int16_t* transpose)
{
    // Answering `after` when nothing was made leaves the caller with a usable insertion hint,
    // whether or not the event has an element.
    El* made = makeEventElement(ref, voice, after, transpose);
    return made ? made : after;
}

// Inserts a single event outside a build, for an element that appears while editing. Unlike
// insertEventElement it answers null when nothing was made, and neither quantizes nor rebuilds
// chords.
El* insertEvent(Score* score, Voice* voice, ScEventRef* ref)
{
    if (!score || !voice || !ref)
        return nullptr;
    El* made = makeEventElement(ref, voice, voice->next, nullptr);
    if (!made)
        return nullptr;
    if (made->hasVoiceBoundFlag()) {
        // A record's element stands at the element that shows its note.
        ScEventRef noteRef(ref->getEvent(), ref->getContext());
        // noteRef is made from the event and context alone, without the attached record, so the
        // search looks for the element of the note and not for that of the record. If the note is
        // not shown, the new element stays at its event time.
        EventSearchVisitor search(score, noteRef);
        traverse(*score, search);
        if (search.found && search.found != made) {
            made->time = search.found->time;
            made->unlink();
            made->insertAt(voice->next, made->time, false);
        }
    }
    made->markMoving();
    return made;
}

Note* ScoreBuilder::makeNote()
{
    // Needs pendingRef, pendingTime and a valid voiceSlot from the caller. The length is left to
    // the caller or the later passes. showAsDrum has to follow the assignment of displayPitch,
    // which it may replace.
    auto* note = new Note(*pendingRef, pendingTime);
    note->insertAt(currentElement[voiceSlot], pendingTime, true);
    note->displayPitch = uint8_t(std::clamp(pendingRef->getPitch() + voiceTranspose[voiceSlot], 0, 127));
    showAsDrum(*note, *pendingRef, *voiceHead[voiceSlot]);
    note->attach(voiceHead[voiceSlot]);
    return note;
}

Quantize* ScoreBuilder::findQuantizeElement() const
{
    // The last quantize element at or before `from` wins. If there is none from the start element
    // on, the nearest earlier one applies.
    Quantize* found = nullptr;
    for (El* e = startElement; e && (e == startElement || !e->isListEnd()) && e->time <= from; e = e->next)
        if (e->isKind(kElQuantize))
            found = static_cast<Quantize*>(e);
    for (El* e = startElement; !found && e; e = e->prev)
        if (e->isKind(kElQuantize))
            found = static_cast<Quantize*>(e);
    return found;
}

// The order of the passes matters: starts and lengths are quantized first, overlaps are then cut
// forward and backward, chords are built from the aligned notes, and the measure pass divides
// those chords by bars and beats.
void ScoreBuilder::runPasses()
{
    if (!quantizeElement)
        quantizeElement = findQuantizeElement();
    if (!quantizeElement) {
        // A list without a staff start: the display quantize of the staff settings.
        auto* start = new Quantize();
        start->insertAt(firstVoice, from, true);
        start->attach(firstVoice);
        quantizeElement = start;
    }
    // Read before autoQuantize, which may rewrite the start element. Both cutting walks below
    // begin with this value and change it at quantize elements that come from an event.
    const bool startNoOverlap = (quantizeElement->quantizeFlags & kQuantizeNoOverlap) != 0;
    int32_t pitchSum = 0, noteCount = 0;
    if (!(score->mode && (score->mode->viewFlags & ScoreFrameState::kStavesWithoutNotes))) {
        const int32_t staffFlags = quantizeOf(*firstVoice).quantize.flags;
        // Runs ahead of cleanLengths and quantizeStarts, because both read the quantize elements
        // that it inserts or changes.
        if (staffFlags & kQuantizeAuto)
            autoQuantize();
        if (staffFlags & kQuantizeCleanLengths)
            cleanLengths();
        quantizeStarts();
        removeInMultiRests();
        bool noOverlap = startNoOverlap;
        for (El* e = startElement->next; e && !e->isListEnd() && e->time < to; e = e->next) {
            if (e->isKindOf(kElNote)) {
                pitchSum += static_cast<Note*>(e)->displayPitch;
                ++noteCount;
                // A tied part split off here is inserted later in the list, so this same walk
                // reaches it and cuts it again at the next note. A long note over three later
                // starts thus becomes a chain of tied parts.
                cutForward(static_cast<Note*>(e), noOverlap);
            } else if (e->isKind(kElQuantize) && e->hasEvent()) {
                noOverlap = (static_cast<Quantize*>(e)->quantizeFlags & kQuantizeNoOverlap) != 0;
            }
        }
        noOverlap = startNoOverlap;
        for (El* e = startElement->next; e && !e->isListEnd() && e->time < to; e = e->next) {
            if (e->isKind(kElNote))
                cutBackward(static_cast<Note*>(e), noOverlap);
            else if (e->isKind(kElQuantize) && e->hasEvent())
                noOverlap = (static_cast<Quantize*>(e)->quantizeFlags & kQuantizeNoOverlap) != 0;
        }
        // Needs both cuts done: after them, notes that start together also end together, so one
        // chord length fits them all.
        buildChords();
        autoClef(pitchSum, noteCount);
    }
    MeasurePass(score, firstVoice, this).run();
    // Comes last because it replaces triplet pairs by equal straight lengths; the measure pass has
    // to see the triplet values to divide the bar by them.
    if (quantizeOf(*firstVoice).quantize.flags & kQuantizeShuffle)
        shuffle();
}

ScoreBuilder::AutoQuantizeCell ScoreBuilder::setupAutoQuantize(int32_t base, bool dev)
{
    // Worked out for a straight base of 240: the offsets are 160 and 320, the cell is 480 and the
    // margin 79. For a triplet base of 160 there is one offset, 240, with the same cell and
    // margin. So each kind of grid looks for the positions that the other kind would have. The
    // tolerance is an eighth of the base with `dev`, else one tick.
    AutoQuantizeCell c;
    c.base = atLeastOne(base);
    c.triplet = isTripletLength(c.base);
    if (c.triplet) {
        c.offsets[0] = c.base * 3 / 2;
        c.offsetCount = 1;
        c.onGridMargin = c.base / 2 - 1;
        c.cell = c.base * 3;
    } else {
        const int32_t x = c.base * 2 / 3;
        c.offsets[0] = x;
        c.offsets[1] = 2 * x;
        c.offsetCount = 2;
        c.onGridMargin = x / 2 - 1;
        c.cell = c.base * 2;
    }
    c.cell = atLeastOne(c.cell);
    c.tolerance = dev ? c.base / 8 : 1;
    return c;
}

void ScoreBuilder::insertQuantize(El* near, int32_t time, int32_t value)
{
    // A build from the score's start moves an earlier time up to `from`. In any other build a time
    // outside the range is dropped, since the element would land in a part of the staff that is
    // not being rebuilt.
    if ((flags & kFromScoreStart) && time < from)
        time = from;
    else if (time < from || time > to)
        return;
    auto* quantize = new Quantize();
    quantize->insertAt(near, time, true);
    applyStaffQuantize(quantize, value, firstVoice);
}

void ScoreBuilder::autoQuantize()
{
    const int32_t staffFlags = quantizeOf(*firstVoice).quantize.flags;
    const bool adapt = (staffFlags & kQuantizeAdapt) != 0, dev = (staffFlags & kQuantizeDev) != 0;
    AutoQuantizeCell c = setupAutoQuantize(quantizeElement->noteValue, dev);
    // The walk is a small state machine: inOther tells whether the other grid is in force, and
    // lastSwitch holds the cell of the last change, so that one cell does not switch there and
    // back. Notes under a tuplet are not judged, because the bracket already sets their rhythm.
    bool inOther = false;
    int32_t lastSwitch = -1, skipUntil = 0;
    for (El* e = startElement->next; e && e->next && !e->isListEnd() && e->time <= to; e = e->next) {
        if (e->isKindOf(kElQuantize)) {
            c = setupAutoQuantize(static_cast<Quantize*>(e)->noteValue, dev);
            continue;
        }
        if (e->isKind(kElTuplet)) {
            skipUntil = e->time + e->getLength();
            continue;
        }
        if (!e->isKind(kElNote))
            continue;
        if (e->time < skipUntil)
            continue;
        skipUntil = 0;
        const int32_t t = e->time;
        const int32_t r = (t - score->barMap.getBarStart(t)) % c.cell;
        // Notes close to a cell's edge fit both grids and say nothing. With a cell of 480 and a
        // margin of 79, only offsets from 80 to 400 are judged. At a tolerance of 30, offset 170
        // matches 160 and calls for the other grid, while 240 matches nothing and calls for the
        // return.
        if (r + c.onGridMargin >= c.cell || r - c.onGridMargin < 1)
            continue;
        bool matched = false;
        for (int32_t i = 0; i < c.offsetCount && !matched; ++i)
            matched = r - c.tolerance < c.offsets[i] && c.offsets[i] < r + c.tolerance;
        const int32_t cellStart = t - r;
        if (matched) {
            if (cellStart != lastSwitch && !inOther) {
                inOther = true;
                if (adapt)
                    c.tolerance = c.base / 4;
                // The staff's own start element is changed in place, so that no second quantize
                // element stands at the same tick. A newly inserted one lies before the note,
                // behind this walk, and so does not reset `c`.
                if (cellStart == quantizeElement->time)
                    applyStaffQuantize(quantizeElement, c.offsets[0], firstVoice);
                else
                    insertQuantize(e, cellStart, c.offsets[0]);
                lastSwitch = cellStart;
            }
            continue;
        }
        if (!inOther || cellStart == lastSwitch)
            continue;
        inOther = false;
        c.tolerance = dev ? c.base / 8 : 1;
        // A display quantize already at the cell's start takes the value back.
        El* back = e;
        // Goes back to the first element of the cell, so that the scan below sees every element
        // standing exactly at the cell's start.
        while (back->prev && !back->prev->isListEnd() && back->prev->time >= cellStart)
            back = back->prev;
        Quantize* there = nullptr;
        for (El* f = back; f && !f->isListEnd() && f->time == cellStart; f = f->next)
            if (f->getKind() == kElQuantize && !(f->flags & El::kDeleted)) {
                there = static_cast<Quantize*>(f);
                break;
            }
        if (there)
            applyStaffQuantize(there, c.base, firstVoice);
        else
            insertQuantize(e, cellStart, c.base);
        lastSwitch = cellStart;
    }
}

void ScoreBuilder::cleanLengths()
{
    // Cleans lengths with temporary NoteOff elements: note starts are snapped first, then each
    // note's end is placed in the list as an element and moved to a neighbouring note or to the
    // rest grid. Finally the distances become the display lengths.
    int32_t q = atLeastOne(quantizeElement->noteValue), rq = atLeastOne(quantizeElement->restValue);
    int32_t tupletEnd = 0;
    // The notes in list order with the rest value in force at each, gathered before anything moves.
    struct Entry {
        Note* note;
        int32_t q;
        int32_t rq;
        bool inTuplet;
    };
    std::vector<Entry> entries;
    for (El* e = startElement->next; e && e->next && !e->isListEnd() && e->time <= to; e = e->next) {
        if (tupletEnd && e->time >= tupletEnd)
            tupletEnd = 0;
        if (e->isKindOf(kElQuantize)) {
            q = atLeastOne(static_cast<Quantize*>(e)->noteValue);
            rq = atLeastOne(static_cast<Quantize*>(e)->restValue);
        } else if (e->isKind(kElTuplet)) {
            tupletEnd = e->time + e->getLength();
        } else if (e->isKind(kElNote) && e->time < to) {
            entries.push_back({static_cast<Note*>(e), q, rq, tupletEnd != 0});
        }
    }
    struct Off {
        NoteOff* off;
        int32_t rq;
    };
    std::vector<Off> offs;
    for (const Entry& entry : entries) {
        Note* note = entry.note;
        // Notes inside a tuplet keep their start, as the plain grid would pull them off the
        // tuplet's positions. A note that the grid moves to `to` or beyond is dropped by the next
        // test.
        if (!entry.inTuplet)
            note->time = score->barMap.snapToGrid(note->time, entry.q);
        if (note->time >= to) {
            note->unlinkAndDelete();
            continue;
        }
        note->reposition();
        auto* off = new NoteOff(note);
        off->insertAt(note, NoteOff::timeFor(*note, to), true);
        offs.push_back({off, entry.rq});
    }
    for (const Off& o : offs) {
        NoteOff* off = o.off;
        const Note* note = off->note;
        ScBarInfo bar;
        score->barMap.getBarInfo(bar, off->time);
        // The end is placed on the rest grid, narrowed to one beat in bars with a denominator of 8
        // to 64, so that a coarse rest value does not swallow whole beats there.
        int32_t g = o.rq;
        if (bar.denominator == 8 || bar.denominator == 16 || bar.denominator == 32 || bar.denominator == 64)
            g = std::min(g, kScoreTicksPerWhole / bar.denominator);
        g = atLeastOne(g);
        const int32_t t = off->time;
        // The grid line at or before the end. With g at 240, bar start 0 and an end at 700 this is
        // 480. A later note from 480 to 720 takes the end to its own start; without one snapToGrid
        // decides.
        const int32_t pos = bar.start + g * ((t - bar.start) / g);
        int32_t at = t;
        if (t > pos) {
            const El* next = nullptr;
            for (El* e = note->next; e && !e->isListEnd() && e->time <= pos + g; e = e->next)
                if (e->isKind(kElNote) && e->time >= pos && e->time > note->time) {
                    next = e;
                    break;
                }
            at = next ? next->time : score->barMap.snapToGrid(t, g);
        }
        // An end moved back to or before the note's start would leave no length, so it gets one
        // more grid step, limited by the range's end below.
        if (at <= note->time)
            at += g;
        if (at > to)
            at = to;
        off->time = at;
        off->reposition();
    }
    // The lengths are written only after all ends are placed. The NoteOff elements go at the same
    // time, so the passes that follow do not meet them.
    for (const Off& o : offs) {
        o.off->note->displayLength = o.off->time - o.off->note->time;
        o.off->unlinkAndDelete();
    }
}

void ScoreBuilder::moveChordMembers(Chord* chord, int32_t oldTime)
{
    // The chord already carries its new time, which is why the old one is passed in: the members
    // before it can only be recognised by the tick they still have. Notes, rests, chords and
    // voice-bound elements up to the anchor move; others at that tick, such as a bar line, stay.
    El* e = chord;
    while (e->prev && !e->prev->isListEnd() && e->prev->time == oldTime)
        e = e->prev;
    El* last = chord->attachAnchor ? chord->attachAnchor : chord;
    for (; e; e = e->next) {
        if (e->isNoteOrRest() || e->isKindOf(kElChord) || e->hasVoiceBoundFlag())
            e->time = chord->time;
        if (e->isKind(kElNote))
            static_cast<Note*>(e)->displayLength = chord->duration;
        if (e == last || e->isListEnd())
            break;
    }
}

void ScoreBuilder::shuffle()
{
    for (El* e = startElement->next; e && e->next && !e->isListEnd() && e->time <= to; e = e->next) {
        if (e->isKind(kElTuplet)) {
            const int32_t end = std::min(e->time + e->getLength(), to);
            while (e->next && !e->next->isListEnd() && e->next->time < end)
                e = e->next;
            continue;
        }
        if (!e->isKindOf(kElChord))
            continue;
        auto* c = static_cast<Chord*>(e);
        // Only a chord that starts on a straight position and has a triplet length can open a
        // pair; the chord after it must last exactly half as long.
        if (isTripletLength(c->time) || !isTripletLength(c->duration))
            continue;
        El* f = c->next;
        while (f && !f->isListEnd() && f->getKind() != kElChord)
            f = f->next;
        if (!f || f->isListEnd())
            continue;
        auto* n = static_cast<Chord*>(f);
        if (c->duration != 2 * n->duration)
            continue;
        // For a pair of 320 and 160 starting at 0, L is 240: both chords last 240 and the second
        // moves from 320 to 240. The sum stays 480, so nothing after the pair shifts.
        const int32_t L = (n->duration / 2) * 3, oldTime = n->time;
        c->duration = L;
        n->duration = L;
        n->time = c->time + L;
        moveChordMembers(c, c->time);
        moveChordMembers(n, oldTime);
        // The later chord's block goes where its new time puts it.
        El* first = n;
        El* last = n->attachAnchor ? n->attachAnchor : n;
        // The block from the chord to its anchor is taken out as a whole, with its inner links
        // untouched. It has to be out of the list before the new position is searched, or the
        // search could find the block itself.
        first->prev->next = last->next;
        if (last->next)
            last->next->prev = first->prev;
        El* before = first->prev;
        first->prev = nullptr;
        last->next = nullptr;
        El* pos = n->findInsertPosInStaff(before, n->time);
        first->prev = pos->prev;
        last->next = pos;
        pos->prev->next = first;
        pos->prev = last;
        // The walk resumes behind the moved block, so the second chord of this pair is not tried
        // as the first of another.
        e = last;
    }
}

void ScoreBuilder::quantizeStarts()
{
    int32_t q = atLeastOne(quantizeElement->noteValue);
    bool noOverlap = (quantizeElement->quantizeFlags & kQuantizeNoOverlap) != 0;
    int32_t tupletEnd = 0;
    bool arpeggioSeen = false;
    El* e = startElement->next;
    while (e && !e->isListEnd() && e->time < to) {
        // Read before the element is handled, because it may be deleted or moved elsewhere in the
        // list below.
        El* next = e->next;
        if (e->isKind(kElQuantize)) {
            auto* quantize = static_cast<Quantize*>(e);
            q = atLeastOne(quantize->noteValue);
            noOverlap = (quantize->quantizeFlags & kQuantizeNoOverlap) != 0;
        } else if (e->isKind(kElTuplet)) {
            tupletEnd = e->time + e->getLength();
        } else if (e->isKind(kElArpeggio)) {
            arpeggioSeen = true;
        }
        // Elements that are not bound to a voice keep their time, and so do tuplets: the bracket
        // is the frame for its notes and must not be shifted by the plain grid.
        if (!e->isVoiceBound() || e->isKind(kElTuplet)) {
            e = next;
            continue;
        }
        if (!(tupletEnd && e->time < tupletEnd))
            e->time = score->barMap.snapToGrid(e->time, q);
        // An element whose snapped start reaches `to` belongs to the next range and is dropped
        // here.
        if (e->time >= to) {
            e->unlinkAndDelete();
        } else if (!e->isKind(kElNote)) {
            e->reposition();
        } else {
            auto* note = static_cast<Note*>(e);
            if (noOverlap && (note->flags & kCarriedIn) && note->time == from) {
                // A carried note gives way to a note of the range that starts with it.
                for (El* o = startElement->next; o && !o->isListEnd() && o->time == from; o = o->next)
                    if (o->isKind(kElNote) && !(o->flags & kCarriedIn)) {
                        if (next == note)
                            next = note->next;
                        note->unlinkAndDelete();
                        break;
                    }
            } else if (Note* kept = quantizeLength(note, q, note->displayLength)) {
                if (kept->time + kept->displayLength > to) {
                    // The note sounds on past the range: the part after it continues the tie.
                    kept->displayLength = to - kept->time;
                    kept->noteFlags |= Note::kTieForward;
                }
                // quantizeLength and the trim at `to` can leave nothing to show; a note of no
                // length is deleted instead of becoming an empty chord.
                if (kept->displayLength <= 0)
                    kept->unlinkAndDelete();
                else
                    kept->reposition();
            }
        }
        e = next;
    }
    if (arpeggioSeen) {
        // From the end of the walk back to the nearest note, arpeggios are deleted, since no note
        // of the range follows that they could belong to.
        El* back = e ? e->prev : nullptr;
        while (back && !back->isListEnd() && !back->isKind(kElNote)) {
            El* before = back->prev;
            if (back->isKind(kElArpeggio))
                back->unlinkAndDelete();
            back = before;
        }
    }
}

Note* ScoreBuilder::quantizeLength(Note* note, int32_t quantum, int32_t length)
{
    // The end is snapped, not the length, and it uses the quantize value in force where the note
    // ends. A note at 240 lasting 200 ends at 440; if the grid answers 480, it shows as 240 long.
    const int32_t end = note->time + length;
    int32_t q2 = quantum;
    for (El* e = note->next; e && !e->isListEnd() && e->time <= end; e = e->next)
        if (e->isKind(kElQuantize))
            q2 = atLeastOne(static_cast<Quantize*>(e)->noteValue);
    note->displayLength = score->barMap.snapToGrid(end, q2) - note->time;
    if (note->displayLength <= 0) {
        // A note that began before the shown start and has no length left disappears, and the null
        // answer tells the caller that it is deleted. Any other note is widened to one quantum so
        // that it stays visible.
        const ScEventRef* ref = note->eventRef;
        if (ref && ref->refersToEvent() && ref->getStartTicks() < score->shownStart) {
            note->unlinkAndDelete();
            return nullptr;
        }
        note->displayLength = q2;
    }
    return note;
}

void ScoreBuilder::cutForward(Note* note, bool noOverlap)
{
    const int32_t end = note->time + note->displayLength;
    for (El* e = note->next; e && !e->isListEnd() && e->time < end; e = e->next) {
        if (!e->isKind(kElNote) || e->time <= note->time)
            continue;
        // The note is cut where the next later note starts. A note at 0 lasting 960 with another
        // at 480 becomes 480 plus a tied 480. Without overlap, or when the remainder is shorter
        // than kMinimumPart, it is just shortened. One cut per call suffices, as the caller's walk
        // also reaches the tied part.
        const int32_t d = e->time - note->time;
        if (noOverlap || note->displayLength - d < kMinimumPart || e->time == to)
            note->displayLength = d;
        else
            splitAt(firstVoice, note, e, d);
        return;
    }
}

void ScoreBuilder::cutBackward(Note* note, bool noOverlap)
{
    // Handles notes that last beyond this one's end: it goes back to the nearest earlier note that
    // ends in time and checks every note from there up to `end`. With lengths 240 and 480 starting
    // together, the longer note is cut at 240, so the two can share a chord.
    const int32_t end = note->time + note->displayLength;
    El* e = note->prev;
    while (e && !e->isListEnd() &&
           !(e->isKind(kElNote) && e->time + static_cast<Note*>(e)->displayLength <= end))
        e = e->prev;
    for (e = e ? e->next : nullptr; e && !e->isListEnd() && e->time < end; e = e->next) {
        if (!e->isKind(kElNote))
            continue;
        auto* p = static_cast<Note*>(e);
        if (p->time + p->displayLength <= end)
            continue;
        // Both parts must reach kMinimumPart for a tie, and the cut must not fall on `to`;
        // otherwise the longer note is just shortened to `end`.
        const int32_t d = end - p->time;
        if (d >= kMinimumPart && !noOverlap && p->displayLength - d >= kMinimumPart && p->time + d != to)
            splitAt(firstVoice, p, p, d);
        else
            p->displayLength = d;
    }
}

void ScoreBuilder::removeInMultiRests()
{
    // Works on quantized starts. The notes go before chords are built, so fillRests finds those
    // bars empty.
    if (!score->barMap.multiRests)
        return;
    for (El* e = startElement->next; e && !e->isListEnd() && e->time < to;) {
        El* next = e->next;
        if (e->isKind(kElNote) && score->barMap.isInMultiRest(*e))
            e->unlinkAndDelete();
        e = next;
    }
}

void ScoreBuilder::buildChords()
{
    const bool noLines = sizeOf(*firstVoice).numLines == 0;
    // The range holds no chords yet: each new one links to the first chord after the range,
    // found once rather than by a walk to the list's end per chord.
    El* afterRange = startElement->next;
    while (afterRange && !afterRange->isListEnd() && afterRange->time < to)
        afterRange = afterRange->next;
    afterRange = nextChordFrom(afterRange);
    El* e = startElement->next;
    while (e && e->next && !e->isListEnd() && e->time < to) {
        if (!e->isKind(kElNote)) {
            e = e->next;
            continue;
        }
        auto* first = static_cast<Note*>(e);
        auto* chord = new Chord();
        chord->insertAt(first, first->time, true);
        linkChord(chord, first->displayLength, afterRange);
        if (noLines)
            first->noteFlags |= 0x0080;
        // The flag has to be cleared as well as set: linkChord has just copied it from the chord
        // before, and a normal note after a cue note would otherwise turn into a cue.
        if (first->flags & Note::kCue)
            chord->chordFlags |= kChordCue;
        else
            chord->chordFlags &= uint16_t(~kChordCue);
        El* last = first;
        El* walk = first;
        for (; walk && walk->isKind(kElNote) && walk->time == chord->time; walk = walk->next) {
            auto* note = static_cast<Note*>(walk);
            note->staff = chord->staff;
            // A note may stand on a neighbouring staff. If no header exists at that offset, the
            // move is reset and the note stays on its chord's staff.
            if (note->staffMove != 0) {
                if (Voice* moved = headerAtOffset(chord->staff, note->staffMove))
                    note->staff = moved;
                else
                    note->staffMove = 0;
            }
            last = walk;
        }
        // The outer walk continues right behind the notes. The elements that follow at the same
        // tick are only looked at to find the anchor, the last element that moves with the chord.
        El* resume = walk;
        for (; walk && !walk->isListEnd() && walk->time == chord->time && !walk->isKindOf(kElNote); walk = walk->next)
            last = walk;
        chord->attachAnchor = last;
        chord->chordFlags |= Chord::kNoteChord;
        e = resume;
    }
}

void ScoreBuilder::autoClef(int32_t pitchSum, int32_t noteCount)
{
    const Polyphonic& poly = polyphonicOf(*firstVoice);
    const int32_t voices = poly.on ? poly.countVoices() : (poly.splitNote > 0 ? 2 : 1);
    if (!(keyClefOf(*firstVoice).flags & kAutoClef) || !(flags & kFromScoreStart) || voices != 1)
        return;
    // The mean display pitch decides: 48 and 64 give 56, which is below 60, so clef 1 is taken.
    // Without notes it is clef 0. Notes split by ties count once for each part.
    const int16_t clef = (noteCount != 0 && pitchSum / noteCount < 60) ? 1 : 0;
    firstVoice->currentClef = clef;
    for (El* e = firstVoice->next; e && !e->isListEnd(); e = e->next)
        if (e->isKind(kElClef)) {
            static_cast<Clef*>(e)->kind = clef;
            break;
        }
}

void ScoreBuilder::insertOpeningBar()
{
    auto* bar = new Measure();
    bar->time = from;
    // The bar line goes in front of the clef, so the staff opens with the line. MeasurePass makes
    // lines from the end of the first bar on, so the one at `from` has to come from here.
    El* clef = firstVoice->next;
    while (clef && !clef->isListEnd() && !clef->isKind(kElClef))
        clef = clef->next;
    if (clef && clef->isKind(kElClef))
        bar->insertAfter(clef->prev);
    else
        bar->insertAt(firstVoice, from, true);
    bar->applyStoredKind(score->context ? score->context->getRoot() : nullptr, score->rangeEnd);
    bar->attach(firstVoice);
    if ((firstVoice->flags & Voice::kMainHeader) && layoutNamesStaff(*score, *firstVoice)) {
        // Within the staff: searching back from the header at `from` would walk into the
        // staff before it.
        auto* name = new SysName();
        name->insertAt(firstVoice, from, true);
        name->attach(firstVoice);
    }
}

// ---- chords, ties and rests

Chord* ScoreBuilder::makeChord(int32_t time, int32_t length, El* near)
{
    auto* chord = new Chord();
    chord->insertAt(near, time, true);
    // The successor is searched from the element behind the chord; starting at the chord itself
    // would link it to itself.
    return linkChord(chord, length, nextChordFrom(chord->next));
}

Chord* ScoreBuilder::linkChord(Chord* chord, int32_t length, El* following)
{
    chord->duration = length;
    if (following) {
        chord->nextColumn = following;
        chord->nextInBeam = static_cast<Chord*>(following);
    }
    // The chord must already stand in the list. It is hooked between its neighbours in the column
    // and beam chains, and takes staff and cue flag from the chord before it.
    El* back = chord->prev;
    for (; back && !back->isListEnd(); back = back->prev)
        if (back->isKind(kElChord) || back->isKind(kElGraceChord))
            break;
    if (back && !back->isListEnd()) {
        auto* before = static_cast<Chord*>(back);
        before->nextColumn = chord;
        before->nextInBeam = chord;
        chord->staff = before->staff;
        if (!(chord->chordFlags & kChordCue))
            chord->chordFlags |= before->chordFlags & kChordCue;
    } else {
        // The first chord of a staff has none to copy from, so its staff is found by walking back
        // to the header.
        for (back = chord->prev; back && !back->isKind(kElVoice); back = back->prev) {
        }
        chord->staff = static_cast<Voice*>(back);
    }
    return chord;
}

El* ScoreBuilder::splitAt(Voice* voice, El* el, El* near, int32_t d)
{
    El* later = nullptr;
    if (el->isKindOf(kElNote)) {
        auto* note = static_cast<Note*>(el);
        // The clone is made before the forward tie is set, so the later part is tied on only if
        // the whole note was. Its length is taken before the first part is shortened: 960 split at
        // 480 gives two parts of 480. The caller has to pass a `d` inside the length.
        auto* part = static_cast<Note*>(note->clone());
        part->displayLength = note->displayLength - d;
        part->noteFlags |= Note::kTieBack | Note::kContinuation;
        note->noteFlags |= Note::kTieForward;
        note->displayLength = d;
        later = part;
    } else {
        later = new Rest();
    }
    const int32_t at = el->time + d;
    // In an unbroken score the part is placed from a nearby element. Otherwise it may fall into
    // another system, and the staff that holds its tick is looked up.
    if (score->unbroken || !voice)
        later->insertAt(near, at, true);
    else
        later->moveToStaff(voice, at);
    return later;
}

void ScoreBuilder::splitChordAt(Chord* chord, int32_t t)
{
    // A tick outside the chord, or on its edge, changes nothing. MeasurePass depends on this and
    // names cut points without first checking that the chord reaches them.
    if (!(chord->time < t && t < chordEnd(chord)))
        return;
    const int32_t d = t - chord->time;
    // The members are gathered first, because the new chord and the split parts are inserted into
    // the same list.
    std::vector<El*> members;
    chord->forEachMember([&members](El* m) {
        if (m->isNoteOrRest())
            members.push_back(m);
    });
    Chord* later = makeChord(t, chord->duration - d, chord);
    El* last = nullptr;
    for (El* member : members)
        last = splitAt(chord->staff ? chord->staff : firstVoice, member, later, d);
    later->attachAnchor = last;
    chord->duration = d;
    // Without the copied kNoteChord the tied part would be taken for a rest by noteValues. The
    // original chord keeps the first part, so a caller holding it goes on with the earlier piece.
    later->chordFlags |= chord->chordFlags & (Chord::kNoteChord | kChordSubgroups);
}

void ScoreBuilder::makeRestChord(El* near, int32_t time, int32_t length)
{
    // Callers pass the plain difference of two ticks; a zero or negative gap makes no rest.
    if (length <= 0)
        return;
    Chord* chord = makeChord(time, length, near);
    chord->chordFlags &= uint16_t(~Chord::kNoteChord);
    auto* rest = new Rest();
    rest->insertAt(chord, time, true);
    chord->attachAnchor = rest;
}

void ScoreBuilder::fillRests()
{
    int32_t restQ = 0;
    if (score->mode && (score->mode->viewFlags & ScoreFrameState::kStavesWithoutNotes))
        restQ = quantizeOf(*firstVoice).quantize.rests;
    else
        restQ = findQuantizeElement() ? findQuantizeElement()->restValue : quantizeOf(*firstVoice).quantize.rests;
    restQ = atLeastOne(restQ);
    Chord* prev = nullptr;
    // gapStart counts only until the first chord; from then on the gap begins at the end of
    // `prev`. curRest keeps the rest value that was in force at that chord, so a quantize element
    // inside the gap does not change how the gap is closed.
    int32_t gapStart = from, tupletEnd = 0, curRest = restQ;
    El* e = startElement->next;
    while (e && !e->isListEnd() && e->time < to) {
        El* next = e->next;
        if (isLiveChord(e) && (static_cast<Chord*>(e)->chordFlags & Chord::kNoteChord)) {
            auto* chord = static_cast<Chord*>(e);
            // Leaving a tuplet: if the last chord ended inside the bracket, the next gap begins at
            // the bracket's end, so no plain rest is laid over the tuplet's time.
            if (tupletEnd && chord->time >= tupletEnd) {
                if (prev && chordEnd(prev) <= tupletEnd) {
                    prev = nullptr;
                    gapStart = tupletEnd;
                }
                tupletEnd = 0;
            }
            if (!tupletEnd) {
                if (prev)
                    closeGap(chord->time, prev, curRest);
                else if (chord->time > gapStart)
                    makeRestChord(startElement, gapStart, chord->time - gapStart);
            }
            prev = chord;
            curRest = restQ;
        } else if (e->isKind(kElQuantize)) {
            restQ = atLeastOne(static_cast<Quantize*>(e)->restValue);
        } else if (e->isKind(kElTuplet)) {
            auto* tuplet = static_cast<Tuplet*>(e);
            tupletEnd = tuplet->time + tuplet->length;
            El* inside = tuplet->next;
            while (inside && !inside->isListEnd() && !inside->isKind(kElChord))
                inside = inside->next;
            if (!inside || inside->isListEnd() || inside->time >= tupletEnd) {
                // An empty bracket goes, with its event.
                tupletEnd = 0;
                removeTuplet(tuplet, *score);
            } else {
                // The space before a bracket is filled with a rest without stretching the chord
                // before it, unlike closeGap.
                const int32_t gap = prev ? chordEnd(prev) : gapStart;
                makeRestChord(prev ? static_cast<El*>(prev) : startElement, gap, tuplet->time - gap);
            }
        }
        e = next;
    }
    // The tail of the range is closed like any gap if a chord reaches past the last tuplet. If
    // not, one rest runs from the tuplet's end, or from `from` in a range without notes, up to
    // `to`.
    if (prev && chordEnd(prev) > tupletEnd) {
        closeGap(to, prev, curRest);
    } else {
        if (tupletEnd)
            gapStart = tupletEnd;
        if (to - gapStart > 0)
            makeRestChord(prev ? static_cast<El*>(prev) : startElement, gapStart, to - gapStart);
    }
}

void ScoreBuilder::closeGap(int32_t t, Chord* prev, int32_t restQuant)
{
    const int32_t end = chordEnd(prev);
    if (t - end <= 0)
        return;
    const ScMeasureGrid& grid = score->barGrid(end);
    const int32_t b = atLeastOne(std::min(grid.beatLength, atLeastOne(restQuant)));
    // Rounds the chord's end to the nearest step of `b`, the rest value but at most one beat. From
    // beat start 0 with b at 240, an end at 200 becomes 240. An end at 100 becomes 0, which would
    // leave a chord at 0 without length, so it lasts to the beat's end instead.
    int32_t newEnd = grid.beatStart + b * ((end - grid.beatStart + b / 2) / b);
    if (newEnd <= prev->time)
        newEnd = grid.beatEnd();
    // A rest shorter than kMinimumPart is not written; the chord is extended up to `t`. This also
    // catches an end that was rounded past `t`.
    if (newEnd + kMinimumPart > t)
        newEnd = t;
    prev->duration = newEnd - prev->time;
    fitNotesToChord(prev, false);
    if (chordEnd(prev) < t)
        makeRestChord(prev, chordEnd(prev), t - chordEnd(prev));
}

// ---- the measure and note-value pass

MeasurePass::MeasurePass(Score* score, Voice* voice, ScoreBuilder* builder)
    : score(score), voice(voice), builder(builder)
{
    // The bar grid is shared by the whole process, so anything it holds from an earlier use is
    // dropped before this pass asks for bars.
    ScMeasureGrid::instance().reset();
    const int32_t q = builder->quantizeElement ? builder->quantizeElement->quantizeFlags : 0;
    syncopation = (q & ScoreBuilder::kQuantizeSyncopation) != 0;
    subgroups16 = (q & ScoreBuilder::kQuantize16thSubgroups) != 0;
    noConsolidate = (q & ScoreBuilder::kQuantizeNoConsolidate) != 0;
    insertBars = (builder->flags & (ScoreBuilder::kFromScoreStart | ScoreBuilder::kInsertBarLines)) != 0;
    nextBar = score->barMap.getBarEnd(builder->from);
    const int32_t from = builder->from;
    // A build from the start shows a signature at `from` itself, except on a later page in page
    // mode. There the region is asked from one tick earlier, so a change that falls exactly on
    // `from` is still found.
    if (builder->flags & ScoreBuilder::kInsertBarLines)
        nextSig = score->barMap.getRegionEnd(from);
    else if (builder->flags & ScoreBuilder::kFromScoreStart)
        nextSig = from == score->shownStart && (!score->pageMode() || score->rangeStart == from)
                      ? from
                      : score->barMap.getRegionEnd(from - 1);
}

int32_t MeasurePass::multiRestCount() const
{
    ScBarInfo info;
    score->barMap.getBarInfo(info, cur->time);
    return info.multiRestCount;
}

void MeasurePass::split(int32_t t) { builder->splitChordAt(cur, t); }

// fillRests comes first, so that rests are divided along with the notes. The walk then handles one
// chord at a time through `cur`; whatever a split cuts off is inserted further on and gets its
// turn as a chord of its own.
void MeasurePass::run()
{
    const int32_t to = builder->to;
    grid = &score->barGrid(builder->from, true);
    builder->fillRests();
    El* e = builder->startElement->next;
    for (; e && !e->isListEnd() && e->time < to; e = e->next) {
        if (!isLiveChord(e) || e->getKind() != kElChord)
            continue;
        cur = static_cast<Chord*>(e);
        if (cur->time == builder->from)
            checkCutflags();
        grid = &score->barGrid(cur->time, true);
        atSigStart = nextSig == nextBar && sigFlag == 0;
        if (cur->time >= nextSig)
            insertTimeSign();
        if (cur->time >= nextBar) {
            // One bar line for each bar the walk enters.
            while (cur->time >= nextBar) {
                if (insertBars)
                    insertMeasure(cur);
                else
                    advanceBar();
            }
            checkCutflags();
        }
        if (subgroups16)
            cur->chordFlags |= ScoreBuilder::kChordSubgroups;
        else
            cur->chordFlags &= uint16_t(~ScoreBuilder::kChordSubgroups);
        // A chord over the bar line is divided there: 1440 to 2400 with a bar end at 1920 gives
        // two tied chords of 480. If the bar ends the range, the chord is cut to 480 with a
        // forward tie and the next range shows the rest.
        if (chordEnd(cur) > nextBar) {
            if (nextBar >= to) {
                cur->duration = nextBar - cur->time;
                if (cur->chordFlags & Chord::kNoteChord)
                    fitNotesToChord(cur, true);
            } else {
                split(nextBar);
            }
        }
        noteValues();
        const bool shortChord = subgroups16 && cur->duration <= 120 && !isTripletLength(cur->duration);
        if (isGroupBoundaryAfter(cur->time - grid->groupStart, cur->duration, grid->groupEnd - grid->groupStart,
                                 shortChord))
            cur->flags |= ScoreBuilder::kGroupBoundaryAfter;
    }
    atSigStart = nextSig == nextBar && sigFlag == 0;
    // No chord starts at `to`, so the walk cannot reach a signature or bar line there. Both are
    // added here, the signature first, as atSigStart was worked out before nextSig moves on.
    if (to == nextSig) {
        grid = &score->barGrid(to, true);
        insertTimeSign();
    }
    if (insertBars && nextBar == to) {
        grid = &score->barGrid(to, true);
        El* near = e ? e->prev : voice;
        insertMeasure(near ? near : voice);
    }
}

void MeasurePass::insertTimeSign()
{
    ScTime* bar = score->barMap.findBar(nextSig);
    if (!bar || nextSig >= bar->regionEnd) {
        // The region starts past the bar map's end: its signature is not known here.
        nextSig = kScoreNoTime;
        return;
    }
    auto* sign = new TimeSign(*bar);
    // Within the staff: at the staff's first tick the walk must not leave the header.
    sign->insertAt(cur ? static_cast<El*>(cur) : voice, nextSig, true);
    sigFlag = sign->flagByte();
    const int32_t after = bar->regionEnd;
    // A region that does not lie further on means that no signature follows; kScoreNoTime keeps
    // the walk from inserting the same one again.
    nextSig = after > nextSig ? after : kScoreNoTime;
    const uint32_t switches = score->mode ? score->mode->scoreSwitchWord() : 0;
    bool hidden = nextSig == score->shownEnd && (switches & kSwitchHideSignatureAtEnd);
    // The tick before the region's first bar finds the bar that may hide the following signature.
    // At the start of the map the lookup can answer the same bar, which must not hide itself.
    if (ScTime* before = score->barMap.findBar(bar->time - 1); before && before != bar)
        hidden = hidden || (before->sigValues[3] & kSigHidesNext);
    if (hidden)
        sign->flags |= El::kHidden;
}

void MeasurePass::checkCutflags()
{
    beatCuts = true;
    if (multiRestCount() != 0)
        return;
    Chord* start = cur;
    El* e = cur;
    // A cut flag may stand in front of the chord at the same tick, so the scan starts at the first
    // element of that tick.
    while (e->prev && !e->prev->isKind(kElVoice) && e->prev->time == cur->time)
        e = e->prev;
    for (; e && !e->isListEnd() && e->time < nextBar; e = e->next) {
        if (e->isKind(kElCutflag)) {
            beatCuts = false;
            // split works on `cur`, so `cur` follows the scan and is restored at the end. The
            // flag's tick is rounded to a multiple of 30: 490 becomes 480. One flag turns beatCuts
            // off for the whole bar, and the user's cuts replace the automatic ones.
            if (e->time != cur->time)
                split(30 * ((e->time + 15) / 30));
        } else if (isLiveChord(e) && e->getKind() == kElChord) {
            cur = static_cast<Chord*>(e);
        }
    }
    cur = start;
}

void MeasurePass::insertMeasure(El* near)
{
    auto* bar = new Measure();
    bar->insertAt(near, nextBar, true);
    bar->applyStoredKind(score->context ? score->context->getRoot() : nullptr, score->rangeEnd);
    const uint32_t switches = score->mode ? score->mode->scoreSwitchWord() : 0;
    // A barline kind stored for this tick takes precedence; only a plain line of kind 0 is
    // replaced in front of a signature change.
    if (bar->barline == 0 && (switches & kSwitchBarBeforeChange) && atSigStart)
        bar->barline = 3;
    advanceBar();
}

void MeasurePass::advanceBar()
{
    // The loop in run ends only because nextBar grows with every call or becomes kScoreNoTime.
    const int32_t after = score->barMap.getBarEnd(nextBar);
    // A bar map that ends answers its last bar again: no bar line comes after the score's end.
    nextBar = after > nextBar ? after : kScoreNoTime;
}

void MeasurePass::noteValues()
{
    const ScMeasureGrid& g = *grid;
    const int32_t unit = atLeastOne(g.beatUnit);
    const bool rest = !(cur->chordFlags & Chord::kNoteChord);
    if (rest) {
        // A rest that fills its bar exactly stays undivided, whatever the beats are, and carries
        // the count of its multi-bar rest.
        if (cur->time == g.barStart && cur->duration == g.barLength) {
            if (El* r = cur->restMember()) {
                auto* bar = static_cast<Rest*>(r);
                bar->flags |= Rest::kFillsBar | Rest::kWholeBar;
                bar->multiRestCount = int16_t(multiRestCount());
            }
            return;
        }
        if (beatCuts) {
            splitAtGroupEnd();
            // After the cut at the group's end, a rest on a group's edge that lasts one beat or
            // two units is already a plain value and needs no further division.
            if ((cur->time == g.groupStart || cur->time == g.groupEnd) &&
                (cur->duration == 2 * unit || cur->duration == g.beatLength))
                return;
            // An unconsolidated rest repeats the length of the note before it: after a note from 0
            // to 160, a rest from 160 to 480 is cut at 320 into two of 160.
            if (noConsolidate && isTripletLength(cur->time - g.barStart)) {
                El* p = cur->prev;
                while (p && !p->isListEnd() && p->getKind() != kElChord)
                    p = p->prev;
                if (p && !p->isListEnd() && (static_cast<Chord*>(p)->chordFlags & Chord::kNoteChord))
                    split(cur->time + static_cast<Chord*>(p)->duration);
            }
            if (needsSplitAtBeatEnd(noConsolidate))
                split(g.beatEnd());
            splitIntoBeatValues(noConsolidate, syncopation);
        }
    } else if (beatCuts) {
        // With syncopation on, a note may sound across beats and groups, so these cuts are left
        // out.
        if (!syncopation) {
            splitAtBeatEndIfOffGrid();
            splitAtGroupEnd();
        }
        if (!isOnNaturalPosition())
            splitAtSubdivision();
        splitIntoBeatValues(noConsolidate, syncopation);
    }
    // A note chord may take double dots; the style settings may forbid a rest dotted values
    // shorter than a dotted eighth.
    const uint16_t style = score->mode ? score->mode->styleSwitches() : 0;
    auto allowed = [&] { return g.isAllowedLength(cur->duration, (cur->chordFlags & Chord::kNoteChord) != 0, style); };
    int16_t r = 0;
    // A chord that starts on a multiple of the beat unit is shortened at beat boundaries until its
    // length can be written as one value. When no boundary lies inside it, or it starts between
    // units, the subdivisions below take over.
    if ((cur->time - g.barStart) % unit == 0) {
        while (!allowed()) {
            r = splitAtBeatPosition();
            if (r <= 0)
                break;
        }
    } else {
        r = -1;
    }
    // This loop ends because splitAtSubdivision either shortens the chord or throws kSubdivision.
    if (r < 0)
        while (!allowed())
            splitAtSubdivision();
    splitTripletHalf();
}

void MeasurePass::splitIntoBeatValues(bool noConsolidate, bool syncopation)
{
    const ScMeasureGrid& g = *grid;
    const bool rest = !(cur->chordFlags & Chord::kNoteChord);
    if (cur->duration >= g.beatLength)
        return;
    if ((cur->time == g.beatStart && !(noConsolidate && rest)) || cur->duration == 320)
        return;
    if (syncopation) {
        split(g.beatEnd());
        return;
    }
    int32_t t = g.beatStart, len = g.beatLength;
    bool trip = false;
    // Narrows the grid until a line falls on the chord. For a chord at 60 in a beat of 480 the
    // length goes 240, 120, 60 and `t` arrives at 60. With a duration of 240, `u` is then 120 and
    // the chord is cut at 240.
    while (t != cur->time) {
        if (len <= 0)
            throw ScoreError{ScoreError::kSubdivision};
        t = nextSubdivision(cur->time, t, len, trip);
    }
    if (g.beatUnit == 2 * len) {
        split(g.beatEnd());
        return;
    }
    int32_t L = cur->duration;
    if (L % 45 == 0)
        L /= 3;
    int32_t u = 2 * std::min(L, len);
    if (noConsolidate && rest)
        u /= 2;
    const int32_t b = g.beatStart;
    if (trip) {
        // The farther point is cut first, here and in the other branches. `cur` stays the first
        // piece, so after the nearer cut the farther point would lie outside it and the second
        // split would do nothing.
        split(b + 6 * u);
        split(b + 3 * u);
    } else if (g.beatLength % 45 == 0 && t >= b + 6 * u) {
        split(b + 10 * u);
        split(b + 8 * u);
    } else if (t < b + 4 * u) {
        if (noConsolidate && rest && g.beatLength % 45 == 0) {
            split(b + 2 * u);
            split(b + u);
            return;
        }
        split(b + 4 * u);
        split(b + 2 * u);
    } else {
        split(b + 8 * u);
        split(b + 6 * u);
    }
}

int32_t MeasurePass::nextSubdivision(int32_t chordTime, int32_t from, int32_t& len, bool& tripletFlag)
{
    // Halves the step, or takes a third when the step divides by 45 or the chord stands on a
    // third. From 0 with a step of 480, a chord at 320 gives a step of 160 and the answer 320; one
    // at 360 gives 240 and 240. `len` shrinks even when the position stays, so repeated calls come
    // to an end.
    const int32_t d = chordTime - from;
    tripletFlag = (len / 3 == d || len / 3 == d / 2);
    len = (len % 45 == 0 || tripletFlag) ? len / 3 : len / 2;
    if (len == 0 || from + len > chordTime)
        return from;
    return from + ((chordTime - from) / len) * len;
}

void MeasurePass::splitAtGroupEnd()
{
    const ScMeasureGrid& g = *grid;
    const int32_t G = g.groupEnd;
    const bool crosses = cur->time < G && chordEnd(cur) > G;
    // In beats or groups divisible by 45, everything that crosses the group's end is cut, except a
    // chord as long as the bar. Elsewhere a note may cross if mayCrossGroup allows it; a rest may
    // not.
    if ((g.beatLength % 45 == 0 || (g.groupEnd - g.groupStart) % 45 == 0) && cur->duration != g.barLength) {
        if (crosses)
            split(G);
        return;
    }
    if (crosses && !((cur->chordFlags & Chord::kNoteChord) && mayCrossGroup()))
        split(G);
}

bool MeasurePass::mayCrossGroup() const
{
    const ScMeasureGrid& g = *grid;
    const int32_t end = chordEnd(cur);
    if (cur->time == g.barStart)
        return true;
    if (cur->time == g.beatStart && cur->duration <= kScoreTicksPerWhole &&
        (end == g.beatEnd() + g.nextBeatLength || end == g.barStart + g.barLength))
        return true;
    // In 4/4 a note that starts in the middle of the bar, 960 ticks in, may also cross.
    return g.numerator == 4 && g.denominator == 4 && cur->time == g.barStart + 960;
}

int16_t MeasurePass::splitAtBeatPosition()
{
    const ScMeasureGrid& g = *grid;
    const int32_t t = cur->time, end = chordEnd(cur);
    // Takes the last beat boundary before the chord's end. For a chord from 0 to 1200 with
    // boundaries at 480, 960 and 1440 this is 960. The boundary list ends with a value of 0 or
    // less; -1 tells the caller that no boundary lies inside the chord.
    int32_t p = -1;
    for (const int32_t* beat = g.beatBoundaries(); *beat > 0; ++beat)
        if (g.barStart + *beat < end)
            p = g.barStart + *beat;
    if (p < 0 || !(t < p && p < end))
        return -1;
    split(p);
    return 1;
}

void MeasurePass::splitAtSubdivision()
{
    const ScMeasureGrid& g = *grid;
    int32_t b = g.beatStart, len = g.beatLength;
    bool trip = false;
    auto inside = [this](int32_t p) { return cur->time < p && p < chordEnd(cur); };
    // A beat of 720 has steps of 240, and its second line at 480 is tried before the first, so the
    // chord keeps as long a first piece as possible.
    if (len % 45 == 0) {
        len /= 3;
        if (inside(b + 2 * len)) {
            split(b + 2 * len);
            return;
        }
    }
    // The coarsest line inside the chord wins: for 60 to 300 in a beat of 480, 480 lies outside
    // and 240 is cut.
    for (;;) {
        const int32_t p = b + len;
        if (inside(p)) {
            split(p);
            return;
        }
        if (len <= 0)
            throw ScoreError{ScoreError::kSubdivision};
        b = nextSubdivision(cur->time, b, len, trip);
    }
}

bool MeasurePass::needsSplitAtBeatEnd(bool noConsolidate) const
{
    const ScMeasureGrid& g = *grid;
    if (noConsolidate)
        return true;
    // Lengths not divisible by 45 always answer true; the split that follows does nothing if the
    // rest does not cross the beat's end. The others may stay whole depending on where they stand
    // in the group.
    const int32_t L = cur->duration;
    if (L % 45 != 0)
        return true;
    const int32_t groupLength = g.groupEnd - g.groupStart;
    if (L >= groupLength)
        return false;
    if (isOffBeat(cur->time - g.groupStart, L / 3))
        return false;
    const int32_t d = cur->time - g.beatStart, t3 = L / 3;
    return groupLength % 45 != 0 ? d != 4 * t3 : d != 2 * t3;
}

void MeasurePass::splitTripletHalf()
{
    const ScMeasureGrid& g = *grid;
    // A 640 at the start of a beat of 480, followed by a chord of 160 or less, becomes 480 tied to
    // 160, so the remainder joins the short value in the next beat.
    if (cur->duration != 640 || cur->time != g.beatStart)
        return;
    El* n = cur->next;
    while (n && !n->isListEnd() && n->getKind() != kElChord)
        n = n->next;
    if (n && !n->isListEnd() && static_cast<Chord*>(n)->duration <= 160)
        split(g.beatEnd());
}

void MeasurePass::splitAtBeatEndIfOffGrid()
{
    const ScMeasureGrid& g = *grid;
    // In a beat of 720, a chord at 240 that crosses the beat's end is cut there, while one at 360
    // is left alone because 360 divides by 45.
    if (cur->time != g.beatStart && chordEnd(cur) > g.beatEnd() && g.beatLength % 45 == 0 &&
        (cur->time - g.beatStart) % 45 != 0)
        split(g.beatEnd());
}

bool MeasurePass::isOnNaturalPosition() const
{
    const ScMeasureGrid& g = *grid;
    int32_t B = g.beatEnd() - g.beatStart;
    if (B % 45 == 0)
        B /= 3;
    // A start on a beat, or on a third of a beat divisible by 45, fits any length.
    if (B > 0 && (cur->time - g.barStart) % B == 0)
        return true;
    if (cur->time == g.barStart + 640 && cur->duration == 640)
        return true;
    const int32_t d = cur->time - g.beatStart, L = cur->duration;
    // The length sets the grid on which the start must lie: 480, 720 and 840 all give 240. A 480
    // that starts 240 into its beat is therefore fine, while one that starts 120 into it is cut by
    // splitAtSubdivision.
    const int32_t u = L % 210 == 0 ? 2 * L / 7 : (L % 45 == 0 ? L / 3 : L / 2);
    if (u <= 0)
        return d == 0;
    return u * ((d + u / 2) / u) == d;
}

bool madeFromTrackNotes(const El* e)
{
    // These kinds are made again by the passes from the notes. Any other element at the staff's
    // start, such as a clef, comes from elsewhere and has to survive the clearing.
    switch (e->getKind()) {
    case kElNote: case kElRest: case kElChord: case kElNoteOff: case kElMeasure: return true;
    default: return false;
    }
}

void prepareStaffRange(Score* score, Voice* header, int32_t from, int32_t to, uint16_t flags)
{
    if (!score || !header)
        return;
    // The marks are cleared over the whole track first, so that afterwards they describe this
    // clearing alone and collectCarriedEvents does not react to old ones.
    constexpr int32_t kAll = kScoreFlagRemoved | kScoreFlagRemovedContinuation | kScoreFlagTiedOn;
    for (ScoreEventIterator it(score, header->trackIndex); it.isValid(); it.next())
        if (const ScEventRef ref(it.event(), it.currentPart()); ref.getKind() == kElNote && ref.getFlags(kAll))
            ref.setFlag(kAll, false);
    const bool fullRebuild = flags & ScoreBuilder::kFullRebuild, eventsChanged = flags & ScoreBuilder::kEventsChanged;
    if (fullRebuild && !eventsChanged)
        return;
    Voice* voices[ScoreBuilder::kMaxVoices] = {};
    const int16_t count = ScoreBuilder::voiceHeadsOf(header, voices);
    for (int16_t v = 0; v < count; ++v) {
        Voice* voice = voices[v];
        for (El* e = voice->firstElement(); e && !e->isListEnd() && e->time < to;) {
            El* following = e->next;
            // Bar lines stay in place, which fits a measure pass without insertBars that only
            // counts its way past them. The placeholder chord and the staff's opening elements
            // stay too.
            const bool kept = e->time < from || e->isKind(kElMeasure) ||
                              (e->isKind(kElChord) && static_cast<Chord*>(e)->isPlaceholder()) ||
                              (e->time == voice->time && !madeFromTrackNotes(e));
            if (!kept) {
                if (e->isKind(kElNote)) {
                    const auto* note = static_cast<const Note*>(e);
                    if (const ScEventRef* ref = note->eventRef) {
                        // The mark goes on the event, because the element is deleted just below.
                        // It lets collectCarriedEvents bring back a note that starts before
                        // `from`, even where a partial update would otherwise skip it.
                        ref->setFlag(note->isContinuation() ? kScoreFlagRemovedContinuation : kScoreFlagRemoved, true);
                        // Also records that the note was tied on exactly at `to` and its event
                        // sounds beyond it.
                        if ((note->noteFlags & Note::kTieForward) && note->time + note->displayLength == to &&
                            ref->getEndTicks() > to)
                            ref->setFlag(kScoreFlagTiedOn, true);
                    }
                }
                e->unlinkAndDelete();
            }
            e = following;
        }
    }
}

} // namespace lumetra
