// The program's MIDI on the JACK server its audio runs on, with no MIDI backend named. On a
// JACK server of the test's own (skipped without jackd).
#include "project/app/tests/AppJackFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// With the audio on JACK and no MIDI backend named, the program's MIDI ports are on the same
// server: its MIDI system shows there beside its audio.
TEST_F(AppJackTransport, WithTheAudioOnJackTheMidiPortsAreOnJackToo)
{
    ASSERT_FALSE(project.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    const char* named = std::getenv("LUMETRA_MIDI_BACKEND");
    const std::string was = named ? named : "";
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    PApplication* application = start(server);
    ASSERT_NE(jack_, nullptr);
    std::vector<std::string> midiPorts;
    const std::vector<AppStep> steps = {
        until("the engine runs on the JACK device",
              [&] {
                  char name[33] = {};
                  return engineGetCurrentDriverName(name) && std::string(name) == "JACK";
              }),
        until("the program's MIDI ports are on the server", [&] {
            midiPorts.clear();
            if (const char** ports = jack_get_ports(jack_, nullptr, JACK_DEFAULT_MIDI_TYPE, 0)) {
                for (const char** port = ports; *port; ++port)
                    if (std::string(*port).rfind("starter:", 0) != 0)
                        midiPorts.push_back(*port);
                jack_free(ports);
            }
            return !midiPorts.empty();
        }),
    };
    runSteps(*application, steps, 100000);
    application->release();
    if (!was.empty())
        ::setenv("LUMETRA_MIDI_BACKEND", was.c_str(), 1);
    EXPECT_FALSE(midiPorts.empty());
}

}} // namespace
} // namespace lumetra::testing
