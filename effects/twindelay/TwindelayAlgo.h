#pragma once
// The twin-tap delay's algorithm: maps the parameter table onto the engine and turns synced
// note lengths into seconds with the host tempo.

#include "effects/shared/SorvaneBasis.h"
#include "effects/twindelay/Twindelay_Qmt.h"

namespace twindelay {

// This bundle's algorithm base: owns the engine, starting with the shortest times, fully wet
// and at the highest feedback until the table says otherwise.
class SorvaneDelayAlgo : public sorvane::SorvaneAlgoBasis<Twindelay_Qmt> {
public:
    SorvaneDelayAlgo(int inputs, double sampleRate, int outputs, int blockSize)
        : sorvane::SorvaneAlgoBasis<Twindelay_Qmt>(inputs, sampleRate, outputs, blockSize) {
        engine_->SetTime1(0.001f);
        engine_->SetTime2(0.001f);
        engine_->SetMix(1.0f);
        engine_->SetFeedback(0.9f);
    }
};

class TwindelayAlgo : public SorvaneDelayAlgo {
public:
    TwindelayAlgo(int inputs, double sampleRate, int outputs, int blockSize)
        : SorvaneDelayAlgo(inputs, sampleRate, outputs, blockSize) {}

    void SetParameter(COpcodesBasis* table) override;
    void SetTempo(double bpm) override;

    float beatsPerSecond() const { return beatsPerSecond_; }
    bool sync1On() const { return sync1On_; }
    bool sync2On() const { return sync2On_; }

private:
    float syncLength1_ = 1.0f;
    float syncLength2_ = 1.0f;
    float mix_ = 50.0f;
    bool sync1On_ = false;
    bool sync2On_ = false;
    float beatsPerSecond_ = 1.0f;
};

}  // namespace twindelay
