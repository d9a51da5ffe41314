#pragma once
// A surface on the platform MIDI driver's virtual loopback: the remote's ports come from its
// settings, what the test's surface sends goes through the driver and the remote's queue,
// and every byte the remote sends back is taken message by message. The studio holds a
// demo-like mixer "Mixer" of eight audio and two MIDI channels and a "ZOV Mixer" under it.

#include "devices/midi/tests/MidiDriverTestSupport.h"
#include "devices/remote/surfaces/SurfaceText.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "persistence/files/tests/TempFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {
class PMidiRemote;
}

namespace lumetra::test {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

// The LCD text message of a Mackie model: F0 00 00 66 mm 12 pp text F7.
Bytes lcd(uint8_t model, uint8_t position, const std::string& text);
// A text padded with spaces to a width.
std::string padded(const std::string& text, size_t width);
using surface::fourCharCode;

class SurfaceTest : public MidiDriverTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Ports of the device's settings section on the loopback.
    void wirePorts(const char* section);
    // What the loopback received since the last call, one message each.
    Messages takeSent();
    // Through the driver into the remote's queue, then one idle pass.
    void deliver(const Messages& messages);
    void idle();
    bool perform(const char* category, const char* name);

    testing::TempFolder dir;
    // The surface's messages arrive on the first, the remote's go out on the second: a
    // loopback hands what it receives back to its own source.
    midi::VirtualMidi::Loopback loop;
    midi::VirtualMidi::Loopback back;
    POSXMidi* driver = nullptr;
    ValueMixer* mixer = nullptr;    // "Mixer"
    ValueMixer* zovMixer = nullptr; // "ZOV Mixer"
    PMidiRemote* surface = nullptr; // released at the end
};

} // namespace lumetra::test
