#pragma once
// A text edit whose text is drawn as one "*" per byte. Only drawing sees the mask (style
// bit 0x1000 marks it for the duration); the value, editing and getText outside drawing
// keep the real text. An open edit shows asterisks too and never copies to the clipboard.

#include <cstdint>

#include "ui/controls/UTextEdit.h"

namespace lumetra {

class UPasswordDisplay : public UTextEdit {
    LUMETRA_DECLARE_CLASS(UPasswordDisplay, UTextEdit)
public:
    static constexpr uint32_t kDrawingMask = 0x1000;

    UPasswordDisplay();
    // A new string value holding the text, which only the control holds.
    UPasswordDisplay(const URect& frame, uint32_t style, const char* text, const char* name, int32_t inset);

    void getText(CmStr& text) const override;
    void drawText(UDrawDevice& port, const URect& rect) override;
    // Never the text: a printed control names only its class and length.
    std::ostream& printOn(std::ostream& out) const override;
};

void registerPasswordDisplayClasses();

} // namespace lumetra
