/*
 * Splits a signal into wavelet levels with a pair of short filters. The constructor picks a low
 * pass table and derives the high pass from it; decompose() then runs filterStep() once per level
 * over a work array of 2n floats. A step that filters leaves the high band in the first half and
 * the low band in the second. The second half is the level's output, then the first half is copied
 * over it for the next level.
 */
#include "audio/processing/hitpoints/waveletFilter.h"

#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr double kLow2[] = {0.7071067811865476, 0.7071067811865476};
constexpr double kLow4[] = {0.48296291314453416, 0.8365163037378079, 0.2241438680420134, -0.12940952255126037};

} // namespace

waveletFilter::waveletFilter(uint32_t count)
{
    // An unsupported count leaves count_ at 0 and the tables empty, which isValid() reports.
    if (!isSupported(count))
        return;
    count_ = count;
    const double* table = count == 2 ? kLow2 : kLow4;
    low_.assign(count + 1, 0.0);
    high_.assign(count + 1, 0.0);
    for (uint32_t i = 0; i < count; ++i)
        low_[i + 1] = table[i];
    double sign = -1.0;
    for (uint32_t i = 0; i < count; ++i) {
        high_[count - i] = sign * low_[i + 1];
        sign = -sign;
    }
}

void waveletFilter::filterStep(std::vector<float>& x, int32_t n, int32_t level)
{
    if (n < 4)
        return;
    scratch_.assign(size_t(2) * size_t(n), 0.0f);
    const int64_t c = count_;
    // Each band gets n - level * c values: 6 samples with c = 2 at level 1 give stop = 8, so 4
    // values, the last reading x[7] in the second half. At zero or below, both bands stay zero.
    const int64_t stop = 2 * (int64_t(n) - int64_t(level) * c);
    for (int64_t i = 0; i < stop; i += 2) {
        const int64_t j = i / 2;
        double high = 0.0, low = 0.0;
        for (int64_t k = 1; k <= c; ++k) {
            const double value = x[size_t(i + (k - 1) * level)];
            high += high_[size_t(k)] * value;
            low += low_[size_t(k)] * value;
        }
        scratch_[size_t(j)] = float(high);
        scratch_[size_t(n + j)] = float(low);
    }
    x.swap(scratch_);
}

bool waveletFilter::decompose(const float* input, float* const* outputs, int32_t n, int32_t levels)
{
    if (!isValid() || n < 0)
        return false;
    work_.assign(size_t(2) * size_t(n), 0.0f);
    if (n > 0)
        std::memcpy(work_.data(), input, sizeof(float) * size_t(n));
    for (int32_t level = 1; level <= levels; ++level) {
        filterStep(work_, n, level);
        std::copy(work_.begin() + n, work_.end(), outputs[level - 1]);
        std::copy(work_.begin(), work_.begin() + n, work_.begin() + n);
    }
    return true;
}

void registerWaveletFilterClasses()
{
    registerClass<waveletFilter>(CmObject::classRecord(), &createDefaultInstance<waveletFilter>);
}

} // namespace lumetra
