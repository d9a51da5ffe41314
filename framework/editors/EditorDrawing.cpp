/*
 * Gives feedback labels one font, one look and one way of being placed. A caller places the box
 * with the font already set in the port, then draws it; the fill comes before frame and text,
 * which it would otherwise cover.
 */
#include "framework/editors/EditorDrawing.h"

#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {
constexpr int32_t kLabelFont = 5;
constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = 1;
} // namespace

UFont feedbackFont(const UView& view)
{
    UScheme* scheme = view.getScheme();
    // A view without a scheme gets a default font.
    UFont font = scheme ? scheme->getFont(kLabelFont) : UFont();
    font.setMode(UFont::kTransparent);
    font.setColor(UColor(kBlack));
    return font;
}

void drawFeedbackLabel(UDrawDevice& port, const URect& box, const char* text, const UFont& font)
{
    port.setFont(font);
    port.setBrush(UBrush(kWhite));
    port.fillRect(box);
    port.setPen(UPen(kBlack));
    port.frameRect(box);
    port.drawTextInRect(text, box, 0, 0);
}

URect placeFeedbackLabel(UDrawDevice& port, const char* text, const UPoint& at, int32_t margin)
{
    URect box;
    port.getTextBounds(text, box);
    box.left -= margin;
    box.right += margin;
    // Moved after widening: a 40 by 12 text with margin 5 at (100, 50) gives a box 50 by 12 at
    // (100, 62).
    box.moveTo(UPoint(at.x, at.y + box.getHeight()));
    return box;
}

} // namespace lumetra
