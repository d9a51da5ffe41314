/*
 * Moves frames between a caller's buffer and an AudioStream, converting only when the target
 * format differs from the stream's. readFrames and writeFrames take the stream's lock, put it at
 * position_, and either pass the call straight through or hand it to readConverted or
 * writeConverted, which work in bounded pieces. Both directions share the working buffers
 * scratch_, layout_ and carry_. Changes of format or position go through dropCarry, because frames
 * converted earlier belong to the old format or place.
 */
#include "audio/files/streams/AudioAccessor.h"

#include "audio/files/streams/ALSampleRateConverter.h"
#include "audio/files/streams/AudioConverter.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {
// Conversions run in pieces of at most this many frames, so that any count converts
// with bounded scratch memory.
constexpr int64_t kPieceFrames = 65536;
} // namespace

// A refused stream leaves stream_ null, while a failed openInMode leaves it set, so opened_ and
// not stream_ tells the destructor and the transfers whether the stream may be used. The reference
// is taken only once the stream is open or adopted, so the early returns have none to give back.
AudioAccessor::AudioAccessor(AudioStream* stream, int32_t mode, uint8_t quality) : quality_(quality), mode_(mode)
{
    if (!stream)
        return;
    if (!stream->isValid() || ((mode & kWrite) && stream->isReadOnly())) {
        if (mode & kAdopt)
            stream->close();
        return;
    }
    stream_ = stream;
    // kWrite wins when kAlternateRead is set as well.
    const int32_t openMode = (mode & kWrite) ? kAudioOpenReadWrite : (mode & kAlternateRead) ? kAudioOpenReadAlternate
                                                                                              : kAudioOpenRead;
    if (!(mode & kAdopt) && !stream->openInMode(openMode))
        return;
    opened_ = true;
    position_ = 0;
    stream->retain();
    takeStreamFormat();
}

AudioAccessor::~AudioAccessor()
{
    // Close comes first, since the release may drop the last reference to the stream.
    if (stream_ && opened_) {
        stream_->close();
        stream_->release();
    }
    delete converter_;
}

void AudioAccessor::takeStreamFormat()
{
    if (!stream_)
        return;
    takeFormatOf(*stream_, false);
}

void AudioAccessor::takeFormatOf(AudioStream& source, bool keepOwnByteOrder)
{
    sampleRate_ = float(source.getSampleRate());
    bytesPerFrame_ = int16_t(source.getBytesPerFrame());
    bitsPerSample_ = int16_t(source.getBitsPerSample());
    sampleType_ = source.getSampleType();
    formatTag_ = source.getFormatTag();
    numChannels_ = int16_t(source.getNumChannels());
    bigEndian_ = int16_t(keepOwnByteOrder && stream_ ? stream_->isBigEndian() : 1);
    dropCarry();
}

void AudioAccessor::copyFormat(const AudioAccessor& other)
{
    sampleRate_ = other.sampleRate_;
    bytesPerFrame_ = other.bytesPerFrame_;
    bitsPerSample_ = other.bitsPerSample_;
    sampleType_ = other.sampleType_;
    formatTag_ = other.formatTag_;
    numChannels_ = other.numChannels_;
    bigEndian_ = other.bigEndian_;
    dropCarry();
}

bool AudioAccessor::setSampleRate(double rate)
{
    sampleRate_ = float(rate);
    dropCarry();
    return true;
}

bool AudioAccessor::setFormatTag(int32_t tag)
{
    formatTag_ = tag;
    dropCarry();
    return true;
}

bool AudioAccessor::setBytesPerFrame(int32_t bytes)
{
    bytesPerFrame_ = int16_t(bytes);
    // The frame size decides the width here: 16-bit stereo set to 6 bytes per frame becomes 6 * 8
    // / 2 = 24 bits.
    fixFrameSize(1);
    dropCarry();
    return true;
}

bool AudioAccessor::setBitsPerSample(int32_t bits)
{
    bitsPerSample_ = int16_t(bits);
    // The width decides the frame size here: stereo of 4 bytes per frame set to 24 bits becomes 24
    // / 8 * 2 = 6 bytes.
    fixFrameSize(0);
    dropCarry();
    return true;
}

bool AudioAccessor::setSampleType(int32_t type)
{
    sampleType_ = type;
    dropCarry();
    return true;
}

bool AudioAccessor::setNumChannels(int32_t channels)
{
    numChannels_ = int16_t(channels);
    // The width stays and the frame follows: 16-bit stereo of 4 bytes set to one channel becomes 2
    // bytes per frame.
    fixFrameSize(0);
    dropCarry();
    return true;
}

bool AudioAccessor::setBigEndian(int32_t bigEndian)
{
    bigEndian_ = int16_t(bigEndian);
    dropCarry();
    return true;
}

void AudioAccessor::fixFrameSize(int32_t mode)
{
    // The divisions below need at least one channel.
    if (numChannels_ < 1)
        return;
    const int32_t minimum = bitsPerSample_ / 8 * numChannels_;
    // 16-bit stereo in 8-byte frames is adjusted, because 16 is less than 8 / 2 * 8 = 32; 24-bit
    // stereo in the same frames is left alone by the exception for 24.
    if (bytesPerFrame_ >= minimum && (bitsPerSample_ >= bytesPerFrame_ / numChannels_ * 8 || bitsPerSample_ == 24))
        return;
    if (mode == 0)
        bytesPerFrame_ = int16_t(minimum);
    else if (mode == 1)
        bitsPerSample_ = int16_t(bytesPerFrame_ * 8 / numChannels_);
}

bool AudioAccessor::needsConversion() const
{
    if (!stream_)
        return false;
    // The stream's rate is narrowed to float as sampleRate_ was, so a rate that float cannot hold
    // exactly does not count as a difference.
    return float(stream_->getSampleRate()) != sampleRate_ || stream_->getBitsPerSample() != bitsPerSample_ ||
           stream_->getBytesPerFrame() != bytesPerFrame_ || stream_->getSampleType() != sampleType_ ||
           stream_->getFormatTag() != formatTag_ || stream_->getNumChannels() != numChannels_ ||
           stream_->isBigEndian() != bigEndian_;
}

AudioConverter* AudioAccessor::getConverter()
{
    if (!converter_)
        converter_ = new AudioConverter(quality_);
    return converter_;
}

// Needs a stream. setPosition and getPosition ask ratesDiffer first, which is false without one.
float AudioAccessor::positionRatio() const { return float(stream_->getSampleRate()) / sampleRate_; }

bool AudioAccessor::ratesDiffer() const { return stream_ && float(stream_->getSampleRate()) != sampleRate_; }

int64_t AudioAccessor::setPosition(int64_t frame)
{
    dropCarry();
    if (!ratesDiffer()) {
        position_ = frame;
        return frame;
    }
    // Both steps cut fractions, so the answer can lie below the frame asked for. A 22050 Hz stream
    // with a 44100 Hz target has the ratio 0.5: frame 101 is kept as stream frame 50, and 100 is
    // returned.
    const double ratio = positionRatio();
    position_ = int64_t(double(frame) * ratio);
    return int64_t(double(position_) / ratio);
}

int64_t AudioAccessor::getPosition() const
{
    if (!ratesDiffer())
        return position_;
    return int64_t(double(position_) / double(positionRatio()));
}

// The carry, the end mark and the converter's own state are reset together: all three describe a
// run of consecutive reads that a new position or format breaks off.
void AudioAccessor::dropCarry()
{
    carryFrames_ = carryStart_ = 0;
    streamEnded_ = false;
    if (converter_)
        converter_->restart();
}

// Buffers grow and are not shrunk, so repeated transfers settle without new allocations. A
// returned pointer holds until a later call enlarges the same buffer.
uint8_t* AudioAccessor::grow(std::vector<uint8_t>& buffer, int64_t bytes)
{
    if (buffer.size() < size_t(bytes))
        buffer.resize(size_t(bytes));
    return buffer.data();
}

int64_t AudioAccessor::readFrames(int64_t count, void* buffer)
{
    if (!opened_ || count < 0 || (count > 0 && !buffer))
        return -1;
    stream_->lock();
    int64_t result = -1;
    // Another accessor may have moved the shared stream since the last call, so it is positioned
    // again for each transfer, inside the lock.
    if (stream_->setPosition(position_) == position_) {
        if (!needsConversion()) {
            result = stream_->readFrames(count, buffer);
            if (result > 0)
                position_ += result;
        } else {
            result = readConverted(count, static_cast<uint8_t*>(buffer));
        }
    }
    stream_->unlock();
    return result;
}

int64_t AudioAccessor::readConverted(int64_t count, uint8_t* caller)
{
    AudioConverter* converter = getConverter();
    converter->setSourceFormat(*stream_);
    converter->setTargetFormat(*this);
    const int64_t streamBytes = stream_->getBytesPerFrame();
    const int64_t targetBytes = bytesPerFrame_;
    if (streamBytes < 1 || targetBytes < 1)
        return -1;
    // A split target is one block per channel over the whole count, while the stream is
    // converted in pieces: the pieces are made interleaved and split at the end.
    AudioSampleFormat target = converter->getTargetFormat();
    const bool split = target.isSplit();
    if (split) {
        target.layout = 0;
        converter->setTargetFormat(target);
    }
    // Split output cannot be written piece by piece into the caller's buffer, because the place of
    // the second channel depends on the final number of frames. It is gathered in layout_ first.
    uint8_t* out = split ? grow(layout_, count * targetBytes) : caller;
    const int64_t result = readPieces(count, out, *converter, streamBytes, targetBytes);
    if (split && result > 0)
        splitFrames(out, caller, result, numChannels_, targetBytes / numChannels_, false);
    return result;
}

int64_t AudioAccessor::readPieces(int64_t count, uint8_t* out, AudioConverter& conversion, int64_t streamBytes,
                                  int64_t targetBytes)
{
    AudioConverter* converter = &conversion;
    int64_t delivered = 0;
    if (!ratesDiffer()) {
        // With equal rates one stream frame gives one target frame, so nothing is left to carry. A
        // count of 150000 runs as pieces of 65536, 65536 and 18928 frames.
        while (delivered < count) {
            const int64_t piece = std::min(count - delivered, kPieceFrames);
            uint8_t* in = grow(scratch_, piece * streamBytes);
            const int64_t n = stream_->readFrames(piece, in);
            // Frames already delivered are reported before an error or the end; the next read
            // meets that again.
            if (n <= 0)
                return delivered > 0 ? delivered : n;
            int64_t frames = n;
            if (!converter->convert(out + delivered * targetBytes, in, frames, false))
                return -1;
            position_ += n;
            delivered += n;
            if (n < piece)
                break;
        }
        return delivered;
    }
    const double streamRate = stream_->getSampleRate();
    while (delivered < count) {
        // Frames left over from the previous conversion go out before the stream is read again,
        // which keeps the output in order across calls.
        if (carryStart_ < carryFrames_) {
            const int64_t take = std::min(count - delivered, carryFrames_ - carryStart_);
            std::memcpy(out + delivered * targetBytes, carry_.data() + carryStart_ * targetBytes,
                        size_t(take * targetBytes));
            carryStart_ += take;
            delivered += take;
            continue;
        }
        carryStart_ = carryFrames_ = 0;
        int64_t frames = 0;
        int64_t n = 0;
        if (!streamEnded_) {
            // At least one frame is asked for, so that the loop moves on even when the estimate is
            // zero, and no more than a piece, so that scratch_ stays bounded.
            const int64_t want = std::clamp<int64_t>(
                ALSampleRateConverter::inputFramesFor(count - delivered, streamRate, sampleRate_), 1, kPieceFrames);
            n = stream_->readFrames(want, grow(scratch_, want * streamBytes));
            if (n < 0)
                return delivered > 0 ? delivered : n;
            frames = n;
            // Reaching the stream's length already marks the end, so the converter learns of it
            // together with the last frames and not one read later.
            streamEnded_ = n == 0 || stream_->getPosition() >= stream_->getLength();
        } else if (!converter->hasPendingOutput()) {
            break;
        }
        const int64_t bound = converter->outputFrameBound(frames);
        // A rate pair the converter cannot take (a damaged stored rate) is a failed read.
        if (bound <= 0 && frames > 0)
            return delivered > 0 ? delivered : -1;
        uint8_t* made = grow(carry_, bound * targetBytes);
        // convert takes the input count in frames and leaves the output count there. A flush has
        // no input frames, but scratch_ is still sized for one so that the pointer is usable.
        if (!converter->convert(made, grow(scratch_, std::max<int64_t>(frames, 1) * streamBytes), frames, streamEnded_))
            return -1;
        // position_ counts stream frames consumed, not target frames delivered; the difference
        // waits in carry_ or in the converter.
        position_ += n;
        carryFrames_ = frames;
        // A flush that yields nothing more ends the stream.
        if (n == 0 && frames == 0)
            break;
    }
    return delivered;
}

int64_t AudioAccessor::writeFrames(int64_t count, const void* buffer, bool isLast)
{
    if (!opened_ || count < 0 || (count > 0 && !buffer))
        return -1;
    // Only 32-bit float samples bound for a stream of another sample type are counted. Exactly 1.0
    // or -1.0 is full scale and does not count.
    if (sampleType_ == kSampleFloat && bitsPerSample_ == 32 && stream_->getSampleType() != kSampleFloat) {
        const auto* samples = static_cast<const float*>(buffer);
        for (int64_t i = 0, n = count * numChannels_; i < n; ++i)
            clipped_ += samples[i] > 1.0f || samples[i] < -1.0f;
    }
    stream_->lock();
    stream_->setPosition(position_);
    int64_t result;
    if (!needsConversion()) {
        result = stream_->writeFrames(count, buffer);
        if (result > 0)
            position_ += result;
    } else {
        result = writeConverted(count, static_cast<const uint8_t*>(buffer), isLast);
    }
    stream_->unlock();
    return result;
}

int64_t AudioAccessor::writeConverted(int64_t count, const uint8_t* in, bool isLast)
{
    // The carry buffer serves as the copy of the caller's frames here.
    carryFrames_ = carryStart_ = 0;
    AudioConverter* converter = getConverter();
    converter->setSourceFormat(*this);
    converter->setTargetFormat(*stream_);
    const int64_t streamBytes = stream_->getBytesPerFrame();
    const int64_t sourceBytes = bytesPerFrame_;
    if (streamBytes < 1 || sourceBytes < 1)
        return -1;
    // The caller's split blocks span the whole count: they are interleaved first, so that
    // each piece holds whole frames.
    AudioSampleFormat sourceFormat = converter->getSourceFormat();
    if (sourceFormat.isSplit() && count > 0) {
        sourceFormat.layout = 0;
        converter->setSourceFormat(sourceFormat);
        uint8_t* frames = grow(layout_, count * sourceBytes);
        // Gathers the channel blocks into whole frames in layout_, leaving the caller's buffer as
        // it was.
        splitFrames(in, frames, count, numChannels_, sourceBytes / numChannels_, true);
        in = frames;
    }
    int64_t written = 0;
    int64_t consumed = 0;
    // The converter works in its source buffer, so each piece of the caller's is copied.
    do {
        // The body runs at least once, and a piece may be 0 frames: that is how a call with count
        // 0 and isLast set drains the rate converter.
        const int64_t piece = std::min(count - consumed, kPieceFrames);
        const bool last = isLast && consumed + piece >= count;
        uint8_t* source = grow(carry_, std::max<int64_t>(piece, 1) * sourceBytes);
        if (piece > 0)
            std::memcpy(source, in + consumed * sourceBytes, size_t(piece * sourceBytes));
        consumed += piece;
        int64_t frames = piece;
        // The bound is asked for before converting, since a rate change can make more stream
        // frames than the piece holds.
        const int64_t bound = converter->outputFrameBound(piece);
        if (bound <= 0 && piece > 0)
            return written > 0 ? written : -1;
        uint8_t* made = grow(scratch_, bound * streamBytes);
        if (!converter->convert(made, source, frames, last))
            return -1;
        if (frames > 0) {
            const int64_t n = stream_->writeFrames(frames, made);
            if (n <= 0)
                return written > 0 ? written : n;
            position_ += n;
            written += n;
            // A short write ends the call, so position_ stays at the last frame the stream took.
            if (n < frames)
                return written;
        }
        // What the rate converter still holds follows the last block.
        if (last && !converter->hasPendingOutput())
            break;
    } while (consumed < count || (isLast && converter->hasPendingOutput()));
    return written;
}

// With 2 channels of 2 bytes and 3 frames, the second channel's sample of frame 1 lies at byte (1
// * 2 + 1) * 2 = 6 in interleaved order and at (1 * 3 + 1) * 2 = 8 in block order. The buffers
// must not overlap.
void AudioAccessor::splitFrames(const uint8_t* in, uint8_t* out, int64_t frames, int32_t channels, int32_t bytes,
                                bool gather)
{
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            const int64_t block = (int64_t(c) * frames + f) * bytes;
            const int64_t frame = (f * channels + c) * bytes;
            std::memcpy(out + (gather ? frame : block), in + (gather ? block : frame), size_t(bytes));
        }
}

void registerAudioAccessorClasses()
{
    registerClass<AudioAccessor>(FShared::classRecord(), &createDefaultInstance<AudioAccessor>);
}

} // namespace lumetra
