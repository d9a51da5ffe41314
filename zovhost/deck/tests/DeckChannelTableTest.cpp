// The channel table without an engine: numbering of playback and bus channels, the preview
// pair, the deck's ports and their road to the mixer channels, the host bus strips, the
// settings clamps, rates and free channel counts.
#include "zovhost/deck/tests/DeckTestSupport.h"

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "engine/EngineCalls.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVPorts.h"
#include "transport/TGTransport.h"

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using DeckChannelTable = DeckTest;

// Bus strips exist only in an open engine.
class DeckBusStrips : public DeckEngineTest {
protected:
    // The base class's set-up comes first because it provides the deck and the open engine. If
    // activating the ports fails, the ASSERT keeps the test's body from running.
    void SetUp() override
    {
        DeckEngineTest::SetUp();
        ASSERT_TRUE(deck->activatePorts());
    }
};

// A mono channel takes the next free number, a stereo one the next even number. "One" gets 0,
// "Two" skips 1 and takes 2-3, "Three" gets 4, and the preview pair skips 5 and takes 6-7, which
// makes eight channels in the table.
TEST_F(DeckChannelTable, MonoStereoMonoTakeZeroTwoThreeAndFourWithThePreviewPairAfter)
{
    FeedChannel* first = mixer.add("One", ZOVChannel::kDisk, false);
    FeedChannel* pair = mixer.add("Two", ZOVChannel::kDisk, true);
    FeedChannel* last = mixer.add("Three", ZOVChannel::kDisk, false);
    deck->rebuildChannels(true);

    EXPECT_EQ(first->getNumber(), 0);
    EXPECT_EQ(pair->getNumber(), 2);
    EXPECT_EQ(last->getNumber(), 4);
    EXPECT_EQ(deck->getChannelForIndex(0), first);
    // Entry 1 is empty for another reason than entry 3: no channel has it, because the stereo
    // channel had to start at an even number.
    EXPECT_EQ(deck->getChannelForIndex(1), nullptr);
    EXPECT_EQ(deck->getChannelForIndex(2), pair);
    EXPECT_EQ(deck->getChannelForIndex(3), nullptr) << "a stereo channel's odd entry stays empty";
    EXPECT_EQ(deck->getChannelForIndex(4), last);
    // 351 is the last entry of the table and merely empty; 352 and -1 lie outside it. All three
    // answer null, so callers need no range check of their own.
    EXPECT_EQ(deck->getChannelForIndex(351), nullptr);
    EXPECT_EQ(deck->getChannelForIndex(352), nullptr);
    EXPECT_EQ(deck->getChannelForIndex(-1), nullptr);
    EXPECT_EQ(deck->getReservedPair(), 6);
    EXPECT_EQ(deck->getTableChannelCount(), 8);
    EXPECT_EQ(deck->getBusStripCount(), 0);
    EXPECT_TRUE(deck->isChannelStereo(2));
    EXPECT_FALSE(deck->isChannelStereo(0));
    EXPECT_STREQ(deck->getChannelName(2), "Two") << "record channels carry the mixer names";
    EXPECT_FALSE(ZOVDeck::channelsChanged());

    // There is one input and one output for each number in the table, including the empty entries
    // and the preview pair.
    ASSERT_EQ(deck->getNumInputs(), 8);
    ASSERT_EQ(deck->getNumOutputs(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto* input = dynamic_cast<ZOVInput*>(deck->getInput(i));
        auto* output = dynamic_cast<ZOVOutput*>(deck->getOutput(i));
        ASSERT_NE(input, nullptr);
        ASSERT_NE(output, nullptr);
        // Port names count from 1 while the channel index counts from 0.
        EXPECT_EQ(std::string(input->getPortName().text()), "Channel " + std::to_string(i + 1));
        EXPECT_EQ(std::string(output->getPortName().text()), "Channel " + std::to_string(i + 1));
        EXPECT_EQ(input->getChannelIndex(), i);
        EXPECT_EQ(output->getChannelIndex(), i);
    }
    EXPECT_EQ(deck->getInputPort(0), deck->getInput(0)) << "the mixer's view of the ports";

    // Fewer channels: the ports go from the top.
    mixer.deleteChannel(last);
    mixer.deleteChannel(pair);
    deck->rebuildChannels(false);
    // "One" keeps 0 and the preview pair moves down to 2-3, so four numbers and four ports in each
    // direction are left.
    EXPECT_EQ(deck->getTableChannelCount(), 4);
    EXPECT_EQ(deck->getNumInputs(), 4);
    EXPECT_EQ(deck->getNumOutputs(), 4);
    EXPECT_EQ(deck->getReservedPair(), 2);
}

// Playback channels end at 95 and bus channels start at 96. A stereo group takes 96-97 and gets
// one strip on the host's side for each of its two numbers.
TEST_F(DeckBusStrips, AStereoGroupTakesBus96And97AndTwoNamedStrips)
{
    AHostBusses* busses = AHostBusses::get();
    ASSERT_NE(busses, nullptr);
    mixer.add("Track", ZOVChannel::kDisk, false);
    FeedChannel* group = mixer.add("Drums", ZOVChannel::kSubmixer, true);
    deck->rebuildChannels(true);
    EXPECT_EQ(group->getNumber(), 96);
    EXPECT_EQ(deck->getChannelForIndex(96), group);
    EXPECT_EQ(deck->getBusStripCount(), 2);
    ASSERT_EQ(busses->getBusStripCount(), 2);
    for (int32_t s = 0; s < 2; ++s) {
        // rfind with position 0 is a test for the beginning of the name, so a mark after "Drums"
        // does no harm.
        SCOPED_TRACE(s);
        // Both carry the channel's name (the channel itself may mark the right side).
        EXPECT_EQ(std::string(busses->getBusStrip(s)->name.text()).rfind("Drums", 0), 0u);
        EXPECT_EQ(busses->getBusStrip(s)->kind, 0) << "a group strip";
    }
    // The mono track holds 0 and the preview pair 2-3, which makes four; the group adds nothing.
    EXPECT_EQ(deck->getTableChannelCount(), 4) << "bus channels take no playback channel";

    // Without bus channels every strip goes.
    mixer.deleteChannel(group);
    deck->rebuildChannels(true);
    EXPECT_EQ(deck->getBusStripCount(), 0);
    EXPECT_EQ(busses->getBusStripCount(), 0);
}

TEST_F(DeckBusStrips, ChannelsPastTheLastEngineNumberAreRefused)
{
    // 95 mono channels take 0-94; a stereo one would need 96-97 of the playback range.
    for (int32_t i = 0; i < 95; ++i)
        mixer.add("m", ZOVChannel::kDisk, false);
    // The next free number is 95, which is odd, so the stereo channel would have to start at 96,
    // where the bus channels begin.
    FeedChannel* stereo = mixer.add("s", ZOVChannel::kDisk, true);
    FeedChannel* mono = mixer.add("last", ZOVChannel::kDisk, false);
    deck->rebuildChannels(true);
    EXPECT_EQ(deck->getChannelForIndex(94), mixer.channels[94]);
    // Refusing the stereo channel uses up no number: the mono channel after it in the mixer still
    // gets 95.
    EXPECT_EQ(mono->getNumber(), 95) << "a mono channel still fits at 95";
    EXPECT_EQ(deck->getChannelForIndex(95), mono);
    // Every entry is looked at, since a refused channel must not turn up at a bus number either.
    for (int32_t n = 0; n < 352; ++n)
        ASSERT_NE(deck->getChannelForIndex(n), stereo) << n;
    // At most the 96 playback numbers and the preview pair.
    EXPECT_LE(deck->getTableChannelCount(), 98);

    // Bus numbers end at 351: 128 stereo groups fill 96-351, the 129th is refused.
    FakeMixer groups;
    for (int32_t i = 0; i < 129; ++i)
        groups.add("g", ZOVChannel::kSubmixer, true);
    // "groups" lives only in this test, so the deck gets the fixture's mixer back at the end, and
    // the last rebuild takes the groups' channels out of the table before they go.
    deck->setMixer(&groups);
    deck->rebuildChannels(true);
    EXPECT_EQ(groups.channels[127]->getNumber(), 350);
    EXPECT_EQ(deck->getChannelForIndex(350), groups.channels[127]);
    // 128 groups of two strips each; the refused group gets none.
    EXPECT_EQ(deck->getBusStripCount(), 256);
    for (int32_t n = 0; n < 352; ++n)
        ASSERT_NE(deck->getChannelForIndex(n), groups.channels[128]) << n;
    deck->setMixer(&mixer);
    deck->rebuildChannels(true);
}

TEST_F(DeckChannelTable, PortsAcceptSegmentsAloneAndOutputsReachTheTableChannel)
{
    FeedChannel* pair = mixer.add("Pair", ZOVChannel::kDisk, true);
    deck->rebuildChannels(true);
    auto* input = dynamic_cast<ZOVInput*>(deck->getInput(0));
    auto* output = dynamic_cast<ZOVOutput*>(deck->getOutput(0));
    ASSERT_TRUE(input && output);
    EXPECT_TRUE(input->acceptsEventClass("PAudioSegment"));
    EXPECT_FALSE(input->acceptsEventClass("PMidiEvent"));
    EXPECT_TRUE(output->acceptsEventClass("PAudioSegment"));
    EXPECT_FALSE(output->acceptsEventClass("PMidiEvent"));
    // A null class name is refused like any class that is not an audio segment.
    EXPECT_FALSE(output->acceptsEventClass(nullptr));

    // A port that hears what the channel's output passes on.
    class Listener : public PInput {
    public:
        Listener() : PInput(nullptr, "listener") {}
        bool handleMessage(FMessage* message) override
        {
            heard.push_back(message->is("RecordEnable") ? "RecordEnable" : "other");
            return true;
        }
        // The answer is the number of events so far. The 1 that sendEvent returns below thus shows
        // that the listener's own answer comes back and that this was the first event.
        intptr_t receiveEvent(CmObject*) override { return ++events; }
        std::vector<std::string> heard;
        int32_t events = 0;
    };
    auto* listener = new Listener();
    ASSERT_NE(pair->getChannelOutput(), nullptr);
    // The road under test runs from the deck's port by its channel index to the table's channel
    // and from there to whatever is connected to that channel's output.
    ASSERT_TRUE(pair->getChannelOutput()->connect(listener));

    auto* message = new FMessage("RecordEnable");
    // The answer is not 0 because the listener took the message. The odd port finds an empty entry
    // and answers 0 without reaching anyone.
    EXPECT_NE(output->sendMessage(message), 0);
    auto* odd = dynamic_cast<ZOVOutput*>(deck->getOutput(1));
    EXPECT_EQ(odd->sendMessage(message), 0) << "entry 1 of the stereo pair is empty";
    message->release();
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0], "RecordEnable");
    auto* segment = memorySegment(0, 1, 0);
    EXPECT_EQ(output->sendEvent(segment), 1);
    EXPECT_EQ(odd->sendEvent(segment), 0);
    segment->release();
    // Still one event: the segment sent through the odd port went nowhere.
    EXPECT_EQ(listener->events, 1);
    pair->getChannelOutput()->disconnect(listener);
    listener->release();
}

TEST_F(DeckChannelTable, MakingAndRemovingChannelsMarksTheTableForARebuild)
{
    ZOVChannel* made = deck->createChannel(ZOVChannel::kDisk, 0x01000005);
    ASSERT_NE(made, nullptr);
    // The top byte of the id tells what the channel belongs to: 0x01000005 >> 24 is 1.
    EXPECT_EQ(made->getChannelId() >> 24, 1u) << "an audio track channel";
    // Making a channel only marks the table as changed. The channel gets its number in
    // rebuildChannels, which also ends the rebuilding state.
    EXPECT_TRUE(ZOVDeck::channelsChanged());
    EXPECT_TRUE(deck->isRebuilding()) << "numbers are not settled until the rebuild";
    deck->rebuildChannels(true);
    EXPECT_FALSE(deck->isRebuilding());
    EXPECT_EQ(deck->getChannelForIndex(0), made);
    // The bit is set by hand to show that removing the channel clears it; otherwise the next
    // channel to get number 0 would start out record-enabled.
    ZOVDeck::recordEnabledMask().set(0);
    EXPECT_TRUE(deck->removeChannel(made));
    // The entry is emptied at once, without waiting for the rebuild, so the table does not keep a
    // pointer to a removed channel.
    EXPECT_EQ(deck->getChannelForIndex(0), nullptr);
    EXPECT_FALSE(ZOVDeck::recordEnabledMask().test(0));
    EXPECT_TRUE(ZOVDeck::channelsChanged());
    EXPECT_TRUE(mixer.channels.empty());

    // A track's channel comes from the same road.
    PDeviceNode* forTrack = deck->getChannelForTrack(3, 1);
    ASSERT_NE(forTrack, nullptr);
    EXPECT_EQ(dynamic_cast<ZOVChannel*>(forTrack)->getKind(), ZOVChannel::kDisk);
    // Giving the channel back takes it out of the mixer as well, so nothing is left of it.
    deck->returnChannel(forTrack);
    EXPECT_TRUE(mixer.channels.empty());
}

// The rebuild cues the transport again where it is to be: a locate and a start asked just
// before it (a run's own, right after a project's open made its channels) are not undone.
TEST_F(DeckChannelTable, ARebuildAfterALocateAndAStartAskedCuesWhereTheLocateGoesAndStarts)
{
    TGTransport& transport = TGTransport::instance();
    // The transport is one shared instance that carries out requests in tick(). This first tick
    // works off anything still waiting before the position is checked.
    transport.tick();
    ASSERT_EQ(transport.getPositionSeconds(), 0.0);
    ASSERT_TRUE(transport.locate(TTime(gSecondsDomain, 1.0)));
    ASSERT_TRUE(transport.start());
    // There is no tick between the two requests and the rebuild, so both are still waiting when
    // the deck cues the transport.
    ASSERT_NE(deck->createChannel(ZOVChannel::kDisk, 0x01000005), nullptr);
    deck->rebuildChannels(true);
    transport.tick();
    // Cueing at the position reached so far would give 0.0 and lose the locate.
    EXPECT_EQ(transport.getPositionSeconds(), 1.0);
    EXPECT_EQ(transport.getPlayState(), TGTransport::kStarting);
    // The stop and the tick that carries it out leave the shared transport at rest for the next
    // test.
    transport.stop();
    transport.tick();
}

// A channel change stops a rolling transport and starts it again after; a stop the user
// pressed just before it, not run yet, stays a stop, and a start pressed at rest stays a start.
TEST_F(DeckChannelTable, AChannelChangeKeepsTheStopOrStartAskedJustBeforeIt)
{
    TGTransport& transport = TGTransport::instance();
    transport.tick();
    ASSERT_TRUE(transport.start());
    transport.tick();
    ASSERT_EQ(transport.getPlayState(), TGTransport::kStarting);

    ASSERT_TRUE(transport.stop());
    // Busy means that the stop is asked for but not carried out. The play state alone would still
    // say that the transport is starting.
    ASSERT_TRUE(transport.isBusy());
    // The answer says whether to start again after the change. It must be false here, since the
    // waiting stop counts for more than the present play state.
    bool wasRunning = ZOVDeck::stopForChannelChange();
    EXPECT_FALSE(wasRunning);
    ZOVDeck::cueAgainAfterChannelChange(wasRunning);
    transport.tick();
    // The second tick gives a start that was wrongly asked for the time to show.
    transport.tick();
    EXPECT_NE(transport.getPlayState(), TGTransport::kStarting);
    EXPECT_NE(transport.getPlayState(), TGTransport::kRunning);

    // At rest, a start pressed and not run yet.
    ASSERT_TRUE(transport.start());
    // The inner call runs first and its answer goes to the outer one. Neither may drop the start
    // that is still waiting.
    ZOVDeck::cueAgainAfterChannelChange(ZOVDeck::stopForChannelChange());
    transport.tick();
    EXPECT_EQ(transport.getPlayState(), TGTransport::kStarting);
    transport.stop();
    transport.tick();
}

TEST_F(DeckChannelTable, TapeMachineMonitoringSwitchesOnTheMainThread)
{
    FeedChannel* armed = mixer.add("Armed", ZOVChannel::kDisk, true);
    FeedChannel* other = mixer.add("Other", ZOVChannel::kDisk, false);
    deck->rebuildChannels(true);
    const int32_t pair = armed->getNumber();
    ASSERT_EQ(pair, 0);
    ASSERT_EQ(other->getNumber(), 2);
    // The bit of the pair's even number is enough: the checks below see monitoring switch on both
    // of its sides.
    ZOVDeck::recordEnabledMask().set(pair);
    armed->monitor_.setValue(1);
    other->monitor_.setValue(1);
    // The monitoring itself: the mixer reads its monitor values back from here.
    AChannelActivation& activation = AChannelActivation::instance();
    // Monitoring begins switched on everywhere, for both sides of the pair and for the other
    // channel, so that what the deck switches off can be seen.
    for (int32_t c : {pair, pair + 1, 2})
        activation.setMonitor(c, true);
    auto monitoring = [&] {
        return std::vector<bool>{activation.isMonitoring(pair), activation.isMonitoring(pair + 1),
                                 activation.isMonitoring(2)};
    };
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);

    deck->setAutoMonitoring(ZOVDeck::kTapeMachine);
    // start() itself only posts the change; the channel's values move when the messenger
    // dispatches on the main thread.
    EXPECT_TRUE(deck->start());
    EXPECT_EQ(armed->monitor_.getValue(), 1) << "the transport's thread leaves the values alone";
    EXPECT_EQ(monitoring(), (std::vector<bool>{true, true, true}));
    messenger->dispatch();
    // In this mode the input of a record-enabled channel is silent while the transport runs and
    // comes back at the stop. The input meter follows the monitor value both ways.
    EXPECT_EQ(armed->monitor_.getValue(), 0);
    EXPECT_EQ(armed->meterInput_.getValue(), 0);
    EXPECT_EQ(other->monitor_.getValue(), 1) << "not record-enabled";
    EXPECT_EQ(monitoring(), (std::vector<bool>{false, false, true})) << "the pair off, the other channel untouched";
    EXPECT_TRUE(deck->stop());
    messenger->dispatch();
    EXPECT_EQ(armed->monitor_.getValue(), 1);
    EXPECT_EQ(armed->meterInput_.getValue(), 1);
    EXPECT_EQ(monitoring(), (std::vector<bool>{true, true, true}));

    // Other modes leave monitoring to the recorder.
    deck->setAutoMonitoring(ZOVDeck::kWhileRecordRunning);
    deck->start();
    messenger->dispatch();
    EXPECT_EQ(armed->monitor_.getValue(), 1);
    EXPECT_EQ(monitoring(), (std::vector<bool>{true, true, true}));
    deck->stop();
    // 7 is not ignored but brought to the highest mode: the mode before it was
    // kWhileRecordRunning.
    deck->setAutoMonitoring(7);
    EXPECT_EQ(deck->getAutoMonitoring(), ZOVDeck::kTapeMachine) << "modes are 0 to 3";
}

TEST_F(DeckChannelTable, StartUpRegistersTheFourPreferences)
{
    // The manager has to exist before the deck starts up, because the start-up registers the
    // preferences with it.
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ZOVDeck::resetForTesting();
    ZOVDeck::deckStartup();
    // The reset replaces the deck, so the fixture's pointer is fetched again and the new deck is
    // given the mixer.
    deck = ZOVDeck::get();
    deck->setMixer(&mixer);
    // A preference is found by a path of names that ends with a null pointer. One that is missing
    // or of another class gives null.
    auto find = [&](const char* folder, const char* name) {
        const char* path[] = {folder, name, nullptr};
        return dynamic_cast<GPreferenceValue*>(manager->getPreference(path));
    };
    const struct {
        const char* folder;
        // The name shown and the key stored can differ: "VU-Meter Peak's Hold Time" is kept under
        // "Peak Hold Time".
        const char* name;
        const char* key;
        const char* group;
        int32_t min, max;
    } expected[] = {
        {"ZOV", "Scrub Response (Speed)", "Scrub Response (Speed)", "Func", 5, 40},
        {"ZOV", "Auto Monitoring", "Auto Monitoring", "Func", 0, 3},
        {"ZOV", "VU-Meter Peak's Hold Time", "Peak Hold Time", "Func", 500, 30000},
        {"Audio", "Create Images During Record", "Create Images During Record", "Audio", 0, 1},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        GPreferenceValue* preference = find(e.folder, e.name);
        ASSERT_NE(preference, nullptr);
        EXPECT_STREQ(preference->getSection().text(), "ZOVDeck");
        EXPECT_STREQ(preference->getKey().text(), e.key);
        EXPECT_STREQ(preference->getDescription().text(), e.group);
        ASSERT_NE(preference->getValue(), nullptr);
        EXPECT_EQ(preference->getValue()->getMin(), e.min);
        EXPECT_EQ(preference->getValue()->getMax(), e.max);
    }
    EXPECT_STREQ(find("ZOV", "VU-Meter Peak's Hold Time")->getUnit().text(), "ms");
    // A changed value takes effect at once: 20 reaches the engine as 0.2, and the monitoring mode
    // below reaches the deck in the same way.
    find("ZOV", "Scrub Response (Speed)")->getValue()->changeValue(20);
    EXPECT_DOUBLE_EQ(engineGetScrubDamping(), 0.2);
    find("ZOV", "Auto Monitoring")->getValue()->changeValue(2);
    EXPECT_EQ(deck->getAutoMonitoring(), ZOVDeck::kWhileRecordRunning);
    // The damping belongs to the engine and outlives this deck, so 0.2 must not stay behind for
    // other tests.
    engineSetScrubDamping(0.125);
    manager->release();
    GPreferenceManager::resetForTesting();
}

// The project's 48 audio tracks fit as stereo tracks: the preview pair comes after the 96
// track channels and is not counted against them.
TEST_F(DeckChannelTable, FortyEightStereoChannelsFitWithThePreviewPairAfterThem)
{
    // 47 pairs fill 0-93, which leaves 2 free, with the last pair at 92 and the preview pair at
    // 94. 48 pairs fill 0-95 and move the preview pair to 96. With 49 the table is the same as
    // with 48.
    const struct {
        int32_t stereo;
        int32_t free, reserved, lastNumber;
    } cases[] = {{47, 2, 94, 92}, {48, 0, 96, 94}, {49, 0, 96, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stereo);
        // Channels are deleted from the front until none is left, since the mixer's indices move
        // up with each one.
        while (mixer.getChannelCount() > 0)
            mixer.deleteChannel(mixer.getChannel(0));
        FeedChannel* last = nullptr;
        for (int32_t i = 0; i < c.stereo; ++i)
            last = mixer.add(("Track " + std::to_string(i + 1)).c_str(), ZOVChannel::kDisk, true);
        deck->rebuildChannels(true);
        EXPECT_EQ(deck->getFreeChannelCount(ZOVChannel::kDisk), c.free);
        EXPECT_EQ(deck->getReservedPair(), c.reserved);
        EXPECT_EQ(deck->getTableChannelCount(), c.reserved + 2);
        EXPECT_EQ(deck->getNumOutputs(), c.reserved + 2) << "a port for each channel, the preview pair's too";
        // -1 marks the case whose last channel gets no number.
        if (c.lastNumber >= 0) {
            EXPECT_EQ(last->getNumber(), c.lastNumber);
            EXPECT_EQ(deck->getChannelForIndex(c.lastNumber), last);
        } else {
            EXPECT_EQ(deck->getChannelForIndex(96), nullptr) << "a 49th pair gets no number";
        }
    }
    // 47 stereo and a mono one: the mono one holds 94-95 and may turn stereo.
    mixer.deleteChannel(mixer.getChannel(48));
    // 48 stereo channels are left at this point. The mono one goes in behind them and then the
    // 48th is deleted, so the mono one comes after 47 pairs and gets 94.
    ZOVChannel* mono = mixer.add("Mono", ZOVChannel::kDisk, false);
    mixer.deleteChannel(mixer.getChannel(47));
    deck->rebuildChannels(true);
    ASSERT_EQ(mono->getNumber(), 94);
    // A mono channel counts with the whole pair it stands in, so none is free although 95 is
    // empty.
    EXPECT_EQ(deck->getFreeChannelCount(ZOVChannel::kDisk), 0);
    // Turning stereo takes 95 as the right side. It needs no new number, so it goes through
    // without an alert even with no channel free, and the preview pair stays at 96.
    mono->stereo_.changeValue(1);
    EXPECT_TRUE(mono->isStereo());
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(mono->getNumber(), 94);
    EXPECT_EQ(deck->getReservedPair(), 96);
}

TEST_F(DeckChannelTable, TheDeviceSettingsAreClampedToTheirRanges)
{
    const char* section = ZOVDeck::kDeviceName;
    // Values are brought into range when they are read: 3 to 8, 32768 to 262144 and 32 to 2048.
    // The rows lie on each limit, just outside it and further away.
    const struct {
        const char* key;
        int32_t stored, read;
    } cases[] = {
        {"ChannelMemory", 2, 3},       {"ChannelMemory", 3, 3},       {"ChannelMemory", 8, 8},
        {"ChannelMemory", 9, 8},       {"ChannelMemory", 10, 8},      {"ChannelMemory", 1, 3},
        {"DiskBufferSize", 1000, 32768}, {"DiskBufferSize", 32767, 32768}, {"DiskBufferSize", 32768, 32768},
        {"DiskBufferSize", 262144, 262144}, {"DiskBufferSize", 262145, 262144}, {"DiskBufferSize", 1000000, 262144},
        {"BSIOBufferSize", 16, 32},    {"BSIOBufferSize", 31, 32},    {"BSIOBufferSize", 32, 32},
        {"BSIOBufferSize", 2048, 2048}, {"BSIOBufferSize", 2049, 2048}, {"BSIOBufferSize", 4096, 2048},
    };
    PStudio* studio = PStudio::getStudio();
    std::unique_ptr<PStudio> own;
    // A studio that is already there is used; otherwise the test makes one that lasts until its
    // end.
    if (!studio) {
        own = std::make_unique<PStudio>();
        studio = own.get();
    }
    // Unset, the defaults.
    EXPECT_EQ(ZOVDeck::readDiskSettings().channelMemory, 4);
    // The defaults are read before the loop, since the loop stores values under the same keys.
    EXPECT_EQ(ZOVDeck::readDiskSettings().bufferSize, 131072);
    EXPECT_EQ(ZOVDeck::readDriverBufferSize(), 512);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        studio->setDefaultValue(section, c.key, c.stored);
        const ZOVDeck::DiskSettings disk = ZOVDeck::readDiskSettings();
        // Channel memory and disk buffer are read together, the driver's buffer on its own; the
        // key decides which of the results the row is about.
        const int32_t read = std::string(c.key) == "ChannelMemory" ? disk.channelMemory
                             : std::string(c.key) == "DiskBufferSize" ? disk.bufferSize
                                                                      : ZOVDeck::readDriverBufferSize();
        EXPECT_EQ(read, c.read);
    }

    // The expert options and what the engine gets of them.
    ZOVDeck::ExpertOptions o = ZOVDeck::readExpertOptions();
    EXPECT_EQ(o.audioPriority, 2);
    EXPECT_EQ(o.readMode(), 0) << "unbuffered reads by default";
    EXPECT_EQ(o.writeMode(), 1);
    EXPECT_EQ(o.busMode(), -2);
    // 88200 samples at 44100 Hz are two seconds.
    EXPECT_EQ(o.preloadSamples(44100.0), 88200);
    studio->setDefaultValue(section, "PreloadAmount", 4);
    studio->setDefaultValue(section, "NoneBufferedRead", 0);
    studio->setDefaultValue(section, "NoneBufferedWrite", 1);
    studio->setDefaultValue(section, "OldStyle", 0);
    o = ZOVDeck::readExpertOptions();
    // PreloadAmount is not a number of seconds: 4 gives 288000 samples, which is six seconds at
    // 48000 Hz.
    EXPECT_EQ(o.preloadSamples(48000.0), 288000);
    // The modes are the reverse of the stored options: 0 for unbuffered reads gives read mode 1,
    // and 1 for unbuffered writes gives write mode 0.
    EXPECT_EQ(o.readMode(), 1);
    EXPECT_EQ(o.writeMode(), 0);
    EXPECT_EQ(o.busMode(), -3);
}

TEST_F(DeckBusStrips, RatesByMaskBitsAndFreeChannelCounts)
{
    // Bits 3 and 4: 44100 and 48000.
    EXPECT_EQ(ZOVDeck::sampleRateAt(0x18, 0), 44100.0f);
    // The index counts the bits that are set, from the lowest up, not the bit positions. In 0x18
    // index 0 is bit 3 and index 1 is bit 4.
    EXPECT_EQ(ZOVDeck::sampleRateAt(0x18, 1), 48000.0f);
    EXPECT_EQ(ZOVDeck::sampleRateAt(0x18, 2), 8192.0f) << "past the supported rates";
    EXPECT_EQ(ZOVDeck::sampleRateAt(0xff, 7), 96000.0f);
    EXPECT_EQ(ZOVDeck::sampleRateAt(0xff, 0), 11025.0f);
    // 0xff has eight rates, so 7 is the last index. An index of 8, a negative one or an empty mask
    // gives 8192.
    EXPECT_EQ(ZOVDeck::sampleRateAt(0xff, 8), 8192.0f);
    EXPECT_EQ(ZOVDeck::sampleRateAt(0xff, -1), 8192.0f);
    EXPECT_EQ(ZOVDeck::sampleRateAt(0, 0), 8192.0f);

    mixer.add("a", ZOVChannel::kDisk, false);
    deck->rebuildChannels(true);
    EXPECT_EQ(deck->getFreeChannelCount(ZOVChannel::kDisk), 96 - 2) << "one mono channel, rounded to its pair";
    EXPECT_EQ(deck->getFreeChannelCount(ZOVChannel::kSubmixer), 0);
    AHostBusses* busses = AHostBusses::get();
    // The strips are added directly, without mixer channels, so the free count must come from the
    // strips that exist. 250 of them leave 3, and one more leaves 2.
    for (int32_t i = 0; i < 250; ++i)
        busses->addBusStrip(i, nullptr, false, 0);
    EXPECT_EQ(deck->getFreeChannelCount(ZOVChannel::kSynth), 3);
    busses->addBusStrip(250, nullptr, false, 0);
    EXPECT_EQ(deck->getFreeChannelCount(ZOVChannel::kSynth), 2);
}

TEST_F(DeckChannelTable, PreviewStartsAfterTheLastBlockByAtLeast80Ms)
{
    // 1.1 x (latency + block x word) ms below 80 gives 80 ms.
    EXPECT_DOUBLE_EQ(ZOVDeck::previewStartDelay(512, 512, 0, 44100.0), 80e6);
    // 1.1 x 4410 samples at 44100 Hz = 110 ms.
    EXPECT_NEAR(ZOVDeck::previewStartDelay(4410, 0, 0, 44100.0), 110e6, 1.0);
    // The block counts once per unit of the third argument: 2205 + 2205 x 1 is 4410 samples again.
    // The results are nanoseconds, so the tolerance of 1.0 only allows for rounding.
    EXPECT_NEAR(ZOVDeck::previewStartDelay(2205, 2205, 1, 44100.0), 110e6, 1.0);
    // A rate of 0 is replaced before the division, which gives the same 110 ms as 44100 Hz.
    EXPECT_NEAR(ZOVDeck::previewStartDelay(4410, 0, 0, 0.0), 110e6, 1.0) << "no rate: 44100";
}

}} // namespace
} // namespace lumetra::testing
