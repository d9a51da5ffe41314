/*
 * Builds old song and arrangement files in memory, runs them through the import filter and checks
 * the project that results. A test fills record layouts, puts them in an arrangement layout, turns
 * that into bytes (bare or wrapped as a song) and passes them to the fixture's import with the
 * matching kind. The checks then walk the tree from the tracks to their parts to their events, or
 * read the filter's own results. Many tests run a table of cases through one body, expecting the
 * same track counts in each round, so they depend on one import leaving nothing behind for the
 * next. The slot chooser and the score converter factory are shared by the whole process, so the
 * tests that set them put them back before they end.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>


#include "foundation/object/FInitializer.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MMarkerEvent.h"
#include "project/oldimport/tests/OldImportTestSupport.h"
#include "score/settings/ScoreConverter.h"

namespace lumetra {
namespace {

using namespace oldtest;

// The layout's track flag keeps its default here, while partOn clears it; that flag is what tells
// the two record types apart. The number is what parts refer to, so a part lands on this track
// when partOn gets the same number.
RecordLayout midiTrack(int32_t number, const char* name = "Track")
{
    RecordLayout r;
    r.kind = 1;
    r.trackNumber = number;
    r.name = name;
    return r;
}

// The number is that of the track the part belongs to, not of the part itself; tests with ghosts
// set partNumber separately. Start and length are in file ticks, so their project values depend on
// the arrangement's version.
RecordLayout partOn(int32_t number, std::vector<EventRecords> events, const char* name = "Part")
{
    RecordLayout r;
    r.track = false;
    r.kind = 1;
    r.trackNumber = number;
    r.name = name;
    r.start = 0;
    r.length = 1000;
    r.events = std::move(events);
    return r;
}

// Status 0x60 carries a 32-bit value in a record of its own.
EventRecords withValue(EventRecords event)
{
    // The value record goes at the end of the group. Wrapped as withExtra(withValue(e)), the group
    // becomes event, extra, value, because withExtra inserts at index 1 and pushes the value back.
    event.records.push_back(std::vector<uint8_t>(8, 0));
    return event;
}

// The extra record every event carries when the part's flags2 has bit 7, behind its first.
EventRecords withExtra(EventRecords event)
{
    // Needs at least one record in the group, since begin() + 1 is past the end of an empty
    // vector. Applied twice, it leaves two filler records behind the first.
    event.records.insert(event.records.begin() + 1, std::vector<uint8_t>(8, 0x11));
    return event;
}

// Adds a shortcut for the many tests that put one part on one track and look only at its events.
class ArrangementTest : public OldImportFixture {
protected:
    // The events of the first part of the first track.
    std::vector<MEvent*> firstPartEvents()
    {
        const auto list = tracks();
        // A missing track or part gives an empty list instead of an invalid index, so a failed
        // import shows up as a wrong count in the calling test.
        if (list.empty())
            return {};
        const auto parts = events(list[0]->getNode());
        // The conditional needs the vector type written out, as a bare pair of braces cannot be
        // one of its operands.
        return parts.empty() ? std::vector<MEvent*>{} : events(parts[0]->getNode());
    }
};

TEST_F(ArrangementTest, TicksPerQuarterFollowTheVersions)
{
    // The expected resolution depends on two versions. In a bare arrangement its own version
    // decides: 40 gives 15360, 13 to 39 give 384 and 12 gives 192. Inside a song the song's
    // version takes over, so arrangement 30 in song 15 has 15360 and arrangement 45 in song 14 has
    // 384, yet arrangement 12 still has 192 in song 15.
    struct Case {
        int32_t kind;
        int32_t songVersion;
        int32_t version;
        int32_t tpq;
    };
    const Case cases[] = {
        {PLumetraSongFilter::kArrangement, 0, 40, 15360}, {PLumetraSongFilter::kArrangement, 0, 39, 384},
        {PLumetraSongFilter::kArrangement, 0, 30, 384},   {PLumetraSongFilter::kArrangement, 0, 13, 384},
        {PLumetraSongFilter::kArrangement, 0, 12, 192},   {PLumetraSongFilter::kSong, 15, 30, 15360},
        {PLumetraSongFilter::kSong, 14, 45, 384},         {PLumetraSongFilter::kSong, 15, 12, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " song v" << c.songVersion << " v" << c.version);
        ArrangementLayout a;
        a.version = c.version;
        a.records.push_back(midiTrack(0));
        RecordLayout part = partOn(0, {});
        part.start = 3840;
        a.records.push_back(part);
        const Bytes file = c.kind == PLumetraSongFilter::kSong ? songWith(a, c.songVersion) : a.build();
        ASSERT_TRUE(import(file, c.kind));
        EXPECT_EQ(filter->getTicksPerQuarter(), c.tpq);
        const auto list = tracks();
        // ASSERT stops the test here because the next line indexes the list; an EXPECT would carry
        // on and read past its end.
        ASSERT_EQ(list.size(), 1u);
        const auto parts = events(list[0]->getNode());
        ASSERT_EQ(parts.size(), 1u);
        // The project counts 480 ticks a quarter, so the same file position moves with the
        // resolution: 3840 becomes 120 at 15360, 4800 at 384 and 9600 at 192.
        EXPECT_DOUBLE_EQ(parts[0]->getStart(), 3840.0 * 480.0 / c.tpq);
    }
}

TEST_F(ArrangementTest, VersionBoundsRefuseTheArrangement)
{
    struct Case {
        int32_t version;
        bool imports;
    };
    // Above 51 refused; below 10 the records have no kind (0 to 3 count as 8).
    const Case cases[] = {{52, false}, {51, true}, {50, true}, {10, true}, {9, false}, {3, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ArrangementLayout a;
        a.version = c.version;
        a.records.push_back(midiTrack(0));
        EXPECT_EQ(import(a.build(), PLumetraSongFilter::kArrangement), c.imports);
        // A refusal for the version leaves no track at all, unlike a file that breaks off halfway
        // through its records, where the tracks read so far remain.
        EXPECT_EQ(tracks().size(), c.imports ? 1u : 0u);
    }
}

TEST_F(ArrangementTest, TrackNumbersAndKindsOutsideTheirRangesRefuse)
{
    // Both edges of each range are tried. Track number 4096 still passes and 4097 does not, while
    // a negative number such as -3 is accepted. Kinds 1, 14 and 15 pass; 0 and 16 refuse the whole
    // arrangement, not just the one record.
    struct Case {
        int32_t number;
        int32_t kind;
        bool imports;
    };
    const Case cases[] = {
        {4095, 1, true}, {4096, 1, true}, {4097, 1, false}, {-3, 1, true},
        {0, 15, true},   {0, 16, false},  {0, 0, false},    {0, 14, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.number << " kind " << c.kind);
        ArrangementLayout a;
        RecordLayout r = midiTrack(c.number);
        r.kind = c.kind;
        a.records.push_back(r);
        EXPECT_EQ(import(a.build(), PLumetraSongFilter::kArrangement), c.imports);
    }
}

TEST_F(ArrangementTest, PartSettingsCompressAndShiftNotes)
{
    // The first three fields are the part's settings, the next two the note as stored in the file,
    // the last two what the imported note must hold. Lengths are in file ticks.
    struct Case {
        int32_t velocityIndex;
        int32_t shift;
        int32_t lengthIndex;
        int32_t velocity;
        int32_t length;
        int32_t expectVelocity;
        int32_t expectLength;
    };
    // Velocity 100 becomes 26 at index 1 (a quarter plus 1) and 51 at index 2 (half plus 1); at
    // index 7 it doubles plus 1, so 62 gives 125 and 63 gives 127. The shift is added and the
    // result held to 1 to 127: 100 + 40 ends at 127, 100 - 110 at 1. Length index 7 also doubles
    // plus 1, so 3000 gives 6001 and 0x3FFFFF gives 0x7FFFFF.
    const Case cases[] = {
        {2, 0, 0, 100, 3000, 51, 3000},         {0, 40, 0, 100, 3000, 127, 3000},
        {0, -110, 0, 100, 3000, 1, 3000},       {0, 27, 0, 100, 3000, 127, 3000},
        {0, 26, 0, 100, 3000, 126, 3000},       {0, 0, 7, 100, 3000, 100, 6001},
        {7, 0, 0, 63, 3000, 127, 3000},         {7, 0, 0, 62, 3000, 125, 3000},
        {1, 0, 0, 100, 3000, 26, 3000},         {0, 0, 7, 100, 0x3FFFFF, 100, 0x7FFFFF},
        {0, 0, 7, 100, 0x3FFFFE, 100, 0x7FFFFD}, {3, 10, 4, 0, 3000, 0, 3000}, // velocity 0: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.velocityIndex << " shift " << c.shift << " length index "
                                        << c.lengthIndex << " velocity " << c.velocity);
        ArrangementLayout a;
        a.records.push_back(midiTrack(0));
        RecordLayout part = partOn(0, {note8(0, 0x90, 60, c.velocity, c.length)});
        part.velocityIndex = c.velocityIndex;
        part.velocityShift = c.shift;
        part.lengthIndex = c.lengthIndex;
        a.records.push_back(part);
        ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
        const auto list = firstPartEvents();
        ASSERT_EQ(list.size(), 1u);
        auto* note = dynamic_cast<MMidiNote*>(list[0]);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->getData2(), c.expectVelocity);
        // The layout's default version is expected to use 15360 ticks a quarter, so 32 file ticks
        // make one project tick: 3000 becomes 93.75. The velocity, by contrast, is compared
        // unscaled.
        EXPECT_DOUBLE_EQ(note->getLength(), c.expectLength * 480.0 / 15360.0);
    }
}

TEST_F(ArrangementTest, RecordGroupsTakeTheirRecordsInBothLayouts)
{
    // A note-off status takes three records from version 40 on and two before; the note
    // behind it must come out whole either way.
    struct Case {
        int32_t version;
        int32_t flags2; // bit 7: every event carries an extra record
        std::vector<EventRecords> events;
    };
    // Each case ends in the same note, with key 64, velocity 80 and channel 2, behind events whose
    // groups differ in size. If the reader takes one record too many or too few for any of them,
    // it starts the last note in the wrong place and the values no longer match. The pairs at
    // versions 45 and 30 cover the 8-byte and 6-byte layouts.
    const Case cases[] = {
        {45, 0, {note8(0, 0x84, 40, 90, 100, 0, 0, 12345), note8(960, 0x92, 64, 80, 480)}},
        {30, 0, {note6(0, 0x84, 40, 90, 100), note6(96, 0x92, 64, 80, 48)}},
        {45, 0, {sysex8(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}), note8(960, 0x92, 64, 80, 480)}},
        {45, 0, {event8(0, 0xB3, 7, 100), withValue(event8(10, 0x60, 0, 0)), note8(960, 0x92, 64, 80, 480)}},
        {45, 0x80, {withExtra(note8(0, 0x84, 40, 90, 100, 0, 0, 12345)), withExtra(note8(960, 0x92, 64, 80, 480))}},
        {30, 0x80, {withExtra(note6(0, 0x84, 40, 90, 100)), withExtra(note6(96, 0x92, 64, 80, 48))}},
        {45, 0x80, {withExtra(event8(0, 0xB3, 7, 100)), withExtra(withValue(event8(10, 0x60, 0, 0))),
                    withExtra(withExtra(sysex8(20, {0x43, 0x10, 0xF7}))), withExtra(note8(960, 0x92, 64, 80, 480))}},
        {30, 0x80, {withExtra(event6(0, 0xB3, 7, 100)), withExtra(note6(96, 0x92, 64, 80, 48))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v" << c.version << " flags2 " << c.flags2);
        ArrangementLayout a;
        a.version = c.version;
        a.records.push_back(midiTrack(0));
        RecordLayout part = partOn(0, c.events);
        part.flags2 = c.flags2;
        a.records.push_back(part);
        ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
        const auto list = firstPartEvents();
        ASSERT_FALSE(list.empty());
        // Looks at the last event and leaves the total open, because the cases hold different
        // numbers of events in front of it.
        auto* note = dynamic_cast<MMidiNote*>(list.back());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->getData1(), 64);
        EXPECT_EQ(note->getData2(), 80);
        // The channel is the low half of the status byte, so 0x92 gives 2. The note-off in front
        // uses channel 4, so a mix-up of the two would show.
        EXPECT_EQ(note->getChannel(), 2);
    }
}

TEST_F(ArrangementTest, EventsBecomeMidiEventsOfTheirKinds)
{
    ArrangementLayout a;
    a.records.push_back(midiTrack(0));
    // Nine events go in and seven come out. Status 0x21 makes no event, and neither does the
    // controller marked as extended, although its status 0xB1 equals that of the ordinary
    // controller at 200.
    a.records.push_back(partOn(0, {
                                      note8(0, 0x91, 60, 100, 15360),
                                      event8(100, 0xA1, 60, 30),
                                      event8(200, 0xB1, 7, 90),
                                      event8(300, 0xC1, 5, 0),
                                      event8(400, 0xD1, 44, 0),
                                      event8(500, 0xE1, 0, 64),
                                      sysex8(600, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),
                                      event8(700, 0x21, 1, 1),
                                      event8(800, 0xB1, 61, 90, true), // extended: notation
                                  }));
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    const auto list = firstPartEvents();
    std::vector<std::string> kinds;
    for (MEvent* e : list)
        kinds.emplace_back(e->getClassName());
    // Compares class names in list order, so this checks both the type chosen for each status and
    // that the events keep their order by position.
    EXPECT_EQ(kinds, (std::vector<std::string>{"MMidiNote", "MMidiPolyPressure", "MMidiController",
                                               "MMidiProgramChange", "MMidiAfterTouch", "MMidiPitchBend",
                                               "MMidiSysex"}));
    ASSERT_EQ(list.size(), 7u);
    // 15360 file ticks are one quarter and so 480 project ticks; position 200 below becomes 6.25,
    // which shows that fractions are kept.
    EXPECT_DOUBLE_EQ(list[0]->getLength(), 480.0);
    EXPECT_DOUBLE_EQ(list[2]->getStart(), 200 * 480.0 / 15360.0);
}

TEST_F(ArrangementTest, BlocksEndAtTheEndRecordAndCarryRecordsAcross)
{
    // 23 controllers fill a block but its last record: the note's second record starts the
    // next block.
    std::vector<EventRecords> crossing;
    // The loop index serves as both position and value, so the events are distinct and stay in
    // front of the note at 100.
    for (int32_t i = 0; i < 23; ++i)
        crossing.push_back(event8(i, 0xB0, 1, i));
    crossing.push_back(note8(100, 0x90, 72, 99, 15360));
    // The count is that of imported events, not of records: the crossing list holds 23 controllers
    // and one note, 24 events, though the note needs more than one record.
    struct Case {
        const char* what;
        int32_t version;
        std::vector<EventRecords> events;
        int32_t blocksField;
        size_t count;
    };
    const std::vector<Case> cases = {
        {"the end record first", 45, {}, -2, 0},
        {"the end record first, 6-byte", 30, {}, -2, 0},
        {"a note across the block boundary", 45, crossing, -2, 24},
        {"B = 0 reads the first block and on to the end", 45, crossing, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrangementLayout a;
        a.version = c.version;
        a.records.push_back(midiTrack(0));
        RecordLayout part = partOn(0, c.events);
        // Overrides the block count written to the part's record. With 0 the reader can't rely on
        // the field and has to find the end record itself; the result must equal that of the
        // ordinary count.
        part.blocksField = c.blocksField;
        a.records.push_back(part);
        a.records.push_back(midiTrack(1, "After")); // must still be read in place
        const bool ok = import(a.build(), PLumetraSongFilter::kArrangement);
        ASSERT_TRUE(ok);
        EXPECT_EQ(firstPartEvents().size(), c.count);
        ASSERT_EQ(tracks().size(), 2u);
        // Having the right name on the second track proves that the part's event data was consumed
        // to its exact end. One block too few or too many would make the reader take event bytes
        // for a track record.
        EXPECT_STREQ(tracks()[1]->getName(), "After");
        if (c.count == 24) {
            auto* note = dynamic_cast<MMidiNote*>(firstPartEvents().back());
            ASSERT_NE(note, nullptr);
            // Key and length are split between the note's records, so both come out right when the
            // record in the next block is joined to the one that closed the first.
            EXPECT_EQ(note->getData1(), 72);
            EXPECT_DOUBLE_EQ(note->getLength(), 480.0);
        }
    }
}

TEST_F(ArrangementTest, AnEventBlockCutShortRefusesTheArrangement)
{
    ArrangementLayout a;
    a.records.push_back(midiTrack(0));
    a.records.push_back(partOn(0, {note8(0, 0x90, 60, 100, 10)}));
    Bytes file = a.build();
    // Keeps 508 bytes, which leaves the track and part records whole but not the events.
    file.data.resize(24 + 96 * 2 + 96 * 2 + 100); // inside the part's block
    EXPECT_FALSE(import(file, PLumetraSongFilter::kArrangement));
    EXPECT_EQ(tracks().size(), 1u) << "what was built before stays";
}

TEST_F(ArrangementTest, GhostPartsShareTheirSourcesEvents)
{
    ArrangementLayout a;
    a.records.push_back(midiTrack(0));
    // Starts keep the parts in this order on the track.
    RecordLayout source = partOn(0, {note8(0, 0x90, 60, 100, 10)}, "Source");
    // The part's own number, which a ghost names in ghostSource; it is independent of the track
    // number 0 that all parts here share.
    source.partNumber = 1;
    source.start = 200;
    // A ghost carries no events of its own. Flag 0x40 marks it and ghostSource names the part
    // whose events it shows. The two ghosts below are copies of this one, so they inherit the flag
    // and the track and differ only in source and start.
    RecordLayout earlier;
    earlier.track = false;
    earlier.trackNumber = 0;
    earlier.name = "Early";
    earlier.flags = 0x40;
    earlier.ghostSource = 3; // a part registered later
    earlier.start = 100;
    RecordLayout ghost = earlier;
    ghost.ghostSource = 1;
    ghost.start = 300;
    RecordLayout lost = earlier;
    lost.ghostSource = 40;
    lost.start = 400;
    RecordLayout later = partOn(0, {note8(0, 0x90, 62, 100, 10), note8(10, 0x90, 63, 100, 10)}, "Later");
    later.partNumber = 3;
    later.start = 500;
    // The track record is copied into the braced list before the assignment replaces the vector,
    // so reading a.records[0] here is valid. The records stand in order of start, with the ghost
    // of part 3 in front of part 3 itself, so it can be linked only after later records are read.
    a.records = {a.records[0], earlier, source, ghost, lost, later};
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    const auto parts = events(tracks()[0]->getNode());
    ASSERT_EQ(parts.size(), 5u);
    MEvent* early = parts[0];
    MEvent* sourcePart = parts[1];
    // Sharing means the same node, not equal contents: an edit through one part shows in the
    // other. By start, the parts are early (100), source (200), ghost (300), lost (400) and later
    // (500), so index 4 is the source of index 0.
    EXPECT_EQ(parts[2]->getNode(), sourcePart->getNode());
    EXPECT_EQ(early->getNode(), parts[4]->getNode());
    // Two events, as in the later part; the source part has one, so a ghost linked to the wrong
    // part would be noticed.
    EXPECT_EQ(events(early->getNode()).size(), 2u);
    EXPECT_TRUE(events(parts[3]->getNode()).empty()) << "a ghost of a missing part keeps its empty node";
    EXPECT_NE(parts[3]->getNode(), nullptr);
}

TEST_F(ArrangementTest, SlotsWithTracksAreTheCandidates)
{
    // The slots are listed in file order, with an empty inner list for an unused slot. The track
    // name tells which slot was read, and a null name means that the import must fail.
    struct Case {
        const char* what;
        std::vector<std::vector<RecordLayout>> slots;
        bool imports;
        const char* track;
    };
    const std::vector<Case> cases = {
        {"one slot with tracks among empty ones", {{}, {}, {midiTrack(0, "Third")}}, true, "Third"},
        {"a slot of part records only is no candidate", {{partOn(0, {})}, {midiTrack(0, "Second")}}, true, "Second"},
        {"two candidates without a chooser: the first", {{midiTrack(0, "A")}, {midiTrack(0, "B")}}, true, "A"},
        {"no slot with tracks", {{}, {partOn(0, {})}}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongLayout song;
        for (const auto& records : c.slots) {
            ArrangementLayout a;
            a.records = records;
            if (records.empty())
                song.slots.push_back(Bytes().zeros(24));
            else
                song.slots.push_back(a.build());
        }
        EXPECT_EQ(import(song.build()), c.imports);
        if (c.track) {
            ASSERT_EQ(tracks().size(), 1u);
            EXPECT_STREQ(tracks()[0]->getName(), c.track);
        } else {
            EXPECT_TRUE(tracks().empty());
        }
    }
}

// What the chooser was shown, and what it answers.
int32_t gChooserAnswer = -1;
int32_t gChooserCalls = 0;
std::array<PLumetraSongFilter::SlotStats, PLumetraSongFilter::kSlots> gChooserShown;

int32_t answerChooser(const std::array<PLumetraSongFilter::SlotStats, PLumetraSongFilter::kSlots>& stats)
{
    ++gChooserCalls;
    // Copies the statistics, so they can be checked after the import has returned.
    gChooserShown = stats;
    return gChooserAnswer;
}

TEST_F(ArrangementTest, SeveralCandidatesAskTheChooser)
{
    // Tracks in slots 2 and 5; slot 0 holds only a part record.
    SongLayout song;
    ArrangementLayout partsOnly;
    partsOnly.records = {partOn(0, {})};
    ArrangementLayout second;
    second.records = {midiTrack(0, "Second")};
    ArrangementLayout fifth;
    fifth.records = {midiTrack(0, "Fifth"), midiTrack(1, "Fifth Too")};
    song.slots = {partsOnly.build(), Bytes().zeros(24), second.build(), Bytes().zeros(24), Bytes().zeros(24),
                  fifth.build()};
    const Bytes file = song.build();
    // The answer is a slot index, not a position among the candidates: 5 picks the slot holding
    // Fifth although it is the second candidate. A slot without tracks is no valid answer, even if
    // it has parts.
    struct Case {
        int32_t answer;
        bool imports;
        const char* track;
    };
    const Case cases[] = {
        {5, true, "Fifth"}, {2, true, "Second"},
        {-1, false, nullptr}, // cancelled
        {0, false, nullptr},  // a slot of part records only
        {1, false, nullptr},  // an empty slot
        {15, false, nullptr}, {16, false, nullptr},
    };
    // The chooser belongs to the filter class and outlives the fixture's filter, so it is cleared
    // at the end. Otherwise it would also answer in tests that expect the first candidate to be
    // taken.
    PLumetraSongFilter::setSlotChooser(&answerChooser);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        gChooserAnswer = c.answer;
        gChooserCalls = 0;
        EXPECT_EQ(import(file), c.imports);
        // One call for each import, whatever the answer: a bad answer ends the import and does not
        // lead to a second question or a fall back to the first candidate.
        EXPECT_EQ(gChooserCalls, 1);
        if (c.track) {
            ASSERT_FALSE(tracks().empty());
            EXPECT_STREQ(tracks()[0]->getName(), c.track);
        } else {
            EXPECT_TRUE(tracks().empty());
        }
    }
    // These are the figures from the last round of the loop. They include slot 0, which is no
    // candidate, so the chooser sees the counts of slots it may not pick.
    EXPECT_EQ(gChooserShown[2].tracks, 1);
    EXPECT_EQ(gChooserShown[5].tracks, 2);
    EXPECT_EQ(gChooserShown[0].parts, 1);

    // One candidate is read without asking.
    gChooserCalls = 0;
    SongLayout alone;
    alone.slots = {Bytes().zeros(24), second.build()};
    EXPECT_TRUE(import(alone.build()));
    EXPECT_EQ(gChooserCalls, 0);
    PLumetraSongFilter::setSlotChooser(nullptr);
}

TEST_F(ArrangementTest, TheScanCountsEachSlotsRecordsAndNamesItsParts)
{
    ArrangementLayout first;
    first.records = {midiTrack(0), partOn(0, {note8(0, 0x90, 60, 100, 10)}, "Verse"), partOn(0, {}, "Chorus")};
    ArrangementLayout third;
    // Version 30 puts 6-byte events into a slot beside one with 8-byte events. The scan has to
    // step over both kinds of event data to count the records behind them.
    third.version = 30;
    third.records = {midiTrack(0), midiTrack(1), partOn(1, {note6(0, 0x90, 60, 100, 10)}, "Bridge")};
    SongLayout song;
    song.slots = {first.build(), Bytes().zeros(24), third.build()};
    ASSERT_TRUE(import(song.build()));
    const auto& stats = filter->getSlotStats();
    EXPECT_EQ(stats[0].tracks, 1);
    EXPECT_EQ(stats[0].parts, 2);
    // A space stands in front of each part name, the first one included, and track names are left
    // out.
    EXPECT_EQ(stats[0].names, " Verse Chorus");
    EXPECT_EQ(stats[1].tracks + stats[1].parts, 0);
    EXPECT_EQ(stats[2].tracks, 2);
    EXPECT_EQ(stats[2].parts, 1);
    EXPECT_EQ(stats[2].names, " Bridge");
    for (size_t slot = 3; slot < stats.size(); ++slot)
        EXPECT_EQ(stats[slot].tracks + stats[slot].parts, 0) << slot;
}

TEST_F(ArrangementTest, TracksNestInFoldersByDepth)
{
    // Outer stays open while the others are read: Inner goes into it, Deep into Inner. Back drops
    // from depth 2 to 0 but closes one folder only, so it lands in Outer beside Inner and the top
    // level keeps a single track.
    ArrangementLayout a;
    RecordLayout outer = midiTrack(1, "Outer");
    outer.kind = 12;
    RecordLayout inner = midiTrack(2, "Inner");
    inner.kind = 12;
    inner.depth = 1;
    RecordLayout deep = midiTrack(3, "Deep");
    deep.depth = 2;
    RecordLayout back = midiTrack(4, "Back");
    back.depth = 0; // pops only the inner folder
    RecordLayout onFolder = partOn(1, {note8(0, 0x90, 60, 100, 10)}, "Nowhere");
    a.records = {outer, inner, deep, back, onFolder};
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    const auto top = tracks();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_STREQ(top[0]->getName(), "Outer");
    EXPECT_TRUE(static_cast<MFolderTrack*>(top[0])->isExpanded());
    const auto inOuter = tracks(top[0]->getNode());
    ASSERT_EQ(inOuter.size(), 2u);
    EXPECT_STREQ(inOuter[0]->getName(), "Inner");
    EXPECT_STREQ(inOuter[1]->getName(), "Back");
    const auto inInner = tracks(inOuter[0]->getNode());
    ASSERT_EQ(inInner.size(), 1u);
    EXPECT_STREQ(inInner[0]->getName(), "Deep");
    // The two events are the nested tracks Inner and Back, since tracks are events of their
    // folder's node. A part made from the last record would be the third.
    EXPECT_EQ(events(top[0]->getNode()).size(), 2u) << "a part on a folder makes nothing";
}

// A damaged depth byte (negative, with no folder open) closes nothing: the track lands at
// the top.
TEST_F(ArrangementTest, ANegativeDepthWithNoFolderOpenLeavesTheTrackAtTheTop)
{
    ArrangementLayout a;
    RecordLayout lost = midiTrack(1, "Lost");
    lost.depth = -1;
    a.records = {lost};
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    const auto top = tracks();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_STREQ(top[0]->getName(), "Lost");
}

TEST_F(ArrangementTest, MidiTracksAndPartsTakeTheirRecordSettings)
{
    ArrangementLayout a;
    RecordLayout first = midiTrack(5, "First");
    // Both tracks are built, but from here on number 5 means the second one, so the part below
    // goes there and the first track stays empty.
    RecordLayout second = midiTrack(5, "Second"); // the same number: it takes the slot
    second.channel = 9;
    second.muted = true;
    second.port = 7;
    second.volume = 100;
    // The modifiers: random 1 off, random 2 off, range 1 a velocity limit of 10 to 100.
    second.kept = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 1, 10, 100, 0, 0xFF, 0, 0, 0};
    second.byte68 = 20; // the pan of a kind-1 track
    RecordLayout part = partOn(5, {note8(0, 0x99, 36, 100, 10)});
    part.channel = 9;
    // The bank and program are fields of the part record, but the import turns them into events in
    // the part, in front of its first note.
    part.bankLsb = 5;
    part.bankMsb = 1;
    part.program = 10;
    part.transpose = -12;
    part.flags = 0x20;
    part.colour = 3;
    a.records = {first, second, part};
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    const auto list = tracks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(events(list[0]->getNode()).empty());
    auto* track = static_cast<MMidiTrackEvent*>(list[1]);
    EXPECT_EQ(track->getMidiChannel(), 9);
    EXPECT_TRUE(track->isMuted());
    // Port 7 has no name in a bare arrangement, so the stored name is an empty string.
    EXPECT_STREQ(track->getAttributes().getString(eventAttributeId("outp")), "");
    PMidiChannel* mixer = track->getMidiTrack()->getChannel();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->getVolumeValue().getValue(), 100);
    EXPECT_EQ(mixer->getPanValue().getValue(), 20);
    // The mute is held twice, as a flag on the track event and as a value in the mixer channel,
    // and both must agree.
    EXPECT_EQ(mixer->getMuteValue().getValue(), 1);
    TrackParaEffect* parameters = mixer->getTrackParaEffect();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->queryParameterKind5(TrackParaEffect::kRange1TargetId)->getValue(), TrackParaEffect::kVelocityLimit);
    EXPECT_EQ(parameters->queryParameterKind5(TrackParaEffect::kRange1MinId)->getValue(), 10);
    EXPECT_EQ(parameters->queryParameterKind5(TrackParaEffect::kRange1MaxId)->getValue(), 100);
    const auto parts = events(track->getNode());
    ASSERT_EQ(parts.size(), 1u);
    auto* midiPart = static_cast<MMidiPartEvent*>(parts[0]);
    // The transpose stays a setting of the part. The note keeps its key 36 in the list below, so
    // the -12 must not be applied to the events as well.
    EXPECT_EQ(midiPart->getTranspose(), -12);
    EXPECT_TRUE(midiPart->isMuted());
    EXPECT_EQ(midiPart->getAttributes().getInt64Value(eventAttributeId("Farb")), 3);
    EXPECT_FALSE(midiPart->getAttributes().find(eventAttributeId("dely"))) << "the delay pass took it";
    const auto list2 = events(midiPart->getNode());
    // One note from the file plus three events made from the part's bank and program.
    ASSERT_EQ(list2.size(), 4u);
    std::vector<std::string> order;
    for (MEvent* e : list2) {
        auto* midi = static_cast<MMidiEvent*>(e);
        order.push_back(std::string(e->getClassName()) + " " + std::to_string(midi->getData1()) + " " +
                        std::to_string(midi->getData2()) + " ch" + std::to_string(midi->getChannel()));
    }
    // Order matters for MIDI: bank select (controllers 0 and 32) takes effect with the program
    // change that follows it, and the sound has to be chosen before the note plays.
    EXPECT_EQ(order, (std::vector<std::string>{"MMidiController 0 1 ch9", "MMidiController 32 5 ch9",
                                               "MMidiProgramChange 10 0 ch9", "MMidiNote 36 100 ch9"}));
}

TEST_F(ArrangementTest, TempoSignatureAndFixedTempoComeFromTheirSections)
{
    for (int32_t flags : {2, 0}) {
        SCOPED_TRACE(flags);
        ArrangementLayout a;
        a.version = 45;
        a.records.push_back(midiTrack(0));
        // The top byte of a value is its type and the rest its data. Type 1 is a tempo in
        // thousandths, so 120000 is 120 beats a minute; type 2 holds a signature, with 0x0304 for
        // 3/4. The fixed tempo below uses thousandths too, so 100500 is 100.5.
        a.tempoEntries = {{0, 0x01000000u | 120000u}, {0, 0x02000304u}, {15360 * 8, 0x01000000u | 90000u},
                          {0, 0x05000001u}};
        a.fixedTempo = 100500;
        a.songFlags = flags;
        a.groups = 3;
        a.trailing = 2;
        ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
        MTempoTrackEvent* tempo = root->getTempoTrack();
        EXPECT_FLOAT_EQ(tempo->getRehearsalTempo(), 100.5f);
        EXPECT_EQ(tempo->getRehearsalMode(), flags == 0) << "flags bit 1 clear: the fixed tempo";
        if (flags == 2) {
            // The tempo list is checked with bit 1 set. The second tempo stands at eight quarters,
            // 15360 * 8 in the file and 480 * 8 in the project, and is read one tick later to be
            // clear of the change itself.
            EXPECT_FLOAT_EQ(tempo->getTempoAtTicks(0), 120.0f);
            EXPECT_FLOAT_EQ(tempo->getTempoAtTicks(480 * 8 + 1), 90.0f);
        }
        TBarPosition position;
        ASSERT_TRUE(root->getSignatureMap()->getBarPosition(0, position));
        EXPECT_EQ(position.numerator, 3);
        EXPECT_EQ(position.denominator, 4);
    }
}

TEST_F(ArrangementTest, SignaturesPastTheLastTickAreLeftOut)
{
    // At 192 a quarter a file tick is 2.5 project ticks: the largest file positions lie past
    // what the signature map counts.
    struct Case {
        int32_t position;
        bool kept;
    };
    // 858993458 * 2.5 is 2147483645, just inside a 32-bit tick count, while 858993459 * 2.5 is
    // 2147483647.5 and past INT32_MAX (2147483647). The test has to be made on the scaled
    // position, as each of the file positions fits in 32 bits by itself.
    const Case cases[] = {{858993458, true}, {858993459, false}, {0x7FFFFFFE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ArrangementLayout a;
        a.version = 12;
        a.records.push_back(midiTrack(0));
        a.tempoEntries = {{c.position, 0x02000708u}};
        ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
        TBarPosition position;
        // Asks at 2147483646, one tick behind the last position that is kept, so a signature
        // stored there is already in force.
        ASSERT_TRUE(root->getSignatureMap()->getBarPosition(INT32_MAX - 1, position));
        EXPECT_EQ(position.numerator == 7 && position.denominator == 8, c.kept);
    }
}

TEST_F(ArrangementTest, RangeMarkersComeFromPartsOnTheMarkerSlot)
{
    ArrangementLayout a;
    RecordLayout markers = midiTrack(2, "Markers");
    // Kind 10 makes this the marker slot: parts that name its number become range markers named
    // after the part.
    markers.kind = 10;
    RecordLayout first = partOn(2, {}, "Verse");
    first.start = 15360 * 4;
    first.length = 15360 * 8;
    RecordLayout second = partOn(2, {}, "Chorus");
    second.start = 15360 * 12;
    second.length = 15360 * 4;
    a.records = {markers, first, second, midiTrack(0, "Keys")};
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    MMarkerTrackEvent* track = root->getMarkerDevice()->getTrack();
    std::vector<MRangeMarkerEvent*> ranges;
    // Picks out the range markers, so other events on the marker track don't disturb the count.
    for (MEvent* e : events(track->getNode()))
        if (auto* range = dynamic_cast<MRangeMarkerEvent*>(e))
            ranges.push_back(range);
    ASSERT_EQ(ranges.size(), 2u);
    // The numbers start at 1 and follow the order of the parts.
    EXPECT_EQ(ranges[0]->getID(), 1);
    EXPECT_STREQ(ranges[0]->getName(), "Verse");
    EXPECT_EQ(ranges[1]->getID(), 2);
    EXPECT_STREQ(ranges[1]->getName(), "Chorus");
    TTempoMap* map = root->getTempoMap();
    const bool seconds = !track->getNode()->getDomain().isMusical();
    // A marker's start is in the unit of its track's node, seconds or ticks. Four quarters are
    // 1920 ticks, converted through the tempo map when the track runs in seconds.
    EXPECT_NEAR(ranges[0]->getStart(), seconds ? map->ticksToSeconds(1920.0) : 1920.0, 1e-9);
}

// Records what the import tells the score, and how many converters live.
class RecordingScoreConverter : public ScoreConverter {
public:
    struct Call {
        // Held as a string of its own, so it stays valid when the track is gone.
        std::string track;
        std::array<uint8_t, 6> bytes;
    };
    static inline std::vector<Call> calls;
    static inline int32_t alive = 0;
    static inline int32_t made = 0;
    // Has the form the factory pointer expects; the caller becomes the owner of the new object.
    static ScoreConverter* make()
    {
        ++made;
        return new RecordingScoreConverter;
    }
    RecordingScoreConverter() { ++alive; }
    ~RecordingScoreConverter() override { --alive; }
    void convertTrack(MEvent* track, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6) override
    {
        calls.push_back({track->getName(), {b1, b2, b3, b4, b5, b6}});
    }
};

TEST_F(ArrangementTest, TheScoreConverterIsToldOfEachMidiTrackWithItsSixBytes)
{
    ArrangementLayout a;
    RecordLayout keys = midiTrack(0, "Keys");
    keys.scoreBytes = {0x9C, 0x12, 0x3C, 0x04, 0x05, 0x06};
    RecordLayout drums = midiTrack(1, "Drums");
    drums.kind = 2;
    drums.scoreBytes = {1, 2, 3, 4, 5, 6};
    RecordLayout lead = midiTrack(2, "Lead");
    // Lead keeps the default score bytes and is checked by name alone. Kinds 1, 2 and 14 reach the
    // converter, while 4 and 12 become tracks without it being told.
    lead.kind = 14;
    RecordLayout voice = midiTrack(3, "Voice");
    voice.kind = 4;
    voice.scoreBytes = {7, 7, 7, 7, 7, 7};
    RecordLayout folder = midiTrack(4, "Group");
    folder.kind = 12;
    a.records = {keys, drums, lead, voice, folder};

    const ScoreConverterFactory saved = scoreConverterFactory;
    scoreConverterFactory = &RecordingScoreConverter::make;
    RecordingScoreConverter::calls.clear();
    RecordingScoreConverter::made = 0;
    const bool imported = import(songWith(a), PLumetraSongFilter::kSong);
    // Restored before the ASSERT below, which leaves the test on failure and would otherwise keep
    // the recording factory in place for the tests that follow.
    scoreConverterFactory = saved;
    ASSERT_TRUE(imported);
    EXPECT_EQ(RecordingScoreConverter::made, 1) << "one converter for the import";
    EXPECT_EQ(RecordingScoreConverter::alive, 0) << "deleted when the import ends";
    ASSERT_EQ(RecordingScoreConverter::calls.size(), 3u) << "MIDI tracks only";
    EXPECT_EQ(RecordingScoreConverter::calls[0].track, "Keys");
    EXPECT_EQ(RecordingScoreConverter::calls[0].bytes, keys.scoreBytes);
    EXPECT_EQ(RecordingScoreConverter::calls[1].track, "Drums");
    EXPECT_EQ(RecordingScoreConverter::calls[1].bytes, drums.scoreBytes);
    EXPECT_EQ(RecordingScoreConverter::calls[2].track, "Lead");

    // Without the score editor's factory the same song imports alike.
    scoreConverterFactory = nullptr;
    // Cleared again, or the three calls of the first import would still be there and the check for
    // none would fail.
    RecordingScoreConverter::calls.clear();
    EXPECT_TRUE(import(songWith(a), PLumetraSongFilter::kSong));
    scoreConverterFactory = saved;
    EXPECT_TRUE(RecordingScoreConverter::calls.empty());
    // All five records still become tracks, so the missing factory costs nothing but the staff
    // settings.
    EXPECT_EQ(tracks().size(), 5u);
}

TEST_F(ArrangementTest, TheRealScoreConverterStoresTheStaffSettingsOnTheTrack)
{
    ArrangementLayout a;
    RecordLayout keys = midiTrack(0, "Keys");
    keys.scoreBytes = {0x9C, 0, 0, 255, 0, 0};
    a.records = {keys};
    const FInitializer* hook = nullptr;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (std::strcmp(FInitializer::getHook(i)->getName(), ScoreConverter::kHookName) == 0)
            hook = FInitializer::getHook(i);
    ASSERT_NE(hook, nullptr) << "the library's registration places the score's hook";
    const ScoreConverterFactory saved = scoreConverterFactory;
    // The factory pointer is saved before the hook's function runs and put back after the import,
    // so the real converter is in use for this one import only.
    ASSERT_TRUE(hook->getFunction()());
    const bool imported = import(songWith(a), PLumetraSongFilter::kSong);
    scoreConverterFactory = saved;
    ASSERT_TRUE(imported);
    ASSERT_EQ(tracks().size(), 1u);
    // Checks only that the two attributes exist on the track, not what they hold.
    EXPECT_TRUE(tracks()[0]->getAttributes().find(eventAttributeId("Qant")));
    EXPECT_TRUE(tracks()[0]->getAttributes().find(eventAttributeId("Kcdt")));
}

TEST_F(ArrangementTest, TypeZeroEffectRecordsFillTheTrackParameterSlotsInTurn)
{
    // Each record: its type (offset 8) and the transpose it carries (offset 51).
    struct Record {
        int16_t type;
        int8_t transpose;
    };
    struct Case {
        const char* what;
        int32_t kind;
        int32_t version;
        std::vector<Record> records;
        std::vector<int32_t> transposes; // slots 0 to 4: the transpose of a track-parameter effect, or 99 for none
    };
    // Type 0 takes the next free slot among 0 to 3, and other types use none: types 2, 0, 5, 0
    // fill slots 0 and 1 with transposes 2 and 4. In the drum and version 10 cases slot 0 still
    // has an effect, with transpose 0 and not 99, because the track's own parameters are there.
    const std::vector<Case> cases = {
        {"one record into slot 0", 1, 45, {{0, 3}}, {3, 99, 99, 99, 99}},
        {"four records fill slots 0 to 3, a fifth changes nothing",
         1,
         45,
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
         {1, 2, 3, 4, 99}},
        {"a notation record first leaves slot 0 next", 1, 45, {{1, 7}, {0, 2}}, {2, 99, 99, 99, 99}},
        {"other types are read and ignored", 1, 45, {{2, 7}, {0, 2}, {5, 8}, {0, 4}}, {2, 4, 99, 99, 99}},
        {"the 96-byte records below version 40", 1, 30, {{0, -5}, {0, 6}}, {-5, 6, 99, 99, 99}},
        {"a drum track keeps its own parameters", 2, 45, {{0, 3}}, {0, 99, 99, 99, 99}},
        {"version 10 reads no effect records", 1, 10, {}, {0, 99, 99, 99, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrangementLayout a;
        a.version = c.version;
        RecordLayout track = midiTrack(0, "Keys");
        track.kind = c.kind;
        track.effects = int32_t(c.records.size());
        for (const Record& record : c.records) {
            std::vector<uint8_t> body(188, 0);
            // The type is big-endian at body[4] and body[5], offset 8 less the 4 bytes in front.
            // Both fields lie within the first 96 bytes, so the same body also serves the shorter
            // records below version 40.
            body[4] = uint8_t(record.type >> 8);
            body[5] = uint8_t(record.type);
            // A negative value is stored as its two's complement byte, -5 as 0xFB, and has to be
            // read back as signed.
            body[51 - 4] = uint8_t(record.transpose);
            track.effectBodies.push_back(body);
        }
        a.records = {track, partOn(0, {note8(0, 0x90, 60, 100, 10)})};
        ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
        ASSERT_EQ(tracks().size(), 1u);
        PMidiChannel* channel = static_cast<MMidiTrackEvent*>(tracks()[0])->getMidiTrack()->getChannel();
        ASSERT_NE(channel, nullptr);
        for (int32_t slot = 0; slot < 5; ++slot) {
            SCOPED_TRACE(slot);
            // An empty slot and one with another kind of effect both give null here, and both
            // count as 99.
            auto* parameters = dynamic_cast<TrackParaEffect*>(channel->getInsert(slot));
            if (c.transposes[size_t(slot)] == 99) {
                EXPECT_EQ(parameters, nullptr);
                continue;
            }
            ASSERT_NE(parameters, nullptr);
            EXPECT_EQ(parameters->queryParameterKind5(TrackParaEffect::kTransposeId)->getValue(),
                      c.transposes[size_t(slot)]);
        }
        // The part record comes after the effect records in the file, so its event is found only
        // if their number and size were read correctly.
        EXPECT_EQ(events(events(tracks()[0]->getNode())[0]->getNode()).size(), 1u) << "the events follow the records";
    }
}

TEST_F(ArrangementTest, AMidiTracksOutputTakesTheSongsDeviceAndPortName)
{
    // The song names port 0 "Synth A" and leaves ports 2 and 255 (the last) unnamed.
    Bytes names;
    names.zeros(256).u8(7).u8(0).text("Synth A", 7).u8(0xFF).u8(0).u8(0xFF).u8(0);
    Bytes chunks;
    chunks.chunk("XZ05", 1, int32_t(names.size()), names);
    ArrangementLayout a;
    RecordLayout named = midiTrack(0, "Named");
    named.port = 0;
    RecordLayout unnamed = midiTrack(1, "Unnamed");
    unnamed.port = 2;
    RecordLayout last = midiTrack(2, "Last");
    last.port = 255;
    a.records = {named, unnamed, last};
    ASSERT_TRUE(import(songWith(a, 14, chunks), PLumetraSongFilter::kSong));
    const auto list = tracks();
    ASSERT_EQ(list.size(), 3u);
    // The first name is the one the port reference shows, the second the one stored in the track's
    // attribute. For an unnamed port the reference gets a made-up name with the port number, while
    // the attribute stays empty, so a real name can be told from a substitute.
    struct Expected {
        const char* port;
        const char* stored;
    };
    const Expected expected[] = {{"Synth A", "Synth A"}, {"MIDI Out 2", ""}, {"MIDI Out 255", ""}};
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        MMidiTrack* track = static_cast<MMidiTrackEvent*>(list[i])->getMidiTrack();
        // The track has an output even when the song names no port for it; the original port
        // survives in the reference checked next.
        ASSERT_NE(track->getOutputPort(), nullptr) << "the studio's default output";
        EXPECT_STREQ(track->getPortReference().deviceName.text(), "Lumetra");
        EXPECT_STREQ(track->getPortReference().portName.text(), expected[i].port);
        EXPECT_STREQ(list[i]->getAttributes().getString(eventAttributeId("outp")), expected[i].stored);
    }
}

} // namespace
} // namespace lumetra
