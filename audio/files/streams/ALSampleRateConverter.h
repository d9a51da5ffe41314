#pragma once
// ALSampleRateConverter: changes the sample rate of a stream of interleaved frames that
// arrives in blocks, keeping what joins one block to the next, so that a stream converted
// block by block gives one continuous result. The filtering is libsoxr's: mode 0 its quick
// recipe (previews, scrubbing), kHighQuality its high-quality one (conversions that write
// a file that stays), any other mode its medium-quality one. Float samples of any channel count are
// resampled directly; 8-bit unsigned and 16-bit samples (mono or stereo) go through float
// and come back rounded half away from zero and clipped.
//
// No call delivers more than maxOutputFrames for its input count; what the filter still
// holds comes out of further calls (0 input frames and end of data) until
// hasPendingOutput is false. With end of data a stream's total is exactly
// trunc(frames in x target / source).
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

struct soxr;

namespace lumetra {

class ALSampleRateConverter : public CmObject {
    LUMETRA_DECLARE_CLASS(ALSampleRateConverter, CmObject)
public:
    static constexpr int32_t kQuick = 0;
    static constexpr int32_t kHighQuality = 2;
    static constexpr double kMinRatio = 0.01;
    static constexpr double kMaxRatio = 100.0;

    explicit ALSampleRateConverter(int32_t channels = 1, double sourceRate = 44100.0,
                                   double targetRate = 48000.0, int32_t mode = 0);
    ALSampleRateConverter(const ALSampleRateConverter&) = delete;
    ALSampleRateConverter& operator=(const ALSampleRateConverter&) = delete;
    ~ALSampleRateConverter() override;

    // Starts a fresh stream with this many channels; below 1 disables the converter.
    void setChannels(int32_t count);
    int32_t getChannels() const { return channels_; }

    // The owner writes both rates, then calls updateRatio.
    void setSourceRate(double rate) { sourceRate_ = rate; }
    void setTargetRate(double rate) { targetRate_ = rate; }
    double getSourceRate() const { return sourceRate_; }
    double getTargetRate() const { return targetRate_; }
    // ratio = source / target; 0 (disabled) with a rate of 0 or outside kMinRatio to
    // kMaxRatio. Rates other than the running stream's start a fresh stream.
    void updateRatio();
    double getRatio() const { return ratio_; }
    int32_t getMode() const { return mode_; }

    // Each answers the frames written to out, which must hold maxOutputFrames (frames); 0
    // when disabled or when channels is not the converter's count (float: at least 1;
    // 8-bit and 16-bit: 1 or 2). endOfData ends the stream: its remaining frames follow.
    int64_t processFloat(const float* in, float* out, int64_t frames, int32_t channels, bool endOfData);
    int64_t process8(const uint8_t* in, uint8_t* out, int64_t frames, int32_t channels, bool endOfData);
    int64_t process16(const int16_t* in, int16_t* out, int64_t frames, int32_t channels, bool endOfData);

    // End of data was given and not all of the stream's frames are out yet.
    bool hasPendingOutput() const;
    // Whether a call with this sample kind and channel count would convert.
    bool canProcessFloat(int32_t channels) const { return ratio_ != 0 && channels >= 1 && channels == channels_; }
    bool canProcessInteger(int32_t channels) const { return canProcessFloat(channels) && channels <= 2; }

    // The most frames a call with this many input frames delivers: mode 0
    // (frames + 10) x target / source, else (frames + 16) x target / source + 20.
    static int64_t maxOutputFrames(int64_t frames, double sourceRate, double targetRate, int32_t mode);
    // frames x first / second, truncated, at most INT64_MAX; 0 for a pair the converter refuses
    // (second not above 0, or first / second outside kMinRatio to kMaxRatio).
    static int64_t inputFramesFor(int64_t frames, double firstRate, double secondRate);

private:
    void resetStream();
    bool ensureResampler();
    // Runs the block through the filter into the queue; false when the filter fails.
    bool feed(const float* in, int64_t frames, bool endOfData);
    // Moves at most the bound's frames from the queue to out.
    int64_t deliver(float* out, int64_t inputFrames);
    float* reserveQueue(int64_t frames);
    // The 8-bit and 16-bit paths: through float both ways.
    template <class Sample, class ToFloat, class FromFloat>
    int64_t processInteger(const Sample* in, Sample* out, int64_t frames, int32_t channels, bool endOfData,
                           ToFloat toFloat, FromFloat fromFloat);

    double sourceRate_;
    double targetRate_;
    double ratio_ = 0;
    int32_t channels_ = 0;
    int32_t mode_;
    soxr* resampler_ = nullptr;
    // The rates the running stream was made for.
    double streamSource_ = 0;
    double streamTarget_ = 0;
    int64_t framesIn_ = 0;
    int64_t framesOut_ = 0;
    bool ended_ = false;
    // Frames the filter produced that no call delivered yet (interleaved).
    std::vector<float> queue_;
    int64_t queueStart_ = 0; // frames
    int64_t queueEnd_ = 0;   // frames
    std::vector<float> lastFrame_;
    // Integer paths: samples as floats, both ways.
    std::vector<float> floatIn_;
    std::vector<float> floatOut_;
};

} // namespace lumetra
