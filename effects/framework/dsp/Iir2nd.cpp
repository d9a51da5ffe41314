#include "effects/framework/dsp/Iir2nd.h"

#include <cmath>
#include <cstring>

namespace {
// Output history below this is flushed at the end of each block, so a decay never turns
// denormal. It lies far below any sample a file can hold: a floor near one step of 16 bits
// cut a slow tail where a block happened to end, and how the host cut its blocks then
// changed the output by several steps.
constexpr double kHistoryFloor = 1e-30;

// A NaN or infinity in the history would feed back for ever: the section starts again from
// silence instead (no allocation, so the audio path may do it).
void flushNonFinite(double* xh, double* yh)
{
    if (std::isfinite(xh[0]) && std::isfinite(xh[1]) && std::isfinite(xh[2]) && std::isfinite(yh[0]) &&
        std::isfinite(yh[1]))
        return;
    xh[0] = xh[1] = xh[2] = 0.0;
    yh[0] = yh[1] = 0.0;
}
}

void Iir2nd::clearHistory()
{
    for (int32_t c = 0; c < numChannels; ++c) {
        std::memset(yHistory[c], 0, 2 * sizeof(double));
        std::memset(xHistory[c], 0, 3 * sizeof(double));
    }
}

int32_t Iir2ndMemSize(int32_t numChannels)
{
    return SizeofDoubles(numChannels, 3) + SizeofDoubles(numChannels, 2) + SizeofDoubleArray(2) +
           SizeofDoubleArray(3);
}

Iir2nd::Iir2nd(int32_t channels, const double* bIn, const double* aIn)
    : numChannels(channels > 0 ? channels : 0), pool(new MemoryPool(Iir2ndMemSize(numChannels)))
{
    try {
        yHistory = pool->NewDoubles(numChannels, 2);
        xHistory = pool->NewDoubles(numChannels, 3);
        a = pool->NewDoubleArray(2);
        b = pool->NewDoubleArray(3);
    } catch (...) {
        delete pool;
        throw;
    }
    b[0] = 1.0;
    if (aIn)
        std::memcpy(a, aIn, 2 * sizeof(double));
    if (bIn)
        std::memcpy(b, bIn, 3 * sizeof(double));
    checkBypass();
}

Iir2nd::~Iir2nd() { delete pool; }

void Iir2nd::SetCoeffA(const double* aIn)
{
    if (aIn)
        std::memcpy(a, aIn, 2 * sizeof(double));
    checkBypass();
}

void Iir2nd::SetCoeffB(const double* bIn)
{
    if (bIn)
        std::memcpy(b, bIn, 3 * sizeof(double));
    checkBypass();
}

void Iir2nd::checkBypass()
{
    bypass = (a[0] == 0.0 && a[1] == 0.0 && b[0] == 1.0 && b[1] == 0.0 && b[2] == 0.0) ? 1 : 0;
}

void Iir2nd::ProcessSamples(float** in, float** out, int32_t frames)
{
    if (frames <= 0 || !in || !out)
        return;
    if (numChannels == 2 && !bypass) {
        processPair(in, out, frames);
        return;
    }
    const double b0 = b[0], b1 = b[1], b2 = b[2], a1 = a[0], a2 = a[1];
    for (int32_t c = 0; c < numChannels; ++c) {
        const float* src = in[c];
        float* dst = out[c];
        double* xh = xHistory[c];
        double* yh = yHistory[c];
        if (bypass) {
            if (src != dst)
                std::memmove(dst, src, size_t(frames) * sizeof(float));
            // The histories become what the identity filter would have left, so leaving the
            // identity later continues without a jump. A one-frame block shifts them by one.
            double last = src == dst ? dst[frames - 1] : src[frames - 1];
            double before = frames >= 2 ? double(dst[frames - 2]) : xh[1];
            double yBefore = frames >= 2 ? double(dst[frames - 2]) : yh[0];
            xh[2] = before;
            xh[1] = last;
            xh[0] = last;
            yh[1] = yBefore;
            yh[0] = last;
            flushNonFinite(xh, yh);
            continue;
        }
        double x1 = xh[1], x2 = xh[2], y1 = yh[0], y2 = yh[1], x = xh[0];
        for (int32_t n = 0; n < frames; ++n) {
            x = double(src[n]);
            double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            dst[n] = float(y);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        xh[0] = x;
        xh[1] = x1;
        xh[2] = x2;
        yh[0] = std::fabs(y1) < kHistoryFloor ? 0.0 : y1;
        yh[1] = std::fabs(y2) < kHistoryFloor ? 0.0 : y2;
        flushNonFinite(xh, yh);
    }
}

Iir2nd::PairState Iir2nd::loadPair() const
{
    const double* xl = xHistory[0];
    const double* xr = xHistory[1];
    const double* yl = yHistory[0];
    const double* yr = yHistory[1];
    return PairState{{b[0], b[0]},   {b[1], b[1]},   {b[2], b[2]},   {a[0], a[0]}, {a[1], a[1]},
                     {xl[1], xr[1]}, {xl[2], xr[2]}, {yl[0], yr[0]}, {yl[1], yr[1]}};
}

void Iir2nd::storePair(const PairState& s)
{
    for (int c = 0; c < 2; ++c) {
        double* xh = xHistory[c];
        double* yh = yHistory[c];
        xh[0] = s.x1[c];  // the last input
        xh[1] = s.x1[c];
        xh[2] = s.x2[c];
        yh[0] = std::fabs(s.y1[c]) < kHistoryFloor ? 0.0 : s.y1[c];
        yh[1] = std::fabs(s.y2[c]) < kHistoryFloor ? 0.0 : s.y2[c];
        flushNonFinite(xh, yh);
    }
}

// Both channels of a pair in the two lanes of one register: each lane does exactly the
// operations of the one-channel loop, in its order, so the samples are the same bit for bit;
// the two recursions then overlap instead of each waiting out its own latency.
void Iir2nd::processPair(float** in, float** out, int32_t frames)
{
    PairState s = loadPair();
    const float* srcL = in[0];
    const float* srcR = in[1];
    float* dstL = out[0];
    float* dstR = out[1];
    for (int32_t n = 0; n < frames; ++n) {
        Pair y = {double(srcL[n]), double(srcR[n])};
        s.step(y);
        dstL[n] = float(y[0]);
        dstR[n] = float(y[1]);
    }
    storePair(s);
}
