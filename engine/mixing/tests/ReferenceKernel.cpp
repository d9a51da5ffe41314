/*
 * Turns a kernel pointer into a kind, then runs that kind through one per-sample loop whose band
 * count, send count and ramping are chosen at run time. referenceFor does the lookup; referenceMix
 * checks which strip values have moved and picks the arguments for frame, which does all the
 * arithmetic. Filter histories, current levels, previous coefficients and the peak are updated in
 * the strip and carry into the next block, so two runs can only be compared from equal starting
 * states.
 */
#include "engine/mixing/tests/ReferenceKernel.h"

#include <cmath>

#include "engine/mixing/ChannelStrip.h"

namespace lumetra {

namespace {

enum class Coefs { kTarget, kRamp };
enum class Sends { kTarget, kRamp };

// Each sample passes through the bands in list order, then feeds the sends, then the two output
// gains, so sends are taken after the EQ and before the strip's gains.
void frame(ChannelStrip& s, int bands, int sends, Coefs coefs, Sends sendKind, float* left, const float* source,
           int32_t count, float* right)
{
    // Count 0 or less: nothing moves; the kernels store zero steps rather than infinities.
    const double inv = count > 0 ? 1.0 / double(count) : 0.0;

    float sendGain[8], sendStep[8];
    float* sendBlock[8];
    for (int j = 0; j < sends; ++j) {
        sendBlock[j] = s.activeSendBlock[j];
        sendStep[j] = 0;
        if (sendKind == Sends::kRamp) {
            sendGain[j] = s.activeSendCurrent[j];
            if (s.activeSendTarget[j] != s.activeSendCurrent[j]) {
                // The difference is taken in float, scaled in double and rounded back once;
                // another order could change the last bit. From 0.5 to 0.25 over 64 frames the
                // step is -0.00390625.
                sendStep[j] = float(double(s.activeSendTarget[j] - s.activeSendCurrent[j]) * inv);
                // Marked as arrived before the loop runs, so the next block finds no change and
                // does not ramp again.
                s.activeSendCurrent[j] = s.activeSendTarget[j];
            }
        } else {
            sendGain[j] = s.activeSendTarget[j];
        }
    }

    float stepL = 0, stepR = 0;
    if (s.targetGainL != s.currentGainL || s.targetGainR != s.currentGainR) {
        stepL = float(double(s.targetGainL - s.currentGainL) * inv);
        stepR = float(double(s.targetGainR - s.currentGainR) * inv);
    }
    float gainL = s.currentGainL < 1e-9f ? 0.0f : s.currentGainL;
    float gainR = s.currentGainR < 1e-9f ? 0.0f : s.currentGainR;
    // Starts from the stored peak, so a quieter block never lowers it.
    float peak = peakTable[s.index].load();

    if (coefs == Coefs::kRamp) {
        for (int b = 0; b < bands; ++b) {
            EqBandFilter& f = *s.bandList[b];
            for (int k = 0; k < 5; ++k) {
                // Frame 0 runs on the previous coefficients and the last frame is one step short
                // of the target, which the next block then uses directly.
                f.coefRunning[k] = f.coefPrevious[k];
                f.coefStep[k] = inv * (f.coefTarget[k] - f.coefPrevious[k]);
                f.coefPrevious[k] = f.coefTarget[k];
            }
        }
    }

    for (int32_t i = 0; i < count; ++i) {
        float x = source[i];
        for (int b = 0; b < bands; ++b) {
            EqBandFilter& f = *s.bandList[b];
            double* c = coefs == Coefs::kRamp ? f.coefRunning : f.coefTarget;
            // The order of the terms is part of the result, since floating-point sums depend on
            // it. The sum is double, but the history and the next band get the value narrowed to
            // float.
            const double y = c[1] * f.x1 + c[2] * f.x2 - c[4] * f.y2 + c[0] * double(x) - c[3] * f.y1;
            const float out = float(y);
            f.x2 = f.x1;
            f.x1 = x;
            f.y2 = f.y1;
            f.y1 = out;
            if (coefs == Coefs::kRamp)
                for (int k = 0; k < 5; ++k)
                    c[k] += f.coefStep[k];
            x = out;
        }
        for (int j = 0; j < sends; ++j) {
            sendBlock[j][i] += x * sendGain[j];
            if (sendKind == Sends::kRamp)
                sendGain[j] += sendStep[j];
        }
        if (std::fabs(x) > peak)
            peak = std::fabs(x);
        // The strip's own last contribution to each output, not the output's running mix:
        // a fade of the strip starts from it. Into one channel, both halves went there.
        const float toLeft = x * gainL, toRight = x * gainR;
        left[i] += toLeft;
        right[i] += toRight;
        s.lastOutL = left == right ? toLeft + toRight : toLeft;
        s.lastOutR = left == right ? toLeft + toRight : toRight;
        gainL += stepL;
        gainR += stepR;
    }
    // A ramp that ends within its last step ends on the target.
    s.currentGainL = stepL != 0.0f && std::fabs(s.targetGainL - gainL) <= std::fabs(stepL) ? s.targetGainL : gainL;
    s.currentGainR = stepR != 0.0f && std::fabs(s.targetGainR - gainR) <= std::fabs(stepR) ? s.targetGainR : gainR;
    if (count > 0)
        peakTable[s.index].store(peak);
}

bool sendChanged(const ChannelStrip& s, int sends)
{
    for (int j = 0; j < sends; ++j)
        if (s.activeSendTarget[j] != s.activeSendCurrent[j])
            return true;
    return false;
}

// Clears the flag so that the coefficients ramp for one block only. Sends can take the ramp path
// even when none moved: equal levels give a zero step.
void eqRamp(ChannelStrip& s, float* left, const float* source, int32_t count, float* right)
{
    s.eqChanged = 0;
    frame(s, s.bandCount, s.sendCount, Coefs::kRamp, Sends::kRamp, left, source, count, right);
}

} // namespace

// The grid is searched first, and a pointer that matches nothing named here is taken as the EQ
// ramp.
ReferenceKernel referenceFor(MixKernel kernel)
{
    for (int b = 0; b < KernelTable::kGridBands; ++b)
        for (int s = 0; s < KernelTable::kGridSends; ++s)
            if (kernel == kKernelTable.grid[b][s])
                return {ReferenceKernel::kGrid, b, s};
    if (kernel == kKernelTable.silent)
        return {ReferenceKernel::kSilent};
    if (kernel == kKernelTable.eqAny)
        return {ReferenceKernel::kEqAny};
    if (kernel == kKernelTable.noEqAny)
        return {ReferenceKernel::kNoEqAny};
    if (kernel == &ChannelStrip::mixSendRampFloat)
        return {ReferenceKernel::kSendRamp};
    if (kernel == &ChannelStrip::mixEqSendRampFloat)
        return {ReferenceKernel::kEqSendRamp};
    return {ReferenceKernel::kEqRamp};
}

void referenceMix(ChannelStrip& s, ReferenceKernel k, float* left, const float* source, int32_t count, float* right)
{
    switch (k.kind) {
    case ReferenceKernel::kGrid:
        // An EQ change goes first because its ramp also moves the sends. Without bands the flag is
        // left set for a later kernel.
        if (k.bands >= 1 && s.eqChanged)
            return eqRamp(s, left, source, count, right);
        // Only the grid's own sends are checked, but the ramp then runs over the strip's full
        // counts; the steady case below keeps the grid's fixed shape.
        if (sendChanged(s, k.sends))
            return frame(s, k.bands >= 1 ? s.bandCount : 0, s.sendCount, Coefs::kTarget, Sends::kRamp, left,
                         source, count, right);
        return frame(s, k.bands, k.sends, Coefs::kTarget, Sends::kTarget, left, source, count, right);
    case ReferenceKernel::kEqAny:
        if (s.eqChanged)
            return eqRamp(s, left, source, count, right);
        if (sendChanged(s, s.sendCount))
            return frame(s, s.bandCount, s.sendCount, Coefs::kTarget, Sends::kRamp, left, source, count, right);
        return frame(s, s.bandCount, s.sendCount, Coefs::kTarget, Sends::kTarget, left, source, count, right);
    case ReferenceKernel::kNoEqAny:
        return frame(s, 0, s.sendCount, Coefs::kTarget, sendChanged(s, s.sendCount) ? Sends::kRamp : Sends::kTarget,
                     left, source, count, right);
    case ReferenceKernel::kSendRamp:
        return frame(s, 0, s.sendCount, Coefs::kTarget, Sends::kRamp, left, source, count, right);
    case ReferenceKernel::kEqSendRamp:
        return frame(s, s.bandCount, s.sendCount, Coefs::kTarget, Sends::kRamp, left, source, count, right);
    case ReferenceKernel::kEqRamp:
        return eqRamp(s, left, source, count, right);
    // audibleKernel must not be the silent kernel here: nothing is consumed before the call, so it
    // would recurse without end.
    case ReferenceKernel::kSilent:
        // While the gains or a send still move, the strip's own kernel; then none.
        if (s.targetGainL != s.currentGainL || s.targetGainR != s.currentGainR || sendChanged(s, s.sendCount))
            return referenceMix(s, referenceFor(s.audibleKernel), left, source, count, right);
        return frame(s, 0, 0, Coefs::kTarget, Sends::kTarget, left, source, count, right);
    }
}

} // namespace lumetra
