// Timecode out and back in through the platform driver: the generator on the global
// transport sends into a virtual loopback, the reader follows on a second transport over
// the same clock.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/midi/tests/MidiDriverTestSupport.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "midi/devices/TMTCGenerator.h"
#include "midi/devices/TMtcReader.h"
#include "midi/devices/tests/MtcTestSupport.h"
#include "model/MModelServices.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class QuietDevice final : public StubTransportDevice {
public:
    // The text is copied into a string here, so the test can still read the last message long
    // after the call has returned.
    void showMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class MtcLoopTest : public MidiDriverTest {
protected:
    void SetUp() override
    {
        MidiDriverTest::SetUp();
        FDefaultPool::resetForTesting();
        MModelServices::instance().transportDevice = &device;
        follower = new TGTransport();
        follower->tick();
    }
    void TearDown() override
    {
        // The base goes first, while the follower that the reader was built on still exists. The
        // device is a member of the fixture, so the global pointer to it is cleared before the
        // fixture dies.
        MidiDriverTest::TearDown();
        delete follower;
        FDefaultPool::resetForTesting();
        MModelServices::instance().transportDevice = nullptr;
    }
    // Moves the whole loop on by 20 ms. The clock is set before either transport ticks, so both
    // see the same time, and the backend is pumped last up to that time in nanoseconds: 10.02 s
    // becomes 10020000000.
    void step()
    {
        now += 0.02;
        clock.setSeconds(now);
        gTransport().tick();
        follower->tick();
        backend.pump(uint64_t(std::llround(now * 1e9)));
    }

    QuietDevice device;
    TGTransport* follower = nullptr;
    double now = 10.0;
};

TEST_F(MtcLoopTest, TheFollowerLocksToTheGeneratorAndStaysWithinAMillisecond)
{
    backend.addLoopback();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, PDeviceDescription::kFixed);
    auto* generator = new TMTCGenerator();
    studio->addDevice(generator, TMTCGenerator::kStudioFlags);
    auto* reader = new TMtcReader(follower);
    studio->addDevice(reader, TMtcReader::kStudioFlags);
    auto* pairs = new CmArray();
    pairs->setOwnershipMode(CmContainer::kModeOwned);
    pairs->add(new CmString(driver->FNode::getName().text()));
    pairs->add(new CmString("Loop 1"));
    FDefaultPool::setObject("Transport", "MTCSendPorts", pairs, 0);
    FDefaultPool::setInt("Transport", "DropOutFrames", 10);
    FDefaultPool::setInt("Transport", "LockFrames", 5);
    FDefaultPool::setInt("Transport", "IgnoreHours", 1);
    // Both transports share rate, domain and start (3600 s, or 01:00:00:00), so their play times
    // can be compared directly.
    for (TGTransport* t : {&gTransport(), follower}) {
        t->setFrameRate(25.0f);
        t->setTimecodeDomain(3);
        t->setStartTime(TTime(gSecondsDomain, 3600.0));
    }
    studio->activate();
    ASSERT_TRUE(generator->isActive());
    auto* in = driver->findOutput("Loop 1");
    ASSERT_NE(in, nullptr);
    auto* on = new FMessage("SyncActivate");
    reader->handleMessage(on);
    on->release();
    ASSERT_TRUE(in->connect(reader->getInput()));

    ASSERT_TRUE(gTransport().locate(TTime(gSecondsDomain, 0.0)));
    step();
    ASSERT_TRUE(gTransport().start());
    double lockedAt = -1.0;
    // At most 100 steps, two seconds of clock time, so a reader that never locks fails the
    // assertion below instead of hanging the test.
    for (int32_t i = 0; i < 100 && lockedAt < 0.0; ++i) {
        step();
        if (reader->getState() == TMtcReader::kLocked)
            lockedAt = now;
    }
    ASSERT_GT(lockedAt, 0.0);
    // Seven timecodes of two frames, plus the look-ahead and a tick or two.
    EXPECT_LT(lockedAt - 10.0, 7 * 0.08 + 0.3 + 0.1);
    EXPECT_EQ(device.messages.back(), "Lock 25");
    step();
    EXPECT_NEAR(follower->clockToPlayTime(now), gTransport().clockToPlayTime(now), 0.001);
    // Eleven minutes later: no drift, no relock.
    for (int32_t i = 0; i < 11 * 60 * 50; ++i)
        step();
    // The 33000 steps of 20 ms make 660 s. The state alone would not show a lock lost and regained
    // on the way; the relock count below does.
    EXPECT_EQ(reader->getState(), TMtcReader::kLocked);
    EXPECT_NEAR(follower->clockToPlayTime(now), gTransport().clockToPlayTime(now), 0.001);
    // The position gets one 20 ms step more than the millisecond allowed for the play time at a
    // given clock time.
    EXPECT_NEAR(follower->getPositionSeconds(), gTransport().getPositionSeconds(), 0.021);
    EXPECT_EQ(reader->getRelockCount(), 0);
    EXPECT_LE(std::fabs(reader->getLockError()), 0.001);

    // The master stops: the follower drops out half a second later.
    ASSERT_TRUE(gTransport().stop());
    // Sixty steps are 1.2 s, well past the expected drop-out.
    for (int32_t i = 0; i < 60 && reader->getState() == TMtcReader::kLocked; ++i)
        step();
    EXPECT_EQ(reader->getState(), TMtcReader::kIdle);
    in->disconnectAll();
}

}} // namespace
} // namespace lumetra::test
