#include "audio/files/streams/ALSampleRateConverter.h"

#include "foundation/object/FClass.h"

#include "platform/bundle/FLibraryFunctions.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

// The resampler library, opened by the first conversion rather than at every program's
// start (it brings the OpenMP runtime with it): most commands convert no rate. Every
// function used is found once and kept for the process.
#define LUMETRA_SOXR_FUNCTIONS(X) \
    X(soxr_create) \
    X(soxr_delete) \
    X(soxr_process) \
    X(soxr_io_spec) \
    X(soxr_quality_spec) \
    X(soxr_runtime_spec)

struct Soxr {
    LUMETRA_SOXR_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(LUMETRA_SOXR_FUNCTIONS)
};

// The library by the file name of the major version compiled against; null when it is not
// installed or lacks a function (no converter can then be made).
const Soxr* soxr()
{
    static const Soxr* found = FLibraryFunctions::open<Soxr>({"libsoxr.so.0"});
    return found;
}

// The filter's output is read in pieces of at least this many frames.
constexpr int64_t kMinOutputPiece = 4096;

// Rounded half away from zero and clipped to whole numbers low..high (within 16 bits).
// Clipped first it rounds alike, and the largest float below one half, added with the
// value's sign, carries exactly the halves and above into the next whole number: the
// same as std::round, without its library call at every sample.
float roundAndClip(float value, float low, float high)
{
    if (std::isnan(value))
        return 0.0f;
    const float clipped = std::clamp(value, low, high);
    return float(int32_t(clipped + std::copysign(0.49999997f, clipped)));
}

} // namespace

ALSampleRateConverter::ALSampleRateConverter(int32_t channels, double sourceRate, double targetRate, int32_t mode)
    : sourceRate_(sourceRate), targetRate_(targetRate), mode_(mode)
{
    updateRatio();
    setChannels(channels);
}

ALSampleRateConverter::~ALSampleRateConverter()
{
    if (resampler_)
        soxr()->soxr_delete(resampler_);
}

void ALSampleRateConverter::setChannels(int32_t count)
{
    channels_ = count < 1 ? 0 : count;
    if (channels_ == 0)
        ratio_ = 0;
    resetStream();
}

void ALSampleRateConverter::updateRatio()
{
    ratio_ = 0;
    if (sourceRate_ > 0 && targetRate_ > 0) {
        const double ratio = sourceRate_ / targetRate_;
        if (ratio >= kMinRatio && ratio <= kMaxRatio)
            ratio_ = ratio;
    }
    if (sourceRate_ != streamSource_ || targetRate_ != streamTarget_)
        resetStream();
}

void ALSampleRateConverter::resetStream()
{
    if (resampler_) {
        soxr()->soxr_delete(resampler_);
        resampler_ = nullptr;
    }
    streamSource_ = sourceRate_;
    streamTarget_ = targetRate_;
    framesIn_ = framesOut_ = 0;
    ended_ = false;
    queueStart_ = queueEnd_ = 0;
    lastFrame_.assign(size_t(channels_), 0.0f);
}

bool ALSampleRateConverter::ensureResampler()
{
    if (resampler_ || ratio_ == 1.0)
        return true;
    if (!soxr())
        return false;
    const soxr_io_spec_t io = soxr()->soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr()->soxr_quality_spec(mode_ == kQuick ? SOXR_QQ : mode_ == kHighQuality ? SOXR_HQ : SOXR_MQ, 0);
    // One thread: the result must not depend on scheduling, and no threads are started.
    const soxr_runtime_spec_t runtime = soxr()->soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    resampler_ = soxr()->soxr_create(sourceRate_, targetRate_, unsigned(channels_), &error, &io, &quality, &runtime);
    if (error && resampler_) {
        soxr()->soxr_delete(resampler_);
        resampler_ = nullptr;
    }
    return resampler_ != nullptr;
}

float* ALSampleRateConverter::reserveQueue(int64_t frames)
{
    if (queueStart_ > 0 && queueStart_ == queueEnd_)
        queueStart_ = queueEnd_ = 0;
    const size_t needed = size_t(queueEnd_ + frames) * size_t(channels_);
    if (queue_.size() < needed) {
        // Move the undelivered frames down before growing.
        if (queueStart_ > 0) {
            std::memmove(queue_.data(), queue_.data() + queueStart_ * channels_,
                         size_t(queueEnd_ - queueStart_) * channels_ * sizeof(float));
            queueEnd_ -= queueStart_;
            queueStart_ = 0;
        }
        const size_t after = size_t(queueEnd_ + frames) * size_t(channels_);
        if (queue_.size() < after)
            queue_.resize(after);
    }
    return queue_.data() + queueEnd_ * channels_;
}

bool ALSampleRateConverter::feed(const float* in, int64_t frames, bool endOfData)
{
    framesIn_ += frames;
    if (ratio_ == 1.0) {
        if (frames > 0)
            std::memcpy(reserveQueue(frames), in, size_t(frames) * channels_ * sizeof(float));
        queueEnd_ += frames;
        return true;
    }
    if (!ensureResampler())
        return false;
    const int64_t piece = std::max<int64_t>(kMinOutputPiece, int64_t(double(frames) / ratio_) + 64);
    int64_t used = 0;
    while (used < frames) {
        float* out = reserveQueue(piece);
        size_t inDone = 0;
        size_t outDone = 0;
        if (soxr()->soxr_process(resampler_, in + used * channels_, size_t(frames - used), &inDone, out, size_t(piece),
                         &outDone))
            return false;
        used += int64_t(inDone);
        queueEnd_ += int64_t(outDone);
        if (inDone == 0 && outDone == 0)
            return false;
    }
    if (endOfData) {
        for (;;) {
            float* out = reserveQueue(piece);
            size_t outDone = 0;
            if (soxr()->soxr_process(resampler_, nullptr, 0, nullptr, out, size_t(piece), &outDone))
                return false;
            if (outDone == 0)
                break;
            queueEnd_ += int64_t(outDone);
        }
    }
    return true;
}

int64_t ALSampleRateConverter::deliver(float* out, int64_t inputFrames)
{
    int64_t count = std::min(queueEnd_ - queueStart_, maxOutputFrames(inputFrames, sourceRate_, targetRate_, mode_));
    if (ended_) {
        const int64_t expected = int64_t(double(framesIn_) * targetRate_ / sourceRate_);
        // The filter may end a little short of the stream's length: the last frame holds.
        const int64_t queued = queueEnd_ - queueStart_;
        if (framesOut_ + queued < expected) {
            const int64_t missing = expected - framesOut_ - queued;
            std::vector<float> last = lastFrame_;
            if (queued > 0)
                last.assign(queue_.begin() + (queueEnd_ - 1) * channels_, queue_.begin() + queueEnd_ * channels_);
            float* tail = reserveQueue(missing);
            for (int64_t f = 0; f < missing; ++f)
                std::copy_n(last.begin(), channels_, tail + f * channels_);
            queueEnd_ += missing;
        }
        count = std::min({count, queueEnd_ - queueStart_, std::max<int64_t>(0, expected - framesOut_)});
    }
    if (count > 0)
        std::memcpy(out, queue_.data() + queueStart_ * channels_, size_t(count) * channels_ * sizeof(float));
    queueStart_ += count;
    framesOut_ += count;
    if (count > 0)
        lastFrame_.assign(out + (count - 1) * channels_, out + count * channels_);
    if (ended_ && framesOut_ >= int64_t(double(framesIn_) * targetRate_ / sourceRate_))
        queueStart_ = queueEnd_; // what the filter gave beyond the length is dropped
    return count;
}

int64_t ALSampleRateConverter::processFloat(const float* in, float* out, int64_t frames, int32_t channels,
                                            bool endOfData)
{
    if (!canProcessFloat(channels) || frames < 0 || (frames > 0 && !in))
        return 0;
    // Input after the end begins a new stream.
    if (ended_ && frames > 0)
        resetStream();
    if (ended_ && !hasPendingOutput())
        return 0;
    if (!ended_) {
        if (!feed(in, frames, endOfData)) {
            resetStream();
            return 0;
        }
        ended_ = endOfData;
    }
    return deliver(out, frames);
}

template <class Sample, class ToFloat, class FromFloat>
int64_t ALSampleRateConverter::processInteger(const Sample* in, Sample* out, int64_t frames, int32_t channels,
                                              bool endOfData, ToFloat toFloat, FromFloat fromFloat)
{
    if (!canProcessInteger(channels) || frames < 0 || (frames > 0 && !in))
        return 0;
    const size_t samples = size_t(frames) * channels;
    if (floatIn_.size() < samples)
        floatIn_.resize(samples);
    for (size_t i = 0; i < samples; ++i)
        floatIn_[i] = toFloat(in[i]);
    const size_t bound = size_t(maxOutputFrames(frames, sourceRate_, targetRate_, mode_)) * channels;
    if (floatOut_.size() < bound)
        floatOut_.resize(bound);
    const int64_t made = processFloat(floatIn_.data(), floatOut_.data(), frames, channels, endOfData);
    for (size_t i = 0; i < size_t(made) * channels; ++i)
        out[i] = fromFloat(floatOut_[i]);
    return made;
}

int64_t ALSampleRateConverter::process8(const uint8_t* in, uint8_t* out, int64_t frames, int32_t channels,
                                        bool endOfData)
{
    // Centred on silence, so that the filter starts from it.
    return processInteger(
        in, out, frames, channels, endOfData, [](uint8_t v) { return float(v) - 128.0f; },
        [](float v) { return uint8_t(roundAndClip(v + 128.0f, 0.0f, 255.0f)); });
}

int64_t ALSampleRateConverter::process16(const int16_t* in, int16_t* out, int64_t frames, int32_t channels,
                                         bool endOfData)
{
    return processInteger(
        in, out, frames, channels, endOfData, [](int16_t v) { return float(v); },
        [](float v) { return int16_t(roundAndClip(v, -32768.0f, 32767.0f)); });
}

bool ALSampleRateConverter::hasPendingOutput() const
{
    return ended_ && ratio_ != 0 && framesOut_ < int64_t(double(framesIn_) * targetRate_ / sourceRate_);
}

int64_t ALSampleRateConverter::maxOutputFrames(int64_t frames, double sourceRate, double targetRate, int32_t mode)
{
    // A pair the converter refuses makes nothing, and its bound must not overflow either.
    if (!(sourceRate > 0) || !(targetRate > 0) || frames < 0)
        return 0;
    const double ratio = sourceRate / targetRate;
    if (!(ratio >= kMinRatio && ratio <= kMaxRatio))
        return 0;
    const double pad = mode == 0 ? 10.0 : 16.0;
    const double extra = mode == 0 ? 0.0 : 20.0;
    return int64_t((double(frames) + pad) * targetRate / sourceRate + extra);
}

int64_t ALSampleRateConverter::inputFramesFor(int64_t frames, double firstRate, double secondRate)
{
    if (!(secondRate > 0))
        return 0;
    const double ratio = firstRate / secondRate;
    if (!(ratio >= kMinRatio && ratio <= kMaxRatio))
        return 0;
    // Within the ratios a count near the type's top can still pass it: that gives the largest.
    const double wanted = double(frames) * firstRate / secondRate;
    if (!(wanted > 0))
        return 0;
    if (wanted >= 0x1p63)
        return INT64_MAX;
    return int64_t(wanted);
}

void registerSampleRateConverterClasses()
{
    registerClass<ALSampleRateConverter>(CmObject::classRecord(), &createDefaultInstance<ALSampleRateConverter>);
}

} // namespace lumetra
