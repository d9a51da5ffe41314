// A note auditioned from the score, played through the real engine: the program's MIDI
// player, the track's channel, the virtual MIDI backend's port, and the transport's "Timer"
// thread dispatching the note-off the port queued. A part played by the engine while its
// score is built again and again sounds as written.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MidiChaseTable.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/PacketList.h"
#include "platform/midi/VirtualMidi.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScTimeMap.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"

namespace lumetra::test {
namespace {

// The virtual backend, noting the thread that sends each message (its status byte and the
// thread's name).
class ThreadNotingMidi : public midi::VirtualMidi {
public:
    struct Sent {
        uint8_t status;
        std::string thread;
    };
    midi::Status send(midi::PortRef port, midi::EndpointRef destination, const midi::PacketList& list) override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            midi::Packet packet;
            for (bool more = list.first(packet); more; more = list.next(packet))
                if (packet.length > 0)
                    sent_.push_back({packet.data[0], name});
        }
        return VirtualMidi::send(port, destination, list);
    }
    std::vector<Sent> sent() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return sent_;
    }
    void clearSent()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        sent_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<Sent> sent_;
};

class AuditionPlayed : public ScoreProject {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(nullptr); // the system's clock
        TGTransport::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        FDefaultPool::resetForTesting();
        midi::installBackend(&backend);
        PStudio::resetGlobal();
        studio = new PStudio();
        port = backend.addLoopback();
        ASSERT_TRUE(backend.startThreads());
        driver = new POSXMidi();
        studio->addDevice(driver, PDeviceDescription::kFixed);
        studio->activate();
        socket = driver->findInput("Loop 1");
        ASSERT_NE(socket, nullptr);
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        MidiChaseTable::get().clear();
        MProject::resetForTesting();
        MMidiPlayer::createInstance();
        ScoreProject::SetUp();
        auto* play = new MContext(root);
        MProject::instance().setPlayContext(play, root);
        play->release();
    }
    void TearDown() override
    {
        gTransport().stopClock();
        for (MMidiTrackEvent* track : tracks) {
            track->deactivate();
            track->getMidiTrack()->flushQueue();
        }
        ScoreProject::TearDown();
        MMidiPlayer::destroyInstance();
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
        studio->deactivate();
        studio->clear();
        delete studio;
        backend.reset();
        midi::installBackend(nullptr);
        FDefaultPool::resetForTesting();
        dialogs::setAlertBackend(nullptr);
        TGTransport::resetForTesting();
    }
    // A track playing on `channel` into "Loop 1".
    MMidiTrackEvent* addPlayingTrack(int32_t channel)
    {
        MMidiTrackEvent* track = addTrack("Audition");
        track->activate();
        tracks.push_back(track);
        MMidiTrack* midi = track->getMidiTrack();
        midi->setMidiChannel(channel);
        midi->setOutputDevice(socket);
        if (!midi->getChannel()->isRunning())
            midi->getChannel()->startEffects();
        return track;
    }
    // What "Loop 1" took, once `count` messages arrived or `wait` ran out; the test's own
    // thread only sleeps meanwhile.
    std::vector<midi::Capture> awaitCaptures(size_t count, std::chrono::milliseconds wait) const
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        std::vector<midi::Capture> got = backend.captured(port.destination);
        while (got.size() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            got = backend.captured(port.destination);
        }
        return got;
    }

    ThreadNotingMidi backend;
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    POSXMidi* driver = nullptr;
    midi::VirtualMidi::Loopback port;
    PPort* socket = nullptr;
    std::vector<MMidiTrackEvent*> tracks; // owned by the root
};

// With the transport stopped and its clock running, a clicked note sounds at once on the
// track's channel with its velocity, and the port's queued note-off is stamped the note's
// length (480 ticks: half a second) after it and sent by the "Timer" thread's dispatch
// while the test's thread only waits. A second audition of the same note sounds again; a
// controller sounds nothing.
TEST_F(AuditionPlayed, AClickedNoteReachesTheVirtualPortAndItsNoteOffFollowsAfterItsLength)
{
    MMidiTrackEvent* track = addPlayingTrack(5);
    MMidiPartEvent* part = addPart(track, 0, 4 * 1920);
    MEvent* event = addNote(part, 960, 480, 67);
    auto* controller = new MMidiController(7, 100);
    part->getNode()->addEvent(controller);
    MContext* frameOfPart = contextOf(track, part);
    open({frameOfPart});
    frame.playsNotes = true;
    Score score(&frame, context);
    score.init(0);
    ASSERT_TRUE(gTransport().startClock());

    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        backend.clearCaptures();
        backend.clearSent();
        ASSERT_TRUE(score.auditionNote(ScEventRef(event, frameOfPart)));
        const std::vector<midi::Capture> got = awaitCaptures(2, std::chrono::seconds(5));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{0x95, 67, 100})) << "a note on, on the track's channel";
        EXPECT_EQ(got[1].bytes, (std::vector<uint8_t>{0x85, 67, 64})) << "its note-off, with the release velocity";
        // The stamps as sent, and when the backend delivered each, on its own clock.
        EXPECT_NEAR(double(got[1].timeStamp - got[0].timeStamp) / 1e9, 0.5, 1e-6);
        EXPECT_GE(got[1].deliveryTime, got[1].timeStamp);
        EXPECT_NEAR(double(got[1].deliveryTime - got[0].deliveryTime) / 1e9, 0.5, 0.02);
        const std::vector<ThreadNotingMidi::Sent> sent = backend.sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].status, 0x85);
        EXPECT_EQ(sent[1].thread, "Timer") << "the note-off waits in the port's queue for the dispatch";
    }
    backend.clearCaptures();
    EXPECT_FALSE(score.auditionNote(ScEventRef(controller, frameOfPart)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(backend.captured(port.destination).empty()) << "nothing sounds for a controller";
}

// The part plays on the "Timer" thread while the test's thread builds its score from the
// start over and over: the port receives every note as written (the builder reads the events
// and changes none that sound), on the track's channel, at the stamps the ticks give (960 a
// second; each note-off 2/480 s early by the setup's length correction).
TEST_F(AuditionPlayed, APartPlaysAsWrittenWhileItsScoreIsBuiltOverAndOver)
{
    MMidiTrackEvent* track = addPlayingTrack(2);
    MMidiPartEvent* part = addPart(track, 0, 2 * 1920);
    struct Written {
        int32_t at, length;
        uint8_t pitch;
    };
    // A chord of three, four sixteenths, a triplet run, a note across the bar line.
    const Written written[] = {{0, 480, 60},   {0, 480, 64},   {0, 480, 67},    {480, 120, 72},
                               {600, 120, 74}, {720, 120, 76}, {840, 120, 77},  {960, 160, 79},
                               {1120, 160, 77}, {1280, 160, 76}, {1440, 960, 72}};
    for (const Written& w : written)
        addNote(part, w.at, w.length, w.pitch);
    open({contextOf(track, part)});
    FakeSignatures signatures({{0, 4, 4}});
    ASSERT_TRUE(gTransport().startClock());
    gTransport().locate(TTime(gSecondsDomain, 0.0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gTransport().getPlayState() != TGTransport::kLocated && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    backend.clearCaptures();
    gTransport().start();
    while (gTransport().getPlayState() != TGTransport::kRunning && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(gTransport().getPlayState(), TGTransport::kRunning);
    const double origin = gTransport().toClockSeconds(0.0);

    // Built while the part plays, until its last note has ended.
    int32_t builds = 0, ties = 0;
    do {
        auto* score = new Score(&frame, context);
        score->init(0);
        score->createStaves(score->shownStart);
        ScTimeMapSource source;
        source.signatures = &signatures;
        source.startTick = score->rangeStart;
        source.endTick = score->rangeEnd;
        score->barMap.rebuild(source);
        ScMeasureGrid::instance().reset();
        ScoreBuilder whole(score, score->firstStaff, score->shownStart, score->rangeEnd,
                           ScoreBuilder::kFromScoreStart | ScoreBuilder::kFullRebuild);
        EXPECT_TRUE(whole.build()) << "Score Error " << whole.errorCode;
        ties = 0;
        for (El* e = score->firstStaff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElNote) && (static_cast<Note*>(e)->noteFlags & Note::kTieForward))
                ++ties;
        score->release();
        ++builds;
    } while (gTransport().getPlayTimeSeconds() < 2.6 && std::chrono::steady_clock::now() < until);
    ASSERT_GE(gTransport().getPlayTimeSeconds(), 2.6) << "the transport stood still";
    EXPECT_GE(builds, 1);
    EXPECT_EQ(ties, 1) << "the note across the bar line is tied in the score";
    gTransport().stop();
    while (gTransport().getPlayState() != TGTransport::kStopped && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    struct Heard {
        double at;
        std::vector<uint8_t> bytes;
    };
    std::vector<Heard> wanted;
    for (const Written& w : written) {
        wanted.push_back({w.at / 960.0, {0x92, w.pitch, 100}});
        wanted.push_back({(w.at + w.length) / 960.0 - 2.0 / 480.0, {0x82, w.pitch, 64}});
    }
    std::vector<Heard> got;
    for (const midi::Capture& capture : backend.captured(port.destination))
        if (capture.bytes.size() == 3 && (capture.bytes[0] & 0xE0) == 0x80)
            got.push_back({double(capture.timeStamp) / 1e9 - origin, capture.bytes});
    auto byTimeAndBytes = [](const Heard& a, const Heard& b) {
        if (std::abs(a.at - b.at) > 1e-5)
            return a.at < b.at;
        return a.bytes < b.bytes;
    };
    std::sort(wanted.begin(), wanted.end(), byTimeAndBytes);
    std::sort(got.begin(), got.end(), byTimeAndBytes);
    ASSERT_EQ(got.size(), wanted.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].bytes, wanted[i].bytes);
        EXPECT_NEAR(got[i].at, wanted[i].at, 1e-5);
    }
}

} // namespace
} // namespace lumetra::test
