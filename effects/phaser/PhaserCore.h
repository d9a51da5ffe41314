#pragma once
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

}  // namespace phaser
