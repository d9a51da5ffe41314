#pragma once
// The value of the "Maximum Undo" preference: an integer from 1 to 100000 whose maximum
// stands for an unlimited undo depth and reads as the infinity sign.

#include "ui/controls/UValue.h"

namespace lumetra {

class GMaxUndoValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(GMaxUndoValue, UIntValue)
public:
    static constexpr int32_t kMinimum = 1;
    static constexpr int32_t kMaximum = 100000;
    // The infinity sign in the application's encoding; the window boundary converts it.
    static constexpr char kInfinity = char(0xB0);

    GMaxUndoValue();
    CmObject* clone() const override;

    void getString(CmStr& text) const override;
    // A text that begins with a digit is a number; any other text means unlimited.
    void setString(const char* text) override;
};

void registerMaxUndoValueClass();

} // namespace lumetra
