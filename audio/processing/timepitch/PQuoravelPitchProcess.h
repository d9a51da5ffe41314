#pragma once
// "Pitch Shift": transposes a range by one interval, by up to 15 intervals mixed into one
// result (multi shift), or by an interval that follows a curve over the range (page 1). With
// time correction the time and pitch library keeps the length; without it the range is
// resampled, so that its length changes with the pitch.
//
// The curve may be replaced on the main thread while a preview renders: it is swapped
// whole under a lock, and render takes the current one once per block.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetra {

class MInterpolator;

class PQuoravelPitchProcess : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PQuoravelPitchProcess, PAudioProcess)
public:
    static constexpr int32_t kMaxVoices = 15;
    static constexpr int32_t kBlockFrames = 8192;
    static constexpr int32_t kCurveBlockFrames = 512;
    static constexpr int32_t kResampleBlockFrames = 4096;

    PQuoravelPitchProcess();
    PQuoravelPitchProcess(const PQuoravelPitchProcess& other);
    ~PQuoravelPitchProcess() override;
    CmObject* clone() const override { return new PQuoravelPitchProcess(*this); }

    // A voice's level in dB: 0 -> -80, 1..50 -> (v x 14) / 50 - 20, above -> ((v - 50) x 6)
    // / 50 - 6, in integer steps (a volume above 100 counts as 100); its gain is 10^(dB / 20).
    static int32_t levelDb(int32_t volume);
    static double levelGain(int32_t volume);
    // (2^(1/12))^(transpose + fineTune / 100).
    static double intervalRatio(int32_t transpose, int32_t fineTune);
    // The curve's shift in semitones at the value v: ((v / (ymax - ymin)) x 2 - 1) x range.
    static double curveSemitones(double v, double yMin, double yMax, int32_t range);

    int16_t getRoot() const { return root_; }
    void setRoot(int16_t root) { root_ = root; }
    int32_t getVoiceCount() const { return voiceCount_; }
    // 1 to 15; false otherwise.
    bool setVoiceCount(int32_t count);
    int32_t getTranspose(int32_t voice) const { return transposes_[size_t(voice)]; }
    int32_t getFineTune(int32_t voice) const { return fineTunes_[size_t(voice)]; }
    int32_t getVolume(int32_t voice) const { return volumes_[size_t(voice)]; }
    void setVoice(int32_t voice, int32_t transpose, int32_t fineTune, int32_t volume);
    int32_t getFormantMode() const { return formantMode_; }
    void setFormantMode(int32_t mode) { formantMode_ = mode; }
    int32_t getTimeCorrection() const { return timeCorrection_; }
    void setTimeCorrection(int32_t on) { timeCorrection_ = on; }
    int32_t getAccuracy() const { return accuracy_; }
    void setAccuracy(int32_t accuracy) { accuracy_ = accuracy; }
    int32_t getAlgorithm() const { return algorithm_; }
    void setAlgorithm(int32_t algorithm) { algorithm_ = algorithm; }
    int32_t getMultiShift() const { return multiShift_; }
    void setMultiShift(int32_t on) { multiShift_ = on; }
    int32_t getPage() const { return page_; }
    void setPage(int32_t page) { page_ = page; }
    int32_t getCurveRange() const { return curveRange_; }
    void setCurveRange(int32_t range) { curveRange_ = range; }
    // One reference for the caller.
    MInterpolator* getCurve() const;
    // Takes its own reference; the old curve is released once no run uses it.
    void setCurve(MInterpolator* curve);
    // Frames processed so far in a run, out of the range length (0 outside a run).
    int64_t getPosition() const { return position_.load(std::memory_order_relaxed); }
    int64_t getPositionMaximum() const { return positionMaximum_.load(std::memory_order_relaxed); }

    void requestCancel();
    // The settings section's new-voice values (0 without a section).
    static int32_t defaultTranspose();
    static int32_t defaultFineTune();
    static int32_t defaultVolume();

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // A PQuoravelPitchSetup: the dialog opens, and its window face holds the controls.
    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    bool beginProcessing() override;
    bool render(AudioAccessor& source, AudioAccessor* destination) override;
    // The resampling path: voice 0's interval by rate conversion.
    virtual bool renderWithoutTimeCorrection(AudioAccessor& source, AudioAccessor* destination);

    static bool startUp();

private:
    // The curve's pitch ratio at the run's position (x over the curve's x range).
    double curveRatio(int64_t done) const;

    int16_t root_ = 48;
    int32_t voiceCount_ = 1;
    std::array<int32_t, kMaxVoices> transposes_{};
    std::array<int32_t, kMaxVoices> fineTunes_{};
    std::array<int32_t, kMaxVoices> volumes_{};
    int32_t formantMode_ = 0;
    int32_t timeCorrection_ = 1;
    int32_t accuracy_ = 0;
    int32_t algorithm_ = 0;
    int32_t multiShift_ = 0;
    int32_t page_ = 0;
    int32_t curveRange_ = 16;
    mutable std::mutex curveLock_;
    MInterpolator* curve_ = nullptr; // one reference, replaced under curveLock_
    std::atomic<int64_t> position_{0};
    std::atomic<int64_t> positionMaximum_{100};
};

// The Pitch Shift dialog's setup. In a window its controls are the setup view's pages, which
// copy them into the process; the setup hands the dialog's "ValueTest" to the view that
// registered for it. Without a view (a scripted dialog, the command line) the named controls
// of the Transpose page set the selected voice, the first, and the shared switches directly.
class PQuoravelPitchSetup : public PAudioSetup {
public:
    using ValueTestHandler = int32_t (*)(void* face);

    explicit PQuoravelPitchSetup(PQuoravelPitchProcess* process) : process_(process) {}

    PQuoravelPitchProcess* getProcess() const { return process_; }
    // The face stays registered until it registers null.
    void setValueTestHandler(ValueTestHandler handler, void* face)
    {
        handler_ = handler;
        face_ = face;
    }

    // "Transpose" (semitones), "Fine Tune" (cents), "Volume", "Time Correction", "Formant
    // Mode" and "Accuracy"; the last two only with time correction on.
    std::vector<std::string> getControlNames() const override;
    bool hasControl(std::string_view name) const override;
    bool isEnabled(std::string_view name) const override;
    double getValue(std::string_view name) const override;
    // Limited to the control's range, whole numbers as the boxes take them.
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    int32_t valueTest() override { return handler_ ? handler_(face_) : 0; }

private:
    PQuoravelPitchProcess* process_ = nullptr; // the dialog's work, alive while the setup is
    ValueTestHandler handler_ = nullptr;
    void* face_ = nullptr;
};

} // namespace lumetra
