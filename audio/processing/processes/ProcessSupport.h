#pragma once
// What the simple processes share: their component registration in "Audio Process", their
// settings sections, the dB levels their setups show and a worker over a per-sample function.

#include "audio/processing/PAudioWork.h"

#include <cstdint>
#include <functional>

namespace lumetra {

class CmObject;
class FDefaults;

namespace processes {

inline constexpr const char* kCategory = "Audio Process";
inline constexpr int32_t kComponentFlags = 0x7FFFFFFF;

// The component of the name in "Audio Process", made by the factory.
void registerProcessComponent(const char* name, CmObject* (*factory)(CmObject* context));
// The settings section of the name, created when missing.
FDefaults* section(const char* name);

// A level in dB as a linear gain (10^(dB/20)) and back.
double gainOfDb(double dB);
double dbOfGain(double gain);
// "(%.1f%%)" of 100 x the level narrowed to single precision.
void percentText(double level, char* text, int32_t size);

// A worker that applies a function to every sample of each block (channel by channel).
class SampleWorker : public PAudioWorker {
public:
    using Apply = std::function<void(float* samples, int64_t count, int32_t channels)>;
    SampleWorker(PAudioWork* owner, Apply apply) : PAudioWorker(owner), apply_(std::move(apply)) {}
    int32_t processBlock(float* samples, int32_t frames) override
    {
        apply_(samples, int64_t(frames) * channels_, channels_);
        return kGoOn;
    }

private:
    Apply apply_;
};

} // namespace processes
} // namespace lumetra
