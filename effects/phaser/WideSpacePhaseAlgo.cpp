/*
 * Runs two phaser engines side by side and adds the panned output of the second to that of the
 * main one. SetParameter and SetTempo turn table values and host tempo into engine and pan rates,
 * from the free rate or from the sync length depending on syncOn_. processAlgorithm then works
 * with those settings and the buffers made in the constructor.
 */
#include "effects/phaser/WideSpacePhaseAlgo.h"

#include <algorithm>

#include "effects/phaser/SorvaneDelayOpcodes.h"

namespace phaser {

WideSpacePhaseAlgo::WideSpacePhaseAlgo(int inputs, double sampleRate, int outputs, int blockSize)
    : SorvaneDelayAlgo(inputs, sampleRate, outputs, blockSize),
      second_(std::make_unique<Phaser_Qmt>(1, static_cast<int>(sampleRate), 1, getMaxFrames())),
      autoPan_(std::make_unique<AutoPan>()) {
    // All work buffers hold getMaxFrames() frames, so a block passed to processAlgorithm must not
    // be longer.
    for (auto& buffer : side_) buffer = std::make_unique<float[]>(getMaxFrames());
    panFactors_ = std::make_unique<float[]>(getMaxFrames());
    second_->SetMix(1.0f);
    for (Phaser_Qmt* engine : {engine_.get(), second_.get()}) {
        engine->SetLF(0.5f);
        engine->SetHF(0.5f);
    }
    InitAutoPan(*autoPan_, static_cast<float>(sampleRate));
    AutoPan_SetFreq(*autoPan_, 0.2f);
}

WideSpacePhaseAlgo::~WideSpacePhaseAlgo() = default;

// At a rate of 1 Hz the main engine gets 0.2, the second engine 0.05 and the pan 0.2.
void WideSpacePhaseAlgo::setFreeRates(float rate) {
    engine_->SetDelayMod(0.2f * rate);
    second_->SetDelayMod(0.05f * rate);
    AutoPan_SetFreq(*autoPan_, 0.2f * rate);
}

void WideSpacePhaseAlgo::setSyncedRates() {
    // A sync length of 0 (possible only from a foreign chunk) has no rate.
    if (!(syncLength_ > 0.0f)) return;
    // Quarter notes per second divided by the length in quarter notes gives cycles per second. At
    // 120 bpm and a length of 4 that is 2 / 4 = 0.5 Hz, so d is 0.1, the second engine gets 0.005
    // and the pan 0.02.
    const float d = 0.2f * (beatsPerSecond_ / syncLength_);
    engine_->SetDelayMod(d);
    second_->SetDelayMod(0.05f * d);
    AutoPan_SetFreq(*autoPan_, 0.2f * d);
}

// Handles only the entries marked as modified. The switch comes before rate and sync length,
// because their blocks test syncOn_ and must see its new state.
void WideSpacePhaseAlgo::SetParameter(COpcodesBasis* table) {
    if (!table || table->getModifiedCount() < 1) return;
    if (table->isParamModified(kMix)) {
        mix_ = table->getParamValue(kMix);
        engine_->SetMix(0.01f * mix_);
        // The second engine is either fully wet or off; the mix amount itself goes to the main
        // engine alone.
        second_->SetMix(mix_ < 0.01f ? 0.0f : 1.0f);
    }
    if (table->isParamModified(kOutput)) {
        outputFactor_ = 0.01f * table->getParamValue(kOutput);
        engine_->SetOutputGain(outputFactor_);
        second_->SetOutputGain(outputFactor_);
    }
    if (table->isParamModified(kSwitch)) {
        syncOn_ = table->getParamValue(kSwitch) == 1.0f;
        if (syncOn_) {
            syncLength_ = table->showParamValue(kSyncLength);
            setSyncedRates();
        } else {
            setFreeRates(table->showParamValue(kRate));
        }
    }
    if (table->isParamModified(kFeedback)) {
        const float f = 0.01f * table->getParamValue(kFeedback);
        engine_->SetFeedback(f);
        second_->SetFeedback(f);
    }
    if (table->isParamModified(kRate)) {
        const float rate = table->getParamValue(kRate);
        // A rate changed while synced is not lost: the switch block reads it from the table when
        // sync goes off.
        if (!syncOn_) setFreeRates(rate);
    }
    if (table->isParamModified(kStereo)) engine_->SetStereoBasis(0.01f * table->getParamValue(kStereo));
    if (table->isParamModified(kSyncLength)) {
        syncLength_ = table->getParamValue(kSyncLength);
        if (syncOn_) setSyncedRates();
    }
}

// A negative tempo is ignored. The tempo is kept even while free, so turning sync on later uses
// the latest one. A tempo of 0 makes the synced rates 0, which stops the pan and leads
// processAlgorithm into its second branch.
void WideSpacePhaseAlgo::SetTempo(double bpm) {
    if (bpm < 0) return;
    const float bps = static_cast<float>(bpm * 0.016666666);
    if (bps == beatsPerSecond_) return;
    beatsPerSecond_ = bps;
    if (syncOn_) setSyncedRates();
}

int WideSpacePhaseAlgo::OnStartProcessing() {
    engine_->Restart();
    second_->Restart();
    AutoPan_lfoInit(*autoPan_);
    return 0;
}

void WideSpacePhaseAlgo::processAlgorithm(float** inputs, float** outputs, int frames) {
    // The second engine reads the first input before the main engine writes the outputs,
    // so a host that processes in place gives it the dry signal too.
    float* side[2] = {side_[0].get(), side_[1].get()};
    if (autoPan_->frequency != 0.0f) {
        // The pan's factors are worked out in the engines' loops.
        float* factors = panFactors_.get();
        Phaser_Qmt::ProcessTogether(*engine_, inputs, outputs, accumulate_, *second_, side[0], frames, autoPan_.get(),
                                    factors);
        // Pans in place: side[0] is both the mono source and the left result.
        ProcessAutoPanWith(factors, side[0], side, frames);
    } else {
        Phaser_Qmt::ProcessTogether(*engine_, inputs, outputs, accumulate_, *second_, side[0], frames);
        ProcessAutoPan(*autoPan_, side[0], side, frames);
    }
    // mix_ is in percent and outputFactor_ a factor, so the same limit means 0.005% for one and
    // 0.5% for the other. Below either, the second engine adds nothing.
    if (mix_ > 0.005f && outputFactor_ > 0.005f) {
        // With a single output only the left side of the pan is added.
        const int channels = std::min(numOutputs, 2);
        for (int c = 0; c < channels; ++c) {
            float* out = outputs[c];
            const float* s = side[c];
            for (int i = 0; i < frames; ++i) out[i] += s[i];
        }
    }
}

}  // namespace phaser
