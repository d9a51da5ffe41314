#pragma once
// AudioStreamPlayer: a stream that a non-real-time thread writes as if it were an audio file
// opened for writing, and that the live output plays. Planar 32-bit host-order floats; it
// cannot be read. The length is the frames written since the last open, the position the
// frames played. The counters and flags are atomics: the writer's thread and the audio
// thread both use them.
#include "audio/files/streams/AudioStream.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class AudioStreamPlayer : public AudioStream {
    LUMETRA_DECLARE_CLASS(AudioStreamPlayer, AudioStream)
public:
    AudioStreamPlayer(int32_t sampleRate, int32_t channels);
    AudioStreamPlayer(const AudioStreamPlayer&) = delete;
    AudioStreamPlayer& operator=(const AudioStreamPlayer&) = delete;

    // --- AudioStream: a write-only stream -----------------------------------------------------
    bool create() override { return false; }
    bool openInMode(int32_t) override { return false; }
    bool close() override { return true; }
    int64_t readFrames(int64_t, void*) override { return 0; }
    int64_t writeFrames(int64_t count, const void*) override { return count; }
    int64_t setPosition(int64_t) override { return 0; }
    int64_t getPosition() override { return played_.load(std::memory_order_acquire); }
    int32_t getFormatTag() override { return 1; }
    int32_t getBytesPerFrame() override { return 4 * channels_; }
    // Samples are the host's own floats.
    int32_t isBigEndian() override;
    int32_t getNumChannels() override { return channels_; }
    double getSampleRate() override { return double(sampleRate_); }
    int64_t getLength() override { return written_.load(std::memory_order_acquire); }
    bool setLength(int64_t) override { return false; }
    int32_t getSampleType() override { return kSampleFloat; }
    int32_t getBitsPerSample() override { return 32; }

    // --- Player ---------------------------------------------------------------------------------
    // Plays out what is queued and waits until it was heard.
    virtual void drain() {}
    // Pads the queue to whole slices with silence, waits for it to empty, empties it.
    virtual void flush() {}
    // From the next slice on silence, and writers return at once.
    virtual void stop() { stopped_.store(true, std::memory_order_release); }
    virtual bool isPlaying() { return !stopped_.load(std::memory_order_acquire); }
    // Frames between the output of a slice and its being heard.
    virtual int32_t getLatency() { return 0; }

    bool isOpen() const { return open_; }
    bool isStopped() const { return stopped_.load(std::memory_order_acquire); }
    bool isDraining() const { return draining_.load(std::memory_order_acquire); }

protected:
    const int32_t sampleRate_;
    const int32_t channels_;
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> played_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> draining_{false};
    bool open_ = false;
};

// A new player (count 1) for that rate and channel count, or null.
AudioStreamPlayer* createStreamPlayer(int32_t sampleRate, int32_t channels);

} // namespace lumetra
