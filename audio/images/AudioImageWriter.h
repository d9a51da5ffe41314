#pragma once
// The waveform of a file being recorded, computed from the recorded blocks as the engine
// hands them over: the recorder's thread appends blocks to a writer's ring, the main thread
// moves the values into the image. Before the take's clip and image exist, the first
// blocks' values wait in the track's pending buffer.
//
// The ring is a single-producer, single-consumer queue: the feeding thread owns the
// accumulators, the lap and the ring's bytes, the main thread the transfer mark and the
// image. The ring's used length is published with release after the values and the lap end
// are written, and read with acquire before them. Feeding never allocates, locks or waits:
// the ring is reserved when the take starts, the pending buffer when the track is armed.
#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

class AudioImage;
class AudioStream;

// How recorded sample bytes are laid out; read from the stream on the main thread.
struct AudioImageSampleFormat {
    int32_t channels = 1;
    int32_t bitsPerSample = 16;
    bool bigEndian = true;
    bool isFloat = false;
    static AudioImageSampleFormat of(AudioStream& stream);
};

// The peak accumulators of one incomplete block, one pair per channel; integer peaks are
// held exactly in the floats.
struct AudioImagePeakState {
    explicit AudioImagePeakState(int32_t channels);
    int32_t channels;
    int32_t blockFrames = 0;
    std::unique_ptr<float[]> positive;
    std::unique_ptr<float[]> negative;
    void copyFrom(const AudioImagePeakState& other);
};

// The values of the first blocks of a take, collected before the take's image exists.
class AudioImagePendingPeaks {
public:
    static constexpr uint32_t kCapacity = 2048;
    explicit AudioImagePendingPeaks(const AudioImageSampleFormat& format);

    // False once the values would pass the capacity: the buffer has failed for good.
    bool add(const uint8_t* samples, int32_t frames);
    void clear();
    int32_t getFrames() const { return frames_; }
    bool hasFailed() const { return failed_; }
    uint32_t getLength() const { return length_; }
    const uint8_t* getValues() const { return values_.get(); }
    const AudioImagePeakState& getPeaks() const { return peaks_; }
    const AudioImageSampleFormat& getFormat() const { return format_; }

private:
    AudioImageSampleFormat format_;
    std::unique_ptr<uint8_t[]> values_;
    uint32_t length_ = 0;
    int32_t frames_ = 0;
    AudioImagePeakState peaks_;
    bool failed_ = false;
};

class AudioImageWriter {
public:
    static constexpr uint32_t kRingBytesPerChannel = 16384;
    static constexpr int64_t kGrowthStep = 32768;

    // For the image's stream, whose format it reads now. The ring has no capacity yet.
    explicit AudioImageWriter(AudioImage& image);
    AudioImageWriter(const AudioImageWriter&) = delete;
    AudioImageWriter& operator=(const AudioImageWriter&) = delete;

    // Main thread, before the take: the image's first blocks, the ring, marks and lap 0.
    void reset();
    // Feeding thread: the block's values into the ring. False once failed (an overrun of
    // values the main thread has not moved yet fails the writer for good).
    bool append(const uint8_t* samples, int32_t frames);
    // Feeding thread, before the first append: the pending buffer's values and its
    // incomplete block become the writer's; the buffer is cleared.
    void takePending(AudioImagePendingPeaks& pending);
    // Main thread: the values fed so far into the image.
    void transfer();
    // Main thread: the frames whose values the image holds.
    int64_t getFramesCovered() const;
    // Main thread, after the take: what the moved values do not cover is built from the
    // finished file. False when nothing was fed, the writer failed or the build failed.
    bool finish();

    bool hasFailed() const { return failed_.load(std::memory_order_acquire); }
    int64_t getPosition() const { return position_.load(std::memory_order_acquire); }

    // The peaks of interleaved sample bytes, `framesPerValue` frames to a value, two bytes
    // per channel written at `out` for each completed block; answers the blocks completed.
    static int32_t computePeaks(const uint8_t* samples, int32_t frames, const AudioImageSampleFormat& format,
                                uint8_t* out, AudioImagePeakState& peaks, int32_t framesPerValue);
    // One value byte of an accumulated peak.
    static uint8_t peakByte(float peak, bool isFloat);

private:
    void fail() { failed_.store(true, std::memory_order_release); }

    AudioImage& image_;
    AudioImageSampleFormat format_;
    int32_t framesPerValue_;
    AudioImagePeakState peaks_;
    std::unique_ptr<uint8_t[]> ring_;
    uint32_t capacity_ = 0;
    int64_t lapFrames_ = 0;
    std::atomic<int64_t> position_{0};
    std::atomic<uint32_t> used_{0};
    std::atomic<uint32_t> lapEnd_{0};
    std::atomic<uint32_t> transferMark_{0};
    std::atomic<bool> failed_{false};
};

} // namespace lumetra
