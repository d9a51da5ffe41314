// The program's MIDI on the JACK server its audio runs on, with no MIDI backend named, and a
// MIDI keyboard on that server recorded as a user records it: the track's record button in
// its row, Record and Stop on the transport panel. On a JACK server of the test's own
// (skipped without jackd).
#include "project/app/tests/AppJackFixture.h"

#include "editors/eventframework/MEventController.h"
#include "devices/ui/PPortValue.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "framework/UValueProxy.h"
#include "midi/tracks/PMidiChannel.h"
#include "platform/ui/KeyCodes.h"
#include "project/trackpanels/PMidiTrackController.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MPlayer.h"
#include "platform/audio/JackAudio.h"
#include "platform/jack/JackClients.h"
#include "platform/midi/tests/JackKeyboard.h"
#include "platform/midi/tests/JackMidiListener.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/controls/tests/BoundControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using midi::testing::JackKeyboard;
using midi::testing::JackMidiListener;
using audio::testing::JackSleeper;

// What both recording cases share: the project with its one MIDI track, the keyboard's notes
// and, by clicks and keys, the steps from the engine on JACK to the transport recording from
// the armed track (its record button clicked off and on again).
class AppJackMidiRecording : public AppJackTransport {
protected:
    struct Take {
        std::vector<std::string> midiPorts;
        MMidiTrackEvent* track = nullptr;
        UControl* recordButton = nullptr;
        int64_t capture = -1, playback = -1;
        bool armed = false;
        std::vector<std::pair<double, int32_t>> notes; // global seconds, key
    };
    static constexpr jack_nframes_t kLatency = 64;
    // The audio device the program's engine is to run on (the one it was started with).
    std::string engineDriver = "JACK";

    // The project "NAME" with a MIDI track added by the command line; empty on failure.
    std::string projectWithAMidiTrack(const char* name)
    {
        const std::filesystem::path folder = folders.root() / "jack";
        const std::string file = projectAt(name, kRate);
        if (file.empty() ||
            runCommand(demoCliCommand(folder) + "add-track " + quoted(std::filesystem::path(file)) +
                       " --kind MIDI >/dev/null 2>&1") != 0)
            return std::string();
        return file;
    }
    // A note of a tenth of a second at each frame, keys 60 and up.
    static std::vector<JackKeyboard::Message> notesAt(const std::vector<jack_nframes_t>& frames)
    {
        std::vector<JackKeyboard::Message> messages;
        for (size_t i = 0; i < frames.size(); ++i) {
            messages.push_back({frames[i], 0x90, uint8_t(60 + i), 100});
            messages.push_back({frames[i] + kRate / 10, 0x80, uint8_t(60 + i), 0});
        }
        return messages;
    }
    // Waits until the transport has stopped and the track's take is in.
    static AppStep takeIsIn(Take& take)
    {
        return until("the transport stopped and the take is in", [&take] {
            const int32_t play = gTransport().getPlayState();
            return play != TGTransport::kRunning && play != TGTransport::kStarting &&
                   !take.track->getMidiTrack()->isRecording();
        });
    }
    // The notes of the track's parts, at their global seconds, into the take.
    static AppStep takeNotes(Take& take)
    {
        return [&take] {
            MMidiTrackEvent* track = take.track;
            MContext top(track->getRoot());
            MPlayContext trackContext(top, track);
            for (int32_t e = 0; e < track->getNode()->getEventCount(); ++e) {
                auto* part = dynamic_cast<MMidiPartEvent*>(track->getNode()->getEvent(e));
                if (!part)
                    continue;
                MPlayContext partContext(trackContext, part);
                for (int32_t n = 0; n < part->getNode()->getEventCount(); ++n)
                    if (auto* note = dynamic_cast<MMidiNote*>(part->getNode()->getEvent(n)))
                        take.notes.emplace_back(partContext.eventStartToGlobal(note), note->getKey());
            }
            return true;
        };
    }
    std::vector<AppStep> stepsUntilRecording(PApplication* application, JackKeyboard& keys, Take& take)
    {
        auto clickAt = [this](UControl* control) {
            if (!control)
                return;
            const UPoint at = centreOnDesktop(control);
            host.click(raster::pt(at.x, at.y));
        };
        return {
        until("the engine runs on its device",
              [&] {
                  char name[33] = {};
                  return engineGetCurrentDriverName(name) && std::string(name) == engineDriver;
              }),
        until("the program's MIDI ports are on the server",
              [&] {
                  take.midiPorts.clear();
                  if (const char** ports = jack_get_ports(jack_, nullptr, JACK_DEFAULT_MIDI_TYPE, 0)) {
                      for (const char** port = ports; *port; ++port)
                          if (std::string(*port).rfind("Lumetra", 0) == 0)
                              take.midiPorts.push_back(*port);
                      jack_free(ports);
                  }
                  return !take.midiPorts.empty();
              }),
        until("the keyboard feeds the program's MIDI input", [&] { return keys.fedCaptureLatency() >= 0; }),
        [&, application] {
            // The MIDI track's record button in its row.
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            PTrackControls* row = unit && unit->getControlList() ? unit->getControlList()->getControls(0) : nullptr;
            take.track = row ? dynamic_cast<MMidiTrackEvent*>(row->getTrackEvent()) : nullptr;
            MEventController* controller = take.track ? MEventController::of(take.track) : nullptr;
            take.recordButton = controller ? controlBoundTo(row, controller->findValue("recordEnable")) : nullptr;
            EXPECT_NE(take.recordButton, nullptr) << "the MIDI track's row has no record button";
            return true;
        },
        // The one track, selected, comes armed: a click disarms it, the next one arms it again.
        until("the track is armed as it is selected", [&] { return take.track && take.track->getMidiTrack()->isRecordEnabled(); }),
        [&, clickAt] {
            clickAt(take.recordButton);
            return true;
        },
        until("a click disarms it", [&] { return !take.track->getMidiTrack()->isRecordEnabled(); }),
        [&, clickAt] {
            clickAt(take.recordButton);
            return true;
        },
        until("a click arms it", [&] { return take.track->getMidiTrack()->isRecordEnabled(); }),
        [&] {
            take.armed = true;
            host.key(kKeyF2);
            return true;
        },
        [&] { return panelShown(); },
        [&] {
            clickOnPanel("record");
            return true;
        },
        until("the transport records", [&] { return device().isRecording() && device().isRunning(); }),
        [&] {
            take.capture = keys.fedCaptureLatency();
            jack_latency_range_t range{0, 0};
            if (jack_port_t* out = jack_port_by_name(jack_, "Lumetra:out_1"))
                jack_port_get_latency_range(out, JackPlaybackLatency, &range);
            take.playback = int64_t(range.max);
            return true;
        },
        };
    }
};

// With the audio on JACK and no MIDI backend named, the program's MIDI ports are on the same
// server, and a keyboard there is merged into the track's input ("All MIDI Inputs") by
// itself. Armed by its row's record button, the track takes what the keyboard plays once
// Record on the panel rolls the transport, until Stop: each note where it was played as the
// program's audio was heard, its frame of JACK's transport less the capture latency the
// server reports for the program's MIDI input and the playback latency of its audio output,
// within a tick.
TEST_F(AppJackMidiRecording, WithTheAudioOnJackAKeyboardOnJackRecordsIntoTheArmedMidiTrack)
{
    const std::string file = projectWithAMidiTrack("Keys");
    ASSERT_FALSE(file.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    const std::vector<jack_nframes_t> frames = {kRate / 2 + 17, kRate + 255, kRate * 3 / 2 + 1, 2 * kRate + 129};
    const std::vector<JackKeyboard::Message> messages = notesAt(frames);
    JackKeyboard keys(server, messages, kLatency);
    ASSERT_TRUE(keys.ok());
    PApplication* application = start(server, file);
    ASSERT_NE(jack_, nullptr);

    Take take;
    std::vector<std::pair<double, int32_t>>& notes = take.notes;
    std::vector<AppStep> steps = stepsUntilRecording(application, keys, take);
    steps.insert(steps.end(), {
        until("the keyboard played its part", [&] { return keys.sent() == messages.size(); }),
        until("the transport passed the last note's end", [&] { return gTransport().getPositionSeconds() > 2.5; }),
        [&] {
            clickOnPanel("stop");
            return true;
        },
        takeIsIn(take),
        takeNotes(take),
    });
    runSteps(*application, steps, 200000);
    application->release();
    if (!was.empty())
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    EXPECT_FALSE(take.midiPorts.empty());
    EXPECT_TRUE(take.armed);
    EXPECT_EQ(take.capture, int64_t(kLatency));
    ASSERT_GT(take.playback, 0);
    ASSERT_EQ(notes.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const double expected = double(int64_t(frames[i]) - take.capture - take.playback) / kRate;
        EXPECT_EQ(notes[i].second, int32_t(60 + i));
        // A tick at 120 BPM and 480 a quarter: 1/960 s.
        EXPECT_NEAR(notes[i].first, expected, 1.0 / 960) << "note " << i;
        std::printf("note %zu at %.5f s, the frame less the latencies (%lld, %lld) gives %.5f s; sent at transport "
                    "frame %u, graph frame %u\n",
                    i, notes[i].first, (long long)take.capture, (long long)take.playback, expected,
                    keys.sentFrame(2 * i), keys.sentAt(2 * i));
    }
}

// A take through an xrun: a client holds the server's cycle up past three periods between
// the second and the third note. Each note is still where it was played as the program's audio
// was heard, its frame of JACK's transport less the latencies, within a tick.
TEST_F(AppJackMidiRecording, ATakeThroughAnXrunKeepsEachNoteOnItsFrame)
{
    const std::string file = projectWithAMidiTrack("Xrun");
    ASSERT_FALSE(file.empty());
    constexpr jack_nframes_t kPeriod = 256;
    JackTestServer server(kPeriod);
    LUMETRA_NEED_JACK(server);
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    const std::vector<jack_nframes_t> frames = {kRate / 2 + 17, kRate + 255, kRate * 3 / 2 + 1, 2 * kRate + 129};
    const std::vector<JackKeyboard::Message> messages = notesAt(frames);
    JackKeyboard keys(server, messages, kLatency);
    ASSERT_TRUE(keys.ok());
    // Between the notes: half a period past the cycle's end, three and a half periods, and
    // six and a half, twice in a row.
    const auto periods = [&](double count) {
        return std::chrono::microseconds(int64_t(count * 1e6 * kPeriod / kRate));
    };
    const std::vector<JackSleeper::Sleep> sleeps = {{kRate * 3 / 4, periods(1.5)},
                                                    {kRate * 5 / 4, periods(3.5)},
                                                    {kRate * 7 / 4, periods(6.5)},
                                                    {kRate * 7 / 4 + kPeriod, periods(6.5)}};
    JackSleeper sleeper(server, sleeps);
    ASSERT_TRUE(sleeper.ok());
    PApplication* application = start(server, file);
    ASSERT_NE(jack_, nullptr);

    Take take;
    std::vector<std::pair<double, int32_t>>& notes = take.notes;
    uint64_t xrunsBefore = 0;
    std::vector<AppStep> steps = stepsUntilRecording(application, keys, take);
    steps.insert(steps.end(), {
        [&] {
            xrunsBefore = xruns_.load();
            return true;
        },
        until("the keyboard played its part", [&] { return keys.sent() == messages.size(); }),
        until("the transport passed the last note's end", [&] { return gTransport().getPositionSeconds() > 2.5; }),
        [&] {
            clickOnPanel("stop");
            return true;
        },
        takeIsIn(take),
        takeNotes(take),
    });
    runSteps(*application, steps, 200000);
    application->release();
    if (!was.empty())
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    EXPECT_TRUE(take.armed);
    EXPECT_EQ(sleeper.slept(), sleeps.size());
    EXPECT_GT(xruns_.load(), xrunsBefore) << "the sleep forced no xrun";
    ASSERT_GT(take.playback, 0);
    ASSERT_EQ(notes.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const double expected = double(int64_t(frames[i]) - take.capture - take.playback) / kRate;
        EXPECT_EQ(notes[i].second, int32_t(60 + i));
        EXPECT_NEAR(notes[i].first, expected, 1.0 / 960) << "note " << i;
        std::printf("note %zu at %.5f s (%+.1f frames), the frame less the latencies gives %.5f s; sent at graph "
                    "frame %u, transport frame %u (%+lld)\n",
                    i, notes[i].first, (notes[i].first - expected) * kRate, expected, keys.sentAt(2 * i), frames[i],
                    (long long)(int64_t(keys.sentAt(2 * i)) - int64_t(frames[i])));
    }
    std::printf("%llu xruns\n", (unsigned long long)(xruns_.load() - xrunsBefore));
}

// The server killed while an armed MIDI track records what a keyboard plays: the take so far
// is kept, its notes where they were played, and one alert says that recording stopped.
TEST_F(AppJackMidiRecording, AServerKilledWhileAMidiTrackRecordsKeepsTheTakeSoFarWithOneAlert)
{
    const std::string file = projectWithAMidiTrack("Lost");
    ASSERT_FALSE(file.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    // Two notes before the server goes at 1.5 s.
    const std::vector<jack_nframes_t> frames = {kRate / 2 + 17, kRate + 255};
    const std::vector<JackKeyboard::Message> messages = notesAt(frames);
    JackKeyboard keys(server, messages, kLatency);
    ASSERT_TRUE(keys.ok());
    PApplication* application = start(server, file);
    ASSERT_NE(jack_, nullptr);

    Take take;
    std::vector<std::pair<double, int32_t>>& notes = take.notes;
    std::vector<AppStep> steps = stepsUntilRecording(application, keys, take);
    steps.insert(steps.end(), {
        until("the keyboard played its part", [&] { return keys.sent() == messages.size(); }),
        until("the transport passed the last note's end", [&] { return gTransport().getPositionSeconds() > 1.5; }),
        [&] {
            ::lumetra::audio::testing::closeTestClient(jack_);
            jack_ = nullptr;
            keys.close();
            server.kill9();
            return true;
        },
        takeIsIn(take),
        takeNotes(take),
    });
    runSteps(*application, steps, 200000);
    application->release();
    std::vector<std::string> said;
    for (const auto& record : host.alerts().records())
        said.push_back(record.request.message);
    ASSERT_EQ(said.size(), 1u) << (said.empty() ? std::string() : said[0]);
    EXPECT_EQ(said[0].rfind("The JACK server stopped; recording stopped at ", 0), 0u) << said[0];
    if (!was.empty())
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    EXPECT_TRUE(take.armed);
    ASSERT_GT(take.playback, 0);
    ASSERT_EQ(notes.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const double expected = double(int64_t(frames[i]) - take.capture - take.playback) / kRate;
        EXPECT_EQ(notes[i].second, int32_t(60 + i));
        // A tick at 120 BPM and 480 a quarter: 1/960 s.
        EXPECT_NEAR(notes[i].first, expected, 1.0 / 960) << "note " << i;
        std::printf("kept note %zu at %.5f s (%.5f s expected)\n", i, notes[i].first, expected);
    }
}

// The other ends of a JACK port, as a client of the test's sees them.
std::vector<std::string> connectionsOf(jack_client_t* client, const std::string& port)
{
    std::vector<std::string> ends;
    if (const char** names = jack_port_get_all_connections(client, jack_port_by_name(client, port.c_str()))) {
        for (const char** name = names; *name; ++name)
            ends.emplace_back(*name);
        jack_free(names);
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

// The server killed while the program plays, a keyboard feeding its MIDI input and an effect
// client fed by its first audio output (a patch bay's connection): once the server runs
// again, the program's MIDI ports are on it under their names, the keyboard and the effect
// are connected as before when they are back, and what the keyboard plays is recorded
// again, by the panel's Record into the armed track.
TEST_F(AppJackMidiRecording, AfterALostServerReturnsTheMidiPortsComeBackConnectedAsBefore)
{
    const std::string file = projectWithAMidiTrack("Back");
    ASSERT_FALSE(file.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    auto keys = std::make_unique<JackKeyboard>(server, std::vector<JackKeyboard::Message>{}, kLatency);
    ASSERT_TRUE(keys->ok());
    auto effect = std::make_unique<audio::testing::JackTestClient>(server, "reverb", 1, 0, 0);
    ASSERT_TRUE(effect->ok());
    PApplication* application = start(server, file);
    ASSERT_NE(jack_, nullptr);

    Take take;
    std::vector<std::string> keysBefore, keysAfter, portsAfter, outBefore, outAfter;
    bool restarted = false;
    double takeFrom = 0.0;
    std::vector<JackKeyboard::Message> played;
    std::chrono::steady_clock::time_point servedAt, portsAt;
    jack_client_t* probe = nullptr;
    const auto programsPorts = [&](const std::vector<std::string>& ends) {
        return !ends.empty() && std::all_of(ends.begin(), ends.end(), [&](const std::string& end) {
            return std::find(take.midiPorts.begin(), take.midiPorts.end(), end) != take.midiPorts.end();
        });
    };
    std::vector<AppStep> steps = stepsUntilRecording(application, *keys, take);
    // Played before the loss, not recorded: the panel's Start in place of its Record.
    steps.erase(steps.end() - 3, steps.end());
    steps.insert(steps.end(), {
        [&] {
            // A patch bay feeds the effect from the program's first output, beside the card.
            EXPECT_EQ(0, jack_connect(jack_, "Lumetra:out_1", "reverb:in_1"));
            clickOnPanel("start");
            return true;
        },
        until("the transport plays past 1 s",
              [&] {
                  return gTransport().getPlayState() == TGTransport::kRunning && gTransport().getPositionSeconds() > 1.0;
              }),
        [&] {
            keysBefore = connectionsOf(jack_, keys->portName());
            outBefore = connectionsOf(jack_, "Lumetra:out_1");
            ::lumetra::audio::testing::closeTestClient(jack_);
            jack_ = nullptr;
            keys.reset();
            effect.reset();
            server.kill9();
            return true;
        },
        until("the transport stopped",
              [&] {
                  const int32_t play = gTransport().getPlayState();
                  return play != TGTransport::kRunning && play != TGTransport::kStarting && !gTransport().isBusy();
              }),
        until("the lost clients are closed", [&] { return jack::mayOpenClient(); }),
        [&] {
            restarted = server.restart();
            servedAt = std::chrono::steady_clock::now();
            probe = restarted ? server.openClient("probe") : nullptr;
            return true;
        },
        until("the program's MIDI ports are on the server started again",
              [&] {
                  if (!probe)
                      return true;
                  for (const std::string& port : take.midiPorts)
                      if (!jack_port_by_name(probe, port.c_str()))
                          return false;
                  return true;
              }),
        // The deck takes up the returned server's transport, at rest where that stands (its
        // first frame), with the engine on the device again: the take starts there. Under
        // load that came up to 0.3 s after the MIDI ports; a Record clicked before it raced
        // the deck's move and the take now and then lost its note.
        until("the program rests where the returned server's transport stands",
              [&] {
                  if (!probe)
                      return true;
                  jack_position_t position{};
                  if (jack_transport_query(probe, &position) != JackTransportStopped)
                      return false;
                  char name[33] = {};
                  const int32_t play = gTransport().getPlayState();
                  audio::JackAudio* device = ZOVJackTransport::jackDevice();
                  return engineGetCurrentDriverName(name) && std::string(name) == engineDriver && device &&
                         device->isRunning() && ZOVJackTransport::instance().following() && !gTransport().isBusy() &&
                         play != TGTransport::kRunning && play != TGTransport::kStarting &&
                         std::llround(gTransport().getPositionSeconds() * kRate) == int64_t(position.frame);
              }),
        [&] {
            portsAt = std::chrono::steady_clock::now();
            takeFrom = gTransport().getPositionSeconds();
            // The keyboard comes back after the program, and plays a note half a second into the take.
            const auto from = jack_nframes_t(std::lround(takeFrom * kRate));
            played = {{from + kRate / 2, 0x90, 64, 100}, {from + kRate / 2 + kRate / 10, 0x80, 64, 0}};
            keys = std::make_unique<JackKeyboard>(server, played, kLatency);
            effect = std::make_unique<audio::testing::JackTestClient>(server, "reverb", 1, 0, 0);
            return true;
        },
        until("the keyboard is connected to the program's input again",
              [&] { return !probe || programsPorts(connectionsOf(probe, keys->portName())); }),
        until("the effect is fed from the program's first output again",
              [&] { return !probe || connectionsOf(probe, "Lumetra:out_1") == outBefore; }),
        [&] {
            keysAfter = connectionsOf(probe, keys->portName());
            outAfter = connectionsOf(probe, "Lumetra:out_1");
            if (const char** ports = jack_get_ports(probe, "^Lumetra", JACK_DEFAULT_MIDI_TYPE, 0)) {
                for (const char** port = ports; *port; ++port)
                    portsAfter.emplace_back(*port);
                jack_free(ports);
            }
            clickOnPanel("record");
            return true;
        },
        until("the transport records", [&] { return device().isRecording() && device().isRunning(); }),
        until("the keyboard played its note", [&] { return keys->sent() == played.size(); }),
        until("the transport passed the note's end", [&] { return gTransport().getPositionSeconds() > takeFrom + 0.8; }),
        [&] {
            clickOnPanel("stop");
            return true;
        },
        takeIsIn(take),
        takeNotes(take),
    });
    runSteps(*application, steps, 200000);
    application->release();
    if (probe)
        ::lumetra::audio::testing::closeTestClient(probe);
    if (!was.empty())
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    ASSERT_TRUE(restarted) << server.why();
    std::printf("the program's MIDI ports were on the server %.3f s after it started again\n",
                std::chrono::duration<double>(portsAt - servedAt).count());
    std::sort(take.midiPorts.begin(), take.midiPorts.end());
    std::sort(portsAfter.begin(), portsAfter.end());
    EXPECT_EQ(portsAfter, take.midiPorts) << "the program's MIDI ports, by their names";
    ASSERT_FALSE(keysBefore.empty());
    EXPECT_EQ(keysAfter, keysBefore) << "the keyboard's connections";
    EXPECT_EQ(outBefore, (std::vector<std::string>{"reverb:in_1", "system:playback_1"}));
    EXPECT_EQ(outAfter, outBefore) << "the first output's connections";
    ASSERT_EQ(take.notes.size(), 1u) << "the note played after the return";
    EXPECT_EQ(take.notes[0].second, 64);
}

// The track's output chosen in its inspector (Alt+I) is a synthesizer on JACK, which hears
// the keyboard's notes through the program as the track is armed. The server killed while
// the program plays and started again, the two clients back: the synthesizer is connected
// to the program's output as before and hears the keyboard through the program again.
TEST_F(AppJackMidiRecording, AfterALostServerReturnsTheTracksOutputReachesItsSynthesizerAgain)
{
    const std::string file = projectWithAMidiTrack("Thru");
    ASSERT_FALSE(file.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    // A note as soon as the transport rolls (a frame passed goes at the period's start).
    const std::vector<JackKeyboard::Message> note = {{1, 0x90, 64, 100}, {2, 0x80, 64, 0}};
    auto keys = std::make_unique<JackKeyboard>(server, note, kLatency);
    auto synth = std::make_unique<JackMidiListener>(server, "synth");
    ASSERT_TRUE(keys->ok());
    ASSERT_TRUE(synth->ok());
    PApplication* application = start(server, file);
    ASSERT_NE(jack_, nullptr);

    Take take;
    std::vector<std::string> synthBefore, synthAfter;
    bool heardBefore = false, heardAfter = false, restarted = false, chosen = false;
    jack_client_t* probe = nullptr;
    PArrangeController* unit = nullptr;
    const auto heardKey = [](const JackMidiListener& listener) {
        for (const JackMidiListener::Event& event : listener.events())
            if (event.size >= 3 && (event.bytes[0] & 0xF0) == 0x90 && event.bytes[1] == 64 && event.bytes[2] > 0)
                return true;
        return false;
    };
    const auto outputNamesSynth = [&] {
        PPort* out = take.track->getMidiTrack()->getOutputPort();
        for (int32_t i = 0; out && out->getConnection(i); ++i)
            if (PPort* to = out->getConnection(i); to->getOwner() && std::string(to->getPortName().text()).find("synth") != std::string::npos)
                return true;
        return false;
    };
    const auto stopped = [] {
        const int32_t play = gTransport().getPlayState();
        return play != TGTransport::kRunning && play != TGTransport::kStarting && !gTransport().isBusy();
    };
    std::vector<AppStep> steps = stepsUntilRecording(application, *keys, take);
    // Played, not recorded: the panel's Start in place of its Record.
    steps.erase(steps.end() - 3, steps.end());
    steps.insert(steps.end(), {
        [&, application] {
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            host.key(keyOf('i'), ui::kOption).hold(200);
            return true;
        },
        until("Alt+I shows the track's inspector",
              [&] { return unit && unit->getInspector() && unit->getInspector()->getObject() == take.track; }),
        [&] {
            auto* controller = dynamic_cast<PMidiTrackController*>(MEventController::of(take.track));
            PMidiChannel* channel = take.track->getMidiTrack()->getChannel();
            auto* ports = channel ? dynamic_cast<PPortValue*>(channel->getOutputValue().getTarget()) : nullptr;
            UControl* menu = controller ? controlOf(unit->getInspector(), controller->getValue("output")) : nullptr;
            int32_t entry = -1;
            for (int32_t v = ports ? ports->getMin() : 0; ports && v <= ports->getMax() && entry < 0; ++v) {
                CmStr shown;
                ports->getStringForValue(v, shown);
                if (std::string(shown.text()).find("synth") != std::string::npos)
                    entry = v - ports->getMin();
            }
            EXPECT_GE(entry, 0) << "the output menu lists the synthesizer";
            chosen = menu && entry >= 0 && scriptOptionMenuChoice(host, menu, controller->getValue("output"), entry);
            EXPECT_TRUE(chosen) << "the inspector's output menu";
            return true;
        },
        until("the track's output is the synthesizer", [&] { return !chosen || outputNamesSynth(); }),
        [&] {
            clickOnPanel("start");
            return true;
        },
        until("the synthesizer hears the keyboard through the program", [&] { return heardKey(*synth); }),
        [&] {
            heardBefore = true;
            synthBefore = connectionsOf(jack_, synth->portName());
            ::lumetra::audio::testing::closeTestClient(jack_);
            jack_ = nullptr;
            keys.reset();
            synth.reset();
            server.kill9();
            return true;
        },
        until("the transport stopped", stopped),
        until("the lost clients are closed", [&] { return jack::mayOpenClient(); }),
        [&] {
            restarted = server.restart();
            probe = restarted ? server.openClient("probe") : nullptr;
            if (restarted) {
                keys = std::make_unique<JackKeyboard>(server, note, kLatency);
                synth = std::make_unique<JackMidiListener>(server, "synth");
            }
            return true;
        },
        until("the synthesizer is connected to the program's output again",
              [&] { return !probe || connectionsOf(probe, synth->portName()) == synthBefore; }),
        until("the keyboard is connected to the program's input again",
              [&] { return !probe || !connectionsOf(probe, keys->portName()).empty(); }),
        [&] {
            synthAfter = connectionsOf(probe, synth->portName());
            clickOnPanel("start");
            return true;
        },
        until("the synthesizer hears the keyboard through the program again",
              [&] { return !probe || heardKey(*synth); }),
        [&] {
            heardAfter = probe && heardKey(*synth);
            clickOnPanel("stop");
            return true;
        },
        until("the transport stopped at the end", stopped),
    });
    runSteps(*application, steps, 200000);
    application->release();
    if (probe)
        ::lumetra::audio::testing::closeTestClient(probe);
    if (!was.empty())
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    ASSERT_TRUE(restarted) << server.why();
    EXPECT_TRUE(heardBefore);
    ASSERT_FALSE(synthBefore.empty());
    EXPECT_EQ(synthBefore[0].rfind("Lumetra", 0), 0u) << synthBefore[0];
    EXPECT_EQ(synthAfter, synthBefore) << "the synthesizer's connections";
    EXPECT_TRUE(heardAfter);
}

// The program started while no JACK server runs, the JACK driver stored: it plays on what
// else there is, and a server started meanwhile is found by itself and taken, as the setup
// says: the engine on the JACK device, its audio ports on the server connected to the card's,
// its MIDI ports there too, and Play plays there.
TEST_F(AppJackMidiRecording, AServerFirstStartedWhileTheProgramRunsIsFoundAndTaken)
{
    const std::string file = projectWithAMidiTrack("Later");
    ASSERT_FALSE(file.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    server.stop();
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    PApplication* application = start(server, file);
    std::string driverBefore;
    bool restarted = false, played = false;
    int passes = 0;
    int32_t playedFrom = 0;
    std::chrono::steady_clock::time_point servedAt, foundAt;
    jack_client_t* probe = nullptr;
    const auto driver = [] {
        char name[33] = {};
        return engineGetCurrentDriverName(name) ? std::string(name) : std::string();
    };
    std::vector<AppStep> steps = {
        // Passes of the program's loop with no server.
        [&] { return ++passes >= 100; },
        [&] {
            driverBefore = driver();
            restarted = server.restart();
            servedAt = std::chrono::steady_clock::now();
            probe = restarted ? server.openClient("probe") : nullptr;
            return true;
        },
        until("the engine runs on the JACK device", [&] { return !probe || driver() == "JACK"; }),
        until("the program's audio ports are on the server, connected to the card's",
              [&] {
                  jack_port_t* out = probe ? jack_port_by_name(probe, "Lumetra:out_1") : nullptr;
                  return !probe || (out && jack_port_connected_to(out, "system:playback_1"));
              }),
        until("the program's MIDI ports are on the server",
              [&] {
                  const char** ports = probe ? jack_get_ports(probe, "^Lumetra", JACK_DEFAULT_MIDI_TYPE, 0) : nullptr;
                  const bool there = ports && ports[0];
                  if (ports)
                      jack_free(ports);
                  return !probe || there;
              }),
        [&] {
            foundAt = std::chrono::steady_clock::now();
            host.key(kKeyF2);
            return true;
        },
        [&] { return panelShown(); },
        [&] {
            playedFrom = engineGetPlayPosition();
            clickOnPanel("start");
            return true;
        },
        until("the transport plays on the server",
              [&] { return gTransport().getPlayState() == TGTransport::kRunning && gTransport().getPositionSeconds() > 0.5; }),
        [&] {
            played = engineGetPlayPosition() > playedFrom;
            clickOnPanel("stop");
            return true;
        },
    };
    runSteps(*application, steps, 200000);
    application->release();
    if (probe)
        ::lumetra::audio::testing::closeTestClient(probe);
    if (!was.empty())
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    ASSERT_TRUE(restarted) << server.why();
    std::printf("with no server the engine ran on \"%s\"; the server was found %.3f s after it started\n",
                driverBefore.c_str(), std::chrono::duration<double>(foundAt - servedAt).count());
    EXPECT_NE(driverBefore, "JACK");
    EXPECT_TRUE(played) << "the engine does not play on the server";
    // Neither the missing server at the start nor the one found is a fault to be told of.
    for (const auto& record : host.alerts().records())
        ADD_FAILURE() << "alert: " << record.request.message;
}

// Only the MIDI on JACK (LUMETRA_MIDI_BACKEND=jack), the audio on the virtual device: the
// server killed while the program plays and started again under its name, the program's MIDI
// ports come back on it by themselves under their names, the keyboard is connected to them as
// before once it is back, the JACK device is listed again, and a take made with Record on the
// panel holds what the keyboard plays.
TEST_F(AppJackMidiRecording, WithOnlyTheMidiOnJackALostServerThatReturnsIsFoundAndTheKeyboardRecordsAgain)
{
    const std::string file = projectWithAMidiTrack("Alone");
    ASSERT_FALSE(file.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::setenv("LUMETRA_MIDI_BACKEND", "jack", 1);
    auto keys = std::make_unique<JackKeyboard>(server, std::vector<JackKeyboard::Message>{}, kLatency);
    ASSERT_TRUE(keys->ok());
    engineDriver = "Virtual Audio";
    PApplication* application = start(server, file, "Virtual Audio");
    ASSERT_NE(jack_, nullptr);

    Take take;
    std::vector<std::string> keysBefore, keysAfter, portsAfter;
    std::string deviceBefore, deviceAfter;
    bool restarted = false, unlisted = false;
    double playedPast = 0.0;
    std::vector<JackKeyboard::Message> played = {{kRate / 4, 0x90, 64, 100}, {kRate / 4 + kRate / 10, 0x80, 64, 0}};
    std::chrono::steady_clock::time_point servedAt, portsAt;
    jack_client_t* probe = nullptr;
    const auto listedJack = [] {
        audio::JackAudio* jack = audio::systemJack();
        return jack && jack->present();
    };
    const auto programsPorts = [&](const std::vector<std::string>& ends) {
        return !ends.empty() && std::all_of(ends.begin(), ends.end(), [&](const std::string& end) {
            return std::find(take.midiPorts.begin(), take.midiPorts.end(), end) != take.midiPorts.end();
        });
    };
    std::vector<AppStep> steps = stepsUntilRecording(application, *keys, take);
    // Played before the loss, not recorded: the panel's Start in place of its Record.
    steps.erase(steps.end() - 3, steps.end());
    steps.insert(steps.end(), {
        // Servers of other tests come and go beside this one: the device may be listed a
        // moment after the program's start.
        until("the JACK device is listed", listedJack),
        [&] {
            deviceBefore = audio::systemJack() ? audio::systemJack()->clientName() : std::string();
            clickOnPanel("start");
            return true;
        },
        until("the transport plays past 0.5 s",
              [&] {
                  return gTransport().getPlayState() == TGTransport::kRunning && gTransport().getPositionSeconds() > 0.5;
              }),
        [&] {
            keysBefore = connectionsOf(jack_, keys->portName());
            ::lumetra::audio::testing::closeTestClient(jack_);
            jack_ = nullptr;
            keys.reset();
            server.kill9();
            return true;
        },
        until("the lost clients are closed, the JACK device's too",
              [&] { return jack::mayOpenClient() && !listedJack(); }),
        [&] {
            // The audio plays on, on its own device.
            unlisted = true;
            playedPast = gTransport().getPositionSeconds();
            restarted = server.restart();
            servedAt = std::chrono::steady_clock::now();
            probe = restarted ? server.openClient("probe") : nullptr;
            return true;
        },
        until("the program's MIDI ports are on the server started again",
              [&] {
                  if (!probe)
                      return true;
                  for (const std::string& port : take.midiPorts)
                      if (!jack_port_by_name(probe, port.c_str()))
                          return false;
                  return true;
              }),
        [&] {
            portsAt = std::chrono::steady_clock::now();
            keys = std::make_unique<JackKeyboard>(server, played, kLatency);
            return true;
        },
        until("the keyboard is connected to the program's input again",
              [&] { return !probe || programsPorts(connectionsOf(probe, keys->portName())); }),
        until("the JACK device is listed again", listedJack),
        [&] {
            keysAfter = connectionsOf(probe, keys->portName());
            deviceAfter = listedJack() ? audio::systemJack()->clientName() : std::string();
            if (const char** ports = jack_get_ports(probe, "^Lumetra", JACK_DEFAULT_MIDI_TYPE, 0)) {
                for (const char** port = ports; *port; ++port)
                    portsAfter.emplace_back(*port);
                jack_free(ports);
            }
            // Stopped, then a take from where the transport rests.
            clickOnPanel("stop");
            return true;
        },
        until("the transport stopped",
              [&] {
                  const int32_t play = gTransport().getPlayState();
                  return play != TGTransport::kRunning && play != TGTransport::kStarting && !gTransport().isBusy();
              }),
        [&] {
            clickOnPanel("record");
            return true;
        },
        until("the transport records", [&] { return device().isRecording() && device().isRunning(); }),
        [&] {
            // The keyboard plays on JACK's transport, which the program does not drive here.
            jack_transport_locate(probe, 0);
            jack_transport_start(probe);
            return true;
        },
        until("the keyboard played its note", [&] { return keys->sent() == played.size(); }),
        [&] {
            clickOnPanel("stop");
            jack_transport_stop(probe);
            return true;
        },
        takeIsIn(take),
        takeNotes(take),
    });
    runSteps(*application, steps, 200000);
    application->release();
    if (probe)
        ::lumetra::audio::testing::closeTestClient(probe);
    if (was.empty())
        ::unsetenv("LUMETRA_MIDI_BACKEND");
    else
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    ASSERT_TRUE(unlisted);
    ASSERT_TRUE(restarted) << server.why();
    std::printf("the program's MIDI ports were on the server %.3f s after it started again (played to %.2f s "
                "meanwhile)\n",
                std::chrono::duration<double>(portsAt - servedAt).count(), playedPast);
    std::sort(take.midiPorts.begin(), take.midiPorts.end());
    std::sort(portsAfter.begin(), portsAfter.end());
    EXPECT_EQ(portsAfter, take.midiPorts) << "the program's MIDI ports, by their names";
    ASSERT_FALSE(keysBefore.empty());
    EXPECT_EQ(keysAfter, keysBefore) << "the keyboard's connections";
    EXPECT_FALSE(deviceBefore.empty());
    EXPECT_EQ(deviceAfter, deviceBefore) << "the JACK device's client, by its name";
    ASSERT_EQ(take.notes.size(), 1u) << "the note played after the return";
    EXPECT_EQ(take.notes[0].second, 64);
}

}} // namespace
} // namespace lumetra::testing
