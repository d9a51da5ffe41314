// End to end through the platform driver on a virtual loopback: a player's events go to an
// output socket, the dispatch hands them to the platform stamped, the loopback brings them
// back to the input socket, and "All MIDI Inputs" passes them on to a track.
#include <gtest/gtest.h>

#include "devices/midi/tests/MidiDriverTestSupport.h"
#include "midi/io/PMergedMidiInput.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST_F(MidiDriverTest, OutputThroughALoopbackReachesAllMidiInputsWithItsStamps)
{
    const midi::VirtualMidi::Loopback loop = backend.addLoopback();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, PDeviceDescription::kFixed);
    auto* merged = new PMergedMidiInput();
    studio->addDevice(merged, 0);
    studio->activate();
    auto* out = static_cast<POSXMidiOutSocket*>(driver->findInput("Loop 1"));
    auto* in = static_cast<POSXMidiInSocket*>(driver->findOutput("Loop 1"));
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(merged->getMergeInput()->isConnectedTo(in));
    EXPECT_TRUE(in->isOpen());

    EventLog log;
    PMidiInput track(nullptr, "Track", &log, 0);
    ASSERT_TRUE(merged->getMergedOutput()->connect(&track));
    PMidiOutput player(nullptr, "Player");
    ASSERT_TRUE(player.connect(out));

    auto* note = new PMidiEvent(0x90, 0x3C, 0x64);
    note->setTime(10.3);
    note->setLength(0.2);
    note->setData3(0x40);
    player.sendEvent(note);
    note->release();
    EXPECT_EQ(out->getQueuedCount(), 2);
    tickAt(10.05); // up to 10.15: nothing due
    EXPECT_EQ(out->getQueuedCount(), 2);
    tickAt(10.12); // up to 10.22
    tickAt(10.2);  // up to 10.3 (not included)
    EXPECT_EQ(out->getQueuedCount(), 2);
    tickAt(10.25); // up to 10.35: the note-on
    tickAt(10.4);  // up to 10.5: the note-off at 10.5 is not earlier
    EXPECT_EQ(out->getQueuedCount(), 1);
    tickAt(10.45);
    EXPECT_EQ(out->getQueuedCount(), 0);
    backend.pump(10'499'999'999);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"90 3C 64 @10.3"}));
    backend.pump(10'500'000'000);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"90 3C 64 @10.3", "80 3C 40 @10.5"}));
    EXPECT_EQ(log.notLive, 0);
    const auto captures = backend.captured(loop.destination);
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].timeStamp, 10'300'000'000u);

    player.disconnectAll();
    merged->getMergedOutput()->disconnectAll();
}

}} // namespace
} // namespace lumetra::test
