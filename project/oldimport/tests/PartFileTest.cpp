/*
 * Feeds part files built in memory to a PLumetraPartFilter and checks the tracks, parts and events
 * that appear in the active project. SetUp activates a project that already holds one MIDI track;
 * a test then lays out records with partRecord, may move the left locator, and calls importPart.
 * The filter is kept after the import so that getTrack can still tell which track a number of the
 * file led to. All imports of one test go into the same project, so tracks pile up and the looping
 * tests compare with the count taken before each import.
 */
#include <gtest/gtest.h>

#include "audio/editing/MAudioPartEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MProject.h"
#include "project/oldimport/PLumetraPartFilter.h"
#include "project/oldimport/tests/OldImportTestSupport.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

namespace lumetra {
namespace {

using namespace oldtest;

// Project positions count 480 ticks to the quarter, so a file value divided by 32 gives project
// ticks: 30720 in the file is 960 in the project.
constexpr int32_t kQuarter = 15360; // a part file's ticks per quarter

PartRecordLayout partRecord(int32_t kind, int32_t number, const char* name, std::vector<EventRecords> events = {})
{
    PartRecordLayout r;
    r.kind = kind;
    r.trackNumber = number;
    r.name = name;
    // 4 x 15360 = 61440 file ticks, which the project shows as 1920, one bar of 4/4.
    r.length = 4 * kQuarter;
    r.events = std::move(events);
    return r;
}

class PartFileTest : public OldImportFixture {
protected:
    void SetUp() override
    {
        OldImportFixture::SetUp();
        document = makeDocument();
        root = document->getRoot();
        // A track of the project's own, which the import must never reuse.
        existing = MMidiTrackEvent::create(root);
        existing->setName("Mine");
        root->getNode()->addEvent(existing);
        // The filter imports into the active project, so the root must be active before importPart
        // is called; a failure here ends the test before its body runs.
        ASSERT_TRUE(MProject::instance().activateRoot(root));
        // Parts start from the left locator. Setting it to 0 keeps a test that doesn't move it
        // independent of where the transport stood before.
        setLeftLocator(0.0);
    }
    void TearDown() override
    {
        // The filter goes before the base fixture tears down the project that its track table
        // points into.
        if (partFilter)
            partFilter->release();
        partFilter = nullptr;
        OldImportFixture::TearDown();
    }

    // The left locator at a position in project ticks.
    static void setLeftLocator(double ticks)
    {
        TGTransport& transport = gTransport();
        const TTime left(transport.getMusicalDomain(), ticks);
        // The right locator just follows one 4/4 bar behind; the expected starts in these tests
        // come from the left one alone.
        const TTime right(transport.getMusicalDomain(), ticks + 1920.0);
        transport.setLocators(left, right);
    }

    bool importPart(const Bytes& file)
    {
        if (partFilter)
            partFilter->release();
        // Each import gets a new filter, so getTrack answers for the latest file only. The tracks
        // that earlier imports made stay in the project.
        partFilter = new PLumetraPartFilter();
        return run(*partFilter, file, nullptr);
    }

    // The tracks after the project's own.
    std::vector<MTrackEvent*> imported() const
    {
        std::vector<MTrackEvent*> list = tracks();
        // Relies on the project's own track being first in the list. The list must not be empty,
        // as erasing at begin() needs an element.
        list.erase(list.begin());
        return list;
    }

    MTrackEvent* existing = nullptr;
    PLumetraPartFilter* partFilter = nullptr;
};

TEST_F(PartFileTest, TheFixturePartMakesNewTracksWithItsPartsAtTheLeftLocator)
{
    setLeftLocator(7680.0); // bar 5 in 4/4
    // Drops what was recorded before, so that the single progress record expected below belongs to
    // this import.
    progress.clear();
    ASSERT_TRUE(importPart(fixturePart()));
    EXPECT_EQ(position, int64_t(bytes.size())) << "the audio chunks behind the records are read";
    ASSERT_EQ(progress.records().size(), 1u);
    EXPECT_EQ(progress.records()[0].request.title, "Import Lumetra Part");
    EXPECT_EQ(progress.records()[0].texts, (std::vector<std::string>{"Import Parts", "Audio Files"}));
    EXPECT_TRUE(progress.records()[0].ended);

    const std::vector<MTrackEvent*> list = tracks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], existing);
    EXPECT_EQ(events(existing->getNode()).size(), 0u) << "the project's own track is not reused";
    // The dump is compared only up to "Tempo", which leaves the tracks. Part starts are absolute
    // while event starts count from their part: "Riff Answer" lies at 7680 + 1920 = 9600 and its
    // note at 0.
    EXPECT_EQ(dumpProject(root).substr(0, dumpProject(root).find("Tempo")),
              "MIDI \"Mine\" ch -1\n"
              "MIDI \"Riff\" ch 0\n"
              "  Part \"Riff\" @7680 len 1920\n"
              "    MMidiNote @0 pitch 60 vel 100 len 480 ch 0\n"
              "    MMidiNote @480 pitch 67 vel 90 len 480 ch 0\n"
              "    MMidiController @960 d1 7 d2 100 ch 0\n"
              "  Part \"Riff Answer\" @9600 len 1920\n"
              "    MMidiNote @0 pitch 62 vel 80 len 960 ch 0\n"
              "Audio \"Takes\"\n"
              "  Part \"Takes\" @7680 len 3840\n"
              "    MAudioEvent @0 clip \"Loop\" len 44100 off 0\n"
              "    MAudioEvent @1920 clip \"Loop\" len 88200 off 44100\n");
    auto* audio = dynamic_cast<MAudioTrackEvent*>(list[2]);
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isStereo());
    // getTrack takes the track number written in the file, not the place in the project: numbers 3
    // and 5 are at places 1 and 2 of the list.
    EXPECT_EQ(partFilter->getTrack(3), list[1]);
    EXPECT_EQ(partFilter->getTrack(5), list[2]);
    // The project's length is in seconds, so the end of the audio part, 7680 + 3840 = 11520 ticks,
    // goes through the tempo map first.
    EXPECT_GE(root->getLength(), root->getTempoMap()->ticksToSeconds(7680.0 + 3840.0))
        << "the project holds the parts";
}

TEST_F(PartFileTest, OnlyTheFifthGenerationsFormatMarksAreRead)
{
    const struct {
        int32_t format;
        bool read;
    } cases[] = {{0x1268, false}, {0x1269, true}, {0x126A, true}, {0x126B, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        alerts.clear();
        PartFileLayout file;
        file.format = c.format;
        file.records = {partRecord(1, 0, "One")};
        // Earlier cases have left their tracks in the same project, so only the growth since here
        // tells what this case made.
        const size_t before = tracks().size();
        EXPECT_EQ(importPart(file.build()), c.read);
        EXPECT_EQ(tracks().size(), before + (c.read ? 1 : 0));
        ASSERT_EQ(alerts.records().size(), c.read ? 0u : 1u);
        if (!c.read) {
            EXPECT_EQ(alerts.records()[0].request.message, PLumetraPartFilter::kUnsupportedFormat);
            // The header takes ten bytes. A refused format must stop the reader there, before any
            // record is touched and before any track is made.
            EXPECT_EQ(position, 10) << "nothing is read past the header";
        }
    }
}

TEST_F(PartFileTest, StartsAreTheOriginPlusTheRecordsStartAndTheFilesOffset)
{
    // The expected start is origin + (start + offset) / 32. In the second case 7680 + 30720 / 32 =
    // 8640; in the last the negative offset cancels the start, leaving the origin of 960. A length
    // of one file tick must stay 0.03125 project ticks and not be rounded to 0 or 1.
    const struct {
        double origin;   // project ticks
        int32_t start;   // file ticks
        int32_t offset;  // file ticks
        int32_t length;  // file ticks
        double expectedStart;
        double expectedLength;
    } cases[] = {
        {7680.0, 0, 0, kQuarter, 7680.0, 480.0},
        {7680.0, 30720, 0, 1, 8640.0, 480.0 / kQuarter},
        {0.0, 0, kQuarter, 0, 480.0, 0.0},
        {960.0, kQuarter, -kQuarter, 3 * kQuarter, 960.0, 1440.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedStart);
        setLeftLocator(c.origin);
        PartFileLayout file;
        file.offset = c.offset;
        PartRecordLayout r = partRecord(1, 0, "Timed");
        r.start = c.start;
        r.length = c.length;
        file.records = {r};
        ASSERT_TRUE(importPart(file.build()));
        // New tracks go to the end of the project, so the last one is this case's, whatever the
        // cases before it left.
        const std::vector<MEvent*> parts = events(tracks().back()->getNode());
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_NEAR(parts[0]->getStart(), c.expectedStart, 1e-6);
        EXPECT_NEAR(parts[0]->getLength(), c.expectedLength, 1e-9);
    }
}

TEST_F(PartFileTest, TheKindMakesTheTrackAndThePart)
{
    // Each record alone on its track number; then a part record of the kind on a track
    // that a MIDI record made (number 7), and on one an audio record made (number 8).
    const struct {
        // Making a track and leaving a part are separate matters: kinds 5 and 8 make no track on
        // an empty number, yet they put a part on a MIDI track that is already there.
        int32_t kind;
        const char* track;      // made on an empty number: "MIDI", "Audio" or ""
        const char* onMidi;     // the part it leaves on a MIDI track
        const char* onAudio;    // and on an audio track
    } cases[] = {
        {0, "", "", ""},       {1, "MIDI", "MMidiPartEvent", ""}, {2, "MIDI", "MMidiPartEvent", ""},
        {3, "MIDI", "MMidiPartEvent", ""}, {4, "Audio", "", "MAudioPartEvent"},
        {5, "", "MMidiPartEvent", ""},      {6, "", "", ""},
        {7, "MIDI", "MMidiPartEvent", ""}, {8, "", "MMidiPartEvent", ""}, {9, "MIDI", "MMidiPartEvent", ""},
        {10, "MIDI", "MMidiPartEvent", ""}, {11, "", "", ""},               {12, "", "", ""},
        {13, "MIDI", "MMidiPartEvent", ""}, {14, "MIDI", "MMidiPartEvent", ""}, {15, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const EventRecords note = note8(0, 0x90, 64, 99, kQuarter);
        PartFileLayout file;
        // One file covers all three situations for a kind: alone on number 0, then behind a kind 1
        // record on number 7 and behind a kind 4 record on number 8. The order matters, since the
        // first record on a number decides the track's type. Number 9 comes last to show that the
        // reader is still in step.
        file.records = {partRecord(c.kind, 0, "Alone", {note}), partRecord(1, 7, "Midi"),
                        partRecord(c.kind, 7, "OnMidi", {note}), partRecord(4, 8, "Audio"),
                        partRecord(c.kind, 8, "OnAudio", {note}), partRecord(1, 9, "After", {note})};
        ASSERT_TRUE(importPart(file.build()));
        MTrackEvent* alone = partFilter->getTrack(0);
        EXPECT_EQ(alone ? trackKind(alone) : "", c.track);
        if (alone) {
            const std::vector<MEvent*> parts = events(alone->getNode());
            ASSERT_EQ(parts.size(), 1u);
            const std::vector<MEvent*> inside = events(parts[0]->getNode());
            ASSERT_EQ(inside.size(), 1u);
            // The same eight-byte note record is read as a MIDI event or an audio event, depending
            // on the kind of the part that holds it.
            EXPECT_TRUE(inside[0]->isA(trackKind(alone) == "MIDI" ? "MMidiEvent" : "MAudioEvent"));
        }
        for (const auto& [number, expected] : {std::pair{7, c.onMidi}, std::pair{8, c.onAudio}}) {
            const std::vector<MEvent*> parts = events(partFilter->getTrack(number)->getNode());
            std::string made;
            // The parts of the records that made the tracks are told apart by name; the class of
            // what remains is the tested kind's result. It stays empty if the record left nothing.
            for (MEvent* part : parts)
                if (std::string(part->getName()) != "Midi" && std::string(part->getName()) != "Audio")
                    made = part->getClassName();
            EXPECT_EQ(made, expected) << "on track number " << number;
        }
        // A record left without a home steps over its blocks: the next one is read.
        ASSERT_NE(partFilter->getTrack(9), nullptr);
        EXPECT_EQ(events(partFilter->getTrack(9)->getNode()).size(), 1u);
    }
}

TEST_F(PartFileTest, TrackNumbersOutsideTheTableAreSteppedOver)
{
    // The table holds numbers 0 to 255. A record outside it is no failure: the import goes on, and
    // getTrack gives null for such a number.
    const struct {
        int32_t number;
        bool made;
    } cases[] = {{-1, false}, {0, true}, {254, true}, {255, true}, {256, false}, {4096, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        PartFileLayout file;
        file.records = {partRecord(1, c.number, "Edge", {note8(0, 0x90, 60, 100, 10)}),
                        partRecord(1, 1, "Next", {note8(0, 0x90, 61, 100, 10)})};
        const size_t before = tracks().size();
        ASSERT_TRUE(importPart(file.build()));
        EXPECT_EQ(tracks().size(), before + (c.made ? 2u : 1u));
        EXPECT_EQ(partFilter->getTrack(c.number) != nullptr, c.made);
        ASSERT_NE(partFilter->getTrack(1), nullptr);
        // The second record's note is found only if the skipped record's event block was consumed
        // as well as the record itself.
        EXPECT_EQ(events(events(partFilter->getTrack(1)->getNode())[0]->getNode()).size(), 1u);
    }
}

TEST_F(PartFileTest, RecordFieldsReachTheTracksAndParts)
{
    // The name is exactly 26 characters long and must arrive uncut.
    PartRecordLayout r = partRecord(1, 2, "TwentySixCharactersOfName!");
    r.channel = 9;
    // This flag mutes the part, not the track: the second record shares the track number but has
    // no flag, and its part must stay audible.
    r.flags = 0x20;
    r.effects = 3; // three effect blocks stepped over before the events
    r.events = {note8(0, 0x99, 36, 120, 100)};
    PartRecordLayout loud = partRecord(1, 2, "Loud");
    PartFileLayout file;
    file.records = {r, loud};
    ASSERT_TRUE(importPart(file.build()));
    auto* track = dynamic_cast<MMidiTrackEvent*>(partFilter->getTrack(2));
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->getName(), "TwentySixCharactersOfName!");
    EXPECT_EQ(track->getMidiChannel(), 9);
    const std::vector<MEvent*> parts = events(track->getNode());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[0]->isMuted());
    EXPECT_FALSE(parts[1]->isMuted());
    const std::vector<MEvent*> notes = events(parts[0]->getNode());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(static_cast<MMidiNote*>(notes[0])->getData1(), 36);
}

TEST_F(PartFileTest, AFileCutShortFailsAndKeepsWhatWasBuilt)
{
    PartFileLayout file;
    file.records = {partRecord(1, 0, "Whole", {note8(0, 0x90, 60, 100, 10)}), partRecord(1, 1, "Cut")};
    const Bytes whole = file.build();
    // The cut positions are built from these sizes. The third is 10 + 200 + 192 - 1 = 401 bytes:
    // the first record is whole, so its track exists although the last byte of its events is
    // missing.
    const size_t header = 10, record = 200, block = 192;
    const struct {
        const char* what;
        size_t size;
        size_t tracks; // made before the cut
    } cases[] = {
        {"inside the header", 9, 0},
        {"inside the first record", header + record - 1, 0},
        {"inside the first event block", header + record + block - 1, 1},
        {"inside the second record", header + record + block + 100, 1},
        {"inside the second event block", whole.size() - 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes cut;
        cut.data.assign(whole.data.begin(), whole.data.begin() + std::ptrdiff_t(c.size));
        const size_t before = tracks().size();
        EXPECT_FALSE(importPart(cut));
        EXPECT_EQ(tracks().size(), before + c.tracks);
    }
    // A header that counts more records than the file holds.
    file.count = 3;
    // Both real records are read, then the search for a third runs into the end of the file and
    // fails the import.
    EXPECT_FALSE(importPart(file.build()));
}

TEST_F(PartFileTest, WithoutAnActiveProjectNothingIsRead)
{
    // This takes the project out of the active role but doesn't end it: its tracks are still
    // counted below.
    MProject::instance().removeRoot(root);
    ASSERT_EQ(MProject::instance().getActiveRoot(), nullptr);
    PartFileLayout file;
    file.records = {partRecord(1, 0, "Nowhere")};
    EXPECT_FALSE(importPart(file.build()));
    // The check for an active project comes before the first read, so not even the header is
    // consumed.
    EXPECT_EQ(position, 0);
    EXPECT_EQ(tracks().size(), 1u);
}

TEST_F(PartFileTest, AnAudioPartOfAnyChannelSplitsItsNewTrackByChannel)
{
    PartFileLayout file;
    // The third argument of each audio event is its channel here: channel 2 at tick 0, channel 0
    // one quarter later. The file order is thus the reverse of the channel order.
    PartRecordLayout audio = partRecord(4, 5, "Takes", {note8(0, 0x90, 2, 0, 0, 1), note8(kQuarter, 0x90, 0, 0, 0, 1)});
    audio.channel = -1;
    file.records = {audio};
    file.audio = embeddedAudio({"Loop.wav"}, {{"Loop.wav", {{1, 0, 44100, 0, 0, "Half"}}}});
    ASSERT_TRUE(importPart(file.build()));
    const auto list = imported();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(list[0]->isA("MFolderTrack"));
    EXPECT_EQ(partFilter->getTrack(5), list[0]) << "the number names the folder now";
    const auto members = tracks(list[0]->getNode());
    ASSERT_EQ(members.size(), 2u);
    // The folder's members are ordered by channel, not by time or file order, so the event at 480
    // comes first.
    const double starts[] = {480.0, 0.0}; // channel 0 first, then channel 2
    for (size_t t = 0; t < members.size(); ++t) {
        SCOPED_TRACE(t);
        const auto parts = events(members[t]->getNode());
        ASSERT_EQ(parts.size(), 1u);
        const auto inside = events(parts[0]->getNode());
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_DOUBLE_EQ(inside[0]->getStart(), starts[t]);
        ASSERT_NE(static_cast<MAudioEvent*>(inside[0])->getClip(), nullptr);
    }
}

TEST_F(PartFileTest, TheFuzzSeedsAreTheFixtures)
{
    PartFileLayout effects;
    // Number 255 is the last one in the table. The second record's kind leaves no part, so this
    // seed takes the reader through effect blocks and through a skipped record.
    PartRecordLayout withEffects = partRecord(2, 255, "Drums", {note8(0, 0x99, 36, 100, 100)});
    withEffects.effects = 2;
    effects.records = {withEffects, partRecord(6, 255, "Skipped", {note8(0, 0x90, 60, 1, 1)})};
    // A change to either layout has to be made together with the seed stored under its name, or
    // this comparison fails.
    expectSeeds(LUMETRA_OLDIMPORT_PART_CORPUS, {{"fixture-part", fixturePart()}, {"effects-and-skips", effects.build()}});
}

} // namespace
} // namespace lumetra
