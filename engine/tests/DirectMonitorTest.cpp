/*
 * Checks which input-monitor messages reach the fake driver when the host switches direct
 * monitoring on or off, reroutes a channel or moves it to another input. Each test describes
 * channels through the fake pool's states, levels and outputs, calls the host, then reads the
 * messages the driver logged. Set-up leaves the driver open with two active inputs and four active
 * outputs, and with an empty log, so message counts start from zero.
 */
#include "engine/tests/support/BsioTestFixture.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class DirectMonitorTest : public BsioTest {
protected:
    void SetUp() override
    {
        BsioTest::SetUp();
        one.config().inputs = 4;
        one.config().outputs = 4;
        one.config().inputMonitorAnswer = kBsioSuccess;
        host().setChannelPool(&pool);
        openOne(true);
        // Active input 0 is driver input 2 and active input 1 is driver input 3. Host calls take
        // the active index, while logged messages carry the driver's number.
        const int32_t channels[] = {2, 3, 0, 1, 2, 3}; // inputs 2, 3; outputs 0-3
        ASSERT_TRUE(host().setActiveChannels(channels, 2, 4));
        one.clearMonitorMessages();
    }
    void TearDown() override
    {
        // The host holds a pointer to this fixture's pool, so it is detached before the pool is
        // destroyed.
        host().setChannelPool(nullptr);
        BsioTest::TearDown();
    }
    FakeChannelPool pool;
};

TEST_F(DirectMonitorTest, SwitchingOnAndOffAddressesTheSameInput)
{
    EXPECT_TRUE(host().canDirectMonitor());
    pool.states[0] = 1;
    pool.leftLevels[0] = 0.5f;
    pool.rightLevels[0] = 0.25f;
    pool.outputs[0] = 2;
    ASSERT_TRUE(host().setDirectMonitoring(true, false));
    ASSERT_EQ(one.monitorMessages().size(), 1u);
    const BsioInputMonitor on = one.monitorMessages()[0];
    EXPECT_EQ(on.input, 2); // input record 0 carries driver input 2
    EXPECT_EQ(on.output, 2);
    EXPECT_EQ(on.state, 1);
    // Gain is a quarter of the summed levels at full scale: 0.25 x (0.5 + 0.25) = 0.1875. Pan is
    // the right level's share of that sum: 0.25 / 0.75, a third of full scale.
    EXPECT_EQ(on.gain, int32_t(2147483647.0 * 0.25 * 0.75));
    EXPECT_EQ(on.pan, int32_t(2147483647.0 * 0.25 / 0.75));
    EXPECT_TRUE(host().channelDirectMonitor(0));
    EXPECT_EQ(host().inputRecord(0).monitorChannel, 0);

    EXPECT_TRUE(host().setDirectMonitoring(true, false)); // unchanged: nothing sent
    EXPECT_EQ(one.monitorMessages().size(), 1u);

    ASSERT_TRUE(host().setDirectMonitoring(false, false));
    ASSERT_EQ(one.monitorMessages().size(), 2u);
    const BsioInputMonitor off = one.monitorMessages()[1];
    EXPECT_EQ(off.input, on.input);
    EXPECT_EQ(off.output, on.output);
    EXPECT_EQ(off.state, 0);
    EXPECT_EQ(host().inputRecord(0).monitorGain, kBsioMonitorGainUnity);
    EXPECT_EQ(host().inputRecord(0).monitorChannel, -1);
}

TEST_F(DirectMonitorTest, GainWordIsClampedAndLinkedPairsMonitorTwoInputs)
{
    pool.states[0] = 3;
    // The link makes channel 0 take its right level from channel 1, so the sum is 3 + 3 = 6 and
    // one switch sends two messages: driver input 2 to output 0, and input 3 to output 1.
    pool.linked[0] = 1;
    pool.leftLevels[0] = 3.0f;
    pool.rightLevels[1] = 3.0f; // the partner's level
    pool.outputs[0] = 0;
    ASSERT_TRUE(host().setDirectMonitoring(true, false));
    ASSERT_EQ(one.monitorMessages().size(), 2u);
    EXPECT_EQ(one.monitorMessages()[0].gain, 0x7FFFFFFF); // 0.25 x 6 would overflow
    EXPECT_EQ(one.monitorMessages()[0].pan, int32_t(2147483647.0 * 0.5));
    EXPECT_EQ(one.monitorMessages()[0].output, 0);
    EXPECT_EQ(one.monitorMessages()[1].input, 3);
    EXPECT_EQ(one.monitorMessages()[1].output, 1);

    // Silence: centre pan, zero gain.
    pool.leftLevels[0] = 0;
    pool.rightLevels[1] = 0;
    one.clearMonitorMessages();
    ASSERT_TRUE(host().setDirectMonitoring(true, true));
    EXPECT_EQ(one.monitorMessages().back().gain, 0);
    // With both levels at zero, the share right / (left + right) would be 0 / 0, so pan needs a
    // fixed value.
    EXPECT_EQ(one.monitorMessages().back().pan, kBsioMonitorPanCentre);
}

TEST_F(DirectMonitorTest, AFailingCallSwitchesMonitoringOff)
{
    pool.states[5] = 1;
    pool.outputs[5] = 0;
    host().setChannelInput(5, 1);
    // The driver's refusal has to show twice: in the returned false and in the mode reading off
    // afterwards, although it was asked to go on.
    one.failCall(FakeBsioCall::Future, 1);
    EXPECT_FALSE(host().setDirectMonitoring(true, false));
    EXPECT_FALSE(host().directMonitoring());

    // A driver that cannot monitor refuses the switch.
    one.config().inputMonitorAnswer = kBsioNotPresent;
    openOne(true);
    EXPECT_FALSE(host().setDirectMonitoring(true, false));
}

TEST_F(DirectMonitorTest, PerChannelRoutingAndInputChanges)
{
    pool.states[4] = 1;
    pool.outputs[4] = 0;
    ASSERT_TRUE(host().setDirectMonitoring(true, false));
    one.clearMonitorMessages();

    host().setChannelDirectMonitor(4, 0.5f, 2, 3, 0.5f);
    ASSERT_EQ(one.monitorMessages().size(), 2u); // old routing off, new routing on
    EXPECT_EQ(one.monitorMessages()[0].state, 0);
    EXPECT_EQ(one.monitorMessages()[0].output, 0);
    EXPECT_EQ(one.monitorMessages()[1].state, 1);
    EXPECT_EQ(one.monitorMessages()[1].output, 2);
    host().setChannelDirectMonitor(4, 0.5f, 2, 3, 0.5f); // nothing changed
    EXPECT_EQ(one.monitorMessages().size(), 2u);
    // Active outputs are 0 to 3, so the call is dropped whole: not even an off message for the
    // current route to output 2 goes out.
    host().setChannelDirectMonitor(4, 0.5f, 9, 3, 0.5f); // output outside the active ones
    EXPECT_EQ(one.monitorMessages().size(), 2u);

    // Moving the channel to another input switches the old one off.
    one.clearMonitorMessages();
    // Only active indices 0 and 1 exist, so 2 is refused even though driver input 2 is active. The
    // refusal sends nothing; the single message counted below comes from the accepted move.
    EXPECT_FALSE(host().setChannelInput(4, 2)); // outside the active inputs
    EXPECT_TRUE(host().setChannelInput(4, 1));
    ASSERT_EQ(one.monitorMessages().size(), 1u);
    EXPECT_EQ(one.monitorMessages()[0].state, 0);
    EXPECT_EQ(one.monitorMessages()[0].input, 2);
    EXPECT_EQ(host().channelInput(4), 1);
    ASSERT_EQ(pool.rearmed.size(), 1u);
    EXPECT_TRUE(host().setChannelInput(4, 1)); // unchanged

    // A channel that stopped monitoring gives its input back.
    host().setChannelDirectMonitor(4, 0.5f, 2, 3, 0.5f);
    pool.states[4] = 0;
    one.clearMonitorMessages();
    // The arguments repeat the previous call, which alone would send nothing. The cleared state is
    // what makes the host send the off message, for driver input 3 since the channel now sits on
    // active input 1.
    host().setChannelDirectMonitor(4, 0.5f, 2, 3, 0.5f);
    ASSERT_EQ(one.monitorMessages().size(), 1u);
    EXPECT_EQ(one.monitorMessages()[0].state, 0);
    EXPECT_EQ(one.monitorMessages()[0].input, 3);
}

}} // namespace
} // namespace lumetra
