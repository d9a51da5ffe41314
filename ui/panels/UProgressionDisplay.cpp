/*
 * Plots a sampled function over time. The idle pass calls the sampler for intervals that have gone
 * by, stores the results in a ring and repaints, and paint() lays the ring straight across the
 * view. A slot's index is also its horizontal place, so new samples overwrite the curve from left
 * to right behind a moving line. Nothing is sampled until setSampler() succeeds, and the zeroed
 * ring then draws as a flat centre line. The window's part is to turn a control's value into the
 * display's zoom factor.
 */
#include "ui/panels/UProgressionDisplay.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UController.h"

#include <cmath>

namespace lumetra {

namespace {
// Pixels between grid lines. The spacing is fixed, so a new factor changes the labels and not the
// lines.
constexpr int32_t kGridStep = 25;
constexpr int kGridPen = 16, kCentrePen = 0, kCurvePen = 12, kWritePen = 18;
} // namespace

// --- UProgressionDisplay -----------------------------------------------------------------------

UProgressionDisplay::UProgressionDisplay() = default;

UProgressionDisplay::UProgressionDisplay(const URect& frame) : UView(frame, nullptr) {}

UProgressionDisplay::~UProgressionDisplay() = default;

bool UProgressionDisplay::setSampler(Sampler sampler, void* context, int32_t interval)
{
    if (!sampler || interval < 1)
        return false;
    sampler_ = sampler;
    samplerContext_ = context;
    interval_ = interval;
    // Restarts the interval, so that time from before this call is not sampled with the new
    // function.
    lastSampleTime_ = UController::getMilliseconds();
    return true;
}

bool UProgressionDisplay::setFactor(double factor)
{
    // The drawing divides by it.
    if (!(factor > 0.0) || !std::isfinite(factor))
        return false;
    factor_ = factor;
    return true;
}

bool UProgressionDisplay::onIdle()
{
    if (!sampler_)
        return true;
    const int32_t now = UController::getMilliseconds();
    const int32_t elapsed = now - lastSampleTime_;
    // After a pause the display starts again instead of catching up.
    if (elapsed < 0 || elapsed >= 4 * interval_) {
        lastSampleTime_ = now;
        return true;
    }
    if (elapsed < interval_)
        return true;
    // Each sample is stamped with the time it was due, not with now, so late idle passes do not
    // make the spacing drift. With interval 10, last time 100 and now 125, it samples for 100 and
    // 110 and stops at 120; the remaining 5 ms count towards the next pass.
    while (lastSampleTime_ < now - interval_) {
        samples_[writeIndex_] = {sampler_(uint32_t(lastSampleTime_), samplerContext_), uint32_t(lastSampleTime_)};
        lastSampleTime_ += interval_;
        if (++writeIndex_ == kSampleCount) {
            writeIndex_ = 0;
            wrapFlag_ = 0;
            continue;
        }
        update(getBounds());
    }
    return true;
}

bool UProgressionDisplay::update(const URect& area)
{
    if (!isShown())
        return true;
    if (isUpdateDeferred())
        return invalidate(area);
    UDrawPort port(this, new UOffscreen(this, area), &area, 0);
    port.focus();
    port.eraseRect(area);
    paint(port);
    return true;
}

void UProgressionDisplay::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    paint(port);
}

void UProgressionDisplay::paint(UDrawPort& port)
{
    const int32_t h = getHeight(), w = getWidth();
    // Lower than a pixel there is nothing to show, and the scale would divide by zero.
    if (h < 1)
        return;
    const double half = h * 0.5;
    const int32_t mid = h / 2;
    // The value one pixel stands for, the inverse of the curve's mapping below. At height 200 and
    // factor 1 it is 0.01, so the first line above the centre reads 0.250000; at factor 2 it reads
    // 0.125000.
    const double scale = 1.0 / (factor_ * half);

    // The labels in the standard font, black, whatever the view drawn before left in the port.
    port.setFont(UFont());
    port.setPen(UPen(kGridPen));
    CmStr label;
    for (int32_t d = 0; d < h; d += kGridStep) {
        port.moveTo(UPoint(0, mid - d));
        port.lineTo(UPoint(w, mid - d));
        label.format("%4.6f", d * scale);
        port.drawText(label.text(), UPoint(0, mid - d));
        port.moveTo(UPoint(0, mid + d));
        port.lineTo(UPoint(w, mid + d));
        label.format("%4.6f", -d * scale);
        port.drawText(label.text(), UPoint(0, mid + d));
    }

    port.setPen(UPen(kCentrePen));
    port.moveTo(UPoint(0, mid));
    port.lineTo(UPoint(w, mid));

    port.setPen(UPen(kCurvePen));
    const double step = w * 0.0078125;
    for (int32_t i = 0; i < kSampleCount; ++i) {
        // At height 200 and factor 1, a sample of 0.5 lands at 100 - 50 = 50. The limits are
        // applied while y is still a double, because converting NaN or a value outside int32_t is
        // undefined.
        double y = mid - samples_[i].value * half * factor_;
        // NaN samples sit on the bottom edge like those far below.
        if (!(y < h))
            y = h;
        else if (y < 0)
            y = 0;
        const UPoint p(int32_t(i * step), int32_t(y));
        if (i == 0)
            port.moveTo(p);
        else
            port.lineTo(p);
    }

    port.setPen(UPen(kWritePen));
    // Marks the slot written next. Once the ring has wrapped, the oldest sample is at this line
    // and the newest just left of it.
    const int32_t x = int32_t(step * writeIndex_);
    port.moveTo(UPoint(x, 0));
    port.lineTo(UPoint(x, h));
}

// --- UProgressionWindow ------------------------------------------------------------------------

UProgressionWindow::UProgressionWindow(const URect& frame, uint32_t style, const char* name)
    : UDocWindow(frame, style, name)
{
}

UProgressionWindow::~UProgressionWindow() = default;

// The two ranges meet at 1: 0.25 gives 0.5, 0.5 gives 1, 0.75 gives 5001 and 1 gives 10001. The
// small value at the bottom stays above zero because setFactor() refuses zero.
double UProgressionWindow::factorFor(float normalized)
{
    double x = 2.0 * normalized;
    if (x <= 0)
        return double(1e-7f);
    if (x > 1)
        x = 10000.0 * (x - 1.0) + 1.0;
    return x;
}

void UProgressionWindow::update(CmObject* sender, int32_t)
{
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    // Only stores the factor; the curve takes the new zoom at the display's next repaint.
    if (value->getTag() == kFactorTag && display_)
        display_->setFactor(factorFor(value->getNormalized()));
}

void registerProgressionClasses()
{
    registerClass<UProgressionDisplay>(UView::classRecord(), &createDefaultInstance<UProgressionDisplay>);
    registerClass<UProgressionWindow>(UDocWindow::classRecord(), &createDefaultInstance<UProgressionWindow>);
}

} // namespace lumetra
