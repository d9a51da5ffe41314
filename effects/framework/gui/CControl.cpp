/*
 * Implements buttons, knobs and sliders on top of one base class that holds the value, its limits,
 * the edit bracket and the dirty test. Input changes value, and tell then passes the change on, as
 * a rule between the begin and the end of an edit. Drawing turns value into a picture offset or a
 * handle position and ends with setDirty(false), which records that value as the one on show.
 * Drags of the kick button, knob and slider are loops that stay inside mouse until the button
 * state ends them, calling doIdleStuff on each pass.
 */
#include "effects/framework/gui/CControl.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float k2Pi = 2.0f * kPi;

void drawBackground(CBitmap* bitmap, CDrawContext* context, CRect rect, const CPoint& offset, bool transparent)
{
    if (!bitmap)
        return;
    if (transparent)
        bitmap->drawTransparent(context, rect, offset);
    else
        bitmap->draw(context, rect, offset);
}
}

// ---------------------------------------------------------------------------------------------

CControl::CControl(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap) : CView(s), listener(l), tag(t)
{
    setBackground(bitmap);
}

CControl::~CControl()
{
    if (background)
        background->forget();
}

// A changed value is enough to make the control dirty; no caller has to flag it.
bool CControl::isDirty() { return value != oldValue || CView::isDirty(); }

void CControl::setDirty(const bool val)
{
    CView::setDirty(val);
    // Picks an oldValue that is sure to differ from value, so that isDirty reports true: -1, or 0
    // when value itself is -1.
    if (val)
        oldValue = value != -1.0f ? -1.0f : 0.0f;
    else
        oldValue = value;
}

void CControl::doIdleStuff()
{
    if (parent)
        parent->doIdleStuff();
}

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

void CControl::beginEdit()
{
    if (parent)
        parent->beginEdit(tag);
}

void CControl::endEdit()
{
    if (parent)
        parent->endEdit(tag);
}

// One wheel move is one complete edit. It returns true even when the value was already at its
// limit and nothing was told, so the event still counts as used.
bool CControl::wheelStep(CDrawContext* context, float distance, bool fine)
{
    if (!mouseEnabled)
        return false;
    beginEditNew();
    float old = value;
    value += distance * wheelInc * (fine ? 0.1f : 1.0f);
    bounceValue();
    if (value != old)
        tell(context);
    endEditNew();
    return true;
}

// Returns -1 for keys it does not use, before any edit has begun, and 1 for the arrows even when
// the value could not move further.
int32_t CControl::arrowKey(ZovKeyCode& key)
{
    float step;
    switch (key.virt) {
    case 11: case 14: step = -1.0f; break;   // left, down
    case 12: case 13: step = 1.0f; break;    // up, right
    default: return -1;
    }
    if (key.modifiers & 1)
        step *= 0.1f;
    beginEditNew();
    float old = value;
    value += step * wheelInc;
    bounceValue();
    // A key event brings no drawing context, so the frame's own is used, or null without a parent.
    if (value != old)
        tell(parent ? parent->getFrameContext() : nullptr);
    endEditNew();
    return 1;
}

// ---------------------------------------------------------------------------------------------

COnOffButton::COnOffButton(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap) : CControl(s, l, t, bitmap) {}

void COnOffButton::draw(CDrawContext* context)
{
    // The bitmap holds two pictures of equal height, off above on; a 60 pixel high bitmap is drawn
    // from row 30 when the value is not zero.
    int32_t off = (value != 0.0f && background) ? background->getHeight() / 2 : 0;
    drawBackground(background, context, size, CPoint(0, off), transparency);
    setDirty(false);
}

void COnOffButton::mouse(CDrawContext* context, CPoint&)
{
    if (!mouseEnabled || !context || !(context->getMouseButtons() & kLButton))
        return;
    beginEditNew();
    value = int32_t(value) == 0 ? 1.0f : 0.0f;
    doIdleStuff();
    tell(context);
    endEditNew();
}

// ---------------------------------------------------------------------------------------------

CKickButton::CKickButton(const CRect& s, CControlListener* l, int32_t t, int32_t height, CBitmap* bitmap,
                         const CPoint& off)
    : CControl(s, l, t, bitmap), offset(off), heightOfOneImage(height)
{
}

// The picture for the pressed state lies heightOfOneImage below the one for the released state.
void CKickButton::draw(CDrawContext* context)
{
    bounceValue();
    CPoint where = offset;
    if (value != 0.0f)
        where.v += heightOfOneImage;
    drawBackground(background, context, size, where, transparency);
    setDirty(false);
}

// A plain press tracks the mouse: the value flips while the pointer is inside and returns to its
// entry value outside. With a modifier held, the value flips once without tracking. Both ways end
// at 0, so the button never stays down.
void CKickButton::mouse(CDrawContext* context, CPoint& where)
{
    if (!mouseEnabled || !context || !(context->getMouseButtons() & kLButton))
        return;
    float entry = value;
    bool plain = context->getMouseButtons() == kLButton;
    // The older framework announces only a plain press.
    if (plain || !kZovFrameworkOld)
        beginEdit();
    if (plain) {
        CPoint at = where;
        do {
            float old = value;
            value = size.pointInside(at) ? (entry == 0.0f ? 1.0f : 0.0f) : entry;
            if (value != old)
                tell(context);
            doIdleStuff();
            context->getMouseLocation(at);
        } while (context->getMouseButtons() == kLButton);
    } else {
        value = value == 0.0f ? 1.0f : 0.0f;
        tell(context);
    }
    // The release is told even if the value was already 0, for example after the mouse left the
    // button.
    value = 0.0f;
    tell(context);
    if (plain || !kZovFrameworkOld)
        endEdit();
}

// ---------------------------------------------------------------------------------------------

CKnob::CKnob(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap, CBitmap* handle, const CPoint& off)
    : CControl(s, l, t, bitmap), offset(off)
{
    radius = float(s.width()) / 2.0f;
    setHandleBitmap(handle);
    // setStartAngle runs compute, which divides by rangeAngle, so a nonzero range must be in place
    // first.
    rangeAngle = 1.0f;
    // Angles run counterclockwise from the right. The scale starts at 225 degrees, lower left, and
    // the negative range takes it 270 degrees clockwise to the lower right.
    setStartAngle(5.0f * kPi / 4.0f);
    setRangeAngle(-3.0f * kPi / 2.0f);
    zoomFactor = 1.5f;
}

CKnob::~CKnob()
{
    if (pHandle)
        pHandle->forget();
}

void CKnob::setHandleBitmap(CBitmap* bitmap)
{
    swapCounted(pHandle, bitmap);
    // The inset keeps the middle of the handle away from the knob's edge: a handle 10 pixels wide
    // gives 7, half its width plus a margin of 2.
    inset = pHandle ? int32_t(float(pHandle->getWidth()) * 0.5f + 2.5f) : 3;
}

// Derives the line value = aCoef * angle + bCoef, which valueToPoint inverts. The results hold
// only for the limits and angles of this moment, so a change to any of them needs another call.
// rangeAngle must not be 0. For 0..1 and the constructor's angles, aCoef is about -0.212 and bCoef
// about 0.833; halfAngle, half of the gap between the ends of the scale, is 45 degrees.
void CKnob::compute()
{
    aCoef = (vmax - vmin) / rangeAngle;
    bCoef = vmin - aCoef * startAngle;
    halfAngle = (k2Pi - std::fabs(rangeAngle)) * 0.5f;
    setDirty();
}

void CKnob::setStartAngle(float val)
{
    startAngle = val;
    compute();
}

void CKnob::setRangeAngle(float val)
{
    rangeAngle = val;
    compute();
}

void CKnob::draw(CDrawContext* context)
{
    drawBackground(background, context, size, offset, transparency);
    drawHandle(context);
    setDirty(false);
}

void CKnob::drawHandle(CDrawContext* context)
{
    CPoint where;
    valueToPoint(where);
    if (pHandle) {
        int32_t w = pHandle->getWidth(), h = pHandle->getHeight();
        // Adding the full width after subtracting the half keeps odd sizes whole: a width of 7
        // spans h - 3 to h + 4.
        CRect r(where.h - w / 2, where.v - h / 2, where.h - w / 2 + w, where.v - h / 2 + h);
        r.offset(size.left, size.top);
        pHandle->drawTransparent(context, r);
        return;
    }
    // Without a handle bitmap the pointer is two lines to the centre, the shadow first and then
    // the handle colour one pixel right and up, so the second partly covers the first.
    CPoint origin(size.width() / 2, size.height() / 2);
    where.offset(size.left - 1, size.top);
    origin.offset(size.left - 1, size.top);
    context->setFrameColor(colorShadowHandle);
    context->moveTo(where);
    context->lineTo(origin);
    where.offset(1, -1);
    origin.offset(1, -1);
    context->setFrameColor(colorHandle);
    context->moveTo(where);
    context->lineTo(origin);
}

// Gives a point relative to the control's top left corner. The sine is subtracted because v grows
// downward, and 0.5 rounds to the nearest pixel. With radius 20, inset 3 and the value 0.5 of
// 0..1, the angle is 90 degrees and the point is (20, 3).
void CKnob::valueToPoint(CPoint& point)
{
    float alpha = (value - bCoef) / aCoef;
    point.h = int32_t(radius + std::cos(alpha) * (radius - float(inset)) + 0.5f);
    point.v = int32_t(radius - std::sin(alpha) * (radius - float(inset)) + 0.5f);
}

namespace {
// Turns x by full circles into the window low..high. The window must be a full circle wide, as at
// each call here, or the second loop could leave x below low.
float wrapInto(float x, float low, float high)
{
    while (x < low)
        x += k2Pi;
    while (x > high)
        x -= k2Pi;
    return x;
}
}

// The reverse of valueToPoint, for a point relative to the control. Only the direction from the
// centre counts, not the distance. In the gap between the ends of the scale, the nearer end wins.
float CKnob::valueFromPoint(CPoint& point)
{
    float alpha = std::atan2(radius - float(point.v), float(point.h) - radius);
    if (alpha < 0.0f)
        alpha += k2Pi;
    float alpha2 = alpha - startAngle;
    if (rangeAngle < 0.0f) {
        // With a negative range the angle is now measured from the vmax end, which is why vmax is
        // added below. Straight up with the constructor's angles: 90 - 225 + 270 = 135 degrees,
        // half of 270, so 0..1 gives 0.5.
        alpha2 -= rangeAngle;
        float alpha3 = wrapInto(alpha2, 0.0f, k2Pi);
        if (alpha3 > halfAngle - rangeAngle)
            return vmax;
        // Just past the scale's far end, within half the gap, lies the vmin side.
        if (alpha3 > -rangeAngle)
            return vmin;
        alpha2 = wrapInto(alpha2, -halfAngle, halfAngle - rangeAngle);
        return aCoef * alpha2 + vmax;
    }
    float alpha3 = wrapInto(alpha2, 0.0f, k2Pi);
    // A positive range is measured from the start angle, so the far side of the gap belongs to
    // vmin and the near side to vmax.
    if (alpha3 > rangeAngle + halfAngle)
        return vmin;
    if (alpha3 > rangeAngle)
        return vmax;
    alpha2 = wrapInto(alpha2, -halfAngle, rangeAngle + halfAngle);
    return aCoef * alpha2 + vmin;
}

void CKnob::mouse(CDrawContext* context, CPoint& where)
{
    if (!mouseEnabled || !context || !parent)
        return;
    int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return;
    // Only exactly these two flags reset to the default; with Shift or Alt added, the click starts
    // a drag instead.
    if (buttons == (kLButton | kControl)) {
        float old = value;
        value = defaultValue;
        if (value != old)
            tell(context);
        return;
    }
    // The mode is settled at the press: Alt inverts it for the whole drag, and later changes of
    // Alt have no effect.
    bool linear = parent->getKnobMode() == 2;
    if (buttons & kAlt)
        linear = !linear;
    beginEdit();
    parent->setEditView(this);

    const float range = vmax - vmin;
    float startValue = value;
    CPoint start = where;
    bool shift = (buttons & kShift) != 0;
    float last = value;
    CPoint lastWhere(where.h - 1, where.v - 1);   // the click itself counts as a move
    CPoint at = where;
    while (true) {
        if (at != lastWhere) {
            lastWhere = at;
            if (linear) {
                bool nowShift = (buttons & kShift) != 0;
                if (nowShift != shift) {
                    // Re-based so that the value does not jump when the zoom changes.
                    startValue = value;
                    start = at;
                    shift = nowShift;
                }
                // 200 pixels cover the whole range, or 300 with Shift at the constructor's
                // zoomFactor. Right and up both add: 50 pixels up raise 0..1 by 0.25, or by about
                // 0.17 with Shift.
                float span = shift ? 200.0f * zoomFactor : 200.0f;
                value = startValue + float((at.h - start.h) + (start.v - at.v)) * range / span;
            } else {
                CPoint local(at.h - size.left, at.v - size.top);
                // A jump of more than half the range counts as crossing the gap. In 0..1, going
                // from 0.95 to 0.1 gives 1, and the knob then stays at 1 until the angle yields at
                // least 0.5.
                value = valueFromPoint(local);
                // Crossing the dead zone keeps the end the mouse came from.
                if (last - value > range * 0.5f)
                    value = vmax;
                else if (value - last > range * 0.5f)
                    value = vmin;
            }
            bounceValue();
            if (value != last) {
                last = value;
                tell(context);
            }
        }
        // The loop keeps control until the left button is up, so idle work has to be run from
        // inside it, even while the mouse rests.
        doIdleStuff();
        context->getMouseLocation(at);
        buttons = context->getMouseButtons();
        if (!(buttons & kLButton))
            break;
    }
    endEdit();
}

// Shift makes the step fine; without a context its state is unknown and the step is coarse.
bool CKnob::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    bool fine = context && (context->getMouseButtons() & kShift);
    return wheelStep(context, distance, fine);
}

int32_t CKnob::onKeyDown(ZovKeyCode& key) { return arrowKey(key); }

// ---------------------------------------------------------------------------------------------

CAnimKnob::CAnimKnob(const CRect& s, CControlListener* l, int32_t t, int32_t pictures, int32_t height,
                     CBitmap* bitmap, const CPoint& off)
    : CKnob(s, l, t, bitmap, nullptr, off), subPixmaps(pictures), heightOfOneImage(height)
{
}

// Shows one picture of a vertical strip chosen by the value, which is taken as 0..1 whatever the
// limits are. A negative value shows the first picture.
void CAnimKnob::draw(CDrawContext* context)
{
    CPoint where(0, 0);
    if (value >= 0.0f && heightOfOneImage > 0) {
        int32_t strip = heightOfOneImage * std::max(subPixmaps - 1, 0);
        float v = inverseBitmap ? 1.0f - value : value;
        // Dividing and multiplying by the height snaps to the top of a picture. Ten pictures of 20
        // rows give a strip of 180; 0.5 lands on row 90 and snaps to 80, the fifth picture. The
        // last one appears only at full value.
        int32_t y = int32_t(std::clamp(v, 0.0f, 1.0f) * float(strip));
        where.v = std::min(y / heightOfOneImage * heightOfOneImage, strip);
    }
    drawBackground(background, context, size, where, transparency);
    setDirty(false);
}

// ---------------------------------------------------------------------------------------------

CSlider::CSlider(const CRect& s, CControlListener* l, int32_t t, int32_t iMinPos, int32_t iMaxPos, CBitmap* handle,
                 CBitmap* bitmap, const CPoint& off, const int32_t st)
    : CControl(s, l, t, bitmap), offset(off), rangeHandle(iMaxPos - iMinPos), style(st),
      minTmp((st & kHorizontal) ? iMinPos - s.left : iMinPos - s.top), widthControl(s.width()),
      heightControl(s.height())
{
    // The handle comes first because setOffsetHandle needs its size to find maxPos.
    setHandle(handle);
    CPoint zero(0, 0);
    setOffsetHandle(zero);
}

CSlider::~CSlider()
{
    if (pHandle)
        pHandle->forget();
}

void CSlider::setOffsetHandle(CPoint& p)
{
    offsetHandle = p;
    minPos = (horizontal() ? p.h : p.v) + minTmp;
    // maxPos is the far edge of the handle at the end of its travel, not its origin: from minPos
    // 0, a travel of 80 and a handle of 20 give 100.
    maxPos = minPos + rangeHandle + (horizontal() ? widthOfSlider : heightOfSlider);
}

void CSlider::setHandle(CBitmap* handle)
{
    swapCounted(pHandle, handle);
    // Without a bitmap the handle counts as one pixel, which keeps the position arithmetic
    // defined.
    widthOfSlider = pHandle ? pHandle->getWidth() : 1;
    heightOfSlider = pHandle ? pHandle->getHeight() : 1;
}

bool CSlider::attached(CView* p)
{
    // The buffer lives from attached to removed; outside that time draw paints straight into the
    // given context.
    pOScreen = std::make_unique<COffscreenContext>(parent, widthControl, heightControl, kBlackCColor);
    return CControl::attached(p);
}

bool CSlider::removed(CView* p)
{
    pOScreen.reset();
    return CControl::removed(p);
}

void CSlider::draw(CDrawContext* context)
{
    CDrawContext* target = pOScreen ? pOScreen.get() : context;
    // The buffer has its own origin at 0, while direct drawing must add the control's position.
    CPoint origin = pOScreen ? CPoint(0, 0) : CPoint(size.left, size.top);
    if (background) {
        CRect r(0, 0, widthControl, heightControl);
        r.offset(origin.h, origin.v);
        drawBackground(background, target, r, offset, transparency);
    }
    // f is the handle's share of the travel from the left or top. For the other styles it is
    // mirrored: the value 0.25 with a travel of 80 puts the handle at 60.
    float f = (style & (kLeft | kTop)) ? value : 1.0f - value;
    CRect handle;
    if (horizontal()) {
        handle.top = offsetHandle.v;
        handle.bottom = handle.top + heightOfSlider;
        handle.left = std::max(offsetHandle.h + int32_t(f * float(rangeHandle)), minPos);
        // At the far limit the rectangle is cut short rather than moved back.
        handle.right = std::min(handle.left + widthOfSlider, maxPos);
    } else {
        handle.left = offsetHandle.h;
        handle.right = handle.left + widthOfSlider;
        handle.top = std::max(offsetHandle.v + int32_t(f * float(rangeHandle)), minPos);
        handle.bottom = std::min(handle.top + heightOfSlider, maxPos);
    }
    handle.offset(origin.h, origin.v);
    if (pHandle) {
        if (drawTransparentHandle)
            pHandle->drawTransparent(target, handle);
        else
            pHandle->draw(target, handle);
    }
    // Background and handle reach the screen together in one copy, so the bare background is not
    // seen in between.
    if (pOScreen)
        pOScreen->copyFrom(context, size);
    setDirty(false);
}

void CSlider::mouse(CDrawContext* context, CPoint& where)
{
    if (!mouseEnabled || !context || !parent)
        return;
    int32_t buttons = context->getMouseButtons();
    if (buttons == (kLButton | kControl)) {
        float old = value;
        value = defaultValue;
        if (value != old)
            tell(context);
        return;
    }
    if (!(buttons & kLButton))
        return;
    // delta is the mouse coordinate that stands for the start of the travel; the branches below
    // adjust it to where the handle is held.
    int32_t delta = horizontal() ? size.left + offsetHandle.h : size.top + offsetHandle.v;
    if (!freeClick) {
        float f = (style & (kLeft | kTop)) ? value : 1.0f - value;
        CRect r;
        int32_t actual;
        if (horizontal()) {
            actual = offsetHandle.h + int32_t(f * float(rangeHandle)) + size.left;
            r = CRect(actual, size.top + offsetHandle.v, actual + widthOfSlider, size.top + offsetHandle.v + heightOfSlider);
            if (!r.pointInside(where))
                return;
            // Keeps the distance between the mouse and the handle's edge, so that a press alone
            // does not move it. With the control at 100, a travel of 80 and a left style value of
            // 0.5, the handle is at 140; a press at 145 makes delta 105, and (145 - 105) / 80 is
            // 0.5 again.
            delta += where.h - actual;
        } else {
            actual = offsetHandle.v + int32_t(f * float(rangeHandle)) + size.top;
            r = CRect(size.left + offsetHandle.h, actual, size.left + offsetHandle.h + widthOfSlider, actual + heightOfSlider);
            if (!r.pointInside(where))
                return;
            delta += where.v - actual;
        }
    } else {
        // A free click may land anywhere and brings the middle of the handle to the mouse.
        delta += (horizontal() ? widthOfSlider : heightOfSlider) / 2 - 1;
    }
    float base = value;
    int32_t oldButtons = buttons;
    float last = value;
    beginEdit();
    parent->setEditView(this);
    CPoint at = where;
    while (buttons & kLButton) {
        // base is the value fine movement starts from. It follows the value while Shift is up and
        // stays fixed while Shift is held.
        if (oldButtons != buttons && (buttons & kShift)) {
            base = value;
            oldButtons = buttons;
        } else if (!(buttons & kShift)) {
            base = value;
        }
        // A slider without travel gives 0 here instead of dividing by zero.
        float raw = rangeHandle != 0 ? float((horizontal() ? at.h : at.v) - delta) / float(rangeHandle) : 0.0f;
        if (style & (kRight | kBottom))
            raw = 1.0f - raw;
        // With Shift only part of the way from base is taken: base 0.5, raw 0.7 and a zoomFactor
        // of 10 give 0.52.
        value = (buttons & kShift) ? base + (raw - base) / zoomFactor : raw;
        // The mouse may be dragged far beyond the ends, which leaves raw outside 0..1.
        bounceValue();
        if (value != last) {
            last = value;
            tell(context);
        }
        doIdleStuff();
        context->getMouseLocation(at);
        buttons = context->getMouseButtons();
    }
    endEdit();
}

bool CSlider::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    bool fine = context && (context->getMouseButtons() & kShift);
    return wheelStep(context, distance, fine);
}

int32_t CSlider::onKeyDown(ZovKeyCode& key) { return arrowKey(key); }
