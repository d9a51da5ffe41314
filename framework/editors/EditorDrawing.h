#pragma once
// What the manipulators' and the drops' feedback labels share: the font (font 5 of the
// view's scheme, transparent, black) and the look (white box, black frame, the text).

#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UDrawDevice;
class UView;

UFont feedbackFont(const UView& view);
// In the font given (feedbackFont), whatever the port held before.
void drawFeedbackLabel(UDrawDevice& port, const URect& box, const char* text, const UFont& font);
// The label's box for the text in the port's font: the text's bounds widened by `margin`
// on both sides, its top-left corner at (at.x, at.y + its height), just below the point.
URect placeFeedbackLabel(UDrawDevice& port, const char* text, const UPoint& at, int32_t margin);

} // namespace lumetra
