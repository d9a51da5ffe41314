/*
 * Passes bytes from one writing thread to one reading thread through a circular array. in_ and
 * out_ only count upwards between resets, and their values modulo the ring size give the places to
 * copy to and from. writeFrames cuts a request into pieces that fit the ring and writeBlock waits
 * for room for each, while readFrames takes what is there at once. The format fields are plain
 * members that both sides read, so they have to be set while neither side is in a call.
 */
#include "audio/files/streams/AudioRingStream.h"

#include "foundation/object/FClass.h"
#include "foundation/threads/FThread.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

void threadSleep(void*, int32_t milliseconds) { FThread::sleep(milliseconds); }

CmObject* createAudioRingStream() { return new AudioRingStream(AudioRingStream::kDefaultRingBytes); }

} // namespace

// A negative size counts as 0, and at least one byte is allocated so that the ring pointer is
// valid even then.
AudioRingStream::AudioRingStream(int32_t ringBytes)
    : size_(std::max(ringBytes, 0)), ring_(new uint8_t[size_t(std::max(ringBytes, 1))]), sleeper_(&threadSleep)
{
    recomputeCapacity();
}

AudioRingStream::~AudioRingStream() = default;

void AudioRingStream::recomputeCapacity()
{
    const int32_t frameBytes = bytesPerFrame();
    // Rounded down: 65536 bytes hold 10922 frames of 24-bit stereo, with 4 bytes over.
    capacity_ = frameBytes > 0 ? size_ / frameBytes : 0;
}

bool AudioRingStream::setNumChannels(int32_t channels)
{
    channels_ = int16_t(channels);
    recomputeCapacity();
    return true;
}

bool AudioRingStream::setBitsPerSample(int32_t bits)
{
    bitsPerSample_ = int16_t(bits);
    recomputeCapacity();
    return true;
}

bool AudioRingStream::setSampleRate(double rate)
{
    sampleRate_ = float(rate);
    return true;
}

bool AudioRingStream::setSampleType(int32_t type)
{
    sampleType_ = type;
    return true;
}

void AudioRingStream::setSleeper(Sleeper sleeper, void* context)
{
    sleeper_ = sleeper ? sleeper : &threadSleep;
    sleeperContext_ = sleeper ? context : nullptr;
}

void AudioRingStream::sleepOnce() { sleeper_(sleeperContext_, kWaitMilliseconds); }

void AudioRingStream::reset()
{
    // The dropped count and the stop flag keep their values.
    in_.store(0, std::memory_order_relaxed);
    out_.store(0, std::memory_order_relaxed);
    framesWritten_.store(0, std::memory_order_relaxed);
    framesRead_.store(0, std::memory_order_relaxed);
}

int64_t AudioRingStream::writeFrames(int64_t count, const void* buffer)
{
    // Without a format nothing fits, and splitting into pieces of 0 frames would never end.
    if (capacity_ <= 0 || count <= 0 || !buffer)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const int64_t frameBytes = bytesPerFrame();
    for (int64_t done = 0; done < count;) {
        // A stopped writer is told that all frames went through, though the remaining ones are
        // neither stored nor counted.
        if (isStopped())
            return count;
        // With a capacity of 32768 frames, 80000 go as 32768, 32768 and 14464.
        const int64_t piece = std::min(count - done, capacity_);
        writeBlock(piece, bytes + done * frameBytes);
        done += piece;
    }
    return count;
}

void AudioRingStream::writeBlock(int64_t count, const uint8_t* bytes)
{
    const uint64_t need = uint64_t(count) * uint64_t(bytesPerFrame());
    bool stored = false;
    // Room is looked for before the first wait and after each of 21; then the block is
    // given up.
    for (int32_t waits = 0;; ++waits) {
        if (isStopped())
            return;
        const uint64_t in = in_.load(std::memory_order_relaxed);
        // The acquire pairs with the reader's release store, so the reader has finished copying
        // these bytes before they are overwritten.
        const uint64_t held = in - out_.load(std::memory_order_acquire);
        if (uint64_t(size_) - held >= need) {
            // More than half full: the reader is behind, so the writer gives it time.
            if (held > uint64_t(size_) / 2) {
                // The room need not be checked again after this sleep, since the reader can only
                // have added to it.
                sleepOnce();
                if (isStopped())
                    return;
            }
            const uint64_t at = in % uint64_t(size_);
            // A block may run over the end of the ring: 1000 bytes at 65000 of 65536 go as 536
            // there and 464 at the start.
            const uint64_t first = std::min<uint64_t>(need, uint64_t(size_) - at);
            std::memcpy(ring_.get() + at, bytes, size_t(first));
            std::memcpy(ring_.get(), bytes + first, size_t(need - first));
            // Advanced only after both copies, so a reader that sees the new count also sees the
            // bytes.
            in_.store(in + need, std::memory_order_release);
            stored = true;
            break;
        }
        if (waits > kWaitLimit)
            break;
        sleepOnce();
    }
    if (!stored)
        dropped_.fetch_add(count, std::memory_order_relaxed);
    // Dropped frames are included, so the length keeps pace with what the writer handed in.
    framesWritten_.fetch_add(count, std::memory_order_relaxed);
}

int64_t AudioRingStream::readFrames(int64_t count, void* buffer)
{
    const int32_t frameBytes = bytesPerFrame();
    if (count <= 0 || !buffer || frameBytes <= 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const uint64_t out = out_.load(std::memory_order_relaxed);
    const uint64_t held = in_.load(std::memory_order_acquire) - out;
    const uint64_t want = uint64_t(count) * uint64_t(frameBytes);
    // Whole frames only, so a frame never splits across two reads.
    const uint64_t take = std::min(want, held - held % uint64_t(frameBytes));
    const uint64_t at = out % uint64_t(size_ > 0 ? size_ : 1);
    const uint64_t first = std::min<uint64_t>(take, uint64_t(size_) - at);
    if (take > 0) {
        std::memcpy(bytes, ring_.get() + at, size_t(first));
        std::memcpy(bytes + first, ring_.get(), size_t(take - first));
        out_.store(out + take, std::memory_order_release);
    }
    const int64_t frames = int64_t(take / uint64_t(frameBytes));
    framesRead_.fetch_add(frames, std::memory_order_relaxed);
    // If 60 of 100 frames were held, zero fill clears the other 40 and answers 100, while the
    // position has moved by 60 only.
    if (take < want && zeroFill_) {
        std::memset(bytes + take, 0, size_t(want - take));
        return count;
    }
    return frames;
}

int64_t AudioRingStream::setPosition(int64_t frame)
{
    framesRead_.store(frame, std::memory_order_relaxed);
    return frame;
}

void registerAudioRingStreamClasses()
{
    registerClass<AudioRingStream>(AudioStream::classRecord(), &createAudioRingStream);
}

} // namespace lumetra
