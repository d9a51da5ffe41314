// Silence detection over clips at 1000 Hz, where a millisecond is a frame: the open/close
// machine with its minimum times and re-open rule, pre- and post-roll with joining, the
// names and count text, more regions than any fixed table, the preview's muting, the
// setup's coupled controls and the action the apply sends.
#include "audio/clips/PRegionClip.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/shaping/tests/ShapingTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <memory>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Regions = std::vector<std::pair<int32_t, int32_t>>; // start, length

class DetectionTest : public ShapingFixture {
protected:
    void SetUp() override
    {
        ShapingFixture::SetUp();
        FDefaultPool::removeSection("Detect Silence", 0);
    }
    // A mono clip of quiet frames (0.01) with loud ones (0.5) over the spans.
    PAudioClip* clipWith(int32_t frames, const Regions& loud, int32_t channels = 1)
    {
        std::vector<float> samples(size_t(frames) * size_t(channels), 0.01f);
        for (const auto& [start, length] : loud)
            for (int32_t f = start; f < start + length; ++f)
                samples[size_t(f) * size_t(channels)] = 0.5f; // the first channel only
        return makeClip(samples, channels, 1000.0);
    }
    Regions detect(PEvtdetection& work, PAudioClip* clip, int32_t start, int32_t length, bool& ok)
    {
        work.setSource(clip);
        work.setStart(start);
        work.setLength(length);
        ok = work.detect();
        Regions found;
        for (int32_t k = 0; k < work.getRegions().getCount(); ++k) {
            auto* region = static_cast<MRegionMarker*>(work.getRegions().at(k));
            found.emplace_back(int32_t(region->getStart()), int32_t(region->getLength()));
        }
        return found;
    }
};


// Two loud bursts of 20 frames; the first closes at frame 120 and the second opens g + 1
// frames later. A gap below "Min Close" (10 frames) joins them; one of exactly 10 does not.
TEST_F(DetectionTest, AGapShorterThanTheMinimumClosedTimeJoinsTheRegions)
{
    struct Row {
        int32_t gap;
        Regions want;
    };
    const Row rows[] = {
        {9, {{100, 150 - 100}}},
        {10, {{100, 20}, {131, 20}}},
        {11, {{100, 20}, {132, 20}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("gap " + std::to_string(row.gap));
        const int32_t second = 121 + row.gap;
        Ref<PAudioClip> clip(clipWith(400, {{100, 20}, {second, 20}}));
        Ref<PEvtdetection> work(new PEvtdetection);
        work->parameters().minOpen = 5;
        work->parameters().minClose = 10;
        bool ok = false;
        EXPECT_EQ(detect(*work, clip.get(), 0, 400, ok), row.want);
        EXPECT_TRUE(ok);
        EXPECT_EQ(work->getCountText(), std::to_string(row.want.size()) + " Regions Detected");
    }
}

// A region stays open "Min Open" frames from its opening frame even when the level falls
// earlier, and closes at the first quiet frame after.
TEST_F(DetectionTest, ARegionStaysOpenForTheMinimumOpenTime)
{
    for (int32_t minOpen : {49, 50, 51}) {
        SCOPED_TRACE(minOpen);
        Ref<PAudioClip> clip(clipWith(400, {{100, 3}}));
        Ref<PEvtdetection> work(new PEvtdetection);
        work->parameters().minOpen = minOpen;
        work->parameters().minClose = 0;
        bool ok = false;
        EXPECT_EQ(detect(*work, clip.get(), 0, 400, ok), (Regions{{100, minOpen - 1}}));
    }
}

// Pre-roll is cut at the range start; post-roll may pass the range end; regions that meet
// after the roll are joined; with no roll nothing changes. Starts are from the range start.
TEST_F(DetectionTest, PreAndPostRollWidenAndJoinTheRegions)
{
    struct Row {
        const char* what;
        int32_t pre, post;
        Regions want;
    };
    // Loud at 10 .. 29 (closes at 30), 60 .. 79 (80) and from 370 to the end of the range.
    const Row rows[] = {
        {"no roll", 0, 0, {{10, 20}, {60, 20}, {370, 30}}},
        {"pre-roll cut at the start, meeting regions join", 30, 0, {{0, 80}, {340, 60}}},
        {"post-roll past the end", 0, 25, {{10, 45}, {60, 45}, {370, 55}}},
        {"just apart", 10, 19, {{0, 49}, {50, 49}, {360, 59}}},
        {"touching joins", 10, 20, {{0, 100}, {360, 60}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ref<PAudioClip> clip(clipWith(600, {{110, 20}, {160, 20}, {470, 130}}));
        Ref<PEvtdetection> work(new PEvtdetection);
        work->parameters().minOpen = 1;
        work->parameters().minClose = 0;
        work->parameters().preRoll = row.pre;
        work->parameters().postRoll = row.post;
        bool ok = false;
        EXPECT_EQ(detect(*work, clip.get(), 100, 400, ok), row.want);
    }
}

// The region list grows past any fixed table: 6000 bursts give 6000 regions, named from
// the number start.
TEST_F(DetectionTest, ThousandsOfRegionsAreAllListed)
{
    Regions loud;
    for (int32_t k = 0; k < 6000; ++k)
        loud.emplace_back(5 * k + 1, 2);
    Ref<PAudioClip> clip(clipWith(30000, loud));
    Ref<PEvtdetection> work(new PEvtdetection);
    work->parameters().minOpen = 1;
    work->parameters().minClose = 0;
    work->parameters().regionName = "Take \xc3\xa9";
    work->parameters().autoNumberStart = 0;
    bool ok = false;
    const Regions found = detect(*work, clip.get(), 0, 30000, ok);
    ASSERT_EQ(found.size(), 6000u);
    EXPECT_EQ(found.back(), (std::pair<int32_t, int32_t>{29996, 2}));
    EXPECT_EQ(work->getCountText(), "6000 Regions Detected");
    EXPECT_STREQ(static_cast<MRegionMarker*>(work->getRegions().at(0))->getName(), "Take \xc3\xa9 0");
    EXPECT_STREQ(static_cast<MRegionMarker*>(work->getRegions().at(5999))->getName(), "Take \xc3\xa9 5999");
}

TEST_F(DetectionTest, SilenceGivesNoRegionAndApplyRefuses)
{
    Ref<PAudioClip> clip(clipWith(1000, {}));
    Ref<PEvtdetection> work(new PEvtdetection);
    ActionReceiver receiver;
    work->setActionReceiver(&receiver);
    bool ok = true;
    EXPECT_TRUE(detect(*work, clip.get(), 0, 1000, ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(work->getCountText(), "0  Regions Detected");
    EXPECT_FALSE(work->canProcess());
    ASSERT_FALSE(alerts.records().empty());
    EXPECT_EQ(alerts.records().back().request.message, "No region detected!");
    EXPECT_EQ(receiver.last, nullptr);
}

// The apply sends one action with the regions moved to the clip's frames and named anew.
TEST_F(DetectionTest, ApplySendsTheRegionsAsOneAction)
{
    struct Row {
        bool addEvent, addRegion;
        const char* name;
    };
    const Row rows[] = {
        {true, false, "Strip Silence"},
        {false, true, "Regions from Detect Silence"},
        {true, true, "Events+Regions from Detect Silence"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<PAudioClip> clip(clipWith(2000, {{300, 100}, {900, 100}}));
        Ref<PEvtdetection> work(new PEvtdetection);
        work->parameters().minOpen = 1;
        work->parameters().minClose = 0;
        bool ok = false;
        ASSERT_EQ(detect(*work, clip.get(), 200, 1500, ok), (Regions{{100, 100}, {700, 100}}));
        ActionReceiver receiver;
        Ref<CmObject> event(new CmObject);
        work->setActionReceiver(&receiver);
        work->setAudioEvent(event.get());
        work->parameters().addEvent = row.addEvent;
        work->parameters().addRegion = row.addRegion;
        work->parameters().regionName = "Verse";
        work->parameters().autoNumberStart = 5;
        ASSERT_TRUE(work->canProcess());
        ASSERT_NE(receiver.last, nullptr);
        GAction* action = receiver.last;
        EXPECT_STREQ(action->getCategory().text(), "Audio");
        EXPECT_STREQ(action->getName().text(), row.name);
        EXPECT_EQ(action->getAttribute("AudioEvent"), event.get());
        EXPECT_EQ(action->getIntAttribute("AddAsRegions"), row.addRegion ? 1 : 0);
        EXPECT_EQ(action->getIntAttribute("AddAsEvents"), row.addEvent ? 1 : 0);
        auto* list = dynamic_cast<CmLinkedList*>(action->getAttribute("ListRegions"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getCount(), 2);
        auto* first = static_cast<MRegionMarker*>(list->at(0));
        auto* second = static_cast<MRegionMarker*>(list->at(1));
        EXPECT_EQ(first->getStart(), 300.0);
        EXPECT_EQ(first->getLength(), 100.0);
        EXPECT_STREQ(first->getName(), "Verse 5");
        EXPECT_EQ(second->getStart(), 900.0);
        EXPECT_STREQ(second->getName(), "Verse 6");
    }
}

// The preview mutes every frame outside the detected regions and passes the rest.
TEST_F(DetectionTest, ThePreviewMutesWhatLiesOutsideTheRegions)
{
    Ref<PAudioClip> clip(clipWith(1000, {{200, 50}, {600, 50}}, 2));
    Ref<PEvtdetection> work(new PEvtdetection);
    work->parameters().minOpen = 1;
    work->parameters().minClose = 0;
    bool ok = false;
    ASSERT_EQ(detect(*work, clip.get(), 0, 1000, ok), (Regions{{200, 50}, {600, 50}}));
    std::unique_ptr<PAudioWorker> worker(work->createWorker());
    ASSERT_TRUE(worker->begin());
    std::vector<float> block(2000, 0.25f);
    EXPECT_EQ(worker->processBlock(block.data(), 1000), PAudioWorker::kGoOn);
    for (int32_t f = 0; f < 1000; ++f) {
        const bool inside = (f >= 200 && f <= 250) || (f >= 600 && f <= 650);
        ASSERT_EQ(block[size_t(2 * f)], inside ? 0.25f : 0.0f) << f;
        ASSERT_EQ(block[size_t(2 * f + 1)], inside ? 0.25f : 0.0f) << f;
    }
}

TEST_F(DetectionTest, TheSetupCouplesItsControls)
{
    Ref<PEvtdetection> work(new PEvtdetection);
    work->parameters().linked = 0;
    std::unique_ptr<PAudioSetup> setup(work->createSetup());
    // Apart, open never stays below close.
    setup->setValue("Open Threshold", -20.0);
    setup->setValue("Close Threshold", -30.0);
    EXPECT_EQ(setup->getValue("Open Threshold"), -20.0);
    setup->setValue("Close Threshold", -10.0);
    EXPECT_EQ(setup->getValue("Open Threshold"), -10.0);
    setup->setValue("Open Threshold", -40.0);
    EXPECT_EQ(setup->getValue("Close Threshold"), -40.0);
    // Linked, either moves the other.
    setup->setValue("Close Threshold", -50.0);
    setup->setValue("Open Threshold", -20.0);
    setup->setValue("Linked", 1.0);
    EXPECT_EQ(setup->getValue("Close Threshold"), -20.0);
    setup->setValue("Close Threshold", -30.0);
    EXPECT_EQ(setup->getValue("Open Threshold"), -30.0);
    // One of the two check boxes is always on; the number start follows "Add as Regions".
    EXPECT_FALSE(setup->isEnabled("Auto Number Start"));
    setup->setValue("Strip Silence", 0.0);
    EXPECT_EQ(setup->getValue("Add as Regions"), 1.0);
    EXPECT_TRUE(setup->isEnabled("Auto Number Start"));
    setup->setValue("Add as Regions", 0.0);
    EXPECT_EQ(setup->getValue("Strip Silence"), 1.0);
    struct Row {
        const char* control;
        double set, want;
    };
    const Row rows[] = {
        {"Min. Opening Time", 0, 1},
        {"Min. Opening Time", 1, 1},
        {"Min. Opening Time", 60000, 60000},
        {"Min. Opening Time", 60001, 60000},
        {"Min. Closing Time", -1, 0},
        {"Min. Closing Time", 60001, 60000},
        {"Pre-Roll", -1, 0},
        {"Pre-Roll", 1000, 1000},
        {"Pre-Roll", 1001, 1000},
        {"Post-Roll", 1001, 1000},
        {"Auto Number Start", 10001, 10000},
        {"Open Threshold", -145, -144},
    };
    for (const Row& row : rows) {
        setup->setValue(row.control, row.set);
        EXPECT_EQ(setup->getValue(row.control), row.want) << row.control << " set to " << row.set;
    }
    // Thresholds go in as trunc(1000 x gain): -15 dB is 0.177827941.
    work->parameters().mode = 3;
    setup->setValue("Open Threshold", -15.0);
    EXPECT_EQ(setup->valueTest(), 0);
    EXPECT_EQ(work->parameters().openThreshold, 177);
    EXPECT_EQ(work->parameters().closeThreshold, 177);
    EXPECT_EQ(work->parameters().mode, 0) << "there is no mode control";
}

// Start-up writes "Mode" 1 where the constructor starts at 0; the section then decides.
TEST_F(DetectionTest, StartUpDefaultsAndTheStoredFormComeBack)
{
    EXPECT_EQ(Ref<PEvtdetection>(new PEvtdetection)->parameters().mode, 0);
    EXPECT_TRUE(Ref<PEvtdetection>(new PEvtdetection)->isA("PEvtdetection"));
    ASSERT_TRUE(PEvtdetection::startUp());
    Ref<PEvtdetection> work(new PEvtdetection);
    EXPECT_EQ(work->parameters().mode, 1);
    EXPECT_EQ(work->parameters().openThreshold, 175);
    EXPECT_EQ(work->parameters().closeThreshold, 75);
    EXPECT_TRUE(work->parameters().addEvent);
    EXPECT_FALSE(work->parameters().addRegion);
    EXPECT_EQ(work->parameters().regionName, "Region");
    EXPECT_EQ(work->getOptions(), 0);
    work->parameters().preRoll = 12;
    work->parameters().addRegion = true;
    work->parameters().regionName = "Chorus \xc3\xa9";
    work->parameters().autoNumberStart = 9;
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(work.get(), true));
    }
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    Ref<CmObject> back(in.readObject("PEvtdetection", true));
    auto* read = dynamic_cast<PEvtdetection*>(back.get());
    EXPECT_EQ(in.getError(), kArchiveNoError);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->parameters().preRoll, 12);
    EXPECT_TRUE(read->parameters().addRegion);
    EXPECT_EQ(read->parameters().regionName, "Chorus \xc3\xa9");
    EXPECT_EQ(read->parameters().autoNumberStart, 9);
    EXPECT_EQ(read->parameters().mode, 1);
}

}} // namespace
} // namespace lumetra::test
