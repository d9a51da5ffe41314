/*
 * Draws a piano keyboard and turns mouse positions into key presses. The geometry rests on
 * keySize, the width of one white key, and on baseNote: getKeyRect goes from note to rectangle,
 * noteAtPoint goes back, and draw walks the notes upward with a running border that has to agree
 * with both. Pressed bits, key colours and the current key are the shared state that the drawing
 * reads. setKeyPressed changes the state first, then tells the listener, then repaints the key, so
 * a listener reads the new state. A mouse press runs its own tracking loop inside onMouseDown
 * until the button is up.
 */
#include "editors/midi/PKeyboardView.h"

#include "foundation/object/FClass.h"
#include "midi/setup/PMidiNoteNames.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace lumetra {

namespace {

// Indexed by note % 12, with values of KeyKind. The two black keys of the lower group lean
// outwards (1 and 3); the three of the upper group are low, centred and high.
constexpr std::array<int32_t, 12> kKinds = {0, 1, 0, 3, 0, 0, 1, 0, 2, 0, 3, 0};
// A black key has the index of the white key above it, so index × keySize is the border that the
// black key straddles. Note 1 gives 1, the border between the first and second white keys.
constexpr std::array<int32_t, 12> kWhiteIndex = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr std::array<int32_t, 7> kWhiteKeys = {0, 2, 4, 5, 7, 9, 11};
constexpr int32_t kLabelFont = 2;
constexpr int32_t kFramePen = 6;
constexpr int32_t kLineColor = 1;

// Converting a double outside the int32_t range is undefined, so such values stop at the limits.
// The negated comparison also catches NaN, which becomes the minimum.
int32_t trunc32(double value)
{
    if (!(value > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

void line(UDrawDevice& device, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    device.moveTo(UPoint(x1, y1));
    device.lineTo(UPoint(x2, y2));
}

void fill(UDrawDevice& device, const URect& rect, int32_t color)
{
    device.setBrushColor(color);
    device.fillRect(rect);
}

URect shrunk(URect rect)
{
    rect.inset(1);
    return rect;
}

} // namespace

PKeyboardView::KeyKind PKeyboardView::keyKind(int32_t note)
{
    // The second + 12 and % 12 keep the index in 0..11 for negative notes too: -1 gives 11.
    return KeyKind(kKinds[size_t(((note % 12) + 12) % 12)]);
}

int32_t PKeyboardView::whiteIndex(int32_t note) { return kWhiteIndex[size_t(((note % 12) + 12) % 12)]; }

PKeyboardView::PKeyboardView() : PKeyboardView(URect(0, 0, 250, 50), kHorizontal) {}

PKeyboardView::PKeyboardView(const URect& frame, int16_t options) : UView(frame, nullptr), options_(options)
{
    // The array starts as zeros, which suits the black keys only; the white ones need
    // whiteKeyColor_.
    resetAllKeyColors();
    setWantsFocus(true);
    // options_ is not yet set while the UView constructor runs, so the framed inset can be worked
    // out only here.
    updateBounds();
}

void PKeyboardView::updateBounds()
{
    // One pixel is kept free on each side, two with kFramed. A 250 × 50 frame gives 1..249 by
    // 1..49, or 2..248 by 2..48 when framed, which leaves room for the two rings of
    // drawBackground.
    bounds_ = URect(1, 1, frame_.getWidth() - 1, frame_.getHeight() - 1);
    if (options_ & kFramed)
        bounds_.inset(1);
}

// --- key state -------------------------------------------------------------------------------

void PKeyboardView::notifyListener()
{
    if (listener_)
        listener_->update(this, kHintKeys);
}

void PKeyboardView::setKeyPressed(int32_t note, bool pressed, bool notify)
{
    if (!validNote(note))
        return;
    if (pressed)
        currentKey_ = note;
    else if (currentKey_ == note)
        currentKey_ = -1;
    if (pressed)
        pressedKeys_.set(note);
    else
        pressedKeys_.clear(note);
    if (notify)
        notifyListener();
    drawKey(note);
}

void PKeyboardView::setKeyState(int32_t note, bool pressed)
{
    if (!validNote(note))
        return;
    if (pressed)
        pressedKeys_.set(note);
    else
        pressedKeys_.clear(note);
}

bool PKeyboardView::isKeyPressed(int32_t note) const { return validNote(note) && pressedKeys_.test(note); }

int32_t PKeyboardView::countPressedKeys() const
{
    int32_t count = 0;
    for (int32_t note = 0; note < kNoteCount; ++note)
        count += pressedKeys_.test(note);
    return count;
}

void PKeyboardView::releaseAllKeys()
{
    bool any = false;
    for (int32_t note = 0; note < kNoteCount; ++note)
        if (pressedKeys_.test(note)) {
            any = true;
            // Each key is released without a notice, so that the listener hears once, after all
            // the bits are clear.
            setKeyPressed(note, false, false);
        }
    if (any)
        notifyListener();
}

// --- colours ---------------------------------------------------------------------------------

void PKeyboardView::setKeyColor(int32_t note, int32_t color)
{
    if (!validNote(note))
        return;
    keyColors_[size_t(note)] = color;
    if (isShown())
        drawKey(note);
}

int32_t PKeyboardView::getKeyColor(int32_t note) const { return validNote(note) ? keyColors_[size_t(note)] : 0; }

void PKeyboardView::resetKeyColor(int32_t note)
{
    // Colour 0 is the resting colour of the black keys. An invalid note is harmless here because
    // setKeyColor rejects it.
    setKeyColor(note, keyKind(note) == kWhite ? whiteKeyColor_ : 0);
}

void PKeyboardView::resetAllKeyColors()
{
    for (int32_t note = 0; note < kNoteCount; ++note)
        resetKeyColor(note);
}

void PKeyboardView::setWhiteKeyColor(int32_t color)
{
    if (color == whiteKeyColor_)
        return;
    whiteKeyColor_ = color;
    resetAllKeyColors();
    URect visible;
    // Repainting the keys alone would leave the gaps between them in the old colour, since only
    // draw fills the whole area.
    if (isShown() && getVisibleRect(visible))
        draw(visible);
}

void PKeyboardView::setPressedColor(int32_t color)
{
    if (color == pressedColor_)
        return;
    pressedColor_ = color;
    if (!isShown() || countPressedKeys() == 0)
        return;
    for (int32_t note = 0; note < kNoteCount; ++note)
        if (pressedKeys_.test(note))
            drawKey(note);
}

// --- geometry --------------------------------------------------------------------------------

int32_t PKeyboardView::getCrossSize() const { return isHorizontal() ? 3 * getHeight() / 5 : 3 * getWidth() / 5; }

// The position is the border between the two white neighbours. With keySize 10 and the border at
// 10, a horizontal low key spans 6..12, mostly over the lower neighbour. A centred key with its
// border at 50 spans 47..53.
URect PKeyboardView::blackRect(int32_t kind, double p) const
{
    const double k = keySize;
    const int32_t cross = getCrossSize();
    if (isHorizontal()) {
        switch (kind) {
        case kBlackLow:
            return URect(trunc32(p - 3 * k / 8), 0, trunc32(p + k / 8 + 1), cross);
        case kBlackMid:
            return URect(trunc32(p - k / 4), 0, trunc32(p + k / 4 + 1), cross);
        default:
            return URect(trunc32(p - k / 8), 0, trunc32(p + 3 * k / 8 + 1), cross);
        }
    }
    // Vertical: p is the border's y (q), counted from the bottom.
    const double fromBorder = kind == kBlackLow ? k / 8 : (kind == kBlackMid ? k / 4 : 3 * k / 8);
    // The y axis runs downward, so "low" means further below the border. With keySize 10 and q =
    // 741, the top is trunc(738.75) = 738 and the bottom 745.
    const int32_t top = trunc32(p - 1 - fromBorder);
    return URect(0, top, cross, top + trunc32(k / 2 + 2));
}

bool PKeyboardView::getKeyRect(int32_t note, URect& out) const
{
    if (!validNote(note))
        return false;
    const double k = keySize;
    // Whole octaves are counted from baseNote's octave, seven white keys each. This works only
    // while baseNote is a multiple of 12; notes below it get negative positions.
    const double w = whiteIndex(note) + 7.0 * (note / 12 - baseNote / 12);
    const double p = k * w;
    const int32_t kind = keyKind(note);
    const int32_t cross = getCrossSize();
    if (isHorizontal()) {
        out = kind == kWhite ? URect(trunc32(p + 2), cross + 1, trunc32(p + k - 1), getHeight()) : blackRect(kind, p);
        return true;
    }
    // Vertical keys count up from the bottom edge. With height 750 and keySize 10, note 0 has q =
    // 751 and spans 744..750; draw starts its running y from the same value.
    const double q = getHeight() + 1 - p;
    out = kind == kWhite ? URect(cross + 1, trunc32(q - (k - 3)), getWidth(), trunc32(q - 1)) : blackRect(kind, q);
    return true;
}

int32_t PKeyboardView::noteAtPoint(const UPoint& where) const
{
    const double k = keySize;
    const double along = isHorizontal() ? double(where.x) : double(getHeight() + 1 - where.y);
    // The negated test also sends a NaN key size to the base note.
    if (!(k > 0.0) || along < 0.0)
        return std::clamp(baseNote, 0, kNoteCount - 1);
    // Far beyond the last key is still past it: keep the arithmetic in range.
    const double a = std::min(along / k, 7.0 * 20.0);
    const int32_t w = int32_t(a);
    const int32_t octave = w / 7;
    const int32_t place = w - 7 * octave;
    const int32_t across = isHorizontal() ? where.y : where.x;
    int32_t pitch;
    // In the black keys' depth the octave is cut into twelve equal slots rather than tested
    // against the drawn rectangles. With keySize 10, x = 8 gives trunc(96 / 70) = 1, the black
    // key, while the same x beyond that depth gives white note 0.
    if (across < getCrossSize())
        pitch = std::clamp(int32_t(12.0 * (a * k - 7.0 * octave * k) / (7.0 * k)), 0, 11);
    else
        pitch = kWhiteKeys[size_t(place)];
    // The sum is made in 64 bits so that an extreme baseNote cannot overflow before the limit
    // applies.
    return int32_t(std::clamp<int64_t>(int64_t(baseNote) + pitch + 12 * octave, 0, kNoteCount - 1));
}

// --- drawing ---------------------------------------------------------------------------------

void PKeyboardView::drawLabel(UDrawDevice& device, int32_t note, const URect& rect)
{
    if (!(options_ & kOctaveLabels) || note % 12 != 0)
        return;
    const char* name = getNoteName(0);
    char text[32];
    // Note 0 is labelled -2 and note 60 is labelled 3.
    std::snprintf(text, sizeof text, "%s%d", name ? name : "", int(note / 12 - 2));
    UFont font = controlScheme(*this).getFont(kLabelFont);
    font.color = UColor(UColor::kBlack);
    device.setFont(font);
    URect moved = rect;
    moved.offset(-2, 0);
    device.drawTextInRect(text, moved, 2, 0);
}

void PKeyboardView::drawOneKey(UDrawDevice& device, int32_t note)
{
    URect rect;
    getKeyRect(note, rect);
    // White rectangles begin one pixel past the depth where black ones end, so a key can be
    // repainted alone without covering its neighbours.
    fill(device, rect, pressedKeys_.test(note) ? pressedColor_ : keyColors_[size_t(note)]);
    if (keyKind(note) != kWhite) {
        device.setPenColor(kLineColor);
        const int32_t x = isHorizontal() ? rect.left + 1 : rect.right - 2;
        line(device, x, rect.top + 1, x, rect.bottom - 1);
    }
    drawLabel(device, note, rect);
}

void PKeyboardView::drawKey(int32_t note)
{
    if (!validNote(note) || !drawable() || !isShown())
        return;
    UDrawPort port(this);
    drawOneKey(port, note);
}

void PKeyboardView::draw(const URect& area)
{
    if (!drawable())
        return;
    UDrawPort port(this);
    fill(port, area, whiteKeyColor_);
    port.setPenColor(UColor::kBlack);
    port.setBrushColor(UColor::kBlack);
    const double k = keySize;
    const int32_t W = getWidth();
    const int32_t H = getHeight();
    const int32_t cross = getCrossSize();
    const auto colorOf = [this](int32_t note) {
        return pressedKeys_.test(note) ? pressedColor_ : keyColors_[size_t(note)];
    };
    const auto drawBlack = [&](int32_t note, double position, int32_t lineX) {
        // The position passed in must be the border above the last white key drawn, which is what
        // both loops below hold when they reach a black key.
        const URect rect = blackRect(keyKind(note), position);
        fill(port, rect, keyColors_[size_t(note)]);
        port.setPenColor(kLineColor);
        const int32_t x = lineX == 0 ? rect.left + 1 : rect.right - 2;
        line(port, x, rect.top + 1, x, rect.bottom - 1);
        // The pressed colour goes inside a one-pixel rim, so the key's own colour still outlines
        // it.
        if (pressedKeys_.test(note))
            fill(port, shrunk(rect), pressedColor_);
    };

    if (isHorizontal()) {
        port.setPenColor(UColor::kBlack);
        line(port, 0, 0, 0, H - 1);
        double x = 0.0;
        // The notes must go upward one by one, because x advances only on white keys.
        for (int32_t note = std::max(baseNote, 0); note < kNoteCount && x < W; ++note) {
            if (keyKind(note) == kWhite) {
                const URect rect(trunc32(x + 2), cross + 1, trunc32(x + k - 1), H);
                fill(port, rect, colorOf(note));
                // Labels as drawKey shows them, so that a redraw keeps them.
                drawLabel(port, note, rect);
                x += k;
                port.setPenColor(UColor::kBlack);
                // The border line runs the full height and is drawn before the next black key,
                // which then covers its upper part. The pen is set again each time because
                // drawBlack changes it.
                line(port, trunc32(x), 0, trunc32(x), H - 1);
            } else {
                drawBlack(note, x, 0);
            }
        }
        return;
    }

    double y = H + 1;
    port.setPenColor(UColor::kBlack);
    if (y < area.bottom + k)
        line(port, 0, trunc32(y - 1), W - 1, trunc32(y - 1));
    for (int32_t note = std::max(baseNote, 0); note < kNoteCount; ++note) {
        // One key of slack is kept on both ends of the area, as black keys reach across their
        // border into the next white key.
        const bool below = y >= area.bottom + k;
        if (keyKind(note) != kWhite) {
            if (!below)
                drawBlack(note, y, 1);
            continue;
        }
        if (!below) {
            const int32_t top = trunc32(y - k);
            port.setPenColor(UColor::kBlack);
            line(port, 0, top, W - 1, top);
            // The light line uses colour 1 and would not show on keys of that same colour.
            if (whiteKeyColor_ != 1) {
                port.setPenColor(kLineColor);
                line(port, 0, top + 1, W - 1, top + 1);
            }
            const URect rect(cross + 1, trunc32(y - (k - 3)), W, trunc32(y - 1));
            if (pressedKeys_.test(note))
                fill(port, rect, pressedColor_);
            drawLabel(port, note, rect);
        }
        y -= k;
        if (y < area.top - k)
            break;
    }
}

bool PKeyboardView::drawBackground(const URect&)
{
    if (!(options_ & kFramed))
        return true;
    UScheme& scheme = controlScheme(*this);
    UDrawPort port(this);
    // The port's origin is the bounds' corner; the frame lies around them.
    URect around(0, 0, frame_.getWidth(), frame_.getHeight());
    around.offset(-bounds_.left, -bounds_.top);
    draw3DFrame(&scheme, &port, around, false);
    around.inset(1);
    port.setPen(scheme.getPen(kFramePen));
    port.frameRect(around);
    return true;
}

// --- playing ---------------------------------------------------------------------------------

bool PKeyboardView::onMouseDown(const UPoint& where)
{
    if (options_ & kToggleKeys) {
        const int32_t note = noteAtPoint(where);
        setKeyPressed(note, !isKeyPressed(note), true);
        return true;
    }
    releaseAllKeys();
    // The listener and processUpdates run other code during the loop; this reference keeps the
    // view alive until the release at the end.
    retain();
    UController* controller = UController::getController();
    UPoint at = where;
    URect visible;
    bool hasVisible = getVisibleRect(visible);
    int32_t last = -1;
    for (;;) {
        const int32_t note = noteAtPoint(at);
        // The old key is released before the new one is pressed, so a drag holds one key at a
        // time. Staying on the same key sends nothing.
        if (note != last) {
            if (last >= 0)
                setKeyPressed(last, false, true);
            setKeyPressed(note, true, true);
            last = note;
        }
        // On the first or last pixel along the keyboard the view scrolls on.
        if (hasVisible) {
            UPoint out = at;
            int32_t& along = isHorizontal() ? out.x : out.y;
            const int32_t first = isHorizontal() ? visible.left : visible.top;
            const int32_t lastPixel = (isHorizontal() ? visible.right : visible.bottom) - 1;
            if (along <= first || along >= lastPixel) {
                // With visible x in 0..250, a mouse at 249 asks for pixel 250, just outside, and
                // so scrolls towards it.
                along += along <= first ? -1 : 1;
                // The pixel there, which an empty rectangle on the visible edge would not ask for.
                if (scrollRectIntoView(URect(out.x, out.y, out.x + 1, out.y + 1)))
                    hasVisible = getVisibleRect(visible);
            }
        }
        // Without a controller the loop ends after one pass: the key is pressed and released at
        // once.
        if (!controller || getMouseButtons() == 0 || !controller->processUpdates())
            break;
        getMousePosition(at);
        // The button may have come up during processUpdates; the position read then must not press
        // another key.
        if (getMouseButtons() == 0)
            break;
    }
    if (last >= 0)
        setKeyPressed(last, false, true);
    release();
    return true;
}

void registerKeyboardViewClasses()
{
    registerClass<PKeyboardView>(UView::classRecord(), &createDefaultInstance<PKeyboardView>);
}

} // namespace lumetra
