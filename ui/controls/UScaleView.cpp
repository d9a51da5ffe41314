/*
 * Draws a ruler whose marks follow a zoom value and a scroll value. The view holds a reference to
 * both and registers as their dependent, so a change in either arrives in update and invalidates
 * the whole view. Drawing then reads the current zoom, scroll position and origin afresh and
 * covers just the update area.
 */
#include "ui/controls/UScaleView.h"

#include <cstdio>

#include "foundation/object/FClass.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr int32_t kBlack = 0, kWhite = 1, kGray60 = 8, kGray80 = 10;
constexpr int32_t kTextFont = 2;
// A level whose marks stand this close or closer is left out.
constexpr double kClosestMarks = 5.0;
constexpr double kLabelSpacing = 50.0;

struct Level {
    int32_t step;   // in ruler units
    int32_t colour; // named colour
    int32_t eighths; // mark length in eighths of the height
};
// Drawn in this order, so where marks coincide the longer and darker one of a later level ends up
// on top.
constexpr Level kLevels[] = {{1, kGray60, 2}, {5, kGray80, 3}, {10, kBlack, 4}};

} // namespace

UScaleView::UScaleView(const URect& frame, UZoomValue* zoom) : UView(frame, nullptr), zoom_(zoom)
{
    if (zoom_) {
        zoom_->retain();
        zoom_->addDependent(this);
    }
}

UScaleView::UScaleView(const UScaleView& other)
    : UView(other), zoom_(other.zoom_), origin_(other.origin_), unitFactor_(other.unitFactor_)
{
    if (zoom_) {
        zoom_->retain();
        zoom_->addDependent(this);
    }
    // The initialiser list leaves scroll_ null on purpose: had it been copied there,
    // setScrollValue would see the same value and return without taking a reference or
    // registering.
    setScrollValue(other.scroll_);
}

UScaleView::~UScaleView()
{
    setScrollValue(nullptr);
    if (zoom_) {
        zoom_->removeDependent(this);
        zoom_->release();
    }
}

void UScaleView::setScrollValue(UValue* value)
{
    if (value == scroll_)
        return;
    if (scroll_) {
        scroll_->removeDependent(this);
        scroll_->release();
    }
    scroll_ = value;
    if (scroll_) {
        scroll_->retain();
        scroll_->addDependent(this);
    }
}

void UScaleView::setOrigin(int32_t origin)
{
    origin_ = origin;
    invalidateAll();
}

void UScaleView::update(CmObject* sender, int32_t hint)
{
    // The null test matters because zoom_ and scroll_ may be null themselves and would match a
    // null sender.
    if (sender && (sender == zoom_ || sender == scroll_)) {
        invalidateAll();
        return;
    }
    UView::update(sender, hint);
}

void UScaleView::draw(const URect& update)
{
    UDrawPort port(this);
    port.focus();
    drawScale(port, update);
}

void UScaleView::drawScale(UDrawPort& port, const URect& update) const
{
    port.setBrush(UBrush(kWhite));
    port.fillRect(update);
    if (UScheme* scheme = getScheme()) {
        UFont font = scheme->getFont(kTextFont);
        font.setColor(UColor(kBlack));
        port.setFont(font);
    }
    const int32_t height = getHeight();
    const int32_t q = height / 8;
    const double ppu = unitFactor_ * (zoom_ ? zoom_->getZoom() : kDefaultZoom);
    const double x0 = double(origin_ - (scroll_ ? scroll_->getValue() : 0));
    const char* suffix = unitFactor_ == kMillimetres ? "" : "''";
    // Every how many long marks a label stands. The division truncates: at 1 pixel a unit, 50 / 10
    // gives every fifth mark; at 4 pixels, 50 / 40 gives 1, a label every 40 pixels.
    const int32_t period = std::max(int32_t(kLabelSpacing / (10.0 * ppu)), 1);
    for (const Level& level : kLevels) {
        const double d = ppu * level.step;
        if (!(d > kClosestMarks))
            continue;
        port.setPen(UPen(level.colour));
        const int32_t length = level.eighths * q;
        // Starts at or before the left edge: with left 100, x0 10 and d 20, 4.5 - 1 truncates to
        // 3, a mark at 70. Each x comes from k rather than a running sum, so rounding does not
        // drift.
        for (auto k = int32_t((update.left - x0) / d - 1.0);; ++k) {
            const auto x = int32_t(level.step * (k * ppu) + x0);
            if (x >= update.right)
                break;
            port.moveTo(UPoint(x, 0));
            port.lineTo(UPoint(x, length));
            if (level.step == 10 && k % period == 0) {
                char label[24];
                std::snprintf(label, sizeof label, "%d%s", k, suffix);
                port.drawText(label, UPoint(x, height));
            }
        }
    }
}

void registerScaleViewClasses()
{
    registerClass<UScaleView>(UView::classRecord(), &createDefaultInstance<UScaleView>);
}

} // namespace lumetra
