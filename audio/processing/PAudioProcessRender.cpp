// The render pass of a process: the worker's wet output mixed with the dry audio, an
// optional tail after the range and linear crossfades at both ends.
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioRunState.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// Milliseconds at the rate as frames, the product in single precision and truncated.
int64_t framesOf(double rate, int32_t milliseconds)
{
    return milliseconds > 0 ? int64_t(float(rate * milliseconds) / 1000.0f) : 0;
}

} // namespace

int64_t PAudioProcess::framesOfMilliseconds(double rate, int32_t milliseconds) { return framesOf(rate, milliseconds); }

PAudioProcess::Crossfades PAudioProcess::computeCrossfades(double rate, int64_t end, float wet, float dry) const
{
    Crossfades xf;
    // Pre-crossfade: from the dry audio at the range start to the mix at preEnd.
    if (isPreCrossfadeEnabled()) {
        xf.preEnd = int64_t(start_) + framesOf(rate, getPreCrossfadeLength());
        const float d = float(xf.preEnd - start_);
        if (d > 0.0f) {
            xf.aSlope = wet / d;
            xf.aOffset = -wet / d * float(start_);
            xf.bSlope = (dry - 1.0f) / d;
            xf.bOffset = 1.0f - (dry - 1.0f) / d * float(start_);
        } else {
            xf.preEnd = 0;
        }
    }
    // Post-crossfade: from the mix at postStart back to the dry audio at the end.
    if (isPostCrossfadeEnabled()) {
        xf.postStart = end - framesOf(rate, getPostCrossfadeLength());
        if (xf.postStart < xf.preEnd)
            xf.postStart = xf.preEnd + 1;
        const float e = float(end - xf.postStart);
        if (e > 0.0f) {
            xf.cSlope = -wet / e;
            xf.cOffset = wet / e * float(end);
            xf.gSlope = (1.0f - dry) / e;
            xf.gOffset = 1.0f - (1.0f - dry) / e * float(end);
        } else {
            xf.postStart = 0;
        }
    }
    return xf;
}

bool PAudioProcess::render(AudioAccessor& source, AudioAccessor* destination)
{
    PAudioRunState& state = PAudioRunState::instance();
    // A preview's Stop may come between two passes: only a real run starts uncancelled.
    if (!state.previewing)
        state.cancel = false;
    state.restart = false;
    // A parameter change restarts a preview pass; a real run never ends early with a
    // partial result.
    auto restarted = [&state]() { return state.previewing.load() && state.restart.load(); };

    const int32_t bytesPerFrame = source.getBytesPerFrame();
    std::unique_ptr<PAudioWorker> worker(createWorker());
    if (start_ < 0 || length_ < 0 || !worker || !worker->begin() || !source_ || bytesPerFrame <= 0)
        return false;
    const int32_t channels = worker->getChannelCount();
    const int32_t blockSize = worker->getBlockSize();
    if (bytesPerFrame != channels * int32_t(sizeof(float)))
        return false;
    const size_t blockSamples = size_t(blockSize) * size_t(channels);
    std::vector<float> wetBuffer(blockSamples);
    std::vector<float> dryBuffer(blockSamples);

    const double rate = source_->getSampleRate();
    const int64_t tail = isTailEnabled() ? framesOf(rate, getTailLength()) : 0;
    int64_t remaining = length_;
    int64_t total = int64_t(length_) + tail;
    int64_t pos = start_;
    const int64_t end = int64_t(start_) + total;

    float wet = 1.0f;
    float dry = 0.0f;
    getMix(wet, dry);

    const Crossfades xf = computeCrossfades(rate, end, wet, dry);

    source.setPosition(start_);
    bool inTail = false;
    int64_t tailStart = 0; // the first tail sample of the block where the tail begins
    while (total > 0) {
        if (restarted())
            return true;
        if (state.cancel)
            return false;
        const int64_t n = std::min<int64_t>(blockSize, total);
        const int64_t got = source.readFrames(n, wetBuffer.data());
        if (got < n) {
            if (got > 0)
                std::fill(wetBuffer.begin() + got * channels, wetBuffer.begin() + n * channels, 0.0f);
            else if (tail > 0)
                std::fill(wetBuffer.begin(), wetBuffer.begin() + n * channels, 0.0f);
            else
                return false;
        }
        std::copy(wetBuffer.begin(), wetBuffer.begin() + n * channels, dryBuffer.begin());
        tailStart = inTail ? 0 : n * channels;
        if (remaining < n) {
            // The worker hears silence after the range.
            std::fill(wetBuffer.begin() + remaining * channels, wetBuffer.begin() + n * channels, 0.0f);
            tailStart = remaining * channels;
            inTail = true;
        }
        const int32_t r = worker->processBlock(wetBuffer.data(), int32_t(n));
        if (r == PAudioWorker::kFailed)
            return false;
        if (r == PAudioWorker::kFinished)
            return true;
        remaining = std::max<int64_t>(0, remaining - n);
        total -= n;
        getMix(wet, dry);

        float* w = wetBuffer.data();
        const float* d = dryBuffer.data();
        int64_t i = 0;
        if (pos < xf.preEnd) {
            for (; i < n && pos + i <= xf.preEnd; ++i) {
                const float p = float(pos + i);
                const float a = xf.aSlope * p + xf.aOffset;
                const float b = xf.bSlope * p + xf.bOffset;
                for (int32_t c = 0; c < channels; ++c) {
                    const int64_t k = i * channels + c;
                    w[k] = a * w[k] + b * d[k];
                }
            }
        }
        int64_t m = n;
        if (xf.postStart != 0 && xf.postStart < pos + n)
            m = std::max<int64_t>(0, xf.postStart - pos);
        const int64_t middleFrom = std::min(i, m) * channels;
        const int64_t middleTo = m * channels;
        if (dry < kSilentDry) {
            if (wet != 1.0f)
                for (int64_t k = middleFrom; k < middleTo; ++k)
                    w[k] *= wet;
        } else {
            for (int64_t k = middleFrom; k < middleTo; ++k)
                w[k] = wet * w[k] + dry * d[k];
        }
        // In the tail the unprocessed audio after the range stays under the processed tail.
        if (inTail)
            for (int64_t k = tailStart; k < middleTo; ++k)
                w[k] += d[k];
        for (int64_t f = std::max(m, i); f < n; ++f) {
            const float p = float(pos + f);
            const float cGain = xf.cSlope * p + xf.cOffset;
            const float gGain = xf.gSlope * p + xf.gOffset;
            for (int32_t c = 0; c < channels; ++c) {
                const int64_t k = f * channels + c;
                w[k] = (inTail && k >= tailStart) ? cGain * w[k] + d[k] : cGain * w[k] + gGain * d[k];
            }
        }

        worker->setProgress(int64_t(length_) - remaining);
        if (state.cancel)
            return false;
        if (restarted())
            return true;
        if (destination && destination->writeFrames(n, wetBuffer.data(), total == 0) <= 0)
            return false;
        pos += n;
    }
    return true;
}

} // namespace lumetra
