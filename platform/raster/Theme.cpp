/*
 * Interface elements are composed from solid one-colour rects: a fill helper paints through a
 * temporary painter, and one-pixel rings and two-tone edges are built on it. Each drawing function
 * picks its colours from the state, then layers frame, face and edges, so later fills cover
 * earlier ones where they overlap. Check boxes and radio buttons take their box from the same
 * function that answers the background bounds, which keeps the painted and reported areas
 * together. Only the background setter changes the port's own attributes.
 */
#include "platform/raster/Theme.h"

#include "platform/raster/PortPainter.h"

namespace lumetra::raster {

namespace {

// Uses the painter's default copy mode and a colour of its own, so the port's pen pattern, pen
// mode and colours play no part.
void fill(Port& port, const Rect& r, Rgb c) {
    if (!r.isEmpty()) PortPainter(port, c).rect(r);
}

void ring(Port& port, const Rect& r, Rgb c) {
    if (r.isEmpty()) return;
    // At two pixels or less in either direction the frame is the whole rect, and the strips below
    // would overlap or turn inside out.
    if (r.width() <= 2 || r.height() <= 2) {
        fill(port, r, c);
        return;
    }
    fill(port, rect(r.left, r.top, r.right, r.top + 1), c);
    fill(port, rect(r.left, r.bottom - 1, r.right, r.bottom), c);
    fill(port, rect(r.left, r.top + 1, r.left + 1, r.bottom - 1), c);
    fill(port, rect(r.right - 1, r.top + 1, r.right, r.bottom - 1), c);
}

// The top row and left column own the top-right and bottom-left corners; the second colour gets
// only the bottom-right one. For (0, 0, 10, 10), the first colour takes row 0 and column 0 down to
// row 9, and the second takes row 9 from column 1 and column 9 from row 1.
void edges(Port& port, const Rect& r, Rgb topLeft, Rgb bottomRight) {
    if (r.isEmpty()) return;
    fill(port, rect(r.left, r.top, r.right, r.top + 1), topLeft);
    fill(port, rect(r.left, r.top + 1, r.left + 1, r.bottom), topLeft);
    fill(port, rect(r.left + 1, r.bottom - 1, r.right, r.bottom), bottomRight);
    fill(port, rect(r.right - 1, r.top + 1, r.right, r.bottom - 1), bottomRight);
}

// Negative insets grow the rect, so both layers lie outside r and its contents are left alone.
// Callers need two free pixels on every side. Pressed is drawn like active.
void fieldFrame(Port& port, const Rect& r, ThemeState state) {
    const bool active = state != ThemeState::Inactive;
    edges(port, insetRect(r, -2, -2), active ? kThemeShadow : kThemeInactive, kThemeLight);
    ring(port, insetRect(r, -1, -1), active ? kThemeFrame : kThemeInactive);
}

} // namespace

void drawThemeListBoxFrame(Port& port, const Rect& r, ThemeState state) { fieldFrame(port, r, state); }

void drawThemeEditTextFrame(Port& port, const Rect& r, ThemeState state) { fieldFrame(port, r, state); }

void drawThemePrimaryGroup(Port& port, const Rect& r, ThemeState state) {
    // The light ring goes first because the two rings cross, for example at (r-2, t+1), and the
    // dark one has to win there.
    ring(port, rect(r.left + 1, r.top + 1, r.right, r.bottom), kThemeLight);
    ring(port, rect(r.left, r.top, r.right - 1, r.bottom - 1),
         state == ThemeState::Inactive ? kThemeInactive : kThemeShadow);
}

void drawThemeBevelButton(Port& port, const Rect& r, ThemeState state, bool on) {
    const bool inactive = state == ThemeState::Inactive;
    // A button that is on looks held down whatever its state: with Inactive it still gets the
    // pressed face and sunken edges, and only the outer ring turns to the inactive grey.
    const bool down = state == ThemeState::Pressed || on;
    ring(port, r, inactive ? kThemeInactive : kThemeFrame);
    const Rect inside = insetRect(r, 1, 1);
    if (inside.isEmpty()) return;
    fill(port, inside, down ? kThemePressedFace : inactive ? kThemeInactiveFace : kThemeFace);
    if (down) edges(port, inside, kThemeShadow, kThemePressedFace);
    else if (!inactive) edges(port, inside, kThemeLight, kThemeShadow);
}

// Height and width share one answer because the box is square and the same for both kinds.
int32_t themeMetric(ThemeMetric) { return kThemeCheckBoxSize; }

Rect themeCheckBoxRect(const Rect& r) {
    // A rect 20 high with top 100 gives 100 + (20 - 14) / 2 = 103. One 9 high gives -5 / 2 = -2,
    // so the box starts two pixels above the rect; its size never shrinks to fit.
    const int32_t top = r.top + (r.height() - kThemeCheckBoxSize) / 2;
    return rect(r.left, top, r.left + kThemeCheckBoxSize, top + kThemeCheckBoxSize);
}

namespace {

void drawCheckBox(Port& port, const Rect& r, bool radio, ThemeState state, ThemeButtonAdornment adornment,
                  int32_t value) {
    const bool inactive = state == ThemeState::Inactive;
    const bool pressed = state == ThemeState::Pressed;
    const Rect box = themeCheckBoxRect(r);
    const Rgb frame = inactive ? kThemeInactive : kThemeFrame;
    // Four strips that stop one pixel short leave the corners unpainted, so what lay beneath shows
    // through and the box looks rounded.
    if (radio) {
        fill(port, rect(box.left + 1, box.top, box.right - 1, box.top + 1), frame);
        fill(port, rect(box.left + 1, box.bottom - 1, box.right - 1, box.bottom), frame);
        fill(port, rect(box.left, box.top + 1, box.left + 1, box.bottom - 1), frame);
        fill(port, rect(box.right - 1, box.top + 1, box.right, box.bottom - 1), frame);
    } else {
        ring(port, box, frame);
    }
    const Rect inside = insetRect(box, 1, 1);
    fill(port, inside, pressed ? kThemePressedFace : inactive ? kThemeInactiveFace : kThemeLight);
    if (!inactive && !pressed) edges(port, inside, kThemeShadow, kThemeLight);
    // Any nonzero value draws the mark, in the frame colour, so it greys together with the frame
    // when inactive.
    if (value != 0) fill(port, insetRect(box, 4, 4), frame);
    // This ring lies just outside the box, in the one-pixel margin that
    // themeButtonBackgroundBounds adds for the focus.
    if (adornment == ThemeButtonAdornment::Focus) ring(port, insetRect(box, -1, -1), kThemeHighlight);
}

} // namespace

void drawThemeButton(Port& port, const Rect& r, ThemeButtonKind kind, ThemeState state,
                     ThemeButtonAdornment adornment, int32_t value) {
    if (r.isEmpty()) return;
    // Both other kinds share one routine, and only they use the adornment and value; a push button
    // ignores the two.
    if (kind != ThemeButtonKind::PushButton) {
        drawCheckBox(port, r, kind == ThemeButtonKind::RadioButton, state, adornment, value);
        return;
    }
    const bool inactive = state == ThemeState::Inactive;
    const bool pressed = state == ThemeState::Pressed;
    const Rgb frame = inactive ? kThemeInactive : kThemeFrame;
    // The ring without its corners: the button's rounded look.
    fill(port, rect(r.left + 1, r.top, r.right - 1, r.top + 1), frame);
    fill(port, rect(r.left + 1, r.bottom - 1, r.right - 1, r.bottom), frame);
    fill(port, rect(r.left, r.top + 1, r.left + 1, r.bottom - 1), frame);
    fill(port, rect(r.right - 1, r.top + 1, r.right, r.bottom - 1), frame);
    const Rect inside = insetRect(r, 1, 1);
    // A button at most two pixels wide or high has no inside, and only its frame strips remain.
    if (inside.isEmpty()) return;
    fill(port, inside, pressed ? kThemePressedFace : inactive ? kThemeInactiveFace : kThemeFace);
    if (pressed) edges(port, inside, kThemeShadow, kThemePressedFace);
    else if (!inactive) edges(port, inside, kThemeLight, kThemeShadow);
}

Rect themeButtonBackgroundBounds(const Rect& r, ThemeButtonKind kind, ThemeState, ThemeButtonAdornment adornment) {
    if (kind != ThemeButtonKind::PushButton) {
        const Rect box = themeCheckBoxRect(r);
        return adornment == ThemeButtonAdornment::Focus ? insetRect(box, -1, -1) : box;
    }
    // The outset reserves room for a focus ring that drawThemeButton does not paint for this kind;
    // a caller who wants one draws it there.
    return adornment == ThemeButtonAdornment::Focus ? insetRect(r, -3, -3) : r;
}

Rgb themeTextColor(ThemeTextColor color) {
    return color == ThemeTextColor::PushButtonActive ? kThemeFrame : kThemeInactive;
}

void drawThemeTabPane(Port& port, const Rect& r, ThemeState state) {
    fill(port, insetRect(r, 1, 1), kThemeFace);
    ring(port, r, state == ThemeState::Inactive ? kThemeInactive : kThemeShadow);
}

void drawThemeTab(Port& port, const Rect& r, ThemeTabStyle style, ThemeTabDirection direction) {
    if (r.isEmpty()) return;
    const bool front = style == ThemeTabStyle::Front;
    const Rgb inside = front ? kThemeFace : kThemeTabBehind;
    if (direction == ThemeTabDirection::North) {
        fill(port, rect(r.left + 1, r.top + 1, r.right - 1, r.bottom), inside);
        fill(port, rect(r.left + 1, r.top, r.right - 1, r.top + 1), kThemeShadow);
        fill(port, rect(r.left, r.top + 1, r.left + 1, r.bottom), kThemeShadow);
        fill(port, rect(r.right - 1, r.top + 1, r.right, r.bottom), kThemeShadow);
        // A front tab stays open at the bottom so its face can run into the pane. A tab behind is
        // closed by this row, which must follow the inside fill because that fill reaches the last
        // row.
        if (!front) fill(port, rect(r.left, r.bottom - 1, r.right, r.bottom), kThemeShadow);
    } else {
        fill(port, rect(r.left + 1, r.top, r.right - 1, r.bottom - 1), inside);
        fill(port, rect(r.left + 1, r.bottom - 1, r.right - 1, r.bottom), kThemeShadow);
        fill(port, rect(r.left, r.top, r.left + 1, r.bottom - 1), kThemeShadow);
        fill(port, rect(r.right - 1, r.top, r.right, r.bottom - 1), kThemeShadow);
        // For a south tab the open side is the top, so the closing row goes there.
        if (!front) fill(port, rect(r.left, r.top, r.right, r.top + 1), kThemeShadow);
    }
}

void drawThemeSeparator(Port& port, const Rect& r, ThemeState state) {
    const Rgb dark = state == ThemeState::Inactive ? kThemeInactive : kThemeShadow;
    if (r.isEmpty()) return;
    // A square counts as horizontal. With only one pixel of thickness the dark line is drawn
    // without its light companion.
    if (r.width() >= r.height()) {
        fill(port, rect(r.left, r.top, r.right, r.top + 1), dark);
        if (r.height() >= 2) fill(port, rect(r.left, r.top + 1, r.right, r.top + 2), kThemeLight);
    } else {
        fill(port, rect(r.left, r.top, r.left + 1, r.bottom), dark);
        if (r.width() >= 2) fill(port, rect(r.left + 1, r.top, r.left + 2, r.bottom), kThemeLight);
    }
}

Rgb themeBrushColor(ThemeBrush) { return kThemeFace; }

// Both settings stay on the port after the call; save the state with saveThemeDrawingState
// beforehand if the old background is needed again.
void setThemeBackground(Port& port, ThemeBrush brush) {
    port.setBackColor(themeBrushColor(brush));
    port.setBackPattern(Pattern::white());
}

} // namespace lumetra::raster
