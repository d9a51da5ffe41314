#pragma once
// "Time Stretch": changes the length of a range without changing its pitch, through the time
// and pitch library (PQuoravelLibrary.h). No worker: render feeds the library blocks of 8192
// planar frames and writes what it delivers, so the result is as long as the library makes
// it and replaces the range. PQuoravelTimeSetup is its dialog's model: the factor as a
// percentage, slider, output length in samples, seconds, tempo or a time range, all coupled.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace lumetra {

class PQuoravelTimeProcess : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PQuoravelTimeProcess, PAudioProcess)
public:
    static constexpr int32_t kBlockFrames = 8192;
    // The mode word: 5 plain, 6 the drum code whatever the algorithm, 7 "Qv - Drum" chosen.
    static constexpr int32_t kModePlain = 5;
    static constexpr int32_t kModeDrum = 6;
    static constexpr int32_t kModeDrumChosen = 7;

    PQuoravelTimeProcess();
    PQuoravelTimeProcess(const PQuoravelTimeProcess& other);
    CmObject* clone() const override { return new PQuoravelTimeProcess(*this); }

    // Written by the dialog on the main thread while a preview renders: render takes it
    // again before every block.
    float getFactor() const { return factor_.load(std::memory_order_relaxed); }
    void setFactor(float factor) { factor_.store(factor, std::memory_order_relaxed); }
    int32_t getAccuracy() const { return accuracy_; }
    void setAccuracy(int32_t accuracy) { accuracy_ = accuracy; }
    int32_t getAlgorithm() const { return algorithm_; }
    void setAlgorithm(int32_t algorithm) { algorithm_ = algorithm; }
    int32_t getEffect() const { return effect_; }
    void setEffect(int32_t effect) { effect_ = effect; }
    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }

    // The library's mode code for the algorithm and mode word.
    int32_t modeCode() const;
    // Accuracy and algorithm from the "Time Strech Tool" section's "Accuracy" and
    // "Quality" (0 each without them): the close-gaps command's settings.
    void applyToolPreferences();

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    bool beginProcessing() override;
    bool render(AudioAccessor& source, AudioAccessor* destination) override;

    static bool startUp();

private:
    std::atomic<float> factor_{1.2f};
    int32_t accuracy_ = 0;
    int32_t algorithm_ = 0;
    int32_t effect_ = 0;
    int32_t mode_ = kModePlain;
};

class PQuoravelTimeSetup : public PAudioSetup {
public:
    // The work's range is `inputFrames` long at `sampleRate`; `tempo` is the song's tempo
    // at the song position.
    PQuoravelTimeSetup(PQuoravelTimeProcess* process, int64_t inputFrames, double sampleRate, double tempo);

    std::vector<std::string> getControlNames() const override;
    bool hasControl(std::string_view name) const override;
    bool isEnabled(std::string_view name) const override;
    double getValue(std::string_view name) const override;
    void setValue(std::string_view name, double value) override;
    int32_t valueTest() override;

    // The lowest and highest value the control takes now.
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    // "Set to Locators Range" with the locators in seconds.
    void setToLocators(double left, double right);
    // The input frame's two lines.
    std::string getSamplesText() const;
    std::string getSecondsText() const;

private:
    void sync();
    void reRange();
    void setFactorBox(double percent);

    PQuoravelTimeProcess* process_;
    int64_t inputFrames_; // S
    float inputSeconds_;  // T
    float inputTempo_;    // B
    double box_ = 100.0;
    int32_t slider_ = 1000;
    bool effect_ = false;
    int32_t accuracy_ = 0;
    int32_t algorithm_ = 0;
    int64_t samples_ = 0;
    double seconds_ = 0.0;
    int32_t barTicks_ = 0;
    int32_t numerator_ = 4;
    int32_t denominator_ = 4;
    double outputTempo_ = 120.0;
    double rangeStart_ = 0.0;
    double rangeEnd_ = 0.0;
};

} // namespace lumetra
