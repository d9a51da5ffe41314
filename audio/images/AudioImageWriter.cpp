/*
 * Reduces incoming sample frames to one positive and one negative peak byte per channel and block
 * of frames, and feeds them to an image while audio is still arriving. The bytes pass through a
 * ring, so one thread may append while another transfers them into the image; atomic marks order
 * the two sides. The ring must be set up by a reset first, and peaks gathered earlier in a
 * fixed-size pending buffer can be taken over after it. Finishing has the image build the frames
 * its values do not yet cover. Once the writer has failed, appending, transferring and finishing
 * all stop early.
 */
#include "audio/images/AudioImageWriter.h"

#include "audio/files/streams/AudioStream.h"
#include "audio/images/AudioImage.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumetra {

namespace {

// Rounds up, so a block only begun counts in full: at 100 frames per value, 250 frames give 3. The
// capacity checks rely on this upper bound.
uint32_t blocksOf(int64_t frames, int32_t framesPerValue)
{
    return uint32_t((frames + framesPerValue - 1) / framesPerValue);
}

// One sample as the peaks see it: a 16-bit value for integers, the float itself else.
float readSample(const uint8_t* p, const AudioImageSampleFormat& format)
{
    if (format.isFloat) {
        if (format.bitsPerSample != 32)
            return 0.0f;
        // Bytes are combined one by one, so samples need no alignment and the host's byte order
        // plays no part.
        const uint32_t bits = format.bigEndian
                                  ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                  : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        return std::bit_cast<float>(bits);
    }
    switch (format.bitsPerSample) {
    // The cast to int16_t restores the sign: big-endian bytes FF 00 combine to 65280 and become
    // -256.
    case 16: return float(int16_t(format.bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]));
    // The two most significant bytes.
    case 24: return float(int16_t(format.bigEndian ? p[0] << 8 | p[1] : p[2] << 8 | p[1]));
    // Other integer widths read as silence instead of raising an error.
    default: return 0.0f;
    }
}

} // namespace

AudioImageSampleFormat AudioImageSampleFormat::of(AudioStream& stream)
{
    AudioImageSampleFormat format;
    format.channels = std::max(1, stream.getNumChannels());
    format.bitsPerSample = stream.getBitsPerSample();
    format.bigEndian = stream.isBigEndian() == 1;
    format.isFloat = stream.getSampleType() == kSampleFloat;
    return format;
}

// The arrays take their size from channels, so that member must be declared before them in the
// class.
AudioImagePeakState::AudioImagePeakState(int32_t count)
    : channels(std::max(1, count)), positive(new float[size_t(channels)]()), negative(new float[size_t(channels)]())
{
}

// Takes over an unfinished block with its frame count, so the next frames continue it. Channels
// beyond the smaller count keep their values.
void AudioImagePeakState::copyFrom(const AudioImagePeakState& other)
{
    blockFrames = other.blockFrames;
    const int32_t n = std::min(channels, other.channels);
    std::copy_n(other.positive.get(), n, positive.get());
    std::copy_n(other.negative.get(), n, negative.get());
}

// Maps a magnitude to 0..255: 16384 gives 128, and a float of 0.5 gives 127. Integer peaks must
// not exceed 32767, as 32768 would shift to 256 and wrap to 0.
uint8_t AudioImageWriter::peakByte(float peak, bool isFloat)
{
    if (!isFloat)
        return uint8_t(int32_t(peak) >> 7);
    const int32_t value = peak > 1.0f ? 32767 : int32_t(peak * 32767.0f);
    return uint8_t(value >> 7);
}

// Returns the number of blocks completed, each adding 2 bytes per channel to out; the caller must
// have checked the room. An unfinished block stays in peaks for the next call: at 100 frames per
// value, 150 frames complete one block and leave 50, and 80 more complete another and leave 30.
int32_t AudioImageWriter::computePeaks(const uint8_t* samples, int32_t frames, const AudioImageSampleFormat& format,
                                       uint8_t* out, AudioImagePeakState& peaks, int32_t framesPerValue)
{
    const int32_t n = format.channels;
    const int32_t width = std::max(1, format.bitsPerSample / 8);
    int32_t blocks = 0;
    for (int32_t f = 0; f < frames; ++f) {
        if (peaks.blockFrames == 0) {
            std::fill_n(peaks.positive.get(), n, 0.0f);
            std::fill_n(peaks.negative.get(), n, 0.0f);
        }
        ++peaks.blockFrames;
        for (int32_t c = 0; c < n; ++c, samples += width) {
            const float s = readSample(samples, format);
            if (s > 0.0f) {
                peaks.positive[c] = std::max(peaks.positive[c], s);
            } else {
                // -32768 counts as 32767, as the built values do.
                const float magnitude = format.isFloat ? -s : std::min(-s, 32767.0f);
                peaks.negative[c] = std::max(peaks.negative[c], magnitude);
            }
        }
        if (peaks.blockFrames == framesPerValue) {
            peaks.blockFrames = 0;
            for (int32_t c = 0; c < n; ++c) {
                *out++ = peakByte(peaks.positive[c], format.isFloat);
                *out++ = peakByte(peaks.negative[c], format.isFloat);
            }
            ++blocks;
        }
    }
    return blocks;
}

// ---- pending buffer

AudioImagePendingPeaks::AudioImagePendingPeaks(const AudioImageSampleFormat& format)
    : format_(format), values_(new uint8_t[kCapacity]()), peaks_(format.channels)
{
}

bool AudioImagePendingPeaks::add(const uint8_t* samples, int32_t frames)
{
    if (failed_)
        return false;
    // Counted before the capacity check, so an overfull buffer still reports frames and
    // takePending fails the writer instead of skipping it.
    frames_ += frames;
    const uint32_t n = uint32_t(format_.channels);
    if (uint64_t(2) * n * blocksOf(frames_, AudioImage::kFramesPerValue) > kCapacity) {
        failed_ = true;
        return false;
    }
    const int32_t blocks =
        AudioImageWriter::computePeaks(samples, frames, format_, values_.get() + length_, peaks_, AudioImage::kFramesPerValue);
    length_ += 2 * n * uint32_t(blocks);
    return true;
}

void AudioImagePendingPeaks::clear()
{
    frames_ = 0;
    // Zero here is enough to drop the open block, since computePeaks clears the peaks when a block
    // starts.
    peaks_.blockFrames = 0;
    failed_ = false;
    length_ = 0;
}

// ---- writer

AudioImageWriter::AudioImageWriter(AudioImage& image)
    : image_(image),
      format_(image.getStream() ? AudioImageSampleFormat::of(*image.getStream()) : AudioImageSampleFormat{}),
      framesPerValue_(std::max(1, image.getFramesPerValue())),
      peaks_(format_.channels)
{
}

// Replaces the ring and its marks without a lock, so neither append nor transfer may run
// meanwhile.
void AudioImageWriter::reset()
{
    image_.reserveForGrowth(0, kGrowthStep);
    const uint32_t capacity = uint32_t(format_.channels) * kRingBytesPerChannel;
    if (capacity_ != capacity) {
        ring_.reset(new uint8_t[capacity]());
        capacity_ = capacity;
    }
    used_.store(0, std::memory_order_relaxed);
    transferMark_.store(0, std::memory_order_relaxed);
    lapEnd_.store(0, std::memory_order_relaxed);
    lapFrames_ = 0;
}

bool AudioImageWriter::append(const uint8_t* samples, int32_t frames)
{
    if (hasFailed())
        return false;
    if (frames <= 0)
        return true;
    position_.store(position_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    lapFrames_ += frames;
    const uint64_t n = uint64_t(format_.channels);
    const uint32_t used = used_.load(std::memory_order_relaxed);
    // Upper bound for this lap's bytes plus a margin. With 2 channels, 100 frames per value and
    // 1050 lap frames, that is 4 * 11 + 8 = 52, so a ring of 52 bytes or fewer restarts at 0.
    uint64_t end = 2 * n * blocksOf(lapFrames_, framesPerValue_) + 4 * n;
    uint64_t write = used;
    const bool restart = capacity_ <= end;
    if (restart) {
        lapFrames_ = frames;
        write = 0;
        end = 2 * n * blocksOf(frames, framesPerValue_) + 2 * n;
    }
    const uint32_t mark = transferMark_.load(std::memory_order_acquire);
    // Fails if the write could reach bytes not yet transferred. A restart with the mark still at 0
    // must fail too: the new used_ would again lie at or past the mark, hiding the wrap from
    // transfer and losing the old lap.
    if ((mark > write && mark <= end) || (restart && mark == 0 && used > 0)) {
        fail();
        return false;
    }
    // Checked before writing: a block too large for the ring fails rather than overflows.
    const uint64_t blocks = uint64_t(peaks_.blockFrames + frames) / uint64_t(framesPerValue_);
    if (write + 2 * n * blocks > capacity_) {
        fail();
        return false;
    }
    const int32_t done = computePeaks(samples, frames, format_, ring_.get() + write, peaks_, framesPerValue_);
    if (restart)
        lapEnd_.store(used, std::memory_order_relaxed);
    // This release store comes last: it publishes the ring bytes and lapEnd_ to the acquire load
    // in transfer.
    used_.store(uint32_t(write + 2 * n * uint64_t(done)), std::memory_order_release);
    return true;
}

// Position and lap count are replaced, not added to, so this belongs after reset and before the
// first append.
void AudioImageWriter::takePending(AudioImagePendingPeaks& pending)
{
    if (pending.getFrames() == 0)
        return;
    if (pending.hasFailed() || pending.getFormat().channels != format_.channels || pending.getLength() > capacity_) {
        fail();
    } else {
        const uint32_t used = used_.load(std::memory_order_relaxed);
        std::memcpy(ring_.get() + used, pending.getValues(), pending.getLength());
        lapFrames_ = pending.getFrames();
        position_.store(pending.getFrames(), std::memory_order_release);
        peaks_.copyFrom(pending.getPeaks());
        used_.store(used + pending.getLength(), std::memory_order_release);
    }
    pending.clear();
}

void AudioImageWriter::transfer()
{
    if (hasFailed() || capacity_ == 0)
        return;
    image_.reserveForGrowth(getPosition(), kGrowthStep);
    const uint32_t used = used_.load(std::memory_order_acquire);
    const uint32_t mark = transferMark_.load(std::memory_order_relaxed);
    if (used == mark)
        return;
    // A used_ below the mark means append has wrapped. With mark 900, lapEnd_ 1000 and used 40,
    // bytes 900 to 999 go first, then 0 to 39, keeping the values in time order.
    if (used > mark) {
        image_.appendValues(ring_.get() + mark, used - mark);
    } else {
        const uint32_t lapEnd = lapEnd_.load(std::memory_order_relaxed);
        if (lapEnd > mark)
            image_.appendValues(ring_.get() + mark, lapEnd - mark);
        if (used > 0)
            image_.appendValues(ring_.get(), used);
    }
    // Stored only after copying, because it tells append that these bytes may be overwritten.
    transferMark_.store(used, std::memory_order_release);
}

int64_t AudioImageWriter::getFramesCovered() const
{
    // Values are counted over all channels: 6 values in stereo at 100 frames each cover 300
    // frames.
    return int64_t(framesPerValue_) * image_.getValueCount() / std::max(1, format_.channels);
}

// Returns false if nothing was recorded, the writer failed or the build did; finishRecording then
// posts no save.
bool AudioImageWriter::finish()
{
    const int64_t position = getPosition();
    if (position == 0 || hasFailed())
        return false;
    AudioStream* stream = image_.getStream();
    const int64_t length = stream ? std::max<int64_t>(0, stream->getLength()) : 0;
    const int32_t n = format_.channels;
    bool built = true;
    if (capacity_ > 0) {
        // Peaks still in the ring or in an open block are not covered, so their frames are built
        // from the stream: 200 covered of 250 gives build(200, 50).
        const int64_t covered = getFramesCovered();
        if (covered < length)
            built = image_.build(covered, length - covered, true);
    } else {
        if (peaks_.blockFrames != 0) {
            // Index of the open block's first value: frame 250 at 100 per value in stereo gives 2
            // * 2 = 4. The division must come first to land on a block boundary.
            const int64_t first = position / framesPerValue_ * n;
            image_.reserveForGrowth(position, kGrowthStep);
            AudioImageCursor cursor(image_);
            for (int32_t c = 0; c < n; ++c)
                cursor.setValue(first + c, peakByte(peaks_.positive[c], format_.isFloat),
                                peakByte(peaks_.negative[c], format_.isFloat));
            image_.setValueCount(image_.getValueCount() + n);
        }
        if (position < length)
            built = image_.build(position, length - position, true);
    }
    if (!built) {
        image_.setValueCount(int32_t(position * n / framesPerValue_));
        // With the flag cleared, retryAfterError finds nothing to retry.
        image_.setFlags(AudioImage::kBuildFailed, false);
        return false;
    }
    return true;
}

} // namespace lumetra
