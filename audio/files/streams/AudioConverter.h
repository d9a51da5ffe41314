#pragma once
// AudioConverter: turns a block of sample frames from one audio format into another:
// byte order, frame layout (interleaved, or one block per channel), sample width and
// type, channel count and sample rate. The accessor owns one and uses it both ways;
// rate changes go to an ALSampleRateConverter made on the first need, which keeps its
// filter state between calls so that consecutive blocks join seamlessly.
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class ALSampleRateConverter;
class AudioAccessor;
class AudioStream;

// The formats the converter reads and writes. Inside the converter every sample is
// handled big-endian (floats turned into integers excepted, which the engine's writers take
// in host order); 24-bit samples are three bytes, most significant first.
struct AudioSampleFormat {
    // The frame layout value that keeps one block per channel; any other is interleaved.
    static constexpr int32_t kSplitLayout = 1;

    float sampleRate = 0.0f;
    int16_t bytesPerFrame = 0;
    int16_t bitsPerSample = 0;
    int32_t sampleType = 0;
    int16_t byteOrder = 0; // 1 big-endian, other values little-endian
    int16_t numChannels = 0;
    int32_t layout = 0;

    bool isSplit() const { return layout == kSplitLayout && numChannels > 1; }
    bool isBigEndian() const { return byteOrder == 1; }
};

class AudioConverter : public CmObject {
    LUMETRA_DECLARE_CLASS(AudioConverter, CmObject)
public:
    // The rate conversion's mode (ALSampleRateConverter): 0 the quick one, kHighQuality
    // the high-quality one, any other value the medium-quality one.
    explicit AudioConverter(uint8_t quality = 0);
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;
    ~AudioConverter() override;

    // From a stream: its rate, bytes per frame, bits, sample type, byte order, channels
    // and format tag (as the layout).
    void setSourceFormat(AudioStream& stream);
    void setTargetFormat(AudioStream& stream);
    // From the target format of an accessor.
    void setSourceFormat(const AudioAccessor& accessor);
    void setTargetFormat(const AudioAccessor& accessor);
    void setSourceFormat(const AudioSampleFormat& format) { source_ = format; }
    void setTargetFormat(const AudioSampleFormat& format) { target_ = format; }
    const AudioSampleFormat& getSourceFormat() const { return source_; }
    const AudioSampleFormat& getTargetFormat() const { return target_; }
    uint8_t getQuality() const { return quality_; }

    // Converts frames frames from source into destination. With a rate change, frames
    // becomes the number produced and endOfData ends the rate converter's stream. The
    // source is working memory: its samples may be changed (little-endian ones swapped in
    // place). The caller sizes destination with outputFrameBound x the target's bytes per
    // frame. False for a format the converter cannot handle.
    bool convert(void* destination, void* source, int64_t& frames, bool endOfData);

    // The most target frames convert makes of this many source frames.
    int64_t outputFrameBound(int64_t frames) const;
    // End of data was given and the rate converter still has frames of the stream.
    bool hasPendingOutput() const;
    // The next block begins a new stream (after a jump in the source).
    void restart();

    // Frame layout: mode 1 de-interleaves (frames of channels into one run per channel),
    // any other mode interleaves (one run per channel into frames). Source and target must
    // not overlap. True.
    static bool interleave(const float* source, float* target, int64_t frames, int32_t mode, int32_t channels);
    static bool interleave(const int16_t* source, int16_t* target, int64_t frames, int32_t mode, int32_t channels);
    static bool interleave(const uint8_t* source, uint8_t* target, int64_t frames, int32_t mode, int32_t channels);
    static bool deinterleave(const float* source, float* target, int64_t frames, int32_t mode, int32_t channels)
    {
        return interleave(source, target, frames, mode, channels);
    }
    static bool deinterleave(const int16_t* source, int16_t* target, int64_t frames, int32_t mode, int32_t channels)
    {
        return interleave(source, target, frames, mode, channels);
    }
    static bool deinterleave(const uint8_t* source, uint8_t* target, int64_t frames, int32_t mode, int32_t channels)
    {
        return interleave(source, target, frames, mode, channels);
    }
    // Interleaved frames from one channel count to another: a whole ratio up repeats each
    // sample, any other count up pads with the frame's last sample; down, a whole ratio
    // averages (in double; the integer widths truncate toward zero), any other count of
    // more than two source channels keeps the first ones. True.
    static bool convertChannels(const float* source, float* target, int64_t frames, int32_t sourceChannels,
                                int32_t targetChannels);
    static bool convertChannels(const int16_t* source, int16_t* target, int64_t frames, int32_t sourceChannels,
                                int32_t targetChannels);
    // Unsigned 8-bit samples (silence 0x80).
    static bool convertChannels(const uint8_t* source, uint8_t* target, int64_t frames, int32_t sourceChannels,
                                int32_t targetChannels);

private:
    struct Stage {
        int32_t bits;
        int32_t type;
        int32_t channels;
    };
    bool convertRate(const uint8_t* in, uint8_t* out, int64_t& frames, const Stage& stage, bool endOfData);
    uint8_t* scratch(int32_t index, int64_t bytes);

    AudioSampleFormat source_;
    AudioSampleFormat target_;
    uint8_t quality_;
    ALSampleRateConverter* rateConverter_ = nullptr;
    // Intermediate results of the steps, grown as needed and kept between calls.
    std::vector<uint8_t> scratch_[8];
    std::vector<float> rateIn_;
    std::vector<float> rateOut_;
    std::vector<int16_t> rateIn16_;
    std::vector<int16_t> rateOut16_;
};

} // namespace lumetra
