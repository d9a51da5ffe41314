#pragma once
// The "Acoustic Stamp" dialog's controls: the impulse shown (loaded from a
// file, at most 12 seconds), its channel, the envelope (first reflections and
// their length, after hall, reverb length, in percent), the three band gains,
// the gain in dB with its slider in tenths and the display's zoom; the two
// length read-outs in milliseconds. The window face is PConvolutionView
// (audio/processing/views).
//
// Every change goes into the process at once and restarts a running preview.

#include "audio/processing/PAudioSetup.h"
#include "audio/processing/signal/PConvolution.h"

#include <cstdint>
#include <string>

namespace lumetra {

class FNPath;
class PAudioClip;

class PConvolutionSetup : public PAudioSetup {
public:
    static constexpr double kMinimumDb = -60.0;
    static constexpr double kMaximumDb = 10.0;

    // The process's values, then its impulse path loaded into the display.
    explicit PConvolutionSetup(PConvolution* process);
    ~PConvolutionSetup() override;
    PConvolutionSetup(const PConvolutionSetup&) = delete;
    PConvolutionSetup& operator=(const PConvolutionSetup&) = delete;

    std::vector<std::string> getControlNames() const override;
    bool hasControl(std::string_view name) const override;
    double getValue(std::string_view name) const override;
    // Limited to the control's range; the gain box and its slider follow each
    // other.
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    // The controls into the process, the display's impulse file with them.
    int32_t valueTest() override;
    int32_t getWidth() const override { return 435; }

    // First reflections, after hall and reverb length 100 %, first-reflection
    // length 5 %, 0 dB, the bands 100; the zoom and the channel stay.
    void reset();
    // Loads an impulse file into the display: false (nothing changes) when the
    // path is no audio clip, and after the note alert when it lasts more than 12
    // seconds. On success the process's impulse path is that file and its folder
    // is remembered ("Impulse Dir").
    bool loadImpulse(const FNPath& path);

    // The clip shown (not retained for the caller), or null.
    PAudioClip* getImpulseClip() const { return clip_; }
    bool canPlayImpulse() const { return clip_ != nullptr; }
    // The impulse's length in frames at the process's rate.
    int64_t getImpulseFrames() const { return impulseFrames_; }
    // "%d ms" of the reverb and first-reflection lengths.
    std::string getReverbLengthText() const { return readOut(reverbLength_); }
    std::string getFirstReflectionLengthText() const { return readOut(firstReflectionLength_); }
    // "Impulse: %s" with the file's name (empty without an impulse).
    std::string getImpulseLabel() const;
    // A two-channel impulse offers the channel menu; one channel shows "Middle".
    bool hasChannelMenu() const;
    std::string getUpperChannelLabel() const { return hasChannelMenu() ? "Left" : ""; }
    std::string getLowerChannelLabel() const { return hasChannelMenu() ? "Right" : ""; }
    std::string getMiddleLabel() const { return clip_ && !hasChannelMenu() ? "Middle" : ""; }
    PConvolution* getProcess() const { return process_; }

    // (int)((int)(P x 10 x percent) / R + 0.5) of the impulse's P frames at R Hz.
    static int32_t milliseconds(int64_t frames, double rate, double percent);

private:
    std::string readOut(double percent) const;
    void apply();

    PConvolution* process_;      // the dialog's work, alive while the setup is
    PAudioClip* clip_ = nullptr; // retained
    int64_t impulseFrames_ = 0;
    std::string impulseName_;
    double zoom_ = 1.0;
    double firstReflection_ = 100.0, firstReflectionLength_ = 5.0, afterHall_ = 100.0, reverbLength_ = 100.0;
    double dB_ = 0.0;
    int32_t slider_ = 0;
    int32_t low_ = 100, middle_ = 100, high_ = 100;
    int32_t channel_ = 0;
};

} // namespace lumetra
