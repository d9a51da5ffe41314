#include "ui/controls/UToolBar.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

UToolBar::UToolBar() = default;

UToolBar::UToolBar(const URect& frame, const char* name) : UView(frame, name) { UView::updateBounds(); }

UToolBar::~UToolBar() = default;

bool UToolBar::drawBackground(const URect&) { return true; }

bool UToolBar::onMouseDown(const UPoint& where) { return UView::onMouseDown(where); }

bool UToolBar::addChild(UView* child) { return UView::addChild(child); }

bool UToolBar::removeChild(UView* child) { return UView::removeChild(child); }

void UToolBar::updateBounds() { UView::updateBounds(); }

UPanel* UToolBar::tearOff(const UPoint& where)
{
    if (floating_)
        return nullptr;
    // The parent's reference passes to the panel below.
    if (UView* parent = getParent())
        parent->removeChild(this);
    const int32_t w = frame_.getWidth();
    const int32_t h = frame_.getHeight();
    // Set directly: the bar has no parent to notify and must not redraw where it was.
    frame_ = URect(0, 0, w, h);
    auto* panel = new UPanel(URect(where.x, where.y, where.x + w, where.y + h), kFloatingStyle, getName().text());
    floating_ = panel;
    panel->addChild(this);
    panel->show();
    return panel;
}

UToolButton::UToolButton()
{
    // Follows its own value, so a press redraws the button like any bound control.
    setValue(getValue());
}

UToolButton::~UToolButton()
{
    if (icon_)
        icon_->release();
}

void UToolButton::setIcon(UBitmap* icon)
{
    if (icon)
        icon->retain();
    if (icon_)
        icon_->release();
    icon_ = icon;
    invalidateAll();
}

void UToolButton::draw(const URect&)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    UDrawPort port(this);
    const URect r(0, 0, getWidth(), getHeight());
    port.setBrush(scheme->getBrush(0));
    port.fillRect(r);
    scheme->drawElement(&port, r, getValue()->getValue() != 0 ? kPressedElement : kReleasedElement, nullptr);
    // Icons are made to the button's size: placed at the corner, not centred.
    if (icon_)
        port.drawBitmapAt(icon_, UPoint(0, 0), kIconMode);
}

bool UToolButton::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    if (value->getValue() == 0)
        value->changeValue(value->getMax());
    return true;
}

bool UToolButton::onMouseEnter(const UPoint&) { return true; }

bool UToolButton::onMouseLeave(const UPoint&) { return true; }

void registerToolBarClasses()
{
    registerClass<UToolBar>(UView::classRecord(), &createDefaultInstance<UToolBar>);
    registerClass<UToolButton>(UControl::classRecord(), &createDefaultInstance<UToolButton>);
}

} // namespace lumetra
