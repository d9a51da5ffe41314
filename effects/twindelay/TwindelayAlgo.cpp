/*
 * Carries changed table values into the engine, scaled to its units, and keeps each echo's delay
 * in step with the tempo. A synced echo lasts its length divided by the beats per second; a free
 * one takes its time in milliseconds. SetParameter and SetTempo share the stored switches, lengths
 * and tempo, so either can set a synced time by itself.
 */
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
    // Pans of -100, 0 and 100 become 0, 0.5 and 1.
    if (changed(kPan1)) engine.SetPan1(0.005f * table->getParamValue(kPan1) + 0.5f);
    if (changed(kPan2)) engine.SetPan2(0.005f * table->getParamValue(kPan2) + 0.5f);
    // The two echoes take the same steps on their own values.
    struct Echo {
        int switchIndex, timeIndex, lengthIndex;
        // References to the members, so writing through an Echo updates the state SetTempo uses
        // later.
        bool& on;
        float& length;
        void (Twindelay_Qmt::*setTime)(float);
    };
    const Echo echoes[2] = {
        {kSwitch1, kTime1, kSyncLength1, sync1On_, syncLength1_, &Twindelay_Qmt::SetTime1},
        {kSwitch2, kTime2, kSyncLength2, sync2On_, syncLength2_, &Twindelay_Qmt::SetTime2}};
    auto freeTime = [&](const Echo& e) { return 0.001f * table->showParamValue(e.timeIndex); };
    // Switches go first, because the two passes below decide by the new state of on.
    for (const Echo& e : echoes) {
        if (!changed(e.switchIndex)) continue;
        e.on = table->getParamValue(e.switchIndex) == 1.0f;
        if (e.on) e.length = table->showParamValue(e.lengthIndex);
        (engine.*e.setTime)(e.on ? e.length / beatsPerSecond_ : freeTime(e));
    }
    for (const Echo& e : echoes) {
        if (!changed(e.timeIndex)) continue;
        const float ms = table->getParamValue(e.timeIndex);
        // While synced, a new free time stays in the table and is picked up by freeTime when the
        // switch goes off.
        if (!e.on) (engine.*e.setTime)(0.001f * ms);
    }
    for (const Echo& e : echoes) {
        if (!changed(e.lengthIndex)) continue;
        e.length = table->getParamValue(e.lengthIndex);
        (engine.*e.setTime)(e.on ? e.length / beatsPerSecond_ : freeTime(e));
    }
}

void TwindelayAlgo::SetTempo(double bpm) {
    if (bpm < 0) return;
    // 120 bpm gives about 2 beats per second, so a length of 1 lasts half a second.
    const float bps = static_cast<float>(bpm * 0.016666666);
    if (bps == beatsPerSecond_) return;
    beatsPerSecond_ = bps;
    if (sync1On_) engine_->SetTime1(syncLength1_ / bps);
    if (sync2On_) engine_->SetTime2(syncLength2_ / bps);
}

}  // namespace twindelay
