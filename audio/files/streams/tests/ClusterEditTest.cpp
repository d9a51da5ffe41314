// Edit scripts over clusters of generated Wave files: after every step the whole cluster is
// read back and compared with a reference array that the test edits alike.
#include "audio/files/streams/AudioCluster.h"
#include "support/ClusterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

enum class Op { Copy, Remove, Insert, Replace, CutToSilence, Merge };

// The source of an insert or replace: a whole ramp file (1 or 2), the clipboard (what the
// last Copy or CutToSilence answered), or silence.
enum Source { kClipboard = -1, kSilence = -2 };

// start and count are in frames of the cluster as the earlier steps left it. source matters to
// Insert and Replace only; the other steps keep the default.
struct Step {
    Op op;
    int64_t start = 0;
    int64_t count = 0;
    int32_t source = kSilence;
    // The answer expected from the cluster: true or false for an edit, a non-null cluster for Copy
    // and CutToSilence.
    bool succeeds = true;
    // The segment count afterwards; -1: not checked.
    int32_t segments = -1;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

class ClusterEditTest : public ::testing::Test {
protected:
    static constexpr int64_t kFrames = 1000;

    void SetUp() override
    {
        startFormats();
        // File k is 1000 frames that read as rampOf(k, kFrames), which is how apply predicts what
        // an insert from it gives.
        for (int32_t k = 0; k < 3; ++k)
            files[k] = rampCluster(folder / ("ramp" + std::to_string(k) + ".wav"), k, kFrames);
    }
    void TearDown() override
    {
        for (AudioCluster* file : files)
            file->release();
        if (clipboard)
            clipboard->release();
    }

    // Edits a copy of file 0, so each script starts from the same 1000 frames. clipped starts
    // empty for each script while clipboard carries over from the last, so a script has to Copy or
    // CutToSilence before it uses kClipboard.
    void run(const Script& script)
    {
        SCOPED_TRACE(script.name);
        AudioCluster* cluster = files[0]->copyRange(0, kFrames);
        ASSERT_NE(cluster, nullptr);
        std::vector<int16_t> reference = rampOf(0, kFrames);
        std::vector<int16_t> clipped;
        int32_t number = 0;
        for (const Step& step : script.steps) {
            SCOPED_TRACE("step " + std::to_string(++number));
            // A failed ASSERT in apply returns from apply alone, so the checks below still run for
            // that step.
            apply(*cluster, reference, clipped, step);
            EXPECT_TRUE(keepsInvariant(*cluster));
            EXPECT_EQ(cluster->getLength(), int64_t(reference.size()));
            EXPECT_EQ(readAll(*cluster), reference);
            if (step.segments >= 0) {
                EXPECT_EQ(cluster->countSegments(), step.segments);
            }
        }
        cluster->release();
    }

    void apply(AudioCluster& cluster, std::vector<int16_t>& reference, std::vector<int16_t>& clipped, const Step& step)
    {
        // Makes a fresh iterator on each use, since erase, insert and resize can invalidate older
        // ones.
        const auto at = [&](int64_t frame) { return reference.begin() + std::ptrdiff_t(frame); };
        const int64_t length = int64_t(reference.size());
        AudioCluster* source = step.source == kClipboard ? clipboard
                               : step.source >= 0      ? files[step.source]
                                                       : nullptr;
        std::vector<int16_t> material;
        if (step.source == kClipboard)
            material = clipped;
        else if (step.source >= 0)
            material = rampOf(step.source, kFrames);
        // Only the first count frames of the source go in, so this cuts and never pads. A shorter
        // source stays short: 1000 frames against a count of 1001 leave enough false.
        material.resize(std::min<size_t>(material.size(), size_t(step.count)));
        if (step.source == kSilence)
            material.assign(size_t(step.count), 0);
        const bool enough = int64_t(material.size()) >= step.count;

        switch (step.op) {
        case Op::Copy: {
            if (clipboard)
                clipboard->release();
            clipboard = cluster.copyRange(step.start, step.count);
            ASSERT_EQ(clipboard != nullptr, step.succeeds);
            // A range running past the end is cut off there: 100 frames from 950 of 1000 come to
            // 50, while a copy from 1000 gives a null cluster and an empty clipped.
            const int64_t end = std::min(length, step.start + step.count);
            clipped.assign(at(step.start), at(end));
            if (clipboard) {
                EXPECT_EQ(readAll(*clipboard), clipped);
            }
            break;
        }
        case Op::Remove:
            ASSERT_EQ(cluster.removeRange(step.start, step.count), step.succeeds);
            // Removing at or past the end succeeds with nothing to do, so the start has to be
            // tested before an iterator is made from it: 1005 lies outside 1000 frames.
            if (step.succeeds && step.start < length)
                reference.erase(at(step.start), at(std::min(length, step.start + step.count)));
            break;
        case Op::Insert:
            ASSERT_EQ(cluster.insertRange(step.start, step.count, source), step.succeeds);
            // A refused insert leaves the cluster as it was, so the reference is left alone as
            // well.
            if (!enough || !step.succeeds)
                break;
            if (step.start > length)
                reference.resize(size_t(step.start), 0);
            reference.insert(at(step.start), material.begin(), material.end());
            break;
        case Op::Replace:
            ASSERT_EQ(cluster.replaceRange(step.start, step.count, source), step.succeeds);
            // A replace removes before it inserts, so the range goes even when the source turns
            // out too short. In the script that asks for 1001 frames at 20 of 2000, the call
            // answers false and 999 frames remain.
            if (step.start < length)
                reference.erase(at(step.start), at(std::min(length, step.start + step.count)));
            if (!enough)
                break;
            if (step.start > int64_t(reference.size()))
                reference.resize(size_t(step.start), 0);
            reference.insert(at(step.start), material.begin(), material.end());
            break;
        case Op::CutToSilence: {
            if (clipboard)
                clipboard->release();
            clipboard = cluster.cutToSilence(step.start, step.count);
            ASSERT_EQ(clipboard != nullptr, step.succeeds);
            if (!clipboard)
                break;
            const int64_t end = std::min(length, step.start + step.count);
            clipped.assign(at(step.start), at(end));
            EXPECT_EQ(readAll(*clipboard), clipped);
            // Silence takes the place of the cut frames, so the length stays, unlike after Remove.
            std::fill(at(step.start), at(end), int16_t(0));
            break;
        }
        // Merging may change the segment count but not a single sample, so the reference is
        // untouched.
        case Op::Merge:
            cluster.mergeSegments();
            break;
        }
    }

    TempFolder folder;
    AudioCluster* files[3] = {};
    AudioCluster* clipboard = nullptr;
};

TEST_F(ClusterEditTest, ScriptsReadBackAsTheReferenceAfterEveryStep)
{
    // Segment counts show when neighbours join. Pasting back frames 100 to 149 of file 0 continues
    // the offsets on both sides, so three pieces become one. File 1 inserted at 1200 and again at
    // 1300 stays two segments, since the second piece starts over at its frame 0 rather than at
    // 100. The last script ends at 3010 frames: 450 are left after the removal, the insert at 3000
    // adds a gap of 2550 and then 10 from the clipboard.
    const std::vector<Script> scripts = {
        {"a removed range pasted back merges into one segment",
         {{Op::Copy, 100, 50, kSilence, true, 1},
          {Op::Remove, 100, 50, kSilence, true, 2},
          {Op::Insert, 100, 50, kClipboard, true, 1}}},
        {"removing everything leaves the placeholder that an insert drops",
         {{Op::Remove, 0, kFrames, kSilence, true, 1},
          {Op::Insert, 0, 300, 1, true, 1}}},
        {"removing more than everything from 0 also leaves the placeholder",
         {{Op::Remove, 0, 5000, kSilence, true, 1}, {Op::Insert, 0, 10, kSilence, true, 1}}},
        {"an insert past the end adds a silent gap",
         {{Op::Insert, 1200, 100, 1, true, 3}, {Op::Insert, 1300, 50, 1, true, 4}}},
        {"an insert at the end appends",
         {{Op::Insert, kFrames, 100, 2, true, 2}, {Op::Insert, kFrames + 100, 100, kSilence, true, 3}}},
        {"cut to silence keeps the length and reads silent",
         {{Op::CutToSilence, 200, 100, kSilence, true, 3},
          {Op::CutToSilence, 250, 100, kSilence, true, 3},
          {Op::CutToSilence, 950, 100, kSilence, true, 4},
          {Op::Insert, 600, 20, kClipboard, true}}},
        {"replace with an equal length keeps the length",
         {{Op::Replace, 300, 200, 1, true, 3}, {Op::Replace, 0, 300, 2, true, 3}}},
        {"ranges at or beyond the end change nothing",
         {{Op::Remove, kFrames, 10, kSilence, true, 1},
          {Op::Remove, kFrames + 5, 10, kSilence, true, 1},
          {Op::Copy, kFrames, 10, kSilence, false},
          {Op::CutToSilence, kFrames, 10, kSilence, false}}},
        {"a source shorter than the count fails",
         {{Op::Insert, 10, kFrames + 1, 1, false, 1},
          {Op::Insert, 10, kFrames, 1, true, 3},
          {Op::Replace, 20, kFrames + 1, 2, false}}},
        {"bounds of the last frame",
         {{Op::Remove, kFrames - 1, 1, kSilence, true, 1},
          {Op::Insert, kFrames - 2, 1, 1, true, 3},
          {Op::Remove, 0, 1, kSilence, true, 3},
          {Op::Insert, 0, 1, 2, true, 4}}},
        {"negative ranges are refused",
         {{Op::Remove, -1, 10, kSilence, false, 1}, {Op::Insert, -1, 10, 1, false, 1}}},
        {"a long mixed script",
         {{Op::Insert, 500, 250, 2},
          {Op::Remove, 400, 200},
          {Op::Insert, 0, 100, kSilence},
          {Op::Replace, 50, 100, 1},
          {Op::Copy, 40, 300},
          {Op::Insert, 700, 300, kClipboard},
          {Op::CutToSilence, 10, 900},
          {Op::Merge},
          {Op::Remove, 5, 1000},
          {Op::Insert, 3000, 10, kClipboard}}},
    };
    for (const Script& script : scripts)
        run(script);
}

TEST_F(ClusterEditTest, RemovingFromTheMiddleSplitsTheSegmentAtItsOffsets)
{
    AudioCluster* cluster = files[0]->copyRange(0, kFrames);
    ASSERT_TRUE(cluster->removeRange(100, 50));
    ASSERT_EQ(cluster->countSegments(), 2);
    AClusterSegment* first = cluster->getSegmentAt(0);
    AClusterSegment* second = cluster->getSegmentAt(1);
    EXPECT_EQ(first->getStart(), 0);
    EXPECT_EQ(first->getOffset(), 0);
    EXPECT_EQ(first->getLength(), 100);
    EXPECT_EQ(second->getStart(), 100);
    // Start is the place in the cluster and offset the place in the file: once the 50 frames are
    // gone, file frame 150 sits at 100, and 1000 - 150 = 850 remain.
    EXPECT_EQ(second->getOffset(), 150);
    EXPECT_EQ(second->getLength(), 850);
    cluster->release();
}

TEST_F(ClusterEditTest, MergeDropsEmptySegmentsAndJoinsRunsOfSilence)
{
    AudioCluster* cluster = files[0]->copyRange(0, kFrames);
    ASSERT_TRUE(cluster->insertRange(kFrames, 10, nullptr));
    // A second silent run and an empty segment, added behind the merge's back.
    ASSERT_TRUE(cluster->insertRange(kFrames + 10, 10, files[1]));
    // Turns the 10 frames of file 1 into silence by hand, giving two silent neighbours of 10
    // frames that no insert had the chance to join.
    cluster->getSegmentAt(2)->setStream(nullptr);
    ASSERT_EQ(cluster->countSegments(), 3);
    // Makes the first segment empty; the merge drops it and joins 10 + 10 into one silent run of
    // 20.
    cluster->getSegmentAt(0)->storeLength(0);
    cluster->mergeSegments();
    ASSERT_EQ(cluster->countSegments(), 1);
    EXPECT_EQ(cluster->getSegmentAt(0)->getStream(), nullptr);
    EXPECT_EQ(cluster->getSegmentAt(0)->getLength(), 20);
    cluster->release();
}

TEST_F(ClusterEditTest, InsertingIntoAnOpenClusterOpensTheNewSubstreamAsOften)
{
    AudioCluster* cluster = files[0]->copyRange(0, kFrames);
    ASSERT_TRUE(cluster->openInMode(kAudioOpenRead));
    ASSERT_TRUE(cluster->openInMode(kAudioOpenRead));
    ASSERT_TRUE(cluster->insertRange(10, 10, files[1]));
    // Inserting at 10 splits the segment of file 0, so the new one is second, at index 1.
    AudioFile* added = cluster->getAudioFileAt(1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getOpenCount(), 2);
    EXPECT_TRUE(cluster->close());
    // The added file took on both opens, so it needs both closes to come down to 0.
    EXPECT_TRUE(cluster->close());
    EXPECT_EQ(added->getOpenCount(), 0);
    cluster->release();
}

TEST_F(ClusterEditTest, AssignTakesTheOthersSegmentsAndSharesItsSubstreams)
{
    AudioCluster* cluster = files[0]->copyRange(0, kFrames);
    ASSERT_TRUE(cluster->openInMode(kAudioOpenRead));
    AudioCluster* other = files[1]->copyRange(0, 500);
    ASSERT_TRUE(other->insertRange(500, 100, nullptr));
    cluster->assign(*other);
    // The cluster was open once before; assign leaves it closed.
    EXPECT_EQ(cluster->getOpenCount(), 0);
    EXPECT_EQ(cluster->countSegments(), 2);
    // The segments are separate objects, while the file stream behind them is the same one in both
    // clusters.
    EXPECT_NE(cluster->getSegmentAt(0), other->getSegmentAt(0));
    EXPECT_EQ(cluster->getFirstSubstream(), other->getFirstSubstream());
    EXPECT_TRUE(cluster->isEqual(other));
    std::vector<int16_t> expected = rampOf(1, 500);
    expected.resize(600, 0);
    EXPECT_EQ(readAll(*cluster), expected);
    other->release();
    cluster->release();
}

}} // namespace
} // namespace lumetra
