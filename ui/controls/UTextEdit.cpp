/*
 * Makes the text display editable by handing keys, clicks, idle time and text access to cell_,
 * which edits in place inside the text box. Gaining focus opens the edit; losing it, moving,
 * detaching or destruction closes it. The cell keeps its own pointer to the control's value, so
 * wherever that value can change, cell_.setValue has to follow. Two variants build on this: one
 * records a key press as text, the other shows mask characters.
 */
#include "ui/controls/UTextEdit.h"

#include <cctype>
#include <string>

#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"

namespace lumetra {

UTextEdit::UTextEdit() { cell_.attach(this, getValue()); }

UTextEdit::UTextEdit(const URect& frame, uint32_t style, const char* text, const char* name, int32_t inset)
    : UTextDisplay(frame, style, nullptr, name, inset)
{
    // The display made a string value of its own; it takes the text.
    getValue()->setString(text ? text : "");
    setUp(style);
}

UTextEdit::UTextEdit(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset)
    : UTextDisplay(frame, style, value, name, inset)
{
    setUp(style);
}

// Shared by the value and text constructors, after the base has settled which value the control
// holds. A double-click field does not ask for focus, and sizing to the label is left out for a
// fixed frame.
void UTextEdit::setUp(uint32_t style)
{
    setWantsFocus(!(style & kDoubleClickEdit));
    cell_.attach(this, getValue());
    if (!(style & kFixedFrame))
        sizeToChildren(0, 0);
}

UTextEdit::~UTextEdit() { cell_.endEdit(); }

// Goes past UTextDisplay to UControl, so "Wheel" is not refused here as it is in a plain display.
bool UTextEdit::handleMessage(FMessage* message) { return UControl::handleMessage(message); }

void UTextEdit::update(CmObject* sender, int32_t hint)
{
    // Worked out before the base call, which may replace the value and make the comparison fail.
    const bool dying = sender && sender == getValue() && hint == UValue::kHintDestroyed;
    if (dying && cell_.isEditing()) {
        // The open edit closes without a value to write into.
        cell_.setValue(nullptr);
        cell_.endEdit();
    }
    UTextDisplay::update(sender, hint);
    // The cell then follows whatever value the base has left in the control.
    if (dying)
        cell_.setValue(getValue());
}

void UTextEdit::draw(const URect& area)
{
    if (!cell_.isEditing()) {
        UTextDisplay::draw(area);
        return;
    }
    // The text box keeps its own brush around the editing line.
    {
        UDrawPort port(this);
        URect all;
        getLocalRect(all);
        port.setBrush(getEffectiveBrush());
        port.fillRect(all);
    }
    // The block above ends the fill's draw port before the cell starts to draw.
    cell_.draw();
}

bool UTextEdit::update(const URect& area)
{
    // While the cell reports that it refreshed itself, the display's direct repaint is skipped, as
    // it would paint over the edit.
    if (cell_.refresh())
        return true;
    return UTextDisplay::update(area);
}

bool UTextEdit::onMouseDown(const UPoint& where)
{
    if (style_ & kDoubleClickEdit) {
        UController* controller = UController::getController();
        // A single click is reported as not handled in a double-click field.
        if (!controller || !controller->isDoubleClick())
            return false;
    }
    return cell_.handleClick(where);
}

bool UTextEdit::onKeyDown(const UKeyCode& key)
{
    const UKeyCode copy = key;
    return cell_.handleKey(copy);
}

bool UTextEdit::onKeyUp(const UKeyCode&) { return true; }

void UTextEdit::onFocusGained()
{
    // Set before the edit opens, so that kReturnStays applies from the first key. Font and
    // alignment are those in force at this moment.
    cell_.setNoAdvance(style_ & kReturnStays);
    cell_.beginEdit(getEffectiveFont(), getAlignment());
}

void UTextEdit::onFocusLost() { cell_.endEdit(); }

bool UTextEdit::onIdle() { return cell_.idle(); }

void UTextEdit::onMoved()
{
    cell_.endEdit();
    UTextDisplay::onMoved();
}

void UTextEdit::onDetached(UView* parent)
{
    if (cell_.isEditing())
        onFocusLost();
    UTextDisplay::onDetached(parent);
}

void UTextEdit::onAttached(UView* parent)
{
    cell_.setValue(getValue());
    UTextDisplay::onAttached(parent);
}

void UTextEdit::setValue(UValue* value)
{
    // The control's value first: a null value becomes the control's own.
    UTextDisplay::setValue(value);
    cell_.setValue(getValue());
}

// Repeats the focus rule of setUp but does not resize, redraw or recompute the text box.
void UTextEdit::setStyle(uint32_t style)
{
    style_ = style;
    setWantsFocus(!(style & kDoubleClickEdit));
}

// The same rule for disabled values as in the display, but the text comes from the cell, not
// straight from the value.
void UTextEdit::getText(CmStr& text) const
{
    if (!valueEnabled() && !(style_ & kShowDisabled)) {
        text = "";
        return;
    }
    cell_.getText(text);
}

// Has no valueEnabled check of its own, unlike the display's version.
void UTextEdit::setText(const char* text) { cell_.setText(text); }

// --- UKeyCodeEdit -------------------------------------------------------------------------

namespace {

struct PassThrough {
    uint8_t virtualKey;
    uint8_t modifiers;
};

// Keys that keep their usual meaning in a key-code field; the modifiers must match exactly.
constexpr PassThrough kPassThrough[] = {
    {UKeyCode::kTab, 0},          {UKeyCode::kTab, UKeyCode::kShift}, {UKeyCode::kPageUp, 0},
    {UKeyCode::kPageDown, 0},     {UKeyCode::kF1, 0},                 {UKeyCode::kShiftKey, 0},
    {UKeyCode::kCommandKey, 0},   {UKeyCode::kOptionKey, 0},
};

} // namespace

UKeyCodeEdit::~UKeyCodeEdit() = default;

// Turns the key press itself into the field's text instead of typing it. Outside an edit, and for
// the keys in kPassThrough, it returns false: Shift-Tab is let through, while Tab with another
// modifier is recorded.
bool UKeyCodeEdit::onKeyDown(const UKeyCode& key)
{
    if (!getCell().isEditing())
        return false;
    // A key without a virtual code cannot match the table and is recorded directly.
    if (key.virtualKey != 0)
        for (const PassThrough& entry : kPassThrough)
            if (entry.virtualKey == key.virtualKey && entry.modifiers == key.modifiers)
                return false;
    keyCode_ = key;
    // std::islower is undefined for negative values, which a signed character can hold.
    const auto c = static_cast<unsigned char>(key.character);
    // Letters are stored in upper case, so "a" and "A" give the same character in keyCode_.
    if (std::islower(c))
        keyCode_.character = int8_t(std::toupper(c));
    const std::string text = keyCode_.getText(true);
    setText(text.c_str());
    changed(UValue::kHintChanged);
    return true;
}

UHiddenTextEdit::UHiddenTextEdit() { getCell().setMasked(true); }

UHiddenTextEdit::UHiddenTextEdit(const URect& frame, uint32_t style, const char* text, const char* name,
                                 int32_t inset)
    : UTextEdit(frame, style, text, name, inset)
{
    getCell().setMasked(true);
}

UHiddenTextEdit::~UHiddenTextEdit()
{
    // The secret does not outlive its field.
    if (isEditing())
        getCell().setText("");
    setText("");
}

// Gives drawText one mask character per character of the real text, so "abc" shows as three and
// shortening measures the mask, not the text.
void UHiddenTextEdit::getShownText(CmStr& text) const
{
    CmStr real;
    getText(real);
    text.assign(char(ULineEditor::kMaskCharacter), real.length());
}

void registerTextEditClasses()
{
    registerClass<UTextEdit>(UTextDisplay::classRecord(), &createDefaultInstance<UTextEdit>);
    registerClass<UKeyCodeEdit>(UTextEdit::classRecord(), &createDefaultInstance<UKeyCodeEdit>);
    registerClass<UHiddenTextEdit>(UTextEdit::classRecord(), &createDefaultInstance<UHiddenTextEdit>);
}

} // namespace lumetra
