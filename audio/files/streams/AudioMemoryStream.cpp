/*
 * Keeps audio frames in a single memory block and moves them by plain byte copies, with no change
 * of byte order or sample format. Frame n starts at the 4-byte header plus n times the bytes per
 * frame. Writing and lengthening first call reserveFrames, which may move the block. Reading is
 * bounded by both length_ and framesInBlock, since the format can change under a filled block.
 * Restoring parses into locals and assigns the members only after its checks, so a refused restore
 * leaves the stream as it was.
 */
#include "audio/files/streams/AudioMemoryStream.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lumetra {

namespace {

// Whole bytes per sample: 24-bit stereo gives 24 / 8 * 2 = 6, and fewer than 8 bits give 0. A
// result of 0 or less means no usable format and has to be ruled out before dividing by it.
int64_t bytesPerFrameOf(int32_t bits, int32_t channels) { return channels < 1 ? 0 : int64_t(bits / 8) * channels; }

bool isSampleType(int32_t type) { return type >= kSampleUnsigned && type <= kSampleFloat; }

} // namespace

AudioMemoryStream::~AudioMemoryStream()
{
    // The block leaves data_ before the function sees it, so ownership passes over entirely and
    // the buffer's destructor does not free it as well.
    if (releaseFunction_)
        releaseFunction_(data_.detach());
}

int32_t AudioMemoryStream::getBytesPerFrame() { return int32_t(bytesPerFrameOf(bitsPerSample_, numChannels_)); }

uint8_t AudioMemoryStream::silenceByte() const
{
    // Unsigned 8-bit samples are centred on 128, so zero bytes would be full negative deflection
    // instead of silence.
    return sampleType_ == kSampleUnsigned && bitsPerSample_ == 8 ? 0x80 : 0;
}

int64_t AudioMemoryStream::framesInBlock() const
{
    const int64_t bpf = bytesPerFrameOf(bitsPerSample_, numChannels_);
    if (bpf <= 0 || data_.getCapacity() < uint32_t(kHeaderSize))
        return 0;
    // Rounds down to whole frames: 104 bytes in 16-bit stereo hold (104 - 4) / 4 = 25.
    return (int64_t(data_.getCapacity()) - kHeaderSize) / bpf;
}

bool AudioMemoryStream::reserveFrames(int64_t frames)
{
    const int64_t bpf = bytesPerFrameOf(bitsPerSample_, numChannels_);
    // Dividing the limit, rather than multiplying the frames, keeps the product below from
    // overflowing. Whatever passes fits 32-bit sizes, header included.
    if (bpf <= 0 || frames < 0 || frames > (int64_t(UINT32_MAX) - kHeaderSize) / bpf)
        return false;
    const uint64_t needed = uint64_t(frames * bpf + kHeaderSize);
    const uint32_t capacity = data_.getCapacity();
    if (needed <= capacity)
        return true;
    // Grown by half again at least, so that writing in small pieces copies the block only
    // a logarithmic number of times; new bytes are silence.
    const uint64_t grown = std::min<uint64_t>(std::max<uint64_t>(needed, uint64_t(capacity) * 3 / 2), UINT32_MAX);
    data_.resize(uint32_t(grown), silenceByte(), false);
    // The extra half may be more than can be had, so the exact need is tried before giving up.
    // With 1004 bytes held and 1008 needed, the first attempt asks for 1506.
    if (data_.getCapacity() < needed)
        data_.resize(uint32_t(needed), silenceByte(), false);
    return data_.getCapacity() >= needed;
}

int64_t AudioMemoryStream::readFrames(int64_t count, void* buffer)
{
    if (count < 0 || (count > 0 && !buffer))
        return -1;
    const int64_t bpf = bytesPerFrameOf(bitsPerSample_, numChannels_);
    const int64_t from = position_;
    // The position moves by the full count even where only silence is delivered, and stops at the
    // largest int64 instead of overflowing.
    position_ = from > std::numeric_limits<int64_t>::max() - count ? std::numeric_limits<int64_t>::max()
                                                                     : from + count;
    if (bpf <= 0 || count == 0)
        return count;
    auto* out = static_cast<uint8_t*>(buffer);
    // The frames present: [0, length), never beyond what the block holds.
    const int64_t present = std::min(length_, framesInBlock());
    // Clamping both ends splits the request into silence, copy and silence. With 100 frames
    // present, reading 30 from -10 gives 10 silent and 20 copied; from 90 it gives 10 copied and
    // 20 silent; from 200 begin equals end and all 30 are silent.
    const int64_t begin = std::clamp<int64_t>(from, 0, present);
    const int64_t end = std::clamp<int64_t>(position_, 0, present);
    const int64_t before = std::clamp<int64_t>(begin - from, 0, count);
    const uint8_t fill = silenceByte();
    if (before > 0)
        std::memset(out, fill, size_t(before * bpf));
    int64_t done = before;
    if (end > begin) {
        std::memcpy(out + done * bpf, data_.getData() + kHeaderSize + begin * bpf, size_t((end - begin) * bpf));
        done += end - begin;
    }
    if (done < count)
        std::memset(out + done * bpf, fill, size_t((count - done) * bpf));
    return count;
}

int64_t AudioMemoryStream::writeFrames(int64_t count, const void* buffer)
{
    if (position_ < 0)
        return 0;
    if (count < 0 || (count > 0 && !buffer) || count > std::numeric_limits<int64_t>::max() - position_)
        return -1;
    const int64_t bpf = bytesPerFrameOf(bitsPerSample_, numChannels_);
    const int64_t end = position_ + count;
    // Reserving for the old length too matters after a change to a wider format, when the frames
    // length_ counts may need more bytes than the block has.
    if (bpf <= 0 || !reserveFrames(std::max(end, length_)))
        return -1;
    // Fetched only now, because growing may have moved the block.
    uint8_t* block = data_.getData();
    // A write past the end leaves a gap that reads as silence, even where earlier frames
    // were cut off by a shorter length.
    if (position_ > length_)
        std::memset(block + kHeaderSize + length_ * bpf, silenceByte(), size_t((position_ - length_) * bpf));
    if (count > 0)
        std::memcpy(block + kHeaderSize + position_ * bpf, buffer, size_t(count * bpf));
    std::memset(block, 0, kHeaderSize);
    length_ = std::max(length_, end);
    data_.setLength(uint32_t(std::max<int64_t>(data_.getLength(), length_ * bpf + kHeaderSize)));
    position_ = end;
    return count;
}

bool AudioMemoryStream::setLength(int64_t frames)
{
    if (frames < 0 || !reserveFrames(frames))
        return false;
    const int64_t bpf = bytesPerFrameOf(bitsPerSample_, numChannels_);
    // Shortening leaves old frames in the block, so lengthening must overwrite them: going from
    // 100 to 50 and back to 100 leaves frames 50 to 99 silent.
    if (frames > length_)
        std::memset(data_.getData() + kHeaderSize + length_ * bpf, silenceByte(), size_t((frames - length_) * bpf));
    length_ = frames;
    data_.setLength(uint32_t(length_ * bpf + kHeaderSize));
    return true;
}

bool AudioMemoryStream::setNumChannels(int32_t channels)
{
    // Nothing in the block is converted and length_ keeps its frame count. A 204-byte block with
    // 100 mono 16-bit frames holds only 50 once set to stereo, and readFrames answers the other 50
    // with silence.
    numChannels_ = int16_t(channels);
    return true;
}

bool AudioMemoryStream::setSampleRate(double rate)
{
    sampleRate_ = float(rate);
    return true;
}

bool AudioMemoryStream::setBitsPerSample(int32_t bits)
{
    bitsPerSample_ = int16_t(bits);
    return true;
}

bool AudioMemoryStream::setSampleType(int32_t type)
{
    sampleType_ = type;
    return true;
}

uint8_t* AudioMemoryStream::detachData()
{
    // Format and position are kept, so a later write starts a new block at the old position with
    // silence before it.
    length_ = 0;
    return data_.detach();
}

bool AudioMemoryStream::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("AudioMemoryStream"))
        return false;
    auto* stream = static_cast<const AudioMemoryStream*>(other);
    if (stream == this)
        return true;
    // Rate and sample type are not compared, and 16-bit stereo can match 32-bit mono, both having
    // 4 bytes per frame.
    const int64_t bpf = bytesPerFrameOf(bitsPerSample_, numChannels_);
    if (stream->length_ != length_ || bytesPerFrameOf(stream->bitsPerSample_, stream->numChannels_) != bpf)
        return false;
    // A length that either block cannot back with bytes makes the streams unequal, which keeps
    // memcmp inside both.
    const int64_t frames = std::min(length_, std::min(framesInBlock(), stream->framesInBlock()));
    if (frames != length_)
        return false;
    return frames == 0 ||
           std::memcmp(data_.getData() + kHeaderSize, stream->data_.getData() + kHeaderSize, size_t(frames * bpf)) == 0;
}

bool AudioMemoryStream::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // read takes these fields in the same order and widths, so the two must change together.
    return data_.write(archive) && stream && stream->writeInt64(length_) && stream->writeFloat(sampleRate_) &&
           stream->writeInt16(bitsPerSample_) && stream->writeInt16(numChannels_) && stream->writeInt32(sampleType_) &&
           stream->writeInt32(0);
}

bool AudioMemoryStream::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    CmBuffer data;
    int64_t length = 0;
    float rate = 0;
    int16_t bits = 0, channels = 0;
    int32_t type = 0, reserved = 0;
    if (!stream || !data.read(archive) || !stream->readInt64(length) || !stream->readFloat(rate) ||
        !stream->readInt16(bits) || !stream->readInt16(channels) || !stream->readInt32(type) ||
        !stream->readInt32(reserved))
        return false;
    const int64_t bpf = bytesPerFrameOf(bits, channels);
    // A stored length the block cannot hold would read past it: refused.
    if (bpf <= 0 || !isSampleType(type) || length < 0 || data.getCapacity() < uint32_t(kHeaderSize) ||
        length > (int64_t(data.getCapacity()) - kHeaderSize) / bpf)
        return false;
    data_ = data;
    length_ = length;
    sampleRate_ = rate;
    bitsPerSample_ = bits;
    numChannels_ = channels;
    sampleType_ = type;
    position_ = 0;
    return true;
}

bool AudioMemoryStream::saveAttributes(FAttributes& attributes)
{
    const int64_t bpf = bytesPerFrameOf(bitsPerSample_, numChannels_);
    // Even an empty stream stores its header word, so that it restores.
    if (!reserveFrames(length_))
        return false;
    const int64_t bytes = length_ * bpf + kHeaderSize;
    // The size is handed on as an int32, a tighter limit than the one reserveFrames applies.
    if (bytes > std::numeric_limits<int32_t>::max())
        return false;
    // The attributes refer to the stream's own block, so it has to stay unchanged until they have
    // been stored.
    attributes.setBinary("Data", data_.getData(), int32_t(bytes), false);
    attributes.setInt("FrameCount", length_);
    attributes.setInt("Sample Size", bitsPerSample_);
    attributes.setInt("Channels", numChannels_);
    attributes.setInt("Format", sampleType_);
    attributes.setFloat("Rate", sampleRate_);
    return true;
}

bool AudioMemoryStream::loadAttributes(FAttributes& attributes)
{
    const int32_t size = attributes.getBinarySize("Data");
    if (size <= 0)
        return false;
    CmBuffer data(size, 0);
    if (int32_t(data.getCapacity()) != size || !attributes.getBinary("Data", data.getData(), size))
        return false;
    // Seeded with the present values, so an attribute that yields nothing leaves that property as
    // it is.
    float rate = sampleRate_;
    int64_t length = length_;
    int16_t bits = bitsPerSample_, channels = numChannels_;
    int32_t type = sampleType_;
    attributes.getFloat("Rate", rate);
    attributes.getInt64("FrameCount", length);
    attributes.getInt16("Sample Size", bits);
    attributes.getInt16("Channels", channels);
    attributes.getInt32("Format", type);
    const int64_t bpf = bytesPerFrameOf(bits, channels);
    if (bpf <= 0 || !isSampleType(type) || length < 0)
        return false;
    // A frame count beyond the block would read past it: only the frames present count.
    length = std::min<int64_t>(length, (int64_t(size) - kHeaderSize) / bpf);
    data.setLength(uint32_t(size));
    data_ = data;
    // Data shorter than the header can give a negative count, such as (2 - 4) / 2 = -1 for 16-bit
    // mono, which becomes an empty stream.
    length_ = std::max<int64_t>(length, 0);
    sampleRate_ = rate;
    bitsPerSample_ = bits;
    numChannels_ = channels;
    sampleType_ = type;
    position_ = 0;
    return true;
}

void registerAudioMemoryStreamClasses()
{
    registerClass<AudioMemoryStream>(AudioStream::classRecord(), &createDefaultInstance<AudioMemoryStream>);
}

} // namespace lumetra
