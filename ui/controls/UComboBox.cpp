/*
 * Joins an editable field, an arrow button and a pop-up menu into one control that other code can
 * treat as a text display. Before initDefaults has built the field, calls fall back to the base
 * text display; afterwards text, style, key and focus calls are passed to the field. The arrow's
 * value has this control as its owner, so a press arrives in update, which runs the menu and
 * copies the chosen title into the field. The children belong to the view tree, while the menu is
 * kept alive by a reference of its own.
 */
#include "ui/controls/UComboBox.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {
constexpr int16_t kFollowAllEdges = 0xF00;
} // namespace

UComboBox::UComboBox(const URect& frame, const char* name)
{
    setFlag(kVisible, true);
    // The qualified calls run the plain view versions and bypass overrides further down the class
    // tree.
    UView::setFrame(frame, false);
    UView::setName(name);
}

UComboBox::~UComboBox()
{
    if (menu_)
        menu_->release();
}

CmObject* UComboBox::clone() const
{
    auto* copy = new UComboBox();
    copy->setFlag(kVisible, (getFlags() & kVisible) != 0);
    copy->UView::setFrame(getFrame(), false);
    copy->UView::setName(getName().text());
    copy->font_ = font_;
    copy->brush_ = brush_;
    copy->alignment_ = alignment_;
    copy->ownFlags_ = ownFlags_;
    copy->style_ = style_;
    copy->inset_ = inset_;
    copy->unit_ = unit_;
    copy->setValue(getValue());
    // The copy shares the menu with the original, and setMenu gives it a reference of its own, so
    // either can be destroyed first.
    copy->setMenu(menu_);
    return copy;
}

bool UComboBox::initDefaults()
{
    if (field_)
        return true;
    updateBounds();
    const int32_t w = getWidth(), h = getHeight();
    // The field is given the size and the view name. A font, brush or style set on the combo box
    // earlier is not passed on here, so set those after this call. At 120 by 20 the field spans 0
    // to 97 and the arrow 101 to 118.
    field_ = new UTextEdit(URect(0, 0, w - h - 3, h), UTextDisplay::kFramed, getName().text(), nullptr, 0);
    field_->setSizeMode(kFollowAllEdges);
    field_->setAlignment(kAlignLeft);
    addChild(field_);
    auto* arrow = new UUpDownBox(URect(w - h + 1, 1, w - 2, h - 2), UUpDownBox::kArrowDown, nullptr, nullptr);
    // The tag set here is the one update checks; without the owner or the tag a press would pop
    // nothing up.
    arrow->setOwner(this, kArrowTag);
    arrow->setSizeMode(kFollowAllEdges);
    addChild(arrow);
    setWantsFocus(true);
    return true;
}

void UComboBox::setMenu(UMenu* menu)
{
    if (menu == menu_)
        return;
    // Retained before the old one is released, so the new menu survives even if the old one held
    // the last other reference to it.
    if (menu)
        menu->retain();
    if (menu_)
        menu_->release();
    menu_ = menu;
}

void UComboBox::update(CmObject* sender, int32_t)
{
    if (!sender || !sender->isA("UValue") || !field_ || !menu_)
        return;
    auto* value = static_cast<UValue*>(sender);
    // A value of 0 means the arrow is not pressed, so letting go of it does not pop the menu up
    // again.
    if (value->getValue() == 0 || value->getTag() != kArrowTag)
        return;
    UPoint where(0, 0);
    field_->localToGlobal(where);
    where.y += field_->getHeight();
    // The menu may go while it is up (a window closing under it): hold it till it is down.
    UMenu* menu = menu_;
    menu->retain();
    const int32_t chosen = menu->popUp(where, -1, nullptr);
    // A negative result means nothing was chosen, and the text stays as it was. An index without
    // an item is ignored too.
    if (chosen >= 0)
        if (UMenuItem* item = menu->getItem(chosen)) {
            field_->setText(item->getTitle().c_str());
            field_->invalidateAll();
        }
    menu->release();
}

void UComboBox::draw(const URect& area)
{
    if (!field_)
        return UTextDisplay::draw(area);
    // Goes past the text display's drawing, since the text is the field's to show.
    UView::draw(area);
}

bool UComboBox::update(const URect& area) { return field_ ? true : UTextDisplay::update(area); }

bool UComboBox::onMouseDown(const UPoint& where)
{
    if (!field_)
        return UTextDisplay::onMouseDown(where);
    // The field sits at (0, 0) in this view, so the point is already in its coordinates and needs
    // no conversion. Clicks elsewhere take the ordinary view path, which is how the arrow gets
    // them.
    if (URect(0, 0, field_->getWidth(), field_->getHeight()).pointInside(where))
        return field_->onMouseDown(where);
    return UView::onMouseDown(where);
}

bool UComboBox::onKeyDown(const UKeyCode& key)
{
    if (!field_)
        return UTextDisplay::onKeyDown(key);
    // The field works on a local copy, so the key stays valid for the whole call whatever happens
    // to the caller's object.
    const UKeyCode copy = key;
    return field_->onKeyDown(copy);
}

bool UComboBox::onKeyUp(const UKeyCode& key)
{
    if (!field_)
        return UTextDisplay::onKeyUp(key);
    const UKeyCode copy = key;
    return field_->onKeyUp(copy);
}

void UComboBox::onFocusGained() { field_ ? field_->onFocusGained() : UTextDisplay::onFocusGained(); }

void UComboBox::onFocusLost() { field_ ? field_->onFocusLost() : UTextDisplay::onFocusLost(); }

bool UComboBox::onIdle() { return field_ ? field_->onIdle() : UTextDisplay::onIdle(); }

void UComboBox::onMoved()
{
    if (field_)
        field_->onFocusLost();
    UView::onMoved();
}

void UComboBox::setFont(const UFont& font) { field_ ? field_->setFont(font) : UTextDisplay::setFont(font); }

void UComboBox::setAlignment(uint8_t alignment)
{
    field_ ? field_->setAlignment(alignment) : UTextDisplay::setAlignment(alignment);
}

void UComboBox::setTextBrush(const UBrush& brush)
{
    field_ ? field_->setTextBrush(brush) : UTextDisplay::setTextBrush(brush);
}

void UComboBox::setStyle(uint32_t style) { field_ ? field_->setStyle(style) : UTextDisplay::setStyle(style); }

void UComboBox::getText(CmStr& text) const { field_ ? field_->getText(text) : UTextDisplay::getText(text); }

void UComboBox::setText(const char* text) { field_ ? field_->setText(text) : UTextDisplay::setText(text); }

void registerComboBoxClasses()
{
    registerClass<UComboBox>(UTextDisplay::classRecord(), &createDefaultInstance<UComboBox>);
}

} // namespace lumetra
