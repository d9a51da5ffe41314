#pragma once
// A two-band wavelet filter bank over the orthonormal scaling filters of 2 and 4
// coefficients. Each filter keeps its own coefficient tables, so two analyses running at
// once (a preview and a run) never share them.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class waveletFilter : public CmObject {
    LUMETRA_DECLARE_CLASS(waveletFilter, CmObject)
public:
    // Coefficient counts with known tables; a filter of any other count is invalid.
    static bool isSupported(uint32_t count) { return count == 2 || count == 4; }

    explicit waveletFilter(uint32_t count = 2);
    waveletFilter(const waveletFilter& other) = default;
    CmObject* clone() const override { return new waveletFilter(*this); }

    bool isValid() const { return count_ != 0; }
    uint32_t getCount() const { return count_; }
    // Entries 1..n; entry 0 is 0.0.
    double getLow(uint32_t k) const { return low_[k]; }
    double getHigh(uint32_t k) const { return high_[k]; }

    // Writes `levels` arrays of n floats, level L into outputs[L - 1]. False (nothing
    // written) for an invalid filter.
    bool decompose(const float* input, float* const* outputs, int32_t n, int32_t levels);

private:
    // One level over x (2n floats), in place.
    void filterStep(std::vector<float>& x, int32_t n, int32_t level);

    uint32_t count_ = 0;
    std::vector<double> low_;
    std::vector<double> high_;
    std::vector<float> work_;
    std::vector<float> scratch_;
};

} // namespace lumetra
