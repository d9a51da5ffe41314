#pragma once
// The overdrive's algorithm: takes parameter changes from the table and hands the audio to
// the core, in pieces no longer than the block size it was built for.

#include <memory>

#include "effects/framework/vdr_std/CProcessSamplesBasis.h"

class COpcodesBasis;

namespace overdrive {

class Overdrive_Qmt;

class OverdriveAlgo : public vdr_std::CLimitSamples<float> {
public:
    // numOutputs 0 means as many as inputs.
    OverdriveAlgo(int numInputs, int sampleRate, int numOutputs, int maxFrames);
    ~OverdriveAlgo() override;

    using vdr_std::CLimitSamples<float>::processSamples;

    virtual int getGroupDelay() { return 0; }
    // The host starts processing (a resume): the core plays on as a fresh one would, with no
    // tail or filter state of what it played before.
    virtual int onStartProcessing();
    virtual int onStopProcessing() { return 0; }
    virtual int SetbBypass(int) { return 0; }
    // accumulate 1 adds into the outputs, 0 replaces them.
    virtual void processSamples(float** inputs, float** outputs, int frames, int accumulate);
    void processAlgorithm(float** inputs, float** outputs, int frames) override;

    // Every changed value of the table (the read clears its mark) goes to the core.
    void setParameter(COpcodesBasis* table);
    void getParameter(COpcodesBasis*) {}

    Overdrive_Qmt& core() { return *core_; }
    double sampleRate() const { return sampleRate_; }

    // Silence in counts as silence only once the filters' tail stayed below this level for
    // this many frames (about 93 ms at 44.1 kHz, longer than the slowest swing of the tone
    // filters); until then the tail plays on. The level is -120 dBFS, far below one step of
    // 16 bits, so ending the tail there changes no sample of a 16-bit file.
    static constexpr float kSettledLevel = 1e-6f;
    static constexpr int kSettledFrames = 4096;
    bool settled() const { return settled_; }

private:
    double sampleRate_;
    int accumulate_ = 0;
    std::unique_ptr<Overdrive_Qmt> core_;
    std::unique_ptr<float[]> tail_[2]; // the tail's output, maxFrames each
    bool settled_ = true;              // fresh filters are at rest
    int quietFrames_ = 0;
};

}  // namespace overdrive
