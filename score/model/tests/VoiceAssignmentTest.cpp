// A header's voice from its staff settings, its shortcuts to track and parts, and the pitch at
// a position of its staff.

#include "midi/data/MMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "score/data/ScAttribCommands.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Quantize.h"
#include "score/data/ScMarkRecords.h"
#include "score/model/Score.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lumetra::test {
namespace {

constexpr int32_t kBar = 1920;

class ScoreVoices : public ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        track = addTrack("Piano");
        first = addPart(track, 0, 2 * kBar);
        second = addPart(track, 4 * kBar, 2 * kBar);
        open({contextOf(track, first), contextOf(track, second)});
        score = new Score(&frame, context);
        score->zoomNum = 1;
        score->zoomDen = 1;
        header = appendStaff(*score, 0, 0, 6 * kBar);
        header->stepHeight = 10;
    }
    void TearDown() override
    {
        score->release();
        ScoreProject::TearDown();
    }
    void perform(MSetStaffParam* command)
    {
        ASSERT_NE(command, nullptr);
        command->execute();
        command->release();
    }
    ScoreStaffAccess staff() const { return ScoreStaffAccess(context, 0); }
    void setVoices(std::initializer_list<std::pair<int, std::pair<int8_t, uint8_t>>> used, int16_t split = 0)
    {
        Polyphonic p;
        for (auto& v : p.voices)
            v = {};
        for (const auto& [index, entry] : used)
            p.voices[index] = {entry.first, entry.second};
        p.on = used.size() > 0 ? 1 : 0;
        p.splitNote = split;
        perform(staff().setPolyphonic(p));
    }

    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* first = nullptr;
    MMidiPartEvent* second = nullptr;
    Score* score = nullptr;
    Voice* header = nullptr;
};

TEST_F(ScoreVoices, APolyphonicStaffsHeadersTakeItsUsedVoicesInOrder)
{
    struct Case {
        std::initializer_list<std::pair<int, std::pair<int8_t, uint8_t>>> voices;
        int16_t n;
        int8_t channel, voice;
        uint8_t flags;
    } cases[] = {
        // Voices 0 and 2 share the upper half: the first is the pair's upper voice, the other
        // a further voice.
        {{{0, {1, 0x00}}, {2, {2, 0x00}}}, 0, 1, 0, kVoicePairUpper},
        {{{0, {1, 0x00}}, {2, {2, 0x00}}}, 1, 2, 2, kVoiceFurther},
        // One voice in each half: neither flag.
        {{{0, {1, 0x00}}, {4, {2, 0x00}}}, 0, 1, 0, 0},
        {{{0, {1, 0x00}}, {4, {2, 0x00}}}, 1, 2, 4, 0},
        // The voice byte's bits.
        {{{3, {5, 0x80}}}, 0, 5, 3, kVoiceOwnStems},
        {{{3, {5, 0x40}}}, 0, 5, 3, kVoiceStemsUp},
        {{{3, {5, 0xC0}}}, 0, 5, 3, 0}, // stem mode 3 means nothing
        {{{3, {5, 0x20}}}, 0, 5, 3, kVoiceShowsRests},
        {{{3, {5, 0x02}}}, 0, 5, 3, kVoiceSharesRests},
        {{{3, {5, 0x01}}}, 0, 5, 3, kVoiceCue},
        {{{3, {5, 0x04}}}, 0, 5, 3, kVoiceHidesBarRests},
        {{{5, {0, 0xA7}}, {6, {9, 0}}, {7, {3, 0}}}, 0, 0, 5,
         kVoiceOwnStems | kVoiceShowsRests | kVoiceSharesRests | kVoiceCue | kVoiceHidesBarRests | kVoicePairUpper},
        {{{5, {0, 0xA7}}, {6, {9, 0}}, {7, {3, 0}}}, 2, 3, 7, kVoiceFurther},
    };
    for (const Case& c : cases) {
        setVoices(c.voices);
        header->transpose = 9;
        EXPECT_EQ(assignVoice(header, c.n), 0);
        EXPECT_EQ(header->channel, c.channel) << int(c.n);
        EXPECT_EQ(header->voiceIndex, c.voice) << int(c.n);
        EXPECT_EQ(header->voiceFlags, c.flags) << int(c.n) << " " << int(c.voice);
        EXPECT_EQ(header->transpose, 0);
    }
    EXPECT_EQ(voiceCountOf(*header), 3);
    EXPECT_EQ(staffCountOf(*header), 1);
    setVoices({{0, {1, 0}}, {4, {2, 0}}});
    EXPECT_EQ(staffCountOf(*header), 2);
    EXPECT_EQ(midiChannelOf(*header), header->channel);
}

TEST_F(ScoreVoices, ASplitStaffsHeadersTakeVoicesZeroAndFourOnEveryChannel)
{
    setVoices({}, 60);
    Voice* lower = appendStaff(*score, 0, 0, 6 * kBar);
    header->flags |= Voice::kMainHeader;
    StaffInstrumentAttrib transposing;
    transposing.transpose = 200; // a signed byte: -56
    perform(staff().setInstrument(transposing));
    EXPECT_EQ(assignVoice(header, 0), -56);
    EXPECT_EQ(assignVoice(lower, 1), -56);
    for (Voice* h : {header, lower}) {
        EXPECT_EQ(h->channel, -1);
        EXPECT_EQ(h->voiceFlags, kVoiceOwnStems | kVoiceShowsRests);
        EXPECT_EQ(h->transpose, -56);
    }
    EXPECT_EQ(header->voiceIndex, 0);
    EXPECT_EQ(lower->voiceIndex, 4);
    EXPECT_EQ(voiceCountOf(*header), 2);
    EXPECT_EQ(staffCountOf(*header), 2);
    // Without a split, one voice on one staff; a second row made all the same (its count
    // set for the track) is still the lower staff, never a copy of the upper one.
    setVoices({}, 0);
    assignVoice(header, 0);
    assignVoice(lower, 1);
    EXPECT_EQ(header->voiceIndex, 0);
    EXPECT_EQ(lower->voiceIndex, 4);
    EXPECT_EQ(voiceCountOf(*header), 1);
}

TEST_F(ScoreVoices, TheScoresStavesTakeTheirVoicesFromTheirTracksSettings)
{
    struct Row {
        int8_t channel;
        int8_t voice;
        uint8_t flags;
        int16_t slot;
    };
    struct Case {
        const char* what;
        std::function<void()> settings;
        int16_t forcedRows; // 0: as the settings say
        std::vector<Row> rows;
    };
    const uint8_t plain = kVoiceOwnStems | kVoiceShowsRests;
    const Case cases[] = {
        {"one voice", [&] { setVoices({}, 0); }, 0, {{-1, 0, plain, 0}}},
        {"split at 60", [&] { setVoices({}, 60); }, 0, {{-1, 0, plain, 0}, {-1, 4, plain, 1}}},
        {"split at 1", [&] { setVoices({}, 1); }, 0, {{-1, 0, plain, 0}, {-1, 4, plain, 1}}},
        // Two rows without a split note: the second is still the lower staff.
        {"two rows, no split", [&] { setVoices({}, 0); }, 2, {{-1, 0, plain, 0}, {-1, 4, plain, 1}}},
        {"one row of a split", [&] { setVoices({}, 60); }, 1, {{-1, 0, plain, 0}}},
        // A polyphonic staff has a header a used voice: a further voice of a half shares its
        // staff's slot; voices of the lower half make a lower staff.
        {"voices 0 and 2", [&] { setVoices({{0, {1, 0x20}}, {2, {2, 0}}}); }, 0,
         {{1, 0, kVoiceShowsRests | kVoicePairUpper, 0}, {2, 2, kVoiceFurther, 0}}},
        {"voices 0, 1, 4 and 5", [&] { setVoices({{0, {0, 0}}, {1, {1, 0}}, {4, {2, 0}}, {5, {3, 0}}}); }, 0,
         {{0, 0, kVoicePairUpper, 0}, {1, 1, kVoiceFurther, 0}, {2, 4, kVoicePairUpper, 1}, {3, 5, kVoiceFurther, 1}}},
        // Voices of the lower half alone are one staff.
        {"voice 6 alone", [&] { setVoices({{6, {9, 0}}}); }, 0, {{9, 6, 0, 0}}},
    };
    for (const Case& c : cases) {
        c.settings();
        score->setStavesOfTrack(0, c.forcedRows);
        score->init(0);
        Voice* staff = score->createStaves(0);
        for (const Row& row : c.rows) {
            ASSERT_NE(staff, nullptr) << c.what;
            EXPECT_EQ(staff->channel, row.channel) << c.what;
            EXPECT_EQ(staff->voiceIndex, row.voice) << c.what;
            EXPECT_EQ(staff->voiceFlags, row.flags) << c.what;
            EXPECT_EQ(staff->verticalSlot, row.slot) << c.what;
            staff = staff->nextStaff;
        }
        EXPECT_EQ(staff, nullptr) << c.what;
    }
}

TEST_F(ScoreVoices, TheTracksPartsAndRange)
{
    struct Case {
        int32_t tick;
        MMidiPartEvent* part;
        int32_t start;
    } cases[] = {
        {0, first, 0}, {2 * kBar - 1, first, 0}, {2 * kBar, second, 4 * kBar}, // in the gap: the last
        {4 * kBar, second, 4 * kBar}, {9 * kBar, second, 4 * kBar},
    };
    for (const Case& c : cases) {
        int32_t start = -1;
        MContext* part = partAt(*header, c.tick, start);
        ASSERT_NE(part, nullptr) << c.tick;
        EXPECT_EQ(part->getEvent(), c.part) << c.tick;
        EXPECT_EQ(start, c.start) << c.tick;
    }
    EXPECT_EQ(clampToTrackRange(*header, -5), 0);
    EXPECT_EQ(clampToTrackRange(*header, 6 * kBar - 1), 6 * kBar - 1);
    EXPECT_EQ(clampToTrackRange(*header, 6 * kBar), 6 * kBar - 1);
    EXPECT_EQ(trackOf(*header), track->getTrack());
    // Without polyphonic voices the channel is the MIDI track's.
    auto* midiTrack = dynamic_cast<MMidiTrack*>(track->getTrack());
    ASSERT_NE(midiTrack, nullptr);
    midiTrack->setMidiChannel(9);
    header->channel = 3;
    EXPECT_EQ(midiChannelOf(*header), 9);
    setVoices({{0, {4, 0}}});
    EXPECT_EQ(midiChannelOf(*header), 3);
}

TEST_F(ScoreVoices, NotesThatAllBelongToAVoiceNeedNoCorrection)
{
    MEvent* note = addNote(first, 0, 480);
    ScEventRef(note, parts[0]).setSelected(true);
    // The note's channel 1 (0) is voice 3's.
    setVoices({{0, {1, 0}}, {2, {0, 0}}});
    EXPECT_EQ(checkVoices(header, false, false), 0);
    EXPECT_TRUE(ScEventRef(note, parts[0]).isSelected());
    EXPECT_EQ(checkVoices(header, true, true), 1);
    EXPECT_FALSE(ScEventRef(note, parts[0]).isSelected());
    StaffDrumAttrib drums;
    drums.flags = 1;
    perform(staff().setDrum(drums));
    EXPECT_EQ(checkVoices(header, true, false), 0);
    EXPECT_TRUE(frame.commandNames.empty());
}

// Notes on a channel that no voice has are offered, once, for the first used voice's channel:
// "Correct" moves each as an undoable command, "Ignore" leaves them all.
TEST_F(ScoreVoices, NotesOfNoVoiceTakeTheFirstVoicesChannelWhenTheUserAgrees)
{
    CountingEditHelper helper;
    score->helper = &helper;
    MEvent* inVoice = addNote(first, 0, 480);
    MEvent* strays[] = {addNote(first, 480, 480), addNote(second, 4 * kBar, 480)};
    for (MEvent* stray : strays)
        static_cast<MMidiNote*>(stray)->setChannel(5);
    setVoices({{1, {2, 0}}, {3, {0, 0}}});
    frame.commandNames.clear();
    EXPECT_EQ(checkVoices(header, false, false), -1);
    EXPECT_EQ(helper.voiceQuestions, 1);
    EXPECT_TRUE(frame.commandNames.empty());
    for (MEvent* stray : strays)
        EXPECT_EQ(static_cast<MMidiNote*>(stray)->getChannel(), 5);

    helper.correctsVoices = true;
    EXPECT_EQ(checkVoices(header, false, false), 1);
    EXPECT_EQ(helper.voiceQuestions, 2) << "asked once for both notes";
    EXPECT_EQ(frame.commandNames.size(), 2u);
    for (MEvent* stray : strays) {
        EXPECT_EQ(static_cast<MMidiNote*>(stray)->getChannel(), 2) << "voice 2's, the first used";
        EXPECT_TRUE(ScEventRef(stray, parts[0]).isSelected());
    }
    EXPECT_EQ(static_cast<MMidiNote*>(inVoice)->getChannel(), 0);
    EXPECT_EQ(checkVoices(header, false, false), 0) << "nothing left to correct";
    EXPECT_EQ(helper.voiceQuestions, 2);
    score->helper = nullptr;
}

TEST_F(ScoreVoices, ThePitchAtAPositionOfTheStaff)
{
    // Treble clef, line distance 20 (steps of 10): the top line is F5. Device y converts with
    // the rounding of score drawing (rounded down, above the top line as below it), so y -30 is
    // staff y -30.
    struct Case {
        int16_t clef, key, y, modifiers;
        int32_t setup;
        int32_t pitch;
    } cases[] = {
        {0, 0, 0, 0, 0, 77},
        {0, 0, 4, 0, 0, 77},   {0, 0, 5, 0, 0, 76},  {0, 0, 6, 0, 0, 76}, // the half-step rule at half a step
        {0, 0, 6, 0x08, 0, 77},                                           // off with the control key
        {0, 0, 6, 0, 0x0020, 77}, {0, 0, 6, 0x08, 0x0020, 76},            // turned around by the setup
        {0, 0, 10, 0, 0, 76},
        // Above the top line as below it: a point belongs to the step at or above it, the
        // lower half of the way to the next step down to the half step below (a hair above the
        // top line, y -1, is F#5, half a step above it still F#5, then G5's own half; without
        // half steps G5 from a hair above the line).
        {0, 0, -1, 0, 0, 78},  {0, 0, -2, 0, 0, 78},  {0, 0, -5, 0, 0, 78}, {0, 0, -6, 0, 0, 79},
        {0, 0, -10, 0, 0, 79}, {0, 0, -11, 0, 0, 80}, {0, 0, -1, 0x08, 0, 79}, {0, 0, -11, 0x08, 0, 81},
        {0, 0, 9, 0x08, 0, 77},
        {1, 0, 0, 0, 0, 57},                                              // bass clef: A3
        // Seven sharps: B is the next C; six leave B alone. Seven flats: C is the B below and F
        // is E; six leave F alone.
        {0, 7, -30, 0, 0, 84}, {0, 6, -30, 0, 0, 83},
        {0, 15, 30, 0, 0, 71}, {0, 15, 0, 0, 0, 76}, {0, 14, 0, 0, 0, 77},
        // The ends of the MIDI range.
        {0, 0, 450, 0, 0, 0},  {0, 0, 456, 0, 0, 0}, {0, 0, 460, 0, 0, 0},
        {0, 0, -280, 0, 0, 125}, {0, 0, -290, 0, 0, 127}, {0, 0, -296, 0, 0, 127}, {0, 0, -300, 0, 0, 127},
    };
    for (const Case& c : cases) {
        header->currentClef = c.clef;
        header->currentKey = c.key;
        frame.setupOptions = c.setup;
        EXPECT_EQ(pitchAt(header, c.y, 0, c.modifiers), c.pitch)
            << "clef " << c.clef << " key " << c.key << " y " << c.y << " mod " << c.modifiers;
    }
    frame.setupOptions = 0;
    header->currentClef = 0;
    header->currentKey = 0;
    // A clef change and a key in the staff hold from their ticks on.
    auto* change = new ChangeClef();
    change->kind = kClefBass;
    change->time = 960;
    change->insertInStaff(header, 960);
    EXPECT_EQ(pitchAt(header, 0, 959, 0), 77);
    EXPECT_EQ(pitchAt(header, 0, 960, 0), 57);
    // The display transposition comes off, within the MIDI range.
    header->transpose = 2;
    EXPECT_EQ(pitchAt(header, 0, 0, 0), 75);
    EXPECT_EQ(pitchAt(header, 460, 0, 0), 0);
    header->transpose = -2;
    EXPECT_EQ(pitchAt(header, -290, 0, 0), 127); // G9 up two would be 129
    EXPECT_EQ(pitchAt(header, -280, 0, 0), 127);
    EXPECT_EQ(pitchAt(header, -260, 0, 0), 124);
    // A drum staff keeps the half-step rule with the control key, and shows no transposition.
    StaffDrumAttrib drums;
    drums.flags = 1;
    perform(staff().setDrum(drums));
    EXPECT_EQ(pitchAt(header, 6, 0, 0x08), 76);
    EXPECT_EQ(pitchAt(header, 0, 0, 0), 77);
}

TEST_F(ScoreVoices, ThePitchOnATablatureStaffFollowsItsStrings)
{
    StaffInstrumentAttrib guitar; // strings 64 59 55 50 45 40
    guitar.flags = 1;
    perform(staff().setInstrument(guitar));
    StaffSizeAttrib six;
    six.numLines = 6;
    perform(staff().setSize(six));
    header->stepHeight = 12; // lines 24 apart
    struct Case {
        int16_t y;
        int32_t pitch;
    } cases[] = {
        {0, 64},   {48, 55},  {60, 52},  // the third line, halfway to the fourth: 50 + (12 × 5) / 24
        {24, 59},  {100, 44}, {120, 40}, // the bottom line itself
        {-11, 68}, {130, 36},            // above and below the lines, by half units
    };
    for (const Case& c : cases)
        EXPECT_EQ(pitchAt(header, c.y, 0, 0), c.pitch) << c.y;
    // A step height of 0 counts as 1, and a record of more lines than strings uses twelve.
    header->stepHeight = 0;
    EXPECT_EQ(tabPitchAt(header, 0), 64);
    six.numLines = 13;
    perform(staff().setSize(six));
    header->stepHeight = 12;
    const int32_t thirteen = tabPitchAt(header, 300);
    six.numLines = 12;
    perform(staff().setSize(six));
    EXPECT_EQ(tabPitchAt(header, 300), thirteen);
    EXPECT_GE(thirteen, 0);
    // Four lines or fewer count from one line lower.
    six.numLines = 4;
    perform(staff().setSize(six));
    EXPECT_EQ(tabPitchAt(header, 24), 64);
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

TEST_F(ScoreVoices, AStaffStartReadsQuantizeClefAndKeyFromTheSettings)
{
    StaffKeyClefAttrib keyClef;
    keyClef.upperKey = 3;
    keyClef.upperClef = kClefAlto;
    keyClef.lowerKey = 11;
    keyClef.lowerClef = kClefBass;
    perform(staff().setKeyClef(keyClef));
    StaffInstrumentAttrib instrument;
    instrument.transpose = -12;
    perform(staff().setInstrument(instrument));
    StaffQuantizeAttrib quantize;
    quantize.quantize = {80, 120, 0x0001};
    perform(staff().setQuantize(quantize));
    Voice* lower = appendStaff(*score, 0, 0, 6 * kBar);
    lower->voiceIndex = 4;
    Voice* otherTrack = appendStaff(*score, 1, 0, 6 * kBar);
    otherTrack->currentKey = 5;
    staff().applyKeyAndClef(header);
    EXPECT_EQ(header->currentKey, 3);
    EXPECT_EQ(header->currentClef, kClefAlto);
    EXPECT_EQ(lower->currentKey, 11);
    EXPECT_EQ(lower->currentClef, kClefBass);
    EXPECT_EQ(otherTrack->currentKey, 5);
    // A key or clef event in force wins over the record.
    auto* event = new MMidiNote(60, 100);
    auto* record = new ScLongValue(kClefTenor, 0);
    setScoreAttributes(event, record);
    record->release();
    const ScEventRef clefEvent(event, parts[0]);
    staff().applyKeyAndClef(header, nullptr, nullptr, &clefEvent, nullptr);
    EXPECT_EQ(header->currentClef, kClefTenor);
    EXPECT_EQ(lower->currentClef, kClefBass);
    event->release();

    staff().applyKeyAndClef(header);
    makeStaffStart(header);
    std::vector<int16_t> kinds;
    for (El* e = header->next; e && !e->isListEnd(); e = e->next)
        kinds.push_back(e->getKind());
    EXPECT_EQ(kinds, (std::vector<int16_t>{kElQuantize, kElClef, kElKey}));
    const auto* q = static_cast<Quantize*>(header->next);
    // A triplet note value with a straight rest value three times below it: two thirds.
    EXPECT_EQ(q->noteValue, 80);
    EXPECT_EQ(q->restValue, 80);
    EXPECT_EQ(q->quantizeFlags, 0x0001);
    EXPECT_EQ(static_cast<Clef*>(header->next->next)->kind, kClefAlto);
    EXPECT_EQ(static_cast<Key*>(header->next->next->next)->key, 3);
    EXPECT_EQ(header->transpose, -12);
}

TEST_F(ScoreVoices, TheQuantizesRestValueFollowsItsNoteValue)
{
    struct Case {
        int16_t notes, rests;
        int32_t noteValue;
        int16_t expectNote, expectRest;
    } cases[] = {
        {120, 120, 0, 120, 120},
        {80, 120, 0, 80, 80},     // triplet notes, straight rests: two thirds
        {80, 240, 0, 80, 240},    // 3 × 80 is not above 240
        {80, 239, 0, 80, 159},    // one below: it is
        {120, 80, 0, 120, 120},   // straight notes, triplet rests: three halves
        {120, 120, 160, 160, 80}, // a given note value replaces the staff's
        {120, 120, -1, 120, 120},
        {160, 240, 0, 160, 160},  // a sixteenth triplet's rests
        {240, 320, 0, 240, 480},
        {480, 240, 0, 480, 240},  // both straight: kept
    };
    for (const Case& c : cases) {
        StaffQuantizeAttrib quantize;
        quantize.quantize = {c.notes, c.rests, 0x400F};
        perform(staff().setQuantize(quantize));
        Quantize element;
        applyStaffQuantize(&element, c.noteValue, header);
        EXPECT_EQ(element.noteValue, c.expectNote) << c.notes << " " << c.rests << " " << c.noteValue;
        EXPECT_EQ(element.restValue, c.expectRest) << c.notes << " " << c.rests << " " << c.noteValue;
    }
}

} // namespace
} // namespace lumetra::test
