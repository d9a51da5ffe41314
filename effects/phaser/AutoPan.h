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

}  // namespace phaser
