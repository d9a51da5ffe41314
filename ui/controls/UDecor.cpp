/*
 * Draws the passive parts of a window: frames with an optional title, text labels and separators.
 * Each takes its look from the control scheme and paints in drawBackground, in local coordinates
 * starting at 0, 0. A frame derives its inner bounds from its size and title, whereas an auto-size
 * label derives its own frame from its text and font. Changing a name therefore triggers a new
 * layout as well as a new text.
 */
#include "ui/controls/UDecor.h"

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

// --- UFrame ------------------------------------------------------------------------------

UFrame::UFrame(const URect& frame, int32_t style, const char* name)
    : UDecor(frame, name), style_(style), brush_(controlScheme(*this).getBrush(SchemeElement::kWindowBack))
{
    updateBounds();
}

UFrame::~UFrame() = default;

void UFrame::updateBounds()
{
    // The content area is the frame less an inset on each side. For styles 2 and 3 with a name,
    // the top becomes the measured title height plus a gap, replacing the inset.
    bounds_ = URect(kInset, kInset, frame_.getWidth() - kInset, frame_.getHeight() - kInset);
    if ((style_ == 2 || style_ == 3) && !getName().isEmpty()) {
        URect size;
        measureText(controlScheme(*this).getFont(SchemeFont::kLabelFont), getName().text(), size);
        bounds_.top = size.getHeight() + kTitleGap;
    }
}

void UFrame::setName(const char* name)
{
    UView::setName(name);
    // A title that appears or goes away moves the top of the content area, so the bounds are
    // worked out again after the name is stored.
    updateBounds();
}

bool UFrame::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    const URect r(0, 0, frame_.getWidth(), frame_.getHeight());
    // Every negative style is drawn as -1, and only then is the window background brush needed.
    if (style_ < 0)
        port.setBrush(brush_);
    controlScheme(*this).drawElement(&port, r, style_ < 0 ? -1 : style_, getName().isEmpty() ? nullptr : getName().text());
    return true;
}

void UFrame::setClientSize(const URect& size, bool invalidate)
{
    updateBounds();
    // The borders stay the same, so the frame grows by what the content lacks: content 180 wide
    // asked to be 200 moves the right edge by 20. Left and top stay put.
    const int32_t dx = size.getWidth() - bounds_.getWidth();
    const int32_t dy = size.getHeight() - bounds_.getHeight();
    if (dx == 0 && dy == 0)
        return;
    URect f = frame_;
    f.right += dx;
    f.bottom += dy;
    UView::setFrame(f, invalidate);
}

// --- ULabel ------------------------------------------------------------------------------

ULabel::ULabel(const URect& frame, const char* name, int32_t alignment, int32_t flags)
    : UDecor(frame, name), alignment_(alignment), labelFlags_(flags)
{
    UScheme* scheme = &controlScheme(*this);
    font_ = scheme->getFont(SchemeFont::kLabelFont);
    font_.setColor(scheme->getColor(SchemeElement::kLabelColor));
    // Comes after the font is set, because the fit measures the text with it.
    if (labelFlags_ & kAutoSize)
        sizeToChildren(0, 0);
}

ULabel::~ULabel() = default;

void ULabel::setName(const char* name)
{
    // A null name counts as empty. An unchanged name returns early, without measuring or
    // redrawing.
    if (getName().compare(name ? name : "") == 0)
        return;
    UView::setName(name);
    if (labelFlags_ & kAutoSize)
        sizeToChildren(0, 0);
    invalidateAll();
}

void ULabel::setFont(const UFont& font)
{
    font_ = font;
    if (labelFlags_ & kAutoSize)
        sizeToChildren(0, 0);
}

void ULabel::setFrame(const URect& frame, bool invalidate)
{
    const URect before = frame_;
    UView::setFrame(frame, invalidate);
    // The look depends on the size: all of it is drawn anew.
    if (invalidate && frame_ != before)
        invalidateAll();
}

namespace {

// One dimension of the fit: the low edge stays, the high edge stays, or the centre.
void fitSpan(int32_t& low, int32_t& high, int32_t size, bool keepLow, bool keepHigh)
{
    // For a span of 10..30 and a size of 30: keeping the low edge gives 10..40, the high edge
    // 0..30, and the centre 5..35. If both are asked for, the low edge wins.
    if (keepLow) {
        high = low + size;
    } else if (keepHigh) {
        low = high - size;
    } else {
        low = (low + high - size) / 2;
        high = low + size;
    }
}

} // namespace

void ULabel::sizeToChildren(int32_t, int32_t)
{
    // An empty label keeps its present size instead of collapsing.
    if (getName().isEmpty())
        return;
    URect size;
    measureText(font_, getName().text(), size);
    const int32_t w = size.getWidth() + 2, h = size.getHeight();
    if (w == frame_.getWidth() && h == frame_.getHeight())
        return;
    URect f = frame_;
    // The text alignment also picks the fixed edge: 0x01 and 0x02 for left and right, 0x10 and
    // 0x20 for top and bottom. Right-aligned text thus grows leftwards.
    fitSpan(f.left, f.right, w, alignment_ & 0x01, alignment_ & 0x02);
    fitSpan(f.top, f.bottom, h, alignment_ & 0x10, alignment_ & 0x20);
    // A parent places the label and is told whether it is shown; without one the frame is set with
    // no invalidation.
    if (UView* parent = getParent())
        parent->setChildFrame(this, f, isShown());
    else
        setFrame(f, false);
}

bool ULabel::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    const URect r(0, 0, frame_.getWidth(), frame_.getHeight());
    port.setFont(font_);
    // An opaque font fills behind its letters, so the brush must match the window background.
    if (font_.getMode() == UFont::kOpaque)
        port.setBrush(controlScheme(*this).getBrush(SchemeElement::kWindowBack));
    port.drawTextInRect(getName().isEmpty() ? "" : getName().text(), r, alignment_, 0);
    return true;
}

// --- USeparator --------------------------------------------------------------------------

USeparator::~USeparator() = default;

void USeparator::setFrame(const URect& frame, bool invalidate)
{
    const URect before = frame_;
    UView::setFrame(frame, invalidate);
    // Redrawn whole, but only when the frame really changed and the caller asked for invalidation.
    if (invalidate && frame_ != before)
        invalidateAll();
}

bool USeparator::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    const URect r(0, 0, frame_.getWidth(), frame_.getHeight());
    // The view's own drawing comes first, so that the separator line ends up on top.
    UView::draw(r);
    controlScheme(*this).drawSeparator(&port, r);
    return true;
}

void registerDecorClasses()
{
    // UDecor must come first, as its class record is the parent of the three that follow.
    registerClass<UDecor>(UView::classRecord(), &createDefaultInstance<UDecor>);
    registerClass<UFrame>(UDecor::classRecord(), &createDefaultInstance<UFrame>);
    registerClass<ULabel>(UDecor::classRecord(), &createDefaultInstance<ULabel>);
    registerClass<USeparator>(UDecor::classRecord(), &createDefaultInstance<USeparator>);
}

} // namespace lumetra
