#pragma once
// The phaser's engine: one, two-in-one or two channels of a feedback phaser with smoothed
// wet, dry and output gains and a stereo-width stage.

#include <memory>

#include "effects/framework/vdr_std/SmoothParameter.h"
#include "effects/phaser/AutoPan.h"
#include "effects/phaser/PhaserCore.h"

namespace phaser {

class PseudoStereo;

class Phaser_Qmt {
public:
    static constexpr float EPSILON = 1e-30f;
    static constexpr float kLoopGate = 1.6666667e-5f;  // 1/60000

    // All buffers are made here; processing allocates nothing.
    Phaser_Qmt(int inputs, int sampleRate, int outputs, int blockSize);
    ~Phaser_Qmt();
    Phaser_Qmt(const Phaser_Qmt&) = delete;
    Phaser_Qmt& operator=(const Phaser_Qmt&) = delete;

    void SetFeedback(float f);  // loop gain 0.75 f, at most 0.9
    void SetMix(float m);       // wet m, dry 1 - m
    void SetOutputGain(float g);
    void SetStereoBasis(float s);  // stereo width 2 s
    void SetDelayMod(float r);     // LFO rate of both cores from 0.25 r
    void SetLF(float v);
    void SetHF(float v);
    // Clears the feedback loops; the cores run on.
    void Reset();
    // Plays on as a new engine with the same settings would: the loops, the sweeps and the
    // all-pass chains start again, and the gains ramp up from silence to their values again.
    void Restart();
    // accumulate 1 adds into the outputs, 0 replaces them.
    void ProcessSamples(float* const* inputs, float* const* outputs, int n, int accumulate);
    // A stereo engine and a one-channel one (one input, one output) on the same input, their
    // three independent feedback loops run side by side in the lanes of one register, one
    // frame's chain through them all at once. Each gives exactly what its own ProcessSamples
    // gives (the one-channel engine replacing monoOutput), and both read a stretch of input
    // before the stereo engine writes its outputs there, so a host that processes in place
    // gives both the dry signal. Engines of other forms run one after the other, the
    // one-channel engine first.
    // With `pan` (a panning one), the factors of its next n frames go to panFactors on the way
    // (AutoPan_Factors), where the loops leave the processor room for them.
    static void ProcessTogether(Phaser_Qmt& stereo, float* const* inputs, float* const* outputs, int accumulate,
                                Phaser_Qmt& mono, float* monoOutput, int n, AutoPan* pan = nullptr,
                                float* panFactors = nullptr);

    int sampleRate() const { return sampleRate_; }
    float feedback() const { return feedback_; }
    const PhaserCore& leftCore() const { return left_; }
    const PseudoStereo& widthStage() const { return *width_; }

private:
    using Form = void (Phaser_Qmt::*)(float* const*, int);
    void ProcessMono(float* const* inputs, int n);
    void ProcessMonoStereo(float* const* inputs, int n);
    void ProcessStereo(float* const* inputs, int n);
    float loop(PhaserCore& core, float memory);
    // Frame i of ProcessMono and of ProcessStereo.
    void monoFrame(const float* in, int i);
    void stereoFrame(const float* inL, const float* inR, int i);
    // Frames [0, n) of a stereo engine and a one-channel one: the first one loop at a time, the
    // rest with the three feedback loops in the lanes of one register (each lane exactly the
    // operations of its own loop).
    static void threeLoops(Phaser_Qmt& stereo, Phaser_Qmt& mono, const float* inL, const float* inR, int n,
                           AutoPan* pan, float* panFactors);
    void outputStage(float* const* outputs, int channels, int n, int accumulate);
    // The width stage over the frames whose wet gain was above 0.01 (widened_), run by run:
    // judged frame by frame, so a ramping wet gain widens the same frames however the host
    // cuts its blocks.
    void widenWetFrames(int n);
    // After each block: a core whose filters or loop hold a NaN or an infinity would keep it
    // for ever, so it starts again from silence (its sweep runs on).
    void restartNonFinite();

    int sampleRate_;
    float feedback_ = 0.0f;
    int blockSize_;
    vdr_std::SmoothParameter<float> wet_{0.005f};
    vdr_std::SmoothParameter<float> dry_{0.005f};
    vdr_std::SmoothParameter<float> outputGain_{0.005f};
    PhaserCore left_, right_;
    float memoryL_ = 0.0f, memoryR_ = 0.0f;
    std::unique_ptr<float[]> work_[2];
    std::unique_ptr<bool[]> widened_;
    std::unique_ptr<PseudoStereo> width_;
    Form form_ = nullptr;
    int channels_ = 0;  // work channels the form produces
    int outputs_ = 0;
};

}  // namespace phaser
