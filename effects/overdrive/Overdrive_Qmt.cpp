/*
 * Takes a block through a fixed chain: gain and bias into the first clipper, the DC blocker and
 * tone sections, then the clippers and filters that the style selects, and the speaker filters
 * last. The setters store gains and switches or pass values on to the stages, and the next block
 * uses them. Linear sections are queued and run together before the next clipper. ProcessSamples
 * keeps the result in the work buffers until the output gain is applied.
 */
#include "effects/overdrive/Overdrive_Qmt.h"

#include <algorithm>
#include <cmath>

#include "effects/overdrive/DC_Compensate.h"
#include "effects/overdrive/EqSections.h"
#include "effects/overdrive/FilterPipeline.h"
#include "effects/overdrive/SoftClip_Qmt.h"

namespace overdrive {

Overdrive_Qmt::Overdrive_Qmt(int numInputs, int numOutputs, int sampleRate, int maxFrames)
    : sampleRate_(sampleRate),
      numChannels_(1),
      maxFrames_(std::max(maxFrames, 1)) {
    // One input feeds one or two outputs, and two or more inputs run as stereo if there are at
    // least two outputs. Other layouts, such as no inputs or one input into three outputs, stay at
    // kNone.
    if (numInputs == 1)
        routine_ = numOutputs == 1 ? kMono : numOutputs == 2 ? kMonoToStereo : kNone;
    else if (numInputs >= 2 && numOutputs >= 1)
        // Stereo into one output takes the left channel only.
        routine_ = numOutputs == 1 ? kMono : kStereo;
    numChannels_ = routine_ == kStereo ? 2 : 1;
    // Both buffers exist even in mono, and maxFrames_ is at least 1, so the work pointers are
    // valid for every routine.
    for (auto& buffer : work_) buffer = std::make_unique<float[]>(maxFrames_);
    const int ch = numChannels_, fs = sampleRate;
    clip1_ = std::make_unique<SoftClip_Qmt>(ch);
    clip2_ = std::make_unique<SoftClip_Qmt>(ch);
    clip3_ = std::make_unique<SoftClip_Qmt>(ch);
    // The three tone sections start at 0 dB and follow SetBass, SetMid and SetHi; the sections
    // after them keep the gains given here.
    bassShelf_ = std::make_unique<Lowpass>(ch, fs, 600.0f, 0.0f);
    midPeak_ = std::make_unique<Bandpass>(ch, fs, 1200.0f, 0.0f, 5.33f);
    trebleShelf_ = std::make_unique<Highpass>(ch, fs, 2500.0f, 0.0f);
    shelf500_ = std::make_unique<Lowpass>(ch, fs, 500.0f, -10.0f);
    shelf400_ = std::make_unique<Lowpass>(ch, fs, 400.0f, -15.0f);
    peak120_ = std::make_unique<Bandpass>(ch, fs, 120.0f, 6.0f, 5.33f);
    peak500_ = std::make_unique<Bandpass>(ch, fs, 500.0f, -6.0f, 5.33f);
    peak1069_ = std::make_unique<Bandpass>(ch, fs, 1069.0f, -8.6f, 4.33f);
    speakerA_ = std::make_unique<Highpass>(ch, fs, 4000.0f, -15.0f);
    speakerB_ = std::make_unique<Highpass>(ch, fs, 4000.0f, -15.0f);
    dcBlocker_ = std::make_unique<DC_Compensate>(ch);
}

Overdrive_Qmt::~Overdrive_Qmt() = default;

// Decibels to a linear factor: 0 dB gives 1 and 15 dB gives 10^0.75, about 5.62.
void Overdrive_Qmt::SetInput(float dB) { inputGain_ = static_cast<float>(std::pow(10.0, 0.05 * dB)); }
void Overdrive_Qmt::SetOutput(float dB) { outputGain_ = static_cast<float>(std::pow(10.0, 0.05 * dB)); }

void Overdrive_Qmt::SetDrive(float percent) {
    // 50 % is 9 dB, a factor of about 2.82; 100 % is 18 dB, about 7.94.
    const float d = static_cast<float>(std::pow(10.0, 0.05 * 0.18 * percent));
    for (SoftClip_Qmt* clip : {clip1_.get(), clip2_.get(), clip3_.get()}) {
        if (fresh_)
            clip->SetDriveNow(d);
        else
            clip->SetDrive(d);
    }
    // A blocker that lost its estimate to a NaN starts again at rest on the bias that the first
    // stage gives for silence at this drive, so it plays no bias transient either.
    dcBlocker_->SetRecovery(clip1_->SettledOutput(kBias));
}

void Overdrive_Qmt::Reset() {
    for (SoftClip_Qmt* clip : {clip1_.get(), clip2_.get(), clip3_.get()}) clip->SettleDrive();
    // The sections are of three classes, so the casts to their base give the list a single element
    // type.
    for (EqSection* section : {static_cast<EqSection*>(bassShelf_.get()), static_cast<EqSection*>(midPeak_.get()),
                               static_cast<EqSection*>(trebleShelf_.get()), static_cast<EqSection*>(shelf500_.get()),
                               static_cast<EqSection*>(shelf400_.get()), static_cast<EqSection*>(peak120_.get()),
                               static_cast<EqSection*>(peak500_.get()), static_cast<EqSection*>(peak1069_.get()),
                               static_cast<EqSection*>(speakerA_.get()), static_cast<EqSection*>(speakerB_.get())})
        section->Reset();
    // The first block puts the DC blocker at rest on the bias again.
    fresh_ = true;
}

void Overdrive_Qmt::SetBass(float dB) { bassShelf_->SetGain(dB); }
void Overdrive_Qmt::SetMid(float dB) { midPeak_->SetGain(dB); }
void Overdrive_Qmt::SetHi(float dB) { trebleShelf_->SetGain(dB); }

void Overdrive_Qmt::SetSpeaker(float value) {
    // The finite check comes first because clamp lets NaN through and converting NaN to int is
    // undefined. The cast truncates, so 0.9 gives 0; 1 and -1 both count as on in ProcessSamples.
    speaker_ = std::isfinite(value) ? static_cast<int>(std::clamp(value, -1.0f, 1.0f)) : 0;
}

void Overdrive_Qmt::SetStyle(float value) {
    // The style indexes the voicings; values from chunks or automation stay inside them.
    style_ = std::isfinite(value) ? static_cast<int>(std::clamp(value, 0.0f, 5.0f)) : 0;
}

// Writes straight into out at unity input gain, without speaker filters or output gain. The fresh
// start and the limit to maxFrames_ belong to ProcessSamples.
void Overdrive_Qmt::ProcessTubes(float** in, float** out, int frames) { runStages(in, out, frames, 1.0f, false); }

void Overdrive_Qmt::runStages(float** in, float** out, int frames, float inputGain, bool withSpeaker) {
    // The input gain and the bias in one pass.
    for (int c = 0; c < numChannels_; ++c) {
        const float* x = in[c];
        float* y = out[c];
        for (int n = 0; n < frames; ++n) y[n] = x[n] * inputGain + kBias;
    }
    // From here on each stage works in place on out.
    float** w = out;
    clip1_->ProcessSamples(w, w, frames);
    LinearRun linear(w, frames, numChannels_);
    // A clipper is not linear, so the sections queued before it must have run on the samples
    // first; moving them across it would change the sound.
    auto clip = [&](SoftClip_Qmt& stage) {
        linear.run();
        stage.ProcessSamples(w, w, frames);
    };
    // The blocker comes right after the first clipper so that the offset from the bias does not
    // reach the tone sections or the later clippers.
    linear.add(*dcBlocker_);
    linear.add(*bassShelf_);
    linear.add(*midPeak_);
    linear.add(*trebleShelf_);
    if (style_ == 4) linear.add(*shelf500_);
    if (style_ == 5) linear.add(*peak500_);
    // Style 0 uses the first clipper only, style 1 adds the second, and styles 2 to 5 use all
    // three. Style 3, for example, runs clip2_, peak120_, clip3_ and skips shelf400_.
    if (style_ > 0) clip(*clip2_);
    if (style_ == 3) linear.add(*peak120_);
    if (style_ > 1) clip(*clip3_);
    if (style_ != 3) linear.add(*shelf400_);
    if (style_ == 2) linear.add(*peak1069_);
    if (withSpeaker) {
        linear.add(*speakerA_);
        linear.add(*speakerB_);
    }
    // Runs what was queued after the last clipper; in style 0 that is every section, the DC
    // blocker included.
    linear.run();
}

void Overdrive_Qmt::ProcessSamples(float** inputs, float** outputs, int frames, int accumulate) {
    // The outputs are left untouched here, and fresh_ stays set for the first block that is really
    // processed.
    if (routine_ == kNone || frames <= 0) return;
    if (fresh_) {
        fresh_ = false;
        // At a drive of 1 the bias of 0.053 maps to about 0.0354, below the knee, and the make-up
        // gain brings the resting level to about 0.0451.
        dcBlocker_->SetRest(clip1_->SettledOutput(kBias));
    }
    // The work buffers hold maxFrames_ frames, so anything past that in a longer block is not
    // written.
    frames = std::min(frames, maxFrames_);
    float* work[2] = {work_[0].get(), work_[1].get()};
    // The gains in locals: a store through a float pointer could alias the members, and
    // reloading them every sample keeps these loops from vectorising.
    const float inputGain = inputGain_, outputGain = outputGain_;
    // The whole block is finished in the work buffers before any output is written, so inputs and
    // outputs may share memory.
    runStages(inputs, work, frames, inputGain, speaker_ != 0);
    // The output gain on the way out.
    const int outs = routine_ == kMono ? 1 : 2;
    for (int o = 0; o < outs; ++o) {
        // For mono to stereo both outputs read the single processed channel, work[0].
        const float* src = work[routine_ == kStereo ? o : 0];
        float* out = outputs[o];
        if (accumulate)
            for (int n = 0; n < frames; ++n) out[n] += src[n] * outputGain;
        else
            for (int n = 0; n < frames; ++n) out[n] = src[n] * outputGain;
    }
}

}  // namespace overdrive
