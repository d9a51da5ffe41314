// The render pass of a plug-in process: the range (and tail) fed through the plug-in one
// block at a time, one plane per channel, its latency skipped and fed again at the end, the
// dry signal from a second reader aligned with the delayed output, and the framework's mix
// and crossfades on top. A variable-I/O plug-in is written as it produces, unmixed.
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/plugin/PAFxProcess.h"
#include "foundation/object/FAutoRelease.h"
#include "zovhost/plugins/ANEffect.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// The channel count an accessor delivers for a plug-in side of `pins` pins: a mono clip is
// widened for a stereo side and a stereo clip narrowed for a mono one.
int32_t sideChannels(int32_t pins, int32_t channels)
{
    if (pins == 2 && channels == 1)
        return 2;
    if (pins == 1 && channels == 2)
        return 1;
    return channels;
}

int32_t lowered(int32_t pins, int32_t channels) { return (pins != 1 && pins != 2 && pins > channels) ? channels : pins; }

// Interleaved frames into planes of `stride` samples, and back.
void split(const float* frames, float* planes, int64_t count, int32_t channels, int64_t stride)
{
    for (int32_t c = 0; c < channels; ++c) {
        float* plane = planes + c * stride;
        for (int64_t f = 0; f < count; ++f)
            plane[f] = frames[f * channels + c];
    }
}

void gather(float* const* planes, int64_t offset, float* frames, int64_t count, int32_t channels)
{
    for (int32_t c = 0; c < channels; ++c) {
        const float* plane = planes[c] + offset;
        for (int64_t f = 0; f < count; ++f)
            frames[f * channels + c] = plane[f];
    }
}

// Ends the progress display on every way out.
struct ProgressScope {
    explicit ProgressScope(PAudioWork* work) : work_(work) { PAudioWork::beginProgress(work); }
    ~ProgressScope() { PAudioWork::finishProgress(work_); }
    PAudioWork* work_;
};

} // namespace

bool PAFxProcess::render(AudioAccessor& source, AudioAccessor* destination)
{
    PAudioRunState& state = PAudioRunState::instance();
    if (!state.previewing)
        state.cancel = false;
    state.restart = false;
    auto restarted = [&state]() { return state.previewing.load() && state.restart.load(); };

    ZovEffectRecord* record = effect_ ? effect_->getRecord() : nullptr;
    if (!record || !source_ || start_ < 0 || length_ < 0)
        return false;
    if (blockSize_ < 1)
        return false;
    const int32_t bs = blockSize_;
    ProgressScope progress(this);

    const bool replacing = (record->flags & effFlagsCanReplacing) != 0;
    const bool varIo = effect_->dispatch(effProcessVarIo, 0, 0, nullptr, 0.0f) != 0;
    const int64_t outBlock = varIo ? 3 * int64_t(bs) : bs;
    if (!varIo && (replacing ? !record->processReplacing : !record->process))
        return false;

    const int32_t ch = source_->getNumChannels();
    if (ch < 1)
        return false;
    const int32_t pinsIn = std::max(record->numInputs, 0);
    const int32_t pinsOut = std::max(record->numOutputs, 0);
    const int32_t srcCh = sideChannels(pinsIn, ch);
    const int32_t dstCh = sideChannels(pinsOut, ch);
    const int32_t in = std::min(lowered(pinsIn, ch), srcCh);
    const int32_t out = std::min(lowered(pinsOut, ch), dstCh);

    // Both sides as interleaved floats of the plug-in's widths; the accessors convert to
    // and from the clip's own channel count.
    for (auto [accessor, channels] : {std::pair{&source, srcCh}, std::pair{destination, dstCh}}) {
        if (!accessor)
            continue;
        setFloatFormat(*accessor);
        if (!accessor->setNumChannels(channels))
            return false;
    }
    const int32_t latency = std::max(record->initialDelay, 0);
    FReleasedPtr<AudioAccessor> dryReader;
    if (latency > 0) {
        dryReader.reset(new AudioAccessor(source.getStream(), 0, 0));
        if (!dryReader->isOpen())
            return false;
        dryReader->copyFormat(source);
    }

    // Planes: the source's channels, then one silent plane for any further input pin; the
    // destination's channels, then one plane that takes any further output pin. No pin is
    // ever handed a null pointer, however many the plug-in declares.
    const size_t pointers = size_t(std::max({pinsIn, pinsOut, srcCh, dstCh, 8}));
    std::vector<float> frames(size_t(std::max<int64_t>(bs, outBlock)) * size_t(std::max(srcCh, dstCh)));
    std::vector<float> input((size_t(srcCh) + 1) * size_t(bs));
    std::vector<float> output((size_t(dstCh) + 1) * size_t(outBlock));
    std::vector<float> tailDry(size_t(srcCh) * size_t(bs));
    std::vector<float> dryPlanes(size_t(srcCh) * size_t(bs));
    std::vector<float*> inputs(pointers, nullptr);
    std::vector<float*> outputs(pointers, nullptr);
    float* const silentPlane = input.data() + size_t(srcCh) * size_t(bs);
    float* const spillPlane = output.data() + size_t(dstCh) * size_t(outBlock);
    for (size_t c = 0; c < pointers; ++c) {
        inputs[c] = int32_t(c) < in ? input.data() + c * size_t(bs) : silentPlane;
        outputs[c] = int32_t(c) < out ? output.data() + c * size_t(outBlock) : spillPlane;
    }
    std::vector<float*> outPlanes(static_cast<size_t>(dstCh), nullptr);
    for (int32_t c = 0; c < dstCh; ++c)
        outPlanes[size_t(c)] = output.data() + size_t(c) * size_t(outBlock);

    const double rate = source_->getSampleRate();
    int64_t remaining = length_;
    int64_t tail = isTailEnabled() ? framesOfMilliseconds(rate, getTailLength()) : 0;
    const int64_t total = int64_t(length_) + tail;
    int64_t toFeed = total + latency;
    int64_t fed = 0;
    int64_t produced = 0;
    int64_t written = 0;
    const int64_t end = int64_t(start_) + total;
    const int64_t rangeEnd = int64_t(start_) + length_;

    float wet = 1.0f;
    float dry = 0.0f;
    getMix(wet, dry);
    Crossfades xf = computeCrossfades(rate, end, wet, dry);
    // A variable-I/O plug-in hears the audio after the range unsilenced and is neither
    // mixed nor crossfaded; with a tail it is fed that much of the following audio.
    if (varIo) {
        tail = 0;
        xf.preEnd = 0;
        xf.postStart = 0;
    }

    source.setPosition(start_);
    if (dryReader)
        dryReader->setPosition(start_);
    int64_t pos = start_;
    bool inTail = false;
    while (toFeed > 0) {
        if (restarted())
            return true;
        if (state.cancel)
            return false;
        // a. One block of input; what the stream no longer holds is silence, never the
        // previous block's samples.
        const int64_t got = source.readFrames(bs, frames.data());
        if (got < 0)
            return false;
        std::fill(frames.begin() + got * srcCh, frames.begin() + int64_t(bs) * srcCh, 0.0f);
        split(frames.data(), input.data(), bs, srcCh, bs);
        std::fill(silentPlane, silentPlane + bs, 0.0f);

        // d. Outputs cleared; b. channels past the plug-in's pins pass through untouched.
        std::fill(output.begin(), output.end(), 0.0f);
        for (int32_t c = std::max(in, out); c < dstCh && c < srcCh; ++c)
            std::copy_n(input.data() + size_t(c) * size_t(bs), bs, outPlanes[size_t(c)]);

        // c. After the range the plug-in hears silence, the unprocessed audio is kept as the
        // tail's dry signal.
        // The silence starts where the range ends in the input, whatever the latency: the
        // plug-in never processes audio after the range, which the tail adds back dry.
        if (tail > 0 && (inTail || remaining < bs)) {
            if (latency == 0)
                std::copy(input.begin(), input.begin() + int64_t(srcCh) * bs, tailDry.begin());
            const int64_t from = std::clamp<int64_t>(remaining, 0, bs);
            for (int32_t c = 0; c < in; ++c)
                std::fill(input.data() + size_t(c) * size_t(bs) + from, input.data() + size_t(c + 1) * size_t(bs),
                          0.0f);
            inTail = true;
        }

        // e. The plug-in's call.
        int32_t consumed = bs;
        int32_t producedNow = bs;
        if (varIo) {
            int32_t inDone = 0;
            int32_t outDone = 0;
            ZovVariableIo io{inputs.data(), outputs.data(), bs, int32_t(outBlock), &inDone, &outDone};
            if (effect_->dispatch(effProcessVarIo, 0, 0, &io, 0.0f) == 0)
                return false;
            // A plug-in that makes no progress, or answers more than it was given, is broken.
            if (inDone < 0 || inDone > bs || outDone < 0 || outDone > outBlock || (inDone == 0 && outDone == 0))
                return false;
            consumed = inDone;
            producedNow = outDone;
            source.setPosition(int64_t(start_) + fed + consumed);
        } else if (replacing) {
            record->processReplacing(record, inputs.data(), outputs.data(), bs);
        } else {
            record->process(record, inputs.data(), outputs.data(), bs);
        }

        // f.
        const int64_t before = produced;
        toFeed -= consumed;
        fed += consumed;
        produced += producedNow;
        remaining -= consumed;

        // g. The first `latency` frames the plug-in produces lie before the range.
        int64_t skip = 0;
        if (latency > 0) {
            if (produced <= latency)
                continue;
            skip = std::max<int64_t>(0, latency - before);
        }
        const int64_t n = producedNow - skip;
        const float* dryBlock = input.data();
        if (!varIo && latency > 0) {
            const int64_t dryGot = dryReader->readFrames(n, frames.data());
            if (dryGot < 0)
                return false;
            std::fill(frames.begin() + dryGot * srcCh, frames.begin() + n * srcCh, 0.0f);
            split(frames.data(), dryPlanes.data(), n, srcCh, bs);
            dryBlock = dryPlanes.data();
        } else if (inTail && latency == 0) {
            dryBlock = tailDry.data();
        }

        // h.
        int64_t count = n;
        if (!varIo)
            count = std::min(count, std::max<int64_t>(0, total - written));

        // i. The framework's mix and crossfades, per plane.
        if (!varIo) {
            getMix(wet, dry);
            // The unprocessed audio after the range stays under the processed tail.
            const int64_t tailFrom = inTail ? std::clamp<int64_t>(rangeEnd - pos, 0, count) : count;
            const int64_t i = pos < xf.preEnd ? std::min(count, xf.preEnd - pos + 1) : 0;
            int64_t m = count;
            if (xf.postStart != 0 && xf.postStart < pos + count)
                m = std::max<int64_t>(0, xf.postStart - pos);
            for (int32_t c = 0; c < out; ++c) {
                float* w = outPlanes[size_t(c)] + skip;
                const float* d = dryBlock + size_t(c % std::max(in, 1)) * size_t(bs);
                for (int64_t f = 0; f < i; ++f) {
                    const float p = float(pos + f);
                    w[f] = (xf.aSlope * p + xf.aOffset) * w[f] + (xf.bSlope * p + xf.bOffset) * d[f];
                }
                const int64_t from = std::min(i, m);
                if (dry < kSilentDry) {
                    if (wet != 1.0f)
                        for (int64_t f = from; f < m; ++f)
                            w[f] *= wet;
                } else {
                    for (int64_t f = from; f < m; ++f)
                        w[f] = wet * w[f] + dry * d[f];
                }
                for (int64_t f = tailFrom; f < m; ++f)
                    w[f] += d[f];
                for (int64_t f = std::max(m, i); f < count; ++f) {
                    const float p = float(pos + f);
                    const float cGain = xf.cSlope * p + xf.cOffset;
                    w[f] = f >= tailFrom ? cGain * w[f] + d[f] : cGain * w[f] + (xf.gSlope * p + xf.gOffset) * d[f];
                }
            }
        }

        // j.
        updateProgress(this, int64_t(length_) - std::max<int64_t>(remaining, 0));
        if (state.cancel)
            return false;
        if (restarted())
            return true;

        // k, l.
        if (destination && count > 0) {
            gather(outPlanes.data(), skip, frames.data(), count, dstCh);
            if (destination->writeFrames(count, frames.data(), toFeed <= 0) <= 0)
                return false;
        }
        pos += n;
        written += count;
    }
    return true;
}

} // namespace lumetra
