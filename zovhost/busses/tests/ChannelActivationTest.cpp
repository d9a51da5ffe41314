// Arming, stereo pairs and monitoring of the audio channels, kept consistent with the driver
// inputs of the bus model.

#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/tests/BusEngineDouble.h"

#include <cstring>
#include <set>

namespace lumetra {

namespace { namespace LUMETRA_UNIT {

// The tests run on two active outputs and six active inputs. Two records of arming are compared
// throughout: the bits that AChannelActivation keeps, read through armedBits(), and the channels
// the engine double believes are armed. A test that checks just one of them would miss the two
// drifting apart.
class ChannelActivationTest : public BusModelTest {
protected:
    void SetUp() override {
        BusModelTest::SetUp();
        make();
        activate(2, 6); // inputs 0-5: ordinal n is input n
    }
    AChannelActivation& activation() { return AChannelActivation::instance(); }
    // Asks channels 0-15 in turn, so the result is in ascending order and can be compared with a
    // literal list.
    static std::vector<int32_t> armedBits() {
        std::vector<int32_t> bits;
        for (int32_t c = 0; c < 16; ++c)
            if (AChannelActivation::instance().isArmed(c))
                bits.push_back(c);
        return bits;
    }
};

// A channel starts on ordinal channel & 1, which puts 1 and 3 on the same input. In the log lines
// the first number after "arm" is the on/off state and the second the channel. The old channel has
// to be disarmed and its monitoring switched off before the new one is armed, so the exact order
// of the three lines matters.
TEST_F(ChannelActivationTest, ArmingAChannelDisarmsTheOneOnTheSameInput) {
    activation().setMonitor(1, true);
    ASSERT_TRUE(activation().setArmed(1, true, false)); // channels 1 and 3 both on ordinal 1
    engine.clear();
    ASSERT_TRUE(activation().setArmed(3, true, false));
    EXPECT_EQ(armedBits(), (std::vector<int32_t>{3}));
    EXPECT_EQ(engine.log, (std::vector<std::string>{"arm 0 1", "monitor 1 0", "arm 1 3"}));
    EXPECT_FALSE(activation().isMonitoring(1));
    EXPECT_EQ(engine.armedChannels, (std::set<int32_t>{3}));

    // Channels on other inputs stay armed.
    ASSERT_TRUE(activation().setArmed(0, true, false));
    EXPECT_EQ(armedBits(), (std::vector<int32_t>{0, 3}));
    engine.clear();
    EXPECT_TRUE(activation().setArmed(0, true, false)); // no change, no call
    EXPECT_TRUE(engine.log.empty());
}

// A stereo channel occupies its own ordinal and the next one. Channel 2 sits on ordinal 2 and so
// claims 3 as well, which is where the mono channel 5 is armed. Arming 2 therefore disarms 5 and
// arms partner 3 along with it.
TEST_F(ChannelActivationTest, StereoChannelTakesThePartnerInputToo) {
    ASSERT_TRUE(activation().setStereo(2, true));
    ASSERT_TRUE(activation().setStereo(3, true));
    ASSERT_TRUE(busses->setChannelInput(2, 2));
    ASSERT_TRUE(busses->setChannelInput(5, 3)); // input 2 + 1
    ASSERT_TRUE(activation().setArmed(5, true, false));
    ASSERT_TRUE(activation().setArmed(2, true, false));
    EXPECT_EQ(armedBits(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(engine.armedChannels, (std::set<int32_t>{2, 3}));
    EXPECT_TRUE(busses->isChannelLinked(3));
    EXPECT_FALSE(busses->isChannelLinked(5));

    // Disarming a stereo channel disarms its partner.
    ASSERT_TRUE(activation().setArmed(2, false, false));
    EXPECT_TRUE(armedBits().empty());
}

// Two halves on one ordinal would record the same signal, so setStereo moves one of them to the
// next ordinal. On even ordinal 2 the right half moves, giving 2 and 3. On odd ordinal 3 the left
// half moves, giving 4 and 3.
TEST_F(ChannelActivationTest, StereoPairOnOneInputSpreadsOverTwo) {
    struct Case {
        int32_t ordinal;
        int32_t left, right; // ordinals afterwards
    };
    const Case cases[] = {{2, 2, 3}, {3, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ordinal);
        ASSERT_TRUE(activation().setStereo(4, false));
        ASSERT_TRUE(busses->setChannelInput(4, c.ordinal));
        ASSERT_TRUE(busses->setChannelInput(5, c.ordinal));
        EXPECT_TRUE(activation().setStereo(4, true));
        EXPECT_TRUE(activation().isStereo(4));
        EXPECT_EQ(busses->getChannelMapping(4), c.left);
        EXPECT_EQ(busses->getChannelMapping(5), c.right);
    }
    ASSERT_TRUE(activation().setStereo(4, false));
    ASSERT_TRUE(busses->setChannelInput(5, 2));
    ASSERT_TRUE(busses->setChannelInput(4, 2));
    // Channel 5 is the half that would have to move from 2 to 3, so the engine's refusal makes the
    // whole call fail. The later call for channel 15 succeeds under the same refusal.
    engine.refused = {"input 5"};
    EXPECT_FALSE(activation().setStereo(4, true));
    EXPECT_FALSE(activation().setStereo(16, true)); // beyond the deck's channels
    EXPECT_TRUE(activation().setStereo(15, true));
}

TEST_F(ChannelActivationTest, DisarmingInTheEngineKeepsTheBitsForReapplying) {
    ASSERT_TRUE(busses->setChannelInput(3, 3));
    ASSERT_TRUE(activation().setArmed(0, true, false));
    ASSERT_TRUE(activation().setArmed(3, true, false));
    engine.clear();
    // Sends a disarm for each of the 16 deck channels, armed or not, but leaves the stored bits
    // alone. reapplyArming() needs those bits to know that 0 and 3 have to be armed again.
    activation().disarmAllInEngine();
    EXPECT_EQ(engine.calls("arm 0").size(), 16u);
    EXPECT_TRUE(engine.armedChannels.empty());
    EXPECT_EQ(armedBits(), (std::vector<int32_t>{0, 3}));
    activation().reapplyArming();
    EXPECT_EQ(engine.armedChannels, (std::set<int32_t>{0, 3}));
    EXPECT_EQ(armedBits(), (std::vector<int32_t>{0, 3}));
}

TEST_F(ChannelActivationTest, ChannelWhoseInputWentAwayIsDisarmed) {
    ASSERT_TRUE(activation().setArmed(0, true, false));
    // The driver loses its inputs while channel 0 is armed. adaptToDriver() has to clear both the
    // bit and the engine's state.
    engine.driverInputs = 0;
    busses->adaptToDriver();
    EXPECT_TRUE(armedBits().empty());
    EXPECT_TRUE(engine.armedChannels.empty());
    // Arming without an input arms nothing, and succeeds.
    engine.clear();
    EXPECT_TRUE(activation().setArmed(1, true, false));
    EXPECT_FALSE(activation().isArmed(1));
    EXPECT_FALSE(engine.called("arm 1"));
}

TEST_F(ChannelActivationTest, EngineRefusalLeavesTheBit) {
    // The bit may be set once the engine has accepted, so a refused call leaves the channel
    // unarmed. Channel numbers 96 and -1 are turned down as well.
    engine.refused = {"arm 1 0"};
    EXPECT_FALSE(activation().setArmed(0, true, false));
    EXPECT_FALSE(activation().isArmed(0));
    EXPECT_FALSE(activation().setArmed(96, true, false));
    EXPECT_FALSE(activation().setArmed(-1, true, false));
}

// Channels 0-95 can be monitored; 96 and -1 are ignored without an engine call. Switching 95 on
// through the activation and off through the bus model shows that both work on the same state,
// with one engine call for each change.
TEST_F(ChannelActivationTest, MonitoringCoversTheNinetySixAudioChannels) {
    engine.clear();
    activation().setMonitor(96, true);
    EXPECT_FALSE(activation().isMonitoring(96));
    activation().setMonitor(-1, true);
    EXPECT_TRUE(engine.log.empty());
    activation().setMonitor(95, true);
    EXPECT_TRUE(activation().isMonitoring(95));
    EXPECT_TRUE(busses->isMonitoringListed(95));
    busses->setInputMonitoring(95, false);
    EXPECT_FALSE(activation().isMonitoring(95));
    EXPECT_EQ(engine.log, (std::vector<std::string>{"monitor 95 1", "monitor 95 0"}));
}

TEST_F(ChannelActivationTest, NewInputDisarmsChannelsOnIt) {
    ASSERT_TRUE(activation().setArmed(0, true, false));
    ASSERT_TRUE(busses->setChannelInput(2, 2));
    ASSERT_TRUE(activation().setArmed(2, true, false));
    // Channel 2 is armed when it moves to ordinal 0, where channel 0 is armed too. The channel
    // that moves keeps its arming and the one already there loses it.
    ASSERT_TRUE(busses->setChannelInput(2, 0));
    EXPECT_EQ(armedBits(), (std::vector<int32_t>{2}));

    ASSERT_TRUE(busses->setChannelInput(4, 4));
    ASSERT_TRUE(activation().setArmed(4, true, false));
    // If the engine will not disarm channel 4, inputChanged() fails and the bit stays set, so
    // model and engine still agree. Ordinals 6 and -1 fail because six inputs give ordinals 0-5.
    engine.refused = {"arm 0 4"};
    EXPECT_FALSE(activation().inputChanged(2, 4));
    EXPECT_TRUE(activation().isArmed(4));
    EXPECT_FALSE(activation().inputChanged(2, 6));
    EXPECT_FALSE(activation().inputChanged(2, -1));
}

// The identifier is compared as 16 raw bytes, so their order in memory counts as well as their
// values.
TEST_F(ChannelActivationTest, InterfaceIdentifier) {
    const uint8_t expected[16] = {0x50, 0x25, 0x43, 0x78, 0x81, 0x86, 0x45, 0xC0,
                                  0x8A, 0xA2, 0x7D, 0x9C, 0x37, 0xF4, 0xAB, 0xFB};
    EXPECT_EQ(std::memcmp(AChannelActivation::interfaceId(), expected, 16), 0);
}

}} // namespace
} // namespace lumetra
