/*
 * Feeds a TimeCodeTracker hand-stamped driver times, one 512-frame buffer at a time at 44100 Hz,
 * and checks when it locks, loses lock or reports a stall. The tracker holds a pointer to the fake
 * host's time record, so each stamp is what the next processBlock reads. Results are seen through
 * the tracker's getters and the shared engine error flags, which are cleared before and after each
 * test so that none leaks into the next.
 */
#include "engine/builtin/TimeCodeTracker.h"

#include <gtest/gtest.h>

#include "engine/EngineStatus.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The driver host's side: the time information a driver fills per buffer, and an extension
// call that answers the time-code selectors.
struct FakeDriverHost {
    BsioTime time;
    BsioError answer = kBsioSuccess;
    int32_t lastSelector = 0;
    static BsioError extension(void* context, int32_t selector, void*) {
        auto* host = static_cast<FakeDriverHost*>(context);
        // Kept so a test can check which request the tracker sent; the answer decides whether
        // setReading succeeds.
        host->lastSelector = selector;
        return host->answer;
    }
    void stamp(uint64_t samples, uint32_t flags = kBsioTcValid | kBsioTcRunning) {
        time.timeCode.timeCodeSamples = bsioWideFromU64(samples);
        time.timeCode.flags = flags;
    }
};

class TimeCodeTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tracker.create(44100);
        tracker.setTimeInfo(&host.time);
        tracker.setDriverExtension(&FakeDriverHost::extension, &host);
        engineErrorFlags().clear();
        // Needs the extension installed above, since switching the reading goes through the driver
        // call.
        ASSERT_EQ(tracker.setReading(true, 0), 1);
    }
    void TearDown() override { engineErrorFlags().clear(); }
    // Declared before the tracker, which points into it, so it is destroyed after it.
    FakeDriverHost host;
    TimeCodeTracker tracker;
};

TEST_F(TimeCodeTrackerTest, LocksOnThe47thBufferThatContinuesItsPredecessor) {
    uint64_t samples = 1000;
    for (int32_t buffer = 1; buffer <= 47; ++buffer) {
        host.stamp(samples);
        tracker.processBlock(512);
        samples += 512;
        EXPECT_FALSE(tracker.locked()) << buffer;
    }
    // The first buffer has no predecessor, so 47 buffers give 46 continuations, 23552 samples.
    EXPECT_EQ(tracker.stable(), 46 * 512);
    EXPECT_EQ(engineErrorFlags().peek(), 0u);
    host.stamp(samples);
    tracker.processBlock(512);  // the 47th continuing buffer: 24064 samples
    EXPECT_TRUE(tracker.locked());
    EXPECT_EQ(engineErrorFlags().take(), uint32_t{kEngineErrorTimeCodeLocked});
    samples += 512;
    host.stamp(samples);
    tracker.processBlock(512);
    EXPECT_EQ(engineErrorFlags().peek(), 0u);  // reported once
}

TEST_F(TimeCodeTrackerTest, AJumpIsLostOneSecondLaterUnlessItComesBack) {
    uint64_t samples = 0;
    auto run = [&](int32_t buffers) {
        for (int32_t i = 0; i < buffers; ++i) {
            samples += 512;
            host.stamp(samples);
            tracker.processBlock(512);
        }
    };
    run(60);
    ASSERT_TRUE(tracker.locked());
    // Drops the lock report from the run above, so the take at the end sees only the loss.
    engineErrorFlags().clear();
    // Jumps away for a while, then returns to where it was expected.
    const uint64_t expected = samples;
    samples += 1000000;
    run(10);
    EXPECT_TRUE(tracker.locked());
    // Ten buffers went astray, so the eleventh is due at expected + 11 * 512; run adds 512 before
    // stamping, hence the subtraction.
    samples = expected + 11 * 512 - 512;
    run(1);
    EXPECT_TRUE(tracker.locked());
    // One matching buffer restores the full second of grace.
    EXPECT_EQ(tracker.countdown(), 44100);
    // Jumps away for good: 44100 samples is 86.13 buffers, so the 87th reports.
    samples += 5000000;
    run(86);
    EXPECT_TRUE(tracker.locked());
    run(1);
    EXPECT_FALSE(tracker.locked());
    EXPECT_EQ(engineErrorFlags().take(), uint32_t{kEngineErrorTimeCodeLost});
}

TEST_F(TimeCodeTrackerTest, ValidTimeCodeThatDoesNotMoveIsReportedStalledOnce) {
    // Valid but not running, and stamped only once: every later block reads the same 4096.
    host.stamp(4096, kBsioTcValid);
    tracker.processBlock(512);  // the first stamp is new
    for (int32_t i = 0; i < 86; ++i) tracker.processBlock(512);  // 44032 samples
    EXPECT_EQ(engineErrorFlags().peek(), 0u);
    tracker.processBlock(512);  // 44544: one second
    EXPECT_EQ(engineErrorFlags().take(), uint32_t{kEngineErrorTimeCodeMissing});
    for (int32_t i = 0; i < 200; ++i) tracker.processBlock(512);
    EXPECT_EQ(engineErrorFlags().peek(), 0u);
}

TEST_F(TimeCodeTrackerTest, PositionsAndReadingSwitches) {
    host.stamp(10000);
    EXPECT_EQ(tracker.setReading(true, 400), 1);  // unchanged flag, new offset
    EXPECT_EQ(tracker.currentPosition(), 9600.0);
    host.answer = kBsioNotPresent;
    // A refusal by the driver leaves reading switched on.
    EXPECT_EQ(tracker.setReading(false, 0), 0);
    EXPECT_TRUE(tracker.enabled());
    host.answer = kBsioSuccess;
    EXPECT_EQ(tracker.setReading(false, 0), 1);
    EXPECT_EQ(host.lastSelector, kBsioDisableTimeCodeRead);
    EXPECT_FALSE(tracker.enabled());
    // Reading off and no valid flag: 0.
    TimeCodeTracker fresh;
    BsioTime none;
    fresh.setTimeInfo(&none);
    EXPECT_EQ(fresh.currentPosition(), 0.0);
}

}} // namespace
} // namespace lumetra
