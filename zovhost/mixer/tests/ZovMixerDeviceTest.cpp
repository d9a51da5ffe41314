// The mixer device: channel creation with its limits and names, the selection of the first
// channel, parameters by family name, the automation list, engine parameters by channel
// number, the automation read suspension of a mixdown, the confirmed reset of the whole
// mixer and the load display that leaves the engine alone.

#include <gtest/gtest.h>

#include "foundation/messaging/FMessage.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

#include <cstring>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using D = ZOVMixerDevice;

// Drives one mixer device through its calls and value objects and checks what comes out: the
// values themselves, the fake engine's log, the recorded alerts and the hook calls. The fixture
// holds the mixer, points the fake deck at it and installs scripted alerts; small helpers make
// audio and group channels. Tests prepare a state with setValue, which stays quiet, and trigger
// behaviour with changeValue, which acts as a user's change does. Window and transport hooks are
// process-wide, so a test that sets them puts the former ones or empty ones back.
class ZovMixerDeviceTest : public ZovChannelTest {
protected:
    void SetUp() override
    {
        ZovChannelTest::SetUp();
        // From here an alert is answered by the script in alerts and recorded there, so a test can
        // read its message and kind afterwards.
        dialogs::setAlertBackend(&alerts);
        deck.setMixer(holder.mixer);
    }
    void TearDown() override
    {
        // alerts is a member of the fixture, so the backend pointer is cleared before the object
        // goes away.
        dialogs::setAlertBackend(nullptr);
        ZovChannelTest::TearDown();
    }

    ZOVMixerDevice& mixer() { return *holder.mixer; }
    ZOVChannel* audio(bool stereo = false)
    {
        // The channel kind sits in the top byte of the first argument. The second argument is
        // false for an audio channel and true for a group, and the result is null once a limit is
        // reached.
        return mixer().createChannel(uint32_t(ZOVChannel::kDisk) << 24, false, stereo);
    }
    ZOVChannel* group(bool stereo) { return mixer().createChannel(uint32_t(ZOVChannel::kSubmixer) << 24, true, stereo); }

    dialogs::ScriptedAlerts alerts;
    // Made together with the fixture object, so this mixer already exists when SetUp begins. A
    // test that needs the state right after construction makes a fresh holder of its own.
    MixerHolder holder;
    FakeDeck deck;
};

TEST_F(ZovMixerDeviceTest, AudioChannelsStopAtNinetySix)
{
    // Stops one short of the limit, so that the last accepted channel and the first refused one
    // are each checked on their own below.
    for (int32_t i = 0; i < 95; ++i)
        ASSERT_NE(audio(), nullptr) << i;
    EXPECT_EQ(mixer().getAudioChannelCount(), 95);
    EXPECT_NE(audio(), nullptr); // the 96th
    EXPECT_EQ(mixer().getAudioChannelCount(), 96);
    EXPECT_EQ(audio(), nullptr); // a 97th is refused
    EXPECT_EQ(mixer().getAudioChannelCount(), 96);
    // The refused channel must not linger in the full channel list either. The limit matches the
    // engine numbering, where audio channels have the indices 0 to 95 and bus strips begin at 96.
    EXPECT_EQ(mixer().getChannelCount(), 96);
}

// A new mixer and a new channel pass audio: outputs and master at unity, a channel at
// unity from the centre, and the gain table on the device's pan law from the start.
TEST_F(ZovMixerDeviceTest, ANewMixerAndItsNewChannelsPassAudioAtUnity)
{
    D& m = mixer();
    for (int32_t i : {0, 1, D::kOutputs - 1})
        EXPECT_EQ(m.outputVolumes_[size_t(i)].getValue(), int32_t(D::kUnity)) << i;
    EXPECT_EQ(m.masterGain_.getValue(), int32_t(D::kUnity));
    {
        // The fixture reset the table after its mixer was made.
        MixerHolder fresh;
        // Making a mixer has to hand its pan law to the shared gain table at once; otherwise the
        // table would stay at its reset state until someone changed the law.
        EXPECT_EQ(ChannelGainTable::instance().getPanLaw(), fresh.mixer->getPanLaw());
        EXPECT_EQ(fresh.mixer->getPanLaw(), 1);
    }
    for (ZOVChannel* channel : {audio(false), audio(true), group(true)}) {
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->volume_.getValue(), ZOVChannel::kDefaultVolume);
        EXPECT_EQ(channel->pan_.getValue(), ZOVChannel::kCentrePan);
    }
}

// The limit for groups is 256 bus strips, not a number of channels: a stereo group takes two
// strips and a mono one takes one. 127 stereo groups and one mono group make 255 strips, so one
// more mono group reaches 256 exactly while a stereo one would need 257.
TEST_F(ZovMixerDeviceTest, GroupChannelsCountTheBusStripsTheyTake)
{
    struct Case {
        int32_t stereoGroups;
        int32_t monoGroups;
        bool newStereo;
        bool accepted;
    };
    // 255 strips in use: a mono group fits, a stereo one does not; 254: a stereo one fits;
    // 256: nothing more.
    const Case cases[] = {
        {127, 1, false, true}, {127, 1, true, false}, {127, 0, true, true}, {128, 0, false, false},
    };
    for (const Case& c : cases) {
        // Each case fills its own mixer from zero, and the deck is pointed at that mixer before
        // the first channel is made.
        MixerHolder fresh;
        deck.setMixer(fresh.mixer);
        for (int32_t i = 0; i < c.stereoGroups; ++i)
            ASSERT_NE(fresh.mixer->createChannel(0x02000000u, true, true), nullptr);
        for (int32_t i = 0; i < c.monoGroups; ++i)
            ASSERT_NE(fresh.mixer->createChannel(0x02000000u, true, false), nullptr);
        const int32_t before = fresh.mixer->countGroupBusStrips();
        // Checks the starting point itself, so a wrong strip count is not mistaken for a wrong
        // limit.
        ASSERT_EQ(before, 2 * c.stereoGroups + c.monoGroups);
        ZOVChannel* made = fresh.mixer->createChannel(0x02000000u, true, c.newStereo);
        EXPECT_EQ(made != nullptr, c.accepted) << before << " strips, stereo " << c.newStereo;
        if (made) {
            EXPECT_EQ(fresh.mixer->countGroupBusStrips(), before + (c.newStereo ? 2 : 1));
        }
    }
    // The last fresh mixer is gone by now, so the deck goes back to the fixture's mixer.
    deck.setMixer(holder.mixer);
}

TEST_F(ZovMixerDeviceTest, GroupChannelsAreNumberedByTitleAndOnlyTheFirstChannelIsSelected)
{
    ZOVChannel* first = audio();
    ZOVChannel* one = group(true);
    ZOVChannel* two = group(false);
    ASSERT_TRUE(first && one && two);
    // Groups are numbered among themselves: the audio channel made before them does not use up a
    // number, and mono and stereo groups share one sequence.
    EXPECT_STREQ(one->getName().text(), "Group Channel Title 01");
    EXPECT_STREQ(two->getName().text(), "Group Channel Title 02");
    EXPECT_STREQ(first->getName().text(), "Audio");
    EXPECT_EQ(first->getSelectionValue().getValue(), 1);
    EXPECT_EQ(one->getSelectionValue().getValue(), 0);
    EXPECT_EQ(mixer().getGroupChannelCount(), 2);
    EXPECT_EQ(mixer().getAudioChannelCount(), 1);
    EXPECT_TRUE(one->isStereo());
    EXPECT_FALSE(two->isStereo());

    // Deleting lowers the counts; a deleted selected channel clears the selection.
    EXPECT_TRUE(mixer().deleteChannel(first));
    EXPECT_EQ(mixer().getAudioChannelCount(), 0);
    EXPECT_EQ(mixer().getChannelCount(), 2);
    // The selection becomes empty rather than moving on to one of the two groups that remain.
    EXPECT_EQ(mixer().getSelectedChannel(0), nullptr);
}

TEST_F(ZovMixerDeviceTest, NumberedFamiliesAnswerInsideTheirRangeOnly)
{
    D& m = mixer();
    struct Case {
        const char* name;
        UValue* expected;
        int32_t tag;
    };
    // Names count from 1 while arrays and tags count from 0, so "volume128" is element 127 with
    // the tag kTagOutputVolume0 + 127. The rows pick ends of the ranges: 128 outputs, 64 busses, 2
    // master inserts, 4 sends and 2 instruments. A null row expects no value at all, and its tag
    // is not compared.
    const Case cases[] = {
        {"volume1", &m.outputVolumes_[0], D::kTagOutputVolume0},
        {"volume128", &m.outputVolumes_[127], D::kTagOutputVolume0 + 127},
        {"volume129", nullptr, 0},
        {"volume0", nullptr, 0},
        {"meterPeak3", &m.outputPeaks_[2], D::kTagPeak0 + 2},
        {"meter128", &m.outputMeters_[127], D::kTagMeter0 + 127},
        {"meterMax1", &m.outputMeterMaxima_[0], D::kTagMeterMax0},
        {"meterClip2", &m.outputClips_[1], D::kTagClip0 + 1},
        {"name64", &m.busNames_[63], D::kTagBusName0 + 63},
        {"name65", nullptr, 0},
        {"output1", &m.busOutputs_[0], D::kTagBusOutput0},
        {"link64", &m.busLinks_[63], D::kTagBusLink0 + 63},
        {"enable5", &m.busEnables_[4], D::kTagBusEnable0 + 4},
        {"insertEnable2", &m.insertEnables_[1], D::kTagInsertEnable0 + 1},
        {"insertEnable3", nullptr, 0},
        {"insertSolo1", &m.insertSolos_[0], D::kTagInsertSolo0},
        {"FXMasterSend4", &m.sendLevels_[3], D::kTagSendLevel0 + 3},
        {"FXOutputBus1", &m.sendOutputs_[0], D::kTagSendOutput0},
        {"FXEnable4", &m.sendEnables_[3], D::kTagSendEnable0 + 3},
        {"FXSendSlot2", &m.sendTypes_[1], D::kTagSendType0 + 1},
        {"insertSlot2", &m.masterTypes_[1], D::kTagMasterType0 + 1},
        {"synthSlot1", &m.instrumentTypes_[0], D::kTagInstrumentType0},
        {"synthSlot3", nullptr, 0},
        {"masterGain", &m.masterGain_, D::kTagMasterGain},
        {"eqAllEnable", &m.eqAllEnable_, D::kTagEqAllEnable},
        {"insertBypass", &m.insertsBypass_, D::kTagInsertsBypass},
    };
    for (const Case& c : cases) {
        UValue* value = m.getParameterTag(c.name);
        EXPECT_EQ(value, c.expected) << c.name;
        // Skips the rows that expect null, and keeps a failed lookup from being dereferenced so
        // that the remaining rows still run.
        if (value && c.expected) {
            EXPECT_EQ(value->getTag(), c.tag) << c.name;
            EXPECT_EQ(value->getOwner(), &m) << c.name;
        }
    }
    UValue* init = m.getParameterTag("zovInit");
    ASSERT_NE(init, nullptr);
    // The reset value is recognised by its tag, as there is no member to compare it with here.
    EXPECT_EQ(init->getTag(), D::kTagResetAll);
    EXPECT_EQ(m.getParameterTag("readEnable"), m.getReadEnableValue());
    EXPECT_EQ(m.getParameterTag("writeEnable"), m.getWriteEnableValue());
    EXPECT_STREQ(m.getName().text(), "ZOV Mixer");
}

TEST_F(ZovMixerDeviceTest, AutomationListsMasterGainOutputsAndSendLevels)
{
    // Set before the busses are created, because the output count they report has to be 8 for the
    // indices below.
    engine.driverOutputs = 8;
    AHostBusses::createInstance();
    D& m = mixer();
    const int32_t outputs = AHostBusses::get()->getOutputCount();
    ASSERT_EQ(outputs, 8);
    // The list is the master gain, then one entry per existing output, then the four send levels.
    // With 8 outputs that gives 13 entries: index 0 is the master, 1 to 8 the outputs, 9 to 12 the
    // sends, and 13 is already outside and answers -1.
    EXPECT_EQ(m.getParameterCount(), outputs + 5);
    EXPECT_EQ(m.getParameterTagAt(0), D::kTagMasterGain);
    EXPECT_EQ(m.getParameterTagAt(1), D::kTagOutputVolume0);
    EXPECT_EQ(m.getParameterTagAt(outputs), D::kTagOutputVolume0 + outputs - 1);
    EXPECT_EQ(m.getParameterTagAt(outputs + 1), D::kTagSendLevel0);
    EXPECT_EQ(m.getParameterTagAt(outputs + 4), D::kTagSendLevel0 + 3);
    EXPECT_EQ(m.getParameterTagAt(outputs + 5), -1);
    EXPECT_EQ(m.getParameterTagAt(-1), -1);

    CmStr text;
    ASSERT_TRUE(m.getParameterName(D::kTagSendLevel0 + 2, text));
    EXPECT_STREQ(text.text(), "Effect 3 Input Level");
    CmStr output;
    // The expected text is built from the name the busses give, so the test does not depend on how
    // outputs are called.
    AHostBusses::get()->getOutputName(0, output, false);
    ASSERT_TRUE(m.getParameterName(D::kTagOutputVolume0, text));
    EXPECT_EQ(std::string(text.text()), std::string(output.text()) + " Volume");
    ASSERT_TRUE(m.getParameterName(D::kTagMasterGain, text));
    EXPECT_STREQ(text.text(), "Master Gain");
    EXPECT_TRUE(m.isAutomatable(D::kTagSendLevel0));
    // Whether a tag can be automated does not depend on the outputs that exist: the last of the
    // 128 output volumes qualifies although only 8 outputs are present and listed.
    EXPECT_TRUE(m.isAutomatable(D::kTagOutputVolume0 + 127));
    EXPECT_TRUE(m.isAutomatable(D::kTagMasterGain));
    EXPECT_FALSE(m.isAutomatable(D::kTagMasterMono));
    AHostBusses::destroyInstance();
}

TEST_F(ZovMixerDeviceTest, EngineParametersGoByChannelNumber)
{
    for (int32_t i = 0; i < 4; ++i)
        audio();
    D& m = mixer();
    // The arguments are time, channel number, parameter id, two values and an index. Channel -1
    // addresses the mixer itself and reaches the engine as it is.
    m.setEngineParameter(-1, -1, D::kEngineSendLevel, 100, 0, 2);
    m.setEngineParameter(-1, 3, 9, 1, 0, 0);
    m.setEngineParameter(-1, 4, 9, 1, 0, 0);  // no such audio channel
    m.setEngineParameter(-1, 95, 9, 1, 0, 0); // nor this
    // Numbers from 96 on are bus strips, passed on as the number minus 96, so 96 becomes strip 0
    // and 351 becomes strip 255. Unlike audio channels they need no existing channel: no group was
    // made here.
    m.setEngineParameter(-1, 96, 9, 2, 0, 1);
    m.setEngineParameter(480, 351, 9, 3, 0, 1);
    // Time 0 is a real time and is logged as @0; only -1 means that no time is given.
    m.setEngineParameter(0, 0, 9, 4, 0, 0);
    // Of the negative numbers only -1 has a meaning; -2 leaves no line in the log.
    m.setEngineParameter(-1, -2, 9, 5, 0, 0);
    EXPECT_EQ(engine.joined(), "ch -1 id 14 (100, 0) #2\n"
                               "ch 3 id 9 (1, 0) #0\n"
                               "strip 0 id 9 (2, 0) #1\n"
                               "strip 255 id 9 (3, 0) #1 @480\n"
                               "ch 0 id 9 (4, 0) #0 @0\n");
}

TEST_F(ZovMixerDeviceTest, MasterMonoAndSendLevelsReachTheEngineWhileTheLoadDisplayDoesNot)
{
    D& m = mixer();
    m.masterMono_.changeValue(1);
    m.sendLevels_[1].changeValue(20000);
    // Both directions of the load display are tried, and neither adds to the two engine lines
    // expected below.
    m.setLoadDisplay(true);
    EXPECT_TRUE(m.getLoadDisplay());
    m.setLoadDisplay(false);
    EXPECT_EQ(engine.joined(), "ch -1 id 16 (1, 0) #0\nch -1 id 14 (20000, 0) #1\n");
}

TEST_F(ZovMixerDeviceTest, AutomationPlaybackSkipsWhatTheUserIsEditing)
{
    D& m = mixer();
    // The second argument is the time position and the third the value, both as fractions. A value
    // of 0.5 becomes 16383, which is 32767 halved and cut to a whole number, and the position 0.5
    // arrives as 24000. A position of -1.0 sends the value without a time.
    m.playAutomation(D::kTagSendLevel0 + 1, 0.5, 0.5);
    m.sendLevels_[2].setEditing(true);
    // Arrives while send 3 is held, so it must not reach the engine. The expected log has no line
    // for index 2.
    m.playAutomation(D::kTagSendLevel0 + 2, -1.0, 1.0);
    m.sendLevels_[2].setEditing(false);
    m.playAutomation(D::kTagSendLevel0 + 3, -1.0, 1.0);
    EXPECT_EQ(engine.joined(), "ch -1 id 14 (16383, 0) #1 @24000\nch -1 id 14 (32767, 0) #3\n");
}

// The output side as the device sees it: every forwarded call in a log.
class FakeOutputs : public ZOVMixerOutputsHook {
public:
    std::vector<std::string> calls;
    void syncChannelStates() override { calls.push_back("channels"); }
    void syncMonitorStates() override { calls.push_back("monitors"); }
    void updateRouting() override { calls.push_back("routing"); }
    void refreshRoutingMenus() override { calls.push_back("routing menus"); }
    void updateOutputMenus() override { calls.push_back("output menus"); }
    void setOutputGain(int32_t time, int32_t output, int32_t fader) override
    {
        calls.push_back("output " + std::to_string(output) + " " + std::to_string(fader) + " @" + std::to_string(time));
    }
    void setMasterGain(int32_t time, int32_t fader) override
    {
        calls.push_back("master " + std::to_string(fader) + " @" + std::to_string(time));
    }
    void setOutputMetering(bool on) override { calls.push_back(on ? "metering on" : "metering off"); }
    bool outputValueChanged(UValue&, double, uint32_t) override { return false; }
    void idle(bool loadDisplay) override { calls.push_back(loadDisplay ? "idle with loads" : "idle"); }
};

TEST_F(ZovMixerDeviceTest, OutputAutomationGoesToTheOutputSideAndALinkedBusMovesByItsEvenOutput)
{
    FakeOutputs outputs;
    D& m = mixer();
    m.setOutputsHook(&outputs);
    // Bus n covers the outputs 2n and 2n + 1, so link 1 joins outputs 2 and 3, while switching
    // link 2 off makes outputs 4 and 5 independent.
    m.busLinks_[1].setValue(1);
    m.busLinks_[2].setValue(0);
    m.playAutomation(D::kTagOutputVolume0 + 2, -1.0, 1.0);  // linked, even: acts
    m.playAutomation(D::kTagOutputVolume0 + 3, -1.0, 1.0);  // linked, odd: left to the even one
    m.playAutomation(D::kTagOutputVolume0 + 5, 0.5, 0.5);   // unlinked, odd: acts at its time
    m.playAutomation(D::kTagMasterGain, -1.0, 0.5);
    // The flag travels with the idle call, which is why the log ends with "idle with loads" and
    // not plain "idle".
    m.setLoadDisplay(true);
    FMessage idle(uint32_t(1000));
    m.handleMessage(&idle);
    // The hook is a local object and the mixer outlives it, so it is taken off as soon as the
    // calls are recorded. The steps further down add nothing to its log.
    m.setOutputsHook(nullptr);
    EXPECT_EQ(outputs.calls, (std::vector<std::string>{"output 2 32767 @-1", "output 5 16383 @24000",
                                                        "master 16383 @-1", "idle with loads"}));
    // Playback sets the mixer's own value as well as calling the output side.
    EXPECT_EQ(m.masterGain_.getValue(), 16383);

    // A linked bus's volumes follow the even output's automation together.
    m.setAutomationValue(D::kTagOutputVolume0 + 2, 0.25);
    EXPECT_EQ(m.outputVolumes_[2].getValue(), m.outputVolumes_[3].getValue());
    // Holds the odd partner and then automates the even one. The link makes the pair move as a
    // unit, so an edit on either side has to stop both, or their levels would drift apart.
    m.outputVolumes_[3].setEditing(true);
    const int32_t before = m.outputVolumes_[2].getValue();
    m.setAutomationValue(D::kTagOutputVolume0 + 2, 0.75);
    EXPECT_EQ(m.outputVolumes_[2].getValue(), before) << "neither moves while one is held";
}

TEST_F(ZovMixerDeviceTest, AResyncSendsTheSendLevelsAndMasterMonoAgainAndPanLawsOutsideTheRangeAreZero)
{
    D& m = mixer();
    // Prepared quietly: the engine log is still empty before resync, so what follows comes from
    // the resync alone.
    m.sendLevels_[2].setValue(300);
    m.masterMono_.setValue(1);
    ZOVMixerDevice::inputsChanged(); // no process-wide mixer: nothing
    EXPECT_TRUE(engine.log.empty());
    // Sends everything again, not just what changed: all four send levels in order, untouched ones
    // as 0, and then the master mono switch.
    m.resync();
    EXPECT_EQ(engine.joined(), "ch -1 id 14 (0, 0) #0\nch -1 id 14 (0, 0) #1\nch -1 id 14 (300, 0) #2\n"
                               "ch -1 id 14 (0, 0) #3\nch -1 id 16 (1, 0) #0\n");
    // Laws 0 to 2 are kept. Values on either side, here -1 and 3, become 0 and are not clamped to
    // the nearest law, so 3 gives 0 and not 2.
    for (const auto& [law, expected] : {std::pair{-1, 0}, {0, 0}, {2, 2}, {3, 0}, {1, 1}}) {
        m.setPanLaw(law);
        EXPECT_EQ(m.getPanLaw(), expected) << law;
    }
}

TEST_F(ZovMixerDeviceTest, AMixdownSuspendsAutomationReadingAndGivesItBack)
{
    ZOVChannel* a = audio();
    ZOVChannel* b = audio();
    ZOVChannel* c = group(true);
    D& m = mixer();
    // Reading is on for a, c and the mixer itself but off for b, so restoring can be told apart
    // from switching everything on.
    a->queryParameterKind5(PDeviceNode::kReadEnableTag)->setValue(1);
    c->queryParameterKind5(PDeviceNode::kReadEnableTag)->setValue(1);
    m.getReadEnableValue()->setValue(1);

    // The argument tells whether reading is allowed: false remembers each state and switches it
    // off, true puts the remembered states back.
    m.suspendAutomationRead(false);
    for (ZOVChannel* channel : {a, b, c})
        EXPECT_EQ(channel->getParameterInt(PDeviceNode::kReadEnableTag), 0);
    EXPECT_EQ(m.getReadEnableValue()->getValue(), 0);

    m.suspendAutomationRead(true);
    EXPECT_EQ(a->getParameterInt(PDeviceNode::kReadEnableTag), 1);
    // b was not reading before the mixdown and must not start reading after it.
    EXPECT_EQ(b->getParameterInt(PDeviceNode::kReadEnableTag), 0);
    EXPECT_EQ(c->getParameterInt(PDeviceNode::kReadEnableTag), 1);
    EXPECT_EQ(m.getReadEnableValue()->getValue(), 1);
}

TEST_F(ZovMixerDeviceTest, ReadAllSwitchesEveryChannelAndTheSummaryFollows)
{
    ZOVChannel* a = audio();
    ZOVChannel* b = audio();
    D& m = mixer();
    UValue* readAll = m.getParameterTag("readAll");
    ASSERT_NE(readAll, nullptr);
    readAll->changeValue(1);
    EXPECT_EQ(a->getParameterInt(PDeviceNode::kReadEnableTag), 1);
    EXPECT_EQ(b->getParameterInt(PDeviceNode::kReadEnableTag), 1);
    EXPECT_EQ(readAll->getValue(), 1);
    a->queryParameterKind5(PDeviceNode::kReadEnableTag)->setValue(0);
    m.updateAutomationSummary();
    // The summary means "at least one": b still reads, so the switch stays on although a has been
    // turned off.
    EXPECT_EQ(readAll->getValue(), 1);
    b->queryParameterKind5(PDeviceNode::kReadEnableTag)->setValue(0);
    m.updateAutomationSummary();
    EXPECT_EQ(readAll->getValue(), 0);
}

TEST_F(ZovMixerDeviceTest, ResetAllAsksFirstAndRunsInTheNextIdlePass)
{
    ZOVChannel* a = audio();
    D& m = mixer();
    // Each of these values is moved away from what a reset gives, so an item the reset forgets
    // would show up below.
    a->volume_.setValue(1000);
    m.sendLevels_[0].setValue(5);
    m.outputVolumes_[7].setValue(3);
    m.busLinks_[3].setValue(0);
    m.masterGain_.setValue(17);
    m.insertsBypass_.setValue(1);

    alerts.press("Cancel");
    // A cancelled question must leave no pending reset behind, or the next idle pass would still
    // carry it out.
    m.getParameterTag("zovInit")->changeValue(1);
    EXPECT_FALSE(m.isResetPending());

    alerts.answer(1);
    m.getParameterTag("zovInit")->changeValue(1);
    // Two records, as the question comes up on each attempt; a former answer is not remembered.
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[1].request.message, "Are you sure you want to reset all ZOV?");
    EXPECT_EQ(alerts.records()[1].request.kind, dialogs::AlertKind::caution);
    EXPECT_TRUE(m.isResetPending());
    EXPECT_EQ(a->volume_.getValue(), 1000); // not yet

    FMessage idle(uint32_t(1000));
    // The idle message carries out the pending reset and clears the flag, so one confirmation
    // leads to one reset.
    m.handleMessage(&idle);
    EXPECT_FALSE(m.isResetPending());
    EXPECT_EQ(a->volume_.getValue(), ZOVChannel::kDefaultVolume);
    // A reset puts the send levels at unity, although they start at 0 in a new mixer. It is
    // therefore not the same as making the mixer anew.
    EXPECT_EQ(m.sendLevels_[0].getValue(), D::kUnity);
    EXPECT_EQ(m.outputVolumes_[7].getValue(), D::kUnity);
    EXPECT_EQ(m.busLinks_[3].getValue(), 1);
    EXPECT_EQ(m.masterGain_.getValue(), D::kUnity);
    EXPECT_EQ(m.insertsBypass_.getValue(), 0);
    // Closing the alert without a button confirms as well.
    alerts.answer(0);
    m.getParameterTag("zovInit")->changeValue(1);
    EXPECT_TRUE(m.isResetPending());
    EXPECT_TRUE(alerts.unscripted().empty());
}

TEST_F(ZovMixerDeviceTest, ResetAllReopensTheWindowsThatWereOpen)
{
    // Static, so the lambdas below can use it without capturing anything, and cleared because it
    // outlives a single run of the test.
    static std::vector<std::string> events;
    events.clear();
    ZOVMixerHooks hooks;
    hooks.isWindowOpen = [](const char* name) { return std::strcmp(name, "ZOVOutputWindow") == 0; };
    hooks.closeWindow = [](const char* name) { events.push_back(std::string("close ") + name); };
    hooks.openWindow = [](ZOVMixerDevice&, int32_t kind) {
        events.push_back("open " + std::to_string(kind));
        return true;
    };
    ZOVMixerDevice::setHooks(hooks);
    // Calling resetAll directly skips both the question and the wait for an idle pass.
    mixer().resetAll();
    ZOVMixerDevice::setHooks(ZOVMixerHooks());
    // Both windows get a close call, even the input window that was not reported open. Only the
    // one that had been open comes back, here the outputs window with kind 1003, and only after
    // the closing.
    EXPECT_EQ(events, (std::vector<std::string>{"close ZOVOutputWindow", "close SvInputWindow", "open 1003"}));
}

// A loaded setup renumbers the channels while the transport stands; the transport starts
// again only when it had been running.
TEST_F(ZovMixerDeviceTest, ALoadedSetupRenumbersTheChannelsWhileTheTransportStands)
{
    static std::vector<std::string> events;
    static const int32_t* rebuilds = nullptr;
    static bool running = false;
    events.clear();
    // The hooks read the deck's rebuild counter through this pointer, which places each transport
    // event before or after a renumbering.
    rebuilds = &deck.rebuilds;
    const AHostBussesHooks saved = AHostBusses::hooks();
    AHostBussesHooks hooks;
    // Its result comes back as wasRunning in restartTransport, so the running state is taken at
    // the stop and not looked up again later.
    hooks.stopTransport = [] {
        events.push_back("stop after " + std::to_string(*rebuilds));
        return running;
    };
    hooks.restartTransport = [](bool wasRunning) {
        events.push_back(std::string(wasRunning ? "start" : "stay") + " after " + std::to_string(*rebuilds));
    };
    AHostBusses::setHooks(hooks);
    ZOVChannel* a = audio();
    ZOVChannel* g = group(false);
    for (bool ran : {true, false}) {
        running = ran;
        mixer().setupLoaded();
    }
    AHostBusses::setHooks(saved);
    // Each load stops at the old counter and calls the restart at the new one, so the renumbering
    // lies between the two. In the second round the restart hook is called too, but with false,
    // and the transport stays still.
    EXPECT_EQ(events, (std::vector<std::string>{"stop after 0", "start after 1", "stop after 1", "stay after 2"}));
    // No deck.number() was called here; the numbers come from setupLoaded itself.
    EXPECT_EQ(mixer().getChannelByEngineIndex(0), a);
    EXPECT_EQ(mixer().getChannelByEngineIndex(ZOVChannel::kFirstBusStrip), g);
}

TEST_F(ZovMixerDeviceTest, PanelsOpenTheirWindowsAndHeadlessNothingOpens)
{
    static std::vector<int32_t> opened;
    opened.clear();
    mixer().openPanel("ZOV Outputs"); // no window maker: nothing, and nothing fails
    ZOVMixerHooks hooks;
    hooks.openWindow = [](ZOVMixerDevice&, int32_t kind) {
        opened.push_back(kind);
        return true;
    };
    ZOVMixerDevice::setHooks(hooks);
    ASSERT_EQ(ZOVMixerDevice::getPanelCount(), 6);
    for (int32_t i = 0; i < ZOVMixerDevice::getPanelCount(); ++i)
        EXPECT_TRUE(mixer().openPanel(ZOVMixerDevice::getPanelName(i)));
    // With a window maker in place an unknown name is still refused, and no kind is added to the
    // list.
    EXPECT_FALSE(mixer().openPanel("ZOV Nothing"));
    EXPECT_EQ(ZOVMixerDevice::getPanelName(6), nullptr);
    mixer().fxWindow_.changeValue(1); // a plain click opens the send effects
    mixer().openWindow(0);            // kind 0 is the outputs window
    ZOVMixerDevice::setHooks(ZOVMixerHooks());
    // The first six entries are the panels in list order. The click then adds 1001, the kind of
    // the first panel, and openWindow(0) adds 1003, the kind of the third.
    EXPECT_EQ(opened, (std::vector<int32_t>{1001, 1002, 1003, 1006, 1005, 1009, 1001, 1003}));
    EXPECT_EQ(mixer().fxWindow_.getValue(), 0) << "no send effect is on";
}

TEST_F(ZovMixerDeviceTest, EqAllOffBypassesEveryEqAndOnGivesEachItsOwnStateBack)
{
    ZOVChannel* a = audio();
    ZOVChannel* b = audio();
    deck.number();
    // b is bypassed by its own switch beforehand. The master switch must remember that and not
    // clear it when it comes back on.
    b->eqBypass_.setValue(1);
    // Puts the switch on quietly, so the remembering starts with the user's change to off in the
    // next line.
    mixer().eqAllEnable_.setValue(1);
    mixer().eqAllEnable_.changeValue(0);
    EXPECT_EQ(a->eqBypass_.getValue(), 1);
    EXPECT_EQ(b->eqBypass_.getValue(), 1);
    // a goes from 0 to 1 and back to 0, while b stays at 1 the whole way.
    mixer().eqAllEnable_.changeValue(1);
    EXPECT_EQ(a->eqBypass_.getValue(), 0);
    EXPECT_EQ(b->eqBypass_.getValue(), 1);
}

TEST_F(ZovMixerDeviceTest, ChannelByEngineIndexGoesThroughTheDeck)
{
    ZOVChannel* a = audio(true);
    ZOVChannel* g = group(false);
    deck.number();
    EXPECT_EQ(mixer().getChannelByEngineIndex(0), a);
    // A stereo audio channel takes a single engine index, unlike a stereo group with its two
    // strips, so index 1 is free.
    EXPECT_EQ(mixer().getChannelByEngineIndex(1), nullptr);
    EXPECT_EQ(mixer().getChannelByEngineIndex(96), g);
    // Bus strips end at 351, which is 96 + 255; 352 is the first number past them.
    EXPECT_EQ(mixer().getChannelByEngineIndex(352), nullptr);
    mixer().setChannelParameterInt(ZOVChannel::kTagVolume, 0, 123);
    EXPECT_EQ(a->volume_.getValue(), 123);
    mixer().setChannelParameterInt(ZOVChannel::kTagVolume, 2, 5); // no channel 2: nothing
}

TEST_F(ZovMixerDeviceTest, LoadMessagesShowInOneAlertAndStayUntilCleared)
{
    mixer().showMessages();
    EXPECT_TRUE(alerts.records().empty()) << "nothing to show, no alert";
    mixer().addMessage("The plug-in \"A\" could not be found!");
    mixer().addMessage("The plug-in \"B\" could not be found!");
    mixer().showMessages();
    ASSERT_EQ(alerts.records().size(), 1u);
    // Messages are joined in the order they were added, and each one ends with a line break, the
    // last included.
    EXPECT_EQ(alerts.records()[0].request.message, "The plug-in \"A\" could not be found!\nThe plug-in \"B\" could not be found!\n");
    EXPECT_EQ(mixer().getMessages().size(), 2u) << "showing does not empty the list";
    mixer().showMessages();
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[1].request.message, alerts.records()[0].request.message);
    mixer().clearMessages();
    mixer().showMessages();
    EXPECT_EQ(alerts.records().size(), 2u);
}

}} // namespace
} // namespace lumetra::testing
