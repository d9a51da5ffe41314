/*
 * Routes several calling styles, such as one interleaved frame, in-place blocks and blocks at an
 * offset, into the one processSamples that takes inputs, outputs and a frame count. That method
 * does nothing in the base, so a subclass supplies the work. CLimitSamples does so by splitting
 * the block and handing the pieces to processAlgorithm. The channel pointers live in member lists
 * that are overwritten per call, so one object cannot serve two calls at once.
 */
#pragma once
// Block-processing templates of the effects' algorithms. The pointer lists are made once at
// construction; processing only rewrites pointers, so it allocates nothing.

#include <cstddef>

namespace vdr_std {

template <class T>
const T& calculateMin(const T& a, const T& b)
{
    return a < b ? a : b;
}

// An owned list of n pointers.
template <class P>
class CBuffer {
public:
    explicit CBuffer(int n = 0) { resize(n); }
    ~CBuffer() { delete[] entries; }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    // Old pointers are dropped, not carried over, and the new ones start as null. Clearing entries
    // before new keeps the destructor from deleting the freed list again if the allocation throws.
    void resize(int n)
    {
        delete[] entries;
        entries = nullptr;
        count = n > 0 ? n : 0;
        if (count)
            entries = new P[size_t(count)]();
    }
    void set(P p)
    {
        for (int i = 0; i < count; ++i)
            entries[i] = p;
    }
    operator P*() { return entries; }
    P& operator[](int i) { return entries[i]; }
    int size() const { return count; }

private:
    P* entries = nullptr;
    int count = 0;
};

template <class T>
class CProcessSamplesBasis {
public:
    CProcessSamplesBasis(int numInputs, int numOutputs, int maxFrames, T value)
        : numInputs(numInputs), numOutputs(numOutputs), value(value), maxFrames(maxFrames),
          inputs(numInputs), outputs(numOutputs)
    {
    }
    virtual ~CProcessSamplesBasis() = default;

    // One interleaved frame, in place or from in to out.
    virtual void processOneSample(T* frame) { processOneSample(frame, frame); }
    // Channel i of an interleaved frame sits at in + i, so each channel becomes a block of length
    // 1.
    virtual void processOneSample(T* in, T* out)
    {
        for (int i = 0; i < numInputs; ++i)
            inputs[i] = in + i;
        for (int j = 0; j < numOutputs; ++j)
            outputs[j] = out + j;
        processSamples(inputs, outputs, 1);
    }
    virtual void processSamples(T** io, int frames) { processSamples(io, io, frames); }
    virtual void processSamples(T**, T**, int) {}
    virtual void processSamples(T** io) { processSamples(io, io, maxFrames); }
    virtual void processSamples(T** in, T** out) { processSamples(in, out, maxFrames); }
    virtual void processWithOffset(T** in, int inOffset, T** out, int outOffset, int frames)
    {
        for (int i = 0; i < numInputs; ++i)
            inputs[i] = in[i] + inOffset;
        for (int j = 0; j < numOutputs; ++j)
            outputs[j] = out[j] + outOffset;
        processSamples(inputs, outputs, frames);
    }
    virtual int getDelay() { return 0; }
    virtual void reset() {}

    int getNumInputs() const { return numInputs; }
    int getNumOutputs() const { return numOutputs; }
    int getMaxFrames() const { return maxFrames; }

protected:
    int numInputs;
    int numOutputs;
    T value;
    int maxFrames;
    CBuffer<T*> inputs;
    CBuffer<T*> outputs;
};

// Cuts a host block into pieces of at most maxFrames frames for processAlgorithm. A maxFrames
// below 1 is taken as 1, so every block finishes.
template <class T>
class CLimitSamples : public CProcessSamplesBasis<T> {
public:
    // The argument order differs from the base: maxFrames comes before numOutputs here.
    CLimitSamples(int numInputs, int maxFrames, int numOutputs)
        : CProcessSamplesBasis<T>(numInputs, numOutputs, maxFrames > 0 ? maxFrames : 1, T(-1.0)),
          limitInputs(numInputs), limitOutputs(numOutputs)
    {
    }

    using CProcessSamplesBasis<T>::processSamples;

    void processSamples(T** in, T** out, int frames) override
    {
        const int maxFrames = this->maxFrames;
        // With maxFrames 64, a block of 150 frames runs as 64, 64 and 22 at offsets 0, 64 and 128.
        // Zero or negative frames run nothing.
        for (int offset = 0; offset < frames; offset += maxFrames) {
            for (int i = 0; i < this->numInputs; ++i)
                limitInputs[i] = in[i] + offset;
            for (int j = 0; j < this->numOutputs; ++j)
                limitOutputs[j] = out[j] + offset;
            int left = frames - offset;
            int piece = calculateMin(left, maxFrames);
            processAlgorithm(limitInputs, limitOutputs, piece);
        }
    }

    // Gets between 1 and maxFrames frames. Both lists are rewritten for the next piece, so an
    // implementation must not hold on to them.
    virtual void processAlgorithm(T** in, T** out, int frames) = 0;

protected:
    // Separate from the base lists because processWithOffset passes those in as the source.
    // Writing the pieces back into them would add up the offsets: the third piece of 64 would
    // start at 192 instead of 128.
    CBuffer<T*> limitInputs;
    CBuffer<T*> limitOutputs;
};

}
