// Timecode and machine control on the JACK MIDI backend, on a jackd of the test's own
// (dummy driver); skips without jackd. The generator and the MMC master send to a MIDI
// through client of the test's (one destination: a JACK port carries one stream to all it
// has sent to); the reader follows what comes back, and `jack_midi_dump`, connected to the
// through client's output, prints every byte that passed. A listener beside the dump keeps
// each event's server frame and the frames where the server's timing broke (a loaded
// machine): the timing holds up to the first break.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "midi/devices/tests/MtcRealLoop.h"
#include "midi/devices/tests/MtcTestSupport.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/tests/JackMidiDump.h"
#include "platform/midi/tests/JackMidiListener.h"
#include "platform/midi/tests/JackMidiThrough.h"


namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using audio::testing::JackTestServer;
using midi::testing::JackMidiListener;
using midi::testing::JackMidiThrough;
using midi::testing::MidiDump;

constexpr double kRate = 48000;
constexpr uint32_t kPeriod = 256;

TEST(MtcJackTest, TheFollowerLocksThroughJackAndTheDumpShowsTheQuarterFramesAndTheMachineCommands)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"});
    LUMETRA_NEED_JACK(server);
    JackMidiThrough through(server, "through");
    ASSERT_TRUE(through.ok());
    MidiDump dump(server, "dump", true);
    ASSERT_TRUE(dump.start()) << "jack_midi_dump could not be started";
    JackMidiListener listener(server, "listen");
    ASSERT_TRUE(listener.ok());
    bool brokeBeforeHold = false;
    auto jack = std::make_unique<midi::JackMidi>(server.name());
    {
        MtcRealLoop loop(jack.get());
        ASSERT_TRUE(loop.connected());
        ASSERT_TRUE(waitUntil([&] { return loop.destination("dump:") && loop.destination("through:"); },
                              std::chrono::seconds(20)))
            << "the dump's and the through client's ports never became sockets";
        jack_client_t* wiring = server.openClient("wiring");
        ASSERT_NE(wiring, nullptr);
        // The dump registers its port before it activates, and a port of a client not yet
        // active refuses connections: connected once it takes them.
        const auto connect = [&](const char* to) {
            return waitUntil([&] {
                const int result = jack_connect(wiring, "through:midi_out", to);
                return result == 0 || result == EEXIST;
            }, std::chrono::seconds(20));
        };
        EXPECT_TRUE(connect("dump:input"));
        EXPECT_TRUE(connect(listener.portName().c_str()));
        ::lumetra::audio::testing::closeTestClient(wiring);
        PPort* back = loop.source("through:");
        ASSERT_NE(back, nullptr);
        loop.sendTimecodeTo({loop.destination("through:")});
        ASSERT_TRUE(loop.generator()->isActive());
        ASSERT_TRUE(loop.follow(back, loop.destination("through:")));
        ASSERT_TRUE(loop.start());

        ASSERT_TRUE(loop.waitLocked(std::chrono::seconds(20)));
        holdFor(std::chrono::milliseconds(3000));
        EXPECT_EQ(loop.reader()->getState(), TMtcReader::kLocked);
        const double behind = -loop.followerMinusMaster();
        std::printf("the follower is %.3f ms behind, its lock error %.3f ms\n", behind * 1e3,
                    loop.reader()->getLockError() * 1e3);
        brokeBeforeHold = !listener.breaks().empty();
        // What comes back went through one more JACK period: the follower is behind by it,
        // within a millisecond of stamping; after a break of the server's timing, within the
        // two frames beyond which the reader locks again.
        const double period = kPeriod / kRate;
        EXPECT_GE(behind, -0.001);
        EXPECT_LE(behind, brokeBeforeHold ? 2.0 / 25.0 : period + 0.001);
        EXPECT_LE(std::fabs(loop.reader()->getLockError()), brokeBeforeHold ? 2.0 / 25.0 : 0.001);

        // The machine commands, each at once.
        gTransport().stop();
        sendMachineCommands(loop.master());
        ASSERT_TRUE(dump.readUntil(
            [&](const std::vector<std::string>& events) { return !events.empty() && events.back() == "f0 7f 7f 06 03 f7"; },
            std::chrono::seconds(20)))
            << "the dump never printed the play command";
    }
    dump.stop();
    jack.reset();

    std::vector<std::vector<uint8_t>> sysex;
    const std::vector<MidiDump::Line>& lines = dump.lines();
    for (const MidiDump::Line& line : lines)
        if (!line.bytes.empty() && line.bytes[0] == 0xF0)
            sysex.push_back(line.bytes);
    const std::vector<JackMidiListener::Event> heard = listener.events();
    std::vector<JackMidiListener::Event> quarters;
    for (const JackMidiListener::Event& event : heard)
        if (event.bytes[0] == 0xF1)
            quarters.push_back(event);
    ASSERT_FALSE(heard.empty());
    ASSERT_EQ(heard[0].bytes[0], 0xF0) << "the full frame first";
    ASSERT_FALSE(lines.empty());
    // Up to the first break of the server's timing the dump printed every quarter frame the
    // listener heard, at the same frames (the dump counts its frames from its own start,
    // the full frame first), until a period the dump itself was left out of: its count of
    // frames then falls a period behind and that period's events are gone, which the
    // listener, served in that period, cannot see. At least one whole timecode agrees.
    const std::vector<jack_nframes_t> breaks = listener.breaks();
    const size_t held = JackMidiListener::heldBefore(quarters, breaks, heard[0].frame);
    const int64_t offset = int64_t(heard[0].frame) - lines[0].frame;
    std::vector<std::pair<int64_t, uint8_t>> printed, expected;
    for (size_t i = 0; i < held; ++i)
        expected.emplace_back(int64_t(quarters[i].frame), quarters[i].bytes[1]);
    for (const MidiDump::Line& line : lines)
        if (line.bytes.size() == 2 && line.bytes[0] == 0xF1 && printed.size() < held)
            printed.emplace_back(line.frame + offset, line.bytes[1]);
    const size_t agreed = size_t(std::mismatch(expected.begin(), expected.end(), printed.begin(), printed.end()).first -
                                 expected.begin());
    constexpr size_t kTimecode = 8;
    EXPECT_GE(agreed, std::min(held, kTimecode)) << ::testing::PrintToString(printed) << "\n"
                                                 << ::testing::PrintToString(expected);
    if (agreed < held)
        std::printf("the dump was left out of a period: %zu of %zu quarter frames agree with the listener's\n",
                    agreed, held);
    if (held < quarters.size())
        std::printf("the server's timing broke: %zu of %zu quarter frames held to their frames\n", held,
                    quarters.size());
    // A full frame at the locate to 01:00:00:00 (rate 25: 0x20), the quarter frames, then
    // stop, locate and play.
    ASSERT_GE(sysex.size(), 4u);
    EXPECT_EQ(sysex.front(), startFullFrameBytes());
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(sysex.end() - 3, sysex.end()), machineCommandBytes());

    // Up to the first break: whole timecodes two frames apart from 01:00:00:00 on; from
    // 0.4 s into the play (the look-ahead filled: the first pump may come a pass after the
    // start, its quarter frames late) their pieces a quarter frame (480 samples) apart at
    // the server's frames.
    if (!brokeBeforeHold) {
        EXPECT_GE(held, size_t(8 * 3 * 25 / 2)) << "three seconds of play before any break";
    }
    QuarterFrameDecoder decoder;
    for (size_t i = 0; i < held; ++i)
        decoder.feed(quarters[i].bytes[1], double(quarters[i].frame));
    for (size_t i = 0; i < decoder.frames.size(); ++i) {
        const Smpte& t = decoder.frames[i].timecode;
        EXPECT_EQ(t.rate, 1) << i;
        if (i == 0)
            EXPECT_EQ((std::vector<int32_t>{t.hours, t.minutes, t.seconds}), (std::vector<int32_t>{1, 0, 0}));
        else
            EXPECT_NEAR(smpteSeconds(t, false) - smpteSeconds(decoder.frames[i - 1].timecode, false), 2.0 / 25.0, 1e-9)
                << i;
    }
    constexpr size_t kSettled = 40;
    for (size_t i = kSettled + 1; i < held; ++i)
        EXPECT_NEAR(double(int32_t(quarters[i].frame - quarters[i - 1].frame)), kRate / 100.0, 1.001) << i;
}

}} // namespace
} // namespace lumetra::test
