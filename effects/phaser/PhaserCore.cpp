/*
 * Runs a mono signal through two phaser stages in series, each a fixed high-pass followed by a
 * swept all-pass chain and mixed with the stage's own input. One LFO position yields the
 * coefficients for both chains, and each update starts a linear ramp towards the new set. Blocks
 * are worked in chunks of up to 32 samples, while single samples take the inline path in the
 * header. Both paths share the same record, so sweep, targets and filter memories carry over
 * between calls.
 */
#include "effects/phaser/PhaserCore.h"

#include <algorithm>
#include <cmath>

namespace phaser {

const float acoeffHP[2] = {1.0f, -0.9894f};
// The two values cancel, so a constant input decays to zero; at half the sample rate the gain is
// (0.9947 + 0.9947) / (1 + 0.9894) = 1.
const float bcoeffHP[2] = {0.9947f, -0.9947f};

namespace {

// Filter memories below this are flushed after each block, so decays never turn denormal.
constexpr float kFlush = 7e-38f;

inline void flush(float& v) {
    if (std::fabs(v) < kFlush) v = 0.0f;
}

}  // namespace

void MatlabIIR_Constr(MatlabIIR& record, const float* a, const float* b, int order) {
    record.order = order;
    record.a0 = a[0];
    record.a1 = a[1];
    record.b0 = b[0];
    record.b1 = b[1];
    MatlabIIR_ResetAll(record);
}

void MatlabIIR_ResetAll(MatlabIIR& record) {
    record.x1 = 0.0f;
    record.y1 = 0.0f;
}

void MatlabIIR_ProcessSamples(MatlabIIR& record, const float* input, float* output, int n) {
    const float b0 = record.b0, b1 = record.b1, a1 = record.a1;
    float x1 = record.x1, y1 = record.y1;
    for (int i = 0; i < n; ++i) {
        // Held in a local so that input and output may be one buffer.
        const float x = input[i];
        const float y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        output[i] = y;
    }
    record.x1 = x1;
    record.y1 = y1;
    flush(record.x1);
    flush(record.y1);
}

void InitMiniIIR(MiniIIR& record, float a1, float a2, float /*g*/, float b1, float b2, int ramp,
                 int sections) {
    // Target and current value start out equal with zero increments, so the coefficients hold
    // still until the first change.
    record.targetA1 = record.a1 = a1;
    record.targetA2 = record.a2 = a2;
    record.targetB1 = record.b1 = b1;
    record.targetB2 = record.b2 = b2;
    record.incA1 = record.incA2 = record.incB1 = record.incB2 = 0.0f;
    // Must precede the reset, which clears two entries per section; the limit of 2 keeps it inside
    // the four-entry arrays.
    record.sections = std::clamp(sections, 0, 2);
    MiniIIR_ResetAll(record);
    record.newest1 = 0;
    record.newest2 = 2;
    record.ramp = static_cast<float>(ramp);
    // ramp must not be zero here.
    record.rampReciprocal = 1.0f / record.ramp;
}

void MiniIIR_ChangeCoeff(MiniIIR& record, float a1, float a2, float /*g*/, float b1, float b2) {
    // The new ramp starts at the old target, wherever the last ramp got to: after a chunk shorter
    // than the ramp the coefficient jumps there. Going from -1.0 to -1.32 over 32 samples adds
    // -0.01 per sample.
    record.a1 = record.targetA1;
    record.a2 = record.targetA2;
    record.b1 = record.targetB1;
    record.b2 = record.targetB2;
    record.incA1 = (a1 - record.targetA1) * record.rampReciprocal;
    record.incA2 = (a2 - record.targetA2) * record.rampReciprocal;
    record.incB1 = (b1 - record.targetB1) * record.rampReciprocal;
    record.incB2 = (b2 - record.targetB2) * record.rampReciprocal;
    record.targetA1 = a1;
    record.targetA2 = a2;
    record.targetB1 = b1;
    record.targetB2 = b2;
}

void MiniIIR_ResetAll(MiniIIR& record) {
    for (int k = 0; k < 2 * record.sections; ++k) {
        record.x[k] = 0.0f;
        record.y[k] = 0.0f;
    }
}

// Each section computes (1 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), with the gain a2
// applied to its output. The two-entry histories are not shifted: the older slot is read, then
// overwritten, and becomes the newest.
void MiniIIR_ProcessSamples2(MiniIIR& record, const float* input, float* output, int n) {
    float a1 = record.a1, a2 = record.a2, b1 = record.b1, b2 = record.b2;
    float* x = record.x;
    float* y = record.y;
    int i1 = record.newest1, i2 = record.newest2;
    for (int k = 0; k < n; ++k) {
        // Flips between slots 0 and 1; 5 - i2 below does the same for 2 and 3.
        const int j1 = 1 - i1;
        const float w1 = input[k] + b1 * x[i1] - a1 * y[i1] + b2 * x[j1] - a2 * y[j1];
        x[j1] = input[k];
        y[j1] = w1;
        i1 = j1;
        const float u = a2 * w1;

        const int j2 = 5 - i2;
        const float w2 = u + b1 * x[i2] - a1 * y[i2] + b2 * x[j2] - a2 * y[j2];
        x[j2] = u;
        y[j2] = w2;
        i2 = j2;
        output[k] = a2 * w2;

        // Stepped after the sample, so the first one of a block uses the ramp's starting values.
        a1 += record.incA1;
        a2 += record.incA2;
        b1 += record.incB1;
        b2 += record.incB2;
    }
    record.a1 = a1;
    record.a2 = a2;
    record.b1 = b1;
    record.b2 = b2;
    record.newest1 = i1;
    record.newest2 = i2;
    for (int k = 0; k < 4; ++k) {
        flush(x[k]);
        flush(y[k]);
    }
}

void InitPhaser(PhaserCore& core, float /*sampleRate*/) {
    core.chunk = kPhaserChunk;
    core.rising = 0;
    core.p = 2.18f;
    core.upperBound = 2.18f;
    core.lowerBound = 1.0f;
    MatlabIIR_Constr(core.highPass1, acoeffHP, bcoeffHP, 1);
    MatlabIIR_Constr(core.highPass2, acoeffHP, bcoeffHP, 1);
    // With all coefficients zero, the gain a2 makes the chain's first output sample zero; the
    // first update then ramps it in.
    InitMiniIIR(core.allPass1, 0, 0, 0, 0, 0, kPhaserChunk, 2);
    InitMiniIIR(core.allPass2, 0, 0, 0, 0, 0, kPhaserChunk, 2);
    Phaser_SetMix(core, 1.0f);
    // Also sets the sweep constants, without which the LFO would not move and its coefficient
    // would be 0, a divisor in Phaser_CoeffUpdate.
    Phaser_SetMode(core, 1.0f);
    Phaser_SetRate(core, 0.23f);
}

void Phaser_SetRate(PhaserCore& core, float rate) {
    const float v = static_cast<float>(0.7 * rate);
    // A rate of 0.23 gives 0.161 squared times 1.75 plus 0.005, about 0.0504. The 0.005 keeps the
    // sweep moving at rate 0.
    core.lfoRate = static_cast<float>(1.75 * v * v + 0.005);
}

void Phaser_SetMix(PhaserCore& core, float mix) {
    core.mix = mix;
    // A mix of 1 gives dry 0.5, wet 0.5 and gain 1.2; a mix of 0 gives 1, 0 and 1, which passes
    // the input through unchanged.
    core.dry = 1.0f - 0.5f * mix;
    core.wet = 0.5f * mix;
    core.stage2Gain = 1.0f + 0.2f * mix;
}

void const_by_sampfreq(PhaserCore& core) {
    // The two-stage mode's sweep; the LF/HF settings take no part in it.
    core.stepUnit = 0.010012684f;
    // Over the sweep from 1 to 2.18 this polynomial rises from about 0.627 to 0.977. Staying above
    // 0 keeps the divisions by a finite, and staying below 1 keeps the all-pass poles inside the
    // unit circle.
    core.c0 = -0.12158788f;
    core.c1 = 0.95538777f;
    core.c2 = -0.2069999f;
}

void Phaser_SetMode(PhaserCore& core, float mode) {
    core.mode = mode;
    const_by_sampfreq(core);
    // Setting mode 1 starts the second stage from silence; other values keep its memories.
    if (mode == 1.0f) {
        MiniIIR_ResetAll(core.allPass2);
        MatlabIIR_ResetAll(core.highPass2);
    }
}

void Phaser_SetHF(PhaserCore& core, float value) { core.hf = value; }
void Phaser_SetLF(PhaserCore& core, float value) { core.lf = value; }

void Phaser_CoeffUpdate(PhaserCore& core) {
    const float a = Phaser_StepLfo(core);
    // With these values each section is the square of a first-order all-pass. For a = 0.8 they are
    // -1.6, 0.64, -2.5 and 1.5625; multiplied by the gain 0.64, the numerator is 0.64, -1.6, 1,
    // the denominator 1, -1.6, 0.64 reversed.
    const float a1 = -2.0f * a, a2 = a * a, b1 = -2.0f / a, b2 = 1.0f / (a * a);
    MiniIIR_ChangeCoeff(core.allPass1, a1, a2, a2, b1, b2);
    MiniIIR_ChangeCoeff(core.allPass2, a1, a2, a2, b1, b2);
}

// A NaN in a recursive memory feeds itself from sample to sample, so it would stay until the
// memories are cleared.
bool Phaser_IsFinite(const PhaserCore& core) {
    bool finite = std::isfinite(core.highPass1.x1) && std::isfinite(core.highPass1.y1) &&
                  std::isfinite(core.highPass2.x1) && std::isfinite(core.highPass2.y1);
    for (const MiniIIR* r : {&core.allPass1, &core.allPass2})
        for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(r->x[k]) && std::isfinite(r->y[k]);
    return finite;
}

void Phaser_ResetMemories(PhaserCore& core) {
    MatlabIIR_ResetAll(core.highPass1);
    MatlabIIR_ResetAll(core.highPass2);
    for (MiniIIR* r : {&core.allPass1, &core.allPass2})
        for (int k = 0; k < 4; ++k) r->x[k] = r->y[k] = 0.0f;
}

void Phaser_Restart(PhaserCore& core) {
    core.chunk = kPhaserChunk;
    core.rising = 0;
    // The sweep restarts at its top, moving down.
    core.p = core.upperBound;
    core.a = 0.0f;
    for (MiniIIR* r : {&core.allPass1, &core.allPass2})
        InitMiniIIR(*r, 0, 0, 0, 0, 0, kPhaserChunk, r->sections);
    MatlabIIR_ResetAll(core.highPass1);
    MatlabIIR_ResetAll(core.highPass2);
}

void Phaser_ProcessMono(PhaserCore& core, const float* input, float* output, int n) {
    // The LFO moves one step per call here but one step per chunk below, so the block size affects
    // how fast the sweep runs in samples.
    if (n == 1) {
        *output = Phaser_ProcessSample(core, *input);
        return;
    }
    // Frames beyond the limit are not processed, and their output is left untouched.
    n = std::clamp(n, 0, kPhaserMaxBlock);
    // A block of 10 is a single chunk of 10 and covers 10/32 of the coefficient ramp.
    const int chunk = std::min(n, kPhaserChunk);
    core.chunk = chunk;
    float* A = core.bufferA;
    float* B = core.bufferB;
    MatlabIIR_ProcessSamples(core.highPass1, input, A, n);
    for (int s = 0; s < n; s += chunk) {
        const int len = std::min(chunk, n - s);
        Phaser_CoeffUpdate(core);
        MiniIIR_ProcessSamples2(core.allPass1, A + s, A + s, len);
        // The dry part is the raw input, not the high-passed one. It is read before this chunk's
        // output is written, which is what allows processing in place.
        for (int k = s; k < s + len; ++k) A[k] = core.dry * input[k] + core.wet * A[k];
        MatlabIIR_ProcessSamples(core.highPass2, A + s, B, len);
        MiniIIR_ProcessSamples2(core.allPass2, B, B, len);
        for (int k = s; k < s + len; ++k)
            output[k] = core.stage2Gain * (core.dry * A[k] + core.wet * B[k - s]);
    }
}

}  // namespace phaser
