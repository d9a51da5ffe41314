#pragma once
// The writing options' views of the image file handlers: the PNG handler's frame with its
// "Interlaced" check box, bound to a value that is the handler's interlace option.

#include "ui/controls/UValue.h"

namespace lumetra {

class PngFileHandler;

// On/off; every change sets the handler's option (the handlers live to the end of the run).
class UInterlaceValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UInterlaceValue, UIntValue)
public:
    explicit UInterlaceValue(PngFileHandler* handler = nullptr);
    void setValue(int32_t value) override;

private:
    PngFileHandler* handler_;
};

// Installs the PNG handler's options view maker.
void registerImageOptionViews();

} // namespace lumetra
