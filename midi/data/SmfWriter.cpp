/*
 * Turns timed events into the bytes of a Standard MIDI File, with writeRaw reporting a short write
 * as false. Calls run in order: writeHeader, then for a track beginTrack, events whose ticks do
 * not go back, and endTrack; patchTrackCount may follow to correct the header. finishedTracks_ is
 * -1 until the header is out and trackStart_ is -1 outside a track, and the two decide which calls
 * are accepted. lastTick_ turns absolute ticks into deltas, while runningStatus_ lets a repeated
 * status byte be left out.
 */
#include "midi/data/SmfWriter.h"

#include "persistence/streams/FStream.h"

#include <cstring>

namespace lumetra {

namespace {

void putBigEndian32(uint8_t* b, uint32_t v)
{
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}

} // namespace

// The start offset is kept because the file need not begin at offset 0 of the stream;
// patchTrackCount seeks relative to it.
SmfWriter::SmfWriter(FStream* stream) : stream_(stream), origin_(stream ? stream->tell() : -1)
{
    if (stream_)
        stream_->byteOrder = 1;
}

SmfWriter::~SmfWriter() = default;

bool SmfWriter::writeRaw(const void* bytes, int64_t count)
{
    // A count of zero succeeds without touching the stream, so an empty payload may come with a
    // null pointer.
    return stream_ && (count == 0 || stream_->write(bytes, count) == count);
}

bool SmfWriter::writeByte(uint8_t byte) { return writeRaw(&byte, 1); }

bool SmfWriter::writeVarLen(uint32_t value)
{
    if (value > kMaxVarLen)
        return false;
    uint8_t bytes[4];
    // Once a byte is out, count keeps the zero groups after it: 200 becomes 81 48, and 16384
    // becomes 81 80 00 with its middle group intact.
    int32_t count = 0;
    // Most significant group first; every byte but the last has bit 7 set.
    for (int32_t shift = 21; shift > 0; shift -= 7)
        if (value >> shift || count)
            bytes[count++] = uint8_t(0x80 | ((value >> shift) & 0x7F));
    // The lowest group is written even when zero, so the value 0 still takes one byte.
    bytes[count++] = uint8_t(value & 0x7F);
    return writeRaw(bytes, count);
}

bool SmfWriter::writeDelta(int64_t tick)
{
    // A refused tick leaves lastTick_ as it was and writes nothing, so the next event is still
    // measured from the last accepted one.
    const int64_t delta = tick - lastTick_;
    if (delta < 0 || delta > int64_t(kMaxVarLen))
        return false;
    lastTick_ = tick;
    return writeVarLen(uint32_t(delta));
}

bool SmfWriter::writeHeader(int32_t format, int32_t trackCount, bool smpte, int32_t ticks, int32_t frameRate)
{
    if (finishedTracks_ >= 0)
        return true;
    if (!stream_ || origin_ < 0)
        return false;
    uint16_t division = uint16_t(ticks);
    // The high byte is the negative rate in two's complement, the low byte the ticks per frame:
    // -25 with 40 ticks gives E7 28.
    if (smpte)
        division = uint16_t(0x8000 | ((frameRate * 256) & 0x7F00) | (ticks & 0xFF));
    const uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6,
                                uint8_t(format >> 8), uint8_t(format), uint8_t(trackCount >> 8), uint8_t(trackCount),
                                uint8_t(division >> 8), uint8_t(division)};
    if (!writeRaw(header, sizeof header))
        return false;
    format_ = format;
    trackCount_ = trackCount;
    smpte_ = smpte;
    ticks_ = ticks;
    frameRate_ = frameRate;
    // Set only after the header bytes are out; moving from -1 to 0 is what lets beginTrack
    // succeed.
    finishedTracks_ = 0;
    return true;
}

bool SmfWriter::beginTrack(const char* name)
{
    if (finishedTracks_ < 0 || trackStart_ >= 0)
        return false;
    // The four zero bytes hold the place of the chunk length, which is unknown until endTrack.
    static const uint8_t chunk[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    if (!writeRaw(chunk, sizeof chunk))
        return false;
    // This is the offset just behind the length field, so the field lies at trackStart_ - 4 and
    // the length counts from here.
    trackStart_ = stream_->tell();
    if (trackStart_ < 0)
        return false;
    lastTick_ = 0;
    runningStatus_ = 0;
    if (!name)
        return true;
    const size_t length = std::strlen(name);
    // A null name has returned already; an empty one still produces a name event, with length 0.
    return length <= kMaxVarLen && writeMetaHeader(0, 0x03, uint32_t(length)) && writeRaw(name, int64_t(length));
}

bool SmfWriter::endTrack()
{
    if (trackStart_ < 0)
        return false;
    // The end event lies at the last event's tick, with delta 0. It is written before the end is
    // measured because its four bytes (00 FF 2F 00) belong to the chunk length.
    if (!writeMetaHeader(lastTick_, 0x2F, 0))
        return false;
    const int64_t end = stream_->tell();
    const int64_t length = end - trackStart_;
    // The stored length is 32 bits: a longer chunk cannot be written correctly.
    if (end < 0 || length > int64_t(UINT32_MAX))
        return false;
    uint8_t field[4];
    putBigEndian32(field, uint32_t(length));
    // After the patch the stream must return to the end, or the next track would overwrite this
    // one. The track counts as finished only when both seeks and the write succeed.
    if (stream_->seek(trackStart_ - 4, kSeekFromStart) != trackStart_ - 4 || !writeRaw(field, 4) ||
        stream_->seek(end, kSeekFromStart) != end)
        return false;
    trackStart_ = -1;
    lastTick_ = -1;
    ++finishedTracks_;
    return true;
}

bool SmfWriter::patchTrackCount()
{
    if (finishedTracks_ < 0 || !stream_)
        return false;
    const int64_t here = stream_->tell();
    const uint8_t field[2] = {uint8_t(finishedTracks_ >> 8), uint8_t(finishedTracks_)};
    // The count lies 10 bytes into the file: 8 bytes of chunk id and length, then 2 of format. The
    // position is restored, so this also works while a track is open, though that track is not
    // counted yet.
    return here >= 0 && stream_->seek(origin_ + 10, kSeekFromStart) == origin_ + 10 && writeRaw(field, 2) &&
           stream_->seek(here, kSeekFromStart) == here;
}

bool SmfWriter::writeChannelEvent(int64_t tick, uint8_t status, uint8_t data1, uint8_t data2)
{
    // writeDelta stands last because it emits bytes: a wrong status must be refused before
    // anything reaches the stream.
    if (trackStart_ < 0 || status < 0x80 || status > 0xEF || !writeDelta(tick))
        return false;
    // The channel is part of the comparison. Two events 90 3C 64 and 90 40 64 at tick 0 become 00
    // 90 3C 64 00 40 64, while a following 91 is written in full.
    if (status != runningStatus_) {
        if (!writeByte(status))
            return false;
        runningStatus_ = status;
    }
    const uint8_t kind = status & 0xF0;
    if (!writeByte(data1 & 0x7F))
        return false;
    // Program change and channel pressure carry one data byte, so data2 is ignored for them.
    return kind == 0xC0 || kind == 0xD0 || writeByte(data2 & 0x7F);
}

bool SmfWriter::writeSysex(int64_t tick, int32_t count, uint8_t status)
{
    if ((status != 0xF0 && status != 0xF7) || trackStart_ < 0 || count < 0 || !writeDelta(tick))
        return false;
    runningStatus_ = 0;
    return writeByte(status) && writeVarLen(uint32_t(count));
}

bool SmfWriter::writeBytes(const uint8_t* bytes, int32_t count)
{
    return count >= 0 && (count == 0 || bytes) && writeRaw(bytes, count);
}

bool SmfWriter::writeMetaHeader(int64_t tick, uint8_t type, uint32_t count)
{
    if (trackStart_ < 0 || !writeDelta(tick))
        return false;
    runningStatus_ = 0;
    const uint8_t bytes[2] = {0xFF, type};
    return writeRaw(bytes, 2) && writeVarLen(count);
}

bool SmfWriter::writeTempo(int64_t tick, uint32_t microsPerQuarter)
{
    // Three bytes hold the value, so the range is checked before the event header goes out: 500000
    // becomes 07 A1 20.
    if (microsPerQuarter > 0xFFFFFF)
        return false;
    const uint8_t bytes[3] = {uint8_t(microsPerQuarter >> 16), uint8_t(microsPerQuarter >> 8),
                              uint8_t(microsPerQuarter)};
    return writeMetaHeader(tick, 0x51, 3) && writeRaw(bytes, 3);
}

bool SmfWriter::writeTimeSignature(int64_t tick, int32_t numerator, int32_t denominator)
{
    if (numerator < 0 || numerator > 255 || denominator < 1)
        return false;
    uint8_t exponent = 0;
    // Finds the largest power of two not above the denominator: 8 gives exponent 3, and 6 gives 2,
    // which is stored as a denominator of 4.
    while ((denominator >> (exponent + 1)) > 0)
        ++exponent;
    const uint8_t bytes[4] = {uint8_t(numerator), exponent, 24, 8};
    return writeMetaHeader(tick, 0x58, 4) && writeRaw(bytes, 4);
}

bool SmfWriter::writeMetaEvent(uint8_t type, int64_t tick, const uint8_t* bytes, int32_t count, uint32_t value)
{
    if (count < 0)
        return false;
    uint8_t fromValue[4];
    if (!bytes) {
        if (count > 4)
            return false;
        // With value 300 and count 2 the bytes are 2C 02. More than four would overrun fromValue,
        // hence the check above.
        for (int32_t i = 0; i < count; ++i)
            fromValue[i] = uint8_t((value >> (7 * i)) & 0x7F);
        bytes = fromValue;
    }
    return writeMetaHeader(tick, type, uint32_t(count)) && writeRaw(bytes, count);
}

} // namespace lumetra
