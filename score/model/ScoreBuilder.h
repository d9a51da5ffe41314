#pragma once
// The score builder: turns the MIDI notes of one staff over one tick range into the staff's
// element list (notes cleaned by the display quantize, grouped into chords, silences filled
// with rests, everything cut at bar lines and beats into note values a reader can count).
// Made on the stack for one staff and one range; the project's events are only read.

#include "score/model/ScEventRef.h"
#include "score/model/ScoreTime.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class Chord;
class Key;
class El;
class Note;
class Quantize;
class Score;
class ScMeasureGrid;
class Voice;

class ScoreBuilder {
public:
    // Build flags the caller passes (0x0001 to 0x2000); the builder sets kCarryFound itself.
    enum : uint16_t {
        kFullRebuild = 0x0002,
        kFromScoreStart = 0x0004,
        kCarryIn = 0x0008,
        kInsertBarLines = 0x0020,
        kStaffStart = 0x0200,
        kEventsChanged = 0x2000,
        kCarryFound = 0x8000,
    };
    // Staff display-quantize flags the passes read.
    enum : int32_t {
        kQuantizeNoOverlap = 0x1000,
        kQuantizeSyncopation = 0x0800,
        kQuantizeNoConsolidate = 0x4000,
        kQuantize16thSubgroups = 0x8000,
    };
    // The staff key-clef flag that lets the builder choose the clef.
    static constexpr int16_t kAutoClef = 0x0001;
    // The smallest gap or remainder worth an element of its own (the smallest triplet value).
    static constexpr int32_t kMinimumPart = 10;
    static constexpr int32_t kMaxVoices = 8;
    enum : int32_t {
        kQuantizeAdapt = 0x0002,
        kQuantizeDev = 0x0004,
        kQuantizeAuto = 0x0008,
        kQuantizeShuffle = 0x0010,
        kQuantizeCleanLengths = 0x0400,
    };
    // What auto quantize looks for in the cells of a display-quantize value: the offsets of
    // a note inside a cell that ask for the other kind of value (the first is the value
    // switched to), the margin around the cell's grid and the tolerance of a match.
    struct AutoQuantizeCell {
        int32_t base = 120;
        int32_t offsets[2] = {0, 0};
        int32_t offsetCount = 0;
        int32_t onGridMargin = 0;
        int32_t cell = 1;
        int32_t tolerance = 1;
        bool triplet = false;
    };
    static AutoQuantizeCell setupAutoQuantize(int32_t base, bool dev);
    // El flags the builder sets.
    static constexpr uint32_t kCarriedIn = 0x00000400;
    static constexpr uint32_t kGroupBoundaryAfter = 0x00040000;
    // Chord flags the builder sets beside the note-chord bit.
    static constexpr uint16_t kChordSubgroups = 0x0800;
    static constexpr uint16_t kChordCue = 0x1000;

    // Finds where the passes start (`startElement`) in the staff's current list.
    ScoreBuilder(Score* score, Voice* firstVoice, int32_t from, int32_t to, uint16_t flags);
    ScoreBuilder(const ScoreBuilder&) = delete;
    ScoreBuilder& operator=(const ScoreBuilder&) = delete;

    // Reads the events (a staff fed from a track), runs the passes and, from the score's
    // start, opens the staff with its bar line. A score error ends the build where it stands
    // (the elements made so far stay, the list stays consistent) and answers false with the
    // code in `errorCode`.
    bool build();
    int16_t errorCode = -1;

    // --- the stages, each over the first voice between startElement and `to` -------------
    void collectCarriedEvents();
    bool readEvents();
    // A non-note event into every voice that takes it; false when its kind has no element or
    // a voice could not take it.
    bool insertIntoVoices(ScEventRef* ref);
    // The settings' key at the staff's start gives way to a key event there.
    void replaceStartKey(Key* key, Voice* header);
    // Key-signature meta events of the tracks that play no notes (a file's conductor track),
    // for every voice of the staff: added to `lateEvents`.
    void readConductorKeys();
    Note* makeNote();
    void runPasses();
    void autoQuantize();
    void insertQuantize(El* near, int32_t time, int32_t value);
    void cleanLengths();
    void quantizeStarts();
    void shuffle();
    static void moveChordMembers(Chord* chord, int32_t oldTime);
    Note* quantizeLength(Note* note, int32_t quantum, int32_t length);
    void cutForward(Note* note, bool noOverlap);
    void cutBackward(Note* note, bool noOverlap);
    void removeInMultiRests();
    void buildChords();
    void autoClef(int32_t pitchSum, int32_t noteCount);
    void insertOpeningBar();

    // Chords, ties and rests, shared with the measure pass.
    Chord* makeChord(int32_t time, int32_t length, El* near);
    El* splitAt(Voice* voice, El* el, El* near, int32_t d);
    void splitChordAt(Chord* chord, int32_t t);
    void makeRestChord(El* near, int32_t time, int32_t length);
    void fillRests();
    void closeGap(int32_t t, Chord* prev, int32_t restQuant);

    // One event's element in one voice: made (none for an event that has no element, when
    // `after` is answered), marked voice-bound when made from a note's attached record,
    // placed at the event's time, attached and selected with its event. Answers the element
    // the voice continues after. A note shows its pitch moved by `transpose` when given,
    // else by the transposition in force at its time.
    static El* insertEventElement(Score* score, ScEventRef* ref, Voice* voice, El* after, bool isNew,
                                  int16_t* transpose);
    // The element at the event's start, kept inside the score's shown range.
    static El* placeAtEventTime(El* el, ScEventRef* ref, El* after, Voice* voice);

    // Where a voice slot's note goes: slot 1 (below the split note) only on a staff with a
    // second header; a one-header staff shows it in slot 0.
    int16_t voiceSlotOf(const ScEventRef& ref) const;
    // The headers a build of the staff fills: its first voice and the headers of its track
    // after it in its system, as many as the staff's voice settings use.
    static int16_t voiceHeadsOf(Voice* firstVoice, Voice* out[kMaxVoices]);

    // Copies of the references of notes that start before the range and sound into it.
    std::vector<ScEventRef> carriedNotes;
    // Events placed after the walk over the staff's own: tuplets (which may remove their
    // event) and the conductor's keys.
    std::vector<ScEventRef> lateEvents;
    Score* score = nullptr;
    Voice* firstVoice = nullptr;
    El* startElement = nullptr;
    Quantize* quantizeElement = nullptr;
    int32_t from = 0;
    int32_t to = 0;
    uint16_t flags = 0;
    ScEventRef* pendingRef = nullptr;
    El* currentElement[kMaxVoices] = {};
    Voice* voiceHead[kMaxVoices] = {};
    int16_t voiceTranspose[kMaxVoices] = {};
    int16_t voiceSlot = 0;
    int16_t voiceCount = 0;
    int32_t pendingTime = 0;

private:
    // Links a chord just inserted into the voice to `following` and to the chord before it.
    Chord* linkChord(Chord* chord, int32_t length, El* following);
    Quantize* findQuantizeElement() const;
    bool fedFromTrack() const;
};

// An edit's entry: the element of one event made, inserted into the voice's list and marked
// moving for the next layout; null when the event has no element. (No layout runs here: the
// score has no respacer yet.)
El* insertEvent(Score* score, Voice* voice, ScEventRef* ref);

// The score flags of a note event that the builder reads back: set on the event of a note
// removed before a range is built again (a tie continuation, else a plain note), and on one
// whose note was tied on past the range's end.
// What a build makes of a track's notes: notes, rests, chords, note ends and bar lines.
bool madeFromTrackNotes(const El* e);
enum : int32_t { kScoreFlagRemoved = 1, kScoreFlagRemovedContinuation = 2, kScoreFlagTiedOn = 4 };
// Readies a staff fed from its track for a build over [from, to): clears those flags on every
// note event of the track (the whole track: a flag left from an earlier range would carry its
// note into this one), then, unless `flags` asks for a full rebuild without changed events,
// removes the range's elements from each voice the build fills and flags the removed notes'
// events. The staff's bar lines, the signs opening it at its start and placeholder chords
// stay: a build over a range makes none of them again.
void prepareStaffRange(Score* score, Voice* header, int32_t from, int32_t to, uint16_t flags);

// The pass that cuts the first voice's chords at bar lines and into note values, inserting
// the bar lines on the way.
class MeasurePass {
public:
    MeasurePass(Score* score, Voice* voice, ScoreBuilder* builder);
    void run();

    void checkCutflags();
    void insertTimeSign();
    void insertMeasure(El* near);
    void noteValues();
    void splitIntoBeatValues(bool noConsolidate, bool syncopation);
    void splitAtGroupEnd();
    bool mayCrossGroup() const;
    int16_t splitAtBeatPosition();
    void splitAtSubdivision();
    static int32_t nextSubdivision(int32_t chordTime, int32_t from, int32_t& len, bool& tripletFlag);
    bool needsSplitAtBeatEnd(bool noConsolidate) const;
    void splitTripletHalf();
    void splitAtBeatEndIfOffGrid();
    bool isOnNaturalPosition() const;

    Score* score = nullptr;
    Voice* voice = nullptr;
    Chord* cur = nullptr;
    ScMeasureGrid* grid = nullptr;
    ScoreBuilder* builder = nullptr;
    bool beatCuts = true;
    bool syncopation = false;
    bool subgroups16 = false;
    bool noConsolidate = false;
    bool insertBars = false;
    // The flag byte of the last time signature inserted.
    uint8_t sigFlag = 0;
    // Where the next time signature goes; kScoreNoTime when none is inserted.
    int32_t nextSig = kScoreNoTime;
    int32_t nextBar = 0;
    // The next bar line stands where the next signature does.
    bool atSigStart = false;

    // Score switches read: a time signature at the display end hidden; a bar line before a
    // signature change drawn as style 3.
    static constexpr uint32_t kSwitchHideSignatureAtEnd = 0x0200;
    static constexpr uint32_t kSwitchBarBeforeChange = 0x00020000;
    // A signature record's fourth value: the next region's signature is not shown.
    static constexpr int16_t kSigHidesNext = 0x0002;

private:
    void split(int32_t t);
    void advanceBar();
    int32_t multiRestCount() const;
};

} // namespace lumetra
