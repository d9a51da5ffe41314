// The border of a docked group with its title band and buttons, and the window of a
// floating group.
#include "ui/controls/UGroupBorder.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

namespace {

constexpr uint32_t kAttachAll = UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom;

// The bevel under both buttons: the scheme's colour 0, then a raised or pressed bevel.
void drawButtonBack(UDrawDevice& port, const URect& rect, bool pressed)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    if (!scheme)
        return;
    port.setBrush(UBrush(scheme->getColor(0)));
    port.fillRect(rect);
    if (pressed)
        scheme->drawBevelDown(&port, rect);
    else
        scheme->drawBevelButton(&port, rect);
}

bool drawCloseBox(UDrawDevice& port, const URect& rect, bool pressed, UValue*)
{
    drawButtonBack(port, rect, pressed);
    // A 12 by 12 button at the origin leaves the cross the square (4, 4, 8, 8). While the button
    // is up the cross is shifted to (3, 3, 7, 7), so pressing seems to push it one unit right and
    // down along with the bevel.
    URect cross = rect;
    cross.inset(4, 4);
    if (!pressed)
        cross.offset(-1, -1);
    UPen pen(UColor::kBlack);
    pen.width = 2;
    port.setPen(pen);
    port.moveTo(UPoint(cross.left, cross.top));
    port.lineTo(UPoint(cross.right, cross.bottom));
    port.moveTo(UPoint(cross.right, cross.top));
    port.lineTo(UPoint(cross.left, cross.bottom));
    return true;
}

bool drawSecondButton(UDrawDevice& port, const URect& rect, bool pressed, UValue*)
{
    drawButtonBack(port, rect, pressed);
    URect glyph = rect;
    // The arrow moves with the bevel too; here the pressed state carries the offset and the raised
    // one uses the plain rectangle.
    if (pressed)
        glyph.offset(1, 1);
    port.setPen(UPen(UColor::kBlack));
    port.setBrushColor(UColor::kBlack);
    UOptionMenu::drawArrowGlyph(port, glyph, 1);
    return true;
}

// The low four bits say whether there are buttons, and without them there is no band. The answer
// -1 is needed because kBandTop is 0 and could not be told from "none". So 0x03 gives 0x00 (top),
// 0x13 gives 0x10 (left), and 0x10 alone gives -1.
int32_t bandSide(int32_t style) { return (style & 0x0F) ? (style & UGroupBorder::kBandMask) : -1; }

} // namespace

// --- UGroupBorder ------------------------------------------------------------------------------

void UGroupBorder::computeLayout(int32_t style, int32_t width, int32_t height, URect& inner, URect& strip)
{
    // For the docked style at 200 by 100 the inset leaves (10, 10, 190, 90). The strip becomes
    // (10, 10, 190, 22) and the content starts at y = 32, so 10 units stay free between the strip
    // and the content. Without a band the strip is empty and the content keeps the whole inset
    // rectangle.
    inner = URect(0, 0, width, height);
    inner.inset(kInset, kInset);
    strip = URect();
    switch (bandSide(style)) {
    case kBandTop:
        strip = URect(inner.left, inner.top, inner.right, inner.top + kStrip);
        inner.top += kBand;
        break;
    case kBandLeft:
        strip = URect(inner.left, inner.top, inner.left + kStrip, inner.bottom);
        inner.left += kBand;
        break;
    case kBandBottom:
        strip = URect(inner.left, inner.bottom - kStrip, inner.right, inner.bottom);
        inner.bottom -= kBand;
        break;
    case kBandRight:
        strip = URect(inner.right - kStrip, inner.top, inner.right, inner.bottom);
        inner.right -= kBand;
        break;
    default: break;
    }
}

// Position 0 is the button nearest the end that the style counts from. With a top strip ending at
// x = 190, position 0 starts at 190 - 12 = 178 and position 1 at 190 - 12 - 22 = 156. On a
// vertical band the start is the bottom, so kButtonsFromStart counts upwards from there. The
// button is as thick as the strip and fills it across.
URect UGroupBorder::buttonRect(int32_t style, const URect& strip, int32_t position)
{
    const int32_t side = bandSide(style);
    const bool fromStart = style & kButtonsFromStart;
    const int32_t step = position * kButtonStep;
    if (side == kBandTop || side == kBandBottom) {
        const int32_t left = fromStart ? strip.left + step : strip.right - kButtonSize - step;
        return URect(left, strip.top, left + kButtonSize, strip.top + kButtonSize);
    }
    if (side == kBandLeft || side == kBandRight) {
        const int32_t top = fromStart ? strip.bottom - kButtonSize - step : strip.top + step;
        return URect(strip.left, top, strip.left + kButtonSize, top + kButtonSize);
    }
    return URect();
}

URect UGroupBorder::getButtonRect(int32_t tag) const
{
    if (tag == kCloseTag && !(style_ & kCloseBox))
        return URect();
    if (tag == kSecondTag && !(style_ & kSecondButton))
        return URect();
    if (tag != kCloseTag && tag != kSecondTag)
        return URect();
    URect inner, strip;
    computeLayout(style_, getFrame().getWidth(), getFrame().getHeight(), inner, strip);
    // The second button moves up to position 0 when there is no close box. This must agree with
    // the order in which the constructor hands out positions, or the answer no longer matches the
    // real buttons.
    const int32_t position = tag == kSecondTag && (style_ & kCloseBox) ? 1 : 0;
    return buttonRect(style_, strip, position);
}

// The border takes over the frame the content had, and the content is then shrunk into the inner
// rectangle. The frame therefore has to be read in the initializer, before setFrame changes it.
UGroupBorder::UGroupBorder(UView* content, int32_t style)
    : UView(content ? content->getFrame() : URect(), nullptr), style_(style), content_(content)
{
    URect inner, strip;
    computeLayout(style, getFrame().getWidth(), getFrame().getHeight(), inner, strip);
    const int32_t side = bandSide(style);
    const bool fromStart = style & kButtonsFromStart;
    uint32_t attach = 0;
    // The buttons are attached to the band's own edge and to the end they are counted from. After
    // a resize they then still lie where getButtonRect computes them for the new size.
    switch (side) {
    case kBandTop: attach = kAttachTop | (fromStart ? kAttachLeft : kAttachRight); break;
    case kBandLeft: attach = kAttachLeft | (fromStart ? kAttachBottom : kAttachTop); break;
    case kBandBottom: attach = kAttachBottom | (fromStart ? kAttachLeft : kAttachRight); break;
    case kBandRight: attach = kAttachRight | (fromStart ? kAttachBottom : kAttachTop); break;
    default: break;
    }
    int32_t position = 0;
    const struct {
        int32_t bit;
        int32_t tag;
        UCustomSwitch::CustomSwitchDrawProc draw;
    } buttons[] = {{kCloseBox, kCloseTag, &drawCloseBox}, {kSecondButton, kSecondTag, &drawSecondButton}};
    for (const auto& b : buttons) {
        if (!(style & b.bit) || side < 0)
            continue;
        // The position advances only for a button that the style has, with the close box first in
        // the table.
        auto* button = new UCustomSwitch(buttonRect(style, strip, position++), b.draw, 0, nullptr);
        button->setSizeMode(int16_t(attach));
        // Owner and tag are what update() uses to recognise the button, so both must be set before
        // the first press.
        if (UValue* value = button->getValue())
            value->setOwner(this, b.tag);
        if (!addChild(button))
            button->release();
    }
    if (content_) {
        content_->setFrame(inner, false);
        content_->setSizeMode(int16_t(kAttachAll));
        // When the border does not take the content, the reference handed to the constructor is
        // given up here and the pointer cleared, so that draw() and getContent() do not reach a
        // released view.
        if (!addChild(content_)) {
            content_->release();
            content_ = nullptr;
        }
    }
}

UGroupBorder::~UGroupBorder()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

void UGroupBorder::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || hint == 2 || value->getOwner() != this)
        return;
    // A push makes the value go on and off again: one request for the press.
    if (value->getTag() != kCloseTag || value->getValue() == 0)
        return;
    UView* parent = getParent();
    FMessenger* messenger = FMessenger::getMessenger();
    if (!parent || !messenger)
        return;
    // The request is posted, not carried out here, so the group view acts on it after this
    // notification from the button has returned.
    auto* message = new FMessage("HideGroup");
    message->setObject("View", this, 0);
    messenger->post(parent, message);
}

void UGroupBorder::draw(const URect& area)
{
    if (UScheme* scheme = getScheme()) {
        // The port lives only in this block and is gone before the base class draws. The base
        // class comes last so that its drawing lies over the two scheme elements.
        UDrawPort port(this);
        URect all;
        getLocalRect(all);
        scheme->drawElement(&port, all, 4, nullptr);
        if (content_)
            scheme->drawElement(&port, content_->getFrame(), 3, nullptr);
    }
    UView::draw(area);
}

bool UGroupBorder::onMouseMove(const UPoint& where)
{
    // The group view gets the first chance to handle the move; the cursor is reset only when it
    // declines.
    if (!UGroupView::forwardMouseMove(*this, where))
        setCursor(nullptr);
    return true;
}

bool UGroupBorder::onMouseEnter(const UPoint&) { return true; }

// --- UFloatingGroup ----------------------------------------------------------------------------

UFloatingGroup::UFloatingGroup(const UPoint& where, uint32_t style, UGroup* group, UGroupView* view)
    : UPanel(URect(where, group ? group->getSize(true) : 0, group ? group->getSize(false) : 0), style,
             group ? group->getTitle().text() : nullptr),
      group_(group), view_(view)
{
}

UFloatingGroup::~UFloatingGroup()
{
    // Only while the group still floats here: a group that docked again in the meantime
    // keeps its state.
    if (group_ && group_->floating_ == this) {
        // The pointer is cleared before the visible value changes, so whoever reacts to that
        // change already finds the group without a window.
        group_->floating_ = nullptr;
        group_->lastFloatingRect_ = getFrame();
        group_->visible_->setValue(0);
    }
}

// --- UGroup::floatAt ---------------------------------------------------------------------------

bool UGroup::floatAt(const UPoint& where, UGroupView* view)
{
    // A group that already floats counts as success and its window is not moved.
    if (floating_)
        return true;
    UView* content = factory_ ? factory_->createView(name_.text(), view) : nullptr;
    if (!content)
        return false;
    // A group that has never floated starts from its last docked rectangle. Only the size matters,
    // since the next line sets the position.
    if (lastFloatingRect_.isEmpty())
        lastFloatingRect_ = lastRect_;
    lastFloatingRect_.moveTo(where);
    // The content's own size is the default; the remembered one replaces it only for a resizable
    // group that has kRemembersSize and a rectangle that is not empty.
    int32_t width = content->getFrame().getWidth(), height = content->getFrame().getHeight();
    if (!isFixedSize() && hasFlag(kRemembersSize) && !lastFloatingRect_.isEmpty()) {
        width = lastFloatingRect_.getWidth();
        height = lastFloatingRect_.getHeight();
    }
    content->setFrame(URect(0, 0, width, height), false);
    auto* window = new UFloatingGroup(where, isFixedSize() ? UFloatingGroup::kFixedStyle : UFloatingGroup::kStyle,
                                      this, view);
    floating_ = window;
    if (!window->addChild(content))
        content->release();
    window->sizeToChildren(0, 0);
    // The content is attached only after the window has taken its size from it. Attached earlier,
    // it would be resized by that very step.
    content->setSizeMode(int16_t(kAttachAll));
    if (!isFixedSize())
        window->setSizeLimits(limits_);
    window->show();
    return true;
}

} // namespace lumetra
