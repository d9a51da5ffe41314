#include "audio/clips/MHitPointEvent.h"
#include "audio/processing/hitpoints/PHitpoint.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "platform/dialogs/BusyCursor.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

constexpr double kRate = 44100.0;

// Silence with a decaying 1 kHz burst starting at each frame, the same on every channel.
std::vector<float> clicks(int64_t frames, const std::vector<int64_t>& at, int32_t channels, float level = 0.9f)
{
    std::vector<float> mono(size_t(frames), 0.0f);
    for (int64_t start : at)
        for (int64_t t = 0; t < 3000 && start + t < frames; ++t)
            mono[size_t(start + t)] += level * float(std::sin(2.0 * M_PI * 1000.0 * double(t) / kRate) * std::exp(-double(t) / 400.0));
    std::vector<float> out(size_t(frames) * size_t(channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            out[size_t(i * channels + c)] = mono[size_t(i)];
    return out;
}

std::vector<MHitPointEvent*> hitpointsOf(PAudioClip* clip)
{
    std::vector<MHitPointEvent*> found;
    for (MEvent* event = clip->getEventList().firstEvent(); event; event = event->nextEvent())
        if (event->isA("MHitPointEvent"))
            found.push_back(static_cast<MHitPointEvent*>(event));
    return found;
}

std::vector<int64_t> positionsOf(PAudioClip* clip)
{
    std::vector<int64_t> positions;
    for (MHitPointEvent* hit : hitpointsOf(clip))
        positions.push_back(int64_t(hit->getStart()));
    return positions;
}

class HitpointTest : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
        FDefaultPool::resetForTesting();
        preferences = GPreferenceManager::createInstance();
        root = new MRoot(nullptr, "Song");
    }
    void TearDown() override
    {
        for (PAudioClip* clip : clips) {
            clip->setRoot(nullptr);
            clip->release();
        }
        root->release();
        PHitpoint::resetForTesting();
        if (preferences)
            preferences->release();
        GPreferenceManager::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
        ProcessFixture::TearDown();
    }
    PAudioClip* clipOf(const std::string& name, int32_t channels, const std::vector<float>& samples)
    {
        PAudioClip* clip = floatClip(folder / name, channels, kRate, samples);
        clip->setRoot(root);
        clips.push_back(clip);
        return clip;
    }
    bool detect(PAudioClip* clip, int32_t start, int32_t length)
    {
        Ref<PHitpoint> work(new PHitpoint);
        work->setSource(clip);
        work->setStart(start);
        work->setLength(length);
        return work->runDialog(0) && work->analyze();
    }

    MRoot* root = nullptr;
    GPreferenceManager* preferences = nullptr;
    std::vector<PAudioClip*> clips;
};

// Every click has a strong hit within a few frames of its first sample, and every hit of
// any strength lies at a click or inside its decay.
void expectHitsAt(PAudioClip* clip, const std::vector<int64_t>& at, const std::string& what)
{
    const std::vector<MHitPointEvent*> hits = hitpointsOf(clip);
    for (int64_t click : at) {
        bool found = false;
        for (MHitPointEvent* hit : hits)
            found |= std::llabs(int64_t(hit->getStart()) - click) <= 10 && hit->getLevel() > 0.5;
        EXPECT_TRUE(found) << what << ": no strong hit at " << click;
    }
    for (MHitPointEvent* hit : hits) {
        bool near = false;
        for (int64_t click : at)
            near |= hit->getStart() >= double(click - 10) && hit->getStart() < double(click + 3000);
        EXPECT_TRUE(near) << what << ": hit at " << hit->getStart() << " level " << hit->getLevel();
        if (hit->getLevel() > 0.5) {
            EXPECT_TRUE(std::any_of(at.begin(), at.end(), [&](int64_t c) { return std::llabs(int64_t(hit->getStart()) - c) <= 10; }))
                << what << ": strong hit at " << hit->getStart() << " away from every click";
        }
    }
    for (size_t k = 1; k < hits.size(); ++k)
        EXPECT_GE(hits[k]->getStart() - hits[k - 1]->getStart(), PHitpoint::kMergeDistance) << what;
}

TEST_F(HitpointTest, ClicksAreFoundAtTheirFramesOverSeveralBlocks)
{
    // Clicks in the first block, across the first block border, in the carried tail, near
    // the range's end, mono and stereo, with and without the level scan.
    const std::vector<int64_t> at = {1000, 12000, 16380, 20000, 40000, 49160, 70000, 85000};
    struct Row {
        int32_t channels;
        int32_t levelScan;
    } rows[] = {{1, 1}, {2, 1}, {1, 0}, {2, 0}};
    int32_t index = 0;
    for (const Row& row : rows) {
        PHitpoint::startUp();
        ASSERT_NE(PHitpoint::levelScanValue(), nullptr) << "the test program has a preference manager";
        PHitpoint::levelScanValue()->setValue(row.levelScan);
        const std::string what = std::to_string(row.channels) + " channels, level scan " + std::to_string(row.levelScan);
        PAudioClip* clip = clipOf("clicks" + std::to_string(index++) + ".wav", row.channels, clicks(90000, at, row.channels));
        ASSERT_TRUE(detect(clip, 0, 90000)) << what;
        expectHitsAt(clip, at, what);
    }
}

TEST_F(HitpointTest, PositionsCountFromTheClipAndTheRangeStart)
{
    // A range shorter than a block and one that is several blocks long, both starting
    // inside the clip: hits land at clip frames, none outside the range.
    const std::vector<int64_t> at = {3000, 9000, 30000, 52000};
    PAudioClip* clip = clipOf("range.wav", 1, clicks(60000, at, 1));
    ASSERT_TRUE(detect(clip, 5000, 10000));
    expectHitsAt(clip, {9000}, "short range");
    ASSERT_TRUE(detect(clip, 5000, 50000));
    expectHitsAt(clip, {9000, 30000, 52000}, "long range");
}

TEST_F(HitpointTest, ALengthThatIsAMultipleOfTheBlockHasNoExtraTailWindow)
{
    // A click right at the end of the last block's carried tail: with a short last block
    // the tail is analysed alone once more, with whole blocks it is not (and is found in
    // the last window all the same).
    for (int64_t frames : {int64_t(3 * 16384), int64_t(3 * 16384 + 100), int64_t(3 * 16384 - 100)}) {
        const std::vector<int64_t> at = {16384 + 500, 2 * 16384 + 4000};
        PAudioClip* clip = clipOf("blocks" + std::to_string(frames) + ".wav", 1, clicks(frames, at, 1));
        ASSERT_TRUE(detect(clip, 0, int32_t(frames)));
        expectHitsAt(clip, at, std::to_string(frames) + " frames");
    }
}

TEST_F(HitpointTest, SilenceWithTheLevelScanFindsNothingAndRecordsNoUndo)
{
    ASSERT_TRUE(PHitpoint::startUp());
    ASSERT_NE(PHitpoint::levelScanValue(), nullptr);
    PHitpoint::levelScanValue()->setValue(1);
    PAudioClip* clip = clipOf("silence.wav", 2, std::vector<float>(2 * 40000, 0.0f));
    ASSERT_TRUE(detect(clip, 0, 40000));
    EXPECT_TRUE(hitpointsOf(clip).empty());
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
}

TEST_F(HitpointTest, OneUndoStepReplacesTheOldHitpoints)
{
    const std::vector<int64_t> at = {2000, 30000};
    PAudioClip* clip = clipOf("undo.wav", 1, clicks(40000, at, 1));
    addEventTo(clip, new MHitPointEvent(777, 0.25));
    addEventTo(clip, new MHitPointEvent(31000, 0.5));
    ASSERT_TRUE(detect(clip, 0, 40000));
    expectHitsAt(clip, at, "after detection");
    GActionProcessor* processor = root->getActionProcessor();
    ASSERT_EQ(processor->countUndoActions(), 1);
    // The old hitpoints leave in one batch and the new come in another: a command for each
    // hitpoint closed the clip's accessor, which looks through every event, once each, and
    // so grew as the square of the hits.
    MMacroCommand* macro = nullptr;
    anyActionCommand(processor->getUndoAction(), [&](MCommand* command) {
        macro = dynamic_cast<MMacroCommand*>(command);
        return macro != nullptr;
    });
    ASSERT_NE(macro, nullptr);
    ASSERT_EQ(macro->getCommandCount(), 2);
    auto* removed = dynamic_cast<MRemoveEventsCommand*>(macro->getCommands().at(0));
    auto* inserted = dynamic_cast<MInsertEventsCommand*>(macro->getCommands().at(1));
    ASSERT_NE(removed, nullptr);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(removed->getEvents().size(), 2u);
    EXPECT_EQ(inserted->getEvents().size(), hitpointsOf(clip).size());
    processor->undo();
    EXPECT_EQ(positionsOf(clip), (std::vector<int64_t>{777, 31000}));
    EXPECT_DOUBLE_EQ(hitpointsOf(clip)[0]->getLevel(), 0.25);
    processor->redo();
    expectHitsAt(clip, at, "after redo");
}

TEST_F(HitpointTest, RefusedSourcesLeaveTheClipAlone)
{
    // Three channels fail the first detection block; a range whose frames pass the 32-bit
    // hitpoint positions is refused before a run.
    PAudioClip* three = clipOf("three.wav", 3, clicks(20000, {1000}, 3));
    addEventTo(three, new MHitPointEvent(50, 0.5));
    EXPECT_FALSE(detect(three, 0, 20000));
    EXPECT_EQ(positionsOf(three), (std::vector<int64_t>{50}));

    PAudioClip* clip = clipOf("edge.wav", 1, clicks(1000, {100}, 1));
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Row {
        int32_t start, length;
        bool made;
    } rows[] = {{kMax - 1000, 1000, true}, {kMax - 999, 1000, false}, {kMax - 1001, 1000, true}, {-1, 10, false}};
    for (const Row& row : rows) {
        Ref<PHitpoint> work(new PHitpoint);
        work->setSource(clip);
        work->setStart(row.start);
        work->setLength(row.length);
        PAudioWorker* worker = work->createWorker();
        EXPECT_EQ(worker != nullptr, row.made) << row.start;
        delete worker;
    }
    Ref<PHitpoint> none(new PHitpoint);
    EXPECT_EQ(none->createWorker(), nullptr);
    EXPECT_FALSE(none->analyze());
}

// A clip of constant level: no zero crossing moves a hit.
class HitpointFinishTest : public HitpointTest {
protected:
    PAudioClip* flat() { return clipOf("flat.wav", 1, std::vector<float>(20000, 0.25f)); }
    std::vector<std::pair<int64_t, double>> finish(PAudioClip* clip, const std::vector<PHitpoint::Hit>& hits)
    {
        Ref<PHitpoint> work(new PHitpoint);
        work->setSource(clip);
        for (const PHitpoint::Hit& hit : hits)
            work->insertHit(hit.position, hit.strength);
        work->finishAnalysis();
        EXPECT_TRUE(work->getHits().empty());
        std::vector<std::pair<int64_t, double>> out;
        for (MHitPointEvent* hit : hitpointsOf(clip))
            out.emplace_back(int64_t(hit->getStart()), hit->getLevel());
        return out;
    }
};

TEST_F(HitpointFinishTest, HitsCloserThan360FramesMergeIntoTheStronger)
{
    struct Row {
        std::vector<PHitpoint::Hit> hits;
        std::vector<int64_t> kept;
    } rows[] = {
        {{{1000, 2.0f}, {1359, 3.0f}}, {1359}},        // 359 apart: the weaker goes
        {{{1000, 3.0f}, {1359, 2.0f}}, {1000}},
        {{{1000, 2.0f}, {1359, 2.0f}}, {1000}},        // a tie: the later goes
        {{{1000, 2.0f}, {1360, 3.0f}}, {1000, 1360}},  // 360 apart: both stay
        {{{1000, 2.0f}, {1361, 3.0f}}, {1000, 1361}},
        // The survivor is the reference for the next one.
        {{{1000, 2.0f}, {1300, 3.0f}, {1600, 1.0f}, {1700, 4.0f}}, {1300, 1700}},
        {{{1000, 5.0f}, {1300, 3.0f}, {1400, 1.0f}}, {1000, 1400}},
        // Inserted out of order, kept in position order.
        {{{5000, 1.0f}, {1000, 2.0f}}, {1000, 5000}},
    };
    for (const Row& row : rows) {
        PAudioClip* clip = flat();
        std::vector<int64_t> positions;
        for (const auto& [position, level] : finish(clip, row.hits))
            positions.push_back(position);
        EXPECT_EQ(positions, row.kept) << row.hits.size() << " hits from " << row.hits.front().position;
        clip->setRoot(nullptr);
    }
}

TEST_F(HitpointFinishTest, StrengthsAreLogarithmicThenNormalised)
{
    PAudioClip* clip = flat();
    // One survivor keeps ln(s + 1.0001).
    auto one = finish(clip, {{1000, 2.0f}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].second, std::log(2.0 + 1.0001), 1e-6);
    // Several: the weakest 0, the strongest 1; out-of-range strengths go.
    auto several = finish(clip, {{1000, 1.0f}, {2000, 3.0f}, {3000, 7.0f}, {4000, 0.0f}, {5000, -1.0f},
                                 {6000, 1e10f}, {7000, 9.9e9f}});
    ASSERT_EQ(several.size(), 4u);
    EXPECT_EQ(several[0].first, 1000);
    EXPECT_EQ(several[3].first, 7000) << "just below 1e10 stays";
    const double lo = std::log(1.0 + 1.0001), hi = std::log(9.9e9 + 1.0001);
    EXPECT_NEAR(several[0].second, 0.0, 1e-6);
    EXPECT_NEAR(several[1].second, (std::log(3.0 + 1.0001) - lo) / (hi - lo), 1e-5);
    EXPECT_NEAR(several[3].second, 1.0, 1e-6);
    // Equal strengths are not normalised (largest equals smallest).
    auto equal = finish(clip, {{1000, 4.0f}, {2000, 4.0f}});
    ASSERT_EQ(equal.size(), 2u);
    EXPECT_NEAR(equal[1].second, std::log(4.0 + 1.0001), 1e-6);
    // No survivor removes the old hitpoints in one undo step.
    GActionProcessor* processor = root->getActionProcessor();
    const int32_t before = processor->countUndoActions();
    auto none = finish(clip, {{1000, 0.0f}});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(processor->countUndoActions(), before + 1);
    processor->undo();
    EXPECT_EQ(hitpointsOf(clip).size(), 2u);
}

TEST_F(HitpointFinishTest, AZeroCrossingNearerThan360FramesTakesTheHitsPlace)
{
    // A slow sine rises through zero every 2000 frames: a hit 359 frames from a crossing
    // moves to it, one 360 frames away stays (the other crossing is further still).
    std::vector<float> samples(30000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(2.0 * M_PI * double(i) / 2000.0 + 0.001));
    PAudioClip* clip = clipOf("sine.wav", 1, samples);
    struct Row {
        int64_t position;
        bool moves;
    } rows[] = {{10000 + 358, true}, {10000 + 359, true}, {10000 + 360, false}, {22000 - 359, true}, {22000 - 360, false}};
    for (const Row& row : rows) {
        const int64_t crossing = clip->findZeroCrossing(row.position);
        auto hits = finish(clip, {{row.position, 1.0f}});
        ASSERT_EQ(hits.size(), 1u) << row.position;
        EXPECT_EQ(hits[0].first, row.moves ? crossing : row.position) << row.position << " crossing " << crossing;
        if (row.moves) {
            EXPECT_LT(std::llabs(crossing - row.position), 360) << row.position;
        }
        EXPECT_NE(crossing, row.position) << "a crossing was found for " << row.position;
    }
}

TEST_F(HitpointFinishTest, MoreThan100HitsShowAnAbortableProgress)
{
    dialogs::ScriptedBusyCursor busy;
    dialogs::setBusyCursorBackend(&busy);
    PAudioClip* clip = clipOf("long-flat.wav", 1, std::vector<float>(120000, 0.25f));
    auto spaced = [](size_t count) {
        std::vector<PHitpoint::Hit> hits;
        for (size_t k = 0; k < count; ++k)
            hits.push_back({int64_t(1000 + 1000 * k), float(1 + k)});
        return hits;
    };
    struct Row {
        size_t hits;
        bool shows;
    } rows[] = {{99, false}, {100, false}, {101, true}};
    for (const Row& row : rows) {
        progress.clear();
        const int32_t shownBefore = busy.shown();
        EXPECT_EQ(finish(clip, spaced(row.hits)).size(), row.hits) << row.hits;
        EXPECT_EQ(progress.records().size(), row.shows ? 1u : 0u) << row.hits;
        EXPECT_GT(busy.shown(), shownBefore) << row.hits;
        EXPECT_EQ(busy.open(), 0) << row.hits;
        if (row.shows && !progress.records().empty()) {
            const dialogs::ProgressRecord& record = progress.records()[0];
            EXPECT_EQ(record.request.title, "Processing...");
            EXPECT_TRUE(record.request.abortable);
            EXPECT_TRUE(record.request.timeEstimate);
            ASSERT_FALSE(record.texts.empty());
            EXPECT_EQ(record.texts[0], " - \"Inserting hitpoints\"");
            EXPECT_DOUBLE_EQ(record.fractions.back(), 1.0);
            EXPECT_TRUE(record.ended);
        }
    }
    // Aborted after 10 insertions: the old hitpoints are all gone, 10 new ones came, in
    // one undo step.
    progress.clear();
    progress.abortAfter(11);
    const int32_t undoBefore = root->getActionProcessor()->countUndoActions();
    const auto partial = finish(clip, spaced(150));
    EXPECT_EQ(partial.size(), 10u);
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
    dialogs::setBusyCursorBackend(nullptr);
}

TEST_F(HitpointTest, ASoxClickTrackIsFoundOnTheBeat)
{
    // Outside material: sox makes eight 100 ms 1 kHz tones that fade out, one every half
    // second, stereo, 16 bits.
    const std::string path = folder / "sox-clicks.wav";
    const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + path +
                                "' synth 0.1 sine 1000 fade q 0 0.1 0.09 pad 0 0.4 repeat 7 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
    auto* clip = new PAudioClip(where.get());
    clip->setRoot(root);
    clips.push_back(clip);
    const int32_t frames = int32_t(clip->getLength());
    ASSERT_EQ(frames, 8 * 22050);
    ASSERT_TRUE(detect(clip, 0, frames));
    std::vector<int64_t> beats;
    for (int64_t k = 0; k < 8; ++k)
        beats.push_back(k * 22050);
    // The first burst starts at frame 0, before which there is nothing to compare with.
    std::vector<int64_t> found;
    for (MHitPointEvent* hit : hitpointsOf(clip)) {
        if (hit->getLevel() > 0.5)
            found.push_back(int64_t(hit->getStart()));
    }
    // A hit may move to a zero crossing of the tone, at most half its period (22 frames) away.
    EXPECT_EQ(found.size(), 7u);
    for (int64_t k = 1; k < 8; ++k)
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](int64_t f) { return std::llabs(f - beats[size_t(k)]) <= 22; }))
            << "beat " << k;
}

// A fixed signal: bursts of several levels and lengths over a quiet hum, stereo with the
// channels apart, over three blocks and a short one. Its hit list (position, strength to
// six places, flags) is pinned; set LUMETRA_UPDATE_GOLDEN=1 to write it anew.
TEST_F(HitpointTest, TheHitListOfAFixedSignalIsPinned)
{
    const int64_t frames = 3 * 16384 + 5000;
    std::vector<float> samples(size_t(frames) * 2);
    const struct {
        int64_t at;
        float level;
        double hz, decay;
    } bursts[] = {{700, 0.9f, 1000, 400}, {9000, 0.3f, 3000, 200}, {16000, 0.6f, 500, 800},
                  {25000, 0.95f, 1500, 300}, {33500, 0.2f, 800, 1200}, {41000, 0.7f, 2500, 150}, {50500, 0.8f, 1200, 500}};
    for (int64_t i = 0; i < frames; ++i) {
        double left = 0.01 * std::sin(2 * M_PI * 60.0 * double(i) / kRate), right = left;
        for (const auto& b : bursts)
            if (i >= b.at && i < b.at + 4000) {
                const double t = double(i - b.at);
                const double v = b.level * std::sin(2 * M_PI * b.hz * t / kRate) * std::exp(-t / b.decay);
                left += v;
                right += 0.5 * v;
            }
        samples[size_t(2 * i)] = float(left);
        samples[size_t(2 * i + 1)] = float(right);
    }
    PAudioClip* clip = clipOf("golden.wav", 2, samples);
    ASSERT_TRUE(detect(clip, 0, int32_t(frames)));
    std::string text;
    char line[96];
    for (MHitPointEvent* hit : hitpointsOf(clip)) {
        std::snprintf(line, sizeof line, "%.0f %.6f %u\n", hit->getStart(), hit->getLevel(), unsigned(hit->getFlags()));
        text += line;
    }
    ASSERT_FALSE(text.empty());
    if (std::getenv("LUMETRA_UPDATE_GOLDEN")) {
        FILE* out = std::fopen(LUMETRA_HITPOINT_GOLDEN, "w");
        ASSERT_NE(out, nullptr);
        std::fputs(text.c_str(), out);
        std::fclose(out);
    }
    FILE* in = std::fopen(LUMETRA_HITPOINT_GOLDEN, "r");
    ASSERT_NE(in, nullptr) << LUMETRA_HITPOINT_GOLDEN;
    std::string expected;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, in))
        expected += buffer;
    std::fclose(in);
    EXPECT_EQ(text, expected);
}

// Hit lists pinned from clips of known content: clicks at known frames, noise with bursts,
// silence, clips whose length is at a block bound, one below and one above it (the analysis
// reads 16384 frames a block, and a last block of at most 9 frames carries no tail), and a
// long clip of thousands of hits. Each list (position, level to the last bit of its double,
// flags) is pinned; set LUMETRA_UPDATE_GOLDEN=1 to write them anew.
class HitpointPinnedTest : public HitpointTest {
protected:
    static constexpr int64_t kBlock = 16384;

    // Bursts of decaying noise over a quiet noise floor: each burst's level, length and
    // decay drawn from the same generator, so the hits fall where the detection puts them.
    static std::vector<float> noisyBursts(int64_t frames, int32_t channels, int64_t spacing, uint32_t seed)
    {
        uint32_t state = seed;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return double(state >> 8) / double(1u << 24);
        };
        std::vector<float> out(size_t(frames) * size_t(channels));
        int64_t burst = 0, nextBurst = spacing / 2;
        double level = 0.0, decay = 1.0;
        for (int64_t i = 0; i < frames; ++i) {
            if (i == nextBurst) {
                burst = i;
                level = 0.2 + 0.75 * next();
                decay = 100.0 + 900.0 * next();
                nextBurst = i + spacing / 2 + int64_t(next() * double(spacing));
            }
            const double envelope = i >= burst && level > 0.0 ? level * std::exp(-double(i - burst) / decay) : 0.0;
            for (int32_t c = 0; c < channels; ++c)
                out[size_t(i * channels + c)] = float((next() - 0.5) * (0.004 + 2.0 * envelope) * (c == 0 ? 1.0 : 0.7));
        }
        return out;
    }

    std::string listOf(PAudioClip* clip)
    {
        std::string text;
        char line[96];
        for (MHitPointEvent* hit : hitpointsOf(clip)) {
            std::snprintf(line, sizeof line, "%.0f %.17g %u\n", hit->getStart(), hit->getLevel(), unsigned(hit->getFlags()));
            text += line;
        }
        return text;
    }

    // The pinned lists by name: "= name" lines open each.
    static std::map<std::string, std::string> readPinned()
    {
        std::map<std::string, std::string> lists;
        FILE* in = std::fopen(LUMETRA_HITPOINT_PINNED, "r");
        if (!in)
            return lists;
        std::string name;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, in)) {
            if (buffer[0] == '=' && buffer[1] == ' ') {
                name = std::string(buffer + 2);
                name.pop_back();
                lists[name];
            } else {
                lists[name] += buffer;
            }
        }
        std::fclose(in);
        return lists;
    }

    static void writePinned(const std::map<std::string, std::string>& lists)
    {
        FILE* out = std::fopen(LUMETRA_HITPOINT_PINNED, "w");
        ASSERT_NE(out, nullptr) << LUMETRA_HITPOINT_PINNED;
        for (const auto& [name, list] : lists)
            std::fprintf(out, "= %s\n%s", name.c_str(), list.c_str());
        std::fclose(out);
    }
};

TEST_F(HitpointPinnedTest, TheHitListsOfKnownClipsAreThoseFoundBefore)
{
    struct Row {
        std::string name;
        int32_t channels;
        std::vector<float> samples;
        int32_t start, length; // a length of 0: the whole clip from the start
        int32_t levelScan;
    };
    const std::vector<int64_t> at = {500, 9000, kBlock - 40, kBlock + 2000, 2 * kBlock - 300, 2 * kBlock + 5000, 70000};
    std::vector<Row> rows;
    rows.push_back({"clicks mono", 1, clicks(90000, at, 1), 0, 0, 1});
    rows.push_back({"clicks stereo, no level scan", 2, clicks(90000, at, 2, 0.6f), 0, 0, 0});
    rows.push_back({"silence", 2, std::vector<float>(2 * 50000, 0.0f), 0, 0, 1});
    rows.push_back({"noise", 2, noisyBursts(120000, 2, 3000, 7), 0, 0, 1});
    rows.push_back({"noise from frame 5001", 2, noisyBursts(120000, 2, 3000, 7), 5001, 100000, 1});
    rows.push_back({"noise mono, no level scan", 1, noisyBursts(80000, 1, 1500, 99), 0, 0, 0});
    // The block bound, with a click in the last 200 frames of the clip and another that
    // starts in the last block's carried tail.
    for (int64_t frames : {2 * kBlock - 1, 2 * kBlock, 2 * kBlock + 1, 2 * kBlock + 8, 2 * kBlock + 9, 2 * kBlock + 10})
        rows.push_back({"block bound " + std::to_string(frames), 1,
                        clicks(frames, {3000, kBlock + 100, frames - 1200, frames - 200}, 1), 0, 0, 1});
    for (int64_t frames : {kBlock - 1, kBlock, kBlock + 1})
        rows.push_back({"one block " + std::to_string(frames), 2, noisyBursts(frames, 2, 2500, uint32_t(frames)), 0, 0, 1});
    // Long: hits every 400 to 1200 frames over about 30 seconds.
    rows.push_back({"long", 2, noisyBursts(80 * kBlock, 2, 800, 2027), 0, 0, 1});

    std::map<std::string, std::string> found;
    const std::map<std::string, std::string> pinned = readPinned();
    int32_t index = 0;
    for (const Row& row : rows) {
        PHitpoint::startUp();
        ASSERT_NE(PHitpoint::levelScanValue(), nullptr);
        PHitpoint::levelScanValue()->setValue(row.levelScan);
        const int64_t frames = int64_t(row.samples.size()) / row.channels;
        PAudioClip* clip = clipOf("pinned" + std::to_string(index++) + ".wav", row.channels, row.samples);
        ASSERT_TRUE(detect(clip, row.start, row.length > 0 ? row.length : int32_t(frames))) << row.name;
        found[row.name] = listOf(clip);
        const auto expected = pinned.find(row.name);
        if (!std::getenv("LUMETRA_UPDATE_GOLDEN")) {
            ASSERT_NE(expected, pinned.end()) << row.name << " has no pinned list";
            EXPECT_EQ(found[row.name], expected->second) << row.name;
        }
        clip->setRoot(nullptr);
    }
    EXPECT_TRUE(found["silence"].empty());
    EXPECT_GT(std::count(found["long"].begin(), found["long"].end(), '\n'), 1000) << "the long clip is meant to have thousands of hits";
    if (std::getenv("LUMETRA_UPDATE_GOLDEN"))
        writePinned(found);
}

}} // namespace
} // namespace lumetra
