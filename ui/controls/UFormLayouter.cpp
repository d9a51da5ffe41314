/*
 * Lays out labels and buttons in a view's area by moving a cursor, x_ and y_, over it. The add
 * methods set the row height for their kind of control, take a rectangle from allocate, which
 * moves the cursor along the row, and make the control a child of the view. newRow and advance go
 * down and put x_ back to the start for the current alignment. toBottom jumps to the bottom edge
 * and keeps the old y_, from which getRemainingRect works out the space left between.
 */
#include "ui/controls/UFormLayouter.h"

#include <algorithm>

#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextButton.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {

constexpr int32_t kLabelFont = 1;

UScheme& schemeOf(const UView* view)
{
    if (UScheme* scheme = view ? view->getScheme() : nullptr)
        return *scheme;
    if (UScheme* scheme = UScheme::getCurrentScheme())
        return *scheme;
    // Last resort, so that metrics can be read with neither a view nor a current scheme; static
    // because a reference to it is returned.
    static UScheme standard;
    return standard;
}

} // namespace

UFormLayouter::UFormLayouter(UView* view) : view_(view)
{
    // The size is taken once, here, and must be set before reset, which places the cursor from it.
    if (view_)
        area_ = URect(0, 0, view_->getWidth(), view_->getHeight());
    reset();
}

int32_t UFormLayouter::metric(int32_t n) const { return schemeOf(view_).getMetric(n); }

void UFormLayouter::reset()
{
    margin_ = metric(SchemeMetric::kMargin);
    rowHeight_ = metric(SchemeMetric::kDataFieldHeight);
    x_ = area_.left + margin_;
    y_ = area_.top + margin_;
    alignment_ = kLeft;
}

void UFormLayouter::placeX() { setAlignment(alignment_); }

void UFormLayouter::newRow()
{
    // rowHeight_ is that of the control added last, so a row ending in a button steps by the
    // button height.
    y_ += rowHeight_ + margin_;
    placeX();
}

void UFormLayouter::advance(int32_t dy)
{
    y_ += dy;
    placeX();
}

void UFormLayouter::toBottom(int32_t height)
{
    savedY_ = y_;
    // With a bottom of 200, a margin of 8 and a height of 24, the row starts at 168 and
    // getRemainingRect ends at 160.
    y_ = area_.bottom - margin_ - (height == -1 ? rowHeight_ : height);
    placeX();
}

void UFormLayouter::setAlignment(int32_t mode)
{
    switch (mode) {
    case kRight: x_ = area_.right - margin_; break;
    case kLeft: x_ = area_.left + margin_; break;
    case kCentred:
    case kCentredLabels: x_ = area_.left + area_.getWidth() / 2; break;
    // An unknown mode leaves both the cursor and the alignment as they were.
    default: return;
    }
    alignment_ = mode;
}

void UFormLayouter::allocate(int32_t width, URect& rect)
{
    switch (alignment_) {
    case kRight:
        // Right-aligned controls fill the row from right to left: with x_ 292, width 80 and margin
        // 8, the first spans 212 to 292 and the next ends at 204.
        rect = URect(x_ - width, y_, x_, y_ + rowHeight_);
        x_ -= width + margin_;
        break;
    case kLeft:
        rect = URect(x_, y_, x_ + width, y_ + rowHeight_);
        x_ += width + margin_;
        break;
    // Centred controls leave x_ alone, so a second one in the same row lands on the first.
    default: rect = URect(x_ - width / 2, y_, x_ + width / 2, y_ + rowHeight_); break;
    }
}

ULabel* UFormLayouter::addLabel(const char* text, int16_t sizeMode)
{
    const int32_t width = measureTextWidth(schemeOf(view_).getFont(kLabelFont), text ? text : "");
    if (ULabel* label = addLabelWithWidth(width, text, sizeMode))
        return label;
    return addLabelWithWidth(area_.getWidth(), text, sizeMode);
}

ULabel* UFormLayouter::addLabelWithWidth(int32_t width, const char* text, int16_t sizeMode)
{
    if (!view_)
        return nullptr;
    rowHeight_ = metric(SchemeMetric::kDataFieldHeight);
    URect rect;
    allocate(width, rect);
    const int32_t labelAlignment = alignment_ == kCentred || alignment_ == kCentredLabels ? 0 : 1;
    auto* label = new ULabel(rect, text, labelAlignment, ULabel::kAutoSize);
    if (sizeMode)
        label->setSizeMode(sizeMode);
    view_->addChild(label);
    return label;
}

UTextButton* UFormLayouter::addButton(const char* title, int16_t sizeMode, int32_t style)
{
    return addButtonWithWidth(metric(SchemeMetric::kButtonWidth), title, sizeMode, style);
}

UTextButton* UFormLayouter::addButtonWithWidth(int32_t width, const char* title, int16_t sizeMode, int32_t style)
{
    if (!view_)
        return nullptr;
    // Must come before allocate, which takes the rectangle's height from it.
    rowHeight_ = metric(SchemeMetric::kButtonHeight);
    URect rect;
    allocate(width, rect);
    auto* button = new UTextButton(rect, style, nullptr, title);
    if (sizeMode)
        button->setSizeMode(sizeMode);
    view_->addChild(button);
    return button;
}

void UFormLayouter::getRemainingRect(URect& rect) const
{
    if (savedY_ != -1)
        rect = URect(area_.left + margin_, savedY_, area_.right - margin_, y_ - margin_);
    else
        rect = URect(area_.left + margin_, y_, area_.right - margin_, area_.bottom - margin_);
}

// Takes ownership of the iterator and runs it twice: first for the widest view, then to apply that
// width, keeping left edges. Returns the rightmost edge, at least 0.
int32_t equalizeWidths(CmIterator* views, UView* parent, int32_t minimumWidth)
{
    if (!views)
        return 0;
    int32_t common = minimumWidth;
    for (views->first(); !views->isDone();)
        if (auto* view = dynamic_cast<UView*>(views->next()))
            common = std::max(common, view->getWidth());
    int32_t right = 0;
    for (views->first(); !views->isDone();) {
        auto* view = dynamic_cast<UView*>(views->next());
        if (!view)
            continue;
        if (view->getWidth() != common) {
            URect frame = view->getFrame();
            frame.right = frame.left + common;
            view->setFrame(frame, false);
        }
        right = std::max(right, view->getFrame().right);
        if (parent)
            parent->addChild(view);
    }
    delete views;
    return right;
}

void registerFormLayouterClasses()
{
    registerClass<UFormLayouter>(CmObject::classRecord(), &createDefaultInstance<UFormLayouter>);
}

} // namespace lumetra
