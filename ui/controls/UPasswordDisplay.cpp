/*
 * Hides the text of an edit field while it is painted: drawText raises a style bit, and getText
 * answers asterisks as long as that bit is set.
 */
#include "ui/controls/UPasswordDisplay.h"

#include <ostream>

#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"

namespace lumetra {

UPasswordDisplay::UPasswordDisplay() { getCell().setMasked(true); }

UPasswordDisplay::UPasswordDisplay(const URect& frame, uint32_t style, const char* text, const char* name,
                                   int32_t inset)
    : UTextEdit(frame, style, text, name, inset)
{
    getCell().setMasked(true);
}

void UPasswordDisplay::getText(CmStr& text) const
{
    UTextEdit::getText(text);
    if (!(style_ & kDrawingMask))
        return;
    text = std::string(size_t(text.length()), '*').c_str();
}

void UPasswordDisplay::drawText(UDrawDevice& port, const URect& rect)
{
    // The bit must be cleared again right after drawing, or later getText callers would receive
    // asterisks instead of the text.
    style_ |= kDrawingMask;
    UTextEdit::drawText(port, rect);
    style_ &= ~kDrawingMask;
}

std::ostream& UPasswordDisplay::printOn(std::ostream& out) const { return UView::printOn(out); }

void registerPasswordDisplayClasses()
{
    registerClass<UPasswordDisplay>(UTextEdit::classRecord(), &createDefaultInstance<UPasswordDisplay>);
}

} // namespace lumetra
