// Three MIDI tracks played by the transport's own "Timer" thread through the virtual MIDI
// backend's ports: what reaches the ports, stamp by stamp, and what the MIDI effects do on
// that thread between the track's hand-over of an event and the port that sends it.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "engine/tests/support/RealTimeExpectations.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/RealTimeGuard.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/effects/GenericCCPlug.h"
#include "midi/effects/MidiCompressor.h"
#include "midi/effects/MidiEnveloper.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/misc/FComponentManager.h"
#include "persistence/files/FPath.h"
#include "ui/skin/UPlugInterfaces.h"
#include "midi/effects/ReGroover.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/effects/builtin/AutoPanner.h"
#include "midi/effects/builtin/ChordProcessor.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "midi/effects/builtin/MidiEcho.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/effects/trackcontrol/CtmEffect.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/PTransformEffect.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiPlayer.h"
#include "model/MModelServices.h"
#include "midi/tracks/MMidiRecorder.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiChaseTable.h"
#include "midi/tracks/tests/MidiPlayStudio.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/tests/JackMidiListener.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/VirtualMidi.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TTime.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kTicksPerSecond = 960.0; // 120 quarters a minute
double ticks(double seconds) { return seconds * kTicksPerSecond; }

// The thread that handed events to the effects, noted the first time.
std::atomic<pthread_t> gChainThread{};
std::atomic<bool> gChainThreadNoted{false};

// Stands between a track and its channel: what the channel's effects do with an event,
// down to the port that sends it, runs inside a real-time section.
class ChainEntry : public PMidiInput {
public:
    explicit ChainEntry(PPort* chain) : PMidiInput(nullptr, "Chain Entry"), chain_(chain) {}
    intptr_t receiveEvent(CmObject* event) override
    {
        if (!gChainThreadNoted.exchange(true, std::memory_order_relaxed))
            gChainThread.store(pthread_self(), std::memory_order_relaxed);
        const RealTimeSection section;
        return chain_->receiveEvent(event);
    }
    bool handleMessage(FMessage* message) override { return chain_->handleMessage(message); }
    intptr_t flushEvents(CmObject* source) override { return chain_->flushEvents(source); }

private:
    PPort* chain_;
};

// Stands between a channel's output and the port, which stays connected (and so open) to
// the probe's own output: the port's queue is the driver's, outside the section.
class ChainExit : public PMidiInput {
public:
    explicit ChainExit(PPort* port) : PMidiInput(nullptr, "Chain Exit"), port_(port), out_(new PMidiOutput(nullptr, "Out"))
    {
        out_->connect(port);
    }
    ~ChainExit() override
    {
        out_->disconnectAll();
        out_->release();
    }
    intptr_t receiveEvent(CmObject* event) override
    {
        const RealTimeExemption driver;
        return out_->sendEvent(event);
    }
    bool handleMessage(FMessage* message) override
    {
        const RealTimeExemption driver;
        return port_->handleMessage(message);
    }
    intptr_t flushEvents(CmObject* source) override
    {
        const RealTimeExemption driver;
        return port_->flushEvents(source);
    }
    void unplug() { out_->disconnectAll(); }

private:
    PPort* port_;
    PMidiOutput* out_;
};

// The transport's calls into the pattern (start, stop, locate, locators, cycle wraps, its
// timers) run inside a real-time section: the one transport, reached through stand-ins.
class CountingClock : public PMidiEffectClock {
public:
    ~CountingClock() override
    {
        for (auto& [client, standIn] : clients_)
            base().removeClient(standIn.get());
    }
    bool isRunning() const override { return base().isRunning(); }
    double getPositionTicks() const override { return base().getPositionTicks(); }
    double getClockTime() const override { return base().getClockTime(); }
    double getTempoAtTicks(double ticks) const override { return base().getTempoAtTicks(ticks); }
    double secondsToTicks(double seconds) const override { return base().secondsToTicks(seconds); }
    double ticksToSeconds(double ticks) const override { return base().ticksToSeconds(ticks); }
    double getLeftLocatorTicks() const override { return base().getLeftLocatorTicks(); }
    double getRightLocatorTicks() const override { return base().getRightLocatorTicks(); }
    double getLocatorDistance() const override { return base().getLocatorDistance(); }
    TBarPosition getBarPosition(double ticks) const override { return base().getBarPosition(ticks); }
    TTimedCallback* addTimer(TEventReceiver* receiver, int32_t id, double period, bool musical,
                             bool whenStopped) override
    {
        receivers_.push_back(std::make_unique<CountedReceiver>(receiver));
        return base().addTimer(receivers_.back().get(), id, period, musical, whenStopped);
    }
    void restartTimer(TTimedCallback* timer, double period) override { base().restartTimer(timer, period); }
    void removeTimer(TTimedCallback* timer) override { base().removeTimer(timer); }
    void addClient(TTransportClient* client) override
    {
        auto& standIn = clients_[client];
        standIn = std::make_unique<CountedClient>(client);
        base().addClient(standIn.get());
    }
    void removeClient(TTransportClient* client) override
    {
        auto found = clients_.find(client);
        if (found == clients_.end())
            return;
        base().removeClient(found->second.get());
        clients_.erase(found);
    }

    // The cycle wraps the clients were told of.
    int32_t getWraps() const
    {
        int32_t wraps = 0;
        for (const auto& [client, standIn] : clients_)
            wraps += standIn->wraps.load(std::memory_order_relaxed);
        return wraps;
    }

private:
    static PMidiEffectClock& base() { return PMidiEffectClock::transport(); }
    class CountedClient : public TTransportClient {
    public:
        explicit CountedClient(TTransportClient* client) : client_(client) {}
        bool start() override { return counted([&] { return client_->start(); }); }
        bool stop() override { return counted([&] { return client_->stop(); }); }
        bool locate(const TTime& at) override { return counted([&] { return client_->locate(at); }); }
        bool prepareLocate(const TTime& at) override { return counted([&] { return client_->prepareLocate(at); }); }
        bool locateDone() override { return counted([&] { return client_->locateDone(); }); }
        void setLocators(const TTime& left, const TTime& right) override
        {
            const RealTimeSection section;
            client_->setLocators(left, right);
        }
        bool cycleWrapped() override
        {
            wraps.fetch_add(1, std::memory_order_relaxed);
            return counted([&] { return client_->cycleWrapped(); });
        }
        std::atomic<int32_t> wraps{0};
        double getLatency() override { return client_->getLatency(); }
        double alignStart(double clockSeconds) override { return client_->alignStart(clockSeconds); }
        void setState(int32_t state) override
        {
            TTransportClient::setState(state);
            client_->setState(state);
        }

    private:
        template <class Call>
        static bool counted(Call call)
        {
            const RealTimeSection section;
            return call();
        }
        TTransportClient* client_;
    };
    class CountedReceiver : public TEventReceiver {
    public:
        explicit CountedReceiver(TEventReceiver* receiver) : receiver_(receiver) {}
        void onEvent(int32_t id, double seconds) override
        {
            const RealTimeSection section;
            receiver_->onEvent(id, seconds);
        }

    private:
        TEventReceiver* receiver_;
    };
    std::map<TTransportClient*, std::unique_ptr<CountedClient>> clients_;
    std::vector<std::unique_ptr<CountedReceiver>> receivers_;
};

// The test pattern, its steps and timers counted as the chain is, and the transport's calls
// into it through the counting clock.
class CountedTestEffect : public PTestEffect {
public:
    explicit CountedTestEffect(CountingClock& clock) { setClock(&clock); }
    void advance(const PMidiPlayerState& state) override
    {
        const RealTimeSection section;
        PTestEffect::advance(state);
    }
};

// A wrapper of an external MIDI module whose steps are counted as the chain is.
class CountedPlugin : public PMidiEffectPlugin {
public:
    explicit CountedPlugin(CountingClock& clock) { setClock(&clock); }
    void advance(const PMidiPlayerState& state) override
    {
        const RealTimeSection section;
        PMidiEffectPlugin::advance(state);
    }
};

// What the timed effects send over both passes of the cycle, by the MIDI channel of their
// track: tables computed by hand from the effects' defaults.
constexpr double kPlayedLength = 0.1 - kNoteEndsEarly; // a note of 0.1 s, as the player ends it

// The echo's defaults over a note of 60 at 1.25 s (tick 2160).
void wantEcho(std::vector<Received>& wanted, uint8_t channel)
{
    for (int32_t k = 0; k < 2; ++k) {
        const double pass = 2.0 * k;
        wanted.push_back({pass + 1.25, uint8_t(0x90 | channel), 60, 100});
        wanted.push_back({pass + 1.25 + kPlayedLength, uint8_t(0x80 | channel), 60, 64});
        // The first repeat a tick after the note, then every 120 ticks, 120 ticks long.
        for (int32_t r = 0; r < 5; ++r) {
            const double at = pass + (2161.0 + 120.0 * r) / 960.0 - 1.0;
            wanted.push_back({at, uint8_t(0x90 | channel), uint8_t(59 - r), uint8_t(96 - 4 * r)});
            wanted.push_back({at + 0.125, uint8_t(0x80 | channel), uint8_t(59 - r), 64}); // the note's own off
        }
    }
}

// "Sawtooth": every 30 ticks after the left locator, a triangle over 480 ticks from the bar's
// start, from 1 up to 127 and back, on pan.
void wantSawtooth(std::vector<Received>& wanted, uint8_t channel)
{
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t g = 990; g < 2880; g += 30) {
            const int32_t p = g % 480;
            const double w = p > 240 ? 2.0 * (1.0 - p / 480.0) : 2.0 * p / 480.0;
            wanted.push_back({2.0 * k + g / 960.0 - 1.0, uint8_t(0xB0 | channel), 10, uint8_t(int32_t(1.0 + w * 126.0))});
        }
}

// The arpeggiator's pattern 4 2 3 1 over the chord 60 64 67 held from 1.25 s for 480 ticks,
// a 16th apart, the keys themselves swallowed.
void wantArpeggio(std::vector<Received>& wanted, uint8_t channel)
{
    for (int32_t k = 0; k < 2; ++k) {
        const uint8_t pitches[] = {72, 64, 67, 60};
        for (int32_t r = 0; r < 4; ++r) {
            const double at = 2.0 * k + (2160.0 + 120.0 * r) / 960.0 - 1.0;
            wanted.push_back({at, uint8_t(0x90 | channel), pitches[r], 100});
            wanted.push_back({at + 0.125, uint8_t(0x80 | channel), pitches[r], 0});
        }
    }
}

// The micro tuner's note of 64 at `at` in both passes; its tuning message comes apart.
void wantTunedNote(std::vector<Received>& wanted, uint8_t channel, double at)
{
    for (int32_t k = 0; k < 2; ++k) {
        wanted.push_back({2.0 * k + at, uint8_t(0x90 | channel), 64, 100});
        wanted.push_back({2.0 * k + at + kPlayedLength, uint8_t(0x80 | channel), 64, 64});
    }
}

// The real-time tuning message of the offsets -64 for C and -14 for E.
const std::vector<uint8_t> kTuning = {0xF0, 0x7E, 0x7F, 0x01, 0x03, 0x7F, 0x7F, 0x00, 0x40, 0x40,
                                      0x40, 0x32, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xF7};

// Sets the micro tuner to a tuning mode of its own queue for hardware, with those offsets.
void tuneForHardware(PMidiEffectBase& tuner)
{
    tuner.getParameterTag("tuningmode")->changeValue(0);
    tuner.getParameterTag("convertmode")->changeValue(1);
    tuner.getParameterTag("HmtTuningOffsetTable1")->changeValue(-64);
    tuner.getParameterTag("HmtTuningOffsetTable5")->changeValue(-14);
}

class MidiPlayedTest : public ::testing::Test, protected MidiPlayStudio {
protected:
    void SetUp() override { openStudio(); }
    void TearDown() override
    {
        if (!studio)
            return; // skipped before it was made
        gTransport().stopClock();
        for (MMidiTrackEvent* track : tracks) {
            track->deactivate();
            track->getMidiTrack()->flushQueue();
        }
        closeSong();
        for (PMidiInput* probe : probes) {
            probe->disconnectAll();
            if (auto* exit = dynamic_cast<ChainExit*>(probe))
                exit->unplug();
            probe->release();
        }
        closeStudio();
    }

    // A track playing into the first port, its channel's effects between the probes.
    PMidiChannel* addTrack(int32_t channel, ChainExit* exit)
    {
        MMidiTrackEvent* track = MMidiTrackEvent::create(root);
        root->getNode()->addEvent(track); // the node takes the reference
        track->activate();
        tracks.push_back(track);
        MMidiTrack* midi = track->getMidiTrack();
        midi->setMidiChannel(channel);
        midi->setOutputDevice(sockets[0]);
        PMidiChannel* strip = midi->getChannel();
        if (!strip->isRunning())
            strip->startEffects();
        PPort* chain = strip->getInputPort();
        midi->getTrackOutputPort()->disconnect(chain);
        auto* entry = new ChainEntry(chain);
        probes.push_back(entry);
        midi->getTrackOutputPort()->connect(entry);
        strip->getOutputPort()->disconnect(sockets[0]);
        strip->getOutputPort()->connect(exit);
        return strip;
    }
    // The first track on channel 3 into the first port with the echo in insert 1, monitoring
    // what `keys` plays into it alone (a loop's own port brings back what the track sends).
    MMidiTrack* addEchoTrackPlayedBy(PPort* keys)
    {
        auto* exit = new ChainExit(sockets[0]);
        probes.push_back(exit);
        PMidiChannel* strip = addTrack(3, exit);
        EXPECT_TRUE(strip->setEffect(true, 1, "MidiEcho"));
        strip->getInsertOnValue(1).changeValue(1);
        MMidiTrack* track = tracks[0]->getMidiTrack();
        track->setMonitor(true);
        track->getInputPort()->disconnectAll();
        keys->connect(track->getInputPort());
        return track;
    }
    // Locates to `seconds` and starts the transport, whose clock runs.
    static void startAt(double seconds)
    {
        gTransport().locate(TTime(gSecondsDomain, seconds));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (gTransport().getPlayState() != TGTransport::kLocated && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gTransport().start();
        while (gTransport().getPlayState() != TGTransport::kRunning && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(gTransport().getPlayState(), TGTransport::kRunning);
    }
    static void addNote(MMidiTrackEvent* track, double start, double at, int32_t pitch, double length = 0.1)
    {
        auto* part = new MMidiPartEvent("Part", track->getDomain());
        part->setStart(ticks(start));
        part->setLength(ticks(2.0));
        track->getNode()->addEvent(part);
        auto* note = new MMidiNote(pitch, 100);
        note->setStart(ticks(at));
        note->setLength(ticks(length));
        part->getNode()->addEvent(note);
    }
    // Every slot past the track parameters' "No Effect", switched on.
    static void fillWithNoEffect(PMidiChannel& strip)
    {
        for (int32_t slot = 1; slot < PMidiChannel::kInsertSlots; ++slot) {
            strip.replaceInsert(new PMidiEffectBase(PMidiEffectBase::kNoEffect, nullptr, 0, false, false), slot);
            strip.getInsertOnValue(slot).changeValue(1);
        }
    }
    // Plays the cycle from 1 s to 3 s twice (or `passes` times) over on the transport's
    // "Timer" thread; the counts are of the playing alone. Play time runs on across the
    // cycle's wraps: each pass is 2 s after the one before, all measured from `origin`.
    // `during` runs on the test's thread while the transport plays.
    void playTwoPasses(double& origin, RealTimeCounts& counts, InterposedCounts& calls,
                       const std::function<void()>& during = {})
    {
        playPasses(2, origin, counts, calls, during);
    }
    void playPasses(int32_t passes, double& origin, RealTimeCounts& counts, InterposedCounts& calls,
                    const std::function<void()>& during = {})
    {
        ASSERT_TRUE(gTransport().startClock());
        gTransport().setLocators(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 3.0));
        gTransport().setCycleOn(true);
        ASSERT_NO_FATAL_FAILURE(locate(1.0));
        resetRealTimeCounts();
        resetInterposedCounts();
        ASSERT_NO_FATAL_FAILURE(start(1.0, origin));
        if (during)
            during();
        ASSERT_NO_FATAL_FAILURE(playUntil(1.3 + 2.0 * passes));
        counts = realTimeCounts();
        calls = interposedCounts();
    }

    // The tuning message of each pass at its note's time (`at` in the pass), sent before the
    // note-on of that status.
    void expectTuningsBeforeNotes(uint8_t status, double at, double origin) const
    {
        std::vector<double> tunings;
        const std::vector<midi::Capture> captured = backend.captured(ports[0].destination);
        for (size_t i = 0; i < captured.size(); ++i) {
            const double time = double(captured[i].timeStamp) / 1e9 - origin;
            if (captured[i].bytes.size() != kTuning.size() || time < 0.0 || time > 4.0)
                continue;
            EXPECT_EQ(captured[i].bytes, kTuning);
            tunings.push_back(time);
            const auto note = std::find_if(captured.begin() + long(i), captured.end(), [&](const midi::Capture& c) {
                return c.bytes.size() == 3 && c.bytes[0] == status;
            });
            ASSERT_NE(note, captured.end()) << "the note follows its tuning";
            EXPECT_NEAR(double(note->timeStamp) / 1e9 - origin, time, 0.001);
        }
        ASSERT_EQ(tunings.size(), 2u);
        for (int32_t k = 0; k < 2; ++k)
            EXPECT_NEAR(tunings[size_t(k)], 2.0 * k + at, 0.001) << k;
    }

    // The track's input transformer: module 1 transposes notes up an octave, module 2
    // filters controllers; module 3 would make every velocity 127, but stays off.
    static void transposeNotesAndFilterControllers(MMidiTrack& track)
    {
        auto* modules = dynamic_cast<LeInputTransformer*>(track.getChannel()->getInputTransformer()->getEngine());
        ASSERT_NE(modules, nullptr);
        const char* const conditions[3] = {"Type = 144", "Type = 176", "Type = 144"};
        const char* const actions[3] = {"Value1 add 12", "Value2 add 0", "Value2 add 27"};
        for (int32_t i = 0; i < 3; ++i) {
            modules->getValue(LeInputTransformer::kSelectedTag + i)->changeValue(1);
            logicalPreset* module = modules->getModule(i);
            ASSERT_TRUE(module->parseConditions(conditions[i]));
            ASSERT_TRUE(module->parseActions(actions[i]));
            module->updateKindHint();
            modules->getValue(LeInputTransformer::kModeTag)->changeValue(i == 1 ? 0 : 1);
            if (i < 2)
                modules->getValue(LeInputTransformer::kActiveTag + i)->changeValue(1);
        }
        modules->publish();
    }

    std::vector<MMidiTrackEvent*> tracks; // owned by the root
    std::vector<PMidiInput*> probes;
    CountingClock clock; // outlives the pattern: the root goes first
};

// The transport, on its "Timer" thread, plays a cycle of 1 s to 3 s twice over three MIDI
// tracks into "Loop 1": a timed test pattern in the first track's insert 1 between "No
// Effect" inserts, a send of it to "Loop 2" on channel 10, and a note each on the other two
// tracks through "No Effect" inserts. Each port receives the table, stamp by stamp; the
// effects allocate nothing, free nothing, take no lock and wait for nothing on that thread.
TEST_F(MidiPlayedTest, ACycledPatternASendAndTwoPlainTracksReachThePortsOnTheTimerThreadWithoutLocking)
{
    ASSERT_TRUE(realTimeGuardCounts()) << "the guard must see what it counts";
    ASSERT_TRUE(interposerCounts()) << "the interposer must see what it counts";
    auto* first = new ChainExit(sockets[0]);
    auto* second = new ChainExit(sockets[1]);
    probes.push_back(first);
    probes.push_back(second);
    std::vector<PMidiChannel*> strips;
    for (int32_t t = 0; t < 3; ++t) {
        strips.push_back(addTrack(3 + t, first));
        fillWithNoEffect(*strips.back());
    }
    addNote(tracks[1], 1.0, 0.5, 60);
    addNote(tracks[2], 1.0, 1.25, 64);
    strips[0]->replaceInsert(new CountedTestEffect(clock), 1);
    strips[0]->getInsertOnValue(1).changeValue(1);
    strips[0]->getSend(0)->getEffectOutput()->connect(second);
    strips[0]->getSendOnValue(0).changeValue(1);
    strips[0]->getSendChannelValue(0).setValue(9);

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));
    ASSERT_TRUE(gChainThreadNoted.load());
    char name[16] = {};
    ASSERT_EQ(pthread_getname_np(gChainThread.load(), name, sizeof name), 0);
    EXPECT_STREQ(name, "Timer");

    // A pass: kick every quarter, snare every half, hat every eighth (seconds, key, length).
    struct Note {
        double time;
        uint8_t key;
        double length;
    };
    const Note pass[] = {{0.0, 36, 0.5},   {0.0, 38, 1.0},  {0.0, 42, 0.25}, {0.25, 42, 0.25}, {0.5, 36, 0.5},
                         {0.5, 42, 0.25},  {0.75, 42, 0.25}, {1.0, 36, 0.5}, {1.0, 38, 1.0},   {1.0, 42, 0.25},
                         {1.25, 42, 0.25}, {1.5, 36, 0.5},  {1.5, 42, 0.25}, {1.75, 42, 0.25}};
    struct Expected {
        size_t port;
        std::vector<Received> events;
    };
    Expected expected[2] = {{0, {}}, {1, {}}};
    for (int32_t k = 0; k < 2; ++k) {
        const double at = 2.0 * k;
        for (const Note& note : pass)
            for (Expected& into : expected) {
                const uint8_t channel = into.port == 0 ? 3 : 9;
                into.events.push_back({at + note.time, uint8_t(0x90 | channel), note.key, 100});
                into.events.push_back({at + note.time + note.length, uint8_t(0x80 | channel), note.key, 0});
            }
        // The plain tracks on channels 5 and 6, through the first port only: their notes
        // of 0.1 s shortened by the setup's length correction (-2, in 480ths of a second);
        // a note-off carries the note's release velocity.
        constexpr double kPlayed = 0.1 - 2.0 / 480.0;
        expected[0].events.push_back({at + 0.5, 0x94, 60, 100});
        expected[0].events.push_back({at + 0.5 + kPlayed, 0x84, 60, 64});
        expected[0].events.push_back({at + 1.25, 0x95, 64, 100});
        expected[0].events.push_back({at + 1.25 + kPlayed, 0x85, 64, 64});
    }
    for (Expected& port : expected) {
        SCOPED_TRACE(port.port);
        std::vector<Received> got = received(port.port, 0.0, 4.0, origin);
        // Sent in time order; the order of equal stamps is the ports' own.
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                                   [](const Received& a, const Received& b) { return a.time < b.time - 1e-9; }));
        expectTable(got, port.events, 1e-5);
        EXPECT_EQ(got.size(), port.events.size());
    }
    // The effects on the "Timer" thread: the chain, the copies for the send, the pattern's steps.
    expectNothingTakenInTheSection(counts, calls);
    EXPECT_EQ(clock.getWraps(), 2) << "the transport told the pattern of both wraps";
    auto* pattern = dynamic_cast<PMidiEffect*>(strips[0]->getInsert(1));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->getLostEventCount(), 0);

    stopPlaying();
    ASSERT_TRUE(strips[0]->setEffect(true, 1, PMidiEffectBase::kNoEffect));
}

// The in-tree MIDI module in the first track's insert 1 (transposing by 7 and echoing each
// note a quarter later at velocity 40, through the host context) beside two plain tracks,
// over two passes of the cycle on the transport's "Timer" thread: the first port receives the
// hand-computed table, and neither the wrapper nor the module allocates, locks or waits there.
TEST_F(MidiPlayedTest, AnExternalModuleTransposesAndEchoesOnTheTimerThreadWithoutLocking)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    FComponentScanner& scanner = FComponentScanner::instance();
    scanner.resetForTesting();
    scanner.setFolder(FNPath(EMPTY_COMPONENTS, kPathFolder));
    scanner.addFolder(MIDI_MODULES);
    FModuleProbe::setProgram(SCAN_HELPER);
    FComponentModules* before = FComponentManager::getModules();
    FComponentManager::setModules(&scanner);
    FComponentManager::countComponents(PMidiEffectBase::kModuleCategory);
    CmObject* component = FComponentManager::createComponent(nullptr, PMidiEffectBase::kModuleCategory, "Test Module");
    ASSERT_NE(component, nullptr) << "the test module was not found";
    // The first wrapper adds the plug-in device to the studio, which the tracks' wiring
    // follows: made before the tracks are wired to the probes.
    auto* plugin = new CountedPlugin(clock);
    ASSERT_TRUE(plugin->attach(component));
    component->release();
    plugin->setName("Test Module");

    auto* exit = new ChainExit(sockets[0]);
    probes.push_back(exit);
    std::vector<PMidiChannel*> strips;
    for (int32_t t = 0; t < 3; ++t) {
        strips.push_back(addTrack(3 + t, exit));
        fillWithNoEffect(*strips.back());
    }
    strips[0]->replaceInsert(plugin, 1);
    strips[0]->getInsertOnValue(1).changeValue(1);
    plugin->findModuleValue("Transpose")->setValue(7);
    plugin->findModuleValue("Echo Level")->setValue(40);
    addNote(tracks[0], 1.0, 0.25, 60);
    addNote(tracks[1], 1.0, 0.5, 62);
    addNote(tracks[2], 1.0, 1.25, 64);

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    // Notes of 0.1 s shortened by the setup's length correction; note-offs at velocity 64.
    constexpr double kPlayed = 0.1 - 2.0 / 480.0;
    std::vector<Received> wanted;
    for (int32_t k = 0; k < 2; ++k) {
        const double at = 2.0 * k;
        for (const auto& [time, status, key, velocity] :
             {std::tuple<double, uint8_t, uint8_t, uint8_t>{0.25, 0x93, 67, 100}, {0.75, 0x93, 67, 40},
              {0.5, 0x94, 62, 100}, {1.25, 0x95, 64, 100}}) {
            wanted.push_back({at + time, status, key, velocity});
            wanted.push_back({at + time + kPlayed, uint8_t(status - 0x10), key, 64});
        }
    }
    std::vector<Received> got = received(0, 0.0, 4.0, origin);
    expectTable(got, wanted, 1e-5);
    EXPECT_EQ(got.size(), wanted.size());
    // The wrapper and the module on the "Timer" thread: their steps, the events in and out.
    expectNothingTakenInTheSection(counts, calls);
    EXPECT_EQ(plugin->getLostEventCount(), 0);

    stopPlaying();
    ASSERT_TRUE(strips[0]->setEffect(true, 1, PMidiEffectBase::kNoEffect));
    FComponentManager::setModules(before);
    scanner.resetForTesting();
    FModuleProbe::setProgram("");
}

// Four tracks of built-in effects over two passes of a cycle from 1 s to 3 s: the first
// track's own parameters (transpose -12, delay 20, velocity shift 10 and a velocity limit of
// 64..100), the Quantizer on "16" with full swing on the second, Note 2 CC in a send to "Loop 2"
// (channel 10) on the third, Compress 2:1 over 80 and a Control row sent at the locate on the
// fourth. Each port receives the hand-computed table; the effects neither allocate, lock nor
// wait on the "Timer" thread.
TEST_F(MidiPlayedTest, BuiltInEffectsChangeWhatTheTracksPlayOnTheTimerThread)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    auto* first = new ChainExit(sockets[0]);
    auto* second = new ChainExit(sockets[1]);
    probes.push_back(first);
    probes.push_back(second);
    std::vector<PMidiChannel*> strips;
    for (int32_t t = 0; t < 4; ++t) {
        strips.push_back(addTrack(3 + t, first));
        fillWithNoEffect(*strips.back());
    }
    TrackParaEffect* parameters = strips[0]->getTrackParaEffect();
    ASSERT_NE(parameters, nullptr);
    for (const auto& [name, value] : {std::pair{"transpose", -12}, std::pair{"delay", 20}, std::pair{"velocityShift", 10},
                                      std::pair{"range1Target", int(TrackParaEffect::kVelocityLimit)},
                                      std::pair{"range1Max", 100}, std::pair{"range1Min", 64}})
        parameters->getParameterTag(name)->changeValue(value);
    auto* quantizer = new ReGroover();
    quantizer->getParameterTag("swing")->changeValue(100);
    strips[1]->replaceInsert(quantizer, 1);
    auto* compress = new MidiCompressor();
    compress->getParameterTag("ratio")->changeValue(5);
    strips[3]->replaceInsert(compress, 1);
    auto* control = new GenericCCPlug();
    control->getParameterTag("generic2")->setValue(64); // no edit: only the locate sends it
    strips[3]->replaceInsert(control, 2);
    for (int32_t t : {1, 3})
        strips[size_t(t)]->getInsertOnValue(1).changeValue(1);
    strips[3]->getInsertOnValue(2).changeValue(1);
    ASSERT_TRUE(strips[2]->setEffect(false, 0, "Note 2 CC"));
    strips[2]->getSend(0)->getEffectOutput()->connect(second);
    strips[2]->getSendOnValue(0).changeValue(1);
    strips[2]->getSendChannelValue(0).setValue(9);
    // Into parts from 1 s: at 2.25 s, 2.65 s, 2.75 s and 1.5 s.
    addNote(tracks[0], 1.0, 1.25, 60); // 48, 110 limited to 100, 20 ms late
    addNote(tracks[1], 1.0, 1.65, 62); // 2544 ticks, 624 into the bar -> 600, a pair's second line: + 40
    addNote(tracks[2], 1.0, 1.75, 64);
    addNote(tracks[3], 1.0, 0.5, 65); // velocity 100 -> 80 + 20 / 2

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    constexpr double kPlayed = 0.1 - 2.0 / 480.0;
    constexpr double kSwung = (1920.0 + 640.0) / 960.0 - 1.0;
    struct Expected {
        size_t port;
        std::vector<Received> events;
    };
    Expected expected[2] = {{0, {}}, {1, {}}};
    for (int32_t k = 0; k < 2; ++k) {
        const double at = 2.0 * k + 1.0;
        expected[0].events.push_back({at + 0.25 + 0.020, 0x93, 48, 100});
        expected[0].events.push_back({at + 0.25 + 0.020 + kPlayed, 0x83, 48, 64});
        expected[0].events.push_back({at - 0.5, 0x96, 65, 90});
        expected[0].events.push_back({at - 0.5 + kPlayed, 0x86, 65, 64});
        expected[0].events.push_back({at - 1.0 + kSwung, 0x94, 62, 100});
        expected[0].events.push_back({at - 1.0 + kSwung + kPlayed, 0x84, 62, 64});
        expected[0].events.push_back({at + 0.75, 0x95, 64, 100});
        expected[0].events.push_back({at + 0.75 + kPlayed, 0x85, 64, 64});
        expected[1].events.push_back({at + 0.75, 0xB9, 7, 100});
        expected[1].events.push_back({at + 0.75 + kPlayed, 0xB9, 7, 0});
    }
    for (Expected& port : expected) {
        SCOPED_TRACE(port.port);
        expectTable(received(port.port, 0.0, 4.0, origin), port.events, 0.001);
    }
    // The Control row, on the fourth track's channel, once: sent at once (unstamped) as the
    // transport located, so delivered before play began; the cycle's wraps are no locates.
    std::vector<midi::Capture> rows;
    for (const midi::Capture& capture : backend.captured(ports[0].destination))
        if (capture.bytes == std::vector<uint8_t>{0xB6, 2, 64})
            rows.push_back(capture);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].timeStamp, 0u);
    EXPECT_LE(double(rows[0].deliveryTime) / 1e9 - origin, 0.001);
    expectNothingTakenInTheSection(counts, calls);

    stopPlaying();
}

// The transformer played by the transport's "Timer" thread over two passes of the cycle from
// 1 s to 3 s, event by event: in the first track's insert it sends each note as it came and
// an octave higher (function 2, "Value1 add 12"); in the second's it lets only note 64 out
// (function 3); in the third track's send, on send channel 2, both copies go to "Loop 2" in
// that channel; the fourth track's preset is busy, so its note never leaves. Nothing
// allocates, frees, locks or waits on that thread.
TEST_F(MidiPlayedTest, TheTransformerPlaysItsPresetEventByEventOnTheTimerThread)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    auto* first = new ChainExit(sockets[0]);
    auto* second = new ChainExit(sockets[1]);
    probes.push_back(first);
    probes.push_back(second);
    std::vector<PMidiChannel*> strips;
    for (int32_t t = 0; t < 4; ++t) {
        strips.push_back(addTrack(3 + t, first));
        fillWithNoEffect(*strips.back());
    }
    const auto program = [](PTransformEffect& effect, int32_t function, const char* conditions, const char* actions) {
        logicalPreset* preset = effect.getPreset();
        preset->function->setValue(function);
        ASSERT_TRUE(preset->parseConditions(conditions));
        ASSERT_TRUE(preset->parseActions(actions));
        preset->changed(1);
    };
    for (int32_t t : {0, 1, 3}) {
        ASSERT_TRUE(strips[size_t(t)]->setEffect(true, 1, PTransformEffect::kMenuName));
        strips[size_t(t)]->getInsertOnValue(1).changeValue(1);
    }
    auto* octaves = dynamic_cast<PTransformEffect*>(strips[0]->getInsert(1));
    auto* only64 = dynamic_cast<PTransformEffect*>(strips[1]->getInsert(1));
    auto* busy = dynamic_cast<PTransformEffect*>(strips[3]->getInsert(1));
    ASSERT_NE(octaves, nullptr);
    ASSERT_NE(only64, nullptr);
    ASSERT_NE(busy, nullptr);
    ASSERT_NO_FATAL_FAILURE(program(*octaves, 2, "Type = 144", "Value1 add 12"));
    ASSERT_NO_FATAL_FAILURE(program(*only64, 3, "Type = 144 AND Value1 = 64", "Value2 add 0"));
    ASSERT_NO_FATAL_FAILURE(program(*busy, 1, "Type = 144", "Value1 add 12"));
    busy->getPreset()->busy = true;
    busy->getPreset()->changed(1);
    ASSERT_FALSE(busy->isPublished());
    ASSERT_TRUE(strips[2]->setEffect(false, 0, PTransformEffect::kMenuName));
    auto* sent = dynamic_cast<PTransformEffect*>(strips[2]->getSend(0));
    ASSERT_NE(sent, nullptr);
    ASSERT_NO_FATAL_FAILURE(program(*sent, 2, "Type = 144", "Value1 add 12"));
    sent->getEffectOutput()->connect(second);
    strips[2]->getSendOnValue(0).changeValue(1);
    strips[2]->getSendChannelValue(0).setValue(1);
    addNote(tracks[0], 1.0, 0.25, 60);
    addNote(tracks[1], 1.0, 0.5, 64);
    addNote(tracks[1], 1.0, 0.75, 65);
    addNote(tracks[2], 1.0, 1.0, 67);
    addNote(tracks[3], 1.0, 1.25, 69);

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    constexpr double kPlayed = 0.1 - 2.0 / 480.0;
    std::vector<Received> wanted[2];
    for (int32_t k = 0; k < 2; ++k) {
        const double at = 2.0 * k;
        for (const uint8_t key : {60, 72}) {
            wanted[0].push_back({at + 0.25, 0x93, key, 100});
            wanted[0].push_back({at + 0.25 + kPlayed, 0x83, key, 64});
        }
        wanted[0].push_back({at + 0.5, 0x94, 64, 100});
        wanted[0].push_back({at + 0.5 + kPlayed, 0x84, 64, 64});
        wanted[0].push_back({at + 1.0, 0x95, 67, 100});
        wanted[0].push_back({at + 1.0 + kPlayed, 0x85, 67, 64});
        for (const uint8_t key : {67, 79}) {
            wanted[1].push_back({at + 1.0, 0x91, key, 100});
            wanted[1].push_back({at + 1.0 + kPlayed, 0x81, key, 64});
        }
    }
    for (size_t port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        expectTable(received(port, 0.0, 4.0, origin), wanted[port], 0.001);
    }
    expectNothingTakenInTheSection(counts, calls);

    stopPlaying();
}

// Track Control on the second of three tracks, over an instrument of two controllers and a
// system exclusive control: the two controls that were set go out once as the transport
// locates, the controller on that track's channel; the tracks play their notes; nothing on
// the "Timer" thread allocates, locks or waits.
TEST_F(MidiPlayedTest, TrackControlSendsItsSetControlAtTheLocateBesideThePlayedTracks)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    std::string script = "DEVICENAME: Synth\rUNIQID: x41012245\r"
                         "EFFECTVALUE: Volume\rMAXVALUE: 127\rDEFAULTVALUE: 100\rDISABLEDVALUE: -1\r"
                         "MIDISTRING: B0, 07, xx, 00\r"
                         "EFFECTVALUE: Cutoff\rMAXVALUE: 127\rDEFAULTVALUE: 64\rDISABLEDVALUE: -1\r"
                         "MIDISTRING: B0, 4A, xx, 00\r"
                         "EFFECTVALUE: Tune\rMAXVALUE: 127\rDEFAULTVALUE: 64\rDISABLEDVALUE: -1\r"
                         "MIDISTRING: F0, 43, 10, 4C, xx, 00, F7\r"
                         "MAPARRAY: Map, Volume, Cutoff, Tune\r";
    CTMScriptParser::instance().parseText(reinterpret_cast<const uint8_t*>(script.data()), script.size());
    CTMDeviceLibrary::instance().takeDevices(CTMScriptParser::instance());
    auto* exit = new ChainExit(sockets[0]);
    probes.push_back(exit);
    std::vector<PMidiChannel*> strips;
    for (int32_t t = 0; t < 3; ++t) {
        strips.push_back(addTrack(3 + t, exit));
        fillWithNoEffect(*strips.back());
    }
    auto* control = new CtmEffect();
    control->deviceSelector().changeValue(0); // the device anew: no control set
    control->control(1).setValue(90);         // no edit: only the locate sends it
    control->control(2).setValue(33);
    strips[1]->replaceInsert(control, 1);
    strips[1]->getInsertOnValue(1).changeValue(1);
    addNote(tracks[0], 1.0, 0.25, 60);
    addNote(tracks[1], 1.0, 0.5, 62);
    addNote(tracks[2], 1.0, 1.25, 64);

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    constexpr double kPlayed = 0.1 - 2.0 / 480.0;
    std::vector<Received> wanted;
    for (int32_t k = 0; k < 2; ++k) {
        const double at = 2.0 * k;
        for (const auto& [time, status, key] : {std::tuple<double, uint8_t, uint8_t>{0.25, 0x93, 60},
                                                {0.5, 0x94, 62}, {1.25, 0x95, 64}}) {
            wanted.push_back({at + time, status, key, 100});
            wanted.push_back({at + time + kPlayed, uint8_t(status - 0x10), key, 64});
        }
    }
    std::vector<Received> got = received(0, 0.0, 4.0, origin);
    expectTable(got, wanted, 1e-5);
    // The set control once, unstamped, on the second track's channel (4); the unset one never.
    std::vector<midi::Capture> sent;
    for (const midi::Capture& capture : backend.captured(ports[0].destination))
        if (!capture.bytes.empty() && capture.bytes[0] == 0xB4)
            sent.push_back(capture);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xB4, 0x4A, 90}));
    EXPECT_EQ(sent[0].timeStamp, 0u);
    std::vector<std::vector<uint8_t>> exclusive;
    for (const midi::Capture& capture : backend.captured(ports[0].destination))
        if (!capture.bytes.empty() && capture.bytes[0] == 0xF0)
            exclusive.push_back(capture.bytes);
    EXPECT_EQ(exclusive, (std::vector<std::vector<uint8_t>>{{0xF0, 0x43, 0x10, 0x4C, 33, 0xF7}}));
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(calls.locks, 0u);
    EXPECT_EQ(calls.waits, 0u);
    EXPECT_EQ(calls.systemCalls, 0u);
    EXPECT_EQ(control->getLostEventCount(), 0);

    stopPlaying();
    ASSERT_TRUE(strips[1]->setEffect(true, 1, PMidiEffectBase::kNoEffect));
    CTMDeviceLibrary::instance().clear();
    CTMScriptParser::instance().clear();
}

// The echo (its defaults) on the first track and the auto-pan ("Sawtooth") on the second,
// played by the transport's "Timer" thread over two passes of the cycle from 1 s to 3 s at
// 960 ticks a second: every repeat and every pan message reaches "Loop 1" at its time, and
// neither effect allocates, frees, locks or waits on that thread.
TEST_F(MidiPlayedTest, TheEchoAndTheAutoPanPlayTheirTablesOnTheTimerThread)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    std::vector<PMidiChannel*> strips;
    for (int32_t t = 0; t < 2; ++t)
        strips.push_back(addTrack(3 + t, first));
    ASSERT_TRUE(strips[0]->setEffect(true, 1, "MidiEcho"));
    ASSERT_TRUE(strips[1]->setEffect(true, 1, "AutoPan"));
    strips[1]->getInsert(1)->getParameterTag("type4")->changeValue(1); // "Sawtooth"
    for (PMidiChannel* strip : strips)
        strip->getInsertOnValue(1).changeValue(1);
    addNote(tracks[0], 1.0, 1.25, 60); // at 2.25 s: tick 2160

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    std::vector<Received> wanted;
    wantEcho(wanted, 3);
    wantSawtooth(wanted, 4);
    expectTable(received(0, 0.0, 4.0, origin), wanted, 0.001);
    expectNothingTakenInTheSection(counts, calls);
    for (PMidiChannel* strip : strips)
        EXPECT_EQ(static_cast<PMidiEffect*>(strip->getInsert(1))->getLostEventCount(), 0);

    stopPlaying();
}

// The arpeggiator (its defaults) over a chord of three keys held for 480 ticks, played by the
// "Timer" thread over two passes of the cycle: each pass sends the pattern 4 2 3 1 over the
// chord a 16th apart until the keys are up, the keys themselves swallowed, and nothing on that
// thread allocates, frees, locks or waits.
TEST_F(MidiPlayedTest, TheArpeggiatorPlaysAHeldChordInEachPassOnTheTimerThread)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    PMidiChannel* strip = addTrack(3, first);
    ASSERT_TRUE(strip->setEffect(true, 1, "Dorvik 5"));
    strip->getInsertOnValue(1).changeValue(1);
    for (int32_t pitch : {60, 64, 67})
        addNote(tracks[0], 1.0, 1.25, pitch, 0.5); // at 2.25 s: tick 2160, up at 2639

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    std::vector<Received> wanted;
    wantArpeggio(wanted, 3);
    expectTable(received(0, 0.0, 4.0, origin), wanted, 0.001);
    expectNothingTakenInTheSection(counts, calls);
    EXPECT_EQ(static_cast<PMidiEffect*>(strip->getInsert(1))->getLostEventCount(), 0);

    stopPlaying();
}


// Every timed effect over three passes of the cycle from 1 s to 3 s, a track each (on its own
// channel) with its note or chord exactly at the left locator, a tick after it, or at the right
// locator: each pass plays what the first does, 2 s later, and every note-on gets its note-off.
// The right locator belongs to the next pass, so a note there never plays; one at the left
// locator is played ahead of each wrap into the next pass. A delay of -50 ms puts the note at
// the left locator before the play's start (it goes out at once) and before each wrap.
TEST_F(MidiPlayedTest, EveryTimedEffectPlaysEachPassOfACycleAlikeAtItsLocators)
{
    auto* exit = new ChainExit(sockets[0]);
    probes.push_back(exit);
    enum class Kind { kEcho, kArpeggio, kQuantizer, kLater, kEarlier };
    struct Case {
        const char* what;
        Kind kind;
        double partStart;
        double at;
        size_t perPass; // note-ons in each pass
        double first;   // the first note-on in the pass, from its start
    };
    constexpr double kTick = 1.0 / 960.0;
    std::vector<Case> cases;
    const struct {
        const char* name;
        Kind kind;
        size_t notes;
        double moved; // the first note-on from its note, in seconds; a tick after goes onto the grid
    } effects[] = {
        {"echo", Kind::kEcho, 6, 0.0},           // the note and five repeats
        {"arpeggiator", Kind::kArpeggio, 4, 0.0}, // four 16ths over a chord held for 480 ticks
        {"quantizer", Kind::kQuantizer, 1, -kTick}, // onto the 16th of the left locator
        {"delay 20 ms", Kind::kLater, 1, 0.020},  // the track's own delay
        {"delay -50 ms", Kind::kEarlier, 1, -0.050},
    };
    for (const auto& e : effects) {
        const bool gridded = e.kind == Kind::kQuantizer;
        cases.push_back({e.name, e.kind, 1.0, 0.0, e.notes, gridded ? 0.0 : e.moved});  // at the left locator
        cases.push_back({e.name, e.kind, 1.0, kTick, e.notes, kTick + e.moved});        // a tick after it
        cases.push_back({e.name, e.kind, 3.0, 0.0, 0, 0.0});                            // at the right locator
    }
    ASSERT_LE(cases.size(), 16u);
    for (size_t c = 0; c < cases.size(); ++c) {
        PMidiChannel* strip = addTrack(int32_t(c), exit);
        MMidiTrackEvent* track = tracks.back();
        switch (cases[c].kind) {
        case Kind::kEcho:
            ASSERT_TRUE(strip->setEffect(true, 1, "MidiEcho"));
            break;
        case Kind::kArpeggio:
            ASSERT_TRUE(strip->setEffect(true, 1, "Dorvik 5"));
            break;
        case Kind::kQuantizer:
            strip->replaceInsert(new ReGroover(), 1);
            break;
        case Kind::kLater:
        case Kind::kEarlier:
            strip->getTrackParaEffect()->getParameterTag("delay")->changeValue(cases[c].kind == Kind::kLater ? 20 : -50);
            break;
        }
        strip->getInsertOnValue(1).changeValue(1);
        if (cases[c].kind == Kind::kArpeggio) {
            for (int32_t pitch : {60, 64, 67})
                addNote(track, cases[c].partStart, cases[c].at, pitch, 0.5);
        } else {
            addNote(track, cases[c].partStart, cases[c].at, 60);
        }
    }

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playPasses(3, origin, counts, calls));
    stopPlaying();

    // Pass k runs from 2k s after the origin; an event up to 0.1 s early is its pass's. The
    // fourth pass has begun when the play stops: it is not counted.
    const std::vector<Received> got = received(0, -1.0, 5.9, origin);
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(::testing::Message() << cases[c].what << ", the note at " << cases[c].partStart << " s and "
                                          << std::lround(cases[c].at / kTick) << " ticks");
        std::array<std::vector<double>, 3> onsByPass;
        std::map<int, int> sounding; // pitch: note-ons less note-offs
        for (const Received& r : got) {
            if (size_t(r.status & 0x0F) != c)
                continue;
            const bool on = (r.status & 0xF0) == 0x90 && r.velocity > 0;
            const bool off = (r.status & 0xF0) == 0x80 || ((r.status & 0xF0) == 0x90 && r.velocity == 0);
            if (!on && !off)
                continue;
            sounding[r.key] += on ? 1 : -1;
            if (!on)
                continue;
            const int pass = int(std::floor((r.time + 0.1) / 2.0));
            if (pass >= 0 && pass < 3)
                onsByPass[size_t(pass)].push_back(r.time - 2.0 * pass);
            else
                ADD_FAILURE() << "a note-on outside the passes at " << r.time;
        }
        if (!onsByPass[0].empty()) {
            EXPECT_NEAR(onsByPass[0][0], cases[c].first, 0.0002);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(onsByPass[size_t(k)].size(), cases[c].perPass) << "pass " << k + 1;
            for (size_t i = 0; i < std::min(onsByPass[size_t(k)].size(), onsByPass[0].size()); ++i)
                EXPECT_NEAR(onsByPass[size_t(k)][i], onsByPass[0][i], 0.001) << "pass " << k + 1 << ", note-on " << i;
        }
        for (const auto& [pitch, left] : sounding)
            EXPECT_EQ(left, 0) << "pitch " << pitch << " hangs";
    }
}

// The track's delay of -50 ms over notes at 0 s and 1 s in a cycle from 0 s to 2 s: the note at
// 0 s is due before the transport rolls at the play's start and at a locate there while it plays
// (out at once both times), and 50 ms before each jump back to it. Every one of them, and every
// other note, gets its note-off on the port.
TEST_F(MidiPlayedTest, ANoteSentEarlyByANegativeDelayGetsItsNoteOffAtTheStartALocateAndACycleJump)
{
    auto* exit = new ChainExit(sockets[0]);
    probes.push_back(exit);
    PMidiChannel* strip = addTrack(0, exit);
    strip->getTrackParaEffect()->getParameterTag("delay")->changeValue(-50);
    addNote(tracks[0], 0.0, 0.0, 60);
    addNote(tracks[0], 0.0, 1.0, 62);

    ASSERT_TRUE(gTransport().startClock());
    gTransport().setLocators(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 2.0));
    gTransport().setCycleOn(true);
    double origin = 0.0;
    ASSERT_NO_FATAL_FAILURE(locate(0.0));
    ASSERT_NO_FATAL_FAILURE(start(0.0, origin));
    ASSERT_NO_FATAL_FAILURE(playUntil(gTransport().getPlayTimeSeconds() + 1.5));
    // The locate stops the play where it is and moves back to 0 s; the play starts again there
    // and runs through two jumps, into the third pass.
    ASSERT_NO_FATAL_FAILURE(locate(0.0));
    ASSERT_NO_FATAL_FAILURE(start(0.0, origin));
    ASSERT_NO_FATAL_FAILURE(playUntil(gTransport().getPlayTimeSeconds() + 4.3));
    stopPlaying();

    std::map<int, int> ons, sounding;
    for (const Received& r : received(0, -1e12, 1e12, 0.0)) {
        const bool on = (r.status & 0xF0) == 0x90 && r.velocity > 0;
        const bool off = (r.status & 0xF0) == 0x80 || ((r.status & 0xF0) == 0x90 && r.velocity == 0);
        if (on)
            ++ons[r.key];
        if (on || off)
            sounding[r.key] += on ? 1 : -1;
    }
    // 0 s: at the start, at the locate and at both jumps; 1 s: before the locate and in two passes.
    EXPECT_EQ(ons[60], 4);
    EXPECT_EQ(ons[62], 3);
    for (const auto& [pitch, left] : sounding)
        EXPECT_EQ(left, 0) << "pitch " << pitch << " hangs";
}

// The chorder (global transpose, the chord 60 64 67 on key 60) turns a note of 62 into the
// chord 62 66 69 beside the note itself in both passes, the chord notes made on the "Timer"
// thread from the event pool's reserve: nothing there allocates, frees, locks or waits.
TEST_F(MidiPlayedTest, TheChorderPlaysEachNotesChordOnTheTimerThread)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    PMidiChannel* strip = addTrack(3, first);
    ASSERT_TRUE(strip->setEffect(true, 1, "Chorder"));
    auto* chorder = dynamic_cast<ChordProcessor*>(strip->getInsert(1));
    ASSERT_NE(chorder, nullptr);
    for (int32_t note : {60, 64, 67})
        chorder->setNote(ChordProcessor::zoneIndex(60, 0), note, true);
    strip->getInsertOnValue(1).changeValue(1);
    addNote(tracks[0], 1.0, 1.25, 62); // at 2.25 s: tick 2160

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    constexpr double kPlayed = 0.1 - 2.0 / 480.0;
    std::vector<Received> wanted;
    for (int32_t k = 0; k < 2; ++k)
        for (uint8_t key : {62, 66, 69, 62}) {
            wanted.push_back({2.0 * k + 1.25, 0x93, key, 100});
            wanted.push_back({2.0 * k + 1.25 + kPlayed, 0x83, key, 64});
        }
    expectTable(received(0, 0.0, 4.0, origin), wanted, 0.001);
    expectNothingTakenInTheSection(counts, calls);

    stopPlaying();
}

// The micro tuner for hardware ("Std. Midi (Real Time)") in a tuning mode of its own queue: in
// each pass the note waits for the player's window and leaves it after the real-time tuning
// message of the twelve offsets, both at the note's time, and the "Timer" thread neither
// allocates, frees, locks nor waits for it.
TEST_F(MidiPlayedTest, TheMicroTunerSendsTheTuningBeforeEachNoteOnTheTimerThread)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    PMidiChannel* strip = addTrack(3, first);
    ASSERT_TRUE(strip->setEffect(true, 1, "Micro Tuner"));
    PMidiEffectBase* tuner = strip->getInsert(1);
    tuneForHardware(*tuner);
    strip->getInsertOnValue(1).changeValue(1);
    addNote(tracks[0], 1.0, 1.25, 64); // at 2.25 s: tick 2160

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls));

    std::vector<Received> wanted;
    wantTunedNote(wanted, 3, 1.25);
    expectTable(received(0, 0.0, 4.0, origin), wanted, 0.001);
    expectTuningsBeforeNotes(0x93, 1.25, origin);
    expectNothingTakenInTheSection(counts, calls);
    EXPECT_EQ(static_cast<PMidiEffect*>(tuner)->getLostEventCount(), 0);

    stopPlaying();
}

// Four tracks into "Loop 1" over two passes of the cycle, each with a timed effect in insert 1:
// the echo (its defaults) on channel 3, the auto-pan's "Sawtooth" on channel 4, the
// arpeggiator over a held chord on channel 5 and the micro tuner for hardware on channel 6.
// While the second pass plays, two keys come in on "Loop 2" to the echo's and the
// arpeggiator's tracks: the echo repeats each from its moment, the arpeggiator plays its
// pattern over the two. Every event is in its table, the tuning message goes before each
// tuned note, and the "Timer" thread, which plays the tracks and runs both effects' live
// sides, allocates, frees, locks and waits for nothing.
TEST_F(MidiPlayedTest, FourTimedEffectsAndLiveKeysPlayTogetherOnTheTimerThread)
{
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    std::vector<PMidiChannel*> strips;
    for (int32_t t = 0; t < 4; ++t)
        strips.push_back(addTrack(3 + t, first));
    for (const auto& [t, name] : {std::pair<int32_t, const char*>{0, "MidiEcho"},
                                  {1, "AutoPan"},
                                  {2, "Dorvik 5"},
                                  {3, "Micro Tuner"}})
        ASSERT_TRUE(strips[size_t(t)]->setEffect(true, 1, name)) << name;
    strips[1]->getInsert(1)->getParameterTag("type4")->changeValue(1); // "Sawtooth"
    // The live arpeggio waits for both keys, which arrive apart; the chord comes at once.
    strips[2]->getInsert(1)->getParameterTag("ArpeggiatorThreshhold")->changeValue(2);
    tuneForHardware(*strips[3]->getInsert(1));
    for (PMidiChannel* strip : strips)
        strip->getInsertOnValue(1).changeValue(1);
    addNote(tracks[0], 1.0, 1.25, 60);
    for (int32_t pitch : {60, 64, 67})
        addNote(tracks[2], 1.0, 1.25, pitch, 0.5);
    addNote(tracks[3], 1.0, 1.5, 64); // at 2.5 s: tick 2400

    PPort* keys = driver->findOutput("Loop 2");
    ASSERT_NE(keys, nullptr);
    for (size_t t : {size_t(0), size_t(2)}) {
        MMidiTrack* track = tracks[t]->getMidiTrack();
        track->setMonitor(true);
        track->getInputPort()->disconnectAll();
        keys->connect(track->getInputPort());
    }
    // Keys far above what the tracks play, so that their echoes and arpeggio stand apart, and
    // apart from each other's repeats.
    constexpr uint8_t kLiveKeys[] = {96, 103};
    const auto waitForPlayTime = [](double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (gTransport().getPlayTimeSeconds() < seconds && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    // When each key went in, on the clock the ports stamp by.
    double injected[2] = {};
    const auto playKeys = [&] {
        // After the wrap into the second pass, up before the next: the live side plays them.
        waitForPlayTime(3.3);
        for (size_t i = 0; i < std::size(kLiveKeys); ++i) {
            const uint8_t down[] = {0x90, kLiveKeys[i], 100};
            injected[i] = double(TMonotonicClock::current().nanoseconds()) / 1e9;
            ASSERT_TRUE(backend.inject(ports[1].source, 0, down, 3));
            waitForPlayTime(gTransport().getPlayTimeSeconds() + 0.06);
        }
        waitForPlayTime(gTransport().getPlayTimeSeconds() + 0.49);
        for (uint8_t key : kLiveKeys) {
            const uint8_t up[] = {0x80, key, 0};
            ASSERT_TRUE(backend.inject(ports[1].source, 0, up, 3));
        }
    };

    double origin = 0.0;
    RealTimeCounts counts;
    InterposedCounts calls;
    ASSERT_NO_FATAL_FAILURE(playTwoPasses(origin, counts, calls, playKeys));

    const auto isLive = [](const Received& r) { return (r.status & 0xE0) == 0x80 && r.key >= 84; };
    std::vector<Received> played;
    for (const Received& r : received(0, 0.0, 4.0, origin))
        if (!isLive(r))
            played.push_back(r);
    std::vector<Received> wanted;
    wantEcho(wanted, 3);
    wantSawtooth(wanted, 4);
    wantArpeggio(wanted, 5);
    wantTunedNote(wanted, 6, 1.5);
    expectTable(played, wanted, 0.001);
    expectTuningsBeforeNotes(0x96, 1.5, origin);

    // The live notes, timed from the first of each effect's own.
    std::vector<Received> echoed;
    std::vector<Received> arpeggio;
    for (const midi::Capture& capture : backend.captured(ports[0].destination)) {
        if (capture.bytes.size() != 3)
            continue;
        const Received r{double(capture.timeStamp ? capture.timeStamp : capture.deliveryTime) / 1e9, capture.bytes[0],
                         capture.bytes[1], capture.bytes[2]};
        if (isLive(r))
            ((r.status & 0x0F) == 3 ? echoed : arpeggio).push_back(r);
    }
    // Each key passes and is repeated five times from its moment, 120 ticks apart: the first
    // repeat on the tick after the key's, which the clock's mapping to the ports' stamps places
    // up to a few milliseconds before the key came (a loaded machine may hand the key on late,
    // so up to 100 ms after), the others on from it.
    std::vector<Received> wantedEchoes;
    for (size_t i = 0; i < std::size(kLiveKeys); ++i) {
        const uint8_t key = kLiveKeys[i];
        const auto own = std::find_if(echoed.begin(), echoed.end(),
                                      [&](const Received& r) { return r.status == 0x93 && r.key == key; });
        ASSERT_NE(own, echoed.end()) << "the key " << int(key) << " passed the echo";
        wantedEchoes.push_back(*own);
        const auto first = std::find_if(echoed.begin(), echoed.end(),
                                        [&](const Received& r) { return r.status == 0x93 && r.key == key - 1; });
        ASSERT_NE(first, echoed.end()) << "the key " << int(key) << " was not repeated";
        EXPECT_GE(first->time, injected[i] - 0.005) << "a repeat " << (injected[i] - first->time) * 1000.0 << " ms before its key";
        EXPECT_LE(first->time, injected[i] + 0.100);
        for (int32_t r = 0; r < 5; ++r) {
            const double at = first->time + 0.125 * r;
            wantedEchoes.push_back({at, 0x93, uint8_t(key - 1 - r), uint8_t(96 - 4 * r)});
            wantedEchoes.push_back({at + 0.125, 0x83, uint8_t(key - 1 - r), 0});
        }
    }
    // The key-ups pass as they came.
    for (uint8_t key : kLiveKeys) {
        const auto up = std::find_if(echoed.begin(), echoed.end(),
                                     [&](const Received& r) { return r.status == 0x83 && r.key == key; });
        ASSERT_NE(up, echoed.end()) << "the key-up of " << int(key) << " passed the echo";
        wantedEchoes.push_back(*up);
    }
    expectTable(echoed, wantedEchoes, 0.0015);
    ASSERT_FALSE(arpeggio.empty()) << "nothing arpeggiated live";
    const double start = arpeggio.front().time;
    std::vector<Received> early;
    for (const Received& r : arpeggio)
        if (r.time < start + 0.45)
            early.push_back(r);
    std::vector<Received> wantedSteps;
    const uint8_t pitches[] = {115, 103, 108, 96};
    for (int32_t r = 0; r < 4; ++r) {
        wantedSteps.push_back({start + 0.125 * r, 0x95, pitches[r], 100});
        if (r < 3)
            wantedSteps.push_back({start + 0.125 * (r + 1), 0x85, pitches[r], 0});
    }
    expectTable(early, wantedSteps, 0.0025);
    EXPECT_LT(arpeggio.back().time, start + 1.0) << "the key-ups stopped the arpeggio";

    expectNothingTakenInTheSection(counts, calls);
    for (PMidiChannel* strip : strips)
        EXPECT_EQ(static_cast<PMidiEffect*>(strip->getInsert(1))->getLostEventCount(), 0);
    for (size_t t : {size_t(0), size_t(2)})
        keys->disconnect(tracks[t]->getMidiTrack()->getInputPort());

    stopPlaying();
}

// A key played on "Loop 2" while the transport stands goes through the first track's
// monitor to its echo, whose stop timer plays the repeats from the note's moment on, a
// repeat every 120 ticks (0.125 s) and not on the start grid.
TEST_F(MidiPlayedTest, ALiveKeyWhileStoppedIsEchoedFromTheStopTimer)
{
    PPort* keys = driver->findOutput("Loop 2");
    ASSERT_NE(keys, nullptr);
    MMidiTrack* track = addEchoTrackPlayedBy(keys);
    ASSERT_TRUE(gTransport().startClock());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint8_t note[] = {0x90, 60, 100};
    ASSERT_TRUE(backend.inject(ports[1].source, 0, note, 3));
    // The key and its five repeats with their note-offs (the last sent about 0.75 s on).
    const auto messages = [&] {
        size_t n = 0;
        for (const midi::Capture& capture : backend.captured(ports[0].destination))
            n += capture.bytes.size() == 3 ? 1 : 0;
        return n;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (messages() < 11 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<Received> got;
    double played = -1.0;
    for (const midi::Capture& capture : backend.captured(ports[0].destination)) {
        if (capture.bytes.size() != 3)
            continue;
        // Sent at once ("now") or stamped: when it is due.
        const double at = double(capture.timeStamp ? capture.timeStamp : capture.deliveryTime) / 1e9;
        const bool key = capture.bytes[0] == 0x93 && capture.bytes[1] == 60;
        // The key goes through at once; what the stop timer sends carries the time it is
        // due, so that a late timer step does not make it late.
        if (!key) {
            EXPECT_NE(capture.timeStamp, 0u) << int(capture.bytes[0]) << " " << int(capture.bytes[1]);
        }
        if (played < 0.0 && key)
            played = at;
        got.push_back({at, capture.bytes[0], capture.bytes[1], capture.bytes[2]});
    }
    ASSERT_GE(played, 0.0) << "the key itself passed through";
    std::vector<Received> wanted = {{played, 0x93, 60, 100}};
    for (int32_t r = 0; r < 5; ++r) {
        const double at = played + 0.125 * r;
        wanted.push_back({at, 0x93, uint8_t(59 - r), uint8_t(96 - 4 * r)});
        wanted.push_back({at + 0.125, 0x83, uint8_t(59 - r), 0});
    }
    // A repeat counts from the clock's time as the key came (not the stop timer's last step,
    // up to a timer period before it), the table from the key as it left the thru path.
    expectTable(got, wanted, 0.001);
    keys->disconnect(track->getInputPort());
    gTransport().stopClock();
}

// With the MIDI output 30 ms late, as a server reports it, a live key passed through is heard
// 30 ms after it went; its echo keeps its distance from the key as heard, played while the
// transport stands (from the key's moment) and while it runs (on the start grid, a tick or
// less after the key), not from the key's moment on the grid 30 ms sooner.
TEST_F(MidiPlayedTest, ALiveKeysEchoKeepsItsDistanceFromTheKeyHeardOneOutputLatencyLate)
{
    constexpr double kLatency = 0.03;
    backend.setOutputLatency(uint64_t(kLatency * 1e9));
    midi::deliverNotifications(); // the driver reads it on the main thread
    ASSERT_DOUBLE_EQ(POSXMidi::getOutputLatency(), kLatency);
    PPort* keys = driver->findOutput("Loop 2");
    ASSERT_NE(keys, nullptr);
    MMidiTrack* track = addEchoTrackPlayedBy(keys);

    // When the key passed through is heard (it goes at once), then when each of its five
    // repeats is to be: its stamp; and how much later than that each was heard.
    std::vector<double> late;
    const auto heardOf = [&](uint8_t key, std::vector<double>& heard) {
        heard.assign(6, -1.0);
        late.assign(6, 0.0);
        for (const midi::Capture& capture : backend.captured(ports[0].destination))
            if (capture.bytes.size() == 3 && capture.bytes[0] == 0x93 && capture.bytes[1] <= key &&
                capture.bytes[1] + 5 >= key && heard[size_t(key - capture.bytes[1])] < 0.0) {
                const size_t k = size_t(key - capture.bytes[1]);
                heard[k] = double(k == 0 ? capture.dueTime : capture.timeStamp) / 1e9;
                late[k] = double(capture.dueTime) / 1e9 - heard[k];
            }
        return std::none_of(heard.begin(), heard.end(), [](double t) { return t < 0.0; });
    };
    // The repeats after the first leave the effect ahead; none reaches the port too late for
    // its stamp (the first goes at the effect's next step, at most a step late).
    const auto expectInTime = [&](const char* how) {
        for (size_t r = 1; r < 5; ++r)
            EXPECT_LE(late[r + 1], 0.005) << how << ", repeat " << r << " heard " << late[r + 1] * 1000.0 << " ms late";
    };
    const auto play = [&](uint8_t key, std::vector<double>& heard) {
        const uint8_t down[] = {0x90, key, 100};
        ASSERT_TRUE(backend.inject(ports[1].source, 0, down, 3));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!heardOf(key, heard) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(heardOf(key, heard)) << "the key " << int(key) << " and its five repeats";
        const uint8_t up[] = {0x80, key, 0};
        ASSERT_TRUE(backend.inject(ports[1].source, 0, up, 3));
    };

    ASSERT_TRUE(gTransport().startClock());
    std::vector<double> stopped;
    ASSERT_NO_FATAL_FAILURE(play(60, stopped));
    // Stopped: from the key's moment, the thru path's moment to within the table's millisecond.
    for (size_t r = 0; r < 5; ++r)
        EXPECT_NEAR(stopped[r + 1] - stopped[0], 0.125 * double(r), 0.001) << "stopped, repeat " << r;
    expectInTime("stopped");

    ASSERT_NO_FATAL_FAILURE(startAt(1.0));
    std::vector<double> running;
    ASSERT_NO_FATAL_FAILURE(play(96, running));
    // Running: each a tick or less after the key's moment plus 125 ms each, with the slack of
    // the transport's mapping onto the ports' clock that the four-effect test allows.
    for (size_t r = 0; r < 5; ++r) {
        const double after = running[r + 1] - running[0] - 0.125 * double(r);
        EXPECT_GE(after, -0.005) << "running, repeat " << r << ": " << after * 1000.0 << " ms off";
        EXPECT_LE(after, 1.0 / 960.0 + 0.005) << "running, repeat " << r << ": " << after * 1000.0 << " ms off";
    }
    expectInTime("running");
    keys->disconnect(track->getInputPort());
    stopPlaying();
}

// Keys played on "Loop 2" into the first track, monitored to "Loop 1", pass its input
// transformer on the MIDI input thread: module 1 transposes notes up an octave, their
// note-offs with them (still note-offs), module 2 filters controllers; a module switched
// off changes nothing.
TEST_F(MidiPlayedTest, TheInputTransformerChangesAndFiltersLiveKeysOnTheInputThread)
{
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    addTrack(3, first);
    MMidiTrack* track = tracks[0]->getMidiTrack();
    track->setMonitor(true);
    ASSERT_NO_FATAL_FAILURE(transposeNotesAndFilterControllers(*track));
    PPort* keys = driver->findOutput("Loop 2");
    ASSERT_NE(keys, nullptr);
    track->getInputPort()->disconnectAll();
    keys->connect(track->getInputPort());
    ASSERT_TRUE(gTransport().startClock());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::vector<uint8_t>> played = {{0x90, 60, 100}, {0xB0, 7, 90}, {0x80, 60, 64}, {0x90, 62, 0}};
    for (const std::vector<uint8_t>& bytes : played) {
        ASSERT_TRUE(backend.inject(ports[1].source, 0, bytes.data(), 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // What reached the port, waited for until the three are there (or 10 s went by), then
    // for a little longer, so that a controller that slipped through would show.
    std::vector<std::vector<uint8_t>> got;
    const auto collect = [&] {
        got.clear();
        for (const midi::Capture& capture : backend.captured(ports[0].destination))
            if (capture.bytes.size() == 3)
                got.push_back(capture.bytes);
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (collect(); got.size() < 3 && std::chrono::steady_clock::now() < until; collect())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    collect();
    // A matched note-on of velocity 0 leaves as the note-off it stands for, transposed.
    const std::vector<std::vector<uint8_t>> wanted = {{0x93, 72, 100}, {0x83, 72, 64}, {0x83, 74, 0}};
    EXPECT_EQ(got, wanted);
    keys->disconnect(track->getInputPort());
    gTransport().stopClock();
}

// The transport device as recording asks it: a Normal take, nothing else.
class NormalTakes final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(gSecondsDomain, 0.0); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(gSecondsDomain, 0.0); }
    TTime getPostrollTime() override { return TTime(gSecondsDomain, 0.0); }
    int32_t getRecordMode() override { return 0; }
    int32_t getCycleRecordMode() override { return 0; }
};

// Stands in front of a track's input: what the track does with an event on the MIDI input
// thread (its transformer, filters, queue and thru) runs inside a real-time section.
class InputEntry : public PMidiInput {
public:
    explicit InputEntry(PPort* input) : PMidiInput(nullptr, "Input Entry"), input_(input) {}
    intptr_t receiveEvent(CmObject* event) override
    {
        const RealTimeSection section;
        return input_->receiveEvent(event);
    }

private:
    PPort* input_;
};

// Keys played on "Loop 2" into a recording track while the transport runs: the take holds
// what the input transformer made of them (notes an octave up, each closed by its own
// transposed note-off, 0x80 or a note-on of velocity 0 alike; no controller), and the MIDI input
// thread allocated, freed, locked and waited for nothing on the way to the take's queue and
// through the thru path to the channel.
TEST_F(MidiPlayedTest, ARecordingTrackRecordsWhatItsInputTransformerMadeOfTheKeys)
{
    ASSERT_TRUE(realTimeGuardCounts()) << "the guard must see what it counts";
    ASSERT_TRUE(interposerCounts()) << "the interposer must see what it counts";
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    addTrack(3, first);
    MMidiTrack* track = tracks[0]->getMidiTrack();
    ASSERT_NO_FATAL_FAILURE(transposeNotesAndFilterControllers(*track));
    MMidiRecorder::install();
    NormalTakes takes;
    MTransportDeviceHook* previousDevice = MModelServices::instance().transportDevice;
    MModelServices::instance().transportDevice = &takes;
    struct Restore {
        MTransportDeviceHook* device;
        ~Restore()
        {
            MModelServices::instance().transportDevice = device;
            MMidiTrack::setRecorder(nullptr);
        }
    } restore{previousDevice};
    PPort* keys = driver->findOutput("Loop 2");
    ASSERT_NE(keys, nullptr);
    track->getInputPort()->disconnectAll();
    auto* entry = new InputEntry(track->getInputPort());
    probes.push_back(entry);
    keys->connect(entry);

    ASSERT_TRUE(gTransport().startClock());
    gTransport().locate(TTime(gSecondsDomain, 1.0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto waitFor = [&](auto done) {
        FMessage idle(static_cast<uint32_t>(MMidiTrack::kIdleMessage));
        while (!done() && std::chrono::steady_clock::now() < until) {
            track->handleMessage(&idle);
            std::this_thread::yield();
        }
        return done();
    };
    ASSERT_TRUE(waitFor([] { return gTransport().getPlayState() == TGTransport::kLocated; }));
    gTransport().start();
    ASSERT_TRUE(waitFor([] { return gTransport().getPlayState() == TGTransport::kRunning; }));
    track->setRecordEnable(true);
    ASSERT_EQ(track->punchIn(gTransport().getPlayTimeSeconds()), 1);
    MMidiPartEvent* take = track->getRecordPart();
    ASSERT_NE(take, nullptr);
    const auto notesIn = [&] {
        std::vector<std::pair<int32_t, int32_t>> notes; // key, velocity
        int32_t others = 0;
        for (int32_t i = 0; i < take->getNode()->getEventCount(); ++i) {
            if (auto* note = dynamic_cast<MMidiNote*>(take->getNode()->getEvent(i)))
                notes.emplace_back(note->getKey(), note->getData2());
            else
                ++others;
        }
        return std::make_pair(notes, others);
    };

    resetRealTimeCounts();
    resetInterposedCounts();
    const std::vector<std::vector<uint8_t>> played = {
        {0x90, 60, 100}, {0xB0, 7, 90}, {0x90, 64, 80}, {0x80, 60, 64}, {0x90, 64, 0}};
    for (const std::vector<uint8_t>& bytes : played)
        ASSERT_TRUE(backend.inject(ports[1].source, 0, bytes.data(), 3));
    // Both notes in and closed, then a few more idle passes, so that a controller that
    // slipped through would show.
    ASSERT_TRUE(waitFor([&] {
        return notesIn().first.size() == 2 && track->getRecordState().pendingNotes.empty() &&
               track->getInputQueueCount() == 0;
    })) << "the take holds " << notesIn().first.size() << " notes";
    const RealTimeCounts counts = realTimeCounts();
    const InterposedCounts calls = interposedCounts();
    for (int32_t pass = 0; pass < 20; ++pass) {
        FMessage idle(static_cast<uint32_t>(MMidiTrack::kIdleMessage));
        track->handleMessage(&idle);
    }
    const auto [notes, others] = notesIn();
    using Note = std::pair<int32_t, int32_t>;
    EXPECT_EQ(notes, (std::vector<Note>{{72, 100}, {76, 80}}));
    EXPECT_EQ(others, 0) << "the filtered controller was recorded";
    EXPECT_EQ(track->getDroppedInputCount(), 0);
    expectNothingTakenInTheSection(counts, calls);
    track->punchOut(gTransport().getPlayTimeSeconds());
    track->setRecordEnable(false);
    keys->disconnect(entry);
    stopPlaying();
}

// Two keys played on "Loop 2" while the transport stands reach the arpeggiator through the
// first track's monitor; once both are held (its threshold) its stop timer plays the pattern
// 4 2 3 1 over them a 16th (0.125 s) apart from that moment, the keys themselves swallowed,
// until their key-ups stop it.
TEST_F(MidiPlayedTest, LiveKeysWhileStoppedArpeggiateFromTheStopTimer)
{
    auto* first = new ChainExit(sockets[0]);
    probes.push_back(first);
    PMidiChannel* strip = addTrack(3, first);
    ASSERT_TRUE(strip->setEffect(true, 1, "Dorvik 5"));
    // The arpeggio waits for both keys, set as a control sets it (through the owner): the
    // keys arrive a few stop-timer steps apart below.
    auto* arpeggiator = dynamic_cast<PMidiArpeggiator*>(strip->getInsert(1));
    ASSERT_NE(arpeggiator, nullptr);
    UValue* threshold = arpeggiator->getParameterTag("ArpeggiatorThreshhold");
    ASSERT_NE(threshold, nullptr);
    threshold->changeValue(2);
    strip->getInsertOnValue(1).changeValue(1);
    MMidiTrack* track = tracks[0]->getMidiTrack();
    track->setMonitor(true);
    PPort* keys = driver->findOutput("Loop 2");
    ASSERT_NE(keys, nullptr);
    track->getInputPort()->disconnectAll();
    keys->connect(track->getInputPort());
    ASSERT_TRUE(gTransport().startClock());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (uint8_t key : {uint8_t(60), uint8_t(64)}) {
        const uint8_t down[] = {0x90, key, 100};
        ASSERT_TRUE(backend.inject(ports[1].source, 0, down, 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(490));
    for (uint8_t key : {uint8_t(60), uint8_t(64)}) {
        const uint8_t up[] = {0x80, key, 0};
        ASSERT_TRUE(backend.inject(ports[1].source, 0, up, 3));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::vector<Received> got;
    double start = -1.0;
    double lastOn = -1.0;
    for (const midi::Capture& capture : backend.captured(ports[0].destination)) {
        if (capture.bytes.size() != 3)
            continue;
        const double at = double(capture.timeStamp ? capture.timeStamp : capture.deliveryTime) / 1e9;
        // Every step the stop timer sends carries the time it is due.
        EXPECT_NE(capture.timeStamp, 0u) << int(capture.bytes[0]) << " " << int(capture.bytes[1]);
        if (start < 0.0)
            start = at;
        if (capture.bytes[0] == 0x93)
            lastOn = at;
        got.push_back({at, capture.bytes[0], capture.bytes[1], capture.bytes[2]});
    }
    ASSERT_GE(start, 0.0) << "nothing arpeggiated";
    // The first four steps and the offs that fall before the fourth's; no key came through.
    std::vector<Received> early;
    for (const Received& r : got)
        if (r.time < start + 0.45)
            early.push_back(r);
    std::vector<Received> wanted;
    const uint8_t pitches[] = {76, 64, 72, 60};
    for (int32_t r = 0; r < 4; ++r) {
        wanted.push_back({start + 0.125 * r, 0x93, pitches[r], 100});
        if (r < 3)
            wanted.push_back({start + 0.125 * (r + 1), 0x83, pitches[r], 0});
    }
    // A step is the keys' tick, whole: up to a tick (about 1 ms) off.
    expectTable(early, wanted, 0.0025);
    EXPECT_LT(lastOn, start + 0.8) << "the key-ups stopped the arpeggio";
    keys->disconnect(track->getInputPort());
    gTransport().stopClock();
}

// A JACK client whose one MIDI output plays a message at the start of its next period: a
// keyboard on the server.
class JackKeys {
public:
    explicit JackKeys(const audio::testing::JackTestServer& server) : client_(server.openClient("keys"))
    {
        if (!client_)
            return;
        port_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackKeys::process, this);
        jack_activate(client_);
    }
    ~JackKeys()
    {
        if (client_)
            ::lumetra::audio::testing::closeTestClient(client_);
    }
    JackKeys(const JackKeys&) = delete;
    JackKeys& operator=(const JackKeys&) = delete;
    bool ok() const { return client_ && port_; }
    void play(uint8_t status, uint8_t key, uint8_t velocity)
    {
        pending_.store(0x1000000u | uint32_t(status) << 16 | uint32_t(key) << 8 | velocity, std::memory_order_release);
    }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackKeys*>(arg);
        void* buffer = jack_port_get_buffer(self->port_, frames);
        jack_midi_clear_buffer(buffer);
        if (const uint32_t message = self->pending_.exchange(0, std::memory_order_acq_rel)) {
            const uint8_t bytes[] = {uint8_t(message >> 16), uint8_t(message >> 8), uint8_t(message)};
            jack_midi_event_write(buffer, 0, bytes, 3);
        }
        return 0;
    }
    jack_client_t* client_;
    jack_port_t* port_ = nullptr;
    std::atomic<uint32_t> pending_{0};
};

// The fixture on a JACK server of the test's own (dummy driver): "synth", a synthesizer with
// three periods of latency of its own, which the server reports for the driver's output, and
// "keys", a keyboard the driver hears as a source.
class MidiPlayedJackTest : public MidiPlayedTest {
protected:
    static constexpr jack_nframes_t kPeriod = 256;
    static constexpr double kRate = 48000.0;
    static constexpr jack_nframes_t kLatency = 3 * kPeriod;
    void SetUp() override
    {
        LUMETRA_NEED_JACK(server);
        synth = std::make_unique<midi::testing::JackMidiListener>(server, "synth", kLatency);
        keys = std::make_unique<JackKeys>(server);
        ASSERT_TRUE(synth->ok());
        ASSERT_TRUE(keys->ok());
        jack = std::make_unique<midi::JackMidi>(server.name());
        midi::installBackend(jack.get());
        const midi::EndpointRef toSynth = midi::findDestination(synth->portName());
        ASSERT_NE(toSynth, 0u);
        ASSERT_NO_FATAL_FAILURE(openStudioOn(*jack, {toSynth, toSynth}));
    }
    void TearDown() override
    {
        MidiPlayedTest::TearDown(); // the driver leaves the server first
        jack.reset();
    }
    // The driver's socket of the through port's output.
    PPort* keysSource() const
    {
        for (int32_t i = 0; i < driver->getNumOutputs(); ++i)
            if (auto* socket = dynamic_cast<POSXMidiInSocket*>(driver->getOutput(i))) {
                std::string name;
                if (midi::getStringProperty(socket->getEndpoint(), midi::Property::name, &name) == midi::kStatusOk &&
                    name.find("keys") != std::string::npos)
                    return socket;
            }
        return nullptr;
    }
    static void sendNow(PPort* socket, std::initializer_list<uint8_t> bytes)
    {
        auto* out = static_cast<POSXMidiOutSocket*>(socket);
        const uint8_t* b = bytes.begin();
        auto* event = new PMidiEvent(b[0], b[1], b[2]);
        event->setTime(0.0);
        std::lock_guard<FLock> hold(out->getQueueLock());
        out->sendNow(event);
        event->release();
    }

    audio::testing::JackTestServer server{kPeriod};
    std::unique_ptr<midi::testing::JackMidiListener> synth;
    std::unique_ptr<JackKeys> keys;
    std::unique_ptr<midi::JackMidi> jack;
};

// A key played through "keys" while the transport runs is passed through to the synthesizer at
// once and so reaches it at the next period; its echo's repeats reach it 125 ms apart from the
// key as it reached it, not one latency (16 ms) sooner, which the server reports for the
// synthesizer and the driver learns.
TEST_F(MidiPlayedJackTest, ALiveKeysEchoReachesTheSynthesizerAtItsDistanceFromTheKey)
{
    PPort* source = keysSource();
    ASSERT_NE(source, nullptr);
    // A send connects the driver's port to the synthesizer: the server then reports its
    // latency for it.
    sendNow(sockets[0], {0x83, 0, 0});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (POSXMidi::getOutputLatency() != kLatency / kRate && std::chrono::steady_clock::now() < until) {
        midi::deliverNotifications();
        std::this_thread::yield();
    }
    ASSERT_DOUBLE_EQ(POSXMidi::getOutputLatency(), kLatency / kRate);
    // The server's frame clock settles over its first second.
    while (synth->periods() < uint64_t(kRate / kPeriod) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();

    MMidiTrack* track = addEchoTrackPlayedBy(source);
    ASSERT_TRUE(gTransport().startClock());
    ASSERT_NO_FATAL_FAILURE(startAt(1.0));

    // The frames at which the key and its repeats reached the synthesizer (-1: not yet).
    const auto framesOf = [&](uint8_t key) {
        std::vector<int64_t> frames(6, -1);
        for (const midi::testing::JackMidiListener::Event& e : synth->events())
            if (e.size == 3 && e.bytes[0] == 0x93 && e.bytes[1] <= key && e.bytes[1] + 5 >= key &&
                frames[size_t(key - e.bytes[1])] < 0)
                frames[size_t(key - e.bytes[1])] = e.frame;
        return frames;
    };
    const auto complete = [](const std::vector<int64_t>& frames) {
        return std::none_of(frames.begin(), frames.end(), [](int64_t f) { return f < 0; });
    };
    // A key whose trip a break of the server's timing moved is played again.
    bool clean = false;
    for (const uint8_t key : {uint8_t(100), uint8_t(90), uint8_t(80)}) {
        if (clean)
            break;
        SCOPED_TRACE(::testing::Message() << "key " << int(key));
        keys->play(0x90, key, 100);
        while (!complete(framesOf(key)) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<int64_t> frames = framesOf(key);
        ASSERT_TRUE(complete(frames)) << "the key and its five repeats reached the synthesizer";
        keys->play(0x80, key, 0);
        const std::vector<jack_nframes_t> breaks = synth->breaks();
        clean = std::none_of(breaks.begin(), breaks.end(), [&](jack_nframes_t at) {
            return int32_t(at - jack_nframes_t(frames[0])) >= -int32_t(kPeriod) &&
                   int32_t(at - jack_nframes_t(frames[5])) <= 0;
        });
        if (!clean)
            continue;
        // The key went through at once and out at the next period; each repeat after the
        // first (which leaves at the echo's next step) reaches it 125 ms on from the key's
        // moment, on the start grid a tick or less after it: up to a period before the key's
        // own frame, with the slack of the transport's mapping onto the server's frames.
        constexpr double kSlack = 0.005 * kRate;
        for (size_t r = 1; r < 5; ++r) {
            const double off = double(int32_t(jack_nframes_t(frames[r + 1]) - jack_nframes_t(frames[0]))) -
                               0.125 * double(r) * kRate;
            EXPECT_GE(off, -double(kPeriod) - kSlack) << "repeat " << r << " " << off << " frames off";
            EXPECT_LE(off, kRate / 960.0 + kSlack) << "repeat " << r << " " << off << " frames off";
        }
    }
    EXPECT_TRUE(clean) << "the server's timing broke during every key";
    source->disconnect(track->getInputPort());
    stopPlaying();
}

}} // namespace
} // namespace lumetra::test
