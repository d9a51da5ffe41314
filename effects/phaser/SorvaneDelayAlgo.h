#pragma once
// The phaser bundle's algorithm base: owns the main engine and adapts it to the limiter.
// Named "Delay" though a phaser: both bundles are built from one source pattern and keep its names.

#include "effects/phaser/Phaser_Qmt.h"
#include "effects/shared/SorvaneBasis.h"

namespace phaser {

class SorvaneDelayAlgo : public sorvane::SorvaneAlgoBasis<Phaser_Qmt> {
public:
    // The main engine runs fully wet at the highest feedback until the table says otherwise.
    SorvaneDelayAlgo(int inputs, double sampleRate, int outputs, int blockSize)
        : sorvane::SorvaneAlgoBasis<Phaser_Qmt>(inputs, sampleRate, outputs, blockSize) {
        engine_->SetMix(1.0f);
        engine_->SetFeedback(0.9f);
    }
};

}  // namespace phaser
