#pragma once
// The MIDI driver on the virtual backend and the manual clock: a fresh studio, transport
// and backend per test, a scripted alert backend, and a MIDI input that writes down every
// event it receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/VirtualMidi.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TransportActivity.h"

namespace lumetra::test {

// "90 3C 64 @1.5" for a short message (always three bytes), "F0 43 10 F7 @0" for a
// system-exclusive one; the live-input flag is checked on the way.
std::string describe(const PMidiEvent& event);

class EventLog : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override;
    std::vector<std::string> lines;
    int32_t notLive = 0;
};

class ActivityLog : public TransportActivity::ActivityDisplay {
public:
    void showMidiInActivity(int32_t level) override { in.push_back(level); }
    void showMidiOutActivity(int32_t level) override { out.push_back(level); }
    std::vector<int32_t> in;
    std::vector<int32_t> out;
};

// A packet list with one packet per entry.
struct ListBytes {
    std::vector<uint8_t> bytes;
    midi::PacketList list() const { return midi::PacketList(bytes.data(), bytes.size()); }
};
ListBytes makeList(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& packets);

class MidiDriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Adds the driver to the studio and activates the studio.
    POSXMidi* connectDriver();
    void tickAt(double seconds);

    TManualClock clock;
    midi::VirtualMidi backend;
    dialogs::ScriptedAlerts alerts;
    ActivityLog activity;
    PStudio* studio = nullptr;
};

} // namespace lumetra::test
