#pragma once
// Writes a Standard MIDI File event by event: the header once, then track chunks whose
// lengths are patched in when each ends. Running status is used for channel messages and
// dropped after every other event, so each such event is followed by a full status.

#include <cstdint>

namespace lumetra {

class FStream;

class SmfWriter {
public:
    // The largest number a variable-length number of four bytes holds.
    static constexpr uint32_t kMaxVarLen = (1u << 28) - 1;

    // The writer does not own the stream; the file starts at its present position.
    explicit SmfWriter(FStream* stream);
    virtual ~SmfWriter();

    // The header chunk, once: later calls write nothing and answer true. With SMPTE
    // timing, ticks are per frame and the frame rate is negative (-24, -25, -29, -30).
    bool writeHeader(int32_t format, int32_t trackCount, bool smpte, int32_t ticks, int32_t frameRate);
    // Refused without a header or while a track is open; a name becomes its name event.
    bool beginTrack(const char* name);
    // Writes the end-of-track event and patches the chunk length; refused without a track.
    bool endTrack();
    // The header's track count becomes the number of tracks ended so far.
    bool patchTrackCount();

    // Data bytes are masked to seven bits. Refused for a tick before the last one and
    // for a status that is no channel message.
    bool writeChannelEvent(int64_t tick, uint8_t status, uint8_t data1, uint8_t data2);
    // F0 (or F7 for an escape or a continuation) and the count; the caller then writes the
    // count bytes with writeBytes.
    bool writeSysex(int64_t tick, int32_t count, uint8_t status = 0xF0);
    bool writeBytes(const uint8_t* bytes, int32_t count);
    bool writeTempo(int64_t tick, uint32_t microsPerQuarter);
    bool writeTimeSignature(int64_t tick, int32_t numerator, int32_t denominator);
    // Without bytes the count (at most 4) bytes come from value, seven bits each, the
    // least significant group first.
    bool writeMetaEvent(uint8_t type, int64_t tick, const uint8_t* bytes, int32_t count, uint32_t value);

    // One to four bytes; refused for a value above kMaxVarLen.
    bool writeVarLen(uint32_t value);

    int32_t getFinishedTracks() const { return finishedTracks_; }
    bool isTrackOpen() const { return trackStart_ >= 0; }

private:
    bool writeByte(uint8_t byte);
    bool writeRaw(const void* bytes, int64_t count);
    // The delta to the tick, which becomes the last tick; false for a negative delta.
    bool writeDelta(int64_t tick);
    bool writeMetaHeader(int64_t tick, uint8_t type, uint32_t count);

    FStream* stream_;
    int64_t origin_;
    int32_t format_ = 0;
    int32_t trackCount_ = 0;
    bool smpte_ = false;
    int32_t ticks_ = 0;
    int32_t frameRate_ = 0;
    int32_t finishedTracks_ = -1;
    int64_t trackStart_ = -1;
    int64_t lastTick_ = -1;
    uint8_t runningStatus_ = 0;
};

} // namespace lumetra
