#pragma once
// An EQ band's quality: 0..32767 spans Q 0 to 12. Bands of the shelf and pass filter types
// show the type instead.

#include "ui/controls/UValue.h"

namespace lumetra {

class ZOVQValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ZOVQValue, UIntValue)
public:
    static constexpr int32_t kStep = 91;

    ZOVQValue() : UIntValue(0, 32767) {}
    CmObject* clone() const override;

    void decrement() override { changeValue(value_ - kStep); }
    void increment() override { changeValue(value_ + kStep); }
    // "%.1f" of the Q, or "High S." (2), "Low S." (3), "High P." (4), "Low P." (5).
    void getString(CmStr& text) const override;
    void setString(const char* text) override;
    // Stores the filter type; the value's own type stays a number.
    void setType(int32_t type) override { filterType_ = type; }
    int32_t getFilterType() const { return filterType_; }

private:
    int32_t filterType_ = 0;
};

void registerQValueClasses();

} // namespace lumetra
