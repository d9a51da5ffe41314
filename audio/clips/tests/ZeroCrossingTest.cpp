#include "audio/clips/PAudioClip.h"
#include "audio/clips/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

class ZeroCrossingTest : public ClipFixture {
protected:
    // A mono clip whose samples the function gives (one reference for the caller).
    PAudioClip* clipOf(int64_t frames, const std::function<int16_t(int64_t)>& sample, int32_t channels = 1)
    {
        AudioShape shape;
        shape.channels = channels;
        shape.samples.clear();
        for (int64_t i = 0; i < frames; ++i)
            for (int32_t c = 0; c < channels; ++c)
                shape.samples.push_back(sample(i));
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        return clipOver(path("z" + std::to_string(++made_) + ".wav"), shape);
#pragma GCC diagnostic pop
    }

private:
    int32_t made_ = 0;
};

constexpr int16_t kLoud = 1000;

TEST_F(ZeroCrossingTest, ExactZerosAheadAndBehind)
{
    const int64_t start = 5000;
    struct Row {
        const char* what;
        std::vector<int64_t> zeros;
        int64_t expected;
    } rows[] = {
        {"a zero 10 frames ahead", {start + 10}, start + 10},
        {"a zero 10 frames behind (and one further ahead)", {start - 10, start + 30}, start - 9},
        {"a zero at the start frame", {start, start + 30}, start},
        {"behind nearer than ahead", {start - 3, start + 5}, start - 2},
        {"ahead nearer than behind", {start - 8, start + 5}, start + 5},
        // The first backward block holds the 4096 frames that end at the start frame.
        {"the last frame of the first backward block", {start - 4095, start + 5000}, start - 4094},
        {"the first frame of the second backward block", {start - 4096, start + 5000}, start - 4095},
        {"the first frame of the second forward block", {start + 4096}, start + 4096},
        {"the last frame of the first forward block", {start + 4095}, start + 4095},
    };
    for (const Row& row : rows) {
        Ref<PAudioClip> clip(clipOf(12000, [&](int64_t i) {
            for (int64_t zero : row.zeros)
                if (i == zero)
                    return int16_t(0);
            return kLoud;
        }));
        EXPECT_EQ(clip->findZeroCrossing(start), row.expected) << row.what;
    }
}

TEST_F(ZeroCrossingTest, NoCrossingAheadAnswersTheFrame)
{
    // The forward scan reaching the end of the audio gives up, whatever lies behind.
    Ref<PAudioClip> clip(clipOf(2000, [](int64_t i) { return i == 100 ? int16_t(0) : kLoud; }));
    EXPECT_EQ(clip->findZeroCrossing(500), 500);
}

TEST_F(ZeroCrossingTest, AQuietStretchGivesUpAfterFiftyFrames)
{
    // The first quiet sample sets the reference; the counter reaches 50 on the 51st frame.
    struct Row {
        int64_t quietFrames;
        int32_t channels;
        bool givesUp;
    } rows[] = {{49, 1, false}, {50, 1, false}, {51, 1, true}, {52, 1, true}, {50, 2, false}, {51, 2, true}};
    const int64_t start = 1000;
    for (const Row& row : rows) {
        Ref<PAudioClip> clip(clipOf(
            4000,
            [&](int64_t i) {
                if (i >= start && i < start + row.quietFrames)
                    return int16_t(5);
                return i == start + 200 ? int16_t(0) : kLoud;
            },
            row.channels));
        EXPECT_EQ(clip->findZeroCrossing(start), row.givesUp ? start : start + 200)
            << row.quietFrames << " frames, " << row.channels << " channels";
    }
}

TEST_F(ZeroCrossingTest, QuietSamplesOutsideTheSpreadStartAgain)
{
    // Alternating 5 and 50: each sample is more than 4 from the last reference.
    const int64_t start = 1000;
    Ref<PAudioClip> clip(clipOf(4000, [&](int64_t i) {
        if (i >= start && i < start + 120)
            return int16_t(i % 2 ? 5 : 50);
        return i == start + 200 ? int16_t(0) : kLoud;
    }));
    EXPECT_EQ(clip->findZeroCrossing(start), start + 200);
    // Within the spread of 4 they count as one level.
    Ref<PAudioClip> close(clipOf(4000, [&](int64_t i) {
        if (i >= start && i < start + 120)
            return int16_t(i % 2 ? 5 : 9);
        return i == start + 200 ? int16_t(0) : kLoud;
    }));
    EXPECT_EQ(close->findZeroCrossing(start), start);
}

TEST_F(ZeroCrossingTest, ASineAnswersTheNearestUpwardCrossing)
{
    // Upward crossings (first non-negative frame after negative ones) at every 100 frames;
    // the half-sample phase keeps exact zeros out.
    const double pi = std::acos(-1.0);
    auto sine = [&](int64_t i) { return int16_t(std::lround(10000.0 * std::sin(2.0 * pi * (double(i) + 0.5) / 100.0))); };
    Ref<PAudioClip> clip(clipOf(3000, sine));
    struct Row {
        int64_t start, expected;
    } rows[] = {{1030, 1000}, {1070, 1100}, {1050, 1000}, {1049, 1000}, {1051, 1100}, {1000, 1000}, {1001, 1000}};
    for (const Row& row : rows)
        EXPECT_EQ(clip->findZeroCrossing(row.start), row.expected) << row.start;
}

TEST_F(ZeroCrossingTest, FrameZeroAndBelowAreAnsweredUnchanged)
{
    Ref<PAudioClip> clip(clipOf(2000, [](int64_t i) { return i == 3 ? int16_t(0) : kLoud; }));
    EXPECT_EQ(clip->findZeroCrossing(0), 0);
    EXPECT_EQ(clip->findZeroCrossing(-5), -5);
    EXPECT_EQ(clip->findZeroCrossing(1), 3);
}

TEST_F(ZeroCrossingTest, TheBackwardBlockStopsAtTheBeginning)
{
    // 100 frames into the audio the first backward block would begin 3995 frames before
    // frame 0: it is cut there, and the crossing 50 frames behind is found.
    Ref<PAudioClip> clip(clipOf(1000, [](int64_t i) {
        if (i >= 40 && i < 50)
            return int16_t(-kLoud);
        return i == 400 ? int16_t(0) : kLoud;
    }));
    EXPECT_EQ(clip->findZeroCrossing(100), 50);
    EXPECT_EQ(clip->findZeroCrossing(4095), 4095) << "past the end nothing is read";
}

TEST_F(ZeroCrossingTest, QuietPointsAreTheNearestQuietFrame)
{
    Ref<PAudioClip> clip(clipOf(9000, [](int64_t i) {
        if (i == 900 || i == 1150)
            return int16_t(99);
        if (i == 1300)
            return int16_t(-99);
        return int16_t(i == 2000 ? 100 : kLoud);
    }));
    EXPECT_EQ(clip->findQuietPoint(1000), 900);
    EXPECT_EQ(clip->findQuietPoint(1100), 1150);
    EXPECT_EQ(clip->findQuietPoint(1290), 1300);
    EXPECT_EQ(clip->findQuietPoint(1225), 1150) << "a tie goes to the earlier";
    EXPECT_EQ(clip->findQuietPoint(2000), 1300) << "100 is not quiet";
    EXPECT_EQ(clip->findQuietPoint(8000), 8000) << "nothing quiet within a block";
}

}} // namespace
} // namespace lumetra
