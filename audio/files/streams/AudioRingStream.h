#pragma once
// AudioRingStream: an audio stream over a fixed ring of bytes between one writing and
// one reading thread, holding no file. The writer waits while the ring is full (and is
// slowed while it is more than half full); the reader never waits. The stream carries its
// own format and counts the frames written (its length) and read (its position).
//
// The ring's positions are two counters, each advanced by one side and read by the other
// as atomics, so the two threads share nothing unguarded. The writer's waits go through a
// sleeper that tests replace; setting the stop flag ends a waiting write within one wait.
// Frames given up after the last wait are counted in getDroppedFrames.
#include "audio/files/streams/AudioStream.h"
#include "foundation/threads/FLock.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

class AudioRingStream : public AudioStream {
    LUMETRA_DECLARE_CLASS(AudioRingStream, AudioStream)
public:
    // Sleeps that many milliseconds.
    using Sleeper = void (*)(void* context, int32_t milliseconds);

    static constexpr int32_t kDefaultRingBytes = 65536;

    explicit AudioRingStream(int32_t ringBytes = kDefaultRingBytes);
    AudioRingStream(const AudioRingStream&) = delete;
    AudioRingStream& operator=(const AudioRingStream&) = delete;
    ~AudioRingStream() override;

    bool create() override { return true; }
    bool openInMode(int32_t openMode) override
    {
        (void)openMode;
        return true;
    }
    bool close() override { return true; }
    // Blocks as the class comment says; answers the count also for dropped frames, 0 at a
    // capacity of 0 (no format set).
    int64_t writeFrames(int64_t count, const void* buffer) override;
    // Never waits: the frames the ring held, or count with zero fill.
    int64_t readFrames(int64_t count, void* buffer) override;
    // Sets the frames-read counter; nothing in the ring moves.
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override { return framesRead_.load(std::memory_order_relaxed); }
    int32_t getFormatTag() override { return 0; }
    int32_t getBytesPerFrame() override { return bytesPerFrame(); }
    int32_t isBigEndian() override { return 1; }
    int32_t getNumChannels() override { return channels_; }
    double getSampleRate() override { return sampleRate_; }
    int64_t getLength() override { return framesWritten_.load(std::memory_order_relaxed); }
    int32_t getSampleType() override { return sampleType_; }
    int32_t getBitsPerSample() override { return bitsPerSample_; }
    void lock() override { lock_.lock(); }
    void unlock() override { lock_.unlock(); }

    // Each answers true; the channel and bit setters recompute the capacity.
    bool setNumChannels(int32_t channels);
    bool setBitsPerSample(int32_t bits);
    bool setSampleRate(double rate);
    bool setSampleType(int32_t type);
    // Empties the ring and zeroes both counters; neither side may be in a call.
    void reset();

    void setStop(bool stop) { stop_.store(stop, std::memory_order_release); }
    bool isStopped() const { return stop_.load(std::memory_order_acquire); }
    void setZeroFill(bool on) { zeroFill_ = on; }
    void setSleeper(Sleeper sleeper, void* context);

    // Ring bytes / bytes per frame.
    int64_t getCapacity() const { return capacity_; }
    int32_t getRingBytes() const { return size_; }
    int64_t getDroppedFrames() const { return dropped_.load(std::memory_order_relaxed); }

    static constexpr int32_t kWaitMilliseconds = 50;
    static constexpr int32_t kWaitLimit = 20;

private:
    int32_t bytesPerFrame() const { return bitsPerSample_ / 8 * channels_; }
    void recomputeCapacity();
    // The fitting case: at most a capacity of frames.
    void writeBlock(int64_t count, const uint8_t* bytes);
    void sleepOnce();

    FLock lock_{"FLock"};
    int32_t size_;
    std::unique_ptr<uint8_t[]> ring_;
    // Bytes ever put in and taken out; their difference is what the ring holds.
    std::atomic<uint64_t> in_{0};
    std::atomic<uint64_t> out_{0};
    int64_t capacity_ = 0;
    double sampleRate_ = 44100.0;
    int16_t bitsPerSample_ = 16;
    int32_t sampleType_ = kSampleSigned;
    int16_t channels_ = 1;
    std::atomic<int64_t> framesWritten_{0};
    std::atomic<int64_t> framesRead_{0};
    std::atomic<int64_t> dropped_{0};
    std::atomic<bool> stop_{false};
    bool zeroFill_ = false;
    Sleeper sleeper_;
    void* sleeperContext_ = nullptr;
};

} // namespace lumetra
