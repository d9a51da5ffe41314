/*
 * Draws the mixer's menus, name fields and switches and turns clicks on them into value changes.
 * Menu controls build a menu for each click, using the value itself to produce the item texts, and
 * apply the chosen item's tag through changeValue. Text fields and the solo switch also register
 * as dependents of a second value, the channel selection or the solo defeat, and must detach from
 * it when either side goes away. The input control joins a switch with a menu control placed over
 * it.
 */
#include "mixer/ui/ZOVMenuControls.h"

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/ui/ZOVBusValue.h"
#include "ui/controls/UTextLines.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr int32_t kChanged = 1;
// After this hint the sender must not be used again, so the handlers below detach and null their
// pointer.
constexpr int32_t kGone = 2;

UMenuItem* defaultPopper(UMenu& menu, const UPoint& where) { return menu.popUp(where.x, where.y); }

// The one place through which both kinds of menu control show a menu; replacing it lets a menu be
// answered without opening it on screen.
ZOVMenuControl::Popper gPopper = &defaultPopper;
ZOVChannelBusMenuControl::PanelOpener gPanelOpener = nullptr;

bool isDoubleClick()
{
    UController* controller = UController::getController();
    return controller && controller->isDoubleClick();
}

// The selection value of the channel that owns the value, or null.
UValue* channelSelectionOf(UValue* value)
{
    auto* channel = value ? dynamic_cast<PMixerChannel*>(value->getOwner()) : nullptr;
    return channel ? &channel->getSelectionValue() : nullptr;
}

int32_t textFlags(int32_t justification)
{
    switch (justification) {
    case ZOVMenuControl::kLeft: return 0;
    case ZOVMenuControl::kRight: return 2;
    default: return 1;
    }
}

void drawValueText(UDrawPort& port, UValue* value, const URect& box, const UFont& font, int32_t justification)
{
    if (!value)
        return;
    CmStr text;
    value->getString(text);
    port.setFont(font);
    // The font must be set on the port before this, because the text is shortened to the width it
    // takes up there.
    shortenTextToWidth(port, text, box);
    port.drawTextInRect(text.text(), box, textFlags(justification), 0);
}

} // namespace

// ---- ZOVMenuControl --------------------------------------------------------------------

ZOVMenuControl::ZOVMenuControl(const URect& frame, UValue* value, UBitmap* bitmap, const UPoint& offset,
                               int32_t justification)
    : UControl(frame, nullptr, value), bitmap_(bitmap), offset_(offset), justification_(justification)
{
}

ZOVMenuControl::ZOVMenuControl(const URect& frame, UView* menuView, UValue* value, UBitmap* bitmap,
                               const UPoint& offset, int32_t justification)
    : ZOVMenuControl(frame, value, bitmap, offset, justification)
{
    menuView_ = menuView;
    // If the view cannot be added, the pointer is dropped, and clicks fall back to the menu built
    // from the value.
    if (menuView_ && !addChild(menuView_))
        menuView_ = nullptr;
}

void ZOVMenuControl::setPopper(Popper popper) { gPopper = popper ? popper : &defaultPopper; }

UMenuItem* ZOVMenuControl::popUp(UMenu& menu, const UPoint& where) { return gPopper(menu, where); }

UPoint ZOVMenuControl::globalCorner(bool bottom) const
{
    UPoint p(0, bottom ? getHeight() : 0);
    localToGlobal(p);
    return p;
}

void ZOVMenuControl::draw(const URect&)
{
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    // The offset picks this control's part of a larger picture: a 40 by 16 control with offset
    // (80, 0) draws columns 80 to 120.
    if (bitmap_)
        port.drawBitmap(bitmap_, URect(offset_.x, offset_.y, offset_.x + bounds.getWidth(), offset_.y + bounds.getHeight()),
                        bounds, 0);
    if (!hideText_)
        drawValueText(port, getValue(), bounds, font_, justification_);
}

bool ZOVMenuControl::update(const URect& area)
{
    if (!isShown())
        return false;
    // Without a bitmap nothing here paints over the old text, so the area is invalidated instead
    // of being drawn at once.
    if (isUpdateDeferred() || !bitmap_)
        return invalidate(area);
    // Inside a switch this control lies on top of the parent's picture, so the parent is redrawn
    // as a whole to keep both layers together.
    if (auto* parent = dynamic_cast<USwitch*>(getParent())) {
        parent->invalidateAll();
        return true;
    }
    draw(area);
    return true;
}

bool ZOVMenuControl::handleMessage(FMessage* message)
{
    // Wheel messages are reported as handled and do not reach UControl.
    if (message && message->is("Wheel"))
        return true;
    return UControl::handleMessage(message);
}

bool ZOVMenuControl::sendDoubleClick()
{
    if (!doubleClick_ || !isDoubleClick())
        return false;
    if (UView* parent = getParent()) {
        FMessage message("DoubleClick");
        // The qualified call runs CmObject's own handler, passing over any override in the
        // parent's class.
        parent->CmObject::handleMessage(&message);
    }
    // True even without a parent, so that a double click does not go on to open the menu.
    return true;
}

bool ZOVMenuControl::onMouseDown(const UPoint& where)
{
    if (sendDoubleClick())
        return true;
    if (menuView_) {
        UPoint inside = where;
        // The point arrives in this control's coordinates, but the menu view expects its own.
        menuView_->parentToLocal(inside);
        menuView_->onMouseDown(inside);
        invalidateAll();
        return true;
    }
    UValue* value = getValue();
    if (!value)
        return false;
    auto* menu = new UMenu();
    const int32_t held = value->getValue();
    // The value is stepped through its range to get each text, so notifications are off until the
    // held value is back. Its owner then hears of the user's choice and not of the steps.
    value->setNotifying(false);
    for (int32_t v = value->getMin(); v <= value->getMax(); ++v) {
        value->setValue(v);
        CmStr text;
        value->getString(text);
        // Tags count from 0 whatever the minimum: with a minimum of 1, value 3 has tag 2, and the
        // choice below adds the minimum back.
        UMenuItem* item = menu->appendItem(text.text(), v - value->getMin());
        if (item && v == held)
            item->setChecked(true);
    }
    value->setValue(held);
    value->setNotifying(true);
    UMenuItem* chosen = popUp(*menu, globalCorner(false));
    if (chosen)
        value->changeValue(value->getMin() + chosen->getTag());
    // The menu is released after the chosen item's tag has been read, since the item came from
    // that menu. With nothing chosen the value keeps what it held.
    menu->release();
    return true;
}

// ---- ZOVChannelBusMenuControl ----------------------------------------------------------

void ZOVChannelBusMenuControl::setPanelOpener(PanelOpener opener) { gPanelOpener = opener; }

bool ZOVChannelBusMenuControl::onMouseDown(const UPoint& where)
{
    auto* bus = dynamic_cast<ZOVBusValue*>(getValue());
    // Any other value gets the plain menu that lists its whole range.
    if (!bus)
        return ZOVMenuControl::onMouseDown(where);
    if (doubleClick_ && isDoubleClick()) {
        // An installed opener takes the place of the studio; without either, the double click is
        // still used up and no menu opens.
        if (gPanelOpener)
            gPanelOpener("ZOV Send Effects");
        else if (PStudio* studio = PStudio::getStudio())
            studio->togglePanelByName("ZOV Send Effects");
        return true;
    }
    auto* menu = new UMenu();
    bus->fillMenu(*menu);
    // This menu opens at the control's lower edge, the plain one at its top. fillMenu tags items
    // with the list index, which is what changeValue expects.
    if (UMenuItem* chosen = popUp(*menu, globalCorner(true)))
        bus->changeValue(chosen->getTag());
    menu->release();
    return true;
}

// ---- ZOVTextEdit, ZOVChanNameEdit --------------------------------------------------------

ZOVTextEdit::ZOVTextEdit(const URect& frame, UValue* value, UBitmap* bitmap, const UPoint& offset)
    : UTextEdit(frame, kStyle, value, nullptr, 0), bitmap_(bitmap), offset_(offset)
{
    setFrame(frame, false);
    followSelection(channelSelectionOf(value));
}

// Detaches from the selection value, which would otherwise keep a pointer to a destroyed view.
ZOVTextEdit::~ZOVTextEdit() { followSelection(nullptr); }

// Leaves the old value before joining the new one, so the field depends on at most one selection
// at a time. Null just detaches. A field that follows a selection stops asking for focus, because
// a click must first select its channel.
void ZOVTextEdit::followSelection(UValue* value)
{
    if (selection_)
        selection_->removeDependent(this);
    selection_ = value;
    if (selection_) {
        selection_->addDependent(this);
        setWantsFocus(false);
    }
}

bool ZOVTextEdit::isChannelSelected() const { return selection_ && selection_->getValue() != 0; }

bool ZOVTextEdit::onMouseDown(const UPoint& where)
{
    // The first click on an unselected channel selects it and stops there; a click on a selected
    // one goes on to the text editor.
    if (selection_ && selection_->getValue() == 0) {
        selection_->changeValue(1);
        return true;
    }
    return UTextEdit::onMouseDown(where);
}

void ZOVTextEdit::draw(const URect& area)
{
    if (isEditing()) {
        UTextEdit::draw(area);
        return;
    }
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    // A local copy, so the mode and the disabled colour set below last for this drawing alone.
    UFont font = getEffectiveFont();
    font.setMode(0);
    UValue* value = getValue();
    if (value && !value->isEnabled())
        if (UScheme* scheme = getScheme())
            font.setColor(scheme->getColor(17));
    drawValueText(port, value, bounds, font, getAlignment());
    if (isChannelSelected()) {
        port.setPenColor(12);
        port.frameRect(bounds);
    }
}

void ZOVTextEdit::update(CmObject* sender, int32_t hint)
{
    // Messages from the selection end here, since the base class should react to the text value
    // alone. Once the selection is gone its pointer is nulled, so the destructor will not touch
    // it.
    if (sender && sender == selection_) {
        if (hint == kGone) {
            selection_->removeDependent(this);
            selection_ = nullptr;
        } else if (hint == kChanged) {
            invalidateAll();
        }
        return;
    }
    UTextEdit::update(sender, hint);
}

ZOVChanNameEdit::ZOVChanNameEdit(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style)
    : ZOVTextEdit(frame, value, bitmap, UPoint(0, 0))
{
    // The base constructor has set the plain style, so the caller's bits are added here together
    // with the required ones.
    setStyle(style | kStyle);
    setFrame(frame, false);
    if (getChannelSelection())
        setWantsFocus(false);
    // The tool tip holds the full name, because drawing shortens it to the field's width.
    if (value) {
        CmStr text;
        value->getString(text);
        setToolTip(text.text());
    }
}

void ZOVChanNameEdit::draw(const URect& area)
{
    if (isEditing()) {
        UTextEdit::draw(area);
        return;
    }
    UDrawPort port(this);
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    if (bitmap_) {
        // The bitmap holds two pictures one above the other: a field 20 high takes rows 0 to 20
        // when unselected and 20 to 40 when selected.
        const int32_t top = isChannelSelected() ? h : 0;
        port.drawBitmap(bitmap_, URect(0, top, w, top + h), URect(0, 0, w, h), 0);
    }
    UFont font = getEffectiveFont();
    font.setMode(0);
    UValue* value = getValue();
    if (value && !value->isEnabled())
        if (UScheme* scheme = getScheme())
            font.setColor(scheme->getColor(17));
    // The name is kept to the upper half of the field.
    drawValueText(port, value, URect(0, 0, w, h / 2), font, getAlignment());
}

void ZOVChanNameEdit::update(CmObject* sender, int32_t hint)
{
    // The tool tip is a copy of the text and has to be renewed with it. The message then goes on
    // to the base class, which still has to handle it.
    if (sender && sender == getValue() && hint == kChanged) {
        CmStr text;
        getValue()->getString(text);
        setToolTip(text.text());
    }
    ZOVTextEdit::update(sender, hint);
}

// ---- ZOVChannelNameEdit -------------------------------------------------------------------

ZOVChannelNameEdit::ZOVChannelNameEdit() : ZOVChannelNameEdit(URect(0, 0, 100, 16), nullptr, UPoint(0, 0)) {}

ZOVChannelNameEdit::ZOVChannelNameEdit(const URect& frame, UBitmap* bitmap, const UPoint& offset)
    : ZOVTextEdit(frame, nullptr, bitmap, offset), text_(new UStringValue())
{
    // This field owns its text, unlike the other name fields, which are handed a value. Control
    // and edit cell must both point to the same object.
    setValue(text_);
    getCell().setValue(text_);
    setFrame(frame, false);
}

ZOVChannelNameEdit::~ZOVChannelNameEdit()
{
    // The order matters: editing ends while the text still exists, the control then lets go of it,
    // and the reference is released last.
    getCell().endEdit();
    setValue(nullptr);
    text_->release();
}

void ZOVChannelNameEdit::onFocusGained()
{
    ZOVTextEdit::onFocusGained();
    // Focus opens the editor at once, unless the base class has already started it.
    if (!isEditing())
        getCell().beginEdit(getEffectiveFont(), getAlignment());
}

// ---- ZOVInputControl ---------------------------------------------------------------------

ZOVInputControl::ZOVInputControl(const URect& frame, UBitmap* bitmap, UValue* value, UValue* inputBus, int32_t skinLeft)
    : USwitch(frame, value, bitmap, kMode)
{
    // The menu covers the whole switch and draws from the same bitmap, starting at column
    // skinLeft. It holds the input bus, while the switch keeps its own value.
    menu_ = new ZOVMenuControl(URect(0, 0, frame.getWidth(), frame.getHeight()), inputBus, bitmap, UPoint(skinLeft, 0),
                               ZOVMenuControl::kCentred);
    if (UScheme* scheme = getScheme()) {
        UFont font = scheme->getFont(3);
        font.setColor(UColor(0));
        menu_->setFont(font);
    }
    // A menu that could not be added has no parent to own it, so it is released here; the other
    // methods allow for null.
    if (!addChild(menu_)) {
        menu_->release();
        menu_ = nullptr;
    }
}

bool ZOVInputControl::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    const bool command = controller && (controller->getModifiers() & 4) != 0;
    // Modifier bit 4 opens the menu from anywhere on the switch, otherwise a click must fall in
    // the menu area. The point needs no conversion, because the menu starts at (0, 0) of this
    // view.
    if (menu_ && (command || menuArea_.pointInside(where))) {
        menu_->onMouseDown(where);
        invalidateAll();
        return true;
    }
    return USwitch::onMouseDown(where);
}

void ZOVInputControl::draw(const URect& area)
{
    // The switch is drawn first, so that the input's name comes out on top of it.
    USwitch::draw(area);
    if (menu_)
        menu_->draw(area);
}

// ---- ZOVSoloControl ----------------------------------------------------------------------

ZOVSoloControl::ZOVSoloControl(const URect& frame, UValue* value, UValue* soloDefeat, UBitmap* bitmap)
    : USwitch(frame, value, bitmap, kMode), soloDefeat_(soloDefeat)
{
    if (soloDefeat_)
        soloDefeat_->addDependent(this);
}

ZOVSoloControl::~ZOVSoloControl()
{
    if (soloDefeat_)
        soloDefeat_->removeDependent(this);
}

bool ZOVSoloControl::isLit() const { return soloDefeat_ && soloDefeat_->getValue() != 0; }

void ZOVSoloControl::draw(const URect& area)
{
    // The highlight is set from the solo defeat value just before each drawing, so no separate
    // state has to be kept in step.
    setHiliteBit(isLit());
    USwitch::draw(area);
}

void ZOVSoloControl::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == soloDefeat_) {
        // A vanished solo defeat value leaves the switch unlit, as isLit answers false for null.
        // Any hint from it causes a redraw.
        if (hint == kGone) {
            soloDefeat_->removeDependent(this);
            soloDefeat_ = nullptr;
        }
        invalidateAll();
        return;
    }
    USwitch::update(sender, hint);
}

void registerMixerControlClasses()
{
    // Each class is registered with the record of the class it directly extends; a new control
    // needs its own line here.
    registerClass<ZOVMenuControl>(UControl::classRecord(), &createDefaultInstance<ZOVMenuControl>);
    registerClass<ZOVChannelBusMenuControl>(ZOVMenuControl::classRecord(), &createDefaultInstance<ZOVChannelBusMenuControl>);
    registerClass<ZOVTextEdit>(UTextEdit::classRecord(), &createDefaultInstance<ZOVTextEdit>);
    registerClass<ZOVChanNameEdit>(ZOVTextEdit::classRecord(), &createDefaultInstance<ZOVChanNameEdit>);
    registerClass<ZOVSoloControl>(USwitch::classRecord(), &createDefaultInstance<ZOVSoloControl>);
    registerClass<ZOVChannelNameEdit>(ZOVTextEdit::classRecord(), &createDefaultInstance<ZOVChannelNameEdit>);
    registerClass<ZOVInputControl>(USwitch::classRecord(), &createDefaultInstance<ZOVInputControl>);
}

} // namespace lumetra
