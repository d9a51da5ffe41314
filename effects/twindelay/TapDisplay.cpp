/*
 * Turns the delay's plain values into rectangles and lines, draws them, and maps mouse positions
 * back to a time and a pan. The picture is computed apart from the drawing, so tapPicture needs no
 * context. The pan mapping and the drag share one split of the height: above 0.5 belongs to echo
 * 1, the rest to echo 2. panY and TapDrag::read must therefore keep the same limits.
 */
#include "effects/twindelay/TapDisplay.h"

#include <algorithm>
#include <cmath>

namespace twindelay {

namespace {

// The repeats of a tap whose bar is `length` long: n = 19 f + 0.5 of them fade out, so full
// feedback keeps all 20 at full length and none keeps only the first.
void addRepeats(TapShape& tap, int x, int length, float f, bool fromTop) {
    // f is the missing feedback, 0 to 1; that range keeps the count within the arrays. At 50
    // percent f is 0.5 and n is 10, so ten lines are tried, but the height reaches 0 at k = 9 and
    // eight remain.
    const int n = static_cast<int>(19.0f * f + 0.5f);
    tap.repeats = 0;
    for (int k = 1; k <= TapShape::kMaxRepeats - n; ++k) {
        const int h = static_cast<int>(length * (1.0f - 0.25f * f * (k - 1)));
        // Skipped lines take no array slot, so entries 0 to repeats - 1 are all drawable.
        if (h <= 0) continue;
        const int column = x + 1 + 9 * k;
        tap.from[tap.repeats] = fromTop ? CPoint(column, 9) : CPoint(column, 73);
        tap.to[tap.repeats] = fromTop ? CPoint(column, h + 9) : CPoint(column, 74 - h);
        ++tap.repeats;
    }
}

// Maps -100, 0 and 100 to 0, 22 and 45 pixels.
int panPixels(float pan) { return static_cast<int>((pan + 100.0f) / 200.0f * 45.0f); }
// Multiplier 1 gives -1 and multiplier 10 gives 161; the bar is four pixels wide from there.
int tapX(float multi) { return (static_cast<int>(multi) - 1) * 18 - 1; }

void drawTap(CDrawContext* context, const TapShape& tap, CColor colour) {
    context->setFillColor(colour);
    context->setFrameColor(colour);
    context->fillRect(tap.bar);
    context->fillRect(tap.cap);
    for (int i = 0; i < tap.repeats; ++i) {
        context->moveTo(tap.from[i]);
        context->lineTo(tap.to[i]);
    }
}

}  // namespace

TapPicture tapPicture(float feedback, float tempoMulti1, float tempoMulti2, float pan1, float pan2) {
    TapPicture p;
    const int l1 = panPixels(pan1) + 10;
    // The opposite sign makes the free end of either bar lie at 19 + panPixels(pan), so equal pans
    // meet at the same height although the bars grow from opposite edges.
    const int l2 = 55 - panPixels(pan2);
    const int x1 = tapX(tempoMulti1);
    const int x2 = tapX(tempoMulti2);
    const float f = 1.0f - feedback / 100.0f;

    p.tap1.bar = CRect(x1, 9, x1 + 4, l1 + 9);
    p.tap1.cap = CRect(x1 - 3, l1 + 6, x1 + 7, l1 + 9);
    addRepeats(p.tap1, x1, l1, f, true);

    p.tap2.bar = CRect(x2, 74 - l2, x2 + 4, 74);
    p.tap2.cap = CRect(x2 - 3, 74 - l2, x2 + 7, 77 - l2);
    addRepeats(p.tap2, x2, l2, f, false);
    return p;
}

void drawTaps(CDrawContext* context, const TapPicture& picture) {
    if (!context) return;
    drawTap(context, picture.tap1, kTap1Color);
    drawTap(context, picture.tap2, kTap2Color);
}

float tempoMulti(bool synced, float tmpSync, float timeMs) {
    if (synced) return std::trunc(tmpSync);
    // The result runs from 1 to 10 over the table's times: 500 ms gives 1 and 9999 ms gives 10.
    // For 0.001 ms the quotient is slightly negative, and truncation, unlike rounding down, still
    // yields 1.
    return std::trunc(timeMs / 999.9f - 0.01f) + 1.0f;
}

float tapTime(float x) {
    float t = std::min(x + 0.05f, 1.0f);
    // Both branches meet at 0.1, so there is no jump: x = 0 gives 0, x = 0.03 gives 0.06 and x =
    // 0.05 gives 0.1.
    if (t < 0.1f) t = 2.0f * (t - 0.05f);
    return t;
}

float panY(int echo, float pan) {
    const float host = (pan + 100.0f) / 200.0f;
    // A centred pan gives 0.75 here and 0.25 for echo 2. Fully right would give exactly 0.5, which
    // belongs to the lower half, hence the limit of 0.501.
    if (echo == 0) return std::clamp(1.0f - host / 2.0f, 0.501f, 1.0f);
    return std::clamp((1.0f - host) / 2.0f, 0.0f, 0.5f);
}

int TapDrag::read(int h, int v, int width, int height, bool alt, bool control, const float echoY[2], float& x,
                  float& y) {
    const float oldX = x;
    const float oldY = y;
    if (!alt && width > 0) x = std::clamp(static_cast<float>(h) / static_cast<float>(width), 0.0f, 1.0f);
    if (height > 0) {
        // Mouse rows count downwards while y counts upwards.
        const float reading = 1.0f - static_cast<float>(v) / static_cast<float>(height);
        if (!started_) {
            // The press fixes the half even while control keeps y.
            upper_ = std::clamp(reading, 0.0f, 1.0f) > 0.5f;
            started_ = true;
            if (control) y = echoY[upper_ ? 0 : 1];
        }
        if (!control) y = upper_ ? std::clamp(reading, 0.501f, 1.0f) : std::clamp(reading, 0.0f, 0.5f);
    }
    // A y taken over from the echo's pan is no move of the pan.
    return (x != oldX ? kMovedX : 0) | (y != oldY && !control ? kMovedY : 0);
}

}  // namespace twindelay
