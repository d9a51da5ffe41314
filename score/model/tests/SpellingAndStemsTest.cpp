// The passes after a rebuild over real built staves: accidentals and steps, head
// displacement and accidental columns, beam groups and triplets, stem and tie directions,
// stems and flags, the stem-length element of a dragged stem, and the layout value elements.

#include "score/data/ScAttribCommands.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/TimeSign.h"
#include "score/elements/Quantize.h"
#include "score/elements/Tuplet.h"
#include "score/model/AccidentalPass.h"
#include "score/model/BeamPass.h"
#include "score/model/ChordLayout.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScorePasses.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/StemPass.h"
#include "score/model/Stems.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/symbols/LayoutValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

struct Played {
    int32_t at;
    int32_t length;
    int32_t pitch;
};

class ScorePasses : public ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        track = addTrack("Piano");
    }
    void TearDown() override
    {
        if (score)
            score->release();
        ScoreProject::TearDown();
    }
    void perform(MSetStaffParam* command)
    {
        ASSERT_NE(command, nullptr);
        command->execute();
        command->release();
    }
    // Each case of a table on a track and in a score of its own.
    void freshTrack()
    {
        if (score)
            score->release();
        score = nullptr;
        track = addTrack("Piano");
    }
    ScoreStaffAccess staffAccess() const { return ScoreStaffAccess(context, 0); }
    // The staff of the notes built in 4/4 with the key code and clef kind of its settings.
    Voice* build(const std::vector<Played>& notes, int16_t key = 0, int16_t clef = 0, int32_t length = 3840)
    {
        part = addPart(track, 0, length);
        for (const Played& n : notes)
            addNote(part, n.at, n.length, n.pitch);
        ScoreProject::open({contextOf(track, part)});
        if (quantum || quantizeFlags) {
            StaffQuantizeAttrib q;
            if (quantum)
                q.quantize.notes = q.quantize.rests = quantum;
            if (quantizeFlags)
                q.quantize.flags = quantizeFlags;
            perform(staffAccess().setQuantize(q));
        }
        StaffKeyClefAttrib keyClef;
        keyClef.upperKey = key;
        keyClef.upperClef = clef;
        perform(staffAccess().setKeyClef(keyClef));
        return makeScore();
    }
    // The score of the opened context in 4/4, every staff built whole; its first staff.
    Voice* makeScore()
    {
        score = new Score(&frame, context);
        score->init(0);
        score->setStavesOfTrack(0, rows);
        score->createStaves(score->shownStart);
        signatures = std::make_unique<FakeSignatures>(std::vector<FakeSignatures::Change>{{0, 4, 4}});
        ScTimeMapSource source;
        source.signatures = signatures.get();
        source.startTick = score->rangeStart;
        source.endTick = score->rangeEnd;
        score->barMap.rebuild(source);
        ScMeasureGrid::instance().reset();
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            if (!(staff->flags & Voice::kMainHeader))
                continue;
            ScoreBuilder whole(score, staff, score->shownStart, score->rangeEnd,
                               ScoreBuilder::kFromScoreStart | ScoreBuilder::kFullRebuild);
            EXPECT_TRUE(whole.build()) << "Score Error " << whole.errorCode;
        }
        return score->firstStaff;
    }
    void passes() { runRebuildPasses(*score, nullptr, score->shownStart, score->rangeEnd, true); }
    // Two tracks, one staff each, built in one score.
    Voice* buildTwo(const std::vector<Played>& first, const std::vector<Played>& second, int32_t length = 3840)
    {
        MMidiTrackEvent* other = addTrack("Second");
        MMidiPartEvent* otherPart = addPart(other, 0, length);
        for (const Played& n : second)
            addNote(otherPart, n.at, n.length, n.pitch);
        part = addPart(track, 0, length);
        for (const Played& n : first)
            addNote(part, n.at, n.length, n.pitch);
        ScoreProject::open({contextOf(track, part), contextOf(other, otherPart)});
        return makeScore();
    }
    static std::vector<Note*> notesOf(Voice* staff)
    {
        std::vector<Note*> notes;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElNote))
                notes.push_back(static_cast<Note*>(e));
        return notes;
    }
    static std::vector<Chord*> chordsOf(Voice* staff)
    {
        std::vector<Chord*> chords;
        for (Chord* c = nextBeamChord(staff); c; c = nextBeamChord(c))
            if (c->chordFlags & Chord::kNoteChord)
                chords.push_back(c);
        return chords;
    }
    template <typename T>
    static T* firstOf(Voice* staff, int16_t kind)
    {
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kind))
                return static_cast<T*>(e);
        return nullptr;
    }

    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    Score* score = nullptr;
    std::unique_ptr<FakeSignatures> signatures;
    // The display quantize of the staves built; 0 keeps the settings' own.
    int16_t quantum = 0;
    // The staff rows of the track built.
    int16_t rows = 1;
    // The display quantize flags of the staves built; 0 keeps the settings' own.
    int32_t quantizeFlags = 0;
};

// --- accidentals -------------------------------------------------------------------------------

TEST(NamingTable, TheDefaultChoicesRebuildTheFirstTableAndTheOtherSideRespellsOnlyTheChromaticDegrees)
{
    uint8_t first[16][12];
    for (int16_t k = 0; k < 16; ++k)
        for (int32_t pc = 0; pc < 12; ++pc)
            first[k][pc] = namingEntry(k, pc);
    // The default choices give the first table but for one cell: in one flat the degree a
    // minor third above the tonic (G sharp / A flat) follows "Acc #9" off to its flat side.
    const int8_t defaults[5] = {1, 0, 1, 1, 0};
    rebuildNamingTable(defaults);
    for (int16_t k = 0; k < 16; ++k)
        for (int32_t pc = 0; pc < 12; ++pc)
            EXPECT_EQ(namingEntry(k, pc), k == 9 && pc == 8 ? uint8_t(kAccFlat) : first[k][pc]) << "key " << k << " pc " << pc;
    EXPECT_EQ(first[9][8], kAccSharp);
    // All sharps: C major's E flat becomes D sharp; in D major (2) the degree a semitone above
    // the tonic, (1 + 14) mod 12 = D sharp, stays a sharp and F natural (3 + 14 = 5) turns
    // into E sharp; the scale tones keep their mark.
    const int8_t sharps[5] = {1, 1, 1, 1, 1};
    rebuildNamingTable(sharps);
    EXPECT_EQ(namingEntry(0, 3), kAccSharp);
    EXPECT_EQ(namingEntry(0, 10), kAccSharp);
    EXPECT_EQ(namingEntry(2, 5), kAccSharp);
    EXPECT_EQ(namingEntry(2, 6), kScaleTone | kAccSharp);
    const int8_t flats[5] = {0, 0, 0, 0, 0};
    rebuildNamingTable(flats);
    EXPECT_EQ(namingEntry(0, 1), kAccFlat);
    EXPECT_EQ(namingEntry(0, 6), kAccFlat);
    // Six flats: the degree below the tonic's fifth, (6 - 42) mod 12 = 0, is spelled D double
    // flat on the flat side.
    EXPECT_EQ(namingEntry(14, 0), kAccDoubleFlat);
    resetNamingTable();
    EXPECT_EQ(namingEntry(14, 0), kAccNatural);
}

TEST(DiatonicPosition, LettersOctavesAndTheOctaveExceptions)
{
    struct Case {
        int32_t pc, octave, code, expected;
    };
    const Case cases[] = {
        {0, 5, kAccNatural, 35},   {11, 4, kAccNatural, 34}, {11, 4, kAccFlat, 35},  {10, 4, kAccDoubleFlat, 35},
        {0, 5, kAccSharp, 34},     {1, 5, kAccDoubleSharp, 34}, {6, 5, kAccSharp, 38}, {6, 5, kAccFlat, 39},
        {1, 5, kAccNatural, 0},    {0, 0, kAccSharp, -1},    {7, 10, kAccDoubleFlat, 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diatonicPosition(c.pc, c.octave, c.code), c.expected) << c.pc << " " << c.octave << " " << c.code;
}

TEST_F(ScorePasses, AccidentalsAndStepsFollowTheKeyTheModeAndTheBar)
{
    const auto q = [](int32_t at, int32_t pitch) { return Played{at, 480, pitch}; };
    struct Case {
        const char* what;
        int16_t key;
        int8_t mode;
        std::vector<Played> notes;
        std::vector<uint8_t> accidentals;
        std::vector<int8_t> steps;
        int16_t clef = 0;
        int16_t enharmonic = 0;
    };
    const Case cases[] = {
        {"F# then F, mode 2", 0, 2, {q(0, 66), q(480, 65)}, {kAccSharp, kAccNatural}, {7, 7}},
        {"F# twice, mode 2", 0, 2, {q(0, 66), q(480, 66)}, {kAccSharp, 0}, {7, 7}},
        {"F# twice, mode 1", 0, 1, {q(0, 66), q(480, 66)}, {kAccSharp, kAccSharp}, {7, 7}},
        {"F# over the bar line, mode 3", 0, 3, {q(0, 66), q(1920, 66), q(2400, 66)}, {kAccSharp, kAccSharp, 0},
         {7, 7, 7}},
        {"F# over the bar line, mode 2", 0, 2, {q(0, 66), q(1920, 66)}, {kAccSharp, kAccSharp}, {7, 7}},
        {"F# then F in the next bar, mode 3", 0, 3, {q(0, 66), q(1920, 65)}, {kAccSharp, kAccNatural}, {7, 7}},
        {"F# in two octaves", 0, 2, {q(0, 66), q(480, 78)}, {kAccSharp, kAccSharp}, {7, 0}},
        {"F# then F an octave up", 0, 2, {q(0, 66), q(480, 77)}, {kAccSharp, kAccNatural}, {7, 0}},
        {"six flats: B is C flat an octave up", 14, 2, {q(0, 59), q(480, 71)}, {0, 0}, {10, 3}},
        {"mode 0 shows naturals", 0, 0, {q(0, 60), q(480, 62), q(960, 61)}, {kAccNatural, kAccNatural, kAccSharp},
         {10, 9, 10}},
        {"two sharps: a chromatic run", 2, 2, {q(0, 61), q(480, 60), q(960, 65), q(1440, 66)},
         {0, kAccNatural, kAccNatural, kAccSharp}, {10, 10, 7, 7}},
        {"two sharps: D sharp and E flat", 2, 2, {q(0, 63), q(480, 70)}, {kAccSharp, kAccSharp}, {9, 5}},
        {"middle C in treble", 0, 2, {q(0, 60)}, {0}, {10}},
        {"middle C in bass", 0, 2, {q(0, 60)}, {0}, {-2}, 1},
        {"middle C in alto", 0, 2, {q(0, 60)}, {0}, {4}, 4},
        {"enharmonic sharp on D is natural D", 0, 2, {q(0, 62)}, {0}, {9}, 0, 1},
        {"enharmonic flat on C sharp", 0, 2, {q(0, 61)}, {kAccFlat}, {9}, 0, 2},
        // The lowest and highest pitches spelled past the bar memory's ends keep their steps.
        {"pitch 0 as B sharp", 0, 2, {q(0, 0)}, {kAccSharp}, {46}, 0, 1},
        {"pitch 127 as A double flat", 0, 2, {q(0, 127)}, {kAccDoubleFlat}, {-30}, 0, 4},
    };
    for (const Case& c : cases) {
        freshTrack();
        frame.accidentals = c.mode;
        Voice* staff = build(c.notes, c.key, c.clef);
        if (c.enharmonic)
            for (Note* n : notesOf(staff))
                n->enharmonic = c.enharmonic;
        ASSERT_TRUE(runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd)) << c.what;
        const std::vector<Note*> notes = notesOf(staff);
        ASSERT_EQ(notes.size(), c.accidentals.size()) << c.what;
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->accidental, c.accidentals[i]) << c.what << ", note " << i;
            EXPECT_EQ(notes[i]->step, c.steps[i]) << c.what << ", note " << i;
        }
    }
    frame.accidentals = 2;
}

TEST_F(ScorePasses, ShowAllNamesEveryWrittenAccidentalAndAnOwnLinePutsEveryNoteOnTheLine)
{
    frame.style = ScoreFrameState::kStyleShowAllAccidentals;
    Voice* staff = build({{0, 480, 66}, {480, 480, 66}, {960, 480, 60}});
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    std::vector<Note*> notes = notesOf(staff);
    EXPECT_EQ(notes[0]->accidental, kAccSharp);
    EXPECT_EQ(notes[1]->accidental, kAccSharp);
    EXPECT_EQ(notes[2]->accidental, kAccNatural);
    frame.style = 0;

    // A drum staff on one line: below the lower pitch step 5, above the upper 3, else 4.
    freshTrack();
    staff = build({{0, 480, 59}, {480, 480, 60}, {960, 480, 72}, {1440, 480, 73}});
    StaffDrumAttrib drum;
    drum.flags = 0x0003;
    perform(staffAccess().setDrum(drum));
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    notes = notesOf(staff);
    const int8_t steps[] = {5, 4, 4, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(notes[i]->step, steps[i]) << i;
        EXPECT_EQ(notes[i]->accidental, 0) << i;
    }
}

TEST_F(ScorePasses, RepeatedKeysAndClefsGoAndAPurgedKeyTakesTheValuesInForce)
{
    Voice* staff = build({{0, 480, 60}, {960, 480, 66}}, 2);
    Chord* second = chordsOf(staff)[1];
    auto* again = new Key();
    again->key = 2;
    again->transpose = kNoTranspose;
    again->insertBefore(second);
    again->time = second->time;
    auto* purged = new Key();
    purged->key = 9;
    purged->flags |= El::kPurge;
    purged->insertBefore(second);
    purged->time = second->time;
    auto* clef = new Clef();
    clef->kind = 0;
    clef->insertBefore(second);
    clef->time = second->time;
    // A time signature measured before the rebuild measures itself again.
    auto* meter = new TimeSign();
    meter->flags |= TimeSign::kBoundsCached;
    meter->insertBefore(second);
    meter->time = second->time;
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    EXPECT_EQ(meter->flags & TimeSign::kBoundsCached, 0u);
    int32_t keys = 0, clefs = 0;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
        keys += e->isKind(kElKey);
        clefs += e->isKind(kElClef);
    }
    // The opening key and clef stay, the repeated key and clef are gone, the purged key stays
    // with the key in force.
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(clefs, 1);
    EXPECT_EQ(purged->key, 2);
    EXPECT_EQ(purged->previousKey, 2);
    EXPECT_EQ(purged->clef, 0);
    // F sharp in D major needs no sign.
    EXPECT_EQ(notesOf(staff)[1]->accidental, 0);
}

TEST_F(ScorePasses, AChordDirectlyFollowedByAChordIsScoreError1)
{
    Voice* staff = build({{0, 480, 60}, {480, 480, 62}});
    Chord* first = chordsOf(staff)[0];
    auto* stray = new Chord();
    stray->time = first->time;
    stray->insertAfter(first);
    try {
        runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
        ADD_FAILURE() << "no Score Error";
    } catch (const ScoreError& error) {
        EXPECT_EQ(error.code, ScoreError::kAccidentals);
    }
    stray->unlinkAndDelete();
    EXPECT_NO_THROW(runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd));
}

TEST_F(ScorePasses, AChordsNotesAreSortedByPitchAndTheLinkToTheLastFollows)
{
    Voice* staff = build({{0, 480, 67}, {0, 480, 60}, {0, 480, 64}});
    Chord* chord = chordsOf(staff)[0];
    // Put them out of order, the highest first.
    std::vector<Note*> notes = notesOf(staff);
    for (Note* n : notes)
        n->unlink();
    notes[2]->insertAfter(chord);
    notes[1]->insertAfter(notes[2]);
    notes[0]->insertAfter(notes[1]);
    chord->attachAnchor = notes[0];
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    const std::vector<Note*> sorted = notesOf(staff);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->displayPitch, 60);
    EXPECT_EQ(sorted[1]->displayPitch, 64);
    EXPECT_EQ(sorted[2]->displayPitch, 67);
    EXPECT_EQ(chord->attachAnchor, sorted[2]);
}

// --- head displacement and accidental columns ------------------------------------------------

TEST_F(ScorePasses, SecondsPutEveryOtherHeadOnTheOtherSideOfTheStem)
{
    struct Case {
        std::vector<int32_t> pitches;
        bool up;
        std::vector<int16_t> offsets; // in column widths, lowest note first
    };
    const Case cases[] = {
        {{60, 62, 64}, true, {0, 1, 0}},       {{60, 62, 64, 65}, true, {0, 1, 0, 1}},
        {{60, 62, 65, 67}, true, {0, 1, 0, 1}}, {{60, 62, 64}, false, {0, -1, 0}},
        {{60, 62, 64, 65}, false, {-1, 0, -1, 0}}, {{60, 62, 65, 67}, false, {-1, 0, -1, 0}},
        {{60, 60}, true, {0, 1}},              {{60, 64, 67}, true, {0, 0, 0}},
    };
    const int16_t w = int16_t(staffDim(nullptr, kDimColumnWidth));
    for (const Case& c : cases) {
        freshTrack();
        std::vector<Played> played;
        for (int32_t p : c.pitches)
            played.push_back({0, 480, p});
        Voice* staff = build(played);
        runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
        Chord* chord = chordsOf(staff)[0];
        chord->chordFlags = c.up ? uint16_t(chord->chordFlags | Chord::kStemUp)
                                 : uint16_t(chord->chordFlags & ~Chord::kStemUp);
        EXPECT_TRUE(displaceSeconds(*chord));
        const std::vector<Note*> notes = notesOf(staff);
        bool any = false;
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->headOffset, c.offsets[i] * w) << c.pitches.size() << (c.up ? " up " : " down ") << i;
            EXPECT_EQ((notes[i]->noteFlags & Note::kHeadDisplaced) != 0, c.offsets[i] != 0);
            any |= c.offsets[i] != 0;
        }
        EXPECT_EQ((chord->chordFlags & kChordHeadsBothSides) != 0, any);
        EXPECT_NE(chord->chordFlags & kChordAccidentalsMeasured, 0); // no accidentals
    }
}

// Accidental glyphs of one size, three units wide and two and a half steps high: enough to
// see who pushes whom.
class BoxPainter : public ScorePainter {
public:
    uint16_t noteBounds(const Note&, ScRect&, int16_t) override { return 0; }
    void drawNote(const Note&) override {}
    void drawChord(const Chord&, const ScRect&) override {}
    uint8_t headWidthUnits(const Chord&) override { return 0; }
    uint16_t restBounds(const Rest&, ScRect&, int16_t) override { return 0; }
    void drawRest(const Rest&, const ScRect&) override {}
    uint16_t measureBounds(const Measure&, ScRect&, int16_t) override { return 0; }
    void drawMeasure(const Measure&, const ScRect&) override {}
    bool symbolBox(int16_t, ScRect& out) override
    {
        out = {0, -16, 12, 16};
        return true;
    }
};

class StackedAccidentals : public ScorePasses {
protected:
    void SetUp() override
    {
        ScorePasses::SetUp();
        setScorePainter(&painter);
        AccidentalBoxes::instance().percent = -1;
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        AccidentalBoxes::instance().percent = -1;
        ScorePasses::TearDown();
    }
    // A chord of the pitches (lowest first), each note given a sharp.
    Chord* sharpChord(const std::vector<int32_t>& pitches)
    {
        std::vector<Played> played;
        for (int32_t p : pitches)
            played.push_back({0, 480, p});
        Voice* staff = build(played, 0, 0, 1920);
        runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
        for (Note* n : notesOf(staff)) {
            n->accidental = kAccSharp;
            n->accidentalColumn = 99;
        }
        return chordsOf(staff)[0];
    }
    BoxPainter painter;
};

TEST_F(StackedAccidentals, TheUpperAccidentalGoesFirstAndTheLowerIsPushedLeftOfIt)
{
    // A third apart the two sharps' boxes overlap: the upper one is placed
    // at the heads, the lower one left of it.
    Chord* chord = sharpChord({60, 64});
    const int16_t widest = stackAccidentals(*chord);
    const std::vector<Note*> notes = notesOf(chord->staff ? chord->staff : score->firstStaff);
    const int32_t unit = scoreUnit();
    const int32_t u = score->firstStaff->scaledUnit();
    // The upper: its box u + 12 wide at the head's left edge.
    EXPECT_EQ(notes[1]->accidentalColumn, (unit + u + 12) / unit);
    EXPECT_EQ(notes[0]->accidentalColumn, (unit + 2 * (u + 12)) / unit);
    EXPECT_GT(notes[0]->accidentalColumn, notes[1]->accidentalColumn);
    EXPECT_EQ(widest, unit + 2 * (u + 12));
    // An octave apart they do not meet: both stand at the heads.
    freshTrack();
    chord = sharpChord({60, 72});
    stackAccidentals(*chord);
    const std::vector<Note*> apart = notesOf(score->firstStaff);
    EXPECT_EQ(apart[0]->accidentalColumn, apart[1]->accidentalColumn);
}

TEST_F(StackedAccidentals, ANoteMovedToAnotherStaffIsStackedAtTheHeightItIsDrawnAt)
{
    // Without its move the lower note would stand where the upper one does (step 4 twice
    // over, as the first form of the boxes put it) and be pushed left; drawn on the staff
    // below, its accidental meets nothing.
    Chord* chord = sharpChord({60, 64});
    std::vector<Note*> notes = notesOf(score->firstStaff);
    Voice below(score);
    below.y = score->firstStaff->y + 300;
    below.stepHeight = score->firstStaff->stepHeight;
    notes[0]->step = 4;
    notes[0]->staffMove = 1;
    notes[0]->staff = &below;
    chord->staff = score->firstStaff;
    stackAccidentals(*chord);
    EXPECT_EQ(notes[0]->accidentalColumn, notes[1]->accidentalColumn);
    // Unmoved at that height it would be pushed.
    notes[0]->staffMove = 0;
    notes[0]->staff = score->firstStaff;
    notes[0]->step = 8;
    stackAccidentals(*chord);
    EXPECT_GT(notes[0]->accidentalColumn, notes[1]->accidentalColumn);
}

TEST_F(StackedAccidentals, ElevenAccidentalsGoInChainOrderAndNoTwentySixthBoxIsAdded)
{
    // Eleven notes a third or so apart, each with a sharp: past ten the table is not used and
    // the lowest is placed first, so it stands at the heads.
    const std::vector<int32_t> eleven = {48, 52, 55, 59, 62, 65, 69, 72, 76, 79, 83};
    Chord* chord = sharpChord(eleven);
    stackAccidentals(*chord);
    std::vector<Note*> notes = notesOf(score->firstStaff);
    const int32_t unit = scoreUnit();
    const int32_t u = score->firstStaff->scaledUnit();
    EXPECT_EQ(notes[0]->accidentalColumn, (unit + u + 12) / unit);
    for (Note* n : notes)
        EXPECT_NE(n->accidentalColumn, 99);

    // Thirteen notes: 13 head boxes leave room for 12 accidentals; the highest keeps its column.
    freshTrack();
    chord = sharpChord({45, 48, 52, 55, 59, 62, 65, 69, 72, 76, 79, 83, 86});
    stackAccidentals(*chord);
    notes = notesOf(score->firstStaff);
    ASSERT_EQ(notes.size(), 13u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NE(notes[i]->accidentalColumn, 99) << i;
    EXPECT_EQ(notes[12]->accidentalColumn, 99);
    // Twelve: 12 heads and 12 accidentals fit in 25 boxes.
    freshTrack();
    chord = sharpChord({48, 52, 55, 59, 62, 65, 69, 72, 76, 79, 83, 86});
    stackAccidentals(*chord);
    for (Note* n : notesOf(score->firstStaff))
        EXPECT_NE(n->accidentalColumn, 99);
}

TEST_F(StackedAccidentals, TheGlyphBoxesAreMeasuredOncePerPercentAndUnit)
{
    AccidentalBoxes& boxes = AccidentalBoxes::instance();
    Chord* chord = sharpChord({60});
    const int32_t before = boxes.builds;
    stackAccidentals(*chord);
    stackAccidentals(*chord);
    EXPECT_EQ(boxes.builds, before + 1);
    const int32_t u = score->firstStaff->scaledUnit();
    EXPECT_EQ(boxes.of(kAccSharp).x, -(u + 12));
    EXPECT_EQ(boxes.of(kAccSharp).w, u + 12);
    EXPECT_EQ(boxes.bracketWidth, 26);
}

// --- beam groups -------------------------------------------------------------------------------

// A sixteenth rest inside a beat breaks its beam; with rests in beams (style switch 0x40) the
// beam runs over it, unless the rest is hidden.
TEST_F(ScorePasses, ARestBreaksTheBeamUnlessRestsAreBeamed)
{
    struct Case {
        uint16_t style;
        bool hidden;
        int32_t chained;
    };
    // A hidden rest still ends the chain it joins: the next note starts a group.
    const Case cases[] = {{0, false, 1}, {kStyleRestsInBeams, false, 4}, {kStyleRestsInBeams, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << (c.hidden ? " hidden" : ""));
        freshTrack();
        frame.style = c.style;
        Voice* staff = build({{0, 120, 60}, {240, 120, 62}, {360, 120, 64}});
        if (c.hidden)
            for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElRest && e->time == 120)
                    e->flags |= El::kHidden;
        passes();
        std::vector<Chord*> chords;
        for (Chord* k = nextBeamChord(staff); k; k = nextBeamChord(k))
            chords.push_back(k);
        ASSERT_GE(chords.size(), 4u);
        ASSERT_EQ(chords[1]->time, 120);
        ASSERT_FALSE(chords[1]->chordFlags & Chord::kNoteChord);
        int32_t chained = 1;
        for (Chord* k = chords[0]->nextInBeam; k; k = k->nextInBeam)
            ++chained;
        EXPECT_EQ(chained, c.chained);
        EXPECT_EQ((chords[2]->chordFlags & Chord::kBeamGroupHead) != 0, c.chained != 4);
    }
    frame.style = 0;
}

TEST_F(ScorePasses, EighthsAreBeamedByBeatAQuarterBreaksTheBeamAndTripletsGetABracket)
{
    // Eighths, a quarter, eighths; then three triplet eighths and a quarter.
    Voice* staff = build({{0, 240, 60},
                          {240, 240, 62},
                          {480, 240, 64},
                          {720, 240, 65},
                          {960, 480, 67},
                          {1440, 240, 65},
                          {1680, 240, 64},
                          {1920, 160, 60},
                          {2080, 160, 62},
                          {2240, 160, 64},
                          {2400, 480, 65}});
    passes();
    const std::vector<Chord*> chords = chordsOf(staff);
    ASSERT_EQ(chords.size(), 11u);
    struct Expect {
        int32_t tick;
        bool head;
        int32_t nextTick; // -1: the group ends here
    };
    const Expect expected[] = {{0, true, 240},      {240, false, -1},   {480, true, 720},   {720, false, -1},
                               {960, true, -1},     {1440, true, 1680}, {1680, false, -1},  {1920, true, 2080},
                               {2080, false, 2240}, {2240, false, -1},  {2400, true, -1}};
    for (size_t i = 0; i < chords.size(); ++i) {
        EXPECT_EQ(chords[i]->time, expected[i].tick);
        EXPECT_EQ((chords[i]->chordFlags & Chord::kBeamGroupHead) != 0, expected[i].head) << expected[i].tick;
        EXPECT_EQ(chords[i]->nextInBeam ? chords[i]->nextInBeam->time : -1, expected[i].nextTick)
            << expected[i].tick;
    }
    std::vector<Tuplet*> tuplets;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        if (e->isKind(kElTuplet))
            tuplets.push_back(static_cast<Tuplet*>(e));
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->time, 1920);
    EXPECT_EQ(tuplets[0]->length, 480);
    EXPECT_EQ(tuplets[0]->number, 3);
    EXPECT_FALSE(tuplets[0]->hasEvent());
    // The passes run again find the bracket they made.
    passes();
    int32_t count = 0;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        count += e->isKind(kElTuplet);
    EXPECT_EQ(count, 1);
}

TEST_F(ScorePasses, AGroupingWindowOfMode3SetsTheTremoloBeamsOnItsChords)
{
    Voice* staff = build({{0, 240, 60}, {240, 240, 62}, {480, 480, 64}, {960, 480, 65}, {1440, 480, 67}});
    auto* grouping = new Grouping();
    grouping->value = 960;
    grouping->mode = 3;
    grouping->insertAt(staff, 0, true);
    passes();
    const std::vector<Chord*> chords = chordsOf(staff);
    constexpr uint32_t kBeams = kChordTremolo3 | kChordTremolo2 | kChordTremolo1;
    for (Chord* c : chords) {
        const bool inWindow = c->time < 960;
        EXPECT_EQ(c->flags & kBeams, inWindow ? kBeams : 0u) << c->time;
        EXPECT_EQ((c->flags & kChordTremolo) != 0, inWindow && c->duration >= 480) << c->time;
    }
    // Inside the window the quarter is beamed with the eighths.
    EXPECT_NE(chords[0]->chordFlags & Chord::kBeamGroupHead, 0);
    EXPECT_EQ(chords[0]->nextInBeam, chords[1]);
    EXPECT_EQ(chords[1]->nextInBeam, chords[2]);
    EXPECT_EQ(chords[2]->nextInBeam, nullptr);

    // Modes 1 and 2 set one and two of the further beams.
    for (int32_t mode : {1, 2}) {
        grouping->mode = mode;
        for (Chord* c : chords)
            c->flags &= ~(kBeams | kChordTremolo);
        passes();
        EXPECT_EQ(chords[0]->flags & kBeams, mode == 1 ? uint32_t(kChordTremolo1)
                                                       : uint32_t(kChordTremolo1 | kChordTremolo2));
    }
}

TEST_F(ScorePasses, AFurtherVoiceHidesItsClefKeyAndBarLines)
{
    Voice* staff = build({{0, 480, 60}});
    Polyphonic polyphonic;
    polyphonic.on = 1;
    perform(staffAccess().setPolyphonic(polyphonic));
    staff->voiceFlags |= kVoiceFurther;
    passes();
    // Up to the shown end: the final bar line there stays.
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
        if (e->isMeasureSymbol()) {
            EXPECT_EQ(e->isHidden(), e->time < score->shownEnd) << e->getKind() << " at " << e->time;
        }
    }
    // A plain first voice hides none.
    freshTrack();
    staff = build({{0, 480, 60}});
    passes();
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        EXPECT_FALSE(e->isHidden()) << e->getKind();
}

// --- stem and tie directions -----------------------------------------------------------------

TEST_F(ScorePasses, TheAverageStepForcingVoiceFlagsAndTies)
{
    struct Case {
        const char* what;
        std::vector<int32_t> pitches; // an eighth each
        uint8_t voiceFlags;
        bool up;
        bool forced;
    };
    // Steps in treble: 74 is 2, 64 is 8, 67 is 6.
    const Case cases[] = {
        {"steps 2 and 8 average beyond 4", {74, 64}, 0x20, true, false},
        {"steps 2 and 6 do not", {74, 67}, 0x20, false, false},
        {"0x10 points up against the notes", {74, 77}, 0x10, true, true},
        {"without 0x20 the stems point down", {64, 62}, 0x00, false, true},
    };
    for (const Case& c : cases) {
        freshTrack();
        std::vector<Played> played;
        for (size_t i = 0; i < c.pitches.size(); ++i)
            played.push_back({int32_t(i) * 240, 240, c.pitches[i]});
        Voice* staff = build(played);
        staff->voiceFlags = c.voiceFlags;
        passes();
        for (Chord* chord : chordsOf(staff)) {
            EXPECT_EQ((chord->chordFlags & Chord::kStemUp) != 0, c.up) << c.what;
            EXPECT_EQ((chord->chordFlags & kChordStemForced) != 0, c.forced) << c.what;
            EXPECT_NE(chord->chordFlags & kChordOtherVoiceRests, 0) << c.what;
        }
    }
}

TEST_F(ScorePasses, TiesOfSingleNotesLastNotesAndNotesThatChooseTheirSide)
{
    // One note with the stem down ties above; in a chord the last note ties above, the
    // others above only on a high step and not as the first note.
    Voice* staff = build({{0, 480, 77}, {480, 480, 60}, {480, 480, 64}, {480, 480, 67}, {960, 480, 74},
                          {960, 480, 77}, {960, 480, 79}});
    staff->voiceFlags = 0x20;
    passes();
    const std::vector<Note*> notes = notesOf(staff);
    ASSERT_EQ(notes.size(), 7u);
    const auto above = [](const Note* n) { return (n->noteFlags & Note::kTieAbove) != 0; };
    EXPECT_TRUE(above(notes[0]));  // single note, stem down
    EXPECT_FALSE(above(notes[1])); // first of the chord
    EXPECT_FALSE(above(notes[2])); // step 8
    EXPECT_TRUE(above(notes[3]));  // last
    EXPECT_FALSE(above(notes[4])); // first, though on step 2
    EXPECT_TRUE(above(notes[5]));  // step 0, not first
    EXPECT_TRUE(above(notes[6]));  // last
    // A note's own choice wins: 1 above, any other value below.
    notes[0]->attrValue16 = 2;
    notes[1]->attrValue16 = 1;
    runStemDirectionPass(*score, nullptr, score->shownStart, score->rangeEnd);
    EXPECT_FALSE(above(notes[0]));
    EXPECT_TRUE(above(notes[1]));
    // A voice that ties above (0x08) and is forced up.
    staff->voiceFlags = 0x10 | 0x08;
    notes[0]->attrValue16 = 0;
    notes[1]->attrValue16 = 0;
    runStemDirectionPass(*score, nullptr, score->shownStart, score->rangeEnd);
    for (Note* n : notes)
        EXPECT_TRUE(above(n));
}

TEST_F(ScorePasses, ChordFlagsFollowTheirNotes)
{
    Voice* staff = build({{0, 480, 60}, {0, 480, 64}, {480, 480, 62}});
    std::vector<Note*> notes = notesOf(staff);
    notes[1]->noteFlags |= 0x0040 | 0x0200 | 0x8000;
    notes[2]->noteFlags |= 0x0080;
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    beamPass(*score, score->shownStart, score->rangeEnd);
    runStemDirectionPass(*score, nullptr, score->shownStart, score->rangeEnd);
    const std::vector<Chord*> chords = chordsOf(staff);
    EXPECT_EQ(chords[0]->chordFlags & (kChordNoteFlag40 | kChordNoteFlag80 | kChordNoteFlag200),
              kChordNoteFlag40 | kChordNoteFlag200);
    EXPECT_NE(chords[0]->flags & 0x0200, 0u);
    EXPECT_EQ(chords[1]->chordFlags & (kChordNoteFlag40 | kChordNoteFlag80 | kChordNoteFlag200), kChordNoteFlag80);
    EXPECT_EQ(chords[1]->flags & 0x0200, 0u);
}

TEST_F(ScorePasses, AHideElOf73HidesItsWholeBar)
{
    Voice* staff = build({{0, 480, 60}, {1920, 480, 62}, {2400, 480, 64}, {3840, 480, 65}}, 0, 0, 5760);
    Measure* second = nullptr;
    std::vector<Measure*> measures;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        if (e->isKind(kElMeasure))
            measures.push_back(static_cast<Measure*>(e));
    for (Measure* m : measures)
        if (m->time == 1920)
            second = m;
    ASSERT_NE(second, nullptr);
    auto* hide = new HideEl();
    hide->value = HideEl::kWholeBar;
    hide->insertAt(second, 1920, true);
    auto* other = new HideEl();
    other->value = 74;
    other->insertAt(staff, 0, true);
    passes();
    for (Note* n : notesOf(staff))
        EXPECT_EQ(n->isHidden(), n->time >= 1920 && n->time < 3840) << n->time;
    for (Chord* c : chordsOf(staff))
        EXPECT_EQ(c->isHidden(), c->time >= 1920 && c->time < 3840) << c->time;
    EXPECT_NE(second->flags & 0x0400, 0u);
    for (Measure* m : measures)
        EXPECT_EQ((m->flags & 0x0200) != 0, m->time == 3840) << m->time;
    EXPECT_NE(staff->flags & Voice::kInterruptedLines, 0u);
}

TEST_F(ScorePasses, AClefChangeMovesToTheFirstChordWithoutNotesOrToTheBarsEnd)
{
    // Four quarters fill the bar: a clef change in its middle takes effect at the next bar.
    Voice* staff = build({{0, 480, 60}, {480, 480, 60}, {960, 480, 60}, {1440, 480, 60}, {1920, 480, 60}});
    auto* change = new ChangeClef();
    change->kind = 1;
    change->insertAt(staff, 480, true);
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    EXPECT_EQ(change->time, 1920);
    ASSERT_NE(change->anchor, nullptr);
    EXPECT_EQ(change->anchor->time, 1920);
    std::vector<Note*> notes = notesOf(staff);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(notes[i]->step, 10) << i;
    EXPECT_EQ(notes[4]->step, -2);

    // With a rest in the bar it moves to the rest.
    freshTrack();
    staff = build({{0, 480, 60}, {480, 480, 60}, {1920, 480, 60}});
    change = new ChangeClef();
    change->kind = 1;
    change->insertAt(staff, 240, true);
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    EXPECT_EQ(change->time, 960);
    ASSERT_NE(change->anchor, nullptr);
    EXPECT_EQ(change->anchor->chordFlags & Chord::kNoteChord, 0);

    // On the bar line it stays, and a second one at its tick goes.
    freshTrack();
    staff = build({{0, 480, 60}, {1920, 480, 60}});
    change = new ChangeClef();
    change->kind = 1;
    change->insertAt(staff, 1920, true);
    auto* twin = new ChangeClef();
    twin->kind = 4;
    twin->time = 1920;
    twin->insertAfter(change);
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    EXPECT_EQ(change->time, 1920);
    int32_t changes = 0;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        changes += e->isKind(kElChangeClef);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(notesOf(staff)[1]->step, -2);

    // The track's lower staff changes with it.
    freshTrack();
    rows = 2;
    staff = build({{0, 480, 60}, {480, 480, 48}, {960, 480, 60}, {1440, 480, 48}});
    rows = 1;
    Voice* lower = staff->nextStaff;
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->trackIndex, staff->trackIndex);
    change = new ChangeClef();
    change->kind = 1;
    change->insertAt(staff, 480, true);
    auto* lowerChange = new ChangeClef();
    lowerChange->kind = 0;
    lowerChange->insertAt(lower, 480, true);
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    EXPECT_EQ(change->time, 1920);
    EXPECT_EQ(lowerChange->time, 1920);

    // A further voice's clef changes are not moved.
    freshTrack();
    staff = build({{0, 480, 60}, {480, 480, 60}, {960, 480, 60}, {1440, 480, 60}});
    staff->voiceFlags |= kVoiceFurther;
    change = new ChangeClef();
    change->kind = 1;
    change->insertAt(staff, 480, true);
    runAccidentalPass(*score, nullptr, score->shownStart, score->rangeEnd);
    EXPECT_EQ(change->time, 480);
}

TEST_F(ScorePasses, AGraceRunHangsBetweenTheChordsOfItsBeam)
{
    Voice* staff = build({{0, 240, 60}, {240, 240, 62}, {480, 240, 64}, {720, 240, 65}});
    std::vector<Chord*> chords = chordsOf(staff);
    // Two grace notes before the second eighth.
    std::vector<GraceChord*> graces;
    for (int32_t i = 0; i < 2; ++i) {
        auto* grace = new GraceChord();
        grace->time = 240;
        grace->duration = 60;
        grace->chordFlags = Chord::kNoteChord;
        grace->staff = staff;
        grace->insertBefore(chords[1]);
        auto* note = new Note();
        note->time = 240;
        note->displayPitch = 67;
        note->insertBefore(chords[1]);
        graces.push_back(grace);
    }
    beamPass(*score, score->shownStart, score->rangeEnd);
    // The main chords keep their beam over the run; the run is a group of its own.
    EXPECT_EQ(chords[0]->nextInBeam, chords[1]);
    EXPECT_NE(graces[0]->chordFlags & Chord::kBeamGroupHead, 0);
    EXPECT_EQ(graces[0]->nextInBeam, graces[1]);
    EXPECT_EQ(graces[1]->nextInBeam, nullptr);
    EXPECT_EQ(chords[1]->chordFlags & Chord::kBeamGroupHead, 0);
    EXPECT_EQ(chords[1]->nextInBeam, nullptr);
    EXPECT_NE(chords[2]->chordFlags & Chord::kBeamGroupHead, 0);
    EXPECT_EQ(chords[2]->nextInBeam, chords[3]);
}

TEST_F(ScorePasses, WithoutBeamsEveryEighthStandsAloneAndAnOwnGroupQuarterEndsAWindow)
{
    // The staff's display quantize says no beams.
    quantizeFlags = StaffQuantize::kDefaultFlags | 0x2000;
    Voice* staff = build({{0, 240, 60}, {240, 240, 60}, {480, 240, 60}, {720, 240, 60}}, 0, 0, 1920);
    quantizeFlags = 0;
    passes();
    for (Chord* c : chordsOf(staff)) {
        EXPECT_NE(c->chordFlags & Chord::kBeamGroupHead, 0) << c->time;
        EXPECT_EQ(c->nextInBeam, nullptr) << c->time;
    }

    // In a window a quarter is beamed, unless it starts a group of its own.
    freshTrack();
    staff = build({{0, 240, 60}, {240, 240, 62}, {480, 480, 64}, {960, 480, 65}});
    auto* grouping = new Grouping();
    grouping->value = 1440;
    grouping->insertAt(staff, 0, true);
    std::vector<Chord*> chords = chordsOf(staff);
    chords[2]->flags |= kChordOwnGroup;
    passes();
    EXPECT_EQ(chords[1]->nextInBeam, nullptr);
    EXPECT_NE(chords[2]->chordFlags & Chord::kBeamGroupHead, 0);
    EXPECT_NE(chords[3]->chordFlags & Chord::kBeamGroupHead, 0);
}

TEST_F(ScorePasses, SimultaneousChordsAreLinkedAcrossTheStavesAndTheColumnsInTime)
{
    Voice* first = buildTwo({{0, 480, 72}, {480, 480, 74}, {960, 960, 76}}, {{0, 480, 60}, {480, 1440, 62}}, 1920);
    Voice* second = first->nextStaff;
    ASSERT_NE(second, nullptr);
    passes();
    const std::vector<Chord*> top = chordsOf(first);
    const std::vector<Chord*> low = chordsOf(second);
    ASSERT_EQ(top.size(), 3u);
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(top[0]->nextSimultaneous, low[0]);
    EXPECT_EQ(low[0]->nextSimultaneous, nullptr);
    EXPECT_EQ(top[1]->nextSimultaneous, low[1]);
    EXPECT_EQ(top[2]->nextSimultaneous, nullptr);
    EXPECT_EQ(top[0]->nextColumn, top[1]);
    EXPECT_EQ(top[1]->nextColumn, top[2]);
}

TEST_F(ScorePasses, TheFirstVoiceOfAPairMarksOnlyTheBarsBesideAFillerRest)
{
    // The second staff stands for the further voice: it rests through the first bar.
    Voice* first = buildTwo({{0, 480, 72}, {480, 480, 74}, {1920, 480, 76}}, {{1920, 480, 60}});
    Voice* second = first->nextStaff;
    second->voiceFlags |= kVoiceFurther;
    passes();
    for (Chord* c : chordsOf(first))
        EXPECT_EQ((c->chordFlags & kChordOtherVoiceRests) != 0, c->time < 1920) << c->time;
    // The further voice itself marks every chord.
    for (Chord* c : chordsOf(second))
        EXPECT_NE(c->chordFlags & kChordOtherVoiceRests, 0) << c->time;
}

// --- stems and flags -------------------------------------------------------------------------

TEST_F(ScorePasses, FlagGlyphsAndStrokesByValueAndDirection)
{
    struct Case {
        int32_t length;
        bool up;
        bool small;
        int16_t glyph;
        int32_t flags;
    };
    const Case cases[] = {
        {480, true, false, -1, 0},  {240, true, false, 20, 1},  {120, true, false, 21, 2},
        {60, true, false, 22, 3},   {30, true, false, 23, 4},   {15, true, false, 24, 5},
        {240, false, false, 25, 1}, {120, false, false, 26, 2}, {240, true, true, 107, 1},
        {120, false, true, 113, 2}, {360, true, false, 20, 1},  {160, true, false, 20, 1},
    };
    for (const Case& c : cases) {
        Chord chord;
        chord.duration = c.length;
        chord.chordFlags = uint16_t(Chord::kNoteChord | (c.up ? Chord::kStemUp : 0) | (c.small ? kChordSmall : 0));
        EXPECT_EQ(flagGlyph(chord), c.glyph) << c.length;
        EXPECT_EQ(flagCount(c.length), c.flags) << c.length;
    }
    Chord plain;
    GraceChord grace;
    EXPECT_EQ(flagStrokeLength(plain), 5);
    EXPECT_EQ(flagStrokeLength(grace), 3);
}

TEST_F(ScorePasses, StemLengthsGrowForShortValuesAndReachTheMiddleLine)
{
    // Up-stemmed notes low on the staff: an eighth, a 32nd, a 64th, a 128th; and a high
    // quarter whose down stem is drawn out to the middle line.
    quantum = 15;
    Voice* staff = build({{0, 240, 60}, {480, 60, 60}, {960, 30, 60}, {1440, 15, 60}, {1920, 480, 84}});
    staff->voiceFlags = 0x20;
    passes();
    const int32_t u = staff->scaledUnit();
    const int32_t y = 10 * staff->stepHeight;
    const int32_t plain = staffDim(staff, kDimStemLength) - u;
    const std::vector<Chord*> chords = chordsOf(staff);
    ASSERT_EQ(chords.size(), 5u);
    const int32_t grows[] = {0, 4, 7, 12};
    for (size_t i = 0; i < 4; ++i) {
        Chord* c = chords[i];
        c->nextInBeam = nullptr;
        ASSERT_NE(c->chordFlags & Chord::kStemUp, 0) << i;
        computeStems(*c, 0, false);
        EXPECT_EQ(c->stem.y, y - plain - grows[i] * u) << i;
        EXPECT_NE(c->chordFlags & Chord::kStemDraggable, 0);
    }
    Chord* high = chords[4];
    ASSERT_EQ(high->chordFlags & Chord::kStemUp, 0);
    computeStems(*high, 0, false);
    const int32_t middle = 2 * staffDim(staff, kDimLineDistance);
    EXPECT_EQ(high->stem.y, middle);
    // While a drag is under way it keeps its own length.
    computeStems(*high, 0, true);
    EXPECT_EQ(high->stem.y, -4 * staff->stepHeight + plain);
    // Forced against the notes: 3u shorter.
    Chord* eighth = chords[0];
    eighth->chordFlags |= kChordStemForced;
    computeStems(*eighth, 0, true);
    EXPECT_EQ(eighth->stem.y, y - plain + 3 * u);
    // Small notes take the small stem length, 2u less when forced, except in a grace chord.
    const int32_t small = staffDim(staff, kDimSmallStemLength) - u;
    struct Case {
        bool grace;
        bool forced;
        int32_t length;
    };
    const Case smallCases[] = {{false, false, small}, {false, true, small - 2 * u}, {true, false, small},
                               {true, true, small}};
    for (const Case& c : smallCases) {
        std::unique_ptr<Chord> k(c.grace ? new GraceChord() : new Chord());
        Note head;
        head.step = 10;
        k->next = &head;
        k->staff = staff;
        k->duration = 240;
        k->chordFlags = uint16_t(Chord::kNoteChord | Chord::kStemUp | kChordSmall | (c.forced ? kChordStemForced : 0));
        computeStems(*k, 0, true);
        EXPECT_EQ(k->stem.y, y - c.length) << c.grace << " " << c.forced;
        k->next = nullptr;
    }
    // A whole note has no stem.
    freshTrack();
    staff = build({{0, 1920, 60}});
    passes();
    Chord* whole = chordsOf(staff)[0];
    computeStems(*whole, 0, false);
    EXPECT_EQ(whole->chordFlags & Chord::kStemDraggable, 0);
}

// In page mode a stem-length element at the chord's tick gives the stem's end; outside page
// mode the computed end stands. A stem whose end falls behind its notes turns.
// A head shape whose table row says so attaches its stem at the top or the bottom of the
// head's box (box -16 ... 16 here); the others start an up stem a unit above the head.
TEST_F(ScorePasses, StemsAttachWhereTheHeadTableSays)
{
    Voice* staff = build({{0, 480, 60}});
    passes();
    BoxPainter painter;
    setScorePainter(&painter);
    const int32_t u = staff->scaledUnit();
    Chord chord;
    Note head;
    head.step = 6;
    chord.next = &head;
    chord.staff = staff;
    chord.duration = 480;
    const int32_t y = 6 * staff->stepHeight;
    struct Case {
        int8_t shape;
        bool up;
        int32_t base;
    };
    // 2: class 9, no bits; 3: 34 (up top, down bottom); 8: 36 (up bottom, down bottom); 9: 18
    // (up top, down top); 26: 17 (down top alone is not honoured).
    const Case cases[] = {{2, true, y - u},  {2, false, y},       {3, true, y - 16},   {3, false, y + 16},
                          {8, true, y + 16}, {9, false, y - 16},  {26, false, y},      {26, true, y - u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.shape) << (c.up ? " up" : " down"));
        head.head = c.shape;
        chord.chordFlags = uint16_t(Chord::kNoteChord | (c.up ? Chord::kStemUp : 0));
        EXPECT_EQ(stemBase(chord, 0), c.base);
    }
    // With stems at the heads' middles (style switch 0x1) a head without attachment bits
    // moves its stem 3u in; a row with up-stem bits only (24: class 10) keeps a down stem at
    // the head's height, and an up stem at the box's top.
    const Case middle[] = {{2, true, y - 3 * u}, {2, false, y + 3 * u}, {24, false, y}, {24, true, y - 16}};
    for (const Case& c : middle) {
        SCOPED_TRACE(testing::Message() << "middle " << int(c.shape) << (c.up ? " up" : " down"));
        head.head = c.shape;
        chord.chordFlags = uint16_t(Chord::kNoteChord | (c.up ? Chord::kStemUp : 0));
        EXPECT_EQ(stemBase(chord, kStyleStemGap), c.base);
    }
    EXPECT_EQ(noteHeadRow(2).symbol, 9);
    EXPECT_EQ(noteHeadRow(-1).symbol, noteHeadRow(0).symbol);
    EXPECT_EQ(noteHeadRow(31).symbol, noteHeadRow(30).symbol);
    setScorePainter(nullptr);
    chord.next = nullptr;
}

TEST_F(ScorePasses, AStoredStemEndCountsInPageModeAndAStemBehindItsNotesTurns)
{
    Voice* staff = build({{0, 480, 60}});
    passes();
    Chord* chord = chordsOf(staff)[0];
    const int32_t u = staff->scaledUnit();
    auto* stored = new Necklen;
    stored->time = chord->time;
    stored->value = -20;
    stored->insertAfter(chord->next);
    struct Case {
        bool pageMode;
        int32_t value;
        bool turned;
    };
    // -20 units lies above the note: kept. 30 units (below the note on step 10) turns the
    // stem down; outside page mode the element is not read.
    const Case cases[] = {{false, -20, false}, {true, -20, false}, {true, 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageMode << " " << c.value);
        chord->chordFlags = uint16_t((chord->chordFlags | Chord::kStemUp) & ~kChordStemTurned);
        stored->value = c.value;
        frame.viewFlags = c.pageMode ? uint32_t(ScoreFrameState::kPageMode) : 0u;
        computeStems(*chord, 0, false);
        if (c.pageMode)
            EXPECT_EQ(chord->stem.y, c.value * u);
        else
            EXPECT_NE(chord->stem.y, c.value * u);
        EXPECT_EQ((chord->chordFlags & kChordStemTurned) != 0, c.turned);
        EXPECT_EQ((chord->chordFlags & Chord::kStemUp) == 0, c.turned);
    }
    frame.viewFlags = 0;
    // A stem-length element marked deleted is not read.
    stored->flags |= El::kDeleted;
    int32_t y = 0;
    EXPECT_FALSE(storedStemEnd(*chord, y));
}

TEST_F(ScorePasses, ADraggedStemIsStoredAsAStemLengthElementAndThenEditedAsOneEditStem)
{
    Voice* staff = build({{0, 480, 60}});
    passes();
    layOutChords(*score, nullptr);
    Chord* chord = chordsOf(staff)[0];
    const int32_t u = staff->scaledUnit();
    // The stem's end dragged to 300 scaled units below the top line, as the stem handle does.
    const auto drag = [&] {
        ScoreAction action;
        action.code = 10;
        action.moveDelta.y = 300 * u - chord->stem.y;
        EXPECT_EQ(chord->handleAction(action), reinterpret_cast<intptr_t>(chord));
    };
    frame.commandNames.clear();
    frame.posted.clear();
    drag();
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kEventsChanged);
    EXPECT_EQ(frame.posted[0].from, chord->time);
    auto* necklen = firstOf<Necklen>(staff, kElNecklen);
    ASSERT_NE(necklen, nullptr);
    EXPECT_EQ(necklen->value, 256);
    EXPECT_EQ(necklen->time, chord->time);
    ASSERT_EQ(frame.commandNames.size(), 1u);
    EXPECT_EQ(frame.commandNames[0], std::string("Insert Score Event"));
    // Below the limit the value is kept.
    ASSERT_TRUE(necklen->eventRef && necklen->eventRef->refersToEvent());
    auto* stored = dynamic_cast<ScLongValue*>(necklen->eventRef->getScoreData(-1));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value1, 256);

    frame.commandNames.clear();
    drag();
    EXPECT_EQ(necklen->value, 300);
    ASSERT_EQ(frame.commandNames.size(), 1u);
    EXPECT_EQ(frame.commandNames[0], std::string("Edit Stem"));
    stored = dynamic_cast<ScLongValue*>(necklen->eventRef->getScoreData(-1));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value1, 300);
    // The undo of that one step gives back 256.
    frame.performed.back()->undo();
    stored = dynamic_cast<ScLongValue*>(necklen->eventRef->getScoreData(-1));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->value1, 256);
    frame.performed.back()->execute();

    // New elements keep to -255 ... 256 at the limits and one past them.
    struct Case {
        int32_t dragged, stored;
    };
    const Case cases[] = {{256, 256}, {255, 255}, {257, 256}, {-255, -255}, {-254, -254}, {-256, -255}};
    for (const Case& c : cases) {
        freshTrack();
        staff = build({{0, 480, 60}});
        passes();
        ASSERT_TRUE(chordsOf(staff)[0]->setStemLength(c.dragged * staff->scaledUnit()));
        EXPECT_EQ(firstOf<Necklen>(staff, kElNecklen)->value, c.stored) << c.dragged;
    }
    // A rest chord without a stem-length element stores nothing.
    freshTrack();
    staff = build({{960, 480, 60}});
    passes();
    Chord* rest = nextBeamChord(staff);
    ASSERT_EQ(rest->chordFlags & Chord::kNoteChord, 0);
    EXPECT_FALSE(rest->setStemLength(40));
}

TEST_F(ScorePasses, AnArticulationsAnchorStandsOffTheNoteOrTheStemEnd)
{
    Voice* staff = build({{0, 480, 60}});
    passes();
    const int32_t s = staff->stepHeight, u = staff->scaledUnit();
    ASSERT_EQ(s, 12);
    ASSERT_EQ(u, 4);
    // C4 below the staff (y 120), its stem up to 40; a symbol 12 high about its origin.
    Chord up;
    Note low;
    low.step = 10;
    up.next = &low;
    up.staff = staff;
    up.duration = 480;
    up.chordFlags = Chord::kNoteChord | Chord::kStemUp;
    up.stem = ScPoint{0, 40};
    // A4 on the top line's space (y 24), its stem down to 104, below the staff.
    Chord down = up;
    Note high;
    high.step = 2;
    down.next = &high;
    down.chordFlags = Chord::kNoteChord;
    down.stem = ScPoint{0, 104};
    const ScRect box{0, -6, 20, 6};
    const ScRect above{0, -30, 20, -10};
    struct Case {
        Chord* chord;
        char code;
        SymbolPlacement placement;
        const ScRect* other;
        int32_t y;
    };
    SymbolPlacement headBelow, stemAbove, centred, stemBelow;
    headBelow.above = false, headBelow.onStemSide = false;
    stemAbove.above = true, stemAbove.onStemSide = true;
    centred = headBelow;
    centred.offset = 1.0f, centred.avoidLines = false;
    stemBelow.above = false, stemBelow.onStemSide = true;
    const Case cases[] = {
        // Below the note: 2 steps (144), but not nearer than a step and 2 units beyond the box.
        {&up, '.', headBelow, nullptr, 120 + s + 2 * u + 6},
        // Above the stem's end inside the staff: 32 out to a step (24), off its line (12).
        {&up, '.', stemAbove, nullptr, 12},
        // 'u' to 'y' sit at the first note.
        {&up, 'u', headBelow, nullptr, 120},
        {&up, 'y', stemAbove, nullptr, 120},
        // Stacked 2 units beyond the symbol already there.
        {&up, '.', stemAbove, &above, -30 - 2 * u - 6},
        // A centred symbol a step further.
        {&up, '.', centred, nullptr, 120 + s + 2 * u + 6 + s},
        // Below a stem ending below the staff: 2 units beyond it, not rounded.
        {&down, '.', stemBelow, nullptr, 104 + 2 * u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.y);
        StemSymbol symbol;
        symbol.code = c.code;
        EXPECT_EQ(symbolAnchorY(*c.chord, symbol, c.placement, box, c.other), c.y);
    }
    up.next = down.next = nullptr;
}

TEST_F(ScorePasses, ArticulationsGoOnTheStemOrTheHeadSide)
{
    struct Case {
        const char* what;
        bool up;
        int32_t duration;
        StemSymbol symbol;
        uint32_t switches;
        bool above;
        int16_t side;
        bool onStemSide;
        bool centred;
    };
    constexpr uint32_t kStemSide = kSwitchSymbolsOnStemSide, kFollow = kSwitchStemSideFollowsStem;
    const Case cases[] = {
        {"plain, by default on the head side", true, 480, {0, 'a', false}, 0, true, 4, false, false},
        {"plain, the switch puts it on the stem side", true, 480, {0, 'a', false}, kStemSide, true, 2, true, false},
        {"the side follows a down stem", false, 480, {0, 'a', false}, kFollow, false, 4, false, false},
        {"the side follows an up stem", true, 480, {0, 'a', false}, kFollow, true, 2, true, false},
        {"forced to the stem side", false, 480, {kSymbolForcesStemSide, 'a', false}, 0, false, 2, true, false},
        {"forced to the head side", true, 480, {kSymbolForcesHeadSide, 'a', false}, kStemSide, true, 4, false, false},
        {"F with an up stem", true, 480, {0, 'F', false}, 0, true, 2, true, false},
        {"L with a down stem", false, 480, {0, 'L', false}, kStemSide, false, 4, false, false},
        {"1 forced stays on its side", true, 480, {kSymbolForcesHeadSide, '1', false}, 0, true, 4, false, false},
        {"centred with an up stem", true, 480, {0, 'a', true}, 0, false, 2, true, true},
        {"centred with a down stem", false, 480, {0, 'a', true}, 0, true, 4, true, true},
        {"centred, forced to the head side", true, 480, {kSymbolForcesHeadSide, 'a', true}, 0, true, 4, true, true},
        {"a whole note: the head side", true, 1920, {0, 'a', false}, kStemSide, true, 2, false, false},
        {"a whole note below", false, 1920, {0, 'a', false}, 0, false, 4, false, false},
        {"just under a whole note", true, 1919, {0, 'a', false}, kStemSide, true, 2, true, false},
        {"just over a whole note", true, 1921, {0, 'a', false}, kStemSide, true, 2, false, false},
    };
    for (const Case& c : cases) {
        Chord chord;
        chord.duration = c.duration;
        chord.chordFlags = uint16_t(Chord::kNoteChord | (c.up ? Chord::kStemUp : 0));
        const SymbolPlacement p = symbolPlacement(chord, c.symbol, c.switches);
        EXPECT_EQ(p.above, c.above) << c.what;
        EXPECT_EQ(p.side, c.side) << c.what;
        EXPECT_EQ(p.onStemSide, c.onStemSide) << c.what;
        EXPECT_FLOAT_EQ(p.offset, c.centred ? 1.0f : 0.0f) << c.what;
        EXPECT_EQ(p.avoidLines, !c.centred) << c.what;
    }
    // On a polyphonic staff the stem side is taken, unless the voice sets its own stems and
    // the other voice rests beside the chord: then the switch decides.
    Voice* staff = build({{0, 480, 60}});
    Polyphonic polyphonic;
    polyphonic.on = 1;
    perform(staffAccess().setPolyphonic(polyphonic));
    Chord* chord = chordsOf(staff)[0];
    chord->staff = staff;
    staff->voiceFlags = 0;
    EXPECT_TRUE(symbolPlacement(*chord, {0, 'a', false}, 0).onStemSide);
    staff->voiceFlags = kVoiceOwnStems;
    chord->chordFlags |= kChordOtherVoiceRests;
    EXPECT_FALSE(symbolPlacement(*chord, {0, 'a', false}, 0).onStemSide);
    EXPECT_TRUE(symbolPlacement(*chord, {0, 'a', false}, kStemSide).onStemSide);
    chord->chordFlags &= uint16_t(~kChordOtherVoiceRests);
    EXPECT_TRUE(symbolPlacement(*chord, {0, 'a', false}, 0).onStemSide);
}

// --- layout value elements -----------------------------------------------------------------

TEST(LayoutValues, RangesKindsCodesOrdersAndClones)
{
    Cutflag cut;
    Grouping grouping;
    Necklen neck;
    GraceNecklen grace;
    HideEl hide;
    Spacer spacer;
    SplitMultiRest split;
    HiddenVoice hidden;
    struct Case {
        El* element;
        LayoutValue* value;
        int16_t kind;
        int16_t code;
        int16_t valueKind; // -1: not answered
        bool voiceBound;
    };
    const Case cases[] = {
        {&cut, &cut, kElCutflag, 8, kElCutflag, false},
        {&grouping, &grouping, kElGrouping, 2, kElGrouping, true},
        {&neck, &neck, kElNecklen, 4, kElNecklen, true},
        {&grace, &grace, kElGraceNecklen, 4, kElGraceNecklen, true},
        {&hide, &hide, kElHideEl, 3, kElHideEl, false},
        {&spacer, &spacer, kElSpacer, 1, -1, false},
        {&split, &split, kElSplitMultiRest, 5, kElSplitMultiRest, false},
        {&hidden, &hidden, kElHiddenVoice, 3, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.element->getKind(), c.kind);
        EXPECT_EQ(c.value->getValueCode(), c.code) << c.kind;
        EXPECT_EQ(layoutValueOf(c.element), c.value);
        auto* kinded = dynamic_cast<LayoutValueKind*>(c.element);
        EXPECT_EQ(kinded ? kinded->getValueKind() : int16_t(-1), c.valueKind) << c.kind;
        EXPECT_EQ(c.element->isVoiceBound(), c.voiceBound) << c.kind;
        for (const int32_t v : {-1, 0, 1, 32766, 32767, 32768, 40000})
            EXPECT_EQ(c.value->isInRange(v), v >= 0 && v <= 32767) << c.kind << " " << v;
        EXPECT_TRUE(c.element->isA("El"));
        EXPECT_TRUE(c.element->isA("CmObject"));
    }
    EXPECT_TRUE(grace.isKindOf(kElNecklen));
    EXPECT_FALSE(grace.isKind(kElNecklen));
    EXPECT_TRUE(grace.isA("Necklen"));
    EXPECT_TRUE(grace.isA("Poly1Value"));
    EXPECT_TRUE(hidden.hasEvent());
    EXPECT_FALSE(hidden.isA("Poly1Value"));

    spacer.value = 7;
    spacer.coord.x = 1.5f;
    spacer.coord.y = -2.0f;
    spacer.lastWord = 42;
    std::unique_ptr<Spacer> copy(static_cast<Spacer*>(spacer.clone()));
    EXPECT_EQ(copy->value, 7);
    EXPECT_FLOAT_EQ(copy->coord.x, 1.5f);
    EXPECT_FLOAT_EQ(copy->coord.y, -2.0f);
    EXPECT_EQ(copy->lastWord, 42);
    EXPECT_EQ(layoutValueOf(copy.get())->getValueCode(), 1);
    EXPECT_TRUE((SpacerMatch{7, 0})(copy.get()));
    EXPECT_FALSE((SpacerMatch{8, 0})(copy.get()));
    EXPECT_TRUE((SpacerMatch{0, 42})(copy.get()));
    EXPECT_FALSE((SpacerMatch{7, 41})(copy.get()));
    grouping.mode = 3;
    std::unique_ptr<Grouping> groupingCopy(static_cast<Grouping*>(grouping.clone()));
    EXPECT_EQ(groupingCopy->mode, 3);
}

TEST_F(ScorePasses, AQuantizeSortsBeforeAClefAtOneTickAndAHideElHidesTheKindItNames)
{
    Voice* staff = build({{0, 480, 60}, {960, 480, 62}});
    auto* clef = new ChangeClef();
    clef->kind = 1;
    clef->insertAt(staff, 960, true);
    auto* quantize = new Quantize();
    quantize->insertAt(staff, 960, true);
    EXPECT_EQ(quantize->next, clef);
    // Hiding the clef change at 960 (kind 51), and nothing for a kind not at its tick.
    auto* hide = new HideEl();
    hide->value = kElChangeClef;
    hide->insertAt(staff, 960, true);
    auto* missing = new HideEl();
    missing->value = kElKey;
    missing->insertAt(staff, 960, true);
    EXPECT_EQ(applyHideEl(*hide), clef);
    EXPECT_TRUE(clef->isHidden());
    EXPECT_EQ(applyHideEl(*missing), nullptr);
    // A deleted element is passed over.
    clef->flags &= ~El::kHidden;
    clef->flags |= El::kDeleted;
    EXPECT_EQ(applyHideEl(*hide), nullptr);
}

} // namespace
} // namespace lumetra::test
