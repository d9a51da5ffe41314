#pragma once
// The overdrive's core: input gain, a biased clipping stage, a DC blocker, the three-band
// tone stack, up to two further clipping stages with the style's sections between them, an
// optional speaker filter and the output gain.

#include <memory>

namespace overdrive {

class SoftClip_Qmt;
class DC_Compensate;
class Lowpass;
class Highpass;
class Bandpass;

class Overdrive_Qmt {
public:
    static constexpr float kBias = 0.053f;

    // Every buffer and section is made here; processing allocates nothing.
    Overdrive_Qmt(int numInputs, int numOutputs, int sampleRate, int maxFrames);
    ~Overdrive_Qmt();
    Overdrive_Qmt(const Overdrive_Qmt&) = delete;
    Overdrive_Qmt& operator=(const Overdrive_Qmt&) = delete;

    void SetInput(float dB);
    void SetOutput(float dB);
    // 0..100 % is 0..18 dB into each clipping stage; it ramps, except before the first block,
    // when a fresh core takes its values at once.
    void SetDrive(float percent);
    void SetBass(float dB);
    void SetMid(float dB);
    void SetHi(float dB);
    void SetSpeaker(float value);
    void SetStyle(float value);  // truncated and held within 0..5

    // Back to the state of a fresh core with these values: the filters and the DC blocker at
    // rest, the drive on its target; the next block starts as the first one does.
    void Reset();
    // accumulate 1 adds into the outputs, 0 replaces them. frames never exceed maxFrames.
    void ProcessSamples(float** inputs, float** outputs, int frames, int accumulate);
    void ProcessTubes(float** in, float** out, int frames);

    int sampleRate() const { return sampleRate_; }
    int style() const { return style_; }
    int speaker() const { return speaker_; }
    int numChannels() const { return numChannels_; }
    float inputGain() const { return inputGain_; }
    float outputGain() const { return outputGain_; }
    bool hasRoutine() const { return routine_ != kNone; }

private:
    enum Routine { kNone, kMono, kMonoToStereo, kStereo };

    // The input gain and the tubes' stages from in to out, then the speaker's sections when
    // withSpeaker.
    void runStages(float** in, float** out, int frames, float inputGain, bool withSpeaker);

    int sampleRate_;
    int speaker_ = 0;
    int style_ = 0;
    int numChannels_;
    int maxFrames_;
    std::unique_ptr<float[]> work_[2];
    float inputGain_ = 1.0f;
    float outputGain_ = 1.0f;
    std::unique_ptr<SoftClip_Qmt> clip1_, clip2_, clip3_;
    std::unique_ptr<Lowpass> bassShelf_;
    std::unique_ptr<Bandpass> midPeak_;
    std::unique_ptr<Highpass> trebleShelf_;
    std::unique_ptr<Lowpass> shelf500_, shelf400_;
    std::unique_ptr<Bandpass> peak120_, peak500_, peak1069_;
    std::unique_ptr<Highpass> speakerA_, speakerB_;
    std::unique_ptr<DC_Compensate> dcBlocker_;
    Routine routine_ = kNone;
    // No block processed yet: the first one starts with the DC blocker at rest on the bias
    // that the first clipping stage gives for silence, so a fresh core plays no bias transient.
    bool fresh_ = true;
};

}  // namespace overdrive
