/*
 * Pans a mono signal between two outputs with a sine read from a table. Initialisation fills the
 * table and sets the phase increment; processing then steps the phase each frame and weights the
 * two sides with p and 1 - p. The factors can also be computed first and applied in a second pass.
 * The phase in the record carries from block to block, so taking both routes for one block would
 * move it on twice.
 */
#include "effects/phaser/AutoPan.h"

#include <cmath>

namespace phaser {

namespace {
constexpr float kEpsilon = 1e-30f;
}

void InitAutoPan(AutoPan& record, float sampleRate) {
    record.sampleRate = sampleRate;
    AutoPan_lfoInit(record);
    AutoPan_makeSine(record);
    // Comes last because the increment is worked out from the sample rate and table length set
    // above.
    AutoPan_SetFreq(record, 0.5f);
}

void AutoPan_lfoInit(AutoPan& record) {
    record.tableLength = static_cast<float>(kAutoPanTableLength);
    record.phase = 0.0f;
}

void AutoPan_makeSine(AutoPan& record) {
    const double twoPi = 6.2831855f;  // the single-precision 2*pi the table was made with
    for (int i = 0; i < kAutoPanTableLength; ++i)
        record.sine[i] = static_cast<float>(std::sin(twoPi * i / kAutoPanTableLength));
}

void AutoPan_SetFreq(AutoPan& record, float frequency) {
    record.frequency = frequency;
    float inc = record.tableLength * (frequency / record.sampleRate);
    // Keeping the step below one table length lets the single subtraction in AutoPan_Step wrap the
    // phase. At 0.5 Hz and 44100 Hz the step is about 0.046 entries.
    if (inc > record.tableLength - 1.0f) inc = record.tableLength - 1.0f;
    record.increment = inc;
}

void ProcessAutoPan(AutoPan& record, const float* input, float* const* outputs, int frames) {
    float* left = outputs[0];
    float* right = outputs[1];
    // With no panning both sides get the input at full level, not the half of a centred pan, and
    // the phase stands still.
    if (record.frequency == 0.0f) {
        for (int i = 0; i < frames; ++i) {
            const float x = input[i] + kEpsilon;
            left[i] = x;
            right[i] = x;
        }
        return;
    }
    float phase = record.phase;
    for (int i = 0; i < frames; ++i) {
        const float p = AutoPan_Step(record, phase, record.increment);
        // Read before left[i] is written, since both may be the same buffer.
        const float x = input[i];
        left[i] = p * (x + kEpsilon);
        right[i] = (1.0f - p) * (x + kEpsilon + kEpsilon);
    }
    record.phase = phase;
}

void AutoPan_Factors(AutoPan& record, float* factors, int frames) {
    float phase = record.phase;
    const float increment = record.increment;
    for (int i = 0; i < frames; ++i) factors[i] = AutoPan_Step(record, phase, increment);
    record.phase = phase;
}

void ProcessAutoPanWith(const float* factors, const float* input, float* const* outputs, int frames) {
    float* left = outputs[0];
    float* right = outputs[1];
    for (int i = 0; i < frames; ++i) {
        const float p = factors[i];
        const float x = input[i];
        left[i] = p * (x + kEpsilon);
        right[i] = (1.0f - p) * (x + kEpsilon + kEpsilon);
    }
}

}  // namespace phaser
