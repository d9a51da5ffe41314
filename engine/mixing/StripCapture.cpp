/*
 * Collects what strips add to outputs and sends as terms in private blocks, then replays them into
 * the shared ones. After begin, mix and fade get their blocks from term; finish must run before
 * addInto, or no strip gets its last output values. A strip's captureState holds its term indices,
 * which count only while its round matches the run's.
 */
#include "engine/mixing/StripCapture.h"

#include <algorithm>

#include "engine/mixing/ChannelStrip.h"

namespace lumetra {

namespace {

// A memset would give +0, and -0 + +0 is +0, so a destination sample of -0 would change its bits.
void fillNegativeZero(float* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        p[i] = -0.0f;
}

} // namespace

void StripCapture::begin(uint32_t round, CaptureTerm* terms, ChannelStrip** strips, int32_t termCapacity,
                         float* samples, int64_t sampleCapacity, float* const* work, int32_t frames)
{
    round_ = round;
    terms_ = terms;
    strips_ = strips;
    capacity_ = termCapacity;
    count_ = 0;
    stripCount_ = 0;
    samples_ = samples;
    sampleCapacity_ = sampleCapacity;
    frames_ = frames;
    spill_ = samples;
    // With 512 frames and room for 2048 samples, three terms fit behind the spill block.
    used_ = frames; // the spill block
    for (int32_t k = 0; k < 4; ++k)
        work_[k] = work[k];
}

void StripCapture::noteStrip(ChannelStrip& strip)
{
    StripCaptureState& st = strip.captureState;
    // The stamp makes the reset happen once per run, at the strip's first term.
    st.round = round_;
    std::fill(st.slot, st.slot + StripCaptureState::kSlots, -1);
    st.lastTerm = -1;
    if (stripCount_ < capacity_)
        strips_[stripCount_++] = &strip;
}

float* StripCapture::term(ChannelStrip& strip, int32_t slot, float* destination, int32_t at, int32_t count)
{
    StripCaptureState& st = strip.captureState;
    if (st.round != round_)
        noteStrip(strip);
    const int32_t end = at + count;
    const int32_t k = st.slot[slot];
    if (k >= 0) {
        CaptureTerm& t = terms_[k];
        // The strip's next frames into the same destination join its term; frames it adds
        // into a second time start a term of their own, added after the first.
        if (t.destination == destination && (at >= t.to || end <= t.from)) {
            // addInto adds every frame between from and to, so a gap must not keep old samples. A
            // term over [0, 128) that gets 64 frames at 192 has [128, 192) filled here and then
            // ends at 256.
            if (at >= t.to)
                fillNegativeZero(t.samples + t.to, at - t.to);
            else
                fillNegativeZero(t.samples + end, t.from - end);
            fillNegativeZero(t.samples + at, count);
            t.from = std::min(t.from, at);
            t.to = std::max(t.to, end);
            return t.samples;
        }
    }
    // No term points at the spill block, so what is written there is dropped and only counted.
    if (count_ == capacity_ || used_ + frames_ > sampleCapacity_) {
        ++overflows_;
        return spill_;
    }
    CaptureTerm& t = terms_[count_];
    t = CaptureTerm{};
    t.destination = destination;
    t.samples = samples_ + used_;
    t.from = at;
    t.to = end;
    used_ += frames_;
    fillNegativeZero(t.samples + at, count);
    st.slot[slot] = count_++;
    return t.samples;
}

void StripCapture::mix(ChannelStrip& strip, int32_t at, float* left, const float* source, int32_t count,
                       float* right)
{
    if (count <= 0) {
        (strip.*strip.kernelFloat)(left, source, count, right);
        return;
    }
    // The kernel adds into each sample's sends before its outputs: the terms are made, and
    // so added, in that order.
    float* sends[ChannelStrip::kSends];
    const int32_t n = std::min(strip.sendCount, ChannelStrip::kSends);
    for (int32_t j = 0; j < n; ++j) {
        sends[j] = strip.activeSendBlock[j];
        // Taking `at` off gives the send block's frame 0, the key by which a later call of this
        // strip finds the same term.
        if (sends[j])
            strip.activeSendBlock[j] = term(strip, 2 + j, sends[j] - at, at, count) + at;
    }
    float* l = term(strip, 0, left - at, at, count) + at;
    const int32_t leftTerm = strip.captureState.slot[0];
    float* r = term(strip, 1, right - at, at, count) + at;
    (strip.*strip.kernelFloat)(l, source, count, r);
    // The renderer moves these pointers on after a chunk, so they must point into the shared sends
    // again.
    for (int32_t j = 0; j < n; ++j)
        strip.activeSendBlock[j] = sends[j];
    StripCaptureState& st = strip.captureState;
    // The later of the two terms is kept, so both sides are in the outputs when the last values
    // are read: terms 4 and 5 give 5.
    st.lastTerm = std::max(leftTerm, st.slot[1]);
    st.lastAt = at + count - 1;
    st.lastLeft = left - at;
    st.lastRight = right - at;
}

void StripCapture::fade(ChannelStrip& strip, int32_t at, float* left, float* right, int32_t count, float startL,
                        float stepL, float startR, float stepR)
{
    if (count <= 0)
        return;
    float* l = term(strip, 0, left - at, at, count) + at;
    float* r = term(strip, 1, right - at, at, count) + at;
    for (int32_t i = 0; i < count; ++i) {
        // Plain stores are enough, as a term's frames hold only -0 here; an overlap would have
        // started a new term.
        l[i] = startL - float(i) * stepL;
        r[i] = startR - float(i) * stepR;
    }
    // The fade leaves the last outputs at zero, as the strip has set them.
    strip.captureState.lastTerm = -1;
}

void StripCapture::finish()
{
    for (int32_t k = 0; k < stripCount_; ++k) {
        StripCaptureState& st = strips_[k]->captureState;
        if (st.lastTerm < 0)
            continue;
        CaptureTerm& t = terms_[st.lastTerm];
        t.lastOf = strips_[k];
        t.lastAt = st.lastAt;
        t.lastLeft = st.lastLeft;
        t.lastRight = st.lastRight;
    }
}

void StripCapture::addInto(int32_t from, int32_t to) const
{
    for (int32_t k = 0; k < count_; ++k) {
        const CaptureTerm& t = terms_[k];
        // The block may be added in pieces: a term over [128, 512) gives frames 128 to 255 to the
        // range [0, 256) and the rest to [256, 512). Ranges must not overlap, or frames are added
        // twice.
        const int32_t lo = std::max(t.from, from);
        const int32_t hi = std::min(t.to, to);
        float* d = t.destination;
        const float* s = t.samples;
        for (int32_t i = lo; i < hi; ++i)
            d[i] = d[i] + s[i];
        // Read inside the loop, before later terms change the sample. A last frame of 255 belongs
        // to the range [0, 256), not to [256, 512).
        if (t.lastOf && t.lastAt >= from && t.lastAt < to) {
            t.lastOf->lastOutL = t.lastLeft[t.lastAt];
            t.lastOf->lastOutR = t.lastRight[t.lastAt];
        }
    }
}

} // namespace lumetra
