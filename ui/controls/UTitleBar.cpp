/*
 * Builds a title strip with its frame buttons and turns their presses into reports to the window's
 * owner. A press reaches update through the button's value, is posted to the bar as a message, and
 * handleMessage passes it on to the owner before it switches the button's kind. The value's tag
 * carries the kind along this path, so it has to match the kind stored in the button. Clicks
 * beside the buttons can open the pane menu instead.
 */
#include "ui/controls/UTitleBar.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

constexpr int32_t kButtonBits[] = {1, 2, 4, 8, 16};
constexpr int32_t kBevelUp = 4;
constexpr int32_t kBevelDown = 5;
// Compared with the controller's click button; it has nothing to do with frame kind 4.
constexpr int32_t kContextClick = 4;

} // namespace

UTitleBar::UTitleBar(const URect& frame, int32_t style, int32_t buttonMask)
    : UView(frame, nullptr), style_(style), mask_(buttonMask)
{
    // Buttons are added in rising bit order, and layoutButtons places the children it is given one
    // after another from the right edge.
    for (int32_t bit : kButtonBits) {
        if (!(mask_ & bit))
            continue;
        auto* button = new UFrameControl(URect(0, 0, getButtonWidth(), getButtonHeight()), bit);
        button->setOwner(this, bit);
        addChild(button);
    }
    layoutButtons(1, 0, getButtonMargin());
}

UTitleBar::~UTitleBar()
{
    // Reports are posted to the bar itself, so those still waiting must go before it does.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

void UTitleBar::layoutButtons(int32_t alignment, int32_t spacing, int32_t margin)
{
    std::vector<UView*> children;
    getChildren(children);
    const int32_t height = getHeight();
    // The running edge of the next child. In a normal bar 200 wide the margin is (20 - 14) / 2 =
    // 3, so 16-wide buttons take 181 to 197, then 165 to 181.
    int32_t at = alignment == 1 ? getWidth() - margin : margin;
    for (UView* child : children) {
        const int32_t w = child->getFrame().getWidth(), h = child->getFrame().getHeight();
        const int32_t top = height / 2 - h / 2;
        if (alignment == 1) {
            child->setFrame(URect(at - w, top, at, top + h), false);
            at -= w + spacing;
        } else {
            child->setFrame(URect(at, top, at + w, top + h), false);
            at += w + spacing;
        }
    }
}

UFrameControl* UTitleBar::findFrameControl(int32_t kind) const
{
    std::vector<UView*> children;
    getChildren(children);
    // The type test comes first because the bar may hold other children, for which the cast would
    // be invalid.
    for (UView* child : children)
        if (child->isA("UFrameControl") && static_cast<UFrameControl*>(child)->getFrameKind() == kind)
            return static_cast<UFrameControl*>(child);
    return nullptr;
}

void UTitleBar::sizeToChildren(int32_t, int32_t)
{
    URect f = frame_;
    // With a parent the bar reaches to the parent's right edge: a parent 300 wide and a left of 10
    // give at least 290. Without one it has room for five buttons. The bar only grows, never
    // shrinks.
    const int32_t minWidth = getParent() ? getParent()->getWidth() - frame_.left : 5 * getButtonWidth();
    f.bottom = std::max(f.bottom, f.top + getTitleHeight());
    f.right = std::max(f.right, f.left + minWidth);
    if (f == frame_)
        return;
    if (UView* parent = getParent())
        parent->setChildFrame(this, f, isShown());
    else
        setFrame(f, false);
    // The buttons hang on the right edge, which may just have moved.
    layoutButtons(1, 0, getButtonMargin());
}

bool UTitleBar::activate(bool active)
{
    style_ = active ? (style_ | kActive) : (style_ & ~kActive);
    invalidateAll();
    return UView::activate(active);
}

bool UTitleBar::onMouseDown(const UPoint& where)
{
    // A click on a child is passed down and counts as handled, whatever the child answers.
    if (findViewAt(where, false) != this) {
        UView::onMouseDown(where);
        return true;
    }
    // Without the pane strip style the rect is empty, which leaves only the context click to open
    // the menu.
    const URect strip = (style_ & kPaneStrip) ? URect(0, 0, kPaneStripWidth, getHeight()) : URect();
    const bool inStrip = strip.pointInside(where);
    UController* controller = UController::getController();
    if (!inStrip && !(controller && controller->getClickButton() == kContextClick))
        return false;
    UPoint at;
    if (inStrip) {
        // The strip's menu opens at its lower left corner, a context menu at the mouse.
        at = strip.getBottomLeft();
        localToGlobal(at);
    } else if (controller) {
        controller->getMousePosition(at);
    }
    auto* base = static_cast<UBaseView*>(getAncestorOfType("UBaseView"));
    if (!base || !base->hasPanes())
        return false;
    base->showPaneMenu(at);
    return true;
}

void UTitleBar::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("UValue")) {
        CmObject::update(sender, hint);
        return;
    }
    // A push button announces its press (maximum) and its release (minimum); one click is
    // one report.
    auto* value = static_cast<UValue*>(sender);
    // The value at its minimum is the release, which must not send a second report.
    if (value->getValue() == value->getMin())
        return;
    FMessenger* messenger = FMessenger::getMessenger();
    if (!messenger)
        return;
    auto* message = new FMessage(kControlMessage);
    // The tag is read at the press, so the report keeps this kind even if the button changes
    // before delivery.
    message->setInt("Control", value->getTag());
    messenger->post(this, message);
}

bool UTitleBar::handleMessage(FMessage* message)
{
    UWindow* window = getWindow();
    if (!window)
        return true;
    if (!message || !message->isID(kControlMessage))
        return false;
    const int32_t kind = message->getInt("Control");
    if (UWindowOwner* owner = window->getOwner())
        owner->handleOwnerMessage(message);
    // The owner has already received the pressed kind; only now does the button change, so that
    // its next press reports the other one.
    if (kind == 4 || kind == 8)
        if (UFrameControl* button = findFrameControl(kind))
            button->setKind(kind == 4 ? 8 : 4);
    return true;
}

// --- Frame buttons ---------------------------------------------------------------------------

UFrameControl::UFrameControl(const URect& frame, int32_t kind) : USwitch(frame, nullptr, 0), kind_(kind)
{
    updateBounds();
}

void UFrameControl::setKind(int32_t kind)
{
    // Both copies of the kind change together: findFrameControl matches kind_, while the bar's
    // update reports the tag.
    kind_ = kind;
    getValue()->setTag(kind);
    if (isShown())
        invalidateAll();
}

void UFrameControl::draw(const URect& area)
{
    if (getIcon()) {
        USwitch::draw(area);
        return;
    }
    UDrawPort port(this);
    port.focus();
    URect all;
    getLocalRect(all);
    // The bevel follows the hilite flag, not the value.
    controlScheme(*this).drawElement(&port, all, (flags_ & kHilited) ? kBevelDown : kBevelUp, nullptr);
}

void registerTitleBarClasses()
{
    registerClass<UTitleBar>(UView::classRecord(), &createDefaultInstance<UTitleBar>);
    registerClass<UFrameControl>(USwitch::classRecord(), &createDefaultInstance<UFrameControl>);
}

} // namespace lumetra
