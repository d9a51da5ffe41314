#pragma once
// The sine auto-pan that spreads the phaser's second, slow engine across the two outputs.

namespace phaser {

inline constexpr int kAutoPanTableLength = 4096;

struct AutoPan {
    float sampleRate = 44100.0f;
    float frequency = 0.0f;  // Hz; 0 switches the panning off
    float phase = 0.0f;      // 0 <= phase < tableLength
    float tableLength = static_cast<float>(kAutoPanTableLength);
    float increment = 0.0f;
    float sine[kAutoPanTableLength] = {};
};

void InitAutoPan(AutoPan& record, float sampleRate);
void AutoPan_lfoInit(AutoPan& record);
void AutoPan_makeSine(AutoPan& record);
void AutoPan_SetFreq(AutoPan& record, float frequency);
// Mono input to outputs[0] (left) and outputs[1] (right); input may be outputs[0].
void ProcessAutoPan(AutoPan& record, const float* input, float* const* outputs, int frames);
// ProcessAutoPan in two halves: the left side's factor of each frame (the phase moved on as
// ProcessAutoPan moves it), then the frames panned by those factors. Only with a frequency.
void AutoPan_Factors(AutoPan& record, float* factors, int frames);
void ProcessAutoPanWith(const float* factors, const float* input, float* const* outputs, int frames);

// One frame's step of the pan: the phase moved on, the left side's factor at it.
inline float AutoPan_Step(const AutoPan& record, float& phase, float increment) {
    const float length = record.tableLength;
    phase += increment;
    if (phase >= length) phase -= length;
    // A negative rate would walk below the table; wrap it back in.
    if (phase < 0.0f) phase += length;
    int index = static_cast<int>(phase);
    if (index >= kAutoPanTableLength) index = kAutoPanTableLength - 1;
    if (index < 0) index = 0;
    return 0.5f + 0.375f * record.sine[index];
}

}  // namespace phaser
