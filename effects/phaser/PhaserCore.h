#pragma once
#include <cmath>

// The phaser core: a triangle LFO sweeping the coefficient of two cascaded fourth-order
// all-pass chains, each behind a fixed first-order high-pass. Plain records driven by free
// functions, one record per channel; nothing here depends on the sample rate.

namespace phaser {

// First-order section: y = b0*x + b1*x[n-1] - a1*y[n-1].
struct MatlabIIR {
    int order = 1;
    float a0 = 1.0f, a1 = 0.0f;
    float b0 = 0.0f, b1 = 0.0f;
    float y1 = 0.0f;  // last output
    float x1 = 0.0f;  // last input
};

// Two second-order sections sharing one coefficient set that ramps linearly per sample.
struct MiniIIR {
    float targetA1 = 0.0f, targetA2 = 0.0f, targetB1 = 0.0f, targetB2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float incA1 = 0.0f, incA2 = 0.0f, incB1 = 0.0f, incB2 = 0.0f;
    float y[4] = {};  // 0-1 section 1, 2-3 section 2
    float x[4] = {};
    float ramp = 32.0f;
    float rampReciprocal = 1.0f / 32.0f;
    int sections = 2;
    int newest1 = 0;  // 0 or 1
    int newest2 = 2;  // 2 or 3
};

inline constexpr int kPhaserMaxBlock = 256;
inline constexpr int kPhaserChunk = 32;

struct PhaserCore {
    float bufferA[kPhaserMaxBlock] = {};  // stage-1 high-pass output, then the stage-1 mix
    float bufferB[kPhaserChunk] = {};     // stage 2 of the current chunk
    float a = 0.0f;                       // current all-pass coefficient
    float p = 2.18f;                      // LFO position
    float stepUnit = 0.0f;
    float upperBound = 2.18f;
    float lowerBound = 1.0f;
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;  // p -> a polynomial
    float dry = 0.5f, wet = 0.5f, stage2Gain = 1.2f;
    float lfoRate = 0.0f;
    float mode = 1.0f;
    float mix = 1.0f;
    float hf = 0.0f, lf = 0.0f;
    int rising = 0;  // LFO direction: 1 rising, 0 falling
    int chunk = kPhaserChunk;
    MiniIIR allPass1, allPass2;
    MatlabIIR highPass1, highPass2;
};

// The fixed high-pass of both stages: y = 0.9947 x - 0.9947 x[n-1] + 0.9894 y[n-1].
extern const float acoeffHP[2];
extern const float bcoeffHP[2];

void InitPhaser(PhaserCore& core, float sampleRate);
void Phaser_SetRate(PhaserCore& core, float rate);
void Phaser_SetMix(PhaserCore& core, float mix);
void Phaser_SetMode(PhaserCore& core, float mode);
void const_by_sampfreq(PhaserCore& core);
void Phaser_SetHF(PhaserCore& core, float value);
void Phaser_SetLF(PhaserCore& core, float value);
void Phaser_CoeffUpdate(PhaserCore& core);
// Whether every filter memory is finite.
bool Phaser_IsFinite(const PhaserCore& core);
// The filter memories back to silence; the sweep and the coefficients stay.
void Phaser_ResetMemories(PhaserCore& core);
// The sweep, the all-pass coefficients and every memory as InitPhaser leaves them; the
// settings (rate, mix, mode, sweep shape) stay.
void Phaser_Restart(PhaserCore& core);
// n is at most 256 and, above 32, a multiple of 32; input and output may be the same.
void Phaser_ProcessMono(PhaserCore& core, const float* input, float* output, int n);

void MatlabIIR_Constr(MatlabIIR& record, const float* a, const float* b, int order);
void MatlabIIR_ResetAll(MatlabIIR& record);
void MatlabIIR_ProcessSamples(MatlabIIR& record, const float* input, float* output, int n);

void InitMiniIIR(MiniIIR& record, float a1, float a2, float g, float b1, float b2, int ramp,
                 int sections);
void MiniIIR_ChangeCoeff(MiniIIR& record, float a1, float a2, float g, float b1, float b2);
void MiniIIR_ResetAll(MiniIIR& record);
// Input and output may be the same buffer.
void MiniIIR_ProcessSamples2(MiniIIR& record, const float* input, float* output, int n);

// The coefficient for the LFO's position, then one LFO step (part of Phaser_CoeffUpdate).
inline float Phaser_StepLfo(PhaserCore& core) {
    const float p = core.p;
    const float a = core.c2 * p * p + (core.c1 * p + core.c0);
    core.a = a;
    const float step = core.stepUnit * core.lfoRate;
    if (core.rising) {
        core.p += step;
        if (core.p > core.upperBound) {
            core.p = core.upperBound;
            core.rising = 0;
        }
    } else {
        core.p -= step;
        if (core.p < core.lowerBound) {
            core.p = core.lowerBound;
            core.rising = 1;
        }
    }
    return a;
}

// Phaser_ProcessMono for one sample, the way the engine drives the core. The coefficient ramps
// restart at every sample, so their increments never reach a sample and are not computed. Each
// sum adds the sample's own input last: the engine feeds every output back into the next
// input, so the path from input to output is what bounds its speed. Only the memories written
// here are flushed; the others were flushed when they were written.
inline float Phaser_ProcessSample(PhaserCore& core, float x) {
    constexpr float kFlush = 7e-38f;
    auto flushed = [](float v) { return std::fabs(v) < kFlush ? 0.0f : v; };
    auto highPass = [&](MatlabIIR& r, float in) {
        const float y = (r.b1 * r.x1 - r.a1 * r.y1) + r.b0 * in;
        r.x1 = flushed(in);
        r.y1 = flushed(y);
        return y;
    };
    // Both all-passes run on the coefficients of the previous step's target.
    auto allPass = [&](MiniIIR& r, float in, float a1, float a2, float b1, float b2) {
        float* xm = r.x;
        float* ym = r.y;
        const int i1 = r.newest1, j1 = 1 - i1;
        const float w1 = (b1 * xm[i1] - a1 * ym[i1] + b2 * xm[j1] - a2 * ym[j1]) + in;
        const float u = a2 * w1;
        const int i2 = r.newest2, j2 = 5 - i2;
        const float w2 = (b1 * xm[i2] - a1 * ym[i2] + b2 * xm[j2] - a2 * ym[j2]) + u;
        xm[j1] = flushed(in);
        ym[j1] = flushed(w1);
        xm[j2] = flushed(u);
        ym[j2] = flushed(w2);
        r.newest1 = j1;
        r.newest2 = j2;
        return a2 * w2;
    };
    core.chunk = 1;

    // Phaser_CoeffUpdate, with the ramps' starting points only: both chains take the same
    // coefficients, so the first chain's old targets serve both.
    MiniIIR& s1 = core.allPass1;
    MiniIIR& s2 = core.allPass2;
    const float use[4] = {s1.targetA1, s1.targetA2, s1.targetB1, s1.targetB2};
    const float use2[4] = {s2.targetA1, s2.targetA2, s2.targetB1, s2.targetB2};
    const float a = Phaser_StepLfo(core);
    const float next[4] = {-2.0f * a, a * a, -2.0f / a, 1.0f / (a * a)};
    auto restart = [&](MiniIIR& r) {
        r.a1 = r.targetA1 = next[0];
        r.a2 = r.targetA2 = next[1];
        r.b1 = r.targetB1 = next[2];
        r.b2 = r.targetB2 = next[3];
        r.incA1 = r.incA2 = r.incB1 = r.incB2 = 0.0f;
    };
    restart(s1);
    restart(s2);

    float A = highPass(core.highPass1, x);
    A = allPass(s1, A, use[0], use[1], use[2], use[3]);
    A = core.wet * A + core.dry * x;
    float B = highPass(core.highPass2, A);
    B = allPass(s2, B, use2[0], use2[1], use2[2], use2[3]);
    return core.stage2Gain * (core.dry * A + core.wet * B);
}

}  // namespace phaser
