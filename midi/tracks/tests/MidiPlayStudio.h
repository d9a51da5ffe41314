#pragma once
// A studio that plays MIDI tracks in real time on the transport's own "Timer" thread: the
// system's clock, the virtual MIDI backend with two loopback ports behind the studio's MIDI
// driver, the MIDI player and a song as the play context. The transport is located, started
// and stopped on conditions, and what reached a port is read back by its stamps, which the
// transport's clock gives.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ios>
#include <thread>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MidiChaseTable.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/MidiServices.h"
#include "platform/midi/VirtualMidi.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TTime.h"

namespace lumetra::test {

// One message a port received: seconds after the pass's origin, and its three bytes.
struct Received {
    double time;
    uint8_t status;
    uint8_t key;
    uint8_t velocity;
};

// How much sooner than its end the MIDI player ends a note, in seconds (at 120 quarters a
// minute).
constexpr double kNoteEndsEarly = 2.0 / 480.0;

class MidiPlayStudio {
public:
    // The studio with its driver over two loopback ports ("Loop 1", "Loop 2"), the MIDI
    // setup, mixer and chase table empty, the player, and a song of 600 s to play.
    void openStudio()
    {
        ports[0] = backend.addLoopback();
        ports[1] = backend.addLoopback();
        ASSERT_TRUE(backend.startThreads());
        ASSERT_NO_FATAL_FAILURE(openStudioOn(backend, {ports[0].destination, ports[1].destination}));
        ASSERT_EQ(sockets[0], driver->findInput("Loop 1"));
    }
    // The same on another MIDI backend (a JACK server's), with the driver's sockets of the
    // two destinations.
    void openStudioOn(midi::Backend& midi, const std::array<midi::EndpointRef, 2>& destinations)
    {
        TMonotonicClock::install(nullptr); // the system's clock
        TGTransport::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        FDefaultPool::resetForTesting();
        midi::installBackend(&midi);
        PStudio::resetGlobal();
        studio = new PStudio();
        driver = new POSXMidi();
        studio->addDevice(driver, PDeviceDescription::kFixed);
        studio->activate();
        for (int32_t i = 0; i < driver->getNumInputs(); ++i)
            if (auto* socket = dynamic_cast<POSXMidiOutSocket*>(driver->getInput(i)))
                for (size_t k = 0; k < destinations.size(); ++k)
                    if (socket->getEndpoint() == destinations[k])
                        sockets[k] = socket;
        ASSERT_NE(sockets[0], nullptr);
        ASSERT_NE(sockets[1], nullptr);
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        MidiChaseTable::get().clear();
        MProject::resetForTesting();
        MMidiPlayer::createInstance();
        auto* song = new MRoot(nullptr, "Song");
        song->setFlag(MRoot::kUnattached, false);
        song->setLength(600.0);
        play(song);
        song->release();
    }
    // The song the transport plays from now on; the studio holds it.
    void play(MRoot* song)
    {
        song->retain();
        if (root)
            root->release();
        root = song;
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
    }
    // The transport's clock stopped, the song released, the player, MIDI mixer and setup
    // ended. The tracks are deactivated before.
    void closeSong()
    {
        gTransport().stopClock();
        MProject::resetForTesting();
        if (root)
            root->release();
        root = nullptr;
        MMidiPlayer::destroyInstance();
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
    }
    // The studio and the backend gone, the defaults, alerts and transport put back.
    void closeStudio()
    {
        studio->deactivate();
        studio->clear();
        delete studio;
        studio = nullptr;
        backend.reset();
        midi::installBackend(nullptr);
        FDefaultPool::resetForTesting();
        dialogs::setAlertBackend(nullptr);
        TGTransport::resetForTesting();
    }

    // Waits for the transport's state, at most 30 s; whether it came.
    static bool waitForPlayState(int32_t state)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (gTransport().getPlayState() != state && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return gTransport().getPlayState() == state;
    }
    // Locates the running clock's transport to `from` (seconds) and waits for it.
    static void locate(double from)
    {
        gTransport().locate(TTime(gSecondsDomain, from));
        ASSERT_TRUE(waitForPlayState(TGTransport::kLocated));
    }
    // Starts playing where the transport stands; the clock's seconds at which play time
    // `from` is heard, the origin of the stamps read back.
    static void start(double from, double& origin)
    {
        gTransport().start();
        ASSERT_TRUE(waitForPlayState(TGTransport::kRunning));
        origin = gTransport().toClockSeconds(from);
    }
    // Waits until the transport's play time reaches `seconds`, at most 30 s.
    static void playUntil(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (gTransport().getPlayTimeSeconds() < seconds && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(gTransport().getPlayTimeSeconds(), seconds) << "the transport stood still";
    }
    static void stopPlaying()
    {
        gTransport().stop();
        waitForPlayState(TGTransport::kStopped);
        gTransport().stopClock();
    }

    // What a port received, from `from` to `to` in seconds after `origin` (note-ons before
    // `to`, their note-offs up to it); three-byte messages only.
    std::vector<Received> received(size_t port, double from, double to, double origin) const
    {
        std::vector<Received> found;
        for (const midi::Capture& capture : backend.captured(ports[port].destination)) {
            if (capture.bytes.size() != 3)
                continue;
            const double at = double(capture.timeStamp) / 1e9 - origin;
            const bool noteOn = (capture.bytes[0] & 0xF0) == 0x90;
            if (at < from - 1e-5 || at > to + 1e-5 || (noteOn && at > to - 1e-5))
                continue;
            found.push_back({at, capture.bytes[0], capture.bytes[1], capture.bytes[2]});
        }
        return found;
    }
    // Each wanted event matches one received within `tolerance` seconds, and each received
    // one wanted.
    static void expectTable(const std::vector<Received>& got, const std::vector<Received>& wanted, double tolerance)
    {
        std::vector<bool> matched(got.size(), false);
        for (const Received& want : wanted) {
            bool found = false;
            for (size_t i = 0; i < got.size() && !found; ++i)
                if (!matched[i] && std::abs(got[i].time - want.time) <= tolerance && got[i].status == want.status &&
                    got[i].key == want.key && got[i].velocity == want.velocity)
                    matched[i] = found = true;
            EXPECT_TRUE(found) << std::hex << int(want.status) << " " << std::dec << int(want.key) << " "
                               << int(want.velocity) << " at " << want.time;
        }
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(matched[i]) << "not in the table: " << std::hex << int(got[i].status) << " " << std::dec
                                    << int(got[i].key) << " " << int(got[i].velocity) << " at " << got[i].time;
    }

    midi::VirtualMidi backend;
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    POSXMidi* driver = nullptr;
    midi::VirtualMidi::Loopback ports[2];
    PPort* sockets[2] = {};
    MRoot* root = nullptr;
};

} // namespace lumetra::test
