#pragma once
// "Simple Echo" adds one delayed copy of the range to itself: out[t] = r x[t] +
// (1 - r) x[t - D], with the audio before the range counting as silence.
// PEchoSetup is its dialog's controls.

#include "audio/processing/PAudioSetup.h"
#include "audio/processing/processes/PNormalize.h"

#include <atomic>

namespace lumetra {

class PEchoWorker;

class PEcho : public PAProcessWithNormalize {
    LUMETRA_DECLARE_CLASS(PEcho, PAProcessWithNormalize)
public:
    static constexpr int32_t kMinimumTime = 1;
    static constexpr int32_t kMaximumTime = 10000;

    // 500 ms, relation 0.5, then the "Simple Echo" section's entries.
    PEcho();
    PEcho(const PEcho& other);
    CmObject* clone() const override { return new PEcho(*this); }

    int32_t getEchoTime() const { return echoTime_; }
    void setEchoTime(int32_t ms) { echoTime_ = ms; }
    double getRelation() const { return relation_.load(std::memory_order_relaxed); }
    // A running preview follows at its next block.
    void setRelation(double relation) { relation_.store(relation, std::memory_order_relaxed); }

    // The delay in frames at the rate: the echo time truncated to whole frames,
    // at least 1.
    static int32_t delayFrames(int32_t ms, double rate);
    // The largest multiple of the delay up to the default block size, or the
    // delay itself.
    static int32_t blockSizeFor(int32_t delay);

    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    PAudioWorker* createWorker() override;

    // The normalize part, then echo time int32 and relation f64.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    static bool startUp();

private:
    int32_t echoTime_ = 500;
    std::atomic<double> relation_{0.5};
};

// "Echo length" (ms, 1 to 10000) and "Effect mix (%)" (the relation as 0 to
// 100).
class PEchoSetup : public PAudioSetup {
public:
    explicit PEchoSetup(PEcho* process);
    std::vector<std::string> getControlNames() const override { return {"Echo length", "Effect mix (%)"}; }
    bool hasControl(std::string_view name) const override { return name == "Echo length" || name == "Effect mix (%)"; }
    double getValue(std::string_view name) const override;
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    int32_t valueTest() override;

private:
    PEcho* process_;
    int32_t time_;
};

} // namespace lumetra
