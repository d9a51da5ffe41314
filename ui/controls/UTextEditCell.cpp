/*
 * Runs one in-place text edit for a control. beginEdit loads the value's string into text_ and
 * lays a ULineEditor over the control, the key, click and idle handlers feed that editor, and
 * endEdit removes it and writes a changed text back. Whether editor_ is set decides where text
 * goes: into the editor while an edit is open, otherwise into text_ and the value. control_ and
 * value_ are uncounted pointers, so whoever attached them must replace them before they die. The
 * first-click flag is shared by all cells and ties the mouse-down that opens an edit to the click
 * handling after it.
 */
#include "ui/controls/UTextEditCell.h"

#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

bool gFirstClick = false;

int32_t nowMs() { return UController::getMilliseconds(); }

// The platform's edit alignment of a text display's.
int32_t editAlignment(uint8_t alignment)
{
    // Left is tested first, so an alignment of 0x03 comes out left; with neither bit set the text
    // is centred.
    if (alignment & UTextDisplay::kAlignLeft)
        return ULineEditor::kAlignLeft;
    if (alignment & UTextDisplay::kAlignRight)
        return ULineEditor::kAlignRight;
    return ULineEditor::kAlignCentre;
}

} // namespace

bool UTextEditCell::isFirstClick() { return gFirstClick; }
void UTextEditCell::setFirstClick(bool on) { gFirstClick = on; }

UTextEditCell::UTextEditCell() = default;

UTextEditCell::~UTextEditCell()
{
    // endEdit still calls into control_ and value_, so both must be alive here or already replaced
    // by null.
    if (editor_)
        endEdit();
}

bool UTextEditCell::attach(UView* control, UValue* value)
{
    control_ = control;
    setValue(value);
    return true;
}

void UTextEditCell::setValue(UValue* value)
{
    // A null value leaves the old text_ in place. An open editor is not touched either: it keeps
    // what was typed, and refresh is the call that reloads it.
    value_ = value;
    if (value_)
        value_->getString(text_);
}

void UTextEditCell::beginEdit(const UFont& font, uint8_t alignment)
{
    // kEnding keeps the callbacks made by endEdit from opening a new edit halfway through the
    // close, and the editor_ test keeps a second call from throwing away typed text.
    if (!value_ || !value_->isEnabled() || (flags_ & kEnding) || !control_ || !control_->getWindow() || editor_)
        return;
    // Reloaded here because endEdit compares against text_ to decide whether anything was changed.
    value_->getString(text_);
    // The box in the control's local coordinates; windowRect_ is the same in the window's.
    URect r(0, 0, control_->getWidth(), control_->getHeight());
    if (control_->isA("UTextDisplay") && (alignment & UTextDisplay::kAlignLeft) &&
        (static_cast<UTextDisplay*>(control_)->getStyle() & UTextDisplay::kFramed))
        r.left += 3;
    URect sample;
    measureText(font, kSampleText, sample);
    const int32_t h = sample.getHeight();
    // The height comes from the fixed sample, so an empty text gets a full line too. In a control
    // 20 high with a sample 14 high the box is moved down by 3 and runs from 3 to 17.
    r.offset(0, (r.getHeight() - h) / 2);
    r.bottom = r.top + h;
    int32_t ascent = 0;
    {
        // The block closes this port before redrawRecord below opens another one on the same
        // control.
        UDrawPort port(control_);
        port.setFont(font);
        port.prepareText();
        if (port.getFont().size != 12)
            r.offset(0, 1);
        int32_t metrics[4];
        port.getFontMetrics(metrics);
        ascent = metrics[1];
    }
    editor_ = std::make_unique<ULineEditor>();
    editor_->setFont(font);
    editor_->setMasked(isMasked());
    editor_->setAscent(ascent);
    editor_->setBox(r);
    editor_->setAlignment(editAlignment(alignment));
    editor_->setText(text_.text());
    editor_->activate(true, nowMs());
    UPoint origin(0, 0);
    // Mapping the local origin gives the shift between the two coordinate systems: if it lands at
    // 100, 40, a box starting at 3, 3 is kept as 103, 43. The editor itself stays in local
    // coordinates.
    control_->localToWindow(origin);
    windowRect_ = r;
    windowRect_.offset(origin);
    redrawRecord();
    UController* controller = UController::getController();
    if (controller)
        controller->addIdleReceiver(this);
    if (UController::getEventRecord().what == ui::mouseDown)
        gFirstClick = true;
    if (controller)
        controller->setEditView(control_);
    setSelection(0, ULineEditor::kToEnd);
}

void UTextEditCell::endEdit()
{
    if (!editor_)
        return;
    // Set before the first call out of the cell and cleared as the last step, so beginEdit refuses
    // to run for the whole close.
    flags_ |= kEnding;
    UWindow* window = control_ ? control_->getWindow() : nullptr;
    UController* controller = UController::getController();
    if (controller)
        controller->removeIdleReceiver(this);
    // The text and the box must be copied out while the editor exists; the commit and the
    // invalidation below need them after it is gone.
    const CmStr newText(editor_->getText().c_str());
    const URect kept = editor_->getBox();
    editor_->activate(false, nowMs());
    // This has to come before the commit: with editor_ still set, setText would put the text back
    // into the editor and the value would never get it.
    editor_.reset();
    if (window)
        control_->invalidate(kept);
    if (controller)
        controller->setEditView(nullptr);
    // A disabled value drops the typed text and text_ stays as it was, which is what cancel relies
    // on.
    if (value_ && value_->isEnabled()) {
        // An unchanged text is not written again. If a modifier key is down, though, the value's
        // owner is still told of a change.
        if (newText.compare(text_) != 0)
            setText(newText.text());
        else if (value_->getOwner() && controller && controller->getModifiers() != 0)
            value_->getOwner()->update(value_, UValue::kHintChanged);
    }
    // The control hears of the close in every case, also when nothing was written.
    if (control_)
        control_->changed(UValue::kHintChanged);
    flags_ &= ~kEnding;
}

void UTextEditCell::setText(const char* text)
{
    // During an edit only the editor changes. text_ keeps the old string, so endEdit sees the
    // difference and commits it.
    if (editor_) {
        editor_->setText(text ? text : "");
        redrawRecord();
        return;
    }
    // Without an enabled value the text is kept exactly as given; otherwise it is replaced below
    // by what the value reads back.
    text_ = text ? text : "";
    if (value_ && value_->isEnabled()) {
        value_->setString(text_.text());
        value_->getString(text_);
    }
}

void UTextEditCell::getText(CmStr& text) const
{
    if (editor_)
        text = editor_->getText().c_str();
    else
        text = text_;
}

void UTextEditCell::setSelection(int32_t first, int32_t end)
{
    if (!editor_)
        return;
    editor_->setSelection(first, end);
    redrawRecord();
}

void UTextEditCell::redrawRecord()
{
    // Draws at once instead of waiting for an update, so a control that is not shown must be left
    // out here.
    if (!editor_ || !control_ || !control_->isShown())
        return;
    UDrawPort port(control_);
    editor_->draw(port);
}

bool UTextEditCell::draw()
{
    if (!editor_)
        return false;
    redrawRecord();
    return true;
}

bool UTextEditCell::refresh()
{
    // Text typed but not yet committed is lost: the value's string replaces it in the open editor
    // and is selected.
    if (value_)
        value_->getString(text_);
    if (!editor_)
        return false;
    editor_->setText(text_.text());
    editor_->setSelection(0, ULineEditor::kLegacyEnd);
    redrawRecord();
    return true;
}

void UTextEditCell::focusAdvance()
{
    UWindow* window = control_ ? control_->getWindow() : nullptr;
    if (!window)
        return;
    UController* controller = UController::getController();
    // In a dialog the focus moves on to another field. Elsewhere, or with kNoAdvance set, it goes
    // to the nearest ancestor that can take it, and if there is none the window is left without a
    // focus view.
    if ((window->isA("UModalDialog") || window->isA("UDialog")) && !(flags_ & kNoAdvance)) {
        UView* control = control_;
        // The control is used again after moveFocus, which runs other views' focus code, so it is
        // held until then. Its wish for the focus is off meanwhile, so that the move does not pick
        // it again.
        control->retain();
        control->setWantsFocus(false);
        if (controller)
            controller->moveFocus(true, false);
        control->setWantsFocus(true);
        control->release();
        return;
    }
    UView* ancestor = control_->getParent();
    while (ancestor && !ancestor->canTakeFocus())
        ancestor = ancestor->getParent();
    if (ancestor && controller) {
        controller->setFocusView(ancestor);
        return;
    }
    if (controller)
        controller->suspendFocus();
    window->setFocusView(nullptr);
}

void UTextEditCell::cancel()
{
    UView* control = control_;
    UValue* value = value_;
    if (value && control) {
        // The edit closes unheard: a disabled value takes no text, a muted one tells no
        // dependent. Both states go back as they were found.
        control->retain();
        const bool wasEnabled = value->isEnabled();
        // kMuted is the reverse of notifying: a clear bit is remembered as true.
        const bool wasNotifying = (value->getFlags() & UValue::kMuted) == 0;
        value->setNotifying(false);
        value->setEnabled(false);
        control->onFocusLost();
        // Runs while the value is still disabled, so a further loss of focus caused by the move
        // cannot write the text either.
        focusAdvance();
        value->setEnabled(wasEnabled);
        value->setNotifying(wasNotifying);
        control->release();
        return;
    }
    // Without a value there is nothing to protect, as endEdit writes only into a value.
    // focusAdvance copes with a null control.
    if (control)
        control->onFocusLost();
    focusAdvance();
}

void UTextEditCell::copySelection()
{
    // All tests come before clearScrap, so a copy with nothing selected leaves the clipboard as it
    // was.
    if (!editor_ || !editor_->hasSelection() || isMasked() || !ui::WindowServer::hasInstance())
        return;
    ui::WindowServer& server = ui::WindowServer::instance();
    server.clearScrap();
    server.putScrapText(editor_->getSelectedText());
}

bool UTextEditCell::paste()
{
    if (!editor_ || !ui::WindowServer::hasInstance())
        return false;
    const std::optional<std::string> text = ui::WindowServer::instance().scrapText();
    // A paste that would pass the bound is refused whole rather than cut.
    if (!text || !editor_->insert(*text))
        return false;
    redrawRecord();
    return true;
}

bool UTextEditCell::handleKey(const UKeyCode& key)
{
    switch (key.virtualKey) {
    case UKeyCode::kTab:
    case UKeyCode::kPageUp:
    case UKeyCode::kPageDown: return false;
    case UKeyCode::kReturn:
    case UKeyCode::kEnter: {
        // Held in a local and retained, because closing the edit and moving the focus call out to
        // other code, and the control is asked for its window only afterwards.
        UView* control = control_;
        if (!control)
            return true;
        control->retain();
        control->onFocusLost();
        focusAdvance();
        UWindow* window = control->getWindow();
        if (window && window->isA("UModalDialog") && (window->getStyle() & 0x80000000u)) {
            UKeyCode copy = key;
            window->onKeyDown(copy);
        }
        control->release();
        return true;
    }
    case UKeyCode::kEscape: {
        // In a dialog that asks for it, Esc cancels the edit and then the dialog.
        UView* control = control_;
        UWindow* window = control ? control->getWindow() : nullptr;
        // Decided, and the window retained, before cancel runs, since the control may no longer
        // lead to its window afterwards.
        const bool toDialog = window && window->isA("UModalDialog") && (window->getStyle() & 0x80000000u);
        if (toDialog)
            window->retain();
        cancel();
        if (toDialog) {
            UKeyCode copy = key;
            window->onKeyDown(copy);
            window->release();
        }
        return true;
    }
    case UKeyCode::kUp:
    case UKeyCode::kDown:
        // A text steps nowhere: the key goes on (to a table's cell navigation, say),
        // although a text value carries the on/off type.
        if (!value_ || !(value_->getType() & 0x3) || value_->isA("UStringValue"))
            return false;
        if (key.virtualKey == UKeyCode::kUp)
            value_->increment();
        else
            value_->decrement();
        return true;
    default: break;
    }
    if (!editor_)
        return false;
    UController* controller = UController::getController();
    // The controller's current modifiers win over those stored in the key, which serve only when
    // there is no controller.
    const uint32_t m = controller ? controller->getModifiers() : key.modifiers;
    if (m & UKeyCode::kCommand) {
        switch (key.character) {
        case 'A':
        case 'a': setSelection(0, ULineEditor::kLegacyAllEnd); return true;
        case 'C':
        case 'c': copySelection(); return true;
        case 'V':
        case 'v': paste(); return true;
        case 'X':
        case 'x':
            if (isMasked())
                return true; // a cut that could not keep the text would only lose it
            // The copy must come first, as deleteSelection removes the text it reads.
            copySelection();
            if (editor_->deleteSelection())
                redrawRecord();
            return true;
        default: return false;
        }
    }
    if (m & (UKeyCode::kOption | UKeyCode::kControl))
        return false;
    // A modifier key pressed alone is consumed here, so it never reaches the editor as typing.
    if (key.virtualKey == UKeyCode::kShiftKey || key.virtualKey == UKeyCode::kCommandKey ||
        key.virtualKey == UKeyCode::kOptionKey)
        return true;
    // The character the platform event typed (Shift applied), not the key's own.
    const ui::EventRecord& event = UController::getEventRecord();
    const bool isKeyEvent = event.what == ui::keyDown || event.what == ui::autoKey;
    // When the current event is not a key event, the key's own character is used, cut to one byte.
    const uint8_t typed = isKeyEvent ? ui::charCodeOf(event) : uint8_t(key.character);
    if (editor_->key(typed, key.virtualKey, (m & UKeyCode::kShift) != 0))
        redrawRecord();
    return true;
}

bool UTextEditCell::handleClick(const UPoint& where)
{
    UController* controller = UController::getController();
    if (!control_)
        return false;
    // The click that brings the focus does nothing else. The flag is cleared at once because this
    // call has already used up that click; the next one places the caret.
    if (!control_->isFocus() && !editor_) {
        if (controller)
            controller->setFocusView(control_);
        gFirstClick = false;
        return true;
    }
    // Still set when the edit was opened by a mouse-down outside this method: that click is
    // swallowed once.
    if (gFirstClick) {
        gFirstClick = false;
        return true;
    }
    if (!editor_)
        return false;
    const bool extend = controller && (controller->getModifiers() & UKeyCode::kShift);
    const bool twice = controller && controller->isDoubleClick();
    editor_->click(where.x, extend, twice);
    redrawRecord();
    // The drag selection follows the mouse until the button goes up.
    while (controller && editor_ && controller->getMouseButtons() != 0) {
        UPoint at;
        control_->getMousePosition(at);
        const int32_t before = editor_->getCaret();
        editor_->drag(at.x);
        // Drawing only when the caret has moved keeps a resting mouse from redrawing without end.
        if (editor_->getCaret() != before)
            redrawRecord();
        controller->processUpdates();
    }
    return true;
}

bool UTextEditCell::idle()
{
    if (editor_ && control_ && control_->isFocus() && editor_->idle(nowMs()))
        redrawRecord();
    return true;
}

bool UTextEditCell::handleMessage(FMessage* message)
{
    if (message && message->isID(UController::kIdleMessage))
        idle();
    return false;
}

void registerTextEditCellClasses()
{
    registerClass<UTextEditCell>(FShared::classRecord(), &createDefaultInstance<UTextEditCell>);
}

} // namespace lumetra
