// The score's link to project events, on the parts of a project imported from a MIDI file:
// tick conversions, selection, the note flag word, display options, split staves and the
// record commands.

#include "midi/data/MMidiEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MCommand.h"
#include "foundation/containers/CmContainer.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/StaffSettings.h"
#include "score/model/ScEventRef.h"
#include "score/model/Voice.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Score.h"
#include "score/model/tests/ImportedProject.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {
namespace {

// Checks ScEventRef, a light handle that pairs an event with the part context it is seen through
// and, optionally, with a record attached to the event. The base fixture supplies the project, and
// the tests pick a note by part and index, wrap it together with a context and compare the
// handle's answers with a table of expected values. The handles are often const although the calls
// change the note, because the state lives in the event or its record. Commands, records and score
// events made here are reference counted, and each test drops its own reference once it has
// finished with them.
class ScEventRefTest : public ImportedScore {
protected:
    // The n-th event of a part context.
    MEvent* eventOf(size_t part, int32_t index) { return parts[part]->getNode()->getEvent(index); }
    // A frame of the part that passes positions through as ticks.
    MContext* unconverted(size_t part)
    {
        // Works on a copy, so that switching the conversion off leaves parts[part] converting for
        // the other rows of the same table.
        auto* copy = new MContext(*parts[part]);
        copy->setConvertsTicks(false);
        // The list holds the creating reference; a caller uses the returned context without
        // releasing it.
        made.push_back(copy);
        return copy;
    }
    void TearDown() override
    {
        // The copies go before the base class takes down its own state.
        for (MContext* c : made)
            c->release();
        ImportedScore::TearDown();
    }
    std::vector<MContext*> made;
};

TEST_F(ScEventRefTest, TicksAndLocalPositionsConvertThroughThePartsFrame)
{
    // Part 2 of the piano begins at bar 9 (tick 13440), so its local positions start there.
    struct Case {
        bool converts;
        int32_t ticks;
        // With conversion on this is ticks minus 13440, and a tick before the part gives a
        // negative position instead of stopping at 0: 13439 becomes -1.
        double local;    // ticksToLocal(ticks)
        double back;     // a local position ...
        // The fraction is dropped towards zero, not rounded or floored: 13440 + 479.9 = 13919.9
        // gives 13919, and without conversion -959.9 gives -959 and -0.5 gives 0.
        int32_t backTicks; // ... and localToTicks of it
    } cases[] = {
        {false, 960, 960.0, 959.9, 959},
        {false, 0, 0.0, -0.5, 0},
        {false, -960, -960.0, -959.9, -959},
        {true, 13440, 0.0, 479.9, 13919},
        {true, 13920, 480.0, 480.0, 13920},
        {true, 13439, -1.0, 480.1, 13920},
    };
    for (const Case& c : cases) {
        MContext* context = c.converts ? parts[1] : unconverted(1);
        EXPECT_NEAR(ticksToLocal(c.ticks, context), c.local, 1e-6) << c.ticks;
        EXPECT_EQ(localToTicks(c.back, context), c.backTicks) << c.back;
    }
    EXPECT_EQ(ticksToLocal(480, nullptr), 480.0) << "no context passes ticks through";
}

// The length has to equal the difference of the two converted ends, as in 19100 - 18720 = 380. The
// tempo change at 13600 falls between 13440 and 13920, so a length that depended on the tempo
// would show up in the second row.
TEST_F(ScEventRefTest, StartLengthAndEndComeFromTheConvertedEnds)
{
    // A slower tempo from inside the first note changes no tick of it.
    root->getTempoTrack()->setTempo(13600.0, 60.0f, 0);
    struct Case {
        size_t part;
        int32_t index;
        int32_t start, length, end;
    } cases[] = {{0, 0, 0, 480, 480}, {1, 0, 13440, 480, 13920}, {1, 1, 18720, 380, 19100}, {2, 0, 1920, 480, 2400}};
    for (const Case& c : cases) {
        const ScEventRef ref(eventOf(c.part, c.index), parts[c.part]);
        EXPECT_EQ(ref.getStartTicks(), c.start) << c.part << "/" << c.index;
        EXPECT_EQ(ref.getLengthTicks(), c.length) << c.part << "/" << c.index;
        EXPECT_EQ(ref.getEndTicks(), c.end) << c.part << "/" << c.index;
    }
}

// The comparison is not symmetric. A right-hand side without a context matches the event in
// whatever context the left one has, while a right-hand side with a context demands that very
// context, so swapping the operands can change the answer.
TEST_F(ScEventRefTest, EqualityAsksForTheSameContextOnlyWhenTheOtherHasOne)
{
    MEvent* note = eventOf(1, 0);
    const ScEventRef inPart(note, parts[1]);
    const ScEventRef inOther(note, parts[0]);
    const ScEventRef bare(note, nullptr);
    auto* record = new ScCoordAttrib;
    ScEventRef attached(note, parts[1]);
    attached.setAttached(record);
    // The test's reference goes at once; the comparisons and the copy below rely on the handle
    // keeping the record alive by itself.
    record->release();
    EXPECT_TRUE(inPart == bare);
    EXPECT_FALSE(bare == inPart);
    EXPECT_FALSE(inPart == inOther);
    EXPECT_FALSE(attached == inPart) << "an attached record is another thing than its note";
    const ScEventRef copy(attached);
    EXPECT_TRUE(copy == attached);
}

TEST_F(ScEventRefTest, SelectionChangesOnlyWhatDiffersAndKeepsARecordsOtherBits)
{
    MEvent* note = eventOf(0, 0);
    const ScEventRef ref(note, parts[0]);
    // The return value says whether the state changed, not whether the note is selected, so
    // repeating a call gives false.
    EXPECT_TRUE(ref.setSelected(true));
    EXPECT_TRUE(note->isSelected());
    EXPECT_FALSE(ref.setSelected(true)) << "already selected";
    EXPECT_TRUE(ref.setSelected(false));
    EXPECT_FALSE(ref.setSelected(false));

    auto* record = new ScCoordAttrib;
    // Bit 0 is the selection and bit 2 stands for unrelated state: deselecting must turn 0x5 into
    // 0x4, and selecting again must give 0x5.
    record->attribFlags = 0x5;
    ScEventRef attached(note, parts[0]);
    attached.setAttached(record);
    // The note itself was deselected above, so a true here can come only from the record's bit 0.
    EXPECT_TRUE(attached.isSelected());
    EXPECT_TRUE(attached.setSelected(false));
    EXPECT_EQ(record->attribFlags, 0x4);
    EXPECT_FALSE(note->isSelected()) << "the record's selection is not the note's";
    EXPECT_TRUE(attached.setSelected(true));
    EXPECT_EQ(record->attribFlags, 0x5);
    record->release();
}

// Setting ors the mask into the low 32 bits and clearing removes it from them, for example 6
// without 4 leaves 2. A result of 0 removes the attribute instead of storing a zero, and clearing
// a bit when there is no attribute does not create one.
TEST_F(ScEventRefTest, TheFlagWordWorksOnItsLowWordAndGoesAtZero)
{
    constexpr uint32_t id = ScEventRef::kFlagWordId;
    struct Case {
        bool present;
        int64_t word;
        int32_t mask;
        bool on;
        bool after;      // attribute present afterwards
        int64_t result;  // its value
    } cases[] = {
        {false, 0, 4, true, true, 4},
        {true, 4, 4, false, false, 0},
        {true, 6, 4, false, true, 2},
        {true, 2, 4, true, true, 6},
        // The high word is dropped: clearing the low bits leaves nothing.
        {true, 0x100000004LL, 4, false, false, 0},
        // Bit 31 comes back sign-extended.
        {false, 0, INT32_MIN, true, true, int64_t(INT32_MIN)},
        {false, 0, 4, false, false, 0},
    };
    MEvent* note = eventOf(1, 1);
    const ScEventRef ref(note, parts[1]);
    for (const Case& c : cases) {
        // Starts each row from its own stated condition, not from what the row before left on the
        // note.
        note->getAttributes().remove(id);
        if (c.present)
            note->getAttributes().setInt64(id, c.word);
        ref.setFlag(c.mask, c.on);
        // Preset to 0, the result expected in the rows where the attribute is gone afterwards.
        int64_t word = 0;
        EXPECT_EQ(note->getAttributes().getInt64(id, word), c.after) << c.word << " " << c.mask;
        EXPECT_EQ(word, c.result) << c.word << " " << c.mask;
    }
    note->getAttributes().setInt64(id, int64_t(INT32_MIN));
    EXPECT_TRUE(ref.getFlags(INT32_MIN));
    // A mask matches when at least one of its bits is set: the word holds bit 31 alone, yet the
    // mask with all bits set still answers true.
    EXPECT_TRUE(ref.getFlags(-1));
    EXPECT_FALSE(ref.getFlags(1));
    note->getAttributes().remove(id);
    EXPECT_FALSE(ref.getFlags(-1)) << "absent is 0";
}

TEST_F(ScEventRefTest, DisplayOptionsLoadTheirDefaultsAndTheMutedStateAndStoreUndoably)
{
    MEvent* note = eventOf(0, 0);
    // Has to come before the view is built, since the view takes flags[3] from the event while it
    // loads.
    note->setFlag(MEvent::kMuted, true);
    const ScEventRef ref(note, parts[0]);
    ScNoteAttribView view(ref);
    // The note has no stored record yet, so this is the default value.
    EXPECT_EQ(view.fields.values[1], 99);
    EXPECT_TRUE(view.fields.flags[3]);
    EXPECT_FALSE(ref.getFlag0());

    view.fields.flags[0] = true;
    view.fields.flags[3] = false; // not kept: the event's muted state wins on load
    view.fields.displayLength = 720;
    // Only builds the command; the note keeps its old state until execute runs.
    MSetShared* store = storeNoteAttrib(view);
    ASSERT_NE(store, nullptr);
    store->execute();
    EXPECT_TRUE(ref.getFlag0());
    EXPECT_FALSE(ref.getFlag1());
    // A fresh view reads back what was stored, whereas the edited one would just repeat its own
    // fields.
    const ScNoteAttribView stored(ref);
    EXPECT_EQ(stored.fields.displayLength, 720);
    EXPECT_TRUE(stored.fields.flags[3]);
    EXPECT_NE(stored, ScNoteAttribView(ScEventRef(eventOf(1, 0), parts[1])));
    store->undo();
    // Undo takes the whole attribute away again instead of leaving a record filled with defaults,
    // and the next view therefore shows a length of 0.
    EXPECT_EQ(ref.getAttribute(ScNoteAttrib::kAttributeId), nullptr);
    EXPECT_EQ(ScNoteAttribView(ref).fields.displayLength, 0);
    store->release();
    note->setFlag(MEvent::kMuted, false);
}

// A note goes to the lower staff when the split key is above 0 and the note's key is strictly
// below it; voice offset 4 is where the lower staff's voices begin. With split 60, key 59 goes
// down and 60 stays. A split of 0 or -1 means no split, while 1 still sends key 0 down.
TEST_F(ScEventRefTest, ASplitKeySendsLowerNotesToTheLowerStaffWithTheVoiceOffset)
{
    struct Case {
        int16_t split;
        uint8_t key;
        int16_t staff, offset;
    } cases[] = {{60, 59, 1, 4}, {60, 60, 0, 0}, {60, 61, 0, 0}, {0, 59, 0, 0}, {0, 0, 0, 0}, {-1, 10, 0, 0}, {1, 0, 1, 4}};
    auto* note = static_cast<MMidiNote*>(eventOf(0, 0));
    const ScEventRef ref(note, parts[0]);
    for (const Case& c : cases) {
        Polyphonic settings;
        settings.splitNote = c.split;
        note->setData1(c.key);
        EXPECT_EQ(ref.getSplitStaff(settings), c.staff) << c.split << "/" << int(c.key);
        EXPECT_EQ(ref.getSplitVoiceOffset(settings), c.offset) << c.split << "/" << int(c.key);
    }
    auto* text = new MScoreEvent;
    const ScEventRef score(text, parts[0]);
    Polyphonic settings;
    // The highest split key would send nearly any note down, so staff 0 shows that an event
    // without a pitch is left out of the comparison; its pitch of -1 must not count as a low key.
    settings.splitNote = 127;
    EXPECT_EQ(score.getSplitStaff(settings), 0);
    EXPECT_EQ(score.getPitch(), -1);
    uint8_t bytes[4] = {};
    EXPECT_FALSE(score.getMidiBytes(bytes));
    text->release();
    // The table left key 0 on the note, and the bytes below are expected to carry 60.
    note->setData1(60);
    ASSERT_TRUE(ref.getMidiBytes(bytes));
    // A note-on status byte has the channel in its low four bits, counted from 0: 0x90 is channel
    // 1 and 0x91 channel 2.
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[1], 60);
    EXPECT_EQ(ScEventRef(eventOf(2, 0), parts[2]).getMidiBytes(bytes) ? bytes[0] : 0, 0x91) << "the bass plays on channel 2";
}

TEST_F(ScEventRefTest, AReferenceFindsTheStaffOfItsTrackAndItsLowerStaffBelowTheSplitKey)
{
    Score score(&frame, context);
    score.init(0);
    score.createStaves(0);
    std::vector<Voice*> staves;
    for (Voice* v = score.firstStaff; v; v = v->nextStaff)
        staves.push_back(v);
    // Four parts give three staves because the piano's two parts share one track.
    ASSERT_EQ(staves.size(), 3u);
    // Piano 60 (its first part), bass 36, strings 48: each part's first note.
    ASSERT_EQ(parts.size(), 4u);
    const ScEventRef piano(eventOf(0, 0), parts[0]), bass(eventOf(2, 0), parts[2]), strings(eventOf(3, 0), parts[3]);
    EXPECT_EQ(piano.findStaff(score.firstStaff), staves[0]);
    EXPECT_EQ(bass.findStaff(score.firstStaff), staves[1]);
    EXPECT_EQ(strings.findStaff(score.firstStaff), staves[2]);
    EXPECT_EQ(piano.findStaff(staves[1]), nullptr) << "the walk starts where it is told";
    EXPECT_EQ(ScEventRef().findStaff(score.firstStaff), nullptr);

    // A split key above the bass note moves it one staff down; at the note it stays.
    for (int16_t split : {37, 36}) {
        Polyphonic settings;
        settings.setMode(Polyphonic::kSplit);
        settings.splitNote = split;
        MSetStaffParam* set = ScoreStaffAccess(*staves[1]).setPolyphonic(settings);
        ASSERT_NE(set, nullptr);
        set->execute();
        // The setting is read at the time of the call and the staves are not created again, so one
        // staff down from the bass is simply the next one in the list, here the strings' staff.
        EXPECT_EQ(bass.findStaff(score.firstStaff), split > 36 ? staves[2] : staves[1]) << split;
        // Takes the split off again, so that the second round starts from the same staff settings
        // as the first.
        set->undo();
        set->release();
    }
}

TEST_F(ScEventRefTest, APolyphonicStaffGivesANoteTheVoiceOfItsChannelOrOfItsSideOfTheSplitKey)
{
    // Voices by entry: the used ones in order are the staff's headers 0, 1, 2 ...
    using Voices = std::vector<std::pair<int, int8_t>>;
    // Each pair is a voice's index from 0 to 7 and its channel; indexes from 4 on belong to the
    // lower staff.
    const Voices upperPair = {{0, 0}, {1, 1}};
    const Voices fourVoices = {{0, 0}, {1, 1}, {4, 2}, {5, 3}};
    const Voices lowerOnly = {{5, 4}};
    struct Case {
        const char* what;
        Voices voices;
        int16_t split;
        uint8_t channel, key;
        // Counts used voices and is not the voice index: with voices 0, 1, 4 and 5 in use, voice 4
        // has slot 2, and voice 5 on its own has slot 0. A value of -1 means that no voice takes
        // the note.
        int16_t slot;
    } cases[] = {
        // By channel: the first voice with the note's channel; none has it: no voice.
        {"channel 1", upperPair, 0, 0, 40, 0},
        {"channel 2", upperPair, 0, 1, 90, 1},
        {"channel 3", upperPair, 0, 2, 60, -1},
        {"channel of voice 5", fourVoices, 0, 2, 60, 2},
        {"channel of voice 6", fourVoices, 0, 3, 60, 3},
        {"the one voice", lowerOnly, 0, 4, 60, 0},
        // By the split key: at it and above, the first voice; one below, the lower staff's
        // first voice, or the second voice of one staff; whatever the channel.
        {"split, at the key", upperPair, 60, 5, 60, 0},
        {"split, one above", upperPair, 60, 5, 61, 0},
        {"split, one below", upperPair, 60, 5, 59, 1},
        {"split, four voices", fourVoices, 60, 0, 59, 2},
        {"split, one voice", lowerOnly, 60, 4, 10, 0},
        {"split, key 1", upperPair, 1, 0, 0, 1},
        {"no voice used", {}, 60, 0, 10, -1},
    };
    auto* note = static_cast<MMidiNote*>(eventOf(0, 0));
    const ScEventRef ref(note, parts[0]);
    const uint8_t channel = note->getChannel(), key = note->getData1();
    for (const Case& c : cases) {
        Polyphonic settings;
        // A cleared entry counts as unused, which leaves just the row's voices in play; without
        // this the voices a new Polyphonic starts with would be counted too.
        for (auto& v : settings.voices)
            v = {};
        for (const auto& [index, voiceChannel] : c.voices)
            settings.voices[index].channel = voiceChannel;
        settings.on = 1;
        settings.splitNote = c.split;
        note->setChannel(c.channel);
        note->setData1(c.key);
        EXPECT_EQ(ref.getVoiceSlot(settings), c.slot) << c.what;
        // Not polyphonic: the split key alone, as before.
        settings.on = 0;
        // With the mode off the voices no longer matter, and the result falls back to 0 or 1 for
        // the staff.
        EXPECT_EQ(ref.getVoiceSlot(settings), ref.getSplitStaff(settings)) << c.what;
    }
    note->setChannel(channel);
    note->setData1(key);
    auto* text = new MScoreEvent;
    Polyphonic settings;
    settings.on = 1;
    // An event that is not a note gets the first slot, unlike a note without a matching voice,
    // which gets -1.
    EXPECT_EQ(ScEventRef(text, parts[0]).getVoiceSlot(settings), 0) << "not a note";
    text->release();
}

// With the mode off, voices 0 to 3 match whatever their attributes say. With it on, a voice must
// lie in that upper half and carry bit 0x10 as well. Indexes outside 0 to 7 give 0, so they have
// to be caught before the voices array is read.
TEST_F(ScEventRefTest, VoicesMatchTheUpperStaffUnlessPolyphonicModeLeavesThemOut)
{
    Polyphonic settings;
    for (auto& voice : settings.voices)
        voice.attributes = 0x20; // no bit 0x10
    settings.voices[2].attributes = 0x10;
    // Voice 6 has the bit but belongs to the lower half, so its row still expects 0.
    settings.voices[6].attributes = 0x10;
    struct Case {
        uint8_t on;
        int16_t voice, match;
    } cases[] = {{0, 0, 1}, {0, 3, 1}, {0, 4, 0}, {0, 7, 0}, {1, 0, 0}, {1, 2, 1}, {1, 6, 0}, {1, -1, 0}, {1, 8, 0}};
    for (const Case& c : cases) {
        settings.on = c.on;
        EXPECT_EQ(ScEventRef::voiceMatch(settings, c.voice), c.match) << int(c.on) << "/" << c.voice;
    }
}

// No command is made when there is nothing to set: a null result covers both a staff that is not
// polyphonic and a voice whose channel is -1. Callers have to check for it before executing.
TEST_F(ScEventRefTest, MovingANoteToAVoiceTakesTheVoicesChannelOnlyInPolyphonicMode)
{
    auto* note = static_cast<MMidiNote*>(eventOf(0, 0));
    const ScEventRef ref(note, parts[0]);
    Polyphonic settings;
    EXPECT_EQ(ref.makeSetChannelCommand(settings, 1), nullptr) << "not polyphonic";
    settings.on = 1;
    settings.voices[3].channel = -1;
    EXPECT_EQ(ref.makeSetChannelCommand(settings, 3), nullptr) << "unused voice";
    settings.voices[1].channel = 5;
    MSetChannelCommand* command = ref.makeSetChannelCommand(settings, 1);
    ASSERT_NE(command, nullptr);
    command->execute();
    EXPECT_EQ(note->getChannel(), 5);
    command->undo();
    EXPECT_EQ(note->getChannel(), 0);
    command->release();
}

TEST_F(ScEventRefTest, StoringARecordAddsItFirstAndReplacesItAfterwards)
{
    MEvent* note = eventOf(3, 0);
    ScEventRef ref(note, parts[3]);
    auto* record = new ScCoordAttrib(1.0f, 0, 0, 42, 2.0f);
    EXPECT_EQ(ref.makeReplaceDataCommand(record), nullptr) << "nothing to replace";
    MCommand* add = ref.makeStoreDataCommand(record);
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isA("MAddData")) << add->getClassName();
    EXPECT_FALSE(add->isA("MReplaceData"));
    add->execute();
    // Adding puts in the very object that was passed, not a copy.
    EXPECT_EQ(ref.getScoreData(ScCoordAttrib::kKind), record);
    // This also edits the stored record, as both are one object. The glyph alone therefore cannot
    // prove a replacement, which is why the pointers are compared below.
    record->glyph = 43;
    MCommand* replace = ref.makeStoreDataCommand(record);
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(replace->isA("MReplaceData")) << replace->getClassName();
    replace->execute();
    auto* now = dynamic_cast<ScCoordAttrib*>(ref.getScoreData(ScCoordAttrib::kKind));
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, record) << "a clone goes in";
    EXPECT_EQ(now->glyph, 43);
    // The commands are undone in reverse order: first the original object comes back, then it is
    // removed and the note has no record left. A kind of -1 asks for a record of whatever kind.
    replace->undo();
    EXPECT_EQ(ref.getScoreData(-1), record);
    add->undo();
    EXPECT_EQ(ref.getScoreData(-1), nullptr);
    replace->release();
    add->release();
    record->release();
}

TEST_F(ScEventRefTest, OnlyANoteWithRecordsGivesAnIteratorOverThem)
{
    MEvent* note = eventOf(0, 0);
    const ScEventRef ref(note, parts[0]);
    EXPECT_EQ(ref.newAttachedIterator(), nullptr) << "no collection";
    // Passing true creates the collection when the note has none, which gives the case of a
    // collection without records.
    scoreAttributesOf(note, true);
    EXPECT_EQ(ref.newAttachedIterator(), nullptr) << "an empty collection";
    auto* first = new ScCoordAttrib;
    auto* second = new ScCoordAttrib;
    setScoreAttributes(note, first);
    // Two records of the same kind are both kept, and the iterator returns them in the order they
    // were set.
    setScoreAttributes(note, second);
    CmIterator* it = ref.newAttachedIterator();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->next(), first);
    EXPECT_EQ(it->next(), second);
    EXPECT_EQ(it->next(), nullptr);
    // The iterator belongs to the caller and goes before the records it ran over are released.
    delete it;
    first->release();
    second->release();
    auto* symbol = new MScoreEvent;
    auto* mark = new ScCoordAttrib;
    setScoreAttributes(symbol, mark);
    mark->release();
    EXPECT_EQ(ScEventRef(symbol, parts[0]).newAttachedIterator(), nullptr) << "not a note";
    symbol->release();
}

// An attached record decides ahead of its event: the same note is a note by itself, a text with a
// text record and a graphic with a coordinate record. An empty reference gives -1, so a caller
// must not use the result unchecked as an element kind.
TEST_F(ScEventRefTest, ElementKindsFollowTheEventOrTheAttachedRecord)
{
    auto* text = new MScoreEvent;
    text->setKind(MScoreEvent::kText);
    auto* symbol = new MScoreEvent;
    symbol->setKind(5);
    auto* slur = new MScoreEvent;
    slur->setKind(MScoreEvent::kSlur);
    auto* key = new MScoreEvent;
    key->setKind(MScoreEvent::kKey);
    auto* clef = new MScoreEvent;
    clef->setKind(MScoreEvent::kClef);
    auto* textRecord = new ScTextAttrib;
    auto* mark = new ScCoordAttrib;
    MEvent* note = eventOf(0, 0);
    ScEventRef attachedText(note, parts[0]);
    attachedText.setAttached(textRecord);
    ScEventRef attachedMark(note, parts[0]);
    attachedMark.setAttached(mark);
    struct Case {
        const ScEventRef ref;
        int16_t kind;
    } cases[] = {{ScEventRef(note, parts[0]), kElNote},
                 {ScEventRef(text, parts[0]), kElScTextEl},
                 {ScEventRef(symbol, parts[0]), kElTuplet},
                 {ScEventRef(slur, parts[0]), kElNewSlur},
                 {ScEventRef(key, parts[0]), kElKey},
                 {ScEventRef(clef, parts[0]), kElChangeClef},
                 {attachedText, kElScTextEl},
                 {attachedMark, kElScGrafic},
                 {ScEventRef(), -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.ref.getElementKind(), c.kind);
    mark->release();
    textRecord->release();
    symbol->release();
    slur->release();
    key->release();
    clef->release();
    text->release();
}

} // namespace
} // namespace lumetra::test
