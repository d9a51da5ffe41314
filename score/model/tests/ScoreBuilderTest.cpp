// The score builder over a real part: notes read into the staff, display quantize, chords,
// ties and rests, and the cutting into bars and note values, each against values worked out
// by hand.

#include "foundation/containers/CmContainer.h"
#include "midi/data/MSmfEvent.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PDrumMap.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScNoteAttrib.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Quantize.h"
#include "score/elements/Rest.h"
#include "score/elements/ScTextEl.h"
#include "score/data/ScTextAttrib.h"
#include "score/elements/SysName.h"
#include "score/elements/TimeSign.h"
#include "score/elements/Tuplet.h"
#include "score/layout/MLayout.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScorePasses.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Stems.h"
#include "score/symbols/LayoutValues.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "score/model/ScTimeMap.h"
#include "score/settings/ScMeasureGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

constexpr uint16_t kWholeStaff = ScoreBuilder::kFromScoreStart | ScoreBuilder::kFullRebuild;

struct Played {
    int32_t at;
    int32_t length;
    int32_t pitch = 60;
};

class ScoreBuilding : public ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        track = addTrack("Piano");
    }
    void TearDown() override
    {
        builder.reset();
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
    // Each case of a table on a track of its own, in a score of its own.
    void freshTrack()
    {
        builder.reset();
        if (score)
            score->release();
        score = nullptr;
        track = addTrack("Piano");
    }
    ScoreStaffAccess staffAccess() const { return ScoreStaffAccess(context, 0); }
    void setQuantize(int16_t notes, int16_t rests, int32_t flags)
    {
        StaffQuantizeAttrib q;
        q.quantize.notes = notes;
        q.quantize.rests = rests;
        q.quantize.flags = flags;
        perform(staffAccess().setQuantize(q));
    }
    // A part of `length` ticks holding the notes, opened as the score's context.
    void open(const std::vector<Played>& notes, int32_t length)
    {
        part = addPart(track, 0, length);
        for (const Played& n : notes)
            addNote(part, n.at, n.length, n.pitch);
        ScoreProject::open({contextOf(track, part)});
    }
    Voice* makeScore(FakeSignatures::Change signature = {0, 4, 4}, int16_t rows = 1)
    {
        score = new Score(&frame, context);
        score->init(0);
        score->setStavesOfTrack(0, rows);
        score->createStaves(score->shownStart);
        std::vector<FakeSignatures::Change> changes{signature};
        changes.insert(changes.end(), laterSignatures.begin(), laterSignatures.end());
        signatures = std::make_unique<FakeSignatures>(changes);
        ScTimeMapSource source;
        source.signatures = signatures.get();
        source.startTick = score->rangeStart;
        source.endTick = score->rangeEnd;
        score->barMap.rebuild(source);
        ScMeasureGrid::instance().reset();
        return score->firstStaff;
    }
    // The whole staff built from its start.
    Voice* build(FakeSignatures::Change signature = {0, 4, 4}, int16_t rows = 1, uint16_t flags = kWholeStaff)
    {
        Voice* staff = makeScore(signature, rows);
        ScoreBuilder whole(score, staff, score->shownStart, score->rangeEnd, flags);
        EXPECT_TRUE(whole.build()) << "Score Error " << whole.errorCode;
        return staff;
    }
    // A builder that has read the events, for running one pass on its own.
    ScoreBuilder& readOnly(FakeSignatures::Change signature = {0, 4, 4})
    {
        Voice* staff = makeScore(signature);
        builder = std::make_unique<ScoreBuilder>(score, staff, score->shownStart, score->rangeEnd, kWholeStaff);
        builder->readEvents();
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElQuantize)) {
                builder->quantizeElement = static_cast<Quantize*>(e);
                break;
            }
        return *builder;
    }
    // The list in short: "| t" a bar line, "Q t/value" a display quantize, "C t/len" a note
    // chord and "R t/len" a rest chord (W: a whole-bar rest), "n pitch t/len" a note with
    // "~" when tied forward and "<" for a tied continuation.
    static std::string listing(Voice* staff)
    {
        std::string text;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            const std::string at = std::to_string(e->time);
            if (e->isKind(kElMeasure)) {
                text += "| " + at + " ";
            } else if (e->isKind(kElQuantize)) {
                text += "Q " + at + "/" + std::to_string(static_cast<Quantize*>(e)->noteValue) + " ";
            } else if (e->getKind() == kElChord) {
                auto* c = static_cast<Chord*>(e);
                if (c->isPlaceholder())
                    continue;
                const bool rest = !(c->chordFlags & Chord::kNoteChord);
                text += std::string(rest ? "R " : "C ") + at + "/" + std::to_string(c->duration);
                if (rest && c->restMember() && (c->restMember()->flags & Rest::kWholeBar))
                    text += " W";
                text += " ";
            } else if (e->isKind(kElNote)) {
                auto* n = static_cast<Note*>(e);
                text += "n" + std::to_string(n->pitch()) + " " + at + "/" + std::to_string(n->displayLength);
                if (n->noteFlags & Note::kTieBack)
                    text += "<";
                if (n->noteFlags & Note::kTieForward)
                    text += "~";
                text += " ";
            }
        }
        if (!text.empty())
            text.pop_back();
        return text;
    }
    static std::vector<Note*> notesOf(Voice* staff)
    {
        std::vector<Note*> notes;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElNote))
                notes.push_back(static_cast<Note*>(e));
        return notes;
    }
    static Quantize* quantizeAt(Voice* staff, int32_t at)
    {
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElQuantize) && e->time == at)
                return static_cast<Quantize*>(e);
        return nullptr;
    }

    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    Score* score = nullptr;
    std::unique_ptr<FakeSignatures> signatures;
    // Signature changes after the first one of makeScore.
    std::vector<FakeSignatures::Change> laterSignatures;
    std::unique_ptr<ScoreBuilder> builder;
};

TEST(ScoreBuilderCells, AutoQuantizeLooksForTheOtherValuesOffsetsInItsCells)
{
    const struct {
        int32_t base;
        bool dev;
        int32_t offsets[2];
        int32_t count, margin, cell, tolerance;
    } cases[] = {
        {120, false, {80, 160}, 2, 39, 240, 1},
        {120, true, {80, 160}, 2, 39, 240, 15},
        {80, false, {120, 0}, 1, 39, 240, 1},
        {80, true, {120, 0}, 1, 39, 240, 10},
        {240, false, {160, 320}, 2, 79, 480, 1},
        // A stored value of 0 counts as one tick: no cell of nothing to divide by.
        {0, false, {0, 0}, 2, -1, 2, 1},
    };
    for (const auto& c : cases) {
        const ScoreBuilder::AutoQuantizeCell cell = ScoreBuilder::setupAutoQuantize(c.base, c.dev);
        EXPECT_EQ(cell.offsetCount, c.count) << c.base;
        EXPECT_EQ(cell.offsets[0], c.offsets[0]) << c.base;
        if (c.count > 1) {
            EXPECT_EQ(cell.offsets[1], c.offsets[1]) << c.base;
        }
        EXPECT_EQ(cell.onGridMargin, c.margin) << c.base;
        EXPECT_EQ(cell.cell, c.cell) << c.base;
        EXPECT_EQ(cell.tolerance, c.tolerance) << c.base << " dev " << c.dev;
    }
}

TEST_F(ScoreBuilding, AutoQuantizeSwitchesToTripletsWhereANoteSitsOnATripletOffset)
{
    // One note in the second cell (240 to 480) of a 4/4 bar, at offset r; base 120.
    const struct {
        int32_t flags;
        int32_t r;
        bool switches;
    } cases[] = {
        // Without Dev a match must be exact.
        {0x0008, 79, false}, {0x0008, 80, true}, {0x0008, 81, false}, {0x0008, 160, true},
        // Near the cell's own grid the note counts as on it.
        {0x0008, 20, false}, {0x0008, 220, false},
        // Dev: 120 / 8 = 15 ticks either side of 80.
        {0x000C, 65, false}, {0x000C, 66, true}, {0x000C, 94, true}, {0x000C, 95, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " r " + std::to_string(c.r));
        freshTrack();
        open({{240 + c.r, 40}}, 1920);
        setQuantize(120, 120, c.flags);
        Voice* staff = build();
        Quantize* q = quantizeAt(staff, 240);
        EXPECT_EQ(q != nullptr, c.switches) << listing(staff);
        if (q != nullptr) {
            EXPECT_EQ(q->noteValue, 80);
            EXPECT_EQ(q->restValue, 80) << "a straight rest value below three times the note value follows it";
        }
    }
}

TEST_F(ScoreBuilding, AutoQuantizeSwitchesBackAtTheCellOfAStraightNoteAndAdaptWidensTheMatch)
{
    // 320 sits 80 into the cell from 240; 600 is 120 into the cell from 480; 580 is 100 into it,
    // within 30 of 80 but not within 15.
    const struct {
        int32_t flags;
        int32_t second;
        bool backAt480;
    } cases[] = {
        {0x0008, 600, true},
        {0x000C, 580, true},
        {0x000E, 580, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        freshTrack();
        open({{320, 40}, {c.second, 40}}, 1920);
        setQuantize(120, 120, c.flags);
        Voice* staff = build();
        ASSERT_NE(quantizeAt(staff, 240), nullptr) << listing(staff);
        EXPECT_EQ(quantizeAt(staff, 240)->noteValue, 80);
        Quantize* back = quantizeAt(staff, 480);
        EXPECT_EQ(back != nullptr, c.backAt480) << listing(staff);
        if (back != nullptr) {
            EXPECT_EQ(back->noteValue, 120);
        }
    }
}

TEST_F(ScoreBuilding, CleanLengthsEndNotesOnTheRestGridOrAtTheNextNote)
{
    const struct {
        FakeSignatures::Change signature;
        int16_t rests;
        std::vector<Played> played;
        std::vector<int32_t> lengths;
    } cases[] = {
        // 6/8 with a rest value of 120: a grid of 120, so 300 ends at 360.
        {{0, 6, 8}, 120, {{0, 300}}, {360}},
        // 3/8 with a rest value of 480: the eighth of 240 is the finer grid, so 300 ends at 240.
        {{0, 3, 8}, 480, {{0, 300}}, {240}},
        // 4/4 takes the rest value itself: 300 rounds up to 480 on a grid of 480.
        {{0, 4, 4}, 480, {{0, 300}}, {480}},
        // A next note within the grid step before the end takes the end: 250 starts at 240.
        {{0, 6, 8}, 120, {{0, 300}, {250, 200}}, {240, 240}},
        // A note-off at its note's start moves a grid step on.
        {{0, 6, 8}, 120, {{0, 20}}, {120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signature.numerator) + "/" + std::to_string(c.signature.denominator));
        freshTrack();
        open(c.played, 1440 * 4);
        setQuantize(120, c.rests, 0x0400);
        ScoreBuilder& b = readOnly(c.signature);
        b.cleanLengths();
        const std::vector<Note*> notes = notesOf(b.firstVoice);
        ASSERT_EQ(notes.size(), c.lengths.size());
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(notes[i]->displayLength, c.lengths[i]) << i;
        for (El* e = b.firstVoice->next; e && !e->isListEnd(); e = e->next)
            EXPECT_FALSE(e->isKind(kElNoteOff)) << "note-offs live only inside the pass";
    }
}

TEST_F(ScoreBuilding, OverlapsBelowTenTicksAreCutAndLongerOnesTieUnlessNoOverlap)
{
    const struct {
        int32_t overlap;
        bool noOverlap;
        const char* shown;
    } cases[] = {
        {5, false, "n60 0/480 n62 480/480"},
        {9, false, "n60 0/480 n62 480/480"},
        {10, false, "n60 0/480~ n62 480/480 n60 480/10<"},
        {11, false, "n60 0/480~ n62 480/480 n60 480/11<"},
        {200, false, "n60 0/480~ n62 480/480 n60 480/200<"},
        {200, true, "n60 0/480 n62 480/480"},
    };
    // The later part of a split note follows the note that cut it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlap);
        freshTrack();
        open({{0, 480 + c.overlap, 60}, {480, 480, 62}}, 1920);
        ScoreBuilder& b = readOnly();
        for (Note* n : notesOf(b.firstVoice))
            b.cutForward(n, c.noOverlap);
        EXPECT_EQ(listing(b.firstVoice).substr(std::string("Q 0/120 ").size()), c.shown);
    }
}

TEST_F(ScoreBuilding, ALongerNoteStartingWithAShorterOneIsCutAtItsEndBackward)
{
    // The chord's lower note outlasts the upper by 240 and 5 ticks.
    for (const auto& [extra, shown] : std::vector<std::pair<int32_t, const char*>>{
             {240, "n60 0/480~ n64 0/480 n60 480/240<"}, {5, "n60 0/480 n64 0/480"}}) {
        freshTrack();
        open({{0, 480 + extra, 60}, {0, 480, 64}}, 1920);
        ScoreBuilder& b = readOnly();
        for (Note* n : notesOf(b.firstVoice))
            if (n->pitch() == 64)
                b.cutBackward(n, false);
        EXPECT_EQ(listing(b.firstVoice).substr(8), shown);
    }
}

TEST_F(ScoreBuilding, NotesAtOneTickAreOneChordAndANoteATickLaterHasItsOwn)
{
    open({{0, 480, 60}, {0, 480, 64}, {0, 480, 67}, {1, 479, 72}}, 1920);
    ScoreBuilder& b = readOnly();
    b.buildChords();
    EXPECT_EQ(listing(b.firstVoice), "Q 0/120 C 0/480 n60 0/480 n64 0/480 n67 0/480 C 1/479 n72 1/479");
    auto* first = dynamic_cast<Chord*>(b.firstVoice->next->next->next->next);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->attachAnchor->time, 0);
    EXPECT_EQ(static_cast<Note*>(first->attachAnchor)->pitch(), 67);
    EXPECT_EQ(first->nextColumn->time, 1) << "the chord links to the next";
    EXPECT_EQ(first->staff, b.firstVoice);
}

TEST_F(ScoreBuilding, AChordEndFitsTheRestGridAndTheNextChordWithinTenTicks)
{
    const struct {
        int32_t length, next;
        const char* shown;
    } cases[] = {
        // 470 ends at 480 on the grid of the rest value 120; a rest fills up to the next chord.
        {470, 960, "C 0/480 n60 0/480 R 480/480 C 960/480 n62 960/480"},
        // 480 + 10 would pass the next chord at 489: the chord stretches to it.
        {475, 489, "C 0/489 n60 0/489 C 489/480 n62 489/480"},
        // At 490 a rest of the ten ticks left is worth its own chord.
        {475, 490, "C 0/480 n60 0/480 R 480/10 C 490/480 n62 490/480"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        freshTrack();
        open({{0, c.length, 60}, {c.next, 480, 62}}, 1920);
        ScoreBuilder& b = readOnly();
        b.buildChords();
        b.to = c.next + 480;
        b.fillRests();
        EXPECT_EQ(listing(b.firstVoice).substr(8), c.shown);
    }
}

TEST_F(ScoreBuilding, AnEmptyTupletBracketGoesWithItsEventAndAFilledOneStays)
{
    open({{0, 480, 60}}, 1920);
    ScoreBuilder& b = readOnly();
    b.buildChords();
    auto* event = new MScoreEvent();
    event->setKind(ScTupletAttrib::kKind);
    event->setStart(960);
    part->getNode()->addEvent(event);
    auto* empty = new Tuplet();
    empty->eventRef = new ScEventRef(event, parts[0]);
    empty->length = 480;
    empty->number = 3;
    empty->insertInStaff(b.firstVoice, 960);
    auto* filled = new Tuplet();
    filled->length = 480;
    filled->number = 3;
    filled->insertInStaff(b.firstVoice, 0);
    b.fillRests();
    int tuplets = 0;
    for (El* e = b.firstVoice->next; e && !e->isListEnd(); e = e->next)
        if (e->isKind(kElTuplet)) {
            ++tuplets;
            EXPECT_EQ(e, filled);
        }
    EXPECT_EQ(tuplets, 1);
    ASSERT_EQ(frame.commandNames.size(), 1u);
    EXPECT_EQ(frame.commandNames[0], "Delete Event");
    EXPECT_EQ(part->getNode()->getEventCount(), 1) << "the removal is an undoable command that ran";
}

TEST_F(ScoreBuilding, ANoteAcrossTheBarLineIsTiedAndAtTheRangeEndItIsCut)
{
    open({{1440, 960, 67}}, 3840);
    Voice* staff = build();
    EXPECT_EQ(listing(staff), "Q 0/120 | 0 R 0/960 R 960/480 C 1440/480 n67 1440/480~ | 1920 C 1920/480 "
                              "n67 1920/480< R 2400/480 R 2880/960 | 3840");

    // A range that ends at the bar line: the note ends there, still tied on, and nothing follows.
    builder.reset();
    score->release();
    score = nullptr;
    Voice* first = makeScore();
    ScoreBuilder partial(score, first, 0, 1920, kWholeStaff);
    ASSERT_TRUE(partial.build());
    EXPECT_EQ(listing(first), "Q 0/120 | 0 R 0/960 R 960/480 C 1440/480 n67 1440/480~ | 1920");
}

TEST_F(ScoreBuilding, ADottedQuarterOffTheBeatIn68IsCutAtTheBeatUnlessSyncopated)
{
    for (const auto& [flags, shown] : std::vector<std::pair<int32_t, const char*>>{
             {0x4000, "R 0/240 C 240/480 n64 240/480~ C 720/240 n64 720/240< R 960/480"},
             {0x4800, "R 0/240 C 240/720 n64 240/720 R 960/480"}}) {
        freshTrack();
        open({{240, 720, 64}}, 1440);
        setQuantize(120, 120, flags);
        Voice* staff = build({0, 6, 8});
        const std::string all = listing(staff);
        const std::string bar = std::string(shown) + " | 1440";
        EXPECT_EQ(all.substr(all.find("R 0/"), bar.size()), bar) << all;
    }
}

TEST_F(ScoreBuilding, AHalfNoteOnTheSecondBeatCrossesTheHalfBarAndOneOffTheBeatIsCutThere)
{
    const struct {
        Played played;
        const char* chords;
    } cases[] = {
        // From the second beat to the fourth: one half note across the middle of the bar.
        {{480, 960}, "C 480/960 n60 480/960 "},
        // From the second eighth: cut at the half bar into a dotted quarter and a tied eighth.
        {{240, 960}, "C 240/720 n60 240/720~ C 960/240 n60 960/240< "},
        // From the first beat the whole bar's length may stand.
        {{0, 1920}, "C 0/1920 n60 0/1920 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chords);
        freshTrack();
        open({c.played}, 1920);
        const std::string all = listing(build());
        EXPECT_NE(all.find(c.chords), std::string::npos) << all;
    }
}

TEST_F(ScoreBuilding, AChordThatEndsABeatGroupClosesItsBeamGroup)
{
    std::vector<Played> eighths;
    for (int32_t t = 0; t < 1920; t += 240)
        eighths.push_back({t, 240});
    open(eighths, 1920);
    Voice* staff = build();
    std::vector<int32_t> closing;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        if (e->getKind() == kElChord && (e->flags & ScoreBuilder::kGroupBoundaryAfter))
            closing.push_back(e->time);
    // Groups of two beats in 4/4: the eighths before 960 and before the bar's end.
    EXPECT_EQ(closing, (std::vector<int32_t>{720, 1680}));
}

TEST_F(ScoreBuilding, TripletValuesStayWholeOnTheirPositions)
{
    const struct {
        Played played;
        const char* chord;
    } cases[] = {
        // A triplet quarter at the bar start, a triplet eighth 160 ticks in.
        {{0, 320}, "C 0/320 n60 0/320 "},
        {{160, 160}, "C 160/160 n60 160/160 "},
        {{320, 160}, "C 320/160 n60 320/160 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord);
        freshTrack();
        open({c.played}, 1920);
        setQuantize(80, 80, 0);
        const std::string all = listing(build());
        EXPECT_NE(all.find(c.chord), std::string::npos) << all;
    }
}

TEST_F(ScoreBuilding, ShuffleShowsALongShortTripletPairAsEvenNotesOnStraightPositionsOnly)
{
    const struct {
        int32_t start;
        const char* pair;
    } cases[] = {
        {0, "C 0/240 n60 0/240 C 240/240 n62 240/240 "},
        {480, "C 480/240 n60 480/240 C 720/240 n62 720/240 "},
        // From a triplet position the pair is left as it is.
        {160, "C 160/320 n60 160/320 C 480/160 n62 480/160 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        freshTrack();
        open({{c.start, 320, 60}, {c.start + 320, 160, 62}}, 1920);
        setQuantize(80, 80, 0x0010);
        const std::string all = listing(build());
        EXPECT_NE(all.find(c.pair), std::string::npos) << all;
    }
}

TEST_F(ScoreBuilding, AutoClefChoosesBassBelowAnAverageOf60)
{
    const struct {
        std::vector<int32_t> pitches;
        uint16_t flags;
        int16_t autoClef;
        int16_t clef;
    } cases[] = {
        {{59}, kWholeStaff, 1, 1},
        {{60}, kWholeStaff, 1, 0},
        {{61}, kWholeStaff, 1, 0},
        // 58 and 61 average 59 (integer quotient of 119 / 2).
        {{58, 61}, kWholeStaff, 1, 1},
        {{}, kWholeStaff, 1, 0},
        // Without the setting, or without the score's start, the clef stays the settings' treble.
        {{40}, kWholeStaff, 0, 0},
        {{40}, ScoreBuilder::kFullRebuild | ScoreBuilder::kStaffStart, 1, 0},
    };
    for (const auto& c : cases) {
        freshTrack();
        std::vector<Played> played;
        for (size_t i = 0; i < c.pitches.size(); ++i)
            played.push_back({int32_t(i) * 480, 480, c.pitches[i]});
        open(played, 1920);
        StaffKeyClefAttrib keyClef;
        keyClef.flags = c.autoClef;
        perform(staffAccess().setKeyClef(keyClef));
        Voice* staff = build({0, 4, 4}, 1, c.flags);
        Clef* clef = nullptr;
        for (El* e = staff->next; e && !e->isListEnd() && !clef; e = e->next)
            if (e->isKind(kElClef))
                clef = static_cast<Clef*>(e);
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(clef->kind, c.clef) << c.pitches.size();
        EXPECT_EQ(staff->currentClef, c.clef);
    }
}

TEST_F(ScoreBuilding, TheSplitNoteSendsLowerNotesToTheSecondHeaderAndAOneHeaderStaffKeepsThem)
{
    open({{0, 480, 59}, {480, 480, 60}}, 1920);
    Polyphonic split;
    split.splitNote = 60;
    perform(staffAccess().setPolyphonic(split));
    Voice* upper = build({0, 4, 4}, 2);
    ASSERT_NE(upper->nextStaff, nullptr);
    Voice* lower = upper->nextStaff;
    ASSERT_EQ(notesOf(upper).size(), 1u);
    EXPECT_EQ(notesOf(upper)[0]->pitch(), 60);
    ASSERT_EQ(notesOf(lower).size(), 1u);
    EXPECT_EQ(notesOf(lower)[0]->pitch(), 59);

    // The same settings on a staff shown on one row: there is no second header, both notes
    // stay on the first.
    score->release();
    score = nullptr;
    Voice* single = build({0, 4, 4}, 1);
    ASSERT_EQ(notesOf(single).size(), 2u);
    EXPECT_EQ(notesOf(single)[0]->pitch(), 59);
}

TEST_F(ScoreBuilding, NotesSoundingIntoALaterRangeAreCarriedInAtItsStart)
{
    const struct {
        Played played;
        bool carried;
        bool continuation;
        int32_t length;
    } cases[] = {
        // 470 rounds to 480 on the grid of 120: no continuation.
        {{470, 500}, true, false, 490},
        {{300, 400}, true, true, 220},
        // Ending at the range start it is not carried; a tick later it is.
        {{300, 180}, false, false, 0},
        {{300, 181}, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.played.at);
        freshTrack();
        open({c.played}, 1920);
        Voice* staff = makeScore();
        ScoreBuilder opening(score, staff, 0, 480, kWholeStaff);
        ASSERT_TRUE(opening.build());
        ScoreBuilder later(score, staff, 480, 1920, ScoreBuilder::kCarryIn | ScoreBuilder::kFullRebuild);
        later.collectCarriedEvents();
        EXPECT_EQ(later.carriedNotes.size(), c.carried ? 1u : 0u);
        EXPECT_TRUE(later.flags & ScoreBuilder::kCarryFound) << "the note sounds after the shown start";
        later.readEvents();
        Note* carried = nullptr;
        for (Note* n : notesOf(staff))
            if (n->flags & ScoreBuilder::kCarriedIn)
                carried = n;
        ASSERT_EQ(carried != nullptr, c.carried);
        if (carried == nullptr)
            continue;
        EXPECT_EQ(carried->time, 480);
        EXPECT_EQ(carried->displayLength, c.length);
        EXPECT_EQ((carried->noteFlags & Note::kContinuation) != 0, c.continuation);
        EXPECT_EQ((carried->noteFlags & Note::kTieBack) != 0, c.continuation) << "a full rebuild ties it back";
    }
}

TEST_F(ScoreBuilding, AStoredQuantizeOfNothingSnapsByOneTick)
{
    open({{7, 473, 60}}, 1920);
    setQuantize(0, 0, 0);
    Voice* staff = makeScore();
    ScoreBuilder b(score, staff, score->shownStart, score->rangeEnd, kWholeStaff);
    b.readEvents();
    b.quantizeElement = quantizeAt(staff, 0);
    ASSERT_NE(b.quantizeElement, nullptr);
    b.quantizeStarts();
    b.buildChords();
    b.fillRests();
    EXPECT_EQ(b.quantizeElement->noteValue, 0) << "the stored value stays";
    EXPECT_EQ(listing(staff), "Q 0/0 R 0/7 C 7/473 n60 7/473 R 480/1440");
}

TEST_F(ScoreBuilding, AValueThatNoBeatSubdivisionReachesEndsTheBuildWithScoreError0)
{
    // One tick at tick 7 on a grid of one tick: the subdivisions of the beat shrink to nothing
    // without a cut inside it.
    open({{7, 1, 60}}, 1920);
    setQuantize(0, 0, 0);
    Voice* staff = makeScore();
    ScoreBuilder b(score, staff, score->shownStart, score->rangeEnd, kWholeStaff);
    EXPECT_FALSE(b.build());
    EXPECT_EQ(b.errorCode, ScoreError::kSubdivision);
    // What was made stays linked both ways.
    int32_t count = 0;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next, ++count)
        ASSERT_EQ(e->next->prev, e);
    EXPECT_GT(count, 0);
    EXPECT_NE(listing(staff).find("C 7/1 n60 7/1"), std::string::npos) << listing(staff);
}

TEST_F(ScoreBuilding, BuildingReadsTheEventsWithoutChangingThem)
{
    open({{0, 700, 60}, {10, 300, 64}, {1400, 900, 67}}, 3840);
    std::vector<std::pair<double, double>> before;
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        before.push_back({part->getNode()->getEvent(i)->getStart(), part->getNode()->getEvent(i)->getLength()});
    build();
    ASSERT_EQ(part->getNode()->getEventCount(), int32_t(before.size()));
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i) {
        EXPECT_EQ(part->getNode()->getEvent(i)->getStart(), before[size_t(i)].first);
        EXPECT_EQ(part->getNode()->getEvent(i)->getLength(), before[size_t(i)].second);
    }
    EXPECT_TRUE(frame.commandNames.empty());
}

TEST_F(ScoreBuilding, AMarkedNoteIsLeftOutUntilTheStatusLetsMarkedNotesIn)
{
    open({{0, 480, 60}, {480, 480, 62}, {960, 480, 64}}, 1920);
    ScNoteAttrib marked;
    marked.flags[1] = true;
    part->getNode()->getEvent(1)->getAttributes().setObject(ScNoteAttrib::kAttributeId, marked.clone(),
                                                            CmContainer::kModeOwned);
    ScNoteAttrib grace;
    grace.flags[0] = true; // another byte of the record: the note stays
    part->getNode()->getEvent(2)->getAttributes().setObject(ScNoteAttrib::kAttributeId, grace.clone(),
                                                            CmContainer::kModeOwned);
    struct Case {
        int16_t status;
        std::vector<int32_t> pitches;
    } cases[] = {{0, {60, 64}}, {0x0200, {60, 64}}, {0x0800, {60, 62, 64}}, {0x0A00, {60, 62, 64}}};
    for (const Case& c : cases) {
        frame.status = c.status;
        Voice* staff = build();
        std::vector<int32_t> pitches;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote)
                pitches.push_back(static_cast<Note*>(e)->pitch());
        EXPECT_EQ(pitches, c.pitches) << c.status;
        builder.reset();
        score->release();
        score = nullptr;
    }
    frame.status = 0;
}

TEST_F(ScoreBuilding, AnInsertedEventsElementStandsAtItsTimeInsideTheShownRange)
{
    open({{0, 480, 60}}, 3840);
    Voice* staff = build();
    const int32_t shownStart = score->shownStart, shownEnd = score->shownEnd;
    ASSERT_LT(shownStart, shownEnd);
    struct Case {
        int32_t at;
        bool selected;
        int32_t expected;
    } cases[] = {
        {960, false, 960},
        {shownEnd - 1, true, shownEnd - 1},
        {shownEnd, false, shownEnd - 1},  // at the end: on its last tick
        {shownEnd + 480, false, shownEnd - 1},
    };
    for (const Case& c : cases) {
        MEvent* event = addNote(part, c.at, 120, 64);
        event->setSelected(c.selected);
        ScEventRef ref(event, parts[0]);
        El* made = insertEvent(score, staff, &ref);
        ASSERT_NE(made, nullptr) << c.at;
        auto* note = dynamic_cast<Note*>(made);
        ASSERT_NE(note, nullptr) << c.at;
        EXPECT_EQ(made->time, c.expected) << c.at;
        EXPECT_EQ(made->isSelected(), c.selected) << c.at;
        EXPECT_NE(made->flags & El::kMoving, 0u) << c.at; // for the next layout
        EXPECT_EQ(note->displayPitch, 64) << c.at;
        EXPECT_EQ(note->staff, staff) << c.at;
        // In time order in the staff's list.
        ASSERT_NE(made->prev, nullptr);
        EXPECT_LE(made->prev->time, made->time) << c.at;
        if (made->next && !made->next->isListEnd()) {
            EXPECT_GE(made->next->time, made->time) << c.at;
        }
        bool listed = false;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            listed = listed || e == made;
        EXPECT_TRUE(listed) << c.at;
    }
    // An event without an element of its own is left out, and the list stays as it was.
    const std::string before = listing(staff);
    auto* event = new MScoreEvent();
    event->setKind(MScoreEvent::kCrescendo);
    event->setStart(480);
    part->getNode()->addEvent(event);
    ScEventRef ref(event, parts[0]);
    EXPECT_EQ(insertEvent(score, staff, &ref), nullptr);
    El* after = staff->next;
    EXPECT_EQ(ScoreBuilder::insertEventElement(score, &ref, staff, after, true, nullptr), after);
    EXPECT_EQ(listing(staff), before);
}

// ---- keys, clef changes and tuplets from the project's events

MSmfEvent* keySignature(MMidiPartEvent* part, int32_t at, std::vector<uint8_t> bytes, uint8_t type = 0x59)
{
    auto* meta = new MSmfEvent(type, bytes.data(), int32_t(bytes.size()), 0);
    meta->setStart(at);
    part->getNode()->addEvent(meta);
    return meta;
}

MScoreEvent* markEvent(MMidiPartEvent* part, uint8_t kind, int32_t at, uint8_t voice, ScAttrib* record)
{
    auto* event = new MScoreEvent();
    event->setKind(kind);
    event->setStart(at);
    event->setVoice(voice);
    setScoreAttributes(event, record);
    record->release();
    part->getNode()->addEvent(event);
    return event;
}

// "K t/code" for every key of the staff.
std::string keysOf(Voice* staff)
{
    std::string text;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        if (e->isKind(kElKey))
            text += (text.empty() ? "K " : " K ") + std::to_string(e->time) + "/" +
                    std::to_string(static_cast<Key*>(e)->key);
    return text;
}

TEST_F(ScoreBuilding, AKeySignatureMetaEventGivesItsSharpsOrFlatsAsAKeyCode)
{
    MMidiPartEvent* holder = addPart(track, 0, 1920);
    struct Case {
        uint8_t type;
        std::vector<uint8_t> bytes;
        bool isKey;
        int16_t code;
    } cases[] = {
        {0x59, {0, 0}, true, 0},   {0x59, {2, 1}, true, 2},    {0x59, {6}, true, 6},
        {0x59, {7, 0}, true, 7},   {0x59, {8, 0}, true, 7},    {0x59, {0xFF, 0}, true, 9},
        {0x59, {0xFA, 0}, true, 14}, {0x59, {0xF9, 0}, true, 15}, {0x59, {0xF8, 0}, true, 15},
        {0x59, {}, false, 0},      {0x58, {2, 0}, false, 0},
    };
    for (const Case& c : cases) {
        MSmfEvent* meta = keySignature(holder, 0, c.bytes, c.type);
        const ScEventRef ref(meta, nullptr);
        int16_t code = -1;
        EXPECT_EQ(ref.smfKeyCode(code), c.isKey) << int(c.type) << " " << c.bytes.size();
        if (c.isKey) {
            EXPECT_EQ(code, c.code) << (c.bytes.empty() ? 0 : int(int8_t(c.bytes[0])));
            EXPECT_EQ(ref.getKind(), kElKey);
            EXPECT_EQ(keyOfEvent(&ref), c.code);
        } else {
            EXPECT_EQ(ref.getKind(), -1);
            EXPECT_EQ(ref.createElement(), nullptr);
        }
    }
}

TEST_F(ScoreBuilding, AMarksVoicePlacementSaysWhichVoicesTakeIt)
{
    MMidiPartEvent* holder = addPart(track, 0, 1920);
    Polyphonic settings;
    struct Case {
        uint8_t kind;
        uint8_t voice;
        int16_t voiceIndex;
        int16_t taken;
    } cases[] = {
        // A key or a clef goes to its staff half; a tuplet to its own voice.
        {MScoreEvent::kKey, 0, 0, 1},    {MScoreEvent::kKey, 0, 3, 1},    {MScoreEvent::kKey, 3, 4, 0},
        {MScoreEvent::kKey, 4, 4, 1},    {MScoreEvent::kClef, 4, 3, 0},   {MScoreEvent::kClef, 7, 5, 1},
        {MScoreEvent::kTuplet, 1, 1, 1}, {MScoreEvent::kTuplet, 1, 0, 0}, {MScoreEvent::kTuplet, 1, 2, 0},
        {MScoreEvent::kTuplet, 4, 4, 1},
    };
    for (const Case& c : cases) {
        MScoreEvent* event = markEvent(holder, c.kind, 0, c.voice, new ScLongValue(0, 0));
        const ScEventRef ref(event, nullptr);
        EXPECT_EQ(ref.belongsToVoice(settings, c.voiceIndex), c.taken)
            << int(c.kind) << " voice " << int(c.voice) << " header " << c.voiceIndex;
    }
    // A key signature of a file goes to every voice.
    const ScEventRef meta(keySignature(holder, 0, {1, 0}), nullptr);
    for (int16_t voiceIndex : {0, 3, 4, 7})
        EXPECT_EQ(meta.belongsToVoice(settings, voiceIndex), 1) << voiceIndex;
}

TEST_F(ScoreBuilding, TheConductorsKeySignaturesOpenAndChangeTheKeyOfEveryStaff)
{
    open({{0, 480, 62}, {1920, 480, 66}, {3840, 480, 70}}, 5760);
    // A conductor track that plays no note: two sharps from the start, three flats from bar 3.
    MMidiTrackEvent* conductor = addTrack("Conductor");
    MMidiPartEvent* tempo = addPart(conductor, 0, 5760);
    keySignature(tempo, 0, {2, 0});
    keySignature(tempo, 3840, {uint8_t(-3), 0});
    // A track that plays notes keeps its key signatures to itself.
    MMidiTrackEvent* other = addTrack("Other");
    MMidiPartEvent* played = addPart(other, 0, 5760);
    addNote(played, 0, 480, 60);
    keySignature(played, 1920, {5, 0});
    // The staff's own track: one sharp in bar 2.
    keySignature(part, 1920, {1, 0});
    Voice* staff = build();
    // The settings' C major at the start gave way to the conductor's key.
    EXPECT_EQ(keysOf(staff), "K 0/2 K 1920/1 K 3840/11");
    EXPECT_EQ(staff->currentKey, 2);
    EXPECT_TRUE(frame.commandNames.empty()) << "the events stay as they are";

    // Without the conductor the staff opens in its settings' key.
    freshTrack();
    open({{0, 480, 62}}, 1920);
    Voice* plain = build();
    EXPECT_EQ(keysOf(plain), "K 0/2") << "the conductor track of the project stays";
    conductor->getNode()->removeEvent(tempo);
    tempo->release();
    freshTrack();
    open({{0, 480, 62}}, 1920);
    EXPECT_EQ(keysOf(build()), "K 0/0");
}

TEST_F(ScoreBuilding, KeyAndClefEventsStandInTheirStaffHalfAndTupletEventsInTheirVoice)
{
    open({{0, 480, 72}, {480, 480, 48}, {1920, 160, 72}, {2080, 160, 74}, {2240, 160, 76}}, 3840);
    Polyphonic split;
    split.splitNote = 60;
    perform(staffAccess().setPolyphonic(split));
    setQuantize(80, 80, 0);
    markEvent(part, MScoreEvent::kKey, 960, 0, new ScLongValue(10, 0));  // upper half: two flats
    markEvent(part, MScoreEvent::kKey, 1440, 4, new ScLongValue(3, 0));  // lower half: three sharps
    markEvent(part, MScoreEvent::kClef, 960, 4, new ScLongValue(kClefTreble, 0));
    auto* record = new ScTupletAttrib();
    record->length = 480;
    record->number = 3;
    markEvent(part, MScoreEvent::kTuplet, 1922, 0, record); // snaps to 1920
    Voice* upper = build({0, 4, 4}, 2);
    ASSERT_NE(upper->nextStaff, nullptr);
    Voice* lower = upper->nextStaff;
    EXPECT_EQ(keysOf(upper), "K 0/0 K 960/10");
    EXPECT_EQ(keysOf(lower), "K 0/0 K 1440/3");
    auto clefChanges = [](Voice* staff) {
        std::vector<std::pair<int32_t, int16_t>> found;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElChangeClef))
                found.push_back({e->time, static_cast<Clef*>(e)->kind});
        return found;
    };
    EXPECT_TRUE(clefChanges(upper).empty());
    EXPECT_EQ(clefChanges(lower), (std::vector<std::pair<int32_t, int16_t>>{{960, kClefTreble}}));
    auto tupletsOf = [](Voice* staff) {
        std::vector<Tuplet*> found;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElTuplet))
                found.push_back(static_cast<Tuplet*>(e));
        return found;
    };
    const std::vector<Tuplet*> tuplets = tupletsOf(upper);
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->time, 1920);
    EXPECT_EQ(tuplets[0]->length, 480);
    EXPECT_EQ(tuplets[0]->number, 3);
    ASSERT_TRUE(tuplets[0]->hasEvent());
    EXPECT_TRUE(tupletsOf(lower).empty());
    // The triplet's eighths stand whole in it.
    EXPECT_NE(listing(upper).find("C 1920/160 n72 1920/160 C 2080/160 n74 2080/160 C 2240/160 n76 2240/160"),
              std::string::npos)
        << listing(upper);
    EXPECT_TRUE(frame.commandNames.empty());
}

// On a polyphonic staff shown in two rows (voice 0, then voice 1 as a further voice) an octave
// line of voice 0 stands in voice 0's list and, hidden, in voice 1's; another line stays in its
// own voice.
TEST_F(ScoreBuilding, AnOctaveLineIsHeldHiddenByTheFurtherVoicesOfItsStaff)
{
    open({{0, 480, 72}, {480, 480, 64}}, 3840);
    Polyphonic voices;
    voices.setMode(Polyphonic::kPolyphonic);
    voices.voices[4] = voices.voices[5] = {}; // the upper staff's two voices alone
    perform(staffAccess().setPolyphonic(voices));
    auto addLine = [this](uint8_t kind) {
        auto* event = new MLineEvent();
        event->setKind(kind);
        event->setStart(0);
        event->setLength(960);
        event->setVoice(0);
        auto* record = new ScLineData();
        setScoreAttributes(event, record);
        record->release();
        part->getNode()->addEvent(event);
        return event;
    };
    MLineEvent* octave = addLine(MScoreEvent::kOctave);
    addLine(MScoreEvent::kLine);
    Voice* first = build({0, 4, 4}, 2);
    std::vector<Voice*> headers;
    for (Voice* h = first; h && h->trackIndex == first->trackIndex; h = h->nextStaff)
        headers.push_back(h);
    ASSERT_EQ(headers.size(), 2u);
    ASSERT_FALSE(headers[0]->voiceFlags & Voice::kFurtherVoice);
    ASSERT_TRUE(headers[1]->voiceFlags & Voice::kFurtherVoice);
    // Per header: the kinds of its lines, "h" after a hidden one.
    auto linesOf = [](Voice* h) {
        std::string text;
        for (El* e = h->next; e && !e->isListEnd(); e = e->next)
            if (e->isKindOf(kElOctaveSym) || e->isKindOf(kElScoreLine))
                text += std::to_string(e->getKind()) + (e->isHidden() ? "h " : " ");
        return text;
    };
    EXPECT_EQ(linesOf(headers[0]), "19 88 ");
    EXPECT_EQ(linesOf(headers[1]), "19h ");
    for (El* e = headers[1]->next; e && !e->isListEnd(); e = e->next)
        if (e->isKindOf(kElOctaveSym)) {
            EXPECT_EQ(e->getEventRef()->getEvent(), octave);
        }
}

// Two voices of one staff parted at middle C: each voice's notes, chords and rests in its own
// list, and a range built again (as an edit rebuilds it) gives both lists as they were.
TEST_F(ScoreBuilding, EachVoiceOfAPolyphonicStaffIsBuiltAndRebuiltInItsOwnList)
{
    open({{0, 960, 72}, {0, 480, 55}, {960, 960, 76}, {1920, 480, 74}, {1920, 1920, 52}, {2400, 480, 77},
          {3360, 480, 59}},
         3840);
    Polyphonic voices;
    voices.setMode(Polyphonic::kSplit);
    voices.setMode(Polyphonic::kPolyphonic);
    voices.applyPreset(1);
    perform(staffAccess().setPolyphonic(voices));
    Voice* first = build();
    ASSERT_NE(first->nextStaff, nullptr);
    Voice* second = first->nextStaff;
    ASSERT_TRUE(second->voiceFlags & Voice::kFurtherVoice);
    // The lower voice's E3 overlaps the B3 and is tied across it.
    const std::string upper = "Q 0/120 | 0 C 0/960 n72 0/960 C 960/960 n76 960/960 | 1920 C 1920/480 n74 1920/480 "
                              "C 2400/480 n77 2400/480 R 2880/960 | 3840";
    EXPECT_EQ(listing(first), upper);
    EXPECT_EQ(listing(second), "Q 0/120 | 0 C 0/480 n55 0/480 R 480/480 R 960/960 | 1920 C 1920/1440 n52 1920/1440~ "
                               "C 3360/480 n59 3360/480 n52 3360/480< | 3840");
    // The second bar again, its events changed: another B3 joins the lower voice.
    addNote(part, 2880, 480, 59);
    constexpr uint16_t kRange = ScoreBuilder::kCarryIn | ScoreBuilder::kFullRebuild | ScoreBuilder::kEventsChanged;
    prepareStaffRange(score, first, 1920, 3840, kRange);
    ScoreBuilder range(score, first, 1920, 3840, kRange);
    EXPECT_TRUE(range.build()) << "Score Error " << range.errorCode;
    EXPECT_EQ(listing(first), upper);
    EXPECT_EQ(listing(second), "Q 0/120 | 0 C 0/480 n55 0/480 R 480/480 R 960/960 | 1920 C 1920/960 n52 1920/960~ "
                               "C 2880/480 n59 2880/480 n52 2880/480<~ C 3360/480 n59 3360/480 n52 3360/480< | 3840");
}

// All eight voices used, each by its own channel: eight headers, four on each staff, and each
// note in the list of its channel's voice.
TEST_F(ScoreBuilding, EightVoicesByChannelEachTakeTheirOwnNotes)
{
    open({}, 1920);
    Polyphonic voices;
    voices.setMode(Polyphonic::kPolyphonic);
    for (int8_t v = 0; v < Polyphonic::kVoiceCount; ++v)
        voices.voices[v] = {int8_t(7 - v), 0};
    perform(staffAccess().setPolyphonic(voices));
    for (int32_t channel = 0; channel < 8; ++channel)
        static_cast<MMidiNote*>(addNote(part, 0, 480, 60 + channel))->setChannel(channel);
    Voice* first = build();
    std::vector<std::string> heard;
    int32_t headers = 0;
    for (Voice* h = first; h && h->trackIndex == first->trackIndex; h = h->nextStaff, ++headers) {
        EXPECT_EQ(h->voiceIndex, headers);
        EXPECT_EQ(h->verticalSlot, headers < 4 ? 0 : 1);
        EXPECT_EQ((h->voiceFlags & Voice::kFurtherVoice) != 0, headers % 4 != 0) << headers;
        std::string pitches;
        for (Note* n : notesOf(h))
            pitches += std::to_string(n->pitch()) + " ";
        heard.push_back(pitches);
    }
    EXPECT_EQ(headers, 8);
    // Voice v has channel 7 - v: the highest note is the first voice's.
    EXPECT_EQ(heard, (std::vector<std::string>{"67 ", "66 ", "65 ", "64 ", "63 ", "62 ", "61 ", "60 "}));
}

// A polyphonic drum staff puts each sound in the voice its map names, whatever the note's
// channel; a sound of a voice that the staff does not use goes to the first voice, never out.
TEST_F(ScoreBuilding, APolyphonicDrumStaffTakesEachSoundsVoiceFromTheDrumMap)
{
    PDrumMap* map = PDrumMap::getDefaultMap();
    ASSERT_NE(map, nullptr);
    const int32_t sounds[] = {50, 51, 52};
    const int8_t mapVoices[] = {4, 0, 6};
    std::vector<PDrumMapEntry> before;
    for (int32_t i = 0; i < 3; ++i) {
        before.push_back(*map->getSoundForNote(sounds[i], PDrumMap::kModePitch));
        PDrumMapEntry sound = before.back();
        sound.voice = mapVoices[i];
        sound.displayNote = 0;
        sound.headSymbol = 0;
        map->setSound(sounds[i], sound);
    }
    open({{0, 480, 50}, {480, 480, 51}, {960, 480, 52}}, 1920);
    Polyphonic voices;
    voices.setMode(Polyphonic::kPolyphonic);
    voices.voices[1] = voices.voices[5] = {}; // voices 0 and 4: one a staff
    perform(staffAccess().setPolyphonic(voices));
    StaffDrumAttrib drum;
    drum.flags = 0x1;
    perform(staffAccess().setDrum(drum));
    Voice* upper = build();
    ASSERT_NE(upper->nextStaff, nullptr);
    Voice* lower = upper->nextStaff;
    EXPECT_EQ(lower->voiceIndex, 4);
    const auto pitches = [](Voice* h) {
        std::vector<int32_t> found;
        for (Note* n : notesOf(h))
            found.push_back(n->pitch());
        return found;
    };
    EXPECT_EQ(pitches(upper), (std::vector<int32_t>{51, 52})) << "voice 0, and voice 6 that is not used";
    EXPECT_EQ(pitches(lower), (std::vector<int32_t>{50})) << "voice 4";
    for (int32_t i = 0; i < 3; ++i)
        map->setSound(sounds[i], before[size_t(i)]);
}

// On a staff that uses the drum map (here the program's default map) each sound stands at its
// display note with its head: 0 keeps the note's own pitch, the plain heads 0 to 2 follow the
// note's length, the shaped heads 3 to 30 are kept, anything else is not a head. A staff that
// does not use the map shows the played pitch and the plain head.
TEST_F(ScoreBuilding, ADrumStaffShowsEachSoundAtItsDisplayNoteWithItsHead)
{
    PDrumMap* map = PDrumMap::getDefaultMap();
    ASSERT_NE(map, nullptr);
    constexpr int32_t kSound = 50;
    const PDrumMapEntry before = *map->getSoundForNote(kSound, PDrumMap::kModePitch);
    struct Case {
        int8_t display, head;
        bool drums;
        int32_t length;
        uint8_t shown;
        int8_t shownHead;
    } cases[] = {
        {72, 0, true, 480, 72, 2},     {0, 0, true, 480, kSound, 2}, {1, 0, true, 480, 1, 2},
        {127, 0, true, 480, 127, 2},   {-1, 0, true, 480, kSound, 2}, {72, 2, true, 960, 72, 1},
        {72, 1, true, 480, 72, 2},     {72, 3, true, 960, 72, 3},    {72, 30, true, 480, 72, 30},
        {72, 31, true, 480, 72, 2},    {72, -1, true, 480, 72, 2},   {72, 14, false, 480, kSound, 2},
    };
    for (const Case& c : cases) {
        freshTrack();
        open({{0, c.length, kSound}}, 1920);
        PDrumMapEntry sound = before;
        sound.displayNote = c.display;
        sound.headSymbol = c.head;
        map->setSound(kSound, sound);
        StaffDrumAttrib drum;
        drum.flags = c.drums ? 0x1 : 0x0;
        perform(staffAccess().setDrum(drum));
        const std::vector<Note*> notes = notesOf(build());
        ASSERT_EQ(notes.size(), 1u) << int(c.display) << "/" << int(c.head);
        EXPECT_EQ(notes[0]->displayPitch, c.shown) << int(c.display) << "/" << int(c.head);
        EXPECT_EQ(notes[0]->getHeadSymbol(), c.shownHead) << int(c.display) << "/" << int(c.head);
        EXPECT_EQ(notes[0]->pitch(), kSound);
    }
    map->setSound(kSound, before);
}

TEST_F(ScoreBuilding, ATupletEventAcrossABarLineGoesWithItsEventAsOneUndoableStep)
{
    // Tuplets ending on the bar line, one tick after it and far past it.
    struct Case {
        int32_t at;
        int32_t length;
        bool stays;
    } cases[] = {{1440, 480, true}, {1441, 480, true}, {1455, 480, false}, {1800, 480, false}};
    for (const Case& c : cases) {
        freshTrack();
        frame.commandNames.clear();
        // Triplet eighths inside it: an empty tuplet would go for that alone.
        open({{0, 480, 72}, {1440, 160, 72}, {1600, 160, 74}, {1760, 160, 76}}, 3840);
        auto* record = new ScTupletAttrib();
        record->length = c.length;
        record->number = 3;
        markEvent(part, MScoreEvent::kTuplet, c.at, 0, record);
        Voice* staff = build();
        int tuplets = 0;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            tuplets += e->isKind(kElTuplet) ? 1 : 0;
        // (1441 snaps to 1440; 1455 to 1455, whose end passes 1920.)
        EXPECT_EQ(tuplets, c.stays ? 1 : 0) << c.at;
        EXPECT_EQ(part->getNode()->getEventCount(), c.stays ? 5 : 4) << c.at;
        EXPECT_EQ(frame.commandNames, c.stays ? std::vector<std::string>{} : std::vector<std::string>{"Delete Event"})
            << c.at;
        if (!c.stays) {
            frame.undoAll();
            EXPECT_EQ(part->getNode()->getEventCount(), 5) << "undo brings the tuplet's event back, " << c.at;
        }
    }
}

// ---- time signatures and the bar line before a change

// "t:n/d" for every time signature of the staff, "h" after a hidden one; "|t:k" for every
// bar line of a style other than 0.
std::string signsOf(Voice* staff)
{
    std::string text;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
        std::string item;
        if (auto* sign = dynamic_cast<TimeSign*>(e)) {
            int16_t groups[4];
            sign->shownGroups(groups);
            item = std::to_string(e->time) + ":" + std::to_string(groups[0]) + "/" + std::to_string(sign->denominator) +
                   (e->isHidden() ? "h" : "");
        } else if (auto* bar = dynamic_cast<Measure*>(e); bar && bar->barline != 0 && bar->barline != Measure::kFinalBar) {
            item = "|" + std::to_string(e->time) + ":" + std::to_string(bar->barline);
        }
        if (!item.empty())
            text += (text.empty() ? "" : " ") + item;
    }
    return text;
}

TEST(ScoreTimeSigns, ASignatureShowsItsNumeratorGroupsTheirSumOrItsSign)
{
    struct Case {
        int16_t numerator;
        int16_t values[4];
        std::vector<int16_t> groups;
        bool common;
        bool cut;
    } cases[] = {
        {7, {2, 3, 0, 0}, {2, 2, 3, 0}, false, false},
        {7, {2, 3, 0, TimeSign::kSumNumerators}, {7, 0, 0, 0}, false, false},
        {6, {0, 0, 0, 0}, {6, 0, 0, 0}, false, false},
        {4, {0, 0, 0, TimeSign::kCommonTime}, {4, 0, 0, 0}, true, false},
        {4, {0, 0, 0, TimeSign::kCommonTime | TimeSign::kCutTime}, {4, 0, 0, 0}, true, true},
    };
    for (const Case& c : cases) {
        const ScTime bar(0, 1920, c.numerator, 8, 0, c.values);
        const TimeSign sign(bar);
        int16_t shown[4];
        sign.shownGroups(shown);
        EXPECT_EQ(std::vector<int16_t>(shown, shown + 4), c.groups) << c.numerator << " " << c.values[3];
        EXPECT_EQ(sign.denominator, 8);
        EXPECT_EQ(sign.commonTime != 0, c.common);
        EXPECT_EQ(sign.cutTime != 0, c.cut);
        EXPECT_EQ(sign.flagByte(), 0) << "the numbers are the bar's own";
    }
}

TEST_F(ScoreBuilding, TheMeasurePassPutsASignatureAtTheStartAndAtEachChange)
{
    laterSignatures = {{3840, 3, 4}, {6720, 6, 8}};
    open({{0, 480, 60}, {3840, 480, 62}, {6720, 720, 64}}, 8160);
    Voice* staff = build();
    EXPECT_EQ(signsOf(staff), "0:4/4 3840:3/4 6720:6/8");
    // Measure symbols at a bar's start: bar line, clef, key, then the time signature.
    std::vector<int16_t> opening;
    for (El* e = staff->next; e && !e->isListEnd() && e->time == 0; e = e->next)
        if (e->isMeasureSymbol())
            opening.push_back(e->getKind());
    EXPECT_EQ(opening, (std::vector<int16_t>{kElMeasure, kElClef, kElKey, kElTimeSign}));
    EXPECT_EQ(listing(staff).find("T"), std::string::npos);

    // The switch draws the bar line before a change in style 3; the other bar lines stay.
    freshTrack();
    frame.highSwitches = MeasurePass::kSwitchBarBeforeChange;
    open({{0, 480, 60}, {3840, 480, 62}, {6720, 720, 64}}, 8160);
    EXPECT_EQ(signsOf(build()), "0:4/4 |3840:3 3840:3/4 |6720:3 6720:6/8");
    frame.highSwitches = 0;
}

TEST_F(ScoreBuilding, ASignatureWhoseRegionEndsAtTheDisplayEndOrThatTheBarBeforeHidesIsHidden)
{
    // The 4/4 region ends at 3840: at the display end for a part of 3840 ticks (the 3/4
    // region then lies past the score and shows no signature), inside it for 5760.
    struct Case {
        int32_t partLength;
        uint16_t switches;
        int16_t hideNext;
        const char* expected;
    } cases[] = {
        {3840, 0, 0, "0:4/4"},
        {3840, MeasurePass::kSwitchHideSignatureAtEnd, 0, "0:4/4h"},
        {3840, 0x0100, 0, "0:4/4"},
        {5760, MeasurePass::kSwitchHideSignatureAtEnd, 0, "0:4/4 3840:3/4"},
        {5760, 0, MeasurePass::kSigHidesNext, "0:4/4 3840:3/4h"},
        {5760, 0, 0x0001, "0:4/4 3840:3/4"},
        {5760, 0, 0, "0:4/4 3840:3/4"},
    };
    for (const Case& c : cases) {
        freshTrack();
        frame.switches = c.switches;
        laterSignatures = {{3840, 3, 4}};
        open({{0, 480, 60}}, c.partLength);
        Voice* staff = makeScore();
        score->barMap.findBar(0)->sigValues[3] = c.hideNext;
        ScoreBuilder whole(score, staff, score->shownStart, score->rangeEnd, kWholeStaff);
        ASSERT_TRUE(whole.build()) << whole.errorCode;
        EXPECT_EQ(signsOf(staff), c.expected) << c.partLength << " " << c.switches << " " << c.hideNext;
    }
    frame.switches = 0;
}

TEST_F(ScoreBuilding, ADraggedStemEndComesBackAfterARebuildInTheVoiceItWasDraggedIn)
{
    open({{0, 480, 72}, {0, 480, 48}}, 1920);
    Polyphonic split;
    split.splitNote = 60;
    perform(staffAccess().setPolyphonic(split));
    Voice* upper = build({0, 4, 4}, 2);
    ASSERT_NE(upper->nextStaff, nullptr);
    Voice* lower = upper->nextStaff;
    auto firstChord = [](Voice* staff) -> Chord* {
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElChord && (static_cast<Chord*>(e)->chordFlags & Chord::kNoteChord))
                return static_cast<Chord*>(e);
        return nullptr;
    };
    Chord* chord = firstChord(lower);
    ASSERT_NE(chord, nullptr);
    ASSERT_TRUE(chord->setStemLength(-40 * lower->scaledUnit()));
    MScoreEvent* stored = nullptr;
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        if (auto* e = dynamic_cast<MScoreEvent*>(part->getNode()->getEvent(i)))
            stored = e;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getKind(), kStemLengthEventKind);
    EXPECT_EQ(stored->getVoice(), 4) << "the lower staff's voice";

    auto stemsOf = [](Voice* staff) {
        std::vector<std::pair<int32_t, int32_t>> found;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElNecklen))
                found.push_back({e->time, static_cast<Necklen*>(e)->value});
        return found;
    };
    score->release();
    score = nullptr;
    upper = build({0, 4, 4}, 2);
    lower = upper->nextStaff;
    EXPECT_TRUE(stemsOf(upper).empty());
    EXPECT_EQ(stemsOf(lower), (std::vector<std::pair<int32_t, int32_t>>{{0, -40}}));
    // After the chord's notes, where the stems look for it.
    El* stem = nullptr;
    for (El* e = lower->next; e && !e->isListEnd(); e = e->next)
        if (e->isKind(kElNecklen))
            stem = e;
    ASSERT_NE(stem, nullptr);
    EXPECT_TRUE(stem->prev->isKind(kElNote));
    ASSERT_TRUE(stem->hasEvent());
    int32_t y = 0;
    ASSERT_TRUE(storedStemEnd(*firstChord(lower), y));
    EXPECT_EQ(y, -40 * lower->scaledUnit());
}

// The layout's named staves: one bit a track. A staff opened from its start by its main
// header shows its name when its track's bit is set; the second staff of a split track, a
// score without a layout and a build from inside the staff show none.
TEST_F(ScoreBuilding, AStaffOpensWithItsNameWhenTheLayoutNamesItsTrack)
{
    MMidiPartEvent* upper = addPart(track, 0, 1920);
    addNote(upper, 0, 480, 72);
    addNote(upper, 0, 480, 48);
    MMidiTrackEvent* bass = addTrack("Bass");
    MMidiPartEvent* low = addPart(bass, 0, 1920);
    addNote(low, 0, 480, 40);
    ScoreProject::open({contextOf(track, upper), contextOf(bass, low)});
    Polyphonic split;
    split.splitNote = 60;
    perform(staffAccess().setPolyphonic(split));
    // The staves with a name at their start, by their vertical slot.
    auto namedSlots = [&](bool withLayout, int32_t unnamedTrack, uint16_t flags) {
        if (score)
            score->release();
        score = nullptr;
        makeScore({0, 4, 4}, 2);
        if (withLayout) {
            EXPECT_TRUE(score->layout.attach());
            for (int32_t k = 0; k < 32 * MLayout::kSetWords; ++k)
                MLayout::setBit(score->layout.layout->namedStaves, k, k != unnamedTrack);
        }
        std::vector<int16_t> slots;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            ScoreBuilder whole(score, staff, score->shownStart, score->rangeEnd, flags);
            EXPECT_TRUE(whole.build()) << "Score Error " << whole.errorCode;
            int32_t names = 0;
            for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                if (e->isKind(kElSysName)) {
                    ++names;
                    EXPECT_EQ(e->time, staff->time);
                    EXPECT_TRUE(e->isKindOf(kElScGrafic));
                    EXPECT_EQ(e->getStaff(), staff);
                }
            EXPECT_LE(names, 1);
            if (names)
                slots.push_back(staff->verticalSlot);
        }
        return slots;
    };
    using Slots = std::vector<int16_t>;
    // Slots 0 and 1 the split piano, 2 the bass.
    EXPECT_EQ(namedSlots(true, -1, kWholeStaff), (Slots{0, 2}));
    EXPECT_EQ(namedSlots(true, 1, kWholeStaff), (Slots{0}));
    EXPECT_EQ(namedSlots(true, 0, kWholeStaff), (Slots{2}));
    EXPECT_EQ(namedSlots(true, 2, kWholeStaff), (Slots{0, 2})) << "a bit no track has";
    EXPECT_EQ(namedSlots(false, -1, kWholeStaff), Slots{});
    EXPECT_EQ(namedSlots(true, -1, ScoreBuilder::kFullRebuild), Slots{});
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A quantize score event is a display quantize from its tick on: its own note, rest and flag
// values (the staff's when it carries no record), read before a clef at the same tick, and
// the notes after it quantized by it.
// Deleting a quantize change removes its event as "Delete Event" after its staff's update
// from a quarter before it; the one at the line's first tick takes the staff's quantize again
// and its event goes as well, so that the next build does not bring it back.
TEST_F(ScoreBuilding, ADeletedQuantizeChangeGoesWithItsEventAlsoAtTheLinesStart)
{
    for (const int32_t at : {1920, 0}) {
        SCOPED_TRACE(at);
        freshTrack();
        open({{0, 480, 72}, {1950, 480, 74}}, 3840);
        setQuantize(240, 240, 0);
        auto* record = new ScQuantizeAttrib();
        record->notes = 30;
        record->rests = 60;
        markEvent(part, MScoreEvent::kQuantize, at, 0, record);
        Voice* staff = build();
        Quantize* change = nullptr;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElQuantize) && e->time == at && e->eventRef)
                change = static_cast<Quantize*>(e);
        ASSERT_NE(change, nullptr) << listing(staff);
        EXPECT_EQ(change->noteValue, 30);
        EXPECT_EQ(change->supports(0), 1);
        EXPECT_EQ(change->supports(1), at != 0 ? 1 : 0) << "at the line's start it cannot be moved";
        EXPECT_EQ(change->supports(5), 0);
        const int32_t events = part->getNode()->getEventCount();
        frame.commandNames.clear();
        frame.posted.clear();
        ScoreAction action;
        action.score = score;
        action.code = 9;
        EXPECT_EQ(change->handleAction(action), reinterpret_cast<intptr_t>(change));
        EXPECT_TRUE(frame.commandNames.empty());
        action.code = 2;
        EXPECT_EQ(change->handleAction(action), reinterpret_cast<intptr_t>(change));
        EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Delete Event"});
        EXPECT_EQ(part->getNode()->getEventCount(), events - 1);
        ASSERT_FALSE(frame.posted.empty());
        EXPECT_EQ(frame.posted.front().kind, ScMask::kEventsChanged);
        EXPECT_EQ(frame.posted.front().from, at - 480);
        if (at == 0) {
            EXPECT_EQ(change->noteValue, 240) << "the staff's quantize again";
        }
    }
}

TEST_F(ScoreBuilding, AQuantizeEventQuantizesTheNotesFromItsTickByItsOwnValues)
{
    struct Case {
        bool event;
        bool record;
        int16_t recordNotes;
        int32_t noteAt; // where the note at 1950 is shown
        int16_t notes;  // the quantize in force at 1920
    };
    // A value of 0 or below (a damaged record) quantizes to the tick, dividing by nothing.
    const Case cases[] = {{false, false, 0, 1920, 240}, {true, true, 30, 1950, 30}, {true, false, 0, 1920, 240},
                          {true, true, 0, 1950, 0},      {true, true, -30, 1950, -30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.record) + " " + std::to_string(c.recordNotes));
        freshTrack();
        open({{0, 480, 72}, {1950, 480, 74}}, 3840);
        setQuantize(240, 240, 0);
        if (c.event) {
            auto* record = new ScQuantizeAttrib();
            record->notes = c.recordNotes;
            record->rests = 60;
            record->flags = 0x1000;
            if (c.record) {
                markEvent(part, MScoreEvent::kQuantize, 1920, 0, record);
            } else {
                auto* bare = new MScoreEvent();
                bare->setKind(MScoreEvent::kQuantize);
                bare->setStart(1920);
                part->getNode()->addEvent(bare);
                record->release();
            }
            markEvent(part, MScoreEvent::kClef, 1920, 0, new ScLongValue(kClefBass, 0));
        }
        Voice* staff = build();
        Quantize* there = nullptr;
        int32_t noteAt = -1;
        bool clefAfter = false;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            if (e->isKind(kElQuantize) && e->time == 1920)
                there = static_cast<Quantize*>(e);
            if (e->isKind(kElChangeClef))
                clefAfter = there != nullptr;
            // The note's first piece (a note over a beat is shown tied).
            if (e->isKind(kElNote) && static_cast<Note*>(e)->displayPitch == 74 && noteAt < 0)
                noteAt = e->time;
        }
        EXPECT_EQ(noteAt, c.noteAt) << listing(staff);
        if (!c.event) {
            EXPECT_EQ(there, nullptr);
            continue;
        }
        ASSERT_NE(there, nullptr) << listing(staff);
        EXPECT_TRUE(there->hasEvent());
        EXPECT_EQ(there->noteValue, c.notes);
        EXPECT_EQ(there->restValue, c.record ? 60 : 240);
        EXPECT_EQ(there->quantizeFlags, c.record ? 0x1000 : 0);
        EXPECT_TRUE(clefAfter) << "the quantize sorts before the clef at its tick";
    }
}

// One quantize a position: a second event at the same tick, or one at the staff's start,
// leaves one element, which rules the notes after it; an event from before the line's first
// tick rules from there but is hidden.
TEST_F(ScoreBuilding, QuantizeEventsLeaveOneElementAPositionAndOneBeforeTheLineIsHidden)
{
    auto quantizeRecord = [](int16_t notes) {
        auto* record = new ScQuantizeAttrib();
        record->notes = notes;
        record->rests = 60;
        return record;
    };
    auto quantizesAt = [](Voice* staff, int32_t tick) {
        std::vector<Quantize*> found;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElQuantize) && e->time == tick)
                found.push_back(static_cast<Quantize*>(e));
        return found;
    };
    freshTrack();
    open({{0, 480, 72}, {1950, 480, 74}}, 3840);
    setQuantize(240, 240, 0);
    markEvent(part, MScoreEvent::kQuantize, 0, 0, quantizeRecord(120));
    markEvent(part, MScoreEvent::kQuantize, 1920, 0, quantizeRecord(30));
    markEvent(part, MScoreEvent::kQuantize, 1920, 0, quantizeRecord(30));
    Voice* staff = build();
    const std::vector<Quantize*> start = quantizesAt(staff, 0);
    ASSERT_EQ(start.size(), 1u) << listing(staff);
    EXPECT_TRUE(start[0]->hasEvent()) << "the event's replaces the staff's own";
    EXPECT_EQ(start[0]->noteValue, 120);
    EXPECT_FALSE(start[0]->isHidden());
    const std::vector<Quantize*> later = quantizesAt(staff, 1920);
    ASSERT_EQ(later.size(), 1u) << listing(staff);
    EXPECT_EQ(later[0]->noteValue, 30);
    // The note at 1950 keeps its place under the 30-tick grid.
    bool shownAt1950 = false;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        shownAt1950 = shownAt1950 || (e->isKind(kElNote) && e->time == 1950);
    EXPECT_TRUE(shownAt1950) << listing(staff);

    // A line that begins at 1920 (the staff from there on): an event at the line's first tick
    // shows, one from before it does not; either replaces the element standing there.
    MScoreEvent* before = markEvent(part, MScoreEvent::kQuantize, 960, 0, quantizeRecord(60));
    MScoreEvent* onTick = markEvent(part, MScoreEvent::kQuantize, 1920, 0, quantizeRecord(60));
    const int32_t lineStart = staff->time;
    staff->time = 1920;
    for (const auto& [event, hidden] : {std::pair{onTick, false}, std::pair{before, true}}) {
        SCOPED_TRACE(event->getStart());
        ScEventRef ref(event, parts[0]);
        El* made = ref.createElement();
        ASSERT_NE(made, nullptr);
        const std::vector<Quantize*> standing = quantizesAt(staff, 1920);
        ASSERT_EQ(standing.size(), 1u);
        made->time = 1920;
        made->insertAfter(standing[0]);
        made->attach(staff);
        const std::vector<Quantize*> now = quantizesAt(staff, 1920);
        ASSERT_EQ(now.size(), 1u) << listing(staff);
        EXPECT_EQ(now[0], made);
        EXPECT_EQ(made->isHidden(), hidden);
        EXPECT_EQ(now[0]->noteValue, 60);
    }
    staff->time = lineStart;
}

// A layout tool event is a spacer at its tick: its record's offset, the kind of element it
// moves and that element's event; without a record it moves nothing.
TEST_F(ScoreBuilding, ALayoutToolEventIsASpacerWithItsRecordsOffsetAndTarget)
{
    for (const bool withRecord : {true, false}) {
        SCOPED_TRACE(withRecord);
        freshTrack();
        open({{0, 480, 72}, {480, 480, 74}}, 1920);
        MEvent* target = part->getNode()->getEvent(1);
        if (withRecord) {
            auto* record = new ScSpacerData();
            record->values[0] = 50;
            record->values[1] = -6;
            record->values[2] = Spacer::kMovesChord;
            record->setShared(target);
            markEvent(part, MScoreEvent::kLayout, 480, 0, record);
        } else {
            auto* bare = new MScoreEvent();
            bare->setKind(MScoreEvent::kLayout);
            bare->setStart(480);
            part->getNode()->addEvent(bare);
        }
        Voice* staff = build();
        std::vector<Spacer*> spacers;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElSpacer))
                spacers.push_back(static_cast<Spacer*>(e));
        ASSERT_EQ(spacers.size(), 1u) << listing(staff);
        const Spacer& spacer = *spacers.front();
        EXPECT_EQ(spacer.time, 480);
        EXPECT_TRUE(spacer.hasEvent());
        EXPECT_EQ(spacer.value, withRecord ? Spacer::kMovesChord : 0);
        EXPECT_EQ(spacer.coord.x, withRecord ? 50.0f : 0.0f);
        EXPECT_EQ(spacer.coord.y, withRecord ? -6.0f : 0.0f);
        EXPECT_EQ(spacer.lastWord, withRecord ? reinterpret_cast<intptr_t>(target) : 0);
        // The search for a spacer finds it by its target.
        SpacerMatch byTarget{0, reinterpret_cast<intptr_t>(target)};
        EXPECT_EQ(byTarget(&spacer), withRecord);
    }
}

// A grouping event is a beam window from its tick: its record's length and mode word; the
// eighths of the window share one beam across the beat. Without a record, or without the
// event, the beams follow the beats.
TEST_F(ScoreBuilding, AGroupingEventBeamsTheChordsOfItsWindowTogether)
{
    struct Case {
        const char* what;
        bool event;
        bool record;
        int32_t length;
        std::vector<int32_t> heads;
    } cases[] = {
        {"no event", false, false, 0, {0, 480, 960, 1440}},
        {"a window of two beats", true, true, 960, {0, 960, 1440}},
        {"without a record", true, false, 0, {0, 480, 960, 1440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTrack();
        std::vector<Played> eighths;
        for (int32_t t = 0; t < 1920; t += 240)
            eighths.push_back({t, 240, 60 + t / 240});
        open(eighths, 1920);
        if (c.event && c.record) {
            markEvent(part, MScoreEvent::kGrouping, 0, 0, new ScLongValue(c.length, 2));
        } else if (c.event) {
            auto* bare = new MScoreEvent();
            bare->setKind(MScoreEvent::kGrouping);
            bare->setStart(0);
            part->getNode()->addEvent(bare);
        }
        Voice* staff = build();
        runRebuildPasses(*score, nullptr, score->shownStart, score->rangeEnd, true);
        Grouping* grouping = nullptr;
        std::vector<int32_t> heads;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            if (e->isKind(kElGrouping))
                grouping = static_cast<Grouping*>(e);
            if (e->isKind(kElChord) && (static_cast<Chord*>(e)->chordFlags & Chord::kBeamGroupHead))
                heads.push_back(e->time);
        }
        EXPECT_EQ(heads, c.heads) << listing(staff);
        if (!c.event) {
            EXPECT_EQ(grouping, nullptr);
            continue;
        }
        ASSERT_NE(grouping, nullptr) << listing(staff);
        EXPECT_EQ(grouping->time, 0);
        EXPECT_TRUE(grouping->hasEvent());
        EXPECT_EQ(grouping->value, c.length);
        EXPECT_EQ(grouping->mode, c.record ? 2 : 0);
    }
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A text score event stands at its tick as a free text; a text record attached to a note
// stands voice-bound right after its note, at the note's start; any other attached record
// makes no element.
TEST_F(ScoreBuilding, TextEventsAndANotesTextRecordsBecomeTextElements)
{
    open({{0, 480, 72}, {480, 480, 74}, {960, 480, 76}}, 1920);
    MEvent* noteAt480 = nullptr;
    MEvent* noteAt0 = nullptr;
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i) {
        MEvent* e = part->getNode()->getEvent(i);
        if (e->isTypeOf("MMidiNote") && e->getStart() == 480)
            noteAt480 = e;
        if (e->isTypeOf("MMidiNote") && e->getStart() == 0)
            noteAt0 = e;
    }
    ASSERT_TRUE(noteAt480 && noteAt0);
    auto* lyric = new ScTextAttrib();
    setScoreAttributes(noteAt480, lyric);
    lyric->release();
    auto* other = new ScLongValue(1, 0);
    setScoreAttributes(noteAt0, other);
    other->release();
    auto* freeText = new ScTextAttrib();
    markEvent(part, MScoreEvent::kText, 1200, 0, freeText);

    Voice* staff = build({0, 4, 4}, 1);
    std::vector<ScTextEl*> texts;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
        EXPECT_EQ(e->isKind(kElScTextEl), dynamic_cast<ScTextEl*>(e) != nullptr);
        if (e->isKind(kElScTextEl))
            texts.push_back(static_cast<ScTextEl*>(e));
    }
    ASSERT_EQ(texts.size(), 2u);
    ScTextEl* sung = texts[0];
    EXPECT_EQ(sung->time, 480);
    EXPECT_TRUE(sung->isLyric());
    EXPECT_EQ(sung->textRecord(), lyric);
    // After its note in the voice.
    El* before = sung->prev;
    while (before && before->isKindOf(kElScTextEl))
        before = before->prev;
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->getKind(), kElNote);
    EXPECT_EQ(static_cast<Note*>(before)->pitch(), 74);
    ScTextEl* shown = texts[1];
    EXPECT_EQ(shown->time, 1200);
    EXPECT_FALSE(shown->isLyric());
    EXPECT_EQ(shown->textRecord(), freeText);
    EXPECT_EQ(shown->getStaff(), staff);
    // A text with no record to read answers none.
    ScTextEl bare;
    EXPECT_EQ(bare.textRecord(), nullptr);
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The style settings' bit 0x40 forbids dotted values below a dotted eighth: a dotted
// sixteenth is then written as tied plain values; a dotted eighth stays whole either way.
TEST_F(ScoreBuilding, NoteChordsTakeDoubleDotsAndTheShortDottedBitCutsOnlyDottedRests)
{
    struct Case {
        // A note of `length` from 0, or with `rest` a rest of `length` from 0 before a note.
        int32_t length;
        bool rest;
        uint16_t style;
        bool whole;
    };
    const Case cases[] = {
        {180, false, 0, true},  {180, false, 0x40, true}, {840, false, 0, true},  {840, false, 0x40, true},
        {180, true, 0, true},   {180, true, 0x40, false}, {180, true, 0x3F, true}, {360, true, 0x40, true},
        {840, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.rest ? " rest" : " note") + " style " + std::to_string(c.style));
        freshTrack();
        if (c.rest)
            open({{c.length, 1920 - c.length, 72}}, 1920);
        else
            open({{0, c.length, 72}}, 1920);
        setQuantize(15, 15, 0);
        frame.style = c.style;
        Voice* staff = build();
        std::vector<int32_t> lengths;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElChord && e->time < c.length && !static_cast<Chord*>(e)->isPlaceholder() &&
                ((static_cast<Chord*>(e)->chordFlags & Chord::kNoteChord) != 0) != c.rest)
                lengths.push_back(static_cast<Chord*>(e)->duration);
        int32_t sum = 0;
        for (int32_t l : lengths)
            sum += l;
        EXPECT_EQ(sum, c.length);
        if (c.whole)
            EXPECT_EQ(lengths, std::vector<int32_t>{c.length});
        else
            EXPECT_GT(lengths.size(), 1u);
        frame.style = 0;
    }
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::test
