/*
 * Checks how ScrubPlayer loads a window of clusters around a target, glides towards it, mixes
 * sample formats to mono and merges requests. A test puts PlayRequests into gScript and starts the
 * player with begin(); asked for a range, answer() hands back the scripted requests that touch it.
 * block() renders into one vector, the first output in its first half and the second in the other.
 * Requests hold plain pointers to sample bytes or a path, so that storage has to outlive the
 * player.
 */
#include "engine/channels/ScrubPlayer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "engine/channels/tests/ChannelTestSupport.h"
#include "engine/streaming/ClusterPool.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kBlock = 512;

// The host's side: answers every range with the requests the test scripted.
std::vector<PlayRequest> gScript;
// Reaches the player through ScrubPlayer::current(), so it has to be registered by the time the
// first range is asked for.
int32_t answer(int32_t from, int32_t to, uint32_t) {
    for (const PlayRequest& r : gScript)
        if (r.start < to && r.end() > from) ScrubPlayer::current()->addRequest(r);
    return 1;
}

class Scrub : public ::testing::Test {
protected:
    void SetUp() override {
        ChannelPool::Setup setup;
        setup.channels = 4;
        setup.buffers = 64;
        setup.bufferSize = 32768;
        setup.blockSize = kBlock;
        pool.setStrip(&strip);
        pool.setRecorder(&recorder);
        pool.setInputMonitor(&monitor);
        pool.setAutomation(&automation);
        ASSERT_TRUE(pool.create(setup));
        // The script is a global: without this a test would start with the requests, and the
        // dangling sample pointers, of the one before.
        gScript.clear();
        ScrubPlayer::setDefaultDamping(ScrubPlayer::kDefaultDamping);
    }
    void TearDown() override {
        // The player works on clusters and files that belong to the pool, so it goes first. Tests
        // that have already destroyed it come through here as well.
        ScrubPlayer::destroy();
        pool.clusters().service();
        pool.destroy();
    }
    ScrubPlayer* begin(double start) {
        ScrubPlayer::Setup s;
        s.clusters = &pool.clusters();
        s.files = &pool.files();
        s.blockSize = kBlock;
        s.waitForDisk = false;
        ScrubPlayer* p = ScrubPlayer::create(s, 2, start, &answer);
        pool.clusters().service();
        return p;
    }
    // A memory request over [start, start + frames) of 16-bit mono samples of one value.
    PlayRequest memoryRequest(int32_t start, int32_t frames, std::vector<uint8_t>& bytes, int16_t value = 8192) {
        // The request keeps only bytes.data(), so the vector must not be resized while a player
        // uses it.
        bytes.resize(size_t(frames) * 2);
        for (int32_t n = 0; n < frames; ++n) {
            // High byte first: the default 8192 is stored as 0x20, 0x00.
            bytes[2 * n] = uint8_t(uint16_t(value) >> 8);
            bytes[2 * n + 1] = uint8_t(value);
        }
        PlayRequest r;
        r.start = start;
        r.length = frames;
        r.kind = 2;
        r.bits = 16;
        r.memory = bytes.data();
        return r;
    }
    // One block of output.
    std::vector<float> block(ScrubPlayer& p, int32_t frames = kBlock) {
        // Zeroed first, so a block in which the player renders nothing reads as silence.
        std::vector<float> out(2 * size_t(frames), 0.0f);
        p.render(frames, out.data(), out.data() + frames);
        return out;
    }

    testing::TempFolder folder;
    RecordingStrip strip;
    CountingAutomation automation;
    FakeRecorder recorder;
    FakeInputMonitor monitor;
    // Declared after the fakes whose addresses it holds, so it is destroyed before them.
    ChannelPool pool;
    std::vector<uint8_t> memory;
};

TEST_F(Scrub, TheWindowFollowsTheTargetInAlignedSteps) {
    gScript = {memoryRequest(0, 1000000, memory)};
    const int32_t freeBefore = pool.clusters().freeBufferless();
    ScrubPlayer* p = begin(100000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ScrubPlayer::current(), p);
    EXPECT_EQ(ScrubPlayer::create({&pool.clusters(), &pool.files()}, 0, 0, &answer), nullptr) << "one at a time";
    // 100000 - 65536 = 34464 down to 32768; 165536 up to 180224.
    EXPECT_EQ(p->wantedStart(), 32768);
    // The window's edges are multiples of 16384: 32768 is 2 steps, 180224 is 11.
    EXPECT_EQ(p->wantedEnd(), 180224);
    EXPECT_EQ(p->loadedStart(), 32768);
    EXPECT_EQ(p->loadedEnd(), 180224);
    EXPECT_EQ(p->targetSample(), 100000);

    // A small move loads only what is missing behind (the memory cluster in front still
    // reaches into the new window).
    p->setTarget(120000);
    // 120000 - 65536 = 54464 goes down to 49152, and 185536 goes up to 196608, the new loaded end.
    EXPECT_EQ(p->wantedStart(), 49152);
    EXPECT_EQ(p->loadedStart(), 32768);
    EXPECT_EQ(p->loadedEnd(), 196608);

    // Far away: the whole window goes, a new one comes.
    p->setTarget(300000);
    // 234464 goes down to 229376 and 365536 up to 376832. The old window ended at 196608, so the
    // two share nothing.
    EXPECT_EQ(p->loadedStart(), 229376);
    EXPECT_EQ(p->loadedEnd(), 376832);
    // Near the start the window stops at 0.
    p->setTarget(1000);
    // 1000 - 65536 is negative, hence 0; 66536 goes up to 81920.
    EXPECT_EQ(p->loadedStart(), 0);
    EXPECT_EQ(p->loadedEnd(), 81920);
    p->setTarget(-5);
    EXPECT_EQ(p->targetSample(), 1000) << "negative targets are ignored";

    ScrubPlayer::destroy();
    EXPECT_EQ(ScrubPlayer::current(), nullptr);
    EXPECT_EQ(pool.clusters().freeBufferless(), freeBefore) << "every cluster went back";
}

TEST_F(Scrub, TheVelocityGlidesTowardsTheTargetWithDamping) {
    gScript = {memoryRequest(0, 400000, memory)};
    ScrubPlayer* p = begin(50000);
    ASSERT_NE(p, nullptr);
    // At the target: nothing is rendered and the velocity stays 0.
    std::vector<float> out = block(*p);
    EXPECT_EQ(p->velocity(), 0.0);
    for (float s : out) ASSERT_EQ(s, 0.0f);

    p->setTarget(51000);
    out = block(*p);
    // The block covers an eighth of the distance: 125 samples over 512 frames, which puts the
    // position at 50125.
    EXPECT_DOUBLE_EQ(p->velocity(), 0.125 * 1000 / 512) << "0.244 samples a frame";
    EXPECT_NEAR(p->position(), 50000 + 512 * p->velocity(), 1e-6);
    // The source holds one constant value, so interpolating at a fractional position cannot change
    // it.
    EXPECT_FLOAT_EQ(out[0], 8192 / 32768.0f);
    EXPECT_FLOAT_EQ(out[kBlock], 8192 / 32768.0f) << "both outputs";
    EXPECT_FLOAT_EQ(p->peak(), 8192 / 32768.0f);
    // It keeps moving and stops within a sample of the target.
    for (int32_t i = 0; i < 400 && std::abs(p->position() - 51000) > 1; ++i) block(*p);
    // If the glide does not converge, the limit of 400 blocks ends the loop and this check fails.
    EXPECT_NEAR(p->position(), 51000, 1.0);
    EXPECT_EQ(p->currentPosition(), std::trunc(p->position()));
}

TEST_F(Scrub, SamplesOfEveryWidthAreMixedToMono) {
    // One frame of raw bytes and the mono value it must give. In the 16-bit stereo case 0x03E8 and
    // 0x0BB8 are 1000 and 3000, so 2000. The 8-bit halves are cut to integers before they are
    // added: 65 / 2 + 33 / 2 = 32 + 16 = 48, not 49. Unsigned 8-bit is centred on 0x80, so 0xFF
    // and 0x81 count as 127 and 1.
    struct Case {
        const char* name;
        int32_t kind, bits, sampleType;
        uint8_t little;
        std::vector<uint8_t> frame;
        float expected;
    } cases[] = {
        {"16-bit mono", 2, 16, 1, 0, {0x20, 0x00}, 8192 / 32768.0f},
        {"16-bit stereo averages", 3, 16, 1, 0, {0x03, 0xE8, 0x0B, 0xB8}, 2000 / 32768.0f},
        {"16-bit little-endian", 2, 16, 1, 1, {0x00, 0x20}, 8192 / 32768.0f},
        {"24-bit stereo", 3, 24, 1, 0, {0x40, 0x00, 0x00, 0x20, 0x00, 0x00},
         (4194304 / 8388608.0f + 2097152 / 8388608.0f) * 0.5f},
        {"24-bit mono", 2, 24, 1, 0, {0x40, 0x00, 0x00}, 4194304 / 8388608.0f},
        {"8-bit signed stereo", 3, 8, 1, 0, {0x41, 0x21}, float(65 / 2 + 33 / 2) / 128.0f},
        {"8-bit unsigned stereo", 3, 8, 0, 0, {0xFF, 0x81}, float(127 / 2 + 1 / 2) / 128.0f},
        {"8-bit unsigned silence", 3, 8, 0, 0, {0x80, 0x80}, 0.0f},
        {"8-bit unsigned lowest", 3, 8, 0, 0, {0x00, 0x00}, -1.0f},
        {"float stereo", 3, 32, 2, 0, {0x3F, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00}, (0.5f + 0.25f) * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t frames = 200000;
        std::vector<uint8_t> bytes;
        // The same frame throughout, so it does not matter which ones are interpolated.
        for (int32_t n = 0; n < frames; ++n) bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
        PlayRequest r;
        r.start = 0;
        r.length = frames;
        r.kind = c.kind;
        r.bits = c.bits;
        r.sampleType = c.sampleType;
        r.littleEndian = c.little;
        r.memory = bytes.data();
        gScript = {r};
        ScrubPlayer* p = begin(1000);
        ASSERT_NE(p, nullptr);
        // Without a distance to the target the block would stay silent.
        p->setTarget(3000);
        const std::vector<float> out = block(*p);
        EXPECT_FLOAT_EQ(out[0], c.expected);
        EXPECT_FLOAT_EQ(out[kBlock + 7], c.expected);
        // Must come before the next case: only one player may exist, and the request points into
        // `bytes`, which ends with this iteration.
        ScrubPlayer::destroy();
    }
}

TEST_F(Scrub, FileRequestsAreReadThroughTheDiskQueueAndContinuingOnesMerge) {
    // A 16-bit file whose sample n holds n / 8.
    std::string bytes;
    for (int32_t n = 0; n < 300000; ++n) {
        // Eight neighbours share a value: 10000 stands for samples 80000 to 80007.
        const auto v = static_cast<uint16_t>(n / 8);
        bytes.push_back(char(v >> 8));
        bytes.push_back(char(v));
    }
    const std::string path = folder / "scrub.raw";
    testing::writeFile(path, bytes);
    PlayRequest first;
    first.path = path.c_str();
    first.start = 0;
    first.length = 100000;
    first.kind = 2;
    first.bits = 16;
    PlayRequest second = first;
    second.start = 100000;
    // Equal to the end of `first` in the file, just as `start` is its end on the timeline; both
    // must fit for a merge.
    second.offset = 100000;
    second.length = 200000;
    PlayRequest elsewhere = second;
    // Follows `second` without a gap on the timeline, so the offset alone keeps it from being
    // merged.
    elsewhere.start = 300000;
    elsewhere.offset = 0;  // does not continue the source
    elsewhere.length = 1000;
    gScript = {first, second};
    ScrubPlayer* p = begin(80000);
    ASSERT_NE(p, nullptr);
    p->addRequest(elsewhere);
    const ScrubRequest* r = p->firstRequest();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length, 300000) << "the two continuing requests are one";
    EXPECT_EQ(r->next->start, 300000);
    EXPECT_EQ(r->next->length, 1000);

    p->setTarget(90000);
    const std::vector<float> out = block(*p);
    // Interpolated between the frames at 80000 and 80001 (both 10000).
    EXPECT_FLOAT_EQ(out[0], 10000 / 32768.0f);
    EXPECT_GT(p->windowClusters(), 1u) << "file clusters are one buffer long";
}

TEST_F(Scrub, AGapInTheRequestsIsSilentAndThePositionJumpsOverMissingAudio) {
    // The window around 30000 is [0, 98304), so this request overlaps it and is handed over, yet
    // it does not cover sample 0.
    gScript = {memoryRequest(40000, 5000, memory)};  // nothing before 40000 answers
    ScrubPlayer* p = begin(30000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowClusters(), 0u) << "no request covers the window's start";
    p->setTarget(32000);
    block(*p);
    // A glide would have covered only an eighth of the 2000 samples and stood at 30250.
    EXPECT_EQ(p->position(), 32000.0) << "no cluster under the position: it jumps";
}

}} // namespace
} // namespace lumetra
