// The deck with the engine on the virtual device: opening and closing, a channel that
// plays its segment's samples, driver changes, the transport client and the formats.
#include "zovhost/deck/tests/DeckTestSupport.h"

#include "engine/EngineCalls.h"
#include "devices/audio/AOperatorContainer.h"
#include "engine/channels/ChannelPool.h"
#include "engine/builtin/tests/TestSine.h"
#include "engine/bus/BusEngine.h"
#include "devices/core/PStudio.h"
#include "platform/audio/SystemAudio.h"
#include "platform/audio/VirtualAudio.h"
#include "transport/TGTransport.h"
#include "transport/TRefClock.h"
#include "model/MModelServices.h"
#include "zovhost/deck/ZOVDeckTransport.h"
#include "devices/audio/RecordChannelSet.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/AHostBusses.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>
#include <thread>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using DeckEngine = DeckEngineTest;

// A second of the sine in a memory stream, on the timeline from the start (seconds); the
// caller's reference.
PAudioSegment* sineSegment(int32_t frames, double start)
{
    const std::vector<uint8_t> words = sineWords(frames);
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->writeFrames(frames, words.data());
    auto* segment = new PAudioSegment(stream);
    stream->release();
    segment->setStart(start);
    segment->setLength(1.0);
    return segment;
}

// The transport device as the deck reaches it: the clock it was given, its timecode
// source and the texts it was asked to show.
class ClockRecordingDevice final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    void setClockDevice(CmObject* device) override { clocks.push_back(device); }
    CmObject* getTimecodeSource() const override { return source; }
    void showMessage(const char* text) override { texts.emplace_back(text); }
    std::vector<CmObject*> clocks;
    CmObject* source = nullptr;
    std::vector<std::string> texts;
};

TEST_F(DeckEngine, TheOpenDeckIsTheTransportDevicesClockAndShowsItsTextsThere)
{
    ClockRecordingDevice transportDevice;
    MModelServices::instance().transportDevice = &transportDevice;
    ASSERT_EQ(deck->getTransportDevice(), &ZOVDeckTransport::instance());
    mixer.add("Track", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    EXPECT_EQ(transportDevice.clocks, (std::vector<CmObject*>{deck}));
    EXPECT_FALSE(ZOVDeckTransport::instance().isSyncSource(deck));
    transportDevice.source = deck;
    EXPECT_TRUE(ZOVDeckTransport::instance().isSyncSource(deck));
    EXPECT_FALSE(ZOVDeckTransport::instance().isSyncSource(nullptr));
    // The opened engine's sync status, then a text of its own.
    ZOVDeckTransport::instance().displayMessage("Locked");
    EXPECT_EQ(transportDevice.texts, (std::vector<std::string>{"Offline", "Locked"}));
    ASSERT_TRUE(deck->deactivatePorts(false));
    EXPECT_EQ(transportDevice.clocks, (std::vector<CmObject*>{deck, nullptr}));
    MModelServices::instance().transportDevice = nullptr;
    // Without a transport device nothing is asked.
    EXPECT_FALSE(ZOVDeckTransport::instance().isSyncSource(deck));
    ZOVDeckTransport::instance().displayMessage("Lost");
}

TEST_F(DeckEngine, OpensTheEngineAndClosingLeavesProcessingRunning)
{
    mixer.add("Track", ZOVChannel::kDisk, false);
    EXPECT_FALSE(ZOVDeck::isEngineOpen());
    EXPECT_FALSE(deck->deactivatePorts(false)) << "nothing to close";
    ASSERT_TRUE(deck->activatePorts()) << (alerts.records().empty() ? "" : alerts.records()[0].request.message);
    EXPECT_TRUE(ZOVDeck::isEngineOpen());
    EXPECT_EQ(engineGetChannelCount(), 4) << "one channel, rounded to a pair, and the preview pair";
    EXPECT_EQ(deck->getPortCount(), 4);
    EXPECT_EQ(mixer.resyncs, 1);
    EXPECT_FALSE(mixer.channels[0]->isInactive());

    ASSERT_TRUE(deck->deactivatePorts(false));
    EXPECT_FALSE(ZOVDeck::isEngineOpen());
    EXPECT_EQ(deck->getChannelForIndex(0), nullptr);

    // Opened again, a suspend and resume pair acts as it should.
    ASSERT_TRUE(deck->activatePorts());
    ASSERT_NE(busEngine(), nullptr);
    EXPECT_FALSE(busEngine()->suspended());
    enginePauseProcessing(1);
    EXPECT_TRUE(busEngine()->suspended());
    enginePauseProcessing(0);
    EXPECT_FALSE(busEngine()->suspended());
    EXPECT_TRUE(alerts.unscripted().empty());
}

// The open gives the bus engine its mode (the mixing worker renders either way) and switches
// it on again with it, which ends the catch-up of the engine's first switch-on: an open that
// makes no channels beyond the preview pair renders at once. One that makes a channel switches
// the engine off and on for it, and its catch-up follows.
TEST_F(DeckEngine, TheOpenSetsTheBusModeAndRendersAtOnceUnlessItMakesChannels)
{
    for (const bool withChannel : {false, true}) {
        SCOPED_TRACE(withChannel ? "a channel" : "no channel");
        if (withChannel)
            mixer.add("Track", ZOVChannel::kDisk, false);
        ASSERT_TRUE(deck->activatePorts());
        EXPECT_EQ(engineGetChannelCount(), withChannel ? 4 : 2);
        cycle(2);
        ASSERT_NE(busEngine(), nullptr);
        EXPECT_EQ(busEngine()->catchingUp(), withChannel);
        EXPECT_EQ(engineCatchUpEnd() > 0.0, withChannel);
        ASSERT_TRUE(deck->deactivatePorts(false));
    }
}

// The JACK device connects its ports at its start as the setting says when the engine opens;
// unset, they connect.
TEST_F(DeckEngine, EachOpenTellsTheAudioLayerWhetherJackConnectsItsPorts)
{
    PStudio* studio = PStudio::getStudio();
    std::unique_ptr<PStudio> own;
    if (!studio) {
        own = std::make_unique<PStudio>();
        studio = own.get();
    }
    mixer.add("Track", ZOVChannel::kDisk, false);
    const struct {
        bool store;
        int32_t stored;
        bool connect;
    } cases[] = {{false, 0, true}, {true, 0, false}, {true, 1, true}, {true, 0, false}, {true, -1, true}};
    audio::setJackConnectPorts(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store ? std::to_string(c.stored) : std::string("unset"));
        if (c.store)
            studio->setDefaultValue(ZOVDeck::kDeviceName, "JACK: Connect Ports", c.stored);
        ASSERT_TRUE(deck->activatePorts());
        EXPECT_EQ(audio::jackConnectPorts(), c.connect);
        ASSERT_TRUE(deck->deactivatePorts(false));
    }
    audio::setJackConnectPorts(true);
}

TEST_F(DeckEngine, AChannelFedFromAMemorySegmentPlaysThoseSamples)
{
    constexpr int32_t kFrames = 44100;
    FeedChannel* channel = mixer.add("Sine", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    ASSERT_EQ(channel->getNumber(), 0);

    // The sine as a memory stream, on the timeline from 2 s, past the start's catch-up.
    channel->feed().add(sineSegment(kFrames, 2.0));

    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    const audio::DeviceID device = va.devices().front();
    // Unity gain, as the mixer device sends it.
    engineSetChannelParameter(0, 1, 16384, 16384, 0);
    ASSERT_TRUE(deck->locate(TTime(gSecondsDomain, 0.0)));
    channelPool()->clusters().service();
    va.enableCapture(device, true);
    engineStart();
    for (int32_t i = 0; i < 2000 && engineGetPlayPosition() < 88200 + 25000; ++i)
        cycle(1);
    engineStop();

    const std::vector<float> out = va.captured(device);
    const size_t frames = out.size() / 2;
    size_t first = 0;
    while (first < frames && out[2 * first] == 0.0f)
        ++first;
    ASSERT_LT(first + 20000, frames) << "the segment was heard";
    for (int32_t side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const double gain = out[2 * (first + 10) + side] / (sineAt(10) / 32768.0);
        EXPECT_GT(gain, 0.1);
        double worst = 0;
        for (size_t n = 0; n < 20000; ++n)
            worst = std::max(worst, std::abs(out[2 * (first + n) + side] - gain * sineAt(int32_t(n)) / 32768.0));
        EXPECT_LT(worst, 1e-4);
    }
    EXPECT_GE(channel->feed().getFedPosition(), 88200 + kFrames);
}

// The file replacements' pause (a suspend that is not the application's) stops every
// playing channel at the outermost suspend; nested pauses end only with the outermost resume,
// and a second pause afterwards halts again.
TEST_F(DeckEngine, AFileReplacementPauseStopsThePlayingChannelsOnce)
{
    constexpr int32_t kFrames = 44100;
    FeedChannel* channel = mixer.add("Sine", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    channel->feed().add(sineSegment(kFrames, 0.0));
    auto playing = [&] {
        ASSERT_TRUE(deck->locate(TTime(gSecondsDomain, 0.0)));
        channelPool()->clusters().service();
        engineStart();
        for (int32_t i = 0; i < 200 && !channelPool()->activeSet.test(0); ++i)
            cycle(1);
        ASSERT_TRUE(channelPool()->activeSet.test(0)) << "the channel plays";
    };
    playing();
    ASSERT_TRUE(deck->suspend(false));
    EXPECT_FALSE(channelPool()->activeSet.test(0)) << "the pause stops it";
    ASSERT_TRUE(deck->suspend(false));
    ASSERT_TRUE(deck->resume(false));
    ASSERT_TRUE(deck->resume(false));
    ASSERT_TRUE(deck->resume(false)) << "a resume without a pause changes nothing";
    engineStop();

    playing();
    ASSERT_TRUE(deck->suspend(false));
    EXPECT_FALSE(channelPool()->activeSet.test(0)) << "a later pause halts again";
    ASSERT_TRUE(deck->resume(false));
    engineStop();
    EXPECT_TRUE(alerts.unscripted().empty());
}

// Channels made anew (as a driver restart for new inputs makes them) leave the engine cued
// nowhere while the transport stays located, and a locate to the same place is skipped: the
// deck's start cues the engine again where the transport is and starts it, instead of the
// engine refusing the start and the transport running over silence (a take recorded nothing).
TEST_F(DeckEngine, AStartAfterTheChannelsWereMadeAnewCuesTheEngineAgain)
{
    mixer.add("Sine", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    ASSERT_TRUE(deck->locate(TTime(gSecondsDomain, 0.0)));
    channelPool()->clusters().service();
    ASSERT_EQ(channelPool()->state(), kPoolCued);
    AHostBusses* busses = AHostBusses::get();
    ASSERT_NE(busses, nullptr);
    ASSERT_TRUE(busses->activateInputPair(0));
    ASSERT_TRUE(busses->commit(false)) << "the driver takes the inputs";
    ASSERT_EQ(channelPool()->state(), kPoolIdle) << "the new channels are cued nowhere";

    EXPECT_TRUE(deck->start());
    EXPECT_TRUE(channelPool()->isRunning()) << "the engine took the start";
    EXPECT_EQ(channelPool()->cuePosition(), 0);
    EXPECT_TRUE(deck->stop());
    EXPECT_TRUE(alerts.unscripted().empty());
}

// A frame's time in seconds, multiplied back by the rate, often comes out a hair under the
// frame (27 / 48000 * 48000 does): the engine is cued on the frame itself, not the one before.
TEST_F(DeckEngine, ALocateToAFramesTimeCuesTheEngineOnThatFrame)
{
    mixer.add("Sine", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    const double rate = deck->getSampleRate();
    std::vector<int32_t> frames = {0, 1, int32_t(rate) - 1, int32_t(rate), int32_t(rate) + 1};
    // The first frames whose time comes back under them at this rate.
    for (int32_t f = 1; f < 100000 && frames.size() < 8; ++f)
        if (int32_t(double(f) / rate * rate) != f)
            frames.push_back(f);
    ASSERT_EQ(frames.size(), 8u) << "frames whose time comes back short at " << rate;
    TGTransport& transport = TGTransport::instance();
    for (const int32_t frame : frames) {
        SCOPED_TRACE(frame);
        // The auto-stop at that frame's time stops on that frame as well.
        transport.setAutoStopTime(frame > 0 ? double(frame) / rate : -1.0, false);
        ASSERT_TRUE(deck->locate(TTime(gSecondsDomain, double(frame) / rate)));
        channelPool()->clusters().service();
        EXPECT_EQ(channelPool()->cuePosition(), frame);
        EXPECT_EQ(deck->getStopPosition(), frame > 0 ? frame : -1);
    }
    transport.setAutoStopTime(-1.0, false);
}

// The transport located, and the engine cued there, before the driver takes new inputs (the
// transport's tick came ahead of the commit): the commit's new channels are cued nowhere, and a
// locate to where the transport stands would be skipped. The commit locates the transport again,
// so that its next tick cues the new channels before any start (a start that had to cue them
// itself plays silence while the disk catches up); a transport that ran plays on from there.
TEST_F(DeckEngine, TheChannelsMadeAnewByACommitAreCuedWhereTheTransportStands)
{
    mixer.add("Sine", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    TGTransport& transport = TGTransport::instance();
    AHostBusses* busses = AHostBusses::get();
    ASSERT_NE(busses, nullptr);
    const int32_t at = int32_t(0.25 * deck->getSampleRate());
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        transport.locate(TTime(gSecondsDomain, 0.25));
        transport.tick();
        channelPool()->clusters().service();
        ASSERT_EQ(channelPool()->state(), kPoolCued);
        ASSERT_EQ(channelPool()->cuePosition(), at);
        if (running) {
            transport.start();
            transport.tick();
            ASSERT_TRUE(channelPool()->isRunning());
        }
        // Opened on the first pass, closed on the second: each commit restarts the driver.
        ASSERT_TRUE(running ? busses->deactivateInputPair(0, true) : busses->activateInputPair(0));
        ASSERT_TRUE(busses->commit(false)) << "the driver takes the change";
        ASSERT_FALSE(channelPool()->isRunning()) << "the new channels are not playing";
        transport.tick();
        channelPool()->clusters().service();
        EXPECT_EQ(transport.getPositionSeconds(), 0.25);
        EXPECT_EQ(channelPool()->cuePosition(), at);
        if (running) {
            EXPECT_TRUE(channelPool()->isRunning()) << "the transport started again";
            const int32_t state = transport.getPlayState();
            EXPECT_TRUE(state == TGTransport::kStarting || state == TGTransport::kRunning) << state;
            transport.stop();
            transport.tick();
        } else {
            EXPECT_EQ(channelPool()->state(), kPoolCued) << "cued before any start";
            EXPECT_EQ(transport.getPlayState(), TGTransport::kLocated);
        }
    }
    EXPECT_TRUE(alerts.unscripted().empty());
}

TEST_F(DeckEngine, AFailedDriverChangePutsEverythingBack)
{
    FeedChannel* channel = mixer.add("Track", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    channel->monitor_.setValue(1);
    AChannelActivation::instance().setMonitor(0, true);
    static std::vector<std::string> closed;
    closed.clear();
    ZOVDeck::neighbours().closeWindowsOfClass = [](const char* name) {
        closed.emplace_back(name);
        return std::string(name) == "ZOVOutputWindow";
    };

    EXPECT_FALSE(deck->changeDriver("No Such Card"));
    ASSERT_EQ(alerts.records().size(), 1u);
    char title[256] = {};
    engineGetErrorTitle(title, sizeof title);
    EXPECT_EQ(alerts.records()[0].request.message, title) << "the engine's driver error";
    EXPECT_EQ(closed, (std::vector<std::string>{"ZOVOutputWindow", "SvInputWindow"}));
    EXPECT_EQ(mixer.opened, std::vector<int32_t>{1003}) << "the window that was open comes back";
    EXPECT_FALSE(channel->isInactive()) << "the channels are active again";
    EXPECT_TRUE(AChannelActivation::instance().isMonitoring(0)) << "the inputs are on again";
    EXPECT_FALSE(busEngine()->suspended()) << "processing runs";
    char name[33] = {};
    ASSERT_EQ(engineGetCurrentDriverName(name), 1);
    EXPECT_STREQ(name, "Virtual Audio") << "the driver that was loaded stays";
    // The transport is not left locked: another thread can take its lock.
    std::atomic<bool> took{false};
    std::thread other([&] {
        TGTransport::instance().lock();
        took = true;
        TGTransport::instance().unlock();
    });
    other.join();
    EXPECT_TRUE(took);

    // A reload of the loaded driver succeeds the same way.
    mixer.opened.clear();
    EXPECT_TRUE(deck->changeDriver(nullptr));
    EXPECT_EQ(mixer.opened, std::vector<int32_t>{1003});
    EXPECT_FALSE(channel->isInactive());
    EXPECT_TRUE(AChannelActivation::instance().isMonitoring(0));
    EXPECT_EQ(alerts.records().size(), 1u);
}

TEST_F(DeckEngine, LocateResetsAStrayClockRateAndTakesTheStopTime)
{
    FeedChannel* channel = mixer.add("Track", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    TRefClock* clock = TGTransport::instance().getRefClock();
    ASSERT_NE(clock, nullptr);
    const struct {
        double rate, after;
    } rates[] = {{1.25, 1.0}, {1.2, 1.2}, {1.21, 1.0}, {0.8, 0.8}, {0.79, 1.0}, {1.0, 1.0}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r.rate);
        clock->setRate(r.rate);
        EXPECT_TRUE(deck->locate(TTime(gSecondsDomain, 1.0)));
        EXPECT_DOUBLE_EQ(clock->getRate(), r.after);
    }
    EXPECT_EQ(deck->getLocatePosition(), 44100);
    // The port started at the locate position: the engine's cue fed on from there
    // without moving it back.
    EXPECT_GT(channel->feed().getFedPosition(), 44100);
    EXPECT_TRUE(channel->feed().seeks.empty());
    EXPECT_EQ(deck->getStopPosition(), -1);
    TGTransport::instance().setAutoStopTime(2.0, false);
    deck->locate(TTime(gSecondsDomain, 0.5));
    EXPECT_EQ(deck->getStopPosition(), 88200);

    // Offline render: only the position is taken; the ports are left alone.
    channel->feed().setFedPosition(7);
    deck->setState(ZOVDeck::kStateOffline);
    EXPECT_TRUE(deck->locate(TTime(gSecondsDomain, 1.5)));
    EXPECT_EQ(deck->getLocatePosition(), 66150);
    EXPECT_EQ(channel->feed().getFedPosition(), 7);
    deck->setState(ZOVDeck::kStateNormal);

    // While a preview runs the transport cannot locate or stop the engine.
    deck->setPreviewState(ZOVDeck::kPreviewRunning);
    EXPECT_FALSE(deck->locate(TTime(gSecondsDomain, 0.0)));
    EXPECT_FALSE(deck->stop());
    deck->setPreviewState(ZOVDeck::kPreviewNone);
    EXPECT_TRUE(deck->stop());

    int32_t input = 0, output = 0;
    engineGetLatencies(&input, &output);
    ASSERT_GT(output, 0);
    EXPECT_DOUBLE_EQ(deck->getLatency(), output / 44100.0);
}

TEST_F(DeckEngine, ResolutionsPickTheEngineSampleFormat)
{
    ASSERT_TRUE(deck->activatePorts());
    const struct {
        int32_t bits, code;
    } cases[] = {{16, 2}, {24, 3}, {32, 4}, {20, 4}, {16, 2}, {8, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        deck->setResolution(c.bits);
        EXPECT_EQ(deck->getSampleFormatCode(), c.code) << "other widths keep the code";
        EXPECT_EQ(deck->getResolution(), c.bits);
    }
    EXPECT_EQ(deck->getSampleRate(), 44100.0);
    EXPECT_GE(deck->getSampleRateCount(), 1);
    EXPECT_EQ(deck->getSampleRateAt(deck->getSampleRateCount()), 8192.0f);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(DeckEngine, RecordingIsDisarmedAndExactlyTheEnabledSetArmedAgain)
{
    ASSERT_TRUE(deck->activatePorts());
    AHostBusses* busses = AHostBusses::get();
    ASSERT_TRUE(busses->activateInputPair(0));
    RecordChannelSet& records = RecordChannelSet::instance();
    for (int32_t c : {0, 1}) {
        const std::string take = *folder / ("take" + std::to_string(c) + ".raw");
        std::ofstream(take) << std::string(44, 'H');
        ASSERT_TRUE(records.setRecordFile(c, 44, take.c_str()));
    }
    ZOVDeck::recordEnabledMask().set(1);
    // GCC 12 bug 105651: a false -Wrestrict on std::string&& + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    auto armedSet = [&] { return std::to_string(records.armed().test(0)) + std::to_string(records.armed().test(1)); };
#pragma GCC diagnostic pop
    EXPECT_TRUE(deck->rearmRecording());
    EXPECT_EQ(armedSet(), "01");
    deck->disarmRecording();
    EXPECT_EQ(armedSet(), "00") << "a mixdown records nothing";
    EXPECT_TRUE(ZOVDeck::recordEnabledMask().test(1)) << "the enabled set stays";
    // Channel 0 has a record file too but was never enabled: it stays disarmed.
    EXPECT_TRUE(deck->rearmRecording());
    EXPECT_EQ(armedSet(), "01");
}

}} // namespace
} // namespace lumetra::testing
