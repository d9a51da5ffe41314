/*
 * Turns MIDI bytes into ALSA sequencer events and straight back into bytes, then compares the two.
 * RoundTrip joins both halves: its emit callback runs inside encode and collects the decoded
 * bytes, the event types and the largest size. The encoder holds an unfinished system-exclusive
 * message between calls, so one RoundTrip can take a message in several packets. The last two
 * tests use the codec without RoundTrip, to see a callback that refuses and a buffer that is too
 * small.
 */
#include "platform/midi/SequencerCodec.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

// The driver cuts a system-exclusive message into packets of this many bytes.
constexpr size_t kDriverPacket = 230;

struct RoundTrip {
    SequencerEncoder encoder;
    SequencerDecoder decoder;
    std::vector<uint8_t> decoded;
    std::vector<snd_seq_event_type_t> types;
    size_t largestEvent = 0;

    static int emit(snd_seq_event_t& event, void* context)
    {
        auto& self = *static_cast<RoundTrip*>(context);
        // A system-exclusive event points into the encoder: decode it now.
        uint8_t bytes[512];
        const long count = self.decoder.decode(event, bytes, sizeof bytes);
        EXPECT_GT(count, 0);
        if (count > 0)
            self.decoded.insert(self.decoded.end(), bytes, bytes + count);
        self.types.push_back(event.type);
        self.largestEvent = std::max(self.largestEvent, size_t(count));
        return 0;
    }
    void send(const std::vector<uint8_t>& packet) { EXPECT_EQ(encoder.encode(packet.data(), packet.size(), &emit, this), 0); }
};

TEST(SequencerCodec, EveryMessageTheDriverSendsComesBackByteForByte)
{
    const std::vector<std::vector<uint8_t>> messages = {
        {0x90, 0x3C, 0x64}, {0x9F, 0x00, 0x7F}, {0x90, 0x3C, 0x00}, // note on, and on with velocity 0
        {0x80, 0x3C, 0x40}, {0x8F, 0x7F, 0x00},                     // note off
        {0xA0, 0x3C, 0x10}, {0xB0, 0x07, 0x64}, {0xBF, 0x7B, 0x00}, // poly pressure, controllers
        {0xC0, 0x05}, {0xCF, 0x7F},                                 // program
        {0xD0, 0x22}, {0xD9, 0x00},                                 // channel pressure
        {0xE0, 0x00, 0x40}, {0xE0, 0x00, 0x00}, {0xEF, 0x7F, 0x7F}, {0xE3, 0x01, 0x00}, // bend
        {0xF1, 0x23}, {0xF2, 0x10, 0x20}, {0xF3, 0x05},             // quarter frame, song position, select
        {0xF8}, {0xFA}, {0xFB}, {0xFC}, {0xFE},                     // real time
    };
    for (const auto& message : messages) {
        // A fresh encoder and decoder for each message, so no state left by one can help or spoil
        // the next.
        RoundTrip trip;
        trip.send(message);
        EXPECT_EQ(trip.decoded, message) << std::hex << int(message[0]);
        EXPECT_EQ(trip.types.size(), 1u);
    }
}

TEST(SequencerCodec, EveryMessageCarriesItsStatus)
{
    // The driver's parser has no running status: two notes in a row both say 0x90.
    RoundTrip trip;
    trip.send({0x90, 0x3C, 0x64});
    trip.send({0x90, 0x3E, 0x64});
    trip.send({0x90, 0x40, 0x00});
    // All nine bytes must come back. A decoder that dropped repeated status bytes would give only
    // seven.
    EXPECT_EQ(trip.decoded, (std::vector<uint8_t>{0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64, 0x90, 0x40, 0x00}));
}

TEST(SequencerCodec, SystemExclusiveSurvivesTheDriversPackets)
{
    // Total lengths, F0 and F7 included: one data byte, one below, at and one above a
    // packet, and a long dump.
    for (const size_t total : {size_t(3), kDriverPacket - 1, kDriverPacket, kDriverPacket + 1, size_t(70000)}) {
        std::vector<uint8_t> message(total);
        message.front() = 0xF0;
        // Data bytes must stay below 0x80, hence the modulo. The pattern repeats only every 128
        // bytes, so neighbouring 230-byte packets differ and a swap of the two would show.
        for (size_t i = 1; i + 1 < total; ++i)
            message[i] = uint8_t(i * 7 % 128);
        message.back() = 0xF7;
        RoundTrip trip;
        // A total of 231 gives packets of 230 and 1, the last holding F7 alone; 70000 gives 304
        // full packets and one of 80.
        for (size_t at = 0; at < total; at += kDriverPacket)
            trip.send(std::vector<uint8_t>(message.begin() + long(at),
                                           message.begin() + long(std::min(total, at + kDriverPacket))));
        EXPECT_EQ(trip.decoded, message) << total;
        EXPECT_LE(trip.largestEvent, SequencerEncoder::kSysexEventSize) << total;
        EXPECT_TRUE(std::all_of(trip.types.begin(), trip.types.end(),
                                [](snd_seq_event_type_t t) { return t == SND_SEQ_EVENT_SYSEX; }));
        // Division rounded up: events are filled across packet borders, and only the last may be
        // shorter.
        EXPECT_EQ(trip.types.size(), (total + SequencerEncoder::kSysexEventSize - 1) / SequencerEncoder::kSysexEventSize);
    }
}

TEST(SequencerCodec, RealTimeBytesInsideSystemExclusiveGoFirst)
{
    RoundTrip trip;
    // F0 and 01 stay in the encoder until F7 arrives with the second packet, while F8 goes out at
    // once and so overtakes them.
    trip.send({0xF0, 0x01, 0xF8, 0x02});
    trip.send({0x03, 0xF7});
    EXPECT_EQ(trip.decoded, (std::vector<uint8_t>{0xF8, 0xF0, 0x01, 0x02, 0x03, 0xF7}));
}

TEST(SequencerCodec, AStopFromTheOutputStopsTheEncodingAndIsAnswered)
{
    SequencerEncoder encoder;
    int calls = 0;
    const uint8_t bytes[] = {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x40};
    // The lambda captures nothing; the counter reaches it through the context pointer, as
    // RoundTrip does with emit.
    auto refuse = [](snd_seq_event_t&, void* context) {
        ++*static_cast<int*>(context);
        return -EAGAIN;
    };
    EXPECT_EQ(encoder.encode(bytes, sizeof bytes, refuse, &calls), -EAGAIN);
    // The buffer holds two whole notes, so a count of 1 shows that the second was not tried after
    // the refusal.
    EXPECT_EQ(calls, 1);
}

TEST(SequencerCodec, TheDecoderRefusesABufferTooSmall)
{
    SequencerEncoder encoder;
    SequencerDecoder decoder;
    std::vector<uint8_t> message(100, 0x11);
    message.front() = 0xF0;
    message.back() = 0xF7;
    // Starts at 0, so the -1 checked below also proves that emit ran.
    long answer = 0;
    auto emit = [](snd_seq_event_t& event, void* context) {
        auto& [decoder, answer] = *static_cast<std::pair<SequencerDecoder*, long*>*>(context);
        uint8_t small[10];
        *answer = decoder->decode(event, small, sizeof small);
        // Returns 0 although decoding failed: the failure is read from answer, not from encode.
        return 0;
    };
    std::pair<SequencerDecoder*, long*> context{&decoder, &answer};
    encoder.encode(message.data(), message.size(), emit, &context);
    EXPECT_EQ(answer, -1);
}

}} // namespace
} // namespace lumetra::midi
