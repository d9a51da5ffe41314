/*
 * Shows a value's current choice as text with an arrow beside it, and changes that value through a
 * pop-up menu, the keyboard or the wheel. A click marks the control as open, pops up either the
 * value's own menu or a temporary list of integers, and passes the answer to changeValue. With a
 * menu value, the integer is an item's position or, when tagged, its tag, and syncWithMenu has to
 * run after the menu changes so that the maximum still fits. The drawing code relies on bounds_
 * being narrowed by arrowSpace(), and adds that width back wherever the arrow is included.
 */
#include "ui/controls/UOptionMenu.h"

#include "ui/controls/UArrow.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// Width kept free at the right for the arrow. updateBounds subtracts it and the drawing and label
// code adds it back, so the two sides must agree.
constexpr int32_t kLedArrowSpace = 6;
constexpr int32_t kFramedArrowSpace = 15;
constexpr int32_t kPlainArrowSpace = 12;
constexpr uint8_t kKeyPadMinus = 37;
constexpr uint8_t kKeyPadPlus = 35;

} // namespace

namespace {

// The target of the temporary value menus: their choices are read from the pop-up's answer,
// so the executed entry must not reach the application as a menu command of that tag.
CmObject& choiceSink()
{
    struct Sink : CmObject {
        bool handleMessage(FMessage*) override { return true; }
    };
    // Allocated once and not deleted, so it outlives the temporary menus that name it as their
    // target.
    static auto* sink = new Sink();
    return *sink;
}

// One entry per integer from the minimum, at most kMaxValueChoices; counted in 64 bits so
// that a range up to INT32_MAX neither hangs nor overflows. Nobody hears of the integers.
UMenu* makeValueMenu(UValue* value, CmObject* target, bool tagged, bool check)
{
    // The caller owns the returned menu. A null value, or a maximum below the minimum, gives a
    // menu without entries.
    auto* menu = new UMenu("", UMenuValue::kValueMenu);
    if (!value)
        return menu;
    const int32_t cur = value->getValue();
    const int64_t min = value->getMin(), max = value->getMax();
    const int64_t last = std::min(max, min + kMaxValueChoices - 1);
    // The value itself is stepped through its range because getString formats only the current
    // integer. With 5 to 8 it is set to 5, 6, 7 and 8 in turn, then put back to cur while
    // notification is still off, so that listeners see no change.
    value->setNotifying(false);
    for (int64_t i = min; i <= last; ++i) {
        value->setValue(int32_t(i));
        CmStr text;
        value->getString(text);
        UMenuItem* item = menu->addItem(text.isEmpty() ? "" : text.text(), tagged ? int32_t(i) : 0, UKeyCode(), target);
        if (item && check && value->getValue() == cur)
            item->setChecked(true);
    }
    value->setValue(cur);
    value->setNotifying(true);
    return menu;
}

} // namespace

UMenuItem* UOptionMenu::itemAt(const UMenu* menu, int32_t index)
{
    if (!menu || index < 0 || index >= menu->countItems())
        return nullptr;
    return menu->getItem(index);
}

// --- UMenuValue --------------------------------------------------------------------------

UMenuValue::UMenuValue() : UIntValue(0, 1) {}

// Flagging the menu and taking its maximum both need menu_, so it is retained first.
UMenuValue::UMenuValue(UMenu* menu, bool tagged) : UIntValue(0, 1), tagged_(tagged)
{
    retainInto(menu_, menu);
    if (menu_)
        menu_->setFlags(menu_->getFlags() | kValueMenu);
    syncWithMenu();
}

UMenuValue::~UMenuValue() { retainInto(menu_, nullptr); }

// An item with a sub-menu counts through that sub-menu's tags and its own tag is ignored. Tags 3
// and 4 beside a sub-menu holding 7 and 5 give 7; a menu with only negative tags gives 0.
int32_t UMenuValue::getMaxTag(const UMenu* menu)
{
    int32_t largest = 0;
    if (!menu)
        return largest;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        const UMenuItem* item = UOptionMenu::itemAt(menu, i);
        const int32_t tag = item->getSubMenu() ? getMaxTag(item->getSubMenu()) : item->getTag();
        largest = std::max(largest, tag);
    }
    return largest;
}

void UMenuValue::syncWithMenu()
{
    if (!menu_)
        return;
    setMax(tagged_ ? getMaxTag(menu_) : menu_->countItems() - 1);
}

UMenuItem* UMenuValue::findCurrentItem() const
{
    if (!menu_)
        return nullptr;
    return tagged_ ? menu_->findItemByTag(getValue()) : UOptionMenu::itemAt(menu_, getValue());
}

void UMenuValue::getString(CmStr& text) const
{
    const UMenuItem* item = findCurrentItem();
    if (!item)
        return;
    text = item->getTitle() == "~" ? " - " : item->getTitle().c_str();
}

// --- UOptionMenu -------------------------------------------------------------------------

UOptionMenu::UOptionMenu() { setAlignment(kAlignLeft); }

// The menu is referenced twice, by the value and by the control, and each gives up its own
// reference in its destructor.
UOptionMenu::UOptionMenu(const URect& frame, uint32_t style, UMenu* menu, const char* name, int32_t inset, bool tagged)
    : UTextDisplay(frame, style, new UMenuValue(menu, tagged), name, inset), tagged_(tagged)
{
    retainInto(menu_, menu);
    getValue()->release(); // the control keeps the only reference
    finishConstruction(style);
}

UOptionMenu::UOptionMenu(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset)
    : UTextDisplay(frame, style, value, name, inset)
{
    // Over another kind of value menu_ stays null, and a click then lists integers through
    // popUpRange.
    if (value && value->isA("UMenuValue")) {
        auto* menuValue = static_cast<UMenuValue*>(value);
        retainInto(menu_, menuValue->getMenu());
        tagged_ = menuValue->isTagged();
    }
    finishConstruction(style);
}

// Shared end of both constructors. It runs here because virtual calls made while the base class is
// being constructed do not reach this class's overrides, so the arrow's space would not be taken
// off. A control without a name, or with kNoFocus, neither asks for focus nor resizes itself.
void UOptionMenu::finishConstruction(uint32_t style)
{
    setAlignment(kAlignLeft);
    if (!getName().isEmpty() && !(style & kNoFocus)) {
        setWantsFocus(true);
        if (!(style & kFixedFrame))
            sizeToChildren(0, 0);
    }
    updateBounds();
}

UOptionMenu::~UOptionMenu() { retainInto(menu_, nullptr); }

void UOptionMenu::setMenu(UMenu* menu)
{
    auto* value = new UMenuValue(menu, false);
    // Owner and tag are copied before setValue replaces the old value, so the new one answers to
    // the same owner.
    if (UValue* old = getValue())
        value->setOwner(old->getOwner(), old->getTag());
    retainInto(menu_, menu);
    tagged_ = false;
    setValue(value);
    value->release();
}

int32_t UOptionMenu::arrowSpace() const
{
    return isLed() ? kLedArrowSpace : isFramed() ? kFramedArrowSpace : kPlainArrowSpace;
}

// Leaves bounds_ as the text area alone. A framed, non-LED box from 0 to 100 becomes 0 to 85, with
// the last 15 left for the arrow.
void UOptionMenu::updateBounds()
{
    UTextDisplay::updateBounds();
    bounds_.right -= arrowSpace();
}

// Widens the frame to hold text area, label and arrow, moving only the right edge. For a framed,
// non-LED menu with a text area of 85, a label of 40 and a border metric of 2, the width is 85 +
// 40 + 19 + 4 = 148. The margins passed in are ignored.
void UOptionMenu::sizeToChildren(int32_t, int32_t)
{
    if (getName().isEmpty() || (style_ & kCommandMenu))
        return;
    updateBounds();
    UScheme& scheme = controlScheme(*this);
    int32_t w = bounds_.getWidth() +
                measureTextWidth(scheme.getFont(isLed() ? SchemeFont::kSmallLabelFont : SchemeFont::kLabelFont),
                                 getName().text()) +
                (isLed() ? 10 : isFramed() ? 19 : 16);
    if (isFramed())
        w += isLed() ? 1 : 2 * scheme.getMetric(SchemeMetric::kDataFieldBorder);
    if (w == frame_.getWidth())
        return;
    URect f = frame_;
    f.right = f.left + w;
    if (UView* parent = getParent())
        parent->setChildFrame(this, f, isShown());
    else
        setFrame(f, false);
}

// A command menu shows a fixed caption, its menu's title or else the control's name, whatever the
// value holds.
void UOptionMenu::getText(CmStr& text) const
{
    if (style_ & kCommandMenu) {
        text = menu_ ? menu_->getTitle().c_str() : getName().text();
        return;
    }
    UTextDisplay::getText(text);
}

void UOptionMenu::draw(const URect& area)
{
    if (style_ & kArrowOnly)
        return;
    UTextDisplay::draw(area);
}

bool UOptionMenu::update(const URect& area)
{
    if ((style_ & kArrowOnly) || getChildCount() > 0)
        return true;
    return UTextDisplay::update(area);
}

bool UOptionMenu::drawBackground(const URect&)
{
    const bool noArrow = style_ & kNoArrow;
    // Without arrow, frame and label there is nothing to paint, so no port is opened.
    if (noArrow && !isFramed() && getName().isEmpty())
        return true;
    UDrawPort port(this);
    port.focus();
    UScheme& scheme = controlScheme(*this);
    URect r = bounds_;
    if (isLed() && !noArrow)
        r.right += kLedArrowSpace;
    if (isFramed()) {
        // An LED frame is just two lines, along the bottom and up the right side; r was widened
        // above so that they enclose the arrow as well.
        if (isLed()) {
            port.setPen(UPen(8));
            port.moveTo(UPoint(r.left, r.bottom));
            port.lineTo(UPoint(r.right, r.bottom));
            port.lineTo(UPoint(r.right, r.top));
        } else {
            const int32_t m = scheme.getMetric(SchemeMetric::kDataFieldBorder);
            URect around = r;
            around.inset(-m, -m);
            scheme.drawElement(&port, around, valueEnabled() ? 6 : 7, nullptr);
        }
    }
    // A framed kArrowOnly control gets its arrow box even when kNoArrow is set too.
    if (!noArrow || ((style_ & kArrowOnly) && isFramed()))
        drawArrowBox(port);
    if (!getName().isEmpty())
        drawLabel(port, getLabelBox());
    return true;
}

URect UOptionMenu::getLabelBox() const
{
    URect box = bounds_;
    // As wide as the arrow box draws, which is what sizing the menu to its label allows for.
    if (!(style_ & kNoArrow))
        box.right += arrowSpace();
    return box;
}

// Works from bounds_, which already excludes the arrow. With bounds_.right at 85 and a border
// metric of 2, a framed, non-LED box spans 88 to 101: the right edge is 85 + 15 + 1, and the left
// edge is set after the inset so that the inset cannot move it. The look follows kOpen, so the
// flag must be changed before this is called.
void UOptionMenu::drawArrowBox(UDrawDevice& port)
{
    UScheme& scheme = controlScheme(*this);
    URect r = bounds_;
    r.right += arrowSpace();
    const bool framedPlain = isFramed() && !isLed();
    if (framedPlain) {
        const int32_t m = scheme.getMetric(SchemeMetric::kDataFieldBorder) - 1;
        r.inset(-m, -m);
    }
    r.left = bounds_.right + (framedPlain ? 3 : 0);
    if (isLed()) {
        port.setBrush(getEffectiveBrush());
        port.fillRect(r);
        port.setPen(UPen(font_.getColor()));
    } else {
        const bool open = ownFlags_ & kOpen;
        scheme.drawElement(&port, r, open ? 9 : 8, nullptr);
        if (!open)
            r.right -= 1;
        port.setPenColor(0);
    }
    drawArrowGlyph(port, r, kDown);
}

void UOptionMenu::drawArrowGlyph(UDrawDevice& port, const URect& rect, int32_t direction)
{
    drawArrow(port, rect, direction);
}

// The inner block ends the port before draw() paints the rest of the control.
void UOptionMenu::showPressed()
{
    if (style_ & (kNoArrow | kArrowOnly))
        return;
    {
        UDrawPort port(this);
        port.focus();
        drawArrowBox(port);
    }
    URect all;
    getLocalRect(all);
    draw(all);
}

bool UOptionMenu::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    if (!value || !value->isEnabled())
        return true;
    // The pop-up runs until the user answers, and the resulting change may make listeners drop
    // this control or its window. Both are held until the last access to them below.
    retain();
    UWindow* window = getWindow();
    if (window)
        window->retain();
    // The menu is placed at the control's top left corner, or under it with kMenuBelow, not at the
    // mouse.
    UPoint where(0, 0);
    localToGlobal(where);
    if (style_ & kMenuBelow)
        where.y += getHeight();
    setOwnFlag(kOpen, true);
    showPressed();
    if (menu_ && value->isA("UMenuValue"))
        popUpMenu(where);
    else
        popUpRange(where);
    setOwnFlag(kOpen, false);
    showPressed();
    if (window)
        window->release();
    release();
    return true;
}

// The value is held throughout, since a listener may give the control another one during
// changeValue. getMenu() is asked after prepareMenu because a subclass may have rebuilt the menu
// there.
void UOptionMenu::popUpMenu(const UPoint& where)
{
    auto* value = static_cast<UMenuValue*>(getValue());
    value->retain();
    value->prepareMenu();
    UMenu* menu = value->getMenu() ? value->getMenu() : menu_;
    if (style_ & kUpdateItems)
        menu->updateItems();
    UMenuItem* current = nullptr;
    if (!(style_ & kCommandMenu)) {
        value->syncWithMenu();
        current = value->findCurrentItem();
        if (current)
            current->setChecked(true);
    }
    int32_t tag = 0;
    const int32_t chosen = menu->popUp(where, -1, &tag);
    // The check mark is put on for this pop-up only and comes off before changeValue, whose
    // listeners might alter the menu's items.
    if (current)
        current->setChecked(false);
    // A negative answer means nothing was chosen. A tagged value takes the item's tag, which also
    // identifies items in sub-menus; otherwise the position is the new integer.
    if (chosen >= 0)
        value->changeValue(value->isTagged() ? tag : chosen);
    value->release();
}

// The entries carry no useful tag here, so the choice is counted from the minimum: with a minimum
// of -2, position 3 gives 1.
void UOptionMenu::popUpRange(const UPoint& where)
{
    UValue* value = getValue();
    value->retain();
    const int32_t cur = value->getValue(), min = value->getMin();
    UMenu* menu = makeValueMenu(value, &choiceSink(), false, !(style_ & kCommandMenu));
    int32_t tag = 0;
    const int32_t chosen = menu->popUp(where, -1, &tag);
    if (chosen >= 0) {
        const auto choice = int32_t(int64_t(min) + chosen);
        // The old integer is first applied within an edit bracket, so picking the entry that is
        // already current still produces one. A different choice follows after the bracket has
        // ended.
        if (style_ & kReapplyChoice) {
            value->beginEdit();
            value->changeValue(cur);
            value->endEdit();
            if (choice != cur)
                value->changeValue(choice);
        } else {
            value->changeValue(choice);
        }
    }
    menu->release();
    value->release();
}

UMenu* UOptionMenu::buildValueMenu(UValue* value, CmObject* target) { return makeValueMenu(value, target, true, true); }

int32_t UOptionMenu::popUpValueMenu(const UPoint& where, UValue* value)
{
    if (!value)
        return -1;
    UMenu* menu = buildValueMenu(value, &choiceSink());
    int32_t tag = 0;
    const int32_t chosen = menu->popUp(where, -1, &tag);
    if (chosen >= 0)
        value->changeValue(int32_t(int64_t(value->getMin()) + chosen));
    menu->release();
    return chosen;
}

// One message moves the value one step, whatever the size of the distance. A distance of 3 becomes
// -3 and decrements; a reversed value turns the sign again and increments.
bool UOptionMenu::handleMessage(FMessage* message)
{
    if (!message || !message->is("Wheel"))
        return UTextDisplay::handleMessage(message);
    UValue* value = getValue();
    if (value && value->isEnabled()) {
        int32_t d = -message->getInt("Distance");
        if (value->getType() == UValue::kTypeReversedNumber)
            d = -d;
        if (d < 0)
            value->decrement();
        else
            value->increment();
    }
    return true;
}

// False lets a key travel on, which happens without a value and for keys not listed. A disabled
// value swallows every key. Steps stop at the ends: with 0 to 8, Down at 8 stays at 8. Keypad
// minus acts like Up and keypad plus like Down.
bool UOptionMenu::onKeyDown(const UKeyCode& key)
{
    UValue* value = getValue();
    if (!value)
        return false;
    if (!value->isEnabled())
        return true;
    const int32_t cur = value->getValue(), min = value->getMin(), max = value->getMax();
    int32_t choice;
    switch (key.virtualKey) {
    case UKeyCode::kHome: choice = min; break;
    case UKeyCode::kEnd: choice = max; break;
    case UKeyCode::kUp:
    case UKeyCode::kPageUp:
    case kKeyPadMinus: choice = cur > min ? cur - 1 : min; break;
    case UKeyCode::kDown:
    case UKeyCode::kPageDown:
    case kKeyPadPlus: choice = cur < max ? cur + 1 : max; break;
    default: return false;
    }
    value->changeValue(choice);
    return true;
}

bool UOptionMenu::onBorderMouseDown(const UPoint& where)
{
    if (getValue() && getValue()->isEnabled())
        onMouseDown(where);
    return true;
}

// Empty on purpose of the override: gaining or losing focus paints no frame here.
void UOptionMenu::drawFocusFrame(bool) {}

void registerOptionMenuClasses()
{
    registerClass<UMenuValue>(UIntValue::classRecord(), &createDefaultInstance<UMenuValue>);
    registerClass<UOptionMenu>(UTextDisplay::classRecord(), &createDefaultInstance<UOptionMenu>);
}

} // namespace lumetra
