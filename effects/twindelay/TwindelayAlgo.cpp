#include "effects/twindelay/TwindelayAlgo.h"

#include "effects/twindelay/SorvaneDelayOpcodes.h"

namespace twindelay {

void TwindelayAlgo::SetParameter(COpcodesBasis* table) {
    if (!table || table->getModifiedCount() < 1) return;
    Twindelay_Qmt& engine = *engine_;
    auto changed = [table](int i) { return table->isParamModified(i); };
    if (changed(kMix)) {
        mix_ = table->getParamValue(kMix);
        engine.SetMix(0.01f * mix_);
    }
    if (changed(kFeedback)) engine.SetFeedback(0.01f * table->getParamValue(kFeedback));
    if (changed(kPan1)) engine.SetPan1(0.005f * table->getParamValue(kPan1) + 0.5f);
    if (changed(kPan2)) engine.SetPan2(0.005f * table->getParamValue(kPan2) + 0.5f);
    if (changed(kSwitch1)) {
        sync1On_ = table->getParamValue(kSwitch1) == 1.0f;
        if (sync1On_) {
            syncLength1_ = table->showParamValue(kSyncLength1);
            engine.SetTime1(syncLength1_ / beatsPerSecond_);
        } else {
            engine.SetTime1(0.001f * table->showParamValue(kTime1));
        }
    }
    if (changed(kSwitch2)) {
        sync2On_ = table->getParamValue(kSwitch2) == 1.0f;
        if (sync2On_) {
            syncLength2_ = table->showParamValue(kSyncLength2);
            engine.SetTime2(syncLength2_ / beatsPerSecond_);
        } else {
            engine.SetTime2(0.001f * table->showParamValue(kTime2));
        }
    }
    if (changed(kTime1)) {
        const float ms = table->getParamValue(kTime1);
        if (!sync1On_) engine.SetTime1(0.001f * ms);
    }
    if (changed(kTime2)) {
        const float ms = table->getParamValue(kTime2);
        if (!sync2On_) engine.SetTime2(0.001f * ms);
    }
    if (changed(kSyncLength1)) {
        syncLength1_ = table->getParamValue(kSyncLength1);
        engine.SetTime1(sync1On_ ? syncLength1_ / beatsPerSecond_ : 0.001f * table->showParamValue(kTime1));
    }
    if (changed(kSyncLength2)) {
        syncLength2_ = table->getParamValue(kSyncLength2);
        engine.SetTime2(sync2On_ ? syncLength2_ / beatsPerSecond_ : 0.001f * table->showParamValue(kTime2));
    }
}

void TwindelayAlgo::SetTempo(double bpm) {
    if (bpm < 0) return;
    const float bps = static_cast<float>(bpm * 0.016666666);
    if (bps == beatsPerSecond_) return;
    beatsPerSecond_ = bps;
    if (sync1On_) engine_->SetTime1(syncLength1_ / bps);
    if (sync2On_) engine_->SetTime2(syncLength2_ / bps);
}

}  // namespace twindelay
