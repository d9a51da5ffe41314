// A drum-mapped MIDI track playing through "MIDI System" on the JACK MIDI backend into
// jack_midi_dump, all on a jackd of the test's own (dummy driver); skips without jackd.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/midi/POSXMidi.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MPlayer.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/tests/JackMidiDump.h"
#include "midi/tracks/PMidiMixerDevice.h"


namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using audio::testing::JackTestServer;
using midi::testing::MidiDump;

class DrumMapJackTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        MMidiTrack::setPlayer(&player);
        LUMETRA_NEED_JACK(server);
        backend = std::make_unique<midi::JackMidi>(server.name());
        midi::installBackend(backend.get());
    }
    void TearDown() override
    {
        if (track) {
            track->disconnect();
            track->flushQueue(); // the sent events hold the track
            track->release();
        }
        studio->deactivate();
        studio->clear();
        midi::installBackend(nullptr);
        backend.reset();
        MMidiTrack::setPlayer(nullptr);
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
        MidiIoTest::TearDown();
    }

    JackTestServer server;
    std::unique_ptr<midi::JackMidi> backend;
    MPlayer player;
    PDrumMap map{"GM Map"};
    MMidiTrack* track = nullptr;
};

TEST_F(DrumMapJackTest, NoteThirtySixThroughTheMapReachesJackMidiDumpAsNinetyNineTwentySix)
{
    const std::string reader = "drum-reader";
    MidiDump dump(server, reader);
    if (!dump.start()) {
        if (audio::testing::jackRequired())
            FAIL() << "jack_midi_dump could not be started: install jackd2";
        GTEST_SKIP() << "jack_midi_dump could not be started: install jackd2";
    }
    // Its input is a destination before "MIDI System" connects, so that a socket stands for it.
    // A client that a loaded server failed to open is opened again.
    const std::string input = reader + ":input";
    std::unique_ptr<jack_client_t, int (*)(jack_client_t*)> watcher(server.openClient("watcher"), &jack_client_close);
    ASSERT_NE(watcher, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int starts = 1;
    while (!jack_port_by_name(watcher.get(), input.c_str()) && std::chrono::steady_clock::now() < until) {
        if (dump.exited() && starts < 5) {
            ASSERT_TRUE(dump.start());
            ++starts;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll, not a wait
    }
    ASSERT_NE(backend->findDestination(input), 0u)
        << "jack_midi_dump registered no input in 20 s (started " << starts << " times)";
    watcher.reset();

    auto* driver = new POSXMidi();
    studio->addDevice(driver, PDeviceDescription::kFixed);
    studio->activate();
    ASSERT_TRUE(driver->isConnected());
    PPort* socket = nullptr;
    for (int32_t i = 0; i < driver->getNumInputs(); ++i)
        if (std::string(driver->getInput(i)->getPortName().text()) == input)
            socket = driver->getInput(i);
    ASSERT_NE(socket, nullptr);

    // Sound 36 leaves as O-note 38 on channel 10 through the map's default output.
    PDrumMapEntry sound = *map.getSoundForNote(36, PDrumMap::kModePitch);
    sound.onote = 38;
    sound.channel = 9;
    sound.portIndex = 0;
    ASSERT_TRUE(map.setSound(36, sound));
    PortReference output;
    output.initDevicePort(driver->getName().text(), socket->getPortName().text());
    track = new MMidiTrack(nullptr, output);
    ASSERT_TRUE(track->connect());
    track->setDrumMap(&map);
    PDrumMapTrackDevice* stage = track->getDrumMapDevice();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->getDefaultOutput()->isConnectedTo(socket));
    ASSERT_FALSE(track->getOutputPort()->isConnectedTo(socket));
    track->prepareStart();

    // A note played into a period the server skips (a loaded machine) is gone, so the note
    // is played again until its note-on and note-off were heard, or something else was.
    const std::string on = "99 26 64";
    const std::string off = "89 26 00";
    auto settled = [&](const std::vector<std::string>& events) {
        const bool onHeard = std::find(events.begin(), events.end(), on) != events.end();
        const bool offHeard = std::find(events.begin(), events.end(), off) != events.end();
        const bool other = std::any_of(events.begin(), events.end(), [&](const std::string& e) { return e != on && e != off; });
        return (onHeard && offHeard) || other;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!settled(dump.events()) && std::chrono::steady_clock::now() < giveUp) {
        track->queuePlaybackEvent(makeEvent(0x90, 36, 100, 2.0));
        track->queuePlaybackEvent(makeEvent(0x80, 36, 0, 2.0));
        dump.readUntil(settled, std::chrono::milliseconds(500));
    }
    std::string heard;
    for (const std::string& event : dump.events())
        heard += "[" + event + "] ";
    ASSERT_TRUE(settled(dump.events())) << "in 20 s jack_midi_dump heard only " << heard;
    for (const std::string& event : dump.events())
        EXPECT_TRUE(event == on || event == off) << "jack_midi_dump heard " << heard;
}

}} // namespace
} // namespace lumetra::test
