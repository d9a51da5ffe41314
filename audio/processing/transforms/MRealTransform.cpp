#include "audio/processing/transforms/MRealTransform.h"

#include "platform/bundle/FLibraryFunctions.h"

#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace lumetra {

namespace {

constexpr double kLowest = -3.4028234663852886e38; // -FLT_MAX

// FFTW, opened by the first transform rather than at every program's start: most commands
// never transform a spectrum. Every function used is found once and kept for the process.
#define LUMETRA_FFTW_FUNCTIONS(X) \
    X(fftwf_alloc_real) \
    X(fftwf_alloc_complex) \
    X(fftwf_free) \
    X(fftwf_plan_dft_r2c_1d) \
    X(fftwf_plan_dft_c2r_1d) \
    X(fftwf_plan_r2r_1d) \
    X(fftwf_destroy_plan) \
    X(fftwf_execute_dft_r2c) \
    X(fftwf_execute_dft_c2r) \
    X(fftwf_execute_r2r) \
    X(fftwf_alignment_of)

struct Fftw {
    LUMETRA_FFTW_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(LUMETRA_FFTW_FUNCTIONS)
};

// The library by the file name of the major version compiled against; null when it is not
// installed or lacks a function (no transform can then be made).
const Fftw* fftw()
{
    static const Fftw* found = FLibraryFunctions::open<Fftw>({"libfftw3f.so.3"});
    return found;
}

// Only memory the library gave is handed back, so the library is there.
void freeAligned(void* block)
{
    if (block)
        fftw()->fftwf_free(block);
}

// FFTW's planner is not thread-safe (a preview and a run may plan at once);
// execution with new arrays is. Plans are made once per size and kept until
// exit.
struct PlanCache {
    std::mutex lock;
    std::map<int32_t, std::pair<fftwf_plan, fftwf_plan>> real; // forward, inverse
    std::map<int32_t, fftwf_plan> hartley;
};

PlanCache& plans()
{
    static auto* cache = new PlanCache;
    return *cache;
}

// Plans on FFTW-aligned arrays; the callers execute them on arrays of the same
// alignment.
std::pair<fftwf_plan, fftwf_plan> realPlans(int32_t size)
{
    PlanCache& cache = plans();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (auto found = cache.real.find(size); found != cache.real.end())
        return found->second;
    if (!fftw())
        return {nullptr, nullptr};
    float* real = fftw()->fftwf_alloc_real(size_t(size));
    fftwf_complex* complex = fftw()->fftwf_alloc_complex(size_t(size) / 2 + 1);
    std::pair<fftwf_plan, fftwf_plan> made{nullptr, nullptr};
    if (real && complex) {
        made.first = fftw()->fftwf_plan_dft_r2c_1d(size, real, complex, FFTW_ESTIMATE);
        made.second = fftw()->fftwf_plan_dft_c2r_1d(size, complex, real, FFTW_ESTIMATE);
    }
    freeAligned(real);
    freeAligned(complex);
    if (made.first && made.second) {
        cache.real.emplace(size, made);
        return made;
    }
    if (made.first)
        fftw()->fftwf_destroy_plan(made.first);
    if (made.second)
        fftw()->fftwf_destroy_plan(made.second);
    return {nullptr, nullptr};
}

fftwf_plan hartleyPlan(int32_t size)
{
    PlanCache& cache = plans();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (auto found = cache.hartley.find(size); found != cache.hartley.end())
        return found->second;
    if (!fftw())
        return nullptr;
    float* data = fftw()->fftwf_alloc_real(size_t(size));
    fftwf_plan made = data ? fftw()->fftwf_plan_r2r_1d(size, data, data, FFTW_DHT, FFTW_ESTIMATE) : nullptr;
    freeAligned(data);
    if (made)
        cache.hartley.emplace(size, made);
    return made;
}

// out[k] := value(k) for k = 1 .. N/2 - 1; the largest of them, or the lowest float when
// there is none.
template <class Value>
double fillBins(float* out, int32_t size, Value value)
{
    double most = kLowest;
    for (int32_t k = 1; k < size / 2; ++k) {
        out[k] = float(value(k));
        most = std::max(most, double(out[k]));
    }
    return most;
}

// 10 ln of the pair's power.
double levelOf(float a, float b) { return 10.0 * std::log(double(a * a + b * b)); }

bool aligned(const float* buffer) { return fftw()->fftwf_alignment_of(const_cast<float*>(buffer)) == 0; }

} // namespace

void resetTransformPlansForTesting()
{
    PlanCache& cache = plans();
    std::lock_guard<std::mutex> hold(cache.lock);
    for (auto& [size, pair] : cache.real) {
        fftw()->fftwf_destroy_plan(pair.first);
        fftw()->fftwf_destroy_plan(pair.second);
    }
    for (auto& [size, plan] : cache.hartley)
        fftw()->fftwf_destroy_plan(plan);
    cache.real.clear();
    cache.hartley.clear();
}

// --- The base --------------------------------------------------------------------------------

bool MRealTransform::transform(bool, float*, float*, int32_t) { return true; }
double MRealTransform::getMagnitudes(const float*, float*, int32_t) { return 0.0; }
double MRealTransform::getLevels(const float*, float*, int32_t) { return 0.0; }
void MRealTransform::getBin(const float*, int32_t, double&, double&) {}
void MRealTransform::setBin(float*, int32_t, double, double) {}

// --- The packed real FFT ---------------------------------------------------------------------

MRealFft::MRealFft(int32_t size) { prepare(size); }

MRealFft::~MRealFft() { release(); }

void MRealFft::release()
{
    freeAligned(real_);
    freeAligned(complex_);
    real_ = complex_ = nullptr;
    forwardPlan_ = inversePlan_ = nullptr;
}

bool MRealFft::acceptsSize(int32_t size)
{
    return size >= kMinimumSize && size <= kMaximumSize && (size & (size - 1)) == 0;
}

bool MRealFft::prepare(int32_t size)
{
    ready_ = false;
    release();
    size_ = 0;
    if (!acceptsSize(size))
        return false;
    const auto [forward, inverse] = realPlans(size);
    // Plans come only from an opened library.
    if (!forward || !inverse)
        return false;
    real_ = fftw()->fftwf_alloc_real(size_t(size));
    complex_ = reinterpret_cast<float*>(fftw()->fftwf_alloc_complex(size_t(size) / 2 + 1));
    if (!forward || !inverse || !real_ || !complex_) {
        release();
        return false;
    }
    forwardPlan_ = forward;
    inversePlan_ = inverse;
    size_ = size;
    ready_ = true;
    return true;
}

bool MRealFft::transform(bool forward, float* in, float* out, int32_t size)
{
    if (in != out || !in)
        return false;
    if (size != size_ || !ready_)
        prepare(size);
    if (!ready_)
        return false;
    const int32_t half = size / 2;
    auto* complex = reinterpret_cast<fftwf_complex*>(complex_);
    // An aligned caller's buffer is used by FFTW directly; any other goes through
    // the scratch.
    const bool direct = aligned(in);
    if (forward) {
        if (direct) {
            fftw()->fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan_), in, complex);
        } else {
            std::memcpy(real_, in, size_t(size) * sizeof(float));
            fftw()->fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan_), real_, complex);
        }
        in[0] = complex[0][0];
        in[1] = complex[half][0];
        std::memcpy(in + 2, complex + 1, size_t(half - 1) * 2 * sizeof(float));
        return true;
    }
    complex[0][0] = in[0];
    complex[0][1] = 0.0f;
    complex[half][0] = in[1];
    complex[half][1] = 0.0f;
    std::memcpy(complex + 1, in + 2, size_t(half - 1) * 2 * sizeof(float));
    float* target = direct ? in : real_;
    fftw()->fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inversePlan_), complex, target);
    // N is a power of two: the scale is exact.
    const float scale = float(1.0 / double(size));
    for (int32_t i = 0; i < size; ++i)
        in[i] = target[i] * scale;
    return true;
}

double MRealFft::getMagnitudes(const float* spectrum, float* out, int32_t size)
{
    out[0] = spectrum[0];
    return fillBins(out, size, [spectrum](int32_t k) { return std::hypot(spectrum[2 * k], spectrum[2 * k + 1]); });
}

double MRealFft::getLevels(const float* spectrum, float* out, int32_t size)
{
    out[0] = spectrum[0];
    return fillBins(out, size, [spectrum](int32_t k) { return levelOf(spectrum[2 * k], spectrum[2 * k + 1]); });
}

void MRealFft::getBin(const float* spectrum, int32_t k, double& re, double& im)
{
    re = spectrum[2 * k];
    im = spectrum[2 * k + 1];
}

void MRealFft::setBin(float* spectrum, int32_t k, double re, double im)
{
    spectrum[2 * k] = float(re);
    spectrum[2 * k + 1] = float(im);
}

// --- The Hartley transform -------------------------------------------------------------------

MHartleyTransform::~MHartleyTransform() { freeAligned(scratch_); }

bool MHartleyTransform::transform(bool forward, float* in, float* out, int32_t size)
{
    if (size < 1 || size > kMaximumSize || !in || !out)
        return false;
    if (size != scratchSize_ || !plan_) {
        freeAligned(scratch_);
        scratch_ = fftw() ? fftw()->fftwf_alloc_real(size_t(size)) : nullptr;
        plan_ = scratch_ ? hartleyPlan(size) : nullptr;
        scratchSize_ = plan_ ? size : 0;
        if (!plan_)
            return false;
    }
    size_ = size;
    std::memcpy(scratch_, in, size_t(size) * sizeof(float));
    fftw()->fftwf_execute_r2r(static_cast<fftwf_plan>(plan_), scratch_, scratch_);
    if (forward) {
        std::memcpy(out, scratch_, size_t(size) * sizeof(float));
    } else {
        const float n = float(size);
        for (int32_t i = 0; i < size; ++i)
            out[i] = scratch_[i] / n;
    }
    return true;
}

double MHartleyTransform::getMagnitudes(const float* data, float* out, int32_t size)
{
    out[0] = data[0];
    return fillBins(out, size, [data, size](int32_t k) { return std::hypot(data[k], data[size - k]); });
}

double MHartleyTransform::getLevels(const float* data, float* out, int32_t size)
{
    out[0] = float(20.0 * std::log(double(data[0])));
    return fillBins(out, size, [data, size](int32_t k) { return levelOf(data[k], data[size - k]); });
}

void MHartleyTransform::getBin(const float* data, int32_t k, double& re, double& im)
{
    re = data[k];
    im = k > 0 ? data[size_ - k] : 0.0;
}

void MHartleyTransform::setBin(float* data, int32_t k, double re, double im)
{
    data[k] = float(re);
    if (k > 0)
        data[size_ - k] = float(im);
}

} // namespace lumetra
