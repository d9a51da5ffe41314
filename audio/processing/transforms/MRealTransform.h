#pragma once
// Real-input spectrum transforms: MRealFft, an in-place FFT whose spectrum is
// packed into the input's N floats ([0] DC, [1] Nyquist, then Re/Im pairs of
// bins 1 .. N/2 - 1), and MHartleyTransform, the discrete Hartley transform in
// natural order. Both compute through FFTW in single precision. Forward
// transforms are unscaled, inverse ones divide by N.
//
// The caller owns every buffer. A transform object is used by one thread at a
// time; plans are shared between objects and threads (made once per size under
// one lock).

#include <cstdint>

namespace lumetra {

class MRealTransform {
public:
    MRealTransform() = default;
    MRealTransform(const MRealTransform&) = delete;
    MRealTransform& operator=(const MRealTransform&) = delete;
    virtual ~MRealTransform() = default;

    // forward: time to frequency. The base touches nothing and answers true.
    virtual bool transform(bool forward, float* in, float* out, int32_t size);
    // Bin magnitudes (out[0] the raw first value); the largest over k >= 1, or
    // -3.4028235e38 when there is none. The base answers 0.
    virtual double getMagnitudes(const float* spectrum, float* out, int32_t size);
    // Levels as 10 ln(power); the largest over k >= 1. The base answers 0.
    virtual double getLevels(const float* spectrum, float* out, int32_t size);
    virtual void getBin(const float* spectrum, int32_t k, double& re, double& im);
    virtual void setBin(float* spectrum, int32_t k, double re, double im);

    void setSize(int32_t size) { size_ = size; }
    int32_t getSize() const { return size_; }

protected:
    int32_t size_ = 0;
};

class MRealFft : public MRealTransform {
public:
    static constexpr int32_t kMinimumSize = 8;
    static constexpr int32_t kMaximumSize = 1 << 23;

    // Prepared for the size (not ready when it is refused).
    explicit MRealFft(int32_t size);
    ~MRealFft() override;

    // A power of two from kMinimumSize to kMaximumSize: its plans and scratch
    // buffers, size
    // := N and ready; otherwise size 0 and not ready.
    bool prepare(int32_t size);
    bool isReady() const { return ready_; }
    static bool acceptsSize(int32_t size);

    // in and out must be the same buffer; another size prepares first. False
    // (nothing done) for separate buffers or a refused size.
    bool transform(bool forward, float* in, float* out, int32_t size) override;
    double getMagnitudes(const float* spectrum, float* out, int32_t size) override;
    double getLevels(const float* spectrum, float* out, int32_t size) override;
    // Pair k: index 0 reads and writes (DC, Nyquist).
    void getBin(const float* spectrum, int32_t k, double& re, double& im) override;
    void setBin(float* spectrum, int32_t k, double re, double im) override;

private:
    void release();

    void* forwardPlan_ = nullptr; // shared plans, never owned
    void* inversePlan_ = nullptr;
    float* real_ = nullptr;    // N floats, FFTW-aligned
    float* complex_ = nullptr; // N/2 + 1 complex values, FFTW-aligned
    bool ready_ = false;
};

class MHartleyTransform : public MRealTransform {
public:
    static constexpr int32_t kMaximumSize = 1 << 26;

    MHartleyTransform() = default;
    ~MHartleyTransform() override;

    // in and out may be the same buffer. Sets size := N; false only for N < 1, N
    // above kMaximumSize or when the scratch cannot be had.
    bool transform(bool forward, float* in, float* out, int32_t size) override;
    double getMagnitudes(const float* data, float* out, int32_t size) override;
    double getLevels(const float* data, float* out, int32_t size) override;
    // The pair (H[k], H[N - k]); im is 0 for k = 0. Not the complex DFT bin.
    void getBin(const float* data, int32_t k, double& re, double& im) override;
    void setBin(float* data, int32_t k, double re, double im) override;

private:
    void* plan_ = nullptr; // shared, never owned
    float* scratch_ = nullptr;
    int32_t scratchSize_ = 0;
};

// Drops every shared plan (tests only; no transform may be alive).
void resetTransformPlansForTesting();

} // namespace lumetra
