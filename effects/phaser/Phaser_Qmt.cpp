#include "effects/phaser/Phaser_Qmt.h"

#include <algorithm>
#include <cmath>

#include "effects/phaser/PseudoStereo.h"

namespace phaser {

Phaser_Qmt::Phaser_Qmt(int inputs, int sampleRate, int outputs, int blockSize)
    : sampleRate_(sampleRate), blockSize_(std::max(blockSize, 1)), outputs_(std::max(outputs, 0)) {
    InitPhaser(left_, static_cast<float>(sampleRate));
    InitPhaser(right_, static_cast<float>(sampleRate));
    SetFeedback(0.3f);
    SetMix(0.5f);
    if (inputs == 1) {
        form_ = outputs == 1 ? &Phaser_Qmt::ProcessMono : &Phaser_Qmt::ProcessMonoStereo;
        channels_ = outputs == 1 ? 1 : 2;
    } else {
        form_ = &Phaser_Qmt::ProcessStereo;
        channels_ = 2;
    }
    // Without inputs or outputs there is nothing to run.
    if (inputs < 1 || outputs_ < 1) form_ = nullptr;
    for (auto& buffer : work_) buffer = std::make_unique<float[]>(blockSize_);
    widened_ = std::make_unique<bool[]>(blockSize_);
    width_ = std::make_unique<PseudoStereo>(static_cast<float>(sampleRate));
    width_->SetParameter(1.0f);
    Reset();
}

Phaser_Qmt::~Phaser_Qmt() = default;

void Phaser_Qmt::SetFeedback(float f) { feedback_ = std::min(0.75f * f, 0.9f); }

void Phaser_Qmt::SetMix(float m) {
    wet_.setValue(m);
    dry_.setValue(1.0f - m);
}

void Phaser_Qmt::SetOutputGain(float g) { outputGain_.setValue(g); }

void Phaser_Qmt::SetStereoBasis(float s) { width_->SetParameter(s); }

void Phaser_Qmt::SetDelayMod(float r) {
    Phaser_SetRate(left_, 0.25f * r);
    Phaser_SetRate(right_, 0.25f * r);
}

void Phaser_Qmt::SetLF(float v) {
    for (PhaserCore* core : {&left_, &right_}) {
        Phaser_SetLF(*core, v);
        const_by_sampfreq(*core);
        Phaser_SetMode(*core, 1.0f);
    }
}

void Phaser_Qmt::SetHF(float v) {
    for (PhaserCore* core : {&left_, &right_}) {
        Phaser_SetHF(*core, v);
        const_by_sampfreq(*core);
        Phaser_SetMode(*core, 1.0f);
    }
}

void Phaser_Qmt::Reset() {
    memoryL_ = 0.0f;
    memoryR_ = 0.0f;
}

void Phaser_Qmt::Restart() {
    Reset();
    Phaser_Restart(left_);
    Phaser_Restart(right_);
    // A new engine's gains start at 0 and every setting since ramped from there.
    for (vdr_std::SmoothParameter<float>* gain : {&wet_, &dry_, &outputGain_}) {
        const float target = gain->getTarget();
        gain->setValueImmediate(0.0f);
        gain->setValue(target);
    }
}

namespace {
inline float gate(float v) { return std::fabs(v) < Phaser_Qmt::kLoopGate ? 0.0f : v; }
}  // namespace

// One sample through a core's all-pass chains, from the gated loop memory.
inline float Phaser_Qmt::loop(PhaserCore& core, float memory) {
    return Phaser_ProcessSample(core, gate(memory));
}

inline void Phaser_Qmt::monoFrame(const float* in, int i) {
    const float x = in[i] + EPSILON;
    const float v = loop(left_, memoryL_);
    memoryL_ = gate(v * feedback_ + x);
    const float dry = dry_.getValue();
    const float wet = wet_.getValue();
    work_[0][i] = v * wet + x * dry;
}

void Phaser_Qmt::ProcessMono(float* const* inputs, int n) {
    for (int i = 0; i < n; ++i) monoFrame(inputs[0], i);
}

void Phaser_Qmt::ProcessMonoStereo(float* const* inputs, int n) {
    const float* in = inputs[0];
    float* workL = work_[0].get();
    float* workR = work_[1].get();
    for (int i = 0; i < n; ++i) {
        const float x = in[i] + EPSILON;
        const float vL = loop(left_, memoryL_);
        const float vR = loop(right_, memoryR_);
        memoryL_ = gate(feedback_ * (0.2f * vL + vR) + x);
        memoryR_ = gate(feedback_ * (vL - 0.2f * vR) + x);
        const float wet = wet_.getValue();
        const float dry = dry_.getValue();
        workL[i] = vL * wet + x * dry;
        workR[i] = vR * wet + x * dry;
        widened_[i] = wet > 0.01f;
    }
    widenWetFrames(n);
}

inline void Phaser_Qmt::stereoFrame(const float* inL, const float* inR, int i) {
    // One wet and one dry step per frame, shared by both channels.
    const float wet = wet_.getValue();
    const float dry = dry_.getValue();
    const float xL = inL[i] + EPSILON;
    const float vL = loop(left_, memoryL_);
    memoryL_ = gate(vL * feedback_ + xL);
    work_[0][i] = vL * wet + xL * dry;
    const float xR = inR[i] + EPSILON;
    const float vR = loop(right_, memoryR_);
    memoryR_ = gate(vR * feedback_ + xR);
    work_[1][i] = vR * wet + xR * dry;
    widened_[i] = wet > 0.01f;
}

void Phaser_Qmt::ProcessStereo(float* const* inputs, int n) {
    for (int i = 0; i < n; ++i) stereoFrame(inputs[0], inputs[1], i);
    widenWetFrames(n);
}

void Phaser_Qmt::widenWetFrames(int n) {
    const bool* flags = widened_.get();
    for (int start = 0; start < n;) {
        start = int(std::find(flags + start, flags + n, true) - flags);
        if (start == n) break;
        const int end = int(std::find(flags + start + 1, flags + n, false) - flags);
        float* work[2] = {work_[0].get() + start, work_[1].get() + start};
        width_->ProcessSamples(work, work, end - start, 2);
        start = end;
    }
}

void Phaser_Qmt::restartNonFinite() {
    auto restart = [](PhaserCore& core, float& memory) {
        if (std::isfinite(memory) && Phaser_IsFinite(core)) return;
        Phaser_ResetMemories(core);
        memory = 0.0f;
    };
    restart(left_, memoryL_);
    if (form_ != &Phaser_Qmt::ProcessMono) restart(right_, memoryR_);
}

void Phaser_Qmt::outputStage(float* const* outputs, int channels, int n, int accumulate) {
    // Silence only once the gain has settled at next to nothing: a ramp runs frame by frame,
    // so where the host cuts its blocks changes nothing, and the first step of a fade-in from
    // 0 is no reason to drop the whole block it starts in.
    if (!outputGain_.isTransient() && outputGain_.getValue() <= 0.005f) {
        for (int c = 0; c < channels; ++c) std::fill_n(work_[c].get(), n, 0.0f);
    } else if (!outputGain_.isTransient()) {
        // A settled gain: every frame's product is the same as the ramp's loop would make,
        // channel by channel, which vectorises; the loop below reads the ramp's state again
        // after every store.
        const float g = outputGain_.getValue();
        for (int c = 0; c < channels; ++c) {
            const float* work = work_[c].get();
            float* out = outputs[c];
            if (accumulate)
                for (int i = 0; i < n; ++i) out[i] += work[i] * g;
            else
                for (int i = 0; i < n; ++i) out[i] = work[i] * g;
        }
        return;
    } else {
        // The gain on the way out, one step per frame.
        float* out[2] = {outputs[0], channels > 1 ? outputs[1] : nullptr};
        const float* work[2] = {work_[0].get(), work_[1].get()};
        for (int i = 0; i < n; ++i) {
            const float gi = outputGain_.getValue();
            for (int c = 0; c < channels; ++c) {
                if (accumulate)
                    out[c][i] += work[c][i] * gi;
                else
                    out[c][i] = work[c][i] * gi;
            }
        }
        return;
    }
    for (int c = 0; c < channels; ++c) {
        const float* work = work_[c].get();
        float* out = outputs[c];
        if (accumulate)
            for (int i = 0; i < n; ++i) out[i] += work[i];
        else
            std::copy_n(work, n, out);
    }
}

void Phaser_Qmt::ProcessSamples(float* const* inputs, float* const* outputs, int n,
                                int accumulate) {
    if (!form_) return;
    const int channels = std::min(channels_, outputs_);
    for (int done = 0; done < n;) {
        const int k = std::min(blockSize_, n - done);
        float* in[2] = {inputs[0] + done, nullptr};
        if (form_ == &Phaser_Qmt::ProcessStereo) in[1] = inputs[1] + done;
        float* out[2] = {outputs[0] + done, channels > 1 ? outputs[1] + done : nullptr};
        (this->*form_)(in, k);
        restartNonFinite();
        outputStage(out, channels, k, accumulate);
        done += k;
    }
}

namespace {

using Lanes = float __attribute__((vector_size(16)));
using Mask = int32_t __attribute__((vector_size(16)));

inline Lanes all(float v) { return Lanes{v, v, v, v}; }
inline Lanes magnitude(Lanes v) { return Lanes(Mask(v) & 0x7FFFFFFF); }
// As the scalar forms: what is below the floor becomes 0; a NaN stays.
inline Lanes below(Lanes v, float floor) { return magnitude(v) < all(floor) ? all(0.0f) : v; }

// Phaser_ProcessSample in four lanes, a core in each, its memories by age rather than by slot.
struct CoreLanes {
    struct HighPass {
        Lanes b0, b1, a1, x1, y1;
        __attribute__((always_inline)) Lanes step(Lanes in) {
            const Lanes y = (b1 * x1 - a1 * y1) + b0 * in;
            x1 = below(in, 7e-38f);
            y1 = below(y, 7e-38f);
            return y;
        }
    };
    // x, y: the newest and the older memory of each of the two sections.
    struct AllPass {
        Lanes xNew1, xOld1, yNew1, yOld1, xNew2, xOld2, yNew2, yOld2;
        __attribute__((always_inline)) Lanes step(Lanes in, Lanes a1, Lanes a2, Lanes b1, Lanes b2) {
            const Lanes w1 = (b1 * xNew1 - a1 * yNew1 + b2 * xOld1 - a2 * yOld1) + in;
            const Lanes u = a2 * w1;
            const Lanes w2 = (b1 * xNew2 - a1 * yNew2 + b2 * xOld2 - a2 * yOld2) + u;
            xOld1 = xNew1;
            xNew1 = below(in, 7e-38f);
            yOld1 = yNew1;
            yNew1 = below(w1, 7e-38f);
            xOld2 = xNew2;
            xNew2 = below(u, 7e-38f);
            yOld2 = yNew2;
            yNew2 = below(w2, 7e-38f);
            return a2 * w2;
        }
    };

    PhaserCore* const* cores;
    Lanes p, step, upper, lower, c0, c1, c2, a;
    Mask rising;
    // The coefficients of the previous step's target (a1, a2, b1, b2), the same for both
    // chains once a core has made a step.
    Lanes use[4];
    Lanes wet, dry, stage2Gain;
    HighPass highPass1, highPass2;
    AllPass allPass1, allPass2;

    template <class Get>
    Lanes load(Get get) const {
        return Lanes{get(*cores[0]), get(*cores[1]), get(*cores[2]), get(*cores[3])};
    }

    explicit CoreLanes(PhaserCore* const* c) : cores(c) {
        p = load([](PhaserCore& r) { return r.p; });
        step = load([](PhaserCore& r) { return r.stepUnit * r.lfoRate; });
        upper = load([](PhaserCore& r) { return r.upperBound; });
        lower = load([](PhaserCore& r) { return r.lowerBound; });
        c0 = load([](PhaserCore& r) { return r.c0; });
        c1 = load([](PhaserCore& r) { return r.c1; });
        c2 = load([](PhaserCore& r) { return r.c2; });
        a = load([](PhaserCore& r) { return r.a; });
        for (int l = 0; l < 4; ++l) rising[l] = cores[l]->rising ? -1 : 0;
        use[0] = load([](PhaserCore& r) { return r.allPass1.targetA1; });
        use[1] = load([](PhaserCore& r) { return r.allPass1.targetA2; });
        use[2] = load([](PhaserCore& r) { return r.allPass1.targetB1; });
        use[3] = load([](PhaserCore& r) { return r.allPass1.targetB2; });
        wet = load([](PhaserCore& r) { return r.wet; });
        dry = load([](PhaserCore& r) { return r.dry; });
        stage2Gain = load([](PhaserCore& r) { return r.stage2Gain; });
        loadHighPass(highPass1, &PhaserCore::highPass1);
        loadHighPass(highPass2, &PhaserCore::highPass2);
        loadAllPass(allPass1, &PhaserCore::allPass1);
        loadAllPass(allPass2, &PhaserCore::allPass2);
    }
    void loadHighPass(HighPass& h, MatlabIIR PhaserCore::*m) const {
        h.b0 = load([m](PhaserCore& r) { return (r.*m).b0; });
        h.b1 = load([m](PhaserCore& r) { return (r.*m).b1; });
        h.a1 = load([m](PhaserCore& r) { return (r.*m).a1; });
        h.x1 = load([m](PhaserCore& r) { return (r.*m).x1; });
        h.y1 = load([m](PhaserCore& r) { return (r.*m).y1; });
    }
    void loadAllPass(AllPass& s, MiniIIR PhaserCore::*m) const {
        s.xNew1 = load([m](PhaserCore& r) { return (r.*m).x[(r.*m).newest1]; });
        s.xOld1 = load([m](PhaserCore& r) { return (r.*m).x[1 - (r.*m).newest1]; });
        s.yNew1 = load([m](PhaserCore& r) { return (r.*m).y[(r.*m).newest1]; });
        s.yOld1 = load([m](PhaserCore& r) { return (r.*m).y[1 - (r.*m).newest1]; });
        s.xNew2 = load([m](PhaserCore& r) { return (r.*m).x[(r.*m).newest2]; });
        s.xOld2 = load([m](PhaserCore& r) { return (r.*m).x[5 - (r.*m).newest2]; });
        s.yNew2 = load([m](PhaserCore& r) { return (r.*m).y[(r.*m).newest2]; });
        s.yOld2 = load([m](PhaserCore& r) { return (r.*m).y[5 - (r.*m).newest2]; });
    }

    // One sample of each lane's core from x (its gated loop memory).
    __attribute__((always_inline)) Lanes run(Lanes x) {
        // Phaser_StepLfo: the coefficients for the next sample, off the loop's path.
        a = c2 * p * p + (c1 * p + c0);
        const Lanes moved = rising ? p + step : p - step;
        const Mask top = rising & (moved > upper);
        const Mask bottom = ~rising & (moved < lower);
        p = top ? upper : bottom ? lower : moved;
        rising = (rising & ~top) | bottom;
        const Lanes next[4] = {all(-2.0f) * a, a * a, all(-2.0f) / a, all(1.0f) / (a * a)};

        Lanes A = highPass1.step(x);
        A = allPass1.step(A, use[0], use[1], use[2], use[3]);
        A = wet * A + dry * x;
        Lanes B = highPass2.step(A);
        B = allPass2.step(B, use[0], use[1], use[2], use[3]);
        for (int k = 0; k < 4; ++k) use[k] = next[k];
        return stage2Gain * (dry * A + wet * B);
    }

    // The first three lanes back into their cores after n samples (n > 0).
    void store(int n) const {
        for (int l = 0; l < 3; ++l) {
            PhaserCore& r = *cores[l];
            r.chunk = 1;
            r.a = a[l];
            r.p = p[l];
            r.rising = rising[l] ? 1 : 0;
            for (MiniIIR* s : {&r.allPass1, &r.allPass2}) {
                s->a1 = s->targetA1 = use[0][l];
                s->a2 = s->targetA2 = use[1][l];
                s->b1 = s->targetB1 = use[2][l];
                s->b2 = s->targetB2 = use[3][l];
                s->incA1 = s->incA2 = s->incB1 = s->incB2 = 0.0f;
            }
            r.highPass1.x1 = highPass1.x1[l];
            r.highPass1.y1 = highPass1.y1[l];
            r.highPass2.x1 = highPass2.x1[l];
            r.highPass2.y1 = highPass2.y1[l];
            storeAllPass(r.allPass1, allPass1, l, n);
            storeAllPass(r.allPass2, allPass2, l, n);
        }
    }
    static void storeAllPass(MiniIIR& s, const AllPass& v, int l, int n) {
        // Each sample moves the newest memory to the other slot.
        if (n % 2) {
            s.newest1 = 1 - s.newest1;
            s.newest2 = 5 - s.newest2;
        }
        s.x[s.newest1] = v.xNew1[l];
        s.x[1 - s.newest1] = v.xOld1[l];
        s.y[s.newest1] = v.yNew1[l];
        s.y[1 - s.newest1] = v.yOld1[l];
        s.x[s.newest2] = v.xNew2[l];
        s.x[5 - s.newest2] = v.xOld2[l];
        s.y[s.newest2] = v.yNew2[l];
        s.y[5 - s.newest2] = v.yOld2[l];
    }
};

}  // namespace

namespace {
// The same loops where the processor has AVX-512: thirty-two vector registers hold the
// lanes' state that sixteen spill to memory, in the path from one frame to the next. The
// same IEEE operations (this file is built without contraction into fused multiply-adds),
// so the same results.
#if defined(__x86_64__)
template <class Body>
__attribute__((target("avx512f,avx512vl"), flatten, noinline)) void runWide(Body& body) {
    body();
}
const bool kWide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
}  // namespace

void Phaser_Qmt::threeLoops(Phaser_Qmt& stereo, Phaser_Qmt& mono, const float* inL, const float* inR, int n,
                            AutoPan* pan, float* panFactors) {
    // The pan's steps wait on nothing of the loops': their frames come in the loops' waits.
    float panPhase = pan ? pan->phase : 0.0f;
    const float panIncrement = pan ? pan->increment : 0.0f;
    auto panFrame = [&](int i) __attribute__((always_inline)) {
        if (pan) panFactors[i] = AutoPan_Step(*pan, panPhase, panIncrement);
    };
    auto body = [&]() __attribute__((always_inline)) {
        // The one-channel engine's loop, then the stereo engine's two; the fourth lane runs the
        // right loop again and is dropped.
        PhaserCore* const cores[4] = {&mono.left_, &stereo.left_, &stereo.right_, &stereo.right_};
        if (n <= 0) return;
        // The first frame one loop at a time: a core's two chains may start on targets of their
        // own, and a step leaves them on the same ones.
        mono.monoFrame(inL, 0);
        stereo.stereoFrame(inL, inR, 0);
        panFrame(0);
        if (n == 1) return;
        CoreLanes lanes(cores);
        const Lanes feedback = {mono.feedback_, stereo.feedback_, stereo.feedback_, stereo.feedback_};
        // The memories are stored gated, so gating them again (as loop does) changes nothing.
        Lanes memory = {gate(mono.memoryL_), gate(stereo.memoryL_), gate(stereo.memoryR_), gate(stereo.memoryR_)};
        float* monoWork = mono.work_[0].get();
        float* workL = stereo.work_[0].get();
        float* workR = stereo.work_[1].get();
        bool* widened = stereo.widened_.get();
        for (int i = 1; i < n; ++i) {
            const Lanes x = Lanes{inL[i], inL[i], inR[i], inR[i]} + all(EPSILON);
            const Lanes v = lanes.run(memory);
            memory = below(v * feedback + x, kLoopGate);
            const float monoDry = mono.dry_.getValue();
            const float monoWet = mono.wet_.getValue();
            const float wet = stereo.wet_.getValue();
            const float dry = stereo.dry_.getValue();
            const Lanes w = v * Lanes{monoWet, wet, wet, wet} + x * Lanes{monoDry, dry, dry, dry};
            monoWork[i] = w[0];
            workL[i] = w[1];
            workR[i] = w[2];
            widened[i] = wet > 0.01f;
            panFrame(i);
        }
        lanes.store(n - 1);
        mono.memoryL_ = memory[0];
        stereo.memoryL_ = memory[1];
        stereo.memoryR_ = memory[2];
    };
#if defined(__x86_64__)
    if (kWide)
        runWide(body);
    else
#endif
        body();
    if (pan) pan->phase = panPhase;
}

void Phaser_Qmt::ProcessTogether(Phaser_Qmt& stereo, float* const* inputs, float* const* outputs, int accumulate,
                                 Phaser_Qmt& mono, float* monoOutput, int n, AutoPan* pan, float* panFactors) {
    float* side[2] = {monoOutput, nullptr};  // the second is never read: one channel
    if (!panFactors) pan = nullptr;
    if (stereo.form_ != &Phaser_Qmt::ProcessStereo || mono.form_ != &Phaser_Qmt::ProcessMono ||
        stereo.blockSize_ != mono.blockSize_ || mono.outputs_ < 1) {
        mono.ProcessSamples(inputs, side, n, 0);
        stereo.ProcessSamples(inputs, outputs, n, accumulate);
        if (pan) AutoPan_Factors(*pan, panFactors, n);
        return;
    }
    const int channels = std::min(stereo.channels_, stereo.outputs_);
    for (int done = 0; done < n;) {
        const int k = std::min(stereo.blockSize_, n - done);
        const float* inL = inputs[0] + done;
        const float* inR = inputs[1] + done;
        threeLoops(stereo, mono, inL, inR, k, pan, pan ? panFactors + done : nullptr);
        stereo.widenWetFrames(k);
        mono.restartNonFinite();
        stereo.restartNonFinite();
        side[0] = monoOutput + done;
        mono.outputStage(side, 1, k, 0);
        float* out[2] = {outputs[0] + done, channels > 1 ? outputs[1] + done : nullptr};
        stereo.outputStage(out, channels, k, accumulate);
        done += k;
    }
}

}  // namespace phaser
