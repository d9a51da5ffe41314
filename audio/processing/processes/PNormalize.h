#pragma once
// "Normalize" scales a range so that its largest absolute sample becomes the chosen level;
// its prepare analysis ("Find Maximum") finds the peak first. PAProcessWithNormalize is the
// base of processes that may normalize their range before and after their own run.
// PNormalizeSetup is Normalize's dialog controls.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"

#include <atomic>
#include <string>

namespace lumetra {

class PNormalizePrepare : public PAudioAnalyze {
    LUMETRA_DECLARE_CLASS(PNormalizePrepare, PAudioAnalyze)
public:
    PNormalizePrepare();
    PNormalizePrepare(const PNormalizePrepare& other) = default;
    CmObject* clone() const override { return new PNormalizePrepare(*this); }

    // Resets the maximum and answers a worker that raises it to every |sample|.
    PAudioWorker* createWorker() override;
    float getMaximum() const { return maximum_; }

private:
    float maximum_ = 0.0f;
};

class PNormalize : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PNormalize, PAudioProcess)
public:
    // Level 1.0, then "Maximum Level" of the "Normalize" section.
    PNormalize();
    PNormalize(const PNormalize& other);
    CmObject* clone() const override { return new PNormalize(*this); }

    double getMaximumLevel() const { return level_.load(std::memory_order_relaxed); }
    void setMaximumLevel(double level) { level_.store(level, std::memory_order_relaxed); }

    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    // None for a silent range or one already at the level.
    PAudioWorker* createWorker() override;
    PAudioAnalyze* createPrepare() override { return new PNormalizePrepare; }

    // The process's form, then the maximum level as a double.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    static bool startUp();

private:
    std::atomic<double> level_{1.0};
};

class PAProcessWithNormalize : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PAProcessWithNormalize, PAudioProcess)
public:
    PAProcessWithNormalize() = default;
    PAProcessWithNormalize(const PAProcessWithNormalize& other) = default;
    CmObject* clone() const override { return new PAProcessWithNormalize(*this); }

    bool normalizesBefore() const { return before_; }
    bool normalizesAfter() const { return after_; }
    void setNormalizeBefore(bool on, double level) { before_ = on, levelBefore_ = level; }
    void setNormalizeAfter(bool on, double level) { after_ = on, levelAfter_ = level; }
    double getLevelBefore() const { return levelBefore_; }
    double getLevelAfter() const { return levelAfter_; }

    void rememberSettings() override {}
    // A normalize of the range before (its answer ignored), the own run, and a normalize of
    // the result after it succeeded.
    bool process(FPath* parentFolder) override;

    // The process's form, before and after (16 bits each), then the two levels as doubles.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

private:
    bool before_ = false;
    bool after_ = false;
    double levelBefore_ = 1.0;
    double levelAfter_ = 1.0;
};

// Normalize's controls: "Maximum" in dB (-50 to 0, the level box) and "Maximum Slider" in
// hundredths of a dB (-5000 to 0).
class PNormalizeSetup : public PAudioSetup {
public:
    static constexpr double kMinimumDb = -50.0;
    static constexpr double kMaximumDb = 0.0;

    explicit PNormalizeSetup(PNormalize* process);
    std::vector<std::string> getControlNames() const override { return {"Maximum", "Maximum Slider"}; }
    bool hasControl(std::string_view name) const override { return name == "Maximum" || name == "Maximum Slider"; }
    double getValue(std::string_view name) const override;
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    int32_t valueTest() override;
    int32_t getWidth() const override { return 230; }
    // "(%.1f%%)" of the level.
    std::string getPercentText() const;

private:
    PNormalize* process_;
    double dB_ = 0.0;
    int32_t slider_ = 0;
};

} // namespace lumetra
