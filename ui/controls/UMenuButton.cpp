/*
 * Draws a bevelled field with the view's name and a down arrow, and pops a menu up beneath it on a
 * press. The copy constructor and setMenu each retain the menu they store, and the destructor
 * gives that reference back. draw picks the bevel from the kHilited flag, so onMouseDown changes
 * the flag and redraws on both sides of the popup.
 */
#include "ui/controls/UMenuButton.h"

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UArrow.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kFieldBrush = 0;
constexpr int32_t kBevelUp = 4;
constexpr int32_t kBevelDown = 5;
constexpr int32_t kTextInset = 5;
constexpr int32_t kAlignLeft = 1;
constexpr int32_t kArrowDown = 3;

} // namespace

UMenuButton::UMenuButton(const UMenuButton& other) : UView(other), menu_(other.menu_), options_(other.options_)
{
    if (menu_)
        menu_->retain();
}

UMenuButton::~UMenuButton()
{
    if (menu_)
        menu_->release();
}

void UMenuButton::setMenu(UMenu* menu)
{
    // Retained before the old menu is released, so passing the menu already held cannot drop its
    // last reference in between.
    if (menu)
        menu->retain();
    if (menu_)
        menu_->release();
    menu_ = menu;
}

void UMenuButton::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    const URect r = bounds_;
    UScheme& scheme = controlScheme(*this);
    port.setBrush(scheme.getBrush(kFieldBrush));
    port.fillRect(r);
    scheme.drawElement(&port, r, (flags_ & kHilited) ? kBevelDown : kBevelUp, nullptr);
    if (!getName().isEmpty()) {
        UFont font(scheme.getFont(SchemeFont::kLabelFont));
        font.color = UColor(0);
        port.setFont(font);
        port.drawTextInRect(getName().text(), r, kAlignLeft, kTextInset);
    }
    const URect arrow(r.right - 17, r.top, r.right - 5, r.bottom);
    port.setPen(UPen(0));
    drawArrow(port, arrow, kArrowDown);
}

bool UMenuButton::onMouseDown(const UPoint&)
{
    // The reference on the window lasts until after the second draw, so a release made while the
    // menu is up does not destroy the window under this method.
    UWindow* window = getWindow();
    if (window)
        window->retain();
    setFlag(kHilited, true);
    draw(bounds_);
    if (menu_) {
        if (options_ & kUpdateItems)
            menu_->updateItems();
        UPoint at(0, getHeight());
        localToGlobal(at);
        menu_->popUp(at, -1, nullptr);
    }
    setFlag(kHilited, false);
    draw(bounds_);
    if (window)
        window->release();
    return true;
}

void registerMenuButtonClasses()
{
    registerClass<UMenuButton>(UView::classRecord(), &createDefaultInstance<UMenuButton>);
}

} // namespace lumetra
