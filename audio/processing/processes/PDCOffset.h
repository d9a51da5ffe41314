#pragma once
// "Remove DC Offset" subtracts each channel's mean from the range; its prepare analysis
// ("Compute DC Offset") sums the samples per channel first. No setup, so no dialog.

#include "audio/processing/PAudioProcess.h"

#include <vector>

namespace lumetra {

class PDCOffsetPrepare : public PAudioAnalyze {
    LUMETRA_DECLARE_CLASS(PDCOffsetPrepare, PAudioAnalyze)
public:
    explicit PDCOffsetPrepare(int16_t channels = 0);
    PDCOffsetPrepare(const PDCOffsetPrepare& other) = default;
    CmObject* clone() const override { return new PDCOffsetPrepare(*this); }

    // Adds every sample of a channel below the channel count to that channel's sum.
    PAudioWorker* createWorker() override;
    int16_t getChannelCount() const { return int16_t(sums_.size()); }
    double getSum(int32_t channel) const { return size_t(channel) < sums_.size() ? sums_[size_t(channel)] : 0.0; }

private:
    std::vector<double> sums_;
};

class PDCOffset : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PDCOffset, PAudioProcess)
public:
    // A channel's mean must be further than this from 0 for a run to change anything.
    static constexpr double kMinimumOffset = 1.6e-05;

    PDCOffset();
    PDCOffset(const PDCOffset& other) = default;
    CmObject* clone() const override { return new PDCOffset(*this); }

    PAudioAnalyze* createPrepare() override;
    // None when no channel's mean is far enough from 0.
    PAudioWorker* createWorker() override;

    static bool startUp();
};

} // namespace lumetra
