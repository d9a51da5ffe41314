#pragma once
// An independent MIDI timecode decoder, written from the timecode definition alone, and a
// socket that keeps whole system-exclusive messages, for the timecode and machine-control
// tests.

#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "midi/devices/tests/StubTransportDevice.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "transport/TTime.h"

namespace lumetra::test {

struct Smpte {
    int32_t rate = 0; // the rate code: 0 24, 1 25, 2 30 drop-frame, 3 30 fps
    int32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool operator==(const Smpte&) const = default;
};

// Seconds from 00:00:00:00; 29.97 frames a second for the slow rates (the project's
// 29.97 is that number exactly, 3.6 ms an hour off 30000/1001).
inline constexpr double kSlowFrameRate = 29.97;
inline double smpteSeconds(const Smpte& t, bool slowClock)
{
    static constexpr int32_t fps[4] = {24, 25, 30, 30};
    if (t.rate == 2) {
        // Drop-frame numbers skip frames 0 and 1 at every minute not divisible by ten.
        const int64_t minutes = 60 * int64_t(t.hours) + t.minutes;
        const int64_t number = ((3600 * int64_t(t.hours) + 60 * t.minutes + t.seconds) * 30 + t.frames) -
                               2 * (minutes - minutes / 10);
        return double(number) / kSlowFrameRate;
    }
    const double real = slowClock ? kSlowFrameRate : fps[t.rate];
    return 3600.0 * t.hours + 60.0 * t.minutes + t.seconds + t.frames / real;
}

inline Smpte decodeFullFrame(const std::vector<uint8_t>& b)
{
    Smpte t;
    t.rate = (b[5] >> 5) & 3;
    t.hours = b[5] & 0x1F;
    t.minutes = b[6];
    t.seconds = b[7];
    t.frames = b[8];
    return t;
}

// Assembles quarter frames: each eight, piece 0 to 7, give one timecode whose first
// quarter frame is the one with piece 0.
struct QuarterFrameDecoder {
    struct Frame {
        Smpte timecode;
        std::vector<double> stamps; // the eight pieces' times
    };
    void feed(uint8_t data, double time)
    {
        const int32_t piece = data >> 4;
        if (piece != expected) {
            expected = 0;
            stamps.clear();
            if (piece != 0)
                return;
        }
        nibbles[piece] = data & 0x0F;
        stamps.push_back(time);
        expected = piece + 1;
        if (piece == 7) {
            Frame f;
            f.timecode.frames = nibbles[0] | (nibbles[1] << 4);
            f.timecode.seconds = nibbles[2] | (nibbles[3] << 4);
            f.timecode.minutes = nibbles[4] | (nibbles[5] << 4);
            f.timecode.hours = nibbles[6] | ((nibbles[7] & 1) << 4);
            f.timecode.rate = (nibbles[7] >> 1) & 3;
            f.stamps = stamps;
            frames.push_back(f);
            expected = 0;
            stamps.clear();
        }
    }
    int32_t expected = 0;
    int32_t nibbles[8] = {};
    std::vector<double> stamps;
    std::vector<Frame> frames;
};

class SysexRecordingSocket : public RecordingOutSocket {
public:
    using RecordingOutSocket::RecordingOutSocket;
    void send(PMidiEvent* event) override
    {
        RecordingOutSocket::send(event);
        if (auto* sysex = dynamic_cast<PSysexEvent*>(event)) {
            std::vector<uint8_t> bytes;
            for (int32_t i = 0; i < sysex->getDataLength(); ++i)
                bytes.push_back(sysex->getByte(i));
            messages.push_back(bytes);
        } else if (event->getRawStatus() == 0xF1) {
            quarterFrames.feed(event->getData1(), event->getTime());
            quarterFrameData.push_back(event->getData1());
        }
    }
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint8_t> quarterFrameData;
    QuarterFrameDecoder quarterFrames;
};

} // namespace lumetra::test
