/*
 * Paints a crossfade preview in one pass: background, summed waveform, both curves, then the
 * combined gain line. Setters only store state, and drawMix reads it all at paint time, so a
 * changed colour, offset or mode shows only at the next draw. Both draw and a change notice from
 * the curve link end in drawMix. It works on private clones of the curves and rescales them
 * between stages, so the order of those stages matters.
 */
#include "audio/fades/editors/PFadeMixView.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/views/MCurveView.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

int32_t toPixel(double value) { return MCurveView::toPixel(value); }

// The clone every draw works on, so that the link's curves are never rescaled.
MInterpolator* cloneOf(const PCurveLink* link, int32_t index)
{
    MInterpolator* curve = link ? link->getCurve(index) : nullptr;
    // The caller owns the clone and has to release it.
    return curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr;
}

// Gives -1 without a view or clip, so the caller must test for a positive count: two missing clips
// would otherwise compare as equal.
int32_t channelsOf(PClipInterpolatorView* view)
{
    PAudioClip* clip = view ? view->getClip() : nullptr;
    return clip ? clip->getChannelCount() : -1;
}

} // namespace

PFadeMixView::PFadeMixView(const URect& frame) : UView(frame, nullptr) { updateBounds(); }

PFadeMixView::~PFadeMixView() { link_.set(nullptr, nullptr); }

void PFadeMixView::setLink(PCurveLink* link) { link_.set(link, this); }

// Null when no link is set or the preset is of another type; cloneOf accepts that null.
PCurveLink* PFadeMixView::getLink() const { return dynamic_cast<PCurveLink*>(link_.getPreset()); }

void PFadeMixView::setClipViews(PClipInterpolatorView* left, PClipInterpolatorView* right)
{
    left_ = left;
    right_ = right;
}

void PFadeMixView::setOffsets(int32_t left, int32_t right)
{
    leftOffset_ = left;
    rightOffset_ = right;
}

void PFadeMixView::updateBounds()
{
    bounds_ = URect(1, 1, frame_.getWidth() - 1, frame_.getHeight() - 1);
}

bool PFadeMixView::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.updateOrigin();
    if (UScheme* scheme = getScheme())
        scheme->drawListBoxFrame(&port, URect(0, 0, frame_.getWidth(), frame_.getHeight()), false);
    return true;
}

void PFadeMixView::draw(const URect&)
{
    UDrawPort port(this);
    drawMix(port);
}

void PFadeMixView::drawMix(UDrawDevice& device)
{
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    device.setBrushColor(backgroundColour_);
    device.fillRect(URect(0, 0, w, h));
    MInterpolator* c0 = cloneOf(getLink(), PCurveLink::kLeftCurve);
    MInterpolator* c1 = cloneOf(getLink(), PCurveLink::kRightCurve);
    // Cleared before the early return, so getMixedPeaks is empty whenever no waveform gets mixed.
    mixed_.clear();
    // One curve can exist without the other, so each clone is released on its own.
    if (!c0 || !c1 || w <= 0) {
        if (c0)
            c0->release();
        if (c1)
            c1->release();
        return;
    }

    const int32_t channels = channelsOf(left_);
    // Guards the waveform only; the curves below are drawn either way. A positive, equal count
    // also proves that both views and their clips exist, which the dereferences inside rely on.
    if (channels > 0 && channels == channelsOf(right_) && leftOffset_ == 0 && rightOffset_ == 0) {
        // With x running over 0..w and y over 0..1, getValueAt(x) is directly the gain at pixel
        // column x.
        c0->setRanges(0, w, 0, 1);
        c0->pointsChanged();
        c1->setRanges(0, w, 0, 1);
        c1->pointsChanged();
        PAudioImage* image = left_->getClip()->getImage(true);
        const int32_t bytes = left_->getColumnBytes();
        // ensurePeaks has to succeed on both views before their peak buffers are read. Equal
        // column sizes let one byte index address both.
        if (image && bytes > 0 && bytes == right_->getColumnBytes() && left_->ensurePeaks() && right_->ensurePeaks()) {
            const std::vector<uint8_t>& a = left_->getPeaks();
            const std::vector<uint8_t>& b = right_->getPeaks();
            // One more column than the view is wide at most, and only where both views hold
            // peaks: columns without them show no mixed waveform.
            const int32_t count = std::min<int32_t>(w + 1, int32_t(std::min(a.size(), b.size()) / size_t(bytes)));
            mixed_.reserve(size_t(count) * size_t(bytes));
            for (int32_t x = 0; x < count; ++x) {
                const double g0 = c0->getValueAt(x), g1 = c1->getValueAt(x);
                for (int32_t i = 0; i < bytes; ++i) {
                    const size_t at = size_t(x) * size_t(bytes) + size_t(i);
                    // Bytes 200 and 100 with gains 0.75 and 0.25 give 175; two bytes of 200 at
                    // full gain give 400, held at 255.
                    const double v = std::trunc(a[at] * g0 + b[at] * g1);
                    mixed_.push_back(uint8_t(std::clamp(v, 0.0, 255.0)));
                }
            }
            // The mix may hold w + 1 columns, but no more than w are painted.
            const int32_t drawn = std::min(count, w);
            if (drawn > 0) {
                device.setPen(UPen(UColor(waveformColour_)));
                image->renderWithPen(device, URect(0, 0, drawn - 1, h), mixed_.data(), 0, 1.0, 0);
            }
        }
    }

    // Each curve's span inside the view, moved by the offsets between the two.
    const int32_t a = std::max(0, -leftOffset_);
    // With w = 80, a left offset of 10 gives a = 0, wl = 80, b = 10, wr = 70; an offset of -10
    // gives a = 10, wl = 70, b = 0, wr = 80.
    const int32_t wl = w - std::max(0, -leftOffset_) - std::max(0, rightOffset_);
    const int32_t b = std::max(0, leftOffset_);
    const int32_t wr = w - std::max(0, leftOffset_) - std::max(0, -rightOffset_);
    // Values are pixel heights from here on, so this must follow the mixing, which needs gains of
    // 0..1.
    c0->setRanges(a, a + wl, 0, h);
    c0->pointsChanged();
    c1->setRanges(b, b + wr, 0, h);
    c1->pointsChanged();

    device.setPen(UPen(UColor(kCurveColour)));
    auto curveLine = [&](MInterpolator* c, int32_t from, int32_t span) {
        if (span <= 0)
            return;
        UPolygon line;
        for (int32_t x = from; x <= from + span - 1; ++x) {
            // Subtracted from h because y grows downwards.
            const UPoint p(x, toPixel(h - c->getValueAt(x)));
            x == from ? line.moveTo(p) : line.lineTo(p);
        }
        device.drawPolyline(line);
    };
    curveLine(c0, a, wl);
    curveLine(c1, b, wr);

    UPolygon combined;
    if (powerMode_ == kEqualGain) {
        device.setPen(UPen(UColor(kEqualGainColour)));
        // Seeded with the values at the span starts, which also serve the columns before a span
        // begins.
        double g0 = c0->getValueAt(a), g1 = c1->getValueAt(b);
        for (int32_t x = 0; x < w; ++x) {
            // Outside its span a curve holds its last value.
            if (x > a && x <= a + wl)
                g0 = c0->getValueAt(x);
            if (x > b && x <= b + wr)
                g1 = c1->getValueAt(x);
            const UPoint p(x, toPixel(h - (g0 + g1) / 2));
            x == 0 ? combined.moveTo(p) : combined.lineTo(p);
        }
    } else {
        // Back to gains for the squares; the x spans set above stay in force.
        c0->setYRange(0, 1);
        c0->pointsChanged();
        c1->setYRange(0, 1);
        c1->pointsChanged();
        device.setPen(UPen(UColor(kEqualPowerColour)));
        // Gains 1 and 0 at h = 50 give y = 25, half height; two full gains reach about 0.71 of the
        // height.
        auto row = [&](double g0, double g1) { return toPixel(h - h * std::sqrt(g0 * g0 + g1 * g1) / 2); };
        combined.moveTo(UPoint(0, row(c0->getValueAt(a), c1->getValueAt(b))));
        for (int32_t x = 1; x < w; ++x)
            combined.lineTo(UPoint(x, row(c0->getValueAt(x), c1->getValueAt(x))));
    }
    device.drawPolyline(combined);
    c0->release();
    c1->release();
}

void PFadeMixView::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    // Notices from objects other than the current link are ignored.
    if (!sender || sender != link_.getPreset())
        return;
    if (!isInWindow() || !isShown())
        return;
    URect area;
    getLocalRect(area);
    // While updates are deferred the area is only marked for a later draw; otherwise it is painted
    // now through the offscreen.
    if (isUpdateDeferred()) {
        invalidate(area);
        return;
    }
    auto* offscreen = new UOffscreen(this, area);
    UDrawPort port(this, offscreen, &area, 0);
    drawMix(port);
}

void registerFadeMixViewClasses()
{
    registerClass<PFadeMixView>(UView::classRecord(), &createDefaultInstance<PFadeMixView>, 0);
}

} // namespace lumetra
