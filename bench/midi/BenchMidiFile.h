#pragma once
// The Standard MIDI File the MIDI file benchmarks read: notes on four channels in one track,
// a controller between every other pair.

#include "midi/data/SmfWriter.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <vector>

namespace lumetra::bench {

inline std::vector<uint8_t> benchMidiFile(int64_t notes)
{
    FMemoryStream stream;
    SmfWriter writer(&stream);
    writer.writeHeader(1, 1, false, 480, 0);
    writer.beginTrack("Bench");
    int64_t tick = 0;
    for (int64_t i = 0; i < notes; ++i) {
        const uint8_t channel = uint8_t(i % 4);
        const uint8_t pitch = uint8_t(36 + i % 48);
        writer.writeChannelEvent(tick, uint8_t(0x90 | channel), pitch, 100);
        if (i % 2 == 0)
            writer.writeChannelEvent(tick, uint8_t(0xB0 | channel), 1, uint8_t(i % 128));
        tick += 60;
        writer.writeChannelEvent(tick, uint8_t(0x80 | channel), pitch, 0);
    }
    writer.endTrack();
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

} // namespace lumetra::bench
