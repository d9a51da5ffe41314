/*
 * Removes a constant bias from interleaved samples in two passes. createPrepare() supplies an
 * analysis whose worker accumulates one sum per channel. PDCOffset::createWorker() then fetches
 * that analysis through getPrepare(), turns its sums into negated means and builds a second worker
 * that adds them in place.
 */
#include "audio/processing/processes/PDCOffset.h"

#include "audio/clips/PAudioClip.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"

#include <cmath>

namespace lumetra {

PDCOffsetPrepare::PDCOffsetPrepare(int16_t channels) : sums_(size_t(channels > 0 ? channels : 0), 0.0)
{
    setName(tr("Compute DC Offset"));
}

PAudioWorker* PDCOffsetPrepare::createWorker()
{
    // The lambda writes to this object's sums_, so the analysis must outlive its worker. count is
    // in samples, not frames: with two channels k steps by 2.
    return new processes::SampleWorker(this, [this](float* samples, int64_t count, int32_t channels) {
        const int32_t summed = std::min<int32_t>(channels, int32_t(sums_.size()));
        for (int64_t k = 0; k < count; k += channels)
            for (int32_t c = 0; c < summed; ++c)
                sums_[size_t(c)] += double(samples[k + c]);
    });
}

PDCOffset::PDCOffset() { setName(tr("Remove DC Offset")); }

PAudioAnalyze* PDCOffset::createPrepare()
{
    return new PDCOffsetPrepare(int16_t(source_ ? source_->getNumChannels() : 0));
}

PAudioWorker* PDCOffset::createWorker()
{
    auto* prepare = dynamic_cast<PDCOffsetPrepare*>(getPrepare());
    if (!prepare || !source_ || length_ <= 0)
        return nullptr;
    const int32_t channels = source_->getNumChannels();
    std::vector<float> offsets(size_t(channels > 0 ? channels : 0), 0.0f);
    bool any = false;
    for (int32_t c = 0; c < channels; ++c) {
        // A sum of 441.0 over 44100 frames gives a mean of 0.01 and an offset of -0.01. One
        // channel past the threshold is enough for all of them to be shifted.
        const double mean = prepare->getSum(c) / double(length_);
        any |= std::fabs(mean) > kMinimumOffset;
        offsets[size_t(c)] = float(-mean);
    }
    if (!any)
        return nullptr;
    // Captured by value, since the local vector is gone by the time the worker runs.
    return new processes::SampleWorker(this, [offsets](float* samples, int64_t count, int32_t channels) {
        const int32_t shifted = std::min<int32_t>(channels, int32_t(offsets.size()));
        for (int64_t k = 0; k < count; k += channels)
            for (int32_t c = 0; c < shifted; ++c)
                samples[k + c] += offsets[size_t(c)];
    });
}

bool PDCOffset::startUp()
{
    processes::registerProcessComponent("Remove DC Offset", [](CmObject*) -> CmObject* { return new PDCOffset; });
    return true;
}

void registerDCOffsetClasses()
{
    registerClass<PDCOffsetPrepare>(PAudioAnalyze::classRecord(), &createDefaultInstance<PDCOffsetPrepare>);
    registerClass<PDCOffset>(PAudioProcess::classRecord(), &createDefaultInstance<PDCOffset>);
    static FInitializer hook(&PDCOffset::startUp, "PDCOffset");
}

} // namespace lumetra
