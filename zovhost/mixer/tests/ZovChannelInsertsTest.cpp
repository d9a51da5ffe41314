// A channel's insert slots with the real Overdrive bundle: the saved state comes back into
// the running plug-in without a reload; a missing plug-in is reported for its channel; the
// type and edit switches; a channel's record enable, stereo limit and name on the deck; and
// the mixer's windows as the studio's panels.

#include <gtest/gtest.h>

#include <algorithm>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Serializes a state into plain bytes, the counterpart of readBack(). The check is an EXPECT
// because gtest's ASSERT macros return without a value and cannot be used in a function that
// returns one.
std::vector<uint8_t> written(ZOVFxState& state)
{
    FMemoryStream stream;
    {
        // The inner scope ends the archive before the buffer is read, so nothing is copied while
        // the archive is still writing.
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(state.write(archive));
    }
    // The bytes are copied out because the stream, and its buffer with it, ends with this
    // function.
    return {stream.getBuffer(), stream.getBuffer() + stream.getSize()};
}

bool readBack(const std::vector<uint8_t>& bytes, ZOVFxState& state)
{
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the stream at its end; without the rewind the archive would start reading
    // behind the last byte.
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    return state.read(archive);
}

// Runs the real mixer device against a fake deck and a logging engine, with one built-in plug-in
// and a copy of the Overdrive bundle in a temporary folder.
class ZovChannelInsertsTest : public PlugInTest {
protected:
    // The order matters: the plug-in list is built before the mixer starts, and the deck is given
    // the mixer afterwards, because get() has the device to hand out once startup() has succeeded.
    // If the ASSERT fails, gtest skips the test body but still calls TearDown.
    void SetUp() override
    {
        PlugInTest::SetUp();
        ChannelGainTable::resetForTesting();
        builtIn("Mono", fixture::kMono);
        const std::string folder = makeTemporaryFolder("plugins");
        copyBundle(realBundle("Overdrive"), folder);
        build(folder);
        ASSERT_TRUE(ZOVMixerDevice::startup());
        deck.setMixer(ZOVMixerDevice::get());
    }
    // Undoes SetUp in reverse: the mixer goes first, while the gain table and the plug-in
    // environment it works with are still there.
    void TearDown() override
    {
        ZOVMixerDevice::shutdown();
        ChannelGainTable::resetForTesting();
        PlugInTest::TearDown();
    }
    // Dereferences the global device unchecked, so it may be called just between startup() and
    // shutdown().
    ZOVMixerDevice& mixer() { return *ZOVMixerDevice::get(); }

    LogEngine log;
    FakeDeck deck;
};

TEST_F(ZovChannelInsertsTest, TheOverdriveStateComesBackIntoTheRunningPlugIn)
{
    ZOVChannel* channel = mixer().createChannel(0x01000000u, false, false);
    ASSERT_NE(channel, nullptr);
    // Gives the new channel its number, here 0. Everything below addresses the slot by that
    // number, so it must come before installEffect.
    deck.number();
    // The arguments are the kind of place (2 for a channel's insert), the channel, the slot and
    // the plug-in's index in the list. The result 1 means success.
    ASSERT_EQ(mixer().installEffect(2, 0, 0, indexOf("Overdrive")), 1);
    ANEffect* effect = manager().getInsertEffect(0, 0);
    ASSERT_NE(effect, nullptr);
    effect->setParameter(1, 0.25f);
    effect->setActive(true);

    ZOVFxState& state = channel->inserts_[0];
    ASSERT_TRUE(state.capture());
    const std::vector<uint8_t> bank = state.getBankData();
    ASSERT_FALSE(bank.empty());
    const std::vector<uint8_t> bytes = written(state);

    // A fresh state knows its contents from the bytes but not its place, so bind() must give it
    // channel 0, slot 0 before restore() can work.
    ZOVFxState read;
    ASSERT_TRUE(readBack(bytes, read));
    read.bind(0, 0);
    // Moves the parameter away from the saved 0.25. Otherwise the check after the restore would
    // pass even if nothing had been restored.
    effect->setParameter(1, 0.75f);
    ASSERT_TRUE(read.restore());
    EXPECT_EQ(manager().getInsertEffect(0, 0), effect) << "the same plug-in is not loaded again";
    EXPECT_FLOAT_EQ(effect->getParameter(1), 0.25f);
    EXPECT_TRUE(effect->isActive());
    EXPECT_EQ(read.programValue_.getMax(), std::max(effect->getNumPrograms() - 1, 0));
    EXPECT_EQ(read.parameterIndexValue_.getMax(), std::max(effect->getNumParams() - 1, 0));
    // Without programs the program choice is 0 alone, never a range up to -1.
    const int32_t programs = effect->getRecord()->numPrograms;
    // Changes the plug-in's own record for a moment: with 0 programs, the highest choice is max(0
    // - 1, 0) = 0. The true count goes back in afterwards, and another restore sets the limits
    // again.
    effect->getRecord()->numPrograms = 0;
    ASSERT_TRUE(read.restore());
    EXPECT_EQ(read.programValue_.getMax(), 0);
    effect->getRecord()->numPrograms = programs;
    ASSERT_TRUE(read.restore());
    ASSERT_TRUE(read.capture());
    // After several restores a new capture must equal the first bank byte for byte, so a round
    // trip loses nothing.
    EXPECT_EQ(read.getBankData(), bank);

    // From an empty slot the plug-in is loaded and takes the state.
    ASSERT_EQ(mixer().installEffect(2, 0, 0, -1), 1);
    ASSERT_EQ(manager().getInsertEffect(0, 0), nullptr);
    ASSERT_TRUE(read.restore());
    ANEffect* reloaded = manager().getInsertEffect(0, 0);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FLOAT_EQ(reloaded->getParameter(1), 0.25f);
    // The type value is the list index plus 1, because 0 stands for an empty slot.
    EXPECT_EQ(read.typeValue_.getValue(), indexOf("Overdrive") + 1);
    EXPECT_TRUE(alerts.records().empty());
}

// A missing plug-in is no failure of the restore: it returns true, shows the slot as empty and
// leaves one message with the mixer.
TEST_F(ZovChannelInsertsTest, AMissingPlugInIsReportedForItsChannel)
{
    // The message quotes the part behind the 24 spaces of padding, here "Missing".
    const std::string reference = "114D495353" + std::string(24, ' ') + "Missing";
    struct Case {
        int32_t channel;
        int16_t slot;
        const char* message;
    };
    mixer().createChannel(0x01000000u, false, false)->setName("Bass");
    deck.number();
    // Numbers in the messages count from 1: channel 97, slot 1 becomes "Insert 2 Group Channel 2",
    // from 97 - 96 + 1. Channel messages also quote the name. No channel has number 95, so its
    // quotes stay empty instead of the lookup failing.
    const Case cases[] = {
        {97, 1, "The plug-in \"Missing\" could not be found for Insert 2 Group Channel 2!"},
        {96, 0, "The plug-in \"Missing\" could not be found for Insert 1 Group Channel 1!"},
        {0, 1, "The plug-in \"Missing\" could not be found for Insert 2 Channel 1 \"Bass\"!"},
        {95, 0, "The plug-in \"Missing\" could not be found for Insert 1 Channel 96 \"\"!"},
    };
    for (const Case& c : cases) {
        // Messages add up in the mixer, so they are cleared for each row to leave exactly one to
        // compare.
        mixer().clearMessages();
        ZOVFxState state;
        state.bind(c.channel, c.slot);
        state.setReference(reference.c_str());
        state.setBankData({1, 2, 3});
        EXPECT_TRUE(state.restore());
        EXPECT_EQ(mixer().getMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(state.typeValue_.getValue(), 0);
        EXPECT_EQ(state.getBankData(), (std::vector<uint8_t>{1, 2, 3})) << "the stored bank stays";
    }
    // An empty slot's state names nothing and reports nothing; an unbound one refuses.
    mixer().clearMessages();
    ZOVFxState empty;
    empty.bind(3, 0);
    EXPECT_TRUE(empty.restore());
    EXPECT_TRUE(mixer().getMessages().empty());
    // Without bind() the state has no slot to restore into, and that is the one case here where
    // restore() returns false.
    ZOVFxState unbound;
    EXPECT_FALSE(unbound.restore());
}

TEST_F(ZovChannelInsertsTest, TheInsertTypeMenuLoadsSwitchesOnAndCapturesTheSlot)
{
    ZOVChannel* channel = mixer().createChannel(0x01000000u, false, false);
    deck.number();
    // One change of the type value does all the work: it loads the plug-in, switches the slot on,
    // raises the channel's insertActive_ and captures the state, so that bank and reference are
    // filled without a separate capture().
    channel->inserts_[1].typeValue_.changeValue(indexOf("Overdrive") + 1);
    ANEffect* effect = manager().getInsertEffect(channel->getNumber(), 1);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(channel->inserts_[1].activeValue_.getValue(), 1);
    EXPECT_TRUE(effect->isActive());
    EXPECT_EQ(channel->insertActive_.getValue(), 1);
    EXPECT_FALSE(channel->inserts_[1].getBankData().empty());
    EXPECT_FALSE(channel->inserts_[1].getReference().length() == 0);

    // Choosing 0 unloads the plug-in and also takes the edit switch back to 0, as there is no
    // editor left to show.
    channel->inserts_[1].typeValue_.changeValue(0);
    EXPECT_EQ(manager().getInsertEffect(channel->getNumber(), 1), nullptr);
    EXPECT_EQ(channel->inserts_[1].editValue_.getValue(), 0);
    // The edit switch of an empty slot stays off.
    channel->inserts_[1].editValue_.changeValue(1);
    EXPECT_EQ(channel->inserts_[1].editValue_.getValue(), 0);
}

// The state must survive in the channel itself: deactivate() captures it before the plug-in is
// unloaded, and activate() loads the plug-in again from that copy.
TEST_F(ZovChannelInsertsTest, DeactivationCapturesAndEmptiesTheSlotsAndActivationRestoresThem)
{
    ZOVChannel* channel = mixer().createChannel(0x01000000u, false, false);
    deck.number();
    channel->activate();
    ASSERT_EQ(mixer().installEffect(2, 0, 0, indexOf("Overdrive")), 1);
    // The parameter is set straight on the plug-in, so the channel has not heard of 0.3 until
    // deactivate() captures it.
    manager().getInsertEffect(0, 0)->setParameter(1, 0.3f);
    channel->inserts_[0].activeValue_.changeValue(1);
    channel->deactivate();
    EXPECT_EQ(manager().getInsertEffect(0, 0), nullptr);
    channel->activate();
    // Fetched again, because the plug-in from before the deactivation was taken out of its slot.
    ANEffect* back = manager().getInsertEffect(0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getParameter(1), 0.3f);
    EXPECT_TRUE(back->isActive());
    EXPECT_EQ(channel->insertActive_.getValue(), 1);
}

// The addresses are compared, not the values: the effect hands out the mixer's own switch object,
// so there is one state and no second copy to keep in step.
TEST_F(ZovChannelInsertsTest, AnEffectsOwnSwitchIsTheMixersSlotSwitch)
{
    // Kind 1 is a master effect; it belongs to no channel, hence -1. Its switch is in the mixer's
    // insertEnables_, while a channel insert uses the switch in its channel.
    ASSERT_EQ(mixer().installEffect(1, -1, 0, indexOf("Overdrive")), 1);
    ANEffect* master = manager().getMasterEffect(0);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->getValueForTag(4098), &mixer().insertEnables_[0]);
    ZOVChannel* channel = mixer().createChannel(0x01000000u, false, false);
    deck.number();
    ASSERT_EQ(mixer().installEffect(2, 0, 1, indexOf("Overdrive")), 1);
    EXPECT_EQ(manager().getInsertEffect(0, 1)->getValueForTag(4098), &channel->inserts_[1].activeValue_);
}

TEST_F(ZovChannelInsertsTest, RecordEnableAndNamesGoToTheDeck)
{
    ZOVChannel* channel = mixer().createChannel(0x01000000u, false, false);
    deck.number();
    channel->recordEnable_.changeValue(1);
    EXPECT_EQ(deck.armed, (std::vector<std::pair<int32_t, bool>>{{0, true}}));
    EXPECT_EQ(channel->recordEnable_.getValue(), 1);
    deck.refuseRecording = true;
    // Switched off first, so that the next line is a real change from 0 to 1 and the deck is asked
    // again.
    channel->recordEnable_.changeValue(0);
    channel->recordEnable_.changeValue(1);
    EXPECT_EQ(channel->recordEnable_.getValue(), 0) << "a refused arm switches back off";

    // While the deck renumbers, arming waits for a posted message.
    deck.refuseRecording = false;
    deck.rebuilding = true;
    deck.armed.clear();
    // The value is 0 from the refused attempt, so this is a change. While the deck is rebuilding
    // nothing may be armed, since the channel numbers are not settled.
    channel->recordEnable_.changeValue(1);
    EXPECT_TRUE(deck.armed.empty());
    deck.rebuilding = false;
    FMessage message("RecordEnable");
    // Delivers the message by hand in place of the message loop; the channel then arms itself
    // under its current number.
    channel->handleMessage(&message);
    EXPECT_EQ(deck.armed, (std::vector<std::pair<int32_t, bool>>{{0, true}}));

    channel->getNameValue().changeText("Vocals");
    // The deck receives the channel's number together with the new name.
    EXPECT_EQ(deck.renames, std::vector<std::string>{"0 Vocals"});
}

TEST_F(ZovChannelInsertsTest, StereoIsRefusedWhenTheAudioChannelsRunOut)
{
    // A second channel holds number 1, so the first one's pair needs two more channels.
    mixer().createChannel(0x01000000u, false, false);
    mixer().createChannel(0x01000000u, false, false);
    deck.number();
    ZOVChannel* channel = deck.getChannelForIndex(0);
    ASSERT_NE(deck.getChannelForIndex(1), nullptr);
    // One free channel is not enough for the two needed, so the switch is undone and an alert
    // shown. With two free, the same change goes through.
    deck.freeAudio = 1;
    channel->stereo_.changeValue(1);
    EXPECT_FALSE(channel->isStereo());
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Can not switch to stereo. The audio track count is at the limit!");
    // Counted after the refusal, so the check below shows that the successful switch renumbers the
    // deck exactly once.
    const int32_t rebuilds = deck.rebuilds;
    deck.freeAudio = 2;
    channel->stereo_.changeValue(1);
    EXPECT_TRUE(channel->isStereo());
    EXPECT_EQ(deck.rebuilds, rebuilds + 1);
    EXPECT_EQ(alerts.records().size(), 1u);
}

TEST_F(ZovChannelInsertsTest, TheLastMonoChannelOnAnEvenNumberTurnsStereoInThePairItHolds)
{
    // Mono channels 0, 1 and 2: the count is rounded up to 4, so channel 2 already holds 2-3;
    // channel 1 (odd) does not.
    for (int32_t i = 0; i < 3; ++i)
        mixer().createChannel(0x01000000u, false, false);
    deck.number();
    // The pointers are taken before any switch, because a switch to stereo may renumber the
    // channels and an index would then find another one.
    ZOVChannel* channels[3] = {deck.getChannelForIndex(0), deck.getChannelForIndex(1), deck.getChannelForIndex(2)};
    ASSERT_NE(channels[2], nullptr);
    deck.freeAudio = 0;
    channels[1]->stereo_.changeValue(1);
    EXPECT_FALSE(channels[1]->isStereo()) << "an odd number needs two more";
    channels[2]->stereo_.changeValue(1);
    EXPECT_TRUE(channels[2]->isStereo()) << "no channel free, none needed";
    // The single alert comes from channel 1; channel 2 went stereo without one, although no
    // channel was free.
    EXPECT_EQ(alerts.records().size(), 1u);
}

// The mixer's start-up in a studio registers its six windows as the studio's panels; its
// shutdown takes them back.
class ZovMixerPanelsTest : public ZovChannelInsertsTest {
protected:
    // The studio has to exist before the base class starts the mixer, because the mixer registers
    // its panels with it during start-up.
    void SetUp() override
    {
        studio = new PStudio();
        ZovChannelInsertsTest::SetUp();
    }
    // The mixer is shut down first and the count checked while the studio is still alive. The
    // studio is released after that and its global pointer cleared for the next test.
    void TearDown() override
    {
        ZovChannelInsertsTest::TearDown();
        EXPECT_EQ(studio->getPanelMakerCount(), 0) << "the makers go with the mixer";
        studio->release();
        PStudio::resetGlobal();
    }
    PStudio* studio = nullptr;
};

// The hook in the test below captures nothing, so it records the window kinds it is asked for
// here. The test clears the list before use.
std::vector<int32_t> gOpenedKinds;

TEST_F(ZovMixerPanelsTest, TheMixersWindowsAreTheStudiosPanels)
{
    // Sorted by name in the studio.
    const char* const sorted[] = {"ZOV Inputs",  "ZOV Instruments", "ZOV Master Effects",
                                  "ZOV Outputs", "ZOV Performance", "ZOV Send Effects"};
    ASSERT_EQ(studio->getPanelMakerCount(), ZOVMixerDevice::getPanelCount());
    ASSERT_EQ(studio->getPanelMakerCount(), int32_t(std::size(sorted)));
    for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i) {
        CmStr name;
        ASSERT_TRUE(studio->getPanelMakerName(i, name));
        EXPECT_STREQ(name.text(), sorted[i]);
    }
    gOpenedKinds.clear();
    ZOVMixerHooks hooks;
    // Stands in for opening a real window: it notes the kind and returns true, as if the window
    // had opened.
    hooks.openWindow = [](ZOVMixerDevice&, int32_t kind) {
        gOpenedKinds.push_back(kind);
        return true;
    };
    ZOVMixerDevice::setHooks(hooks);
    // The mixer's hook makes or raises its windows: each toggle reaches it.
    for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i)
        studio->togglePanel(i);
    studio->togglePanelByName("ZOV Send Effects");
    // The hooks are static, so they are set back to empty ones; otherwise later tests would go on
    // filling the list.
    ZOVMixerDevice::setHooks(ZOVMixerHooks());
    // The kinds follow the sorted names, from 1006 for "ZOV Inputs" to 1001 for "ZOV Send
    // Effects". The second 1001 comes from the toggle by name, so a repeated toggle reaches the
    // hook as well.
    EXPECT_EQ(gOpenedKinds, (std::vector<int32_t>{1006, 1009, 1002, 1003, 1005, 1001, 1001}));
}

}} // namespace
} // namespace lumetra::testing
