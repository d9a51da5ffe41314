#pragma once
// What the manipulators' and the drops' feedback labels share: the font (font 5 of the
// view's scheme, transparent, black) and the look (white box, black frame, the text).

#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UDrawDevice;
class UView;

UFont feedbackFont(const UView& view);
void drawFeedbackLabel(UDrawDevice& port, const URect& box, const char* text);

} // namespace lumetra
