#pragma once
// The phaser's algorithm: the main engine on all channels plus a slower, fully wet mono
// engine whose output a sine auto-pan moves between the two outputs. Follows the host tempo
// for the synced modulation.

#include <memory>

#include "effects/phaser/AutoPan.h"
#include "effects/phaser/SorvaneDelayAlgo.h"

namespace phaser {

class WideSpacePhaseAlgo : public SorvaneDelayAlgo {
public:
    WideSpacePhaseAlgo(int inputs, double sampleRate, int outputs, int blockSize);
    ~WideSpacePhaseAlgo() override;

    void processAlgorithm(float** inputs, float** outputs, int frames) override;
    void SetParameter(COpcodesBasis* table) override;
    void SetTempo(double bpm) override;
    // A resume plays as a fresh algorithm with the same settings: both engines and the
    // auto-pan start again.
    int OnStartProcessing() override;

    Phaser_Qmt& secondEngine() { return *second_; }
    const AutoPan& autoPan() const { return *autoPan_; }
    float beatsPerSecond() const { return beatsPerSecond_; }
    bool syncOn() const { return syncOn_; }
    float syncLength() const { return syncLength_; }

private:
    // Main engine 0.2 f; second engine and auto-pan 0.05 f and 0.2 f (free) or 0.01 f and
    // 0.04 f (synced), with f the modulation frequency in Hz.
    void setFreeRates(float rate);
    void setSyncedRates();

    float syncLength_ = 1.0f;
    float mix_ = 50.0f;
    float outputFactor_ = 1.0f;
    std::unique_ptr<float[]> side_[2];
    std::unique_ptr<float[]> panFactors_;
    float beatsPerSecond_ = 1.0f;
    bool syncOn_ = false;
    std::unique_ptr<Phaser_Qmt> second_;
    std::unique_ptr<AutoPan> autoPan_;
};

}  // namespace phaser
