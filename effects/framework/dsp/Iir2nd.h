#pragma once
// A multi-channel second-order recursive section, computed in double precision on float
// buffers; it passes audio through untouched while its coefficients are the identity.

#include <cstdint>

#include "effects/framework/dsp/MemoryPool.h"

int32_t Iir2ndMemSize(int32_t numChannels);

class Iir2nd {
public:
    // b: b0, b1, b2 (feed-forward); a: a1, a2 (feedback); either may be null.
    Iir2nd(int32_t numChannels, const double* b = nullptr, const double* a = nullptr);
    virtual ~Iir2nd();
    Iir2nd(const Iir2nd&) = delete;
    Iir2nd& operator=(const Iir2nd&) = delete;

    void SetCoeffA(const double* a);
    void SetCoeffB(const double* b);
    void checkBypass();
    // Both histories of every channel to 0, as a new section has them.
    void clearHistory();
    // in and out may be the same buffers.
    void ProcessSamples(float** in, float** out, int32_t frames);

    bool isBypassed() const { return bypass != 0; }
    // Per channel: y[n-1], y[n-2].
    const double* outputHistory(int32_t channel) const { return yHistory[channel]; }
    // Per channel: the last input, x[n-1], x[n-2].
    const double* inputHistory(int32_t channel) const { return xHistory[channel]; }

    // A section's coefficients and histories in the lanes of a vector V, a channel in each lane
    // (a Pair holds the two channels of a pair): several sections can then run sample by
    // sample in one loop, their recursions overlapping, with exactly the operations of
    // ProcessSamples.
    using Pair = double __attribute__((vector_size(16)));
    template <class V>
    struct Lanes {
        V b0, b1, b2, a1, a2, x1, x2, y1, y2;
        // v: the input, then the output.
        __attribute__((always_inline)) void step(V& v)
        {
            const V y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    };
    using PairState = Lanes<Pair>;
    // For a section of two channels that is not bypassed; storePair, after at least one step,
    // ends the block as ProcessSamples does.
    PairState loadPair() const;
    void storePair(const PairState& state);

private:
    void processPair(float** in, float** out, int32_t frames);

    int32_t numChannels;
    MemoryPool* pool;
    double** yHistory;
    double** xHistory;
    double* a;
    double* b;
    int32_t bypass = 0;
};
