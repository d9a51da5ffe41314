/*
 * Draws a vertical tempo scale with the highest value at the top, and a framed view that holds it
 * in a scroll view. The spacing follows from the height: stepFor() weighs the pixels per step
 * against the measured label height, and drawScale() spreads the rows over the view. getStep()
 * measures with the same font, so it agrees with the drawing.
 */
#include "editors/mastertrack/PTempoScale.h"

#include <cstdio>

#include "foundation/object/FClass.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr const char* kLabelSample = "100";
// Labels sit 2 pixels in, centred vertically on their tick row.
constexpr int32_t kLabelInset = 2;
constexpr int32_t kLabelAlignment = 18;
constexpr int32_t kLabelOption = 2;

// Can still return null when there is no default scheme, so callers check.
UScheme* schemeOf(const UView& view)
{
    if (UScheme* scheme = view.getScheme())
        return scheme;
    return UScheme::getDefaultScheme();
}

UFont labelFont(const UView& view)
{
    UScheme* scheme = schemeOf(view);
    return scheme ? scheme->getFont(PTempoScale::kFont) : UFont();
}

// One fixed sample keeps the row height independent of the number shown. The device's font must be
// set first, as the measurement depends on it.
int32_t labelHeight(UDrawDevice& device)
{
    URect bounds;
    device.getTextBounds(kLabelSample, bounds);
    return bounds.getHeight();
}

} // namespace

// Takes the smallest step taller than label plus gap. At 1.5 pixels per unit with 12 needed, 5
// gives 7.5 and 10 gives 15, so 10 is chosen. The final 30 is returned untested.
int32_t PTempoScale::stepFor(int32_t height, int32_t labelHeight)
{
    const double p = double(height) / kTopTempo;
    const double t = labelHeight + kLabelGap;
    for (int32_t step : {1, 2, 5, 10})
        if (step * p > t)
            return step;
    return 30;
}

int32_t PTempoScale::getStep() const
{
    UDrawPort port(this);
    port.setFont(labelFont(*this));
    return stepFor(getHeight(), labelHeight(port));
}

void PTempoScale::draw(const URect& area)
{
    UDrawPort port(this);
    drawScale(port, area);
}

void PTempoScale::drawScale(UDrawDevice& device, const URect& r) const
{
    UFont text = labelFont(*this);
    text.setColor(UColor(kTextColor));
    UFont shadow = text;
    shadow.setColor(UColor(kShadowColor));
    device.setFont(text);
    const int32_t w = getWidth(), h = getHeight();
    const int32_t labelH = labelHeight(device);
    const int32_t s = stepFor(h, labelH);
    const int32_t n = kTopTempo / s;
    // Since the step of 30 is untested, rows can still be too low for text; then only lines are
    // drawn.
    const bool labels = h / n >= labelH;
    for (int32_t i = 0; kTopTempo - i * s > 0; ++i) {
        const int32_t v = kTopTempo - i * s;
        // Multiplying first keeps rounding from adding up: with 200 pixels and 3 rows, row 2 lies
        // at 133, not at 2 * 66 = 132.
        const int32_t y = i * h / n;
        if (r.top <= y && y <= r.bottom) {
            device.setPen(UPen(v % 10 == 0 ? kMajorLineColor : kMinorLineColor));
            device.moveTo(UPoint(0, y));
            device.lineTo(UPoint(w, y));
        }
        if (!labels)
            continue;
        URect place(kLabelInset, y, w, y + labelH);
        place.offset(1, 3);
        // A label hangs below its line, so it can need drawing when the line does not. intersect()
        // gets a copy because `place` is used afterwards.
        URect overlap = place;
        if (!overlap.intersect(r))
            continue;
        char label[16];
        std::snprintf(label, sizeof label, "%d", int(v));
        device.setFont(shadow);
        device.drawTextInRect(label, place, kLabelAlignment, kLabelOption);
        // The text goes over the shadow, one pixel up and left of it.
        place.offset(-1, -1);
        device.setFont(text);
        device.drawTextInRect(label, place, kLabelAlignment, kLabelOption);
    }
}

PTempoScaleView::PTempoScaleView(const URect& frame, int32_t topInset, int32_t bottomInset) : UView(frame, nullptr)
{
    URect inner(0, 0, frame.getWidth(), frame.getHeight());
    inner.top += topInset;
    inner.bottom -= bottomInset;
    auto* scale = new PTempoScale(URect(0, 0, inner.getWidth(), inner.getHeight()));
    auto* scroll = new UScrollView(inner, kScrollStyle, scale, 0);
    scroll->setSizeMode(kScrollSizeMode);
    if (UScheme* scheme = schemeOf(*this))
        scroll->setBackgroundBrush(scheme->getBrush(kScrollBrush));
    // getScrollView() looks at the first child only, so the scroll view has to be added first.
    addChild(scroll);
    updateBounds();
}

bool PTempoScaleView::drawBackground(const URect&)
{
    UScheme* scheme = schemeOf(*this);
    if (!scheme)
        return false;
    UDrawPort port(this);
    draw3DFrame(scheme, &port, URect(0, 0, getFrame().getWidth(), getFrame().getHeight()), true);
    return true;
}

void PTempoScaleView::updateBounds()
{
    bounds_ = URect(kBorder, kBorder, getFrame().getWidth() - kBorder, getFrame().getHeight() - kBorder);
}

UScrollView* PTempoScaleView::getScrollView() const { return dynamic_cast<UScrollView*>(getFirstChild()); }

PTempoScale* PTempoScaleView::getTempoScale() const
{
    UScrollView* scroll = getScrollView();
    return scroll ? dynamic_cast<PTempoScale*>(scroll->getContentView()) : nullptr;
}

void registerTempoScaleClasses()
{
    registerClass<PTempoScale>(UView::classRecord(), &createDefaultInstance<PTempoScale>);
    registerClass<PTempoScaleView>(UView::classRecord(), &createDefaultInstance<PTempoScaleView>);
}

} // namespace lumetra
