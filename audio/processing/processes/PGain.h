#pragma once
// "Gain" multiplies a range by a factor set in dB and notes whether the result clips;
// "Silence" (PSilence.h) replaces a range by silence. PGainSetup is the Gain dialog's
// controls: the level in dB, the percentage and the clip text.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"

#include <atomic>
#include <string>

namespace lumetra {

class PGain : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PGain, PAudioProcess)
public:
    // Below this distance from 1 a factor changes nothing worth a run.
    static constexpr double kUnityTolerance = 1e-5;

    // Factor 1.0, then the settings of the "Gain" section.
    PGain();
    PGain(const PGain& other);
    CmObject* clone() const override { return new PGain(*this); }

    double getFactor() const { return factor_.load(std::memory_order_relaxed); }
    void setFactor(double factor) { factor_.store(factor, std::memory_order_relaxed); }
    // Set by a run or a preview whose result left [-1, 1]; the setup's clip text shows it.
    bool isClipDetected() const { return clipDetected_.load(std::memory_order_relaxed); }
    void clearClipDetected() { clipDetected_.store(false, std::memory_order_relaxed); }

    PAudioSetup* createSetup() override;
    // "Gain": the options and "Factor".
    void rememberSettings() override;
    // None for a factor of 1 unless a preview runs.
    PAudioWorker* createWorker() override;
    // "Gain": the options and the factor.
    virtual void loadSettings();

    // The process's form, then the factor as a double.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // The component "Gain" and the section's defaults.
    static bool startUp();

private:
    std::atomic<double> factor_{1.0};
    std::atomic<bool> clipDetected_{false};
};

// The Gain dialog's controls: "Gain" in dB (-50 to +20, the level box) and "Gain Slider" in
// hundredths of a dB (-5000 to 2000).
class PGainSetup : public PAudioSetup {
public:
    static constexpr double kMinimumDb = -50.0;
    static constexpr double kMaximumDb = 20.0;

    explicit PGainSetup(PGain* process);
    std::vector<std::string> getControlNames() const override { return {"Gain", "Gain Slider"}; }
    bool hasControl(std::string_view name) const override { return name == "Gain" || name == "Gain Slider"; }
    double getValue(std::string_view name) const override;
    // The level box sets the factor and the slider; the slider sets the box to whole dB.
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    int32_t valueTest() override;
    int32_t getWidth() const override { return 200; }

    // "(%.1f%%)" of the factor.
    std::string getPercentText() const;
    // "Clip Detected" after a run or preview that clipped, else "No Clip Detected".
    std::string getClipText() const;

private:
    PGain* process_; // the dialog's work, alive while the setup is
    double dB_ = 0.0;
    int32_t slider_ = 0;
};

} // namespace lumetra
