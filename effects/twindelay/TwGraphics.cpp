/*
 * Shows the two taps and turns a mouse drag into x and y values for the listener. The setters
 * store a plain value and mark the control dirty, and draw rebuilds the whole picture from those
 * values. A drag runs inside mouse until the left button is released, and reports through tell
 * only when a reading changed something.
 */
#include "effects/twindelay/TwGraphics.h"

namespace twindelay {

TwGraphics::TwGraphics(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CCurve(size, listener, tag, background, 0) {}

void TwGraphics::setFeedback(float percent) {
    feedback = percent;
    setDirty();
}

void TwGraphics::setTempoMulti1(float multiplier) {
    tempoMulti1 = multiplier;
    setDirty();
}

void TwGraphics::setTempoMulti2(float multiplier) {
    tempoMulti2 = multiplier;
    setDirty();
}

void TwGraphics::setPan1(float percent) {
    pan1 = percent;
    setDirty();
}

void TwGraphics::setPan2(float percent) {
    pan2 = percent;
    setDirty();
}

void TwGraphics::draw(CDrawContext* context) {
    if (!context) return;
    // Background and taps are put together offscreen in local coordinates and copied in one go, so
    // no half-drawn state appears on the screen.
    COffscreenContext offscreen(getParent(), size.width(), size.height(), kBlackCColor);
    if (background) {
        CRect all(0, 0, size.width(), size.height());
        background->draw(&offscreen, all);
    }
    drawTaps(&offscreen, tapPicture(feedback, tempoMulti1, tempoMulti2, pan1, pan2));
    offscreen.copyFrom(context, size);
    setDirty(false);
}

void TwGraphics::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context || !parent) return;
    int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) return;
    // The edit tags, when set, frame the drag; the twin-tap delay's editor sets none.
    if (tagX >= 0) parent->beginEdit(int32_t(tagX));
    if (tagY >= 0) parent->beginEdit(int32_t(tagY));
    TapDrag drag;
    // Taken once before the loop, since only the first reading uses it.
    const float echoY[2] = {panY(0, pan1), panY(1, pan2)};
    CPoint at = where;
    while (buttons & kLButton) {
        // Both modifiers are read anew on each pass, so alt or control can be pressed or released
        // in the middle of a drag.
        moved = drag.read(at.h - size.left, at.v - size.top, width, height, buttons & kAlt, buttons & kControl,
                          echoY, valueX, valueY);
        if (moved) tell(context);
        doIdleStuff();
        context->getMouseLocation(at);
        buttons = context->getMouseButtons();
    }
    // Back to both flags, so a listener called outside a drag takes x and y alike.
    moved = TapDrag::kMovedX | TapDrag::kMovedY;
    if (tagX >= 0) parent->endEdit(int32_t(tagX));
    if (tagY >= 0) parent->endEdit(int32_t(tagY));
}

}  // namespace twindelay
