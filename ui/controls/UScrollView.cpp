/*
 * Scrolls a content view by moving its frame inside a clipping client, with one scroll value per
 * axis as the record of position. Sizes flow into the values: updateScrollBars turns client and
 * content sizes into steps, extent and maximum. Positions flow back: the wheel, paging or a bar
 * changes a value, whose notice calls update, which shifts the content by the difference from its
 * present frame. That shift moves pixels on screen or falls back to a repaint.
 */
#include "ui/controls/UScrollView.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UScrollValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr uint32_t kContextMenuMessage = 2005;
constexpr int32_t kBackgroundBrush = SchemeElement::kWorkArea; // brush 18

// A different kind of UValue may be bound to an axis; updateAxis then gives it only a maximum, and
// scrollPage refuses it.
UScrollValue* asScrollValue(UValue* value)
{
    return value && value->isA("UScrollValue") ? static_cast<UScrollValue*>(value) : nullptr;
}

// Redraws a local rect of the view at once through an offscreen.
void redrawBuffered(UView* view, const URect& area)
{
    UDrawPort port(view, new UOffscreen(view, area), &area, 0);
    view->draw(area);
}

} // namespace

UScrollView::UScrollView() = default;

UScrollView::UScrollView(const URect& frame, int32_t style, UView* content, int32_t headerHeight)
    : UView(frame, nullptr), style_(style), headerHeight_(headerHeight), content_(content)
{
    if (UScheme* scheme = getScheme())
        background_ = scheme->getBrush(kBackgroundBrush);
    updateBounds();
    client_ = new UScrollClient(getClientRect());
    client_->setSizeMode(int16_t(kSizeModeMask));
    if (content_)
        client_->addChild(content_);
    addChild(client_);
    // Both values exist even without bars, so the wheel and paging still work on an axis that
    // shows none.
    hValue_ = new UScrollValue;
    hValue_->addDependent(this);
    UScheme* scheme = getScheme();
    if ((style_ & kHorizontalBar) && scheme) {
        // A provisional range; updateScrollBars at the end replaces it if there is content and the
        // bars are not frozen.
        hValue_->setMax(10);
        if (UView* bar = scheme->createControl(4, getHScrollBarRect(), 0, hValue_, nullptr)) {
            hBar_ = static_cast<UControl*>(bar);
            hBar_->setIntValue(0);
            hBar_->setSizeMode(int16_t(kAttachLeft | kAttachRight | kAttachBottom));
            addChild(hBar_);
        }
    }
    vValue_ = new UScrollValue;
    vValue_->addDependent(this);
    if ((style_ & kVerticalBar) && scheme) {
        vValue_->setMax(10);
        if (UView* bar = scheme->createControl(4, getVScrollBarRect(), 1, vValue_, nullptr)) {
            vBar_ = static_cast<UControl*>(bar);
            vBar_->setIntValue(0);
            vBar_->setSizeMode(int16_t(kAttachTop | kAttachRight | kAttachBottom));
            addChild(vBar_);
        }
    }
    updateScrollBars();
}

UScrollView::~UScrollView()
{
    // The view leaves the dependents before the release, because another holder may keep the value
    // alive and its next change would call a destroyed view.
    for (UValue** value : {&hValue_, &vValue_}) {
        if (*value) {
            (*value)->removeDependent(this);
            (*value)->release();
            *value = nullptr;
        }
    }
}

int32_t UScrollView::barWidth() const
{
    UScheme* scheme = getScheme();
    return scheme ? scheme->getMetric(SchemeMetric::kScrollBarWidth) : 16;
}

void UScrollView::updateBounds()
{
    // With the list-box frame, a 100 by 50 frame gives bounds 2, 2, 98, 48 and leaves the edge to
    // the border from drawBackground.
    const int32_t i = (style_ & kListBoxFrame) ? kFrameInset : 0;
    bounds_ = URect(i, i, frame_.getWidth() - i, frame_.getHeight() - i);
}

URect UScrollView::getClientRect() const
{
    // The style bits reserve the bar space, whether or not a bar was created. At 200 by 100 with
    // both bars 16 wide and a header of 16, the client is 0, 16, 184, 84.
    const int32_t m = barWidth();
    const int32_t top = (style_ & kHeader) ? headerHeight_ : 0;
    return URect(0, top, getWidth() - ((style_ & kVerticalBar) ? m : 0),
                 getHeight() - ((style_ & kHorizontalBar) ? m : 0));
}

void UScrollView::computeSizeBoxCorner()
{
    sizeBoxCorner_ = false;
    UWindow* window = getWindow();
    if (!window || !(window->getStyle() & UWindow::kStyleGrowBox))
        return;
    const int32_t m = barWidth();
    // The test asks whether the view's lower right corner is within a bar width of the window's:
    // in a 400 by 300 window with 16-pixel bars, beyond x 384 and y 284.
    UPoint corner(getWidth(), getHeight());
    localToWindow(corner);
    sizeBoxCorner_ = corner.x > window->getWidth() - m && corner.y > window->getHeight() - m;
}

URect UScrollView::getHScrollBarRect()
{
    computeSizeBoxCorner();
    const int32_t m = barWidth();
    const int32_t w = getWidth(), h = getHeight();
    // The bar stops short of a corner shared with the other bar or the grow box. At 200 by 100
    // with both bars 16 wide and a left margin of 10, the rect is 10, 84, 184, 100.
    const int32_t cut = ((style_ & kVerticalBar) || sizeBoxCorner_) ? m : 0;
    return URect(margins_.left >= 1 ? margins_.left : 0, h - ((style_ & kHorizontalBar) ? m : 0),
                 w - cut - (margins_.right >= 1 ? margins_.right : 0), h);
}

URect UScrollView::getVScrollBarRect()
{
    computeSizeBoxCorner();
    const int32_t m = barWidth();
    const int32_t w = getWidth(), h = getHeight();
    const int32_t top0 = (style_ & kHeader) ? headerHeight_ : 0;
    const int32_t cut = ((style_ & kHorizontalBar) || sizeBoxCorner_) ? m : 0;
    return URect(w - ((style_ & kVerticalBar) ? m : 0), top0 + (margins_.top >= 1 ? margins_.top : 0), w,
                 h - cut - (margins_.bottom >= 1 ? margins_.bottom : 0));
}

// A client of 200 over content of 1000 pixels gives line step 40, page step 180, extent 200 and
// maximum 800. With a unit of 16 it shows 12 units of 63, so the steps are 1 and 11 and the
// maximum is 51.
void UScrollView::updateAxis(UValue* value, int32_t visible, int32_t total, int32_t unit)
{
    if (!value)
        return;
    if (unit > 0) {
        // Visible units round down and the total rounds up, so a partly filled last unit can still
        // be reached. The sum is 64-bit because unit plus total may pass the int range.
        visible = visible / unit;
        total = int32_t((int64_t(unit) + total - 1) / unit);
    }
    // Raising both to 1 keeps the extent positive and the maximum at zero or more, even for an
    // empty client or content.
    visible = std::max(visible, 1);
    total = std::max(total, 1);
    const int32_t viewSize = std::min(visible, total);
    if (UScrollValue* scroll = asScrollValue(value)) {
        scroll->setLineStep(unit > 0 ? 1 : visible / 5);
        scroll->setPageStep(visible - visible / 10);
        scroll->setViewSize(viewSize);
    }
    value->setMax(total - viewSize);
}

void UScrollView::updateScrollBars()
{
    if (!content_ || !client_ || (style_ & kFrozenBars))
        return;
    const URect& frame = content_->getFrame();
    updateAxis(hValue_, client_->getWidth(), frame.getWidth(), hUnit_);
    updateAxis(vValue_, client_->getHeight(), frame.getHeight(), vUnit_);
}

void UScrollView::setContentView(UView* view)
{
    // A view that is already the content returns early, before the release below could destroy it.
    // A null view empties the client and leaves the ranges as they were.
    if (!client_ || view == content_)
        return;
    if (content_) {
        client_->removeChild(content_);
        content_->release();
    }
    content_ = view;
    if (content_)
        client_->addChild(content_);
    updateScrollBars();
}

bool UScrollView::setHeaderView(UView* view)
{
    if (!(style_ & kHeader))
        return false;
    if (header_) {
        removeChild(header_);
        header_->release();
    }
    header_ = view;
    if (header_)
        addChild(header_);
    return true;
}

// Works on hValue_ or vValue_ itself through the reference. The new value is retained for the
// destructor's release, and its steps and maximum are computed from the present sizes.
void UScrollView::bindValue(UValue*& field, UValue* value, UControl* bar)
{
    if (value == field)
        return;
    if (field) {
        field->removeDependent(this);
        field->release();
    }
    field = value;
    if (field) {
        field->retain();
        field->addDependent(this);
        if (bar)
            bar->setValue(field);
    }
    updateScrollBars();
}

void UScrollView::setHScrollValue(UValue* value) { bindValue(hValue_, value, hBar_); }
void UScrollView::setVScrollValue(UValue* value) { bindValue(vValue_, value, vBar_); }

void UScrollView::setHScrollPosition(int32_t units)
{
    if (hValue_)
        hValue_->setValue(units);
}

void UScrollView::setVScrollPosition(int32_t units)
{
    if (vValue_)
        vValue_->setValue(units);
}

int32_t UScrollView::getHScrollPosition() const { return hValue_ ? hValue_->getValue() : 0; }
int32_t UScrollView::getVScrollPosition() const { return vValue_ ? vValue_->getValue() : 0; }

void UScrollView::setScrollUnits(int32_t hUnit, int32_t vUnit)
{
    hUnit_ = hUnit;
    vUnit_ = vUnit;
    updateScrollBars();
}

void UScrollView::setHScrollLimits(int32_t left, int32_t right)
{
    // A -1 is stored and, like 0, means no inset, so it clears an earlier margin. The margins
    // shape the bar alone; the client keeps its size.
    if (left > -2)
        margins_.left = left;
    if (right > -2)
        margins_.right = right;
    if (hBar_)
        hBar_->setFrame(getHScrollBarRect(), true);
    updateScrollBars();
}

void UScrollView::setVScrollLimits(int32_t top, int32_t bottom)
{
    if (top > -2)
        margins_.top = top;
    if (bottom > -2)
        margins_.bottom = bottom;
    if (vBar_)
        vBar_->setFrame(getVScrollBarRect(), true);
    updateScrollBars();
}

bool UScrollView::scrollPage(int32_t direction)
{
    const bool vertical = direction == -2 || direction == 2;
    UScrollValue* value = asScrollValue(vertical ? vValue_ : hValue_);
    if (!value || direction == 0)
        return false;
    // The sum is made in 64 bits and clamped, so a position near the end of the int range cannot
    // wrap round.
    const int64_t target = int64_t(value->getValue()) + (direction < 0 ? -1 : 1) * int64_t(value->getPageStep());
    value->setValue(int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
    return true;
}

bool UScrollView::getScrollPosition(int32_t axis, int32_t& position, int32_t& unit) const
{
    UValue* value = axisValue(axis);
    if (!value)
        return false;
    position = value->getValue();
    unit = axis == kHorizontal ? hUnit_ : vUnit_;
    return true;
}

int32_t UScrollView::changeScrollPosition(int32_t axis, int32_t position)
{
    UValue* value = axisValue(axis);
    if (!value)
        return 0;
    // The value is read back after the change, so the caller learns where the axis really stands.
    value->changeValue(position);
    return value->getValue();
}

int32_t UScrollView::limitScrollPosition(int32_t axis, int32_t position) const
{
    UValue* value = axisValue(axis);
    return value ? value->limit(position) : position;
}

// The move is measured from where the content is: position 3 with unit 16 wants its left at -48,
// so content at -32 gets dx 16 and goes 16 pixels left. Both axes are handled whichever value
// reported, and a repeated notice finds no difference.
void UScrollView::update(CmObject*, int32_t)
{
    if (!content_ || !client_)
        return;
    const URect frame = content_->getFrame();
    int32_t dx = 0, dy = 0;
    if (hValue_) {
        const int64_t p = hUnit_ > 0 ? int64_t(hValue_->getValue()) * hUnit_ : hValue_->getValue();
        dx = int32_t(p + frame.left);
    }
    if (vValue_) {
        const int64_t p = vUnit_ > 0 ? int64_t(vValue_->getValue()) * vUnit_ : vValue_->getValue();
        dy = int32_t(p + frame.top);
    }
    UWindow* window = (dx || dy) ? getWindow() : nullptr;
    // Pending pixels go out first, so that no stale ones are moved.
    if (window && !window->isUpdateDeferred())
        window->handleUpdateEvent();
    if ((style_ & kHeaderFollows) && dx && header_) {
        URect h = header_->getFrame();
        // Only the left edge moves, so the header widens as the content goes left and its right
        // edge stays put.
        h.left -= dx;
        header_->setFrame(h, false);
        if (window && !window->isUpdateDeferred() && !(style_ & kInvalidateOnly)) {
            URect visible;
            if (header_->getVisibleRect(visible))
                redrawBuffered(header_, visible);
        } else {
            header_->invalidateAll();
        }
    }
    if (!dx && !dy)
        return;
    // Nothing is invalidated here, because the branches below choose between moving pixels and
    // repainting.
    content_->setFrame(URect(frame.left - dx, frame.top - dy, frame.right - dx, frame.bottom - dy), false);
    if (!window)
        return;
    // While updates are deferred the pixels on screen may lag behind the frames, so none are
    // moved.
    if (window->isUpdateDeferred()) {
        client_->invalidateAll();
        return;
    }
    if (style_ & (kInvalidateOnly | kNoBackground)) {
        client_->invalidateAll();
        window->handleUpdateEvent();
        return;
    }
    const URect& c = client_->getFrame();
    // Moving pixels pays only if part of the old picture stays inside the client: at 184 wide, dx
    // 16 keeps 168 columns, while dx 200 keeps none and the whole client is redrawn.
    URect moved = c;
    moved.offset(dx, dy);
    URect common;
    if (std::abs(dx) < c.getWidth() && std::abs(dy) < c.getHeight() && URect::intersection(moved, c, common)) {
        URect visible;
        if (client_->getVisibleRect(visible)) {
            UDrawPort port(client_);
            port.scrollRect(visible, UPoint(-dx, -dy));
        }
    } else {
        URect all;
        client_->getLocalRect(all);
        redrawBuffered(client_, all);
    }
}

bool UScrollView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("Wheel")) {
        // Axis 1 asks for horizontal and other numbers for vertical; each falls back to the other
        // axis when its own value is null.
        const bool vertical = message->getInt("Axis") == 1 ? hValue_ == nullptr : vValue_ != nullptr;
        UValue* value = vertical ? vValue_ : hValue_;
        if (!value || !client_)
            return true;
        const int32_t unit = vertical ? vUnit_ : hUnit_;
        int32_t extent = vertical ? client_->getHeight() : client_->getWidth();
        if (unit > 0)
            extent /= unit;
        // Each unit of Distance moves a fifth of the client: 200 pixels with unit 16 make 12
        // units, so the step is 2 and Distance 1 takes position 10 to 8.
        const int32_t step = extent / 5;
        const int64_t target = int64_t(value->getValue()) - int64_t(message->getInt("Distance")) * step;
        value->changeValue(int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
        return true;
    }
    // The context-menu message is held back here, since UScrollClient hands it to the content
    // itself.
    if (!message->isID(kContextMenuMessage) && content_)
        return content_->handleMessage(message);
    return false;
}

bool UScrollView::drawBackground(const URect&)
{
    if (style_ & kListBoxFrame) {
        if (UScheme* scheme = getScheme()) {
            UDrawPort port(this);
            port.updateOrigin();
            scheme->drawListBoxFrame(&port, URect(0, 0, frame_.getWidth(), frame_.getHeight()),
                                     (hBar_ && vBar_) || sizeBoxCorner_);
        }
    }
    return true;
}

bool UScrollView::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    {
        // The inner block ends this port before draw, in which the client opens its own.
        UDrawPort port(this);
        if (!(style_ & kNoBackground)) {
            port.setBrush(background_);
            port.fillRect(area);
        }
    }
    draw(area);
    return true;
}

bool UScrollView::onMouseDown(const UPoint& where) { return UView::onMouseDown(where); }

void UScrollView::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    UWindow* window = getWindow();
    if (!window) {
        updateScrollBars();
        return;
    }
    // Deferral keeps the new ranges and bar frames from painting one by one, and sends update down
    // its invalidating branch if a value reports a change. The former state is restored at the
    // end, so a caller's own deferral survives.
    const bool deferred = window->isUpdateDeferred();
    window->setUpdateDeferred(true);
    updateScrollBars();
    if (hBar_)
        hBar_->setFrame(getHScrollBarRect(), true);
    if (vBar_)
        vBar_->setFrame(getVScrollBarRect(), true);
    if (hBar_ && vBar_) {
        const int32_t m = barWidth();
        URect corner(getWidth() - m, getHeight() - m, getWidth(), getHeight());
        if (style_ & kListBoxFrame) {
            // The border adds 2 pixels, and growth stretches the area back over the old border:
            // from 100 to 130 wide, the left edge goes 30 further left. Shrinking adds nothing.
            corner.right += 2;
            corner.bottom += 2;
            corner.left -= std::max(0, getWidth() - oldBounds.getWidth());
            corner.top -= std::max(0, getHeight() - oldBounds.getHeight());
        }
        invalidate(corner);
    }
    window->setUpdateDeferred(deferred);
}

// --- The client ------------------------------------------------------------------------------

UScrollView* UScrollClient::owner() const
{
    UView* parent = getParent();
    // Null when the client is detached or sits in another kind of parent; draw then paints no
    // background.
    return parent && parent->isA("UScrollView") ? static_cast<UScrollView*>(parent) : nullptr;
}

bool UScrollClient::handleMessage(FMessage* message)
{
    if (message && message->isID(kContextMenuMessage) && message->getObject("BaseView") == this) {
        if (UView* content = getFirstChild())
            return content->handleMessage(message);
    }
    return false;
}

void UScrollClient::draw(const URect& area)
{
    UScrollView* scroll = owner();
    if (scroll) {
        UDrawPort port(this);
        port.setBrush(scroll->getBackgroundColor());
        UView* content = scroll->getContentView();
        if ((scroll->getStyle() & UScrollView::kBackgroundAround) && content) {
            const URect& c = content->getFrame();
            // The bands lie left of, above, right of and below the content without overlapping.
            // For an area 0, 0, 184, 84 and content 10, 10, 100, 50 they are 0, 0, 10, 84; 10, 0,
            // 100, 10; 100, 0, 184, 84; and 10, 50, 100, 84.
            const URect bands[4] = {URect(area.left, area.top, std::min(c.left, area.right), area.bottom),
                                    URect(std::max(c.left, area.left), area.top, std::min(c.right, area.right),
                                          std::min(c.top, area.bottom)),
                                    URect(std::max(c.right, area.left), area.top, area.right, area.bottom),
                                    URect(std::max(c.left, area.left), std::max(c.bottom, area.top),
                                          std::min(c.right, area.right), area.bottom)};
            for (const URect& band : bands)
                if (!band.isEmpty())
                    port.fillRect(band);
        } else if (!(scroll->getStyle() & UScrollView::kNoBackground)) {
            port.fillRect(area);
        }
    }
    UView::draw(area);
}

bool UScrollClient::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    UScrollView* scroll = owner();
    if (scroll && (scroll->getStyle() & UScrollView::kNoBackground)) {
        URect bare = area;
        if (UView* content = scroll->getContentView())
            bare.subtract(content->getFrame());
        // An unchanged rect alone does not prove that the content misses the area, so the overlap
        // is tested before the whole area is erased.
        if (!bare.isEmpty() && bare != area) {
            UDrawPort port(this);
            port.eraseRect(bare);
        } else if (!scroll->getContentView() || !area.overlaps(scroll->getContentView()->getFrame())) {
            UDrawPort port(this);
            port.eraseRect(area);
        }
    }
    draw(area);
    return true;
}

void UScrollClient::setChildFrame(UView* child, const URect& frame, bool invalidate)
{
    if (child)
        child->setFrame(frame, invalidate);
    // The ranges are read from the content's frame, so this must follow setFrame.
    if (UScrollView* scroll = owner())
        scroll->updateScrollBars();
}

void registerScrollViewClasses()
{
    // An instance made through the class record uses the default constructor and has no client or
    // values, so methods must test for them before use.
    registerClass<UScrollView>(UView::classRecord(), &createDefaultInstance<UScrollView>);
    registerClass<UScrollClient>(UView::classRecord(), &createDefaultInstance<UScrollClient>);
}

} // namespace lumetra
