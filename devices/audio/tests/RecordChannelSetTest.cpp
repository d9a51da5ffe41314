/*
 * Drives the RecordChannelSet singleton against a fake recorder engine and fake host busses, and
 * checks which channels may be armed, started and stopped. A test gives channels a file, arms
 * them, then starts or stops a mask of them. The fakes decide the number of inputs and the
 * refusals, and the engine's call strings show what reached the recorder. The singleton outlives a
 * test, so it is reset before and after each one.
 */
#include "devices/audio/RecordChannelSet.h"

#include "devices/audio/tests/AudioFakes.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class RecordChannelSetTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp and destroyed after TearDown, so both resets
    // run while the fakes exist.
    void SetUp() override { RecordChannelSet::resetInstance(); }
    void TearDown() override { RecordChannelSet::resetInstance(); }

    RecordChannelSet& set() { return RecordChannelSet::instance(); }
    // A failed ASSERT leaves only this helper, not the calling test. Channels 0 to count - 1 get
    // the file that arming depends on.
    void giveFiles(int32_t count) {
        for (int32_t c = 0; c < count; ++c)
            ASSERT_TRUE(set().setRecordFile(c, 0, "/tmp/take.wav"));
    }
    // Tests keep the result in a named variable, because startRecording and stopRecording rewrite
    // the mask they are given.
    ChannelMask mask(std::initializer_list<int32_t> channels) {
        ChannelMask m(ChannelMask::kCapacity);
        m.setCount(RecordChannelSet::kChannels);
        for (int32_t c : channels)
            m.set(c);
        return m;
    }

    FakeEngine engine;
    // With eight inputs, channels 0 to 7 can be armed unless a test changes the busses.
    FakeHostBusses busses{8};
};

TEST_F(RecordChannelSetTest, ArmingNeedsAFileAndTheRecorder) {
    EXPECT_FALSE(set().setArmed(0, true));
    EXPECT_EQ(set().lastError(), RecordChannelSet::kNoRecordFile);
    EXPECT_FALSE(set().armed().test(0));

    giveFiles(8);
    EXPECT_TRUE(set().setArmed(0, true));
    EXPECT_TRUE(set().armed().test(0));
    EXPECT_EQ(engine.armedChannels.count(0), 1u);

    engine.refuseArm.insert(1);
    EXPECT_FALSE(set().setArmed(1, true));
    EXPECT_EQ(set().lastError(), RecordChannelSet::kRecorderRefused);
    EXPECT_TRUE(set().armed().test(0)); // the others stay armed
    EXPECT_FALSE(set().armed().test(1));

    EXPECT_TRUE(set().setArmed(0, false));
    EXPECT_EQ(engine.armedChannels.count(0), 0u);
    EXPECT_FALSE(set().armed().any());

    // 96 and -1 lie just outside the channel range; 95 is its last index.
    EXPECT_FALSE(set().setArmed(96, true));
    EXPECT_FALSE(set().setArmed(-1, true));
    EXPECT_TRUE(set().setArmed(95, false)); // in range, nothing changes
}

TEST_F(RecordChannelSetTest, ChannelsTheDriverLacksCannotBeArmed) {
    giveFiles(8);
    EXPECT_TRUE(set().setArmed(7, true)); // the last input
    // Channel 8 has no file either, yet the error is kNothingToArm and not kNoRecordFile: the
    // input is checked before the file.
    EXPECT_FALSE(set().setArmed(8, true)); // one above
    EXPECT_EQ(set().lastError(), RecordChannelSet::kNothingToArm);
    EXPECT_FALSE(set().armed().test(8));
    EXPECT_TRUE(set().armed().test(7));
    busses.inputs = 0;
    EXPECT_FALSE(set().setArmed(0, true));
    EXPECT_EQ(set().lastError(), RecordChannelSet::kNothingToArm);
}

TEST_F(RecordChannelSetTest, ASwitchedOffInputCannotBeArmed) {
    giveFiles(8);
    busses.inputsOff.insert(2);
    EXPECT_FALSE(set().setArmed(2, true));
    EXPECT_EQ(set().lastError(), RecordChannelSet::kNothingToArm);
    EXPECT_FALSE(set().armed().test(2));
}

TEST_F(RecordChannelSetTest, ChannelsSharingADriverInputReplaceEachOther) {
    giveFiles(8);
    // Both channels map to driver input 2, so arming one has to disarm the other.
    busses.inputOfChannel[2] = 2;
    busses.inputOfChannel[3] = 2;
    ASSERT_TRUE(set().setArmed(2, true));
    EXPECT_TRUE(set().setArmed(3, true));
    EXPECT_FALSE(set().armed().test(2));
    EXPECT_TRUE(set().armed().test(3));
    EXPECT_EQ(busses.monitoring.at(2), false); // not listed in the monitoring set

    // With channel 3 recording, channel 2 cannot take the input: error 4.
    ChannelMask start = mask({3});
    ASSERT_TRUE(set().startRecording(start));
    EXPECT_FALSE(set().setArmed(2, true));
    EXPECT_EQ(set().lastError(), RecordChannelSet::kInputRecording);
    EXPECT_FALSE(set().armed().test(2));
    EXPECT_TRUE(set().armed().test(3));
}

TEST_F(RecordChannelSetTest, StereoPairsFollowTheirEvenChannel) {
    // Only channel 0 gets a file, so a file on channel 1 can come from nowhere but the pairing.
    giveFiles(1);
    set().setStereoPair(1, true); // the pair of channels 0 and 1
    EXPECT_TRUE(set().paired().test(0));
    EXPECT_TRUE(set().paired().test(1));
    EXPECT_TRUE(set().hasFile().test(1)); // copied from the even channel
    EXPECT_TRUE(set().setArmed(0, true));
    EXPECT_TRUE(set().armed().test(1));
    EXPECT_EQ(engine.armedChannels.count(1), 0u); // the odd channel records with its partner

    // The call succeeds without changing anything, so a true result does not prove that the
    // channel is disarmed.
    EXPECT_TRUE(set().setArmed(1, false)); // the odd channel cannot leave its pair
    EXPECT_TRUE(set().armed().test(1));
    EXPECT_TRUE(set().setArmed(0, false));
    EXPECT_FALSE(set().armed().test(1));

    // Splitting an armed pair takes the file and the arming from the odd channel; the even one
    // keeps its own.
    ASSERT_TRUE(set().setArmed(0, true));
    set().setStereoPair(0, false);
    EXPECT_FALSE(set().paired().test(0));
    EXPECT_FALSE(set().armed().test(1));
    EXPECT_FALSE(set().hasFile().test(1));
    EXPECT_TRUE(set().armed().test(0));
}

TEST_F(RecordChannelSetTest, RecordFilesThatFailDisarmTheChannel) {
    giveFiles(2);
    set().setStereoPair(0, true);
    ASSERT_TRUE(set().setArmed(0, true));
    engine.refuseFile = true;
    // The pair shares one file, so a single refused path clears file and arming on both channels.
    EXPECT_FALSE(set().setRecordFile(0, 0, "/tmp/other.wav"));
    EXPECT_FALSE(set().hasFile().test(0));
    EXPECT_FALSE(set().hasFile().test(1));
    EXPECT_FALSE(set().armed().test(0));
    EXPECT_FALSE(set().armed().test(1));
    engine.refuseFile = false;
    EXPECT_TRUE(set().setRecordFile(4, 0, "/tmp/x.wav"));
    EXPECT_EQ(engine.files.at(4), "/tmp/x.wav");
    // The engine opens the path as it stands: UTF-8, not the application's encoding.
    EXPECT_TRUE(set().setRecordFile(5, 0, "/tmp/Pr\xC3\xB8ject/Audio/Vox_00.aif"));
    // The escape \xB8 ends before the j, which is no hex digit, so the two UTF-8 bytes reach the
    // engine unchanged.
    EXPECT_EQ(engine.files.at(5), "/tmp/Pr\xC3\xB8ject/Audio/Vox_00.aif");
    // A null path removes the file and counts as success.
    EXPECT_TRUE(set().setRecordFile(4, 0, nullptr));
    EXPECT_FALSE(set().hasFile().test(4));
    EXPECT_FALSE(set().setRecordFile(96, 0, "/tmp/x.wav"));
}

TEST_F(RecordChannelSetTest, UpTo32InputsRecordThroughTheWord) {
    giveFiles(8);
    ASSERT_TRUE(set().setArmed(1, true));
    ASSERT_TRUE(set().setArmed(5, true));
    ChannelMask wanted = mask({1, 5, 6}); // 6 is not armed
    EXPECT_TRUE(set().startRecording(wanted));
    ASSERT_EQ(engine.calls.size(), 1u);
    // The leading 1 means start, and 34 is bit 1 plus bit 5, 2 + 32. Channel 6 is filtered out
    // before the engine sees the word.
    EXPECT_EQ(engine.calls[0], "mask 1 34");
    EXPECT_TRUE(set().isRecording());
    EXPECT_EQ(wanted, mask({1, 5}));
    EXPECT_FALSE(set().setRecordFile(1, 0, "/tmp/y.wav")); // recording

    engine.recordPosition = 4410;
    ChannelMask stop = mask({5});
    EXPECT_TRUE(set().stopRecording(stop));
    // The leading 0 means stop; 32 is bit 5 alone.
    EXPECT_EQ(engine.calls.back(), "mask 0 32");
    EXPECT_EQ(set().recordStartPosition(), 4410);
    // The whole take of channels 1 and 5 is reported, while the caller's mask comes back holding
    // channel 1, which was not stopped. Stopping also disarms channel 5.
    EXPECT_EQ(set().lastRecorded(), mask({1, 5}));
    EXPECT_EQ(stop, mask({1}));
    EXPECT_FALSE(set().armed().test(5));
    EXPECT_TRUE(set().armed().test(1));

    engine.refuseStart.insert(2);
    ASSERT_TRUE(set().setArmed(2, true));
    ChannelMask more = mask({2});
    EXPECT_FALSE(set().startRecording(more)); // the recorder changed the set
    ChannelMask none = mask({});
    EXPECT_FALSE(set().startRecording(none));
}

TEST_F(RecordChannelSetTest, Above32InputsRecordThroughTheSet) {
    busses.inputs = 40;
    giveFiles(40);
    ASSERT_TRUE(set().setArmed(33, true));
    ASSERT_TRUE(set().setArmed(0, true));
    ChannelMask wanted = mask({0, 33});
    EXPECT_TRUE(set().startRecording(wanted));
    // After the start flag come three 32-bit words: channel 0 is bit 0 of the first, 1, and
    // channel 33 is bit 1 of the second, 2.
    EXPECT_EQ(engine.calls.back(), "set 1 1 2 0");
    EXPECT_TRUE(set().recording().test(33));

    busses.inputs = 33; // the bound: 33 inputs still take the set
    ChannelMask stop = mask({33});
    EXPECT_TRUE(set().stopRecording(stop));
    EXPECT_EQ(engine.calls.back(), "set 0 0 2 0");
    // Word or set is chosen anew at each call, so a recording started through the set can be
    // stopped through the word.
    busses.inputs = 32;
    ChannelMask stop0 = mask({0});
    EXPECT_TRUE(set().stopRecording(stop0));
    EXPECT_EQ(engine.calls.back(), "mask 0 1");
}

TEST_F(RecordChannelSetTest, ADisabledSetDoesNothing) {
    giveFiles(1);
    // Armed first, so that the disabled state alone explains the refusals.
    ASSERT_TRUE(set().setArmed(0, true));
    set().setEnabled(false);
    ChannelMask wanted = mask({0});
    EXPECT_FALSE(set().startRecording(wanted));
    EXPECT_FALSE(set().stopRecording(wanted));
    EXPECT_TRUE(engine.calls.empty());
}

}} // namespace
} // namespace lumetra
