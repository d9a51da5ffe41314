#include "midi/data/SmfReader.h"

#include "persistence/streams/FStream.h"

#include <algorithm>
#include <string>

namespace lumetra {

namespace {

uint32_t bigEndian32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }
uint16_t bigEndian16(const uint8_t* b) { return uint16_t(b[0] << 8 | b[1]); }

} // namespace

SmfReader::SmfReader(FStream* stream) : stream_(stream), origin_(stream ? stream->tell() : -1)
{
    if (stream_)
        stream_->byteOrder = 1;
}

SmfReader::~SmfReader() = default;

bool SmfReader::take(void* buffer, int64_t count, int64_t& left)
{
    if (count < 0 || count > left)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t wanted = count;
    // What the block holds is part of the chunk already read from the stream.
    int64_t unread = left - (blockFill_ - blockUsed_);
    while (wanted > 0) {
        if (blockUsed_ == blockFill_) {
            // Large payloads go straight to the caller; everything else comes a block at a
            // time, never past the chunk, so the stream is read in a few calls, not byte by byte.
            if (wanted >= kBlockSize) {
                if (stream_->read(out, wanted) != wanted)
                    return false;
                blockAt_ += blockFill_ + wanted;
                blockUsed_ = blockFill_ = 0;
                unread -= wanted;
                wanted = 0;
                break;
            }
            const int64_t size = std::min<int64_t>(kBlockSize, unread);
            if (size <= 0)
                return false;
            if (block_.size() < size_t(kBlockSize))
                block_.resize(size_t(kBlockSize));
            blockAt_ += blockFill_;
            blockUsed_ = 0;
            blockFill_ = std::max<int64_t>(stream_->read(block_.data(), size), 0);
            unread -= blockFill_;
            if (blockFill_ == 0)
                return false;
        }
        const int64_t n = std::min(wanted, blockFill_ - blockUsed_);
        std::copy_n(block_.data() + blockUsed_, size_t(n), out);
        blockUsed_ += n;
        out += n;
        wanted -= n;
    }
    left -= count;
    return true;
}

void SmfReader::beginBlocks()
{
    blockAt_ = stream_->tell();
    blockUsed_ = blockFill_ = 0;
}

bool SmfReader::takeByte(uint8_t& byte, int64_t& left)
{
    // Most bytes of a track are taken one at a time from the block already read.
    if (left >= 1 && blockUsed_ < blockFill_) {
        byte = block_[size_t(blockUsed_++)];
        --left;
        return true;
    }
    return take(&byte, 1, left);
}

bool SmfReader::readVarLen(uint32_t& value, int32_t& used, int64_t limit)
{
    value = 0;
    used = 0;
    int64_t left = limit;
    for (int32_t i = 0; i < kMaxVarLenBytes; ++i) {
        uint8_t byte;
        if (!takeByte(byte, left))
            return false;
        ++used;
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

bool SmfReader::readChunkHeader(uint32_t& id, uint32_t& length)
{
    uint8_t bytes[8];
    if (!stream_ || stream_->read(bytes, 8) != 8)
        return false;
    id = bigEndian32(bytes);
    length = bigEndian32(bytes + 4);
    return true;
}

bool SmfReader::readHeader()
{
    if (!stream_ || origin_ < 0)
        return false;
    fileEnd_ = stream_->seek(0, kSeekFromEnd);
    if (stream_->seek(origin_, kSeekFromStart) != origin_)
        return false;
    uint32_t id, length;
    uint8_t fields[6];
    if (!readChunkHeader(id, length) || id != kHeaderId || stream_->read(fields, 6) != 6)
        return false;
    format_ = bigEndian16(fields);
    trackCount_ = bigEndian16(fields + 2);
    const uint16_t division = bigEndian16(fields + 4);
    smpte_ = (division & 0x8000) != 0;
    if (smpte_) {
        ticks_ = division & 0xFF;
        framesPerSecond_ = int32_t((division >> 8) & 0x7F) - 128;
    } else {
        ticks_ = division;
        framesPerSecond_ = 0;
    }
    if (length > 6) {
        int64_t target = stream_->tell() + (int64_t(length) - 6);
        if (fileEnd_ >= 0)
            target = std::min(target, fileEnd_);
        if (stream_->seek(target, kSeekFromStart) != target)
            return false;
    }
    return true;
}

bool SmfReader::read()
{
    damagedAt_ = -1;
    stopped_ = false;
    if (!readHeader() || !beginFile())
        return false;
    // Only track chunks count towards the header's number; any other chunk is skipped, as
    // the format asks of readers. Each chunk header takes 8 bytes, so the walk ends.
    for (int32_t index = 0; index < trackCount_ && !stopped_;) {
        uint32_t id, length;
        if (!readChunkHeader(id, length))
            break; // the file ends before the announced chunks
        const int64_t start = stream_->tell();
        int64_t size = length;
        if (fileEnd_ >= 0)
            size = std::min<int64_t>(size, std::max<int64_t>(fileEnd_ - start, 0));
        if (id == kTrackId)
            readTrack(index++, uint32_t(size));
        // Whatever the track read, the next chunk starts behind this one.
        if (stream_->seek(start + size, kSeekFromStart) != start + size)
            break;
    }
    endFile();
    return true;
}

std::string SmfReader::getDamage() const
{
    return damagedAt_ < 0 ? std::string() : "damaged at byte " + std::to_string(damagedAt_);
}

bool SmfReader::readTrack(int32_t index, uint32_t length)
{
    beginBlocks();
    int64_t left = length;
    int64_t tick = 0;
    int64_t endTick = -1;
    TrackHandle track = nullptr;
    uint8_t running = 0;
    std::string name;
    bool named = false;
    bool tempoOrSignature = false;
    // A system-exclusive message whose F7 has not come yet: continuation packets join it.
    std::vector<uint8_t> pending;
    int64_t pendingTick = 0;
    int64_t eventAt = 0;
    auto ensureTrack = [&] {
        if (!track)
            track = beginTrack(index);
    };
    auto at = [&] { return blockAt_ + blockUsed_ - origin_; };
    // The file is damaged at the given byte: the chunk's track goes, the other chunks' stay.
    auto failAt = [&](int64_t offset) {
        if (damagedAt_ < 0)
            damagedAt_ = offset;
        if (track)
            abortTrack(track);
        return false;
    };
    auto fail = [&] { return failAt(eventAt); };
    auto flushPending = [&] {
        if (pending.empty())
            return;
        // A message that never got its F7 ends where the next event begins.
        pending.push_back(0xF7);
        ensureTrack();
        sysexEvent(track, pendingTick, pending.data(), int32_t(pending.size()));
        pending.clear();
    };
    auto dataBytesOf = [](uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2; };

    while (left > 0) {
        eventAt = at();
        uint32_t delta;
        int32_t used;
        if (!readVarLen(delta, used, left))
            return fail();
        left -= used;
        uint8_t byte;
        if (!takeByte(byte, left))
            return fail();
        tick += delta;

        if (byte >= 0x80 && byte <= 0xEF) {
            uint8_t data[2] = {0, 0};
            const int64_t dataAt = at();
            if (!take(data, dataBytesOf(byte), left))
                return fail();
            for (int32_t i = 0; i < dataBytesOf(byte); ++i)
                if (data[i] & 0x80)
                    return failAt(dataAt + i);
            flushPending();
            ensureTrack();
            channelEvent(track, tick, byte, data[0], data[1]);
            running = byte;
        } else if (byte < 0x80) {
            if (!running)
                continue;
            uint8_t second = 0;
            const int64_t secondAt = at();
            if (dataBytesOf(running) == 2 && !takeByte(second, left))
                return fail();
            if (second & 0x80)
                return failAt(secondAt);
            flushPending();
            ensureTrack();
            channelEvent(track, tick, running, byte, second);
        } else if (byte == 0xF0 || byte == 0xF7) {
            uint32_t count;
            if (!readVarLen(count, used, left))
                return fail();
            left -= used;
            if (int64_t(count) > left)
                return fail();
            buffer_.resize(size_t(count));
            if (!take(buffer_.data(), count, left))
                return fail();
            const bool ends = count > 0 && buffer_[count - 1] == 0xF7;
            if (byte == 0xF0) {
                flushPending();
                pending.assign(1, 0xF0);
                pending.insert(pending.end(), buffer_.begin(), buffer_.end());
                pendingTick = tick;
                if (ends) {
                    ensureTrack();
                    sysexEvent(track, tick, pending.data(), int32_t(pending.size()));
                    pending.clear();
                }
            } else if (!pending.empty()) {
                // A continuation packet of the message begun by an F0 event.
                pending.insert(pending.end(), buffer_.begin(), buffer_.end());
                if (ends) {
                    ensureTrack();
                    sysexEvent(track, pendingTick, pending.data(), int32_t(pending.size()));
                    pending.clear();
                }
            } else if (count > 0) {
                // An escape: its bytes go out behind the F7 that marks them as one, so that
                // bytes that begin like a message are never taken for one.
                ensureTrack();
                buffer_.insert(buffer_.begin(), 0xF7);
                sysexEvent(track, tick, buffer_.data(), int32_t(count) + 1);
            }
        } else if (byte == 0xFF) {
            uint8_t type;
            uint32_t count;
            if (!takeByte(type, left) || !readVarLen(count, used, left))
                return fail();
            left -= used;
            if (int64_t(count) > left)
                return fail();
            buffer_.assign(size_t(count) + 1, 0);
            if (!take(buffer_.data(), count, left))
                return fail();
            flushPending();
            const uint8_t* bytes = count ? buffer_.data() : nullptr;
            switch (type) {
            case 0x03:
                if (!named && count > 0) {
                    name.assign(reinterpret_cast<const char*>(bytes), count);
                    named = true;
                }
                break;
            case 0x51:
                // A tempo of 0 has no meaning (and would divide by zero downstream).
                if (count >= 3) {
                    const uint32_t micros = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
                    if (micros > 0)
                        tempoEvent(tick, float(double(micros) / 1000000.0));
                }
                tempoOrSignature = true;
                break;
            case 0x58:
                if (count >= 2 && bytes[1] <= kMaxDenominatorExponent)
                    timeSignatureEvent(tick, bytes[0], 1 << bytes[1]);
                tempoOrSignature = true;
                break;
            case 0x2F:
                // The track ends here; whatever follows in the chunk still belongs to it.
                endTick = tick;
                break;
            case 0x01:
                ensureTrack();
                textEvent(track, tick, type, int32_t(count), bytes);
                break;
            default:
                ensureTrack();
                metaEvent(track, tick, type, int32_t(count), bytes);
                break;
            }
        }
        // Other system bytes carry no data here and are dropped.
    }
    flushPending();
    // A chunk of nothing but its end is an empty track; a conductor chunk is none.
    if (!track && endTick >= 0 && !tempoOrSignature)
        track = beginTrack(index);
    if (track) {
        if (named)
            setTrackName(track, name.c_str());
        endTrack(track, endTick >= 0 ? tick : -1);
    }
    return true;
}

} // namespace lumetra
