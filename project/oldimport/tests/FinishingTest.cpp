/*
 * Imports old-format songs and arrangements built in memory and checks the project that comes out
 * once delays, ghost parts, audio segments, mixer automation and any-channel tracks have been
 * resolved. The record builders fill an ArrangementLayout, build() or songWith() turns it into
 * bytes, import() reads those, and tracks(), parts() and events() walk down the result.
 * Table-driven tests import one file per case through the same fixture, and their track counts
 * hold only if the project contains nothing but the latest import. The last tests take a whole
 * song through import, save and reopen, and hand the built files on as fuzz seeds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "project/oldimport/tests/GoldenText.h"
#include "project/oldimport/tests/OldImportTestSupport.h"

namespace lumetra {
namespace {

using namespace oldtest;

// Of the kinds used in these tests, 4 imports as an audio track and 12 as a folder. Fields not set
// here keep the layout's defaults, so a test that needs a channel or a depth sets it on the
// returned record.
RecordLayout trackRecord(int32_t kind, int32_t number, const char* name)
{
    RecordLayout r;
    r.kind = kind;
    r.trackNumber = number;
    r.name = name;
    return r;
}

RecordLayout partRecord(int32_t kind, int32_t number, int32_t start, std::vector<EventRecords> events,
                      int32_t delay = 0)
{
    RecordLayout r;
    r.track = false;
    r.kind = kind;
    r.trackNumber = number;
    r.name = "Part";
    r.start = start;
    // 1536 file ticks are four quarters at 384 each. The project counts 480 ticks a quarter, a
    // factor of 1.25, so parts laid end to end start at 0, 1920 and 3840.
    r.length = 384 * 4;
    r.delay = delay;
    r.events = std::move(events);
    return r;
}

class FinishingTest : public OldImportFixture {
protected:
    std::vector<MEvent*> parts(size_t track = 0) { return events(tracks()[track]->getNode()); }
};

TEST_F(FinishingTest, PartDelaysBecomeATrackDelayOrMoveTheEvents)
{
    struct Case {
        const char* what;
        std::vector<int32_t> delays; // file ticks at 384 a quarter
        double trackDelay;           // seconds
        std::vector<double> firstEvents; // each part's first event, project ticks
        std::vector<double> partStarts;
    };
    // 12 project ticks (10 file ticks, truncated) at 120 BPM are 0.0125 s.
    const std::vector<Case> cases = {
        {"three equal delays", {10, 10, 10}, 0.0125, {10, 10, 10}, {0, 1920, 3840}},
        {"zeros before the first delay pass", {0, 10, 10}, 0.0125, {10, 10, 10}, {0, 1920, 3840}},
        {"unequal delays move each part's events", {10, 10, 20}, 0.0, {22, 22, 35}, {0, 1920, 3840}},
        {"a zero after a delay is not uniform", {10, 0, 10}, 0.0, {22, 10, 22}, {0, 1920, 3840}},
        {"no delays", {0, 0, 0}, 0.0, {10, 10, 10}, {0, 1920, 3840}},
        // -16 file ticks are -20 project ticks: the event at 10 lands at -10, so the part
        // starts 10 ticks earlier and the event at its start.
        {"a delay before the part's start", {-16, 4, 4}, 0.0, {0, 15, 15}, {-10, 1920, 3840}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrangementLayout a;
        a.version = 30;
        a.tempoEntries = {{0, 0x01000000u | 120000u}};
        a.records.push_back(trackRecord(1, 0, "Keys"));
        // The note at file tick 8 lands on project tick 10. A delay of 10 is 12.5 project ticks,
        // cut to 12, so a moved event sits at 22; a delay of 20 is 25 and gives 35. When the delay
        // goes to the track instead, the event stays at 10.
        for (size_t i = 0; i < c.delays.size(); ++i)
            a.records.push_back(partRecord(1, 0, int32_t(i) * 384 * 4, {note6(8, 0x90, 60, 100, 96)}, c.delays[i]));
        ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
        EXPECT_NEAR(tracks()[0]->getDelay(), c.trackDelay, 1e-9);
        const auto list = parts();
        ASSERT_EQ(list.size(), c.delays.size());
        for (size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(list[i]->getStart(), c.partStarts[i]);
            const auto inside = events(list[i]->getNode());
            ASSERT_EQ(inside.size(), 1u);
            EXPECT_DOUBLE_EQ(inside[0]->getStart(), c.firstEvents[i]);
            // Whichever way the delay was applied, no part may still carry it as an attribute.
            EXPECT_FALSE(list[i]->getAttributes().find(eventAttributeId("dely")));
        }
    }
}

TEST_F(FinishingTest, GhostPartsKeepTheirEventsWhereTheSourceHasThem)
{
    ArrangementLayout a;
    a.version = 30;
    a.records.push_back(trackRecord(1, 0, "Keys"));
    RecordLayout source = partRecord(1, 0, 0, {note6(8, 0x90, 60, 100, 96)}, 10);
    source.partNumber = 1;
    // The ghost brings no events of its own and names its source by part number, and after the
    // import both parts share one node. Its delay of 20 file ticks would be 25 project ticks, so
    // applying it to the shared node as well would put the event at 47 instead of 22.
    RecordLayout ghost = partRecord(1, 0, 1536, {}, 20);
    ghost.flags = 0x40;
    ghost.ghostSource = 1;
    a.records.push_back(source);
    a.records.push_back(ghost);
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    const auto list = parts();
    ASSERT_EQ(list.size(), 2u);
    ASSERT_EQ(list[0]->getNode(), list[1]->getNode());
    EXPECT_DOUBLE_EQ(events(list[0]->getNode())[0]->getStart(), 22.0) << "moved once, by the source's delay";
}

TEST_F(FinishingTest, AudioEventsFindTheirSegmentsWhereverTheyCome)
{
    const std::vector<AudioFileLayout> files = {{"", {{3, 100, 900, 0, 0, "Three"}}}};
    struct Case {
        const char* what;
        int32_t kind;
        int32_t segment;
        const char* clip; // null: no clip
        double length;
        double offset;
    };
    // A segment that is found sets the event's offset to its start, 100, and the length to 900 -
    // 100 = 800. For an undefined segment the event keeps a length of 737280 / 15360 = 48 and
    // offset 0. A song then gives it a clip named Notfound, while an arrangement leaves it without
    // a clip.
    const Case cases[] = {
        {"song: a segment of the header chunks", PLumetraSongFilter::kSong, 3, "Take", 800, 100},
        {"song: a segment nobody defines", PLumetraSongFilter::kSong, 99, "Notfound", 737280.0 / 15360, 0},
        {"arrangement: a segment of the chunks behind", PLumetraSongFilter::kArrangement, 3, "Take", 800, 100},
        {"arrangement: a segment nobody defines", PLumetraSongFilter::kArrangement, 99, nullptr, 737280.0 / 15360,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrangementLayout a;
        a.version = 46;
        a.records.push_back(trackRecord(4, 0, "Voice"));
        // The segment number is split over two data bytes, the high part in the first and the low
        // eight bits in the second.
        a.records.push_back(partRecord(4, 0, 0, {note8(0, 0x90, 0, c.segment >> 8, 0, c.segment & 0xFF, 0x100)}));
        Bytes file;
        // The two file kinds put the audio chunks on opposite sides of the events. In an
        // arrangement they follow the records, so a segment is still unknown when its event is
        // read and can only be looked up later.
        if (c.kind == PLumetraSongFilter::kArrangement) {
            a.audioChunks = true;
            a.embeddedAudio = embeddedAudio({"Take"}, files);
            file = a.build();
        } else {
            const Bytes paths = pathList({"Take"});
            Bytes chunks;
            chunks.chunk("B100", 1, int32_t(paths.size()), paths);
            const Bytes section = audioSection(files);
            chunks.chunk("A100", 1, int32_t(section.size()), section);
            file = songWith(a, 15, chunks);
        }
        ASSERT_TRUE(import(file, c.kind));
        const auto list = parts();
        ASSERT_EQ(list.size(), 1u);
        const auto inside = events(list[0]->getNode());
        ASSERT_EQ(inside.size(), 1u);
        auto* audio = dynamic_cast<MAudioEvent*>(inside[0]);
        ASSERT_NE(audio, nullptr);
        if (c.clip) {
            ASSERT_NE(audio->getClip(), nullptr);
            EXPECT_STREQ(audio->getClip()->getName().text(), c.clip);
        } else {
            EXPECT_EQ(audio->getClip(), nullptr);
        }
        EXPECT_DOUBLE_EQ(audio->getLength(), c.length);
        EXPECT_DOUBLE_EQ(audio->getOffset(), c.offset);
        EXPECT_FALSE(audio->isRecording()) << "the sample pass cleared the flag";
        EXPECT_TRUE(audio->isMuted()) << "bit 8 of the flag word";
    }
}

// The array reference of size 5 accepts just four-character literals with their terminator. Each
// character goes through uint8_t so that a negative char cannot spread its sign into the other
// bytes, and the shifts are unsigned because the first character reaches the top bit.
constexpr int32_t tag4(const char (&id)[5])
{
    return int32_t((uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
                   (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3])));
}

TEST_F(FinishingTest, MixerAutomationBecomesPointsOnTheAudioTracksLanes)
{
    struct Case {
        int32_t parameter;
        int32_t value;
        int32_t channel; // of the audio track that gets the point; -1: dropped
        int32_t tag;
        float level;
    };
    // The channel is the parameter divided by 28 and the index is the remainder: 868 gives channel
    // 31, index 0, and 3073 gives channel 109, index 21. Index 2 holds switches, where the low
    // bits of the value pick the switch and 0x40 is its state. 16384 has neither set, so it is
    // switch 0, off. For the other indexes that are kept, the level is the value over 32767.
    const Case cases[] = {
        {30, 16384, 1, 0x403, 0.0f},                // p = 30: channel 1, index 2, switch 0
        {28 + 4, 32767, 1, tag4("FXG0"), 1.0f},     // channel 1, index 4
        {28 + 0, 16384, 1, 0x401, float(16384 / 32767.0)},
        {28 + 2, 0x40 | 5, 1, tag4("FXO1"), 1.0f},  // a switch on
        {28 + 2, 0x40 | 23, 1, tag4("FXP7"), 1.0f},
        {28 + 2, 24, -1, 0, 0.0f},                  // switches 24 and on: none
        {28 + 3, 100, -1, 0, 0.0f},                 // index 3: none
        {28 + 24, 100, -1, 0, 0.0f},
        {868, 100, 31, 0x401, float(100 / 32767.0)}, // channel 31
        {896, 100, -1, 0, 0.0f},                    // 896 to 3072 are dropped
        {3072, 100, -1, 0, 0.0f},
        {3073, 100, 109, tag4("EQL1"), float(100 / 32767.0)},
        {3600, 100, -1, 0, 0.0f},                   // channel 128
        {56, 100, -1, 0, 0.0f},                     // channel 2 has no audio track
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        ArrangementLayout a;
        a.version = 45;
        int32_t number = 0;
        // Channel 2 has no audio track here, so parameter 56, which divides to channel 2, has no
        // lane to go to.
        for (int32_t channel : {1, 31, 109}) {
            RecordLayout audio = trackRecord(4, number++, "Audio");
            audio.channel = channel;
            a.records.push_back(audio);
        }
        // The parameter travels as two 7-bit halves, low one first: 3073 becomes 1 and 24, since
        // 24 x 128 + 1 = 3073. Track number 99 matches no track record, and the part must not add
        // a track of its own, which the count of three below checks.
        RecordLayout automation = partRecord(3, 99, 0, {note8(15360, 0x80, c.parameter & 127, c.parameter >> 7, 0, 0, 0,
                                                            c.value)});
        automation.byte68 = 8;
        a.records.push_back(automation);
        ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
        int32_t points = 0;
        const int32_t channels[] = {1, 31, 109};
        const auto list = tracks();
        ASSERT_EQ(list.size(), 3u);
        for (size_t t = 0; t < list.size(); ++t) {
            MAutomationNode* lanes = list[t]->getAutomation();
            ASSERT_NE(lanes, nullptr);
            for (MEvent* lane : events(lanes)) {
                auto* automated = dynamic_cast<MAutomationTrackEvent*>(lane);
                if (!automated)
                    continue;
                for (MEvent* point : events(automated->getNode())) {
                    ++points;
                    EXPECT_EQ(channels[t], c.channel);
                    EXPECT_EQ(automated->getTag(), c.tag);
                    EXPECT_FLOAT_EQ(static_cast<MParamEvent*>(point)->getValue(), c.level);
                }
            }
        }
        // Counting over all lanes of all three tracks also catches a point that lands on a second
        // track, and for a dropped parameter it demands that no lane anywhere received one.
        EXPECT_EQ(points, c.channel < 0 ? 0 : 1);
    }
}

TEST_F(FinishingTest, AnAutomationPointHoldsThePreviousValueUntilItsOwn)
{
    ArrangementLayout a;
    a.version = 45;
    RecordLayout audio = trackRecord(4, 0, "Audio");
    audio.channel = 1;
    // Both events address parameter 30, which is channel 1, index 2. The values 0 and 0x40 turn
    // switch 0 off and then on.
    RecordLayout automation = partRecord(3, 99, 0, {note8(0, 0x80, 30, 0, 0, 0, 0, 0),
                                                  note8(15360, 0x80, 30, 0, 0, 0, 0, 0x40)});
    automation.byte68 = 8;
    a.records = {audio, automation};
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    MAutomationTrackEvent* lane = tracks()[0]->getAutomation()->findTrackEvent(0x403);
    ASSERT_NE(lane, nullptr);
    const auto points = events(lane->getNode());
    // Two events make three points. The extra one repeats the old value 0 just 0.001 ticks before
    // the change, so the lane steps to 1 at the second event instead of ramping up to it from the
    // first.
    ASSERT_EQ(points.size(), 3u);
    const double at = points[2]->getStart();
    EXPECT_NEAR(points[1]->getStart(), at - 0.001, 1e-12);
    EXPECT_FLOAT_EQ(static_cast<MParamEvent*>(points[0])->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<MParamEvent*>(points[1])->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<MParamEvent*>(points[2])->getValue(), 1.0f);
}

std::filesystem::path goldenPath(const char* name)
{
    return std::filesystem::path(LUMETRA_OLDIMPORT_TEST_DATA) / name;
}

TEST_F(FinishingTest, TheFixtureSongImportsSavesAndReopensWhole)
{
    // Clearing first makes the single record below belong to this import.
    progress.clear();
    ASSERT_TRUE(import(fixtureSong()));
    ASSERT_EQ(progress.records().size(), 1u);
    const dialogs::ProgressRecord& shown = progress.records()[0];
    EXPECT_EQ(shown.request.title, "Import Lumetra Song");
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Song Header", "Arrangement 1"}));
    EXPECT_TRUE(shown.ended);
    ASSERT_FALSE(shown.fractions.empty());
    EXPECT_LE(shown.fractions.back(), 1.0);
    const std::string dump = dumpProject(root);
    // The golden comparison comes before the save, so a wrong import shows up apart from a loss in
    // saving or loading. A missing golden file stops only the helper, because its ASSERT returns
    // from there, and the round trip is still checked.
    expectGoldenText(dump, goldenPath("fixture-song.txt"));
    ASSERT_TRUE(save(document, projectFile("Fixture.lpr")));
    PArrangement* reopened = open(projectFile("Fixture.lpr"), true);
    ASSERT_NE(reopened, nullptr);
    // Compared with the dump taken before saving, so this holds the round trip to account even
    // while the golden file is being rewritten.
    EXPECT_EQ(dumpProject(reopened->getRoot()), dump);
}

// An arrangement file whose audio track played any channel: its events name channels
// `channels` (data 1), each on segment 3 of the chunks behind it.
ArrangementLayout anyChannelArrangement(const std::vector<int32_t>& channels, bool inFolder)
{
    ArrangementLayout a;
    a.version = 46;
    a.records.push_back(trackRecord(1, 0, "Before"));
    // The folder goes in directly before the voice track, whose depth of 1 then places it inside.
    // Without the folder the voice track is record 1, an index another test relies on.
    if (inFolder)
        a.records.push_back(trackRecord(12, 1, "Group"));
    RecordLayout voice = trackRecord(4, 2, "Voice");
    // -1 stands for any channel. It is set on the track and again on the part, and the split
    // depends on the track's value.
    voice.channel = -1;
    voice.depth = inFolder ? 1 : 0;
    a.records.push_back(voice);
    std::vector<EventRecords> events;
    // 15360 file ticks are one quarter here, so event i starts on quarter i, or project tick 480 x
    // i.
    for (size_t i = 0; i < channels.size(); ++i)
        events.push_back(note8(int32_t(i) * 15360, 0x90, channels[i], 0, 0, 3, 0));
    RecordLayout part = partRecord(4, 2, 0, events);
    part.channel = -1;
    part.length = 15360 * 8;
    a.records.push_back(part);
    a.records.push_back(trackRecord(1, 3, "After"));
    a.audioChunks = true;
    a.embeddedAudio = embeddedAudio({"Take"}, {{"", {{3, 100, 900, 0, 0, "Three"}}}});
    return a;
}

TEST_F(FinishingTest, AnAudioTrackOfAnyChannelBecomesAFolderOfOneTrackAChannel)
{
    struct Case {
        const char* what;
        std::vector<int32_t> channels;
        bool inFolder;
        std::vector<std::vector<double>> starts; // each new track's event starts (quarters); empty: no split
    };
    // With channels 3, 1, 3 the events lie on quarters 0, 1 and 2. Channel 1 comes first and takes
    // the event at 1, then channel 3 takes those at 0 and 2, which gives {{1}, {0, 2}}. The new
    // tracks are ordered by channel number, not by first appearance, and the events keep their
    // positions.
    const std::vector<Case> cases = {
        {"channels 3 and 1 in ascending order", {3, 1, 3}, false, {{1}, {0, 2}}},
        {"one channel gives one track", {0, 0}, false, {{0, 1}}},
        {"the highest channel", {127, 0}, false, {{1}, {0}}},
        {"inside a folder", {5, 4}, true, {{1}, {0}}},
        {"a track without events stays as it is", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(import(anyChannelArrangement(c.channels, c.inFolder).build(), PLumetraSongFilter::kArrangement));
        auto top = tracks();
        MDataNode* parent = root->getNode();
        if (c.inFolder) {
            ASSERT_EQ(top.size(), 3u);
            ASSERT_STREQ(top[1]->getName(), "Group");
            parent = top[1]->getNode();
        }
        const auto list = tracks(parent);
        // Inside the group the voice is the only child, at index 0. At the top level it follows
        // Before, at index 1.
        const size_t at = c.inFolder ? 0 : 1;
        ASSERT_GT(list.size(), at);
        if (!c.inFolder) {
            ASSERT_EQ(list.size(), 3u) << "the folder sits where the track was";
            EXPECT_STREQ(list[0]->getName(), "Before");
            EXPECT_STREQ(list[2]->getName(), "After");
        }
        // Without events there is no channel to split by, so the audio track itself must still be
        // there, not an empty folder.
        if (c.starts.empty()) {
            EXPECT_TRUE(list[at]->isA("MAudioTrackEvent"));
            continue;
        }
        ASSERT_TRUE(list[at]->isA("MFolderTrack"));
        EXPECT_STREQ(list[at]->getName(), "Voice");
        const auto members = tracks(list[at]->getNode());
        ASSERT_EQ(members.size(), c.starts.size());
        for (size_t t = 0; t < members.size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_TRUE(members[t]->isA("MAudioTrackEvent"));
            EXPECT_STREQ(members[t]->getName(), "Voice");
            const auto partsOf = events(members[t]->getNode());
            ASSERT_EQ(partsOf.size(), 1u);
            std::vector<double> starts;
            for (MEvent* event : events(partsOf[0]->getNode())) {
                auto* audio = dynamic_cast<MAudioEvent*>(event);
                ASSERT_NE(audio, nullptr);
                // The channel kept on each event serves the split alone and must be gone
                // afterwards.
                EXPECT_FALSE(audio->getAttributes().find(PLumetraSongFilter::kAudioChannelId));
                ASSERT_NE(audio->getClip(), nullptr) << "resolved before the split";
                EXPECT_DOUBLE_EQ(audio->getOffset(), 100.0);
                EXPECT_DOUBLE_EQ(audio->getLength(), 800.0);
                starts.push_back(audio->getStart() / 480.0);
            }
            EXPECT_EQ(starts, c.starts[t]);
        }
        // The activation's table names the new tracks, on channel 0, and not the split one.
        size_t named = 0;
        // The whole table is searched for each new track, so a missing entry or a duplicate one
        // changes the total.
        for (const PLumetraSongFilter::TrackEntry& entry : filter->getTrackTable())
            for (MTrackEvent* member : members)
                if (entry.track == member) {
                    ++named;
                    EXPECT_EQ(entry.channel, 0);
                    EXPECT_EQ(entry.kind, 4);
                }
        EXPECT_EQ(named, members.size());
    }
}

TEST_F(FinishingTest, AnAudioTrackOnItsOwnChannelIsNotSplit)
{
    ArrangementLayout a = anyChannelArrangement({3, 1}, false);
    // Record 1 is the voice track, as there is no folder. Only the track gets a channel; its part
    // stays on -1 and its events still name channels 3 and 1, yet both have to remain together on
    // the one track.
    a.records[1].channel = 2;
    ASSERT_TRUE(import(a.build(), PLumetraSongFilter::kArrangement));
    const auto list = tracks();
    ASSERT_EQ(list.size(), 3u);
    ASSERT_TRUE(list[1]->isA("MAudioTrackEvent"));
    const auto inside = events(events(list[1]->getNode())[0]->getNode());
    ASSERT_EQ(inside.size(), 2u);
    for (MEvent* event : inside)
        EXPECT_FALSE(event->getAttributes().find(PLumetraSongFilter::kAudioChannelId)) << "the part plays channel -1";
}

TEST_F(FinishingTest, TheFuzzSeedsAreTheFixtures)
{
    // The fuzz target starts from the files the tests build.
    ArrangementLayout arrangement;
    arrangement.version = 46;
    arrangement.records.push_back(trackRecord(4, 0, "Voice"));
    arrangement.records.push_back(partRecord(4, 0, 0, {note8(0, 0x90, 0, 0, 0, 3, 0)}));
    arrangement.audioChunks = true;
    arrangement.embeddedAudio = embeddedAudio({"Take"}, {{"", {{3, 100, 900, 0x04, 1, "Three"}}}});
    ArrangementLayout old;
    old.version = 30;
    old.records.push_back(trackRecord(1, 0, "Keys"));
    old.records.push_back(partRecord(1, 0, 0, {note6(8, 0x90, 60, 100, 96), event6(20, 0xB0, 7, 99)}, 10));
    // A song with its drum maps and a device data chunk of every mixer block.
    ArrangementLayout drums;
    RecordLayout kit = trackRecord(2, 0, "Kit");
    kit.byte68 = 1;
    RecordLayout voice = trackRecord(4, 1, "Voice");
    voice.channel = 0;
    drums.records = {kit, voice};
    Bytes setup;
    setup.id("VsCS").be32(0).be32(0).id("VsMD").be32(1).id("ChDy").be32(1).be32(0).be32(0);
    setup.be32(0).be32(1).be32(0).be32(4).text("Verb", 4).be32(0).be32(0).be32(1).be16(0).be16(0).be16(1).be32(4).zeros(4);
    setup.id("VsCh").be32(2).be32(5).be32(6).id("VsRw").id("Th2d").be32(3).be32(0).be32(0);
    setup.id("VsED").be32(12).be32(1).be32(0).be32(48000).id("VsGr").be32(2).be32(1).be32(2).id("VsDi").be32(1).be32(0);
    Bytes chunks = songDrumMapChunks({{0, "Kick"}, {1, "Latin"}});
    // The literal is broken in two because a hex escape takes every hex digit that follows:
    // written in one piece, \x0000 would be a single character and the id would be too short. The
    // id's second byte is zero, so its length cannot be found as that of a C string.
    chunks.chunk("\x04\x00"
                 "00",
                 1, int32_t(setup.size()), setup);
    // The seeds come from the same builders as the tests, so a change to a builder or to one of
    // these layouts changes the seed files as well.
    expectSeeds(LUMETRA_OLDIMPORT_CORPUS, {{"fixture-song", fixtureSong()}, {"arrangement-audio", arrangement.build()},
                                           {"arrangement-old", old.build()},
                                           {"song-drum-maps-and-mixer", songWith(drums, 14, chunks)},
                                           {"arrangement-any-channel", anyChannelArrangement({3, 1, 3}, true).build()}});
}

} // namespace
} // namespace lumetra
