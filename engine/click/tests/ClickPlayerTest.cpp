// The click player: synthesised sounds per rate, click files, the two schedules (full
// rings, clearing, the count-in continuation) and rendering across blocks.

#include <gtest/gtest.h>

#include "engine/click/ClickPlayer.h"
#include "engine/tests/support/FakeTimeline.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"
#include "persistence/files/tests/TempFolder.h"

#include <atomic>
#include <climits>
#include <optional>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kBlock = 512;

class ClickPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timeline.latency = 0;
        timeline.block = kBlock;
    }
    // Renders one block at the play position and moves it on.
    bool block(std::vector<float>& left, std::vector<float>& right)
    {
        left.assign(kBlock, 0.0f);
        right.assign(kBlock, 0.0f);
        const bool mixed = player->render(left.data(), right.data(), kBlock);
        timeline.play += kBlock;
        timeline.render += kBlock;
        return mixed;
    }
    bool block()
    {
        std::vector<float> l, r;
        return block(l, r);
    }
    void make(const ClickFile& normal = {}, const ClickFile& accent = {})
    {
        player.emplace(timeline, normal, accent);
        ASSERT_TRUE(player->valid());
    }

    FakeTimeline timeline;
    std::optional<ClickPlayer> player;
};

TEST_F(ClickPlayerTest, SynthesisedClicksFollowTheSampleRate)
{
    struct Case {
        double rate;
        int32_t period;
        int32_t length;
    } cases[] = {{22050, 12, 1500}, {44100, 24, 3000}, {48000, 26, 3000}, {96000, 52, 3000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rate);
        timeline.rate = k.rate;
        make();
        EXPECT_EQ(ClickPlayer::period(k.rate), k.period);
        EXPECT_EQ(player->normalLength(), k.length);
        EXPECT_EQ(player->accentLength(), k.length);
        EXPECT_EQ(player->normalFrames(), 3000);
        EXPECT_TRUE(player->normalSynthesised());
        for (int32_t accent = 0; accent < 2; ++accent) {
            const float* s = accent ? player->accentSound() : player->normalSound();
            const int32_t p = k.period * (accent ? 2 : 1);
            const float decay = 3000.0f * float(std::min(k.rate / 44100.0, 1.0));
            EXPECT_NEAR(s[0], 32767.0 / 32768.0, 1e-6);
            for (int32_t i = 0; i < 3000; ++i) {
                const int32_t phase = i % p;
                if (i >= k.length || phase >= p / 2)
                    ASSERT_EQ(s[i], 0.0f) << i;
                else if (phase < p / 4)
                    ASSERT_NEAR(s[i], (32767.0f / 32768.0f) / decay * (decay - float(i)), 1e-6) << i;
                else
                    ASSERT_LT(s[i], 0.0f) << i;
            }
        }
    }
    // A rate change regenerates the synthesised sounds, file sounds stay.
    timeline.rate = 22050;
    player->regenerate();
    EXPECT_EQ(player->normalLength(), 1500);
    EXPECT_EQ(ClickPlayer::period(22050), 12);
    EXPECT_EQ(player->normalSound()[6], 0.0f); // the new period's silent half
}

TEST_F(ClickPlayerTest, AClickIsMixedFromWhereItStartsAndContinuesAcrossBlocks)
{
    timeline.run = true;
    timeline.latency = 256; // heard on time: started 256 samples early
    make();
    player->setLevel(0.5f);
    ASSERT_TRUE(player->schedule(0, 1000 + 256, ClickPlayer::kPlay));
    std::vector<float> left, right;
    // More than one block ahead: not started.
    EXPECT_FALSE(block(left, right));
    // Starts 488 samples into the second block.
    EXPECT_TRUE(block(left, right));
    const float* s = player->normalSound();
    for (int32_t i = 0; i < kBlock; ++i) {
        const float expected = i < 488 ? 0.0f : s[i - 488] * 0.5f;
        ASSERT_EQ(left[size_t(i)], expected) << i;
        ASSERT_EQ(right[size_t(i)], expected) << i;
    }
    // Continues where it stopped.
    EXPECT_TRUE(block(left, right));
    for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(left[size_t(i)], s[24 + i] * 0.5f) << i;
    // 3000 samples in all: 24 + 5 x 512 + 416.
    for (int32_t b = 0; b < 5; ++b)
        EXPECT_TRUE(block(left, right));
    EXPECT_EQ(left[415], s[2999] * 0.5f);
    EXPECT_EQ(left[416], 0.0f);
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 1);
    EXPECT_FALSE(block(left, right)); // over: taken off the schedule
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 0);
}

TEST_F(ClickPlayerTest, AFullRingDropsTheNewClick)
{
    timeline.run = true;
    make();
    for (int32_t i = 0; i < ClickPlayer::kRingSize - 1; ++i)
        ASSERT_TRUE(player->schedule(i % 2, 100 + 4000 * i, ClickPlayer::kPlay)) << i;
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 63);
    EXPECT_FALSE(player->schedule(0, 999999, ClickPlayer::kPlay));
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 63);
    // The first click is played and taken off: room for one.
    for (int32_t b = 0; b < 8; ++b)
        block();
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 62);
    EXPECT_TRUE(player->schedule(0, 999999, ClickPlayer::kPlay));
    EXPECT_FALSE(player->schedule(0, 999999, ClickPlayer::kPlay));
    // The unread entries were never overwritten: the second click plays at 4100.
    timeline.play = 4100 - 100;
    std::vector<float> left, right;
    EXPECT_TRUE(block(left, right));
    EXPECT_EQ(left[99], 0.0f);
    EXPECT_EQ(left[100], player->accentSound()[0]);
}

TEST_F(ClickPlayerTest, TheCountInKeepsTickingWhileTheTransportIsStopped)
{
    make();
    ASSERT_TRUE(player->schedule(1, 10000, ClickPlayer::kCountIn));
    EXPECT_EQ(player->countInInterval(), 0); // unknown after one
    ASSERT_TRUE(player->schedule(0, 32050, ClickPlayer::kCountIn));
    EXPECT_EQ(player->countInInterval(), 22050);
    EXPECT_EQ(player->countInClicks(), 2);
    ASSERT_TRUE(player->schedule(0, 60000, ClickPlayer::kPlay));
    ASSERT_TRUE(player->schedule(1, 80000, ClickPlayer::kPlay));
    EXPECT_EQ(player->queued(ClickPlayer::kCountIn), 4);
    // While stopped the count-in schedule plays: 10000, 32050, then 54100 and 76150.
    std::vector<int32_t> starts;
    std::vector<float> left, right;
    for (timeline.play = 0; timeline.play < 100000;) {
        const int32_t at = timeline.play;
        if (block(left, right))
            for (int32_t i = 0; i < kBlock; ++i)
                if (left[size_t(i)] != 0.0f && (starts.empty() || at + i > starts.back() + 3000)) {
                    starts.push_back(at + i);
                    break;
                }
    }
    EXPECT_EQ(starts, (std::vector<int32_t>{10000, 32050, 54100, 76150}));
    // Once the transport runs, play clicks add nothing to the count-in.
    timeline.run = true;
    ASSERT_TRUE(player->schedule(0, 200000, ClickPlayer::kPlay));
    EXPECT_EQ(player->queued(ClickPlayer::kCountIn), 0);
}

TEST_F(ClickPlayerTest, ClearingIsARequestTheRendererConsumes)
{
    make();
    ASSERT_TRUE(player->schedule(0, 10000, ClickPlayer::kCountIn));
    ASSERT_TRUE(player->schedule(0, 32050, ClickPlayer::kCountIn));
    ASSERT_TRUE(player->schedule(0, 40000, ClickPlayer::kPlay));
    // A negative accent on the count-in schedule empties both schedules.
    ASSERT_TRUE(player->schedule(-1, 0, ClickPlayer::kCountIn));
    EXPECT_EQ(player->countInClicks(), 0);
    EXPECT_EQ(player->countInInterval(), 0);
    EXPECT_TRUE(player->active());
    // Clicks scheduled before the renderer saw the clear are kept.
    ASSERT_TRUE(player->schedule(0, 300, ClickPlayer::kCountIn));
    EXPECT_TRUE(block());
    EXPECT_EQ(player->queued(ClickPlayer::kCountIn), 1);
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 0);
    // A clear of the play schedule stops the player.
    ASSERT_TRUE(player->schedule(-1, 0, ClickPlayer::kPlay));
    EXPECT_FALSE(player->active());
    EXPECT_FALSE(block());
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 0);
}

TEST_F(ClickPlayerTest, ARunningTransportPlaysTheCountInBeforeTheCuePositionThenThePlaySchedule)
{
    timeline.run = true;
    timeline.cue = 100000;
    timeline.play = 0;
    timeline.render = 2000;
    make();
    ASSERT_TRUE(player->schedule(0, 2100, ClickPlayer::kCountIn));
    ASSERT_TRUE(player->schedule(1, 100050, ClickPlayer::kPlay));
    // Before the cue position the count-in plays by the render position.
    std::vector<float> left, right;
    EXPECT_TRUE(block(left, right));
    EXPECT_EQ(left[99], 0.0f);
    EXPECT_EQ(left[100], player->normalSound()[0]);
    for (int32_t b = 0; b < 6; ++b)
        block();
    // Past the cue position the count-in is dropped and the play schedule plays.
    ASSERT_TRUE(player->schedule(0, 100040, ClickPlayer::kCountIn));
    timeline.play = 100000;
    EXPECT_TRUE(block(left, right));
    EXPECT_EQ(left[49], 0.0f);
    EXPECT_EQ(left[50], player->accentSound()[0]);
    EXPECT_EQ(player->queued(ClickPlayer::kCountIn), 0);
}

TEST_F(ClickPlayerTest, RenderingNeitherAllocatesNorLocks)
{
    ASSERT_TRUE(realTimeGuardCounts());
    timeline.run = true;
    make();
    ASSERT_TRUE(player->schedule(-1, 0, ClickPlayer::kCountIn));
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(player->schedule(i % 4 == 0, 2000 * i, ClickPlayer::kPlay));
    std::vector<float> left(kBlock), right(kBlock);
    resetRealTimeCounts();
    int32_t mixed = 0;
    {
        RealTimeSection section;
        for (int32_t b = 0; b < 200; ++b) {
            mixed += player->render(left.data(), right.data(), kBlock);
            timeline.play += kBlock;
        }
    }
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_GT(mixed, 100);
    EXPECT_EQ(player->queued(ClickPlayer::kPlay), 0);
}

// The application schedules, clears and regenerates the sounds while the audio thread
// renders: no ring ever holds more than 63 clicks, and the renderer takes no lock.
TEST_F(ClickPlayerTest, SchedulingAndClearingWhileTheAudioThreadRenders)
{
    timeline.run = true;
    make();
    std::atomic<bool> done{false};
    std::atomic<int32_t> mixedBlocks{0};
    // The renderer keeps going until the scheduler has had its turns too: on a busy machine
    // either thread may run its whole share before the other starts.
    constexpr int32_t kMinSchedules = 500;
    constexpr int32_t kMaxBlocks = 4000000;
    std::atomic<int32_t> schedules{0};
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock);
        // ... and until a click was heard, which a starved scheduler may delay past both.
        for (int32_t b = 0; b < 20000 || schedules.load() < kMinSchedules || (mixedBlocks.load() == 0 && b < kMaxBlocks);
             ++b) {
            mixedBlocks += player->render(left.data(), right.data(), kBlock);
            timeline.play += kBlock;
            if (b >= 20000)
                std::this_thread::yield();
        }
        done = true;
    });
    int32_t accepted = 0;
    for (int32_t i = 0; !done; ++i, schedules.store(i)) {
        const int32_t at = timeline.play.load() + 600 * (i % 40);
        if (i % 211 == 210)
            player->regenerate(); // a rate change replaces the sounds under the renderer
        if (i % 97 == 96)
            player->schedule(-1, 0, i % 2 ? ClickPlayer::kPlay : ClickPlayer::kCountIn);
        else
            accepted += player->schedule(i % 3 == 0, at, ClickPlayer::kPlay);
        EXPECT_LE(player->queued(ClickPlayer::kPlay), ClickPlayer::kRingSize - 1);
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_GT(accepted, 0);
    EXPECT_GT(mixedBlocks.load(), 0);
}

// ---------------------------------------------------------------- click files

std::string samples16(const std::vector<uint16_t>& values, size_t header = 0)
{
    std::string bytes(header, '\x55');
    for (uint16_t v : values) {
        bytes.push_back(char(v >> 8));
        bytes.push_back(char(v & 0xff));
    }
    return bytes;
}

TEST_F(ClickPlayerTest, ClickFilesHoldBigEndianSamplesAfterTheirHeader)
{
    testing::TempFolder folder;
    const std::string aiff = folder / "click.AIFF";
    const std::string raw = folder / "click.raw";
    const std::string empty = folder / "empty.aif";
    testing::writeFile(aiff, samples16({0x4000, 0xc000, 0x7fff, 0x8000}, 512));
    testing::writeFile(raw, samples16({0x4000, 0xc000, 0x7fff}));
    testing::writeFile(empty, std::string(512, '\0'));
    const std::string missing = folder / "missing.raw";
    struct Case {
        std::string path;
        int32_t start, length;
        std::vector<float> expected; // empty: synthesised
    } cases[] = {
        {aiff, 0, 0, {0.5f, -0.5f, 32767.0f / 32768.0f, -1.0f}}, // length 0: the whole file
        {aiff, 1, 2, {-0.5f, 32767.0f / 32768.0f}},
        {aiff, 3, 5, {-1.0f}},  // no more than the file holds
        {aiff, 4, 0, {}},       // nothing left after the start
        {raw, 0, 0, {0.5f, -0.5f, 32767.0f / 32768.0f}},
        {raw, 2, 1, {32767.0f / 32768.0f}},
        {empty, 0, 0, {}},
        {missing, 0, 0, {}},
        {folder.path(), 0, 0, {}}, // a folder is no click file
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path + " " + std::to_string(k.start));
        ClickFile file{k.path.c_str(), k.start, k.length};
        make(file, file);
        if (k.expected.empty()) {
            EXPECT_TRUE(player->normalSynthesised());
            EXPECT_EQ(player->normalLength(), 3000);
            continue;
        }
        EXPECT_FALSE(player->normalSynthesised());
        ASSERT_EQ(player->normalLength(), int32_t(k.expected.size()));
        ASSERT_EQ(player->accentLength(), int32_t(k.expected.size()));
        for (size_t i = 0; i < k.expected.size(); ++i)
            EXPECT_FLOAT_EQ(player->normalSound()[i], k.expected[i]) << i;
    }
}

TEST(ClickFileSpan, OffsetsAndCountsStayInsideTheFile)
{
    struct Case {
        int64_t size;
        bool aiff;
        int32_t start, length;
        bool ok;
        int64_t offset;
        int32_t samples;
    } cases[] = {
        {512, true, 0, 0, false, 0, 0}, // the header alone
        {513, true, 0, 0, false, 0, 0}, // half a sample
        {514, true, 0, 0, true, 512, 1},
        {1024, false, 511, 0, true, 1022, 1},
        {1024, false, 512, 0, false, 0, 0},
        {1024, false, 513, 0, false, 0, 0},
        {1024, false, 0, 511, true, 0, 511},
        {1024, false, 0, 512, true, 0, 512},
        {1024, false, 0, 513, true, 0, 512},
        {1024, false, -1, 0, false, 0, 0},
        {1024, false, 0, -1, false, 0, 0},
        {0, false, 0, 0, false, 0, 0},
        {-5, false, 0, 0, false, 0, 0},
        // 64-bit offsets: a start near the limit of its type neither wraps nor overflows.
        {int64_t(1) << 40, true, INT32_MAX, 0, true, 512 + int64_t(INT32_MAX) * 2, INT32_MAX},
        {int64_t(INT32_MAX) * 2 + 512, true, INT32_MAX, 0, false, 0, 0},
        {int64_t(1) << 62, false, 0, 0, true, 0, INT32_MAX},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.size) + " " + std::to_string(k.start) + " " + std::to_string(k.length));
        ClickFileSpan span;
        ASSERT_EQ(clickFileSpan(k.size, k.aiff, k.start, k.length, &span), k.ok);
        if (k.ok) {
            EXPECT_EQ(span.offset, k.offset);
            EXPECT_EQ(span.samples, k.samples);
        }
    }
    EXPECT_TRUE(clickFileIsAiff("/a/b.aif"));
    EXPECT_TRUE(clickFileIsAiff("b.Aiff"));
    EXPECT_FALSE(clickFileIsAiff("b.aifc"));
    EXPECT_FALSE(clickFileIsAiff("/a.aif/b"));
    EXPECT_FALSE(clickFileIsAiff(nullptr));
}

}} // namespace
} // namespace lumetra
