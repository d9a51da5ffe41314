/*
 * Shows a time value as text and lets the user edit it either segment by segment (hours, minutes,
 * bars and so on) or as free text in an edit cell. Gaining focus picks one of the two ways:
 * segment mode works on the buffer editText_, free text on cell_, and losing focus ends either.
 * Typed digits stay in the buffer until focus loss or the end of a click hands them to the value,
 * while steps by arrow key, wheel or mouse go to the value at once. The selected segment and the
 * open Add/Subtract dialog are shared by all fields of the program.
 */
#include "editors/eventframework/TTimeControl.h"

#include <typeinfo>

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UControlModes.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UTextEditCell.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

// One index for all fields, so it may come from a layout with more segments than the present one.
// Code that indexes with it clamps it first, and onFocusGained sets it back to 0.
int32_t gSelectedSegment = 0;
// Set only while openAddSubtractDialog runs its modal loop. It prevents a second dialog and lets
// keys in the dialog's own field, which is a TTimeControl too, find the window to close.
UModalDialog* gOpenDialog = nullptr;

UTranslatedString gAddTitle{"Add"};
UTranslatedString gSubtractTitle{"Subtract"};

constexpr int32_t kPrimary = 1;
constexpr int32_t kSecondary = 4;
constexpr int32_t kDialogLeftShift = 3;
constexpr int32_t kDialogRaise = 25;

// A range test: it holds as long as the timecode domain ids stay contiguous between these two.
bool isTimecode(int32_t id) { return id >= kDomain24fps && id <= kDomain30dfps; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A time of the value's domain in seconds worth of the domain's units.
double dayIn(const TTimeDomain& domain)
{
    return domain.convertTime(TTime(gSecondsDomain, TTimeValue::kOneDaySeconds));
}

// Outside bars and beats, a value that shows the display offset has it taken off; a time
// the offset took below zero is on the day before, except in samples.
double withoutDisplayOffset(double shown, const TTimeValue& value, const TTimeDomain& domain)
{
    // Worked example in seconds: with an offset of 3600, a shown 1800 gives -1800, and adding the
    // day's 86400 gives 84600, half past eleven at night.
    if (domain.isMusical() || value.hasNoOffset())
        return shown;
    double time = shown - domain.convertTime(gTransport().getTimeOffset());
    if (time < 0.0 && domain.getId() != kDomainSamples)
        time += dayIn(domain);
    return time;
}

UController* controller() { return UController::getController(); }

int32_t mouseButtons()
{
    // Without a controller no button counts as held, so loops that wait for the release end at
    // once.
    UController* c = controller();
    return c ? c->getMouseButtons() : 0;
}

} // namespace

// --- Segments ----------------------------------------------------------------------------

int32_t TTimeControl::Segments::start(int32_t index, bool negative) const
{
    // Character position of a segment in the shown text: the widths before it plus one separator
    // for each, and one more for a leading minus. With widths 2, 2, 2, segment 2 starts at 6, or
    // at 7 in a negative time. An index past the count stops at the count.
    int32_t at = negative ? 1 : 0;
    for (int32_t j = 0; j < index && j < count; ++j)
        at += widths[j] + 1;
    return at;
}

TTimeControl::Segments TTimeControl::segmentsOf(const TTimeDomain& domain)
{
    const TTimeDomainInfo& info = domain.getInfo();
    Segments out;
    out.count = std::clamp(info.fieldCount, 1, 5);
    // With subframes switched off, the value's timecode text lacks its last field, so the layout
    // must drop it too or positions would point past the text.
    if (isTimecode(domain.getId()) && !(TTimeValue::getShowSubframes() & kShowSubframes))
        out.count -= 1;
    for (int32_t i = 0; i < out.count; ++i) {
        out.widths[i] = info.widths[i];
        // The last shown segment gets no separator, even when the domain has one there before a
        // hidden subframe field; segmentAt takes the zero to mean that nothing follows.
        out.separators[i] = i + 1 < out.count ? info.separators[i] : '\0';
    }
    return out;
}

TTimeControl::Segments TTimeControl::segments() const
{
    TTimeValue* value = getTimeValue();
    // An unbound field still has a layout, that of seconds, so callers needn't handle a missing
    // one.
    return segmentsOf(value ? value->getDomain() : gSecondsDomain);
}

// --- Construction ------------------------------------------------------------------------

TTimeControl::TTimeControl() : TTimeControl(URect(0, 0, 100, 16), 0, nullptr, nullptr, 0) {}

TTimeControl::TTimeControl(const URect& frame, uint32_t style, TTimeValue* value, const char* name, int32_t inset)
    : UTextDisplay(frame, style, value ? static_cast<UValue*>(value) : new TTimeValue(), name, inset)
{
    // Only the value made here is released; a reference held by the caller on a value passed in
    // stays the caller's own.
    if (!value)
        getValue()->release(); // the field holds the only reference
    setAlignment(kAlignLeft);
    setWantsFocus(true);
    setFlag(kContextClicks, true);
}

// The copy is bound to the same value object as its source. An open edit cell isn't taken over:
// each field releases its own cell, so a shared pointer would be released twice.
TTimeControl::TTimeControl(const TTimeControl& other)
    : UTextDisplay(other.getFrame(), other.style_, other.getValue(), other.getName().text(), other.inset_),
      editText_(other.editText_), digitsTyped_(other.digitsTyped_), segmentMode_(other.segmentMode_),
      firstSegmentPicked_(other.firstSegmentPicked_)
{
    font_ = other.font_;
    brush_ = other.brush_;
    alignment_ = other.alignment_;
    ownFlags_ = other.ownFlags_;
    unit_ = other.unit_;
    setToolTip(other.getToolTip().text());
    setWantsFocus(true);
    setFlag(kContextClicks, true);
}

CmObject* TTimeControl::clone() const
{
    // The exact type is compared so that a subclass without its own clone() yields null instead of
    // a copy cut down to this class.
    return typeid(*this) == typeid(TTimeControl) ? new TTimeControl(*this) : nullptr;
}

TTimeControl::~TTimeControl()
{
    if (cell_) {
        // The edit is ended explicitly, because releasing needn't destroy the cell: callCell may
        // hold another reference.
        cell_->endEdit();
        cell_->release();
        cell_ = nullptr;
    }
}

TTimeValue* TTimeControl::getTimeValue() const { return dynamic_cast<TTimeValue*>(getValue()); }

bool TTimeControl::valueEnabled() const { return getValue() && getValue()->isEnabled(); }

int32_t TTimeControl::getSelectedSegment() { return gSelectedSegment; }

UModalDialog* TTimeControl::getOpenDialog() { return gOpenDialog; }

void TTimeControl::setValue(UValue* value)
{
    if (value && !dynamic_cast<TTimeValue*>(value))
        return; // the bound value is always a time value
    // cell_ is cleared before the cell is called, so anything that comes back into this field
    // meanwhile finds no edit to end or release a second time.
    if (cell_ && !value) { // unbound: the edit ends without a word to the old value
        UTextEditCell* cell = cell_;
        cell_ = nullptr;
        cell->setValue(nullptr);
        cell->release();
    } else if (cell_) {
        cell_->setValue(value);
    }
    // Segment mode survives a change from one time value to another but not unbinding, since there
    // is then nothing to edit.
    segmentMode_ = segmentMode_ && value;
    UTextDisplay::setValue(value);
}

// --- Text --------------------------------------------------------------------------------

void TTimeControl::getText(CmStr& text) const
{
    // In segment mode the buffer is the text, so typed digits show before the value knows them.
    // stepSegment reads through here as well and therefore steps from what is typed, not from the
    // value's last time.
    if (segmentMode_) {
        text = editText_;
        return;
    }
    TTimeValue* value = getTimeValue();
    if (!value || (!value->isEnabled() && !(style_ & kShowDisabled))) {
        text = "";
        return;
    }
    value->getText(text);
}

void TTimeControl::setText(const char* text)
{
    // A disabled value takes no text. Escape builds on the same test to throw typed digits away.
    if (valueEnabled())
        getValue()->setString(text);
}

void TTimeControl::refreshEditText()
{
    if (TTimeValue* value = getTimeValue())
        value->getText(editText_);
}

// Left edge of the text inside the field. For a width of 100 and a text of 60, right alignment
// gives 38 (37 for the highlight), centring gives 20, and left alignment gives 3 with a frame or 0
// without.
int32_t TTimeControl::textOffset(int32_t textWidth, bool highlight) const
{
    const int32_t width = getWidth();
    switch (alignment_ & 0x03) {
    case kAlignRight: return width - textWidth - (highlight ? 3 : 2);
    case kAlignLeft: return isFramed() ? 3 : 0;
    default: return (width - textWidth) / 2;
    }
}

int32_t TTimeControl::segmentAt(const UPoint& where) const
{
    // Measures a row of zeros in the segment layout instead of the shown text, so the result
    // doesn't depend on the digits. A separator belongs to the segment on its left; a point before
    // the text gives the first segment, one after it the last.
    const Segments layout = segments();
    const UFont font = getEffectiveFont();
    std::string templateText;
    for (int32_t i = 0; i < layout.count; ++i) {
        templateText.append(layout.widths[i], '0');
        if (layout.separators[i])
            templateText += layout.separators[i];
    }
    const int32_t offset = textOffset(measureTextWidth(font, templateText.c_str()), false);
    std::string upTo;
    for (int32_t i = 0; i < layout.count; ++i) {
        upTo.append(layout.widths[i], '0');
        if (layout.separators[i])
            upTo += layout.separators[i];
        if (where.x < offset + measureTextWidth(font, upTo.c_str()))
            return i;
    }
    return layout.count - 1;
}

// --- Drawing -----------------------------------------------------------------------------

URect TTimeControl::highlightRect() const
{
    const Segments layout = segments();
    const int32_t index = std::clamp(gSelectedSegment, 0, layout.count - 1);
    const std::string text(editText_.text(), size_t(editText_.length()));
    const bool negative = !text.empty() && text[0] == '-';
    // Both ends are limited to the text's length, so an empty or shorter text gives an empty
    // rectangle rather than a position out of range. For "12:34:56" and segment 1 they are 3 and
    // 5, which covers "34".
    const int32_t first = std::min<int32_t>(layout.start(index, negative), int32_t(text.size()));
    const int32_t last = std::min<int32_t>(first + layout.widths[index], int32_t(text.size()));
    const UFont font = getEffectiveFont();
    const int32_t offset = textOffset(measureTextWidth(font, text.c_str()), true);
    const int32_t left = offset + measureTextWidth(font, text.substr(0, size_t(first)).c_str());
    const int32_t right = offset + measureTextWidth(font, text.substr(0, size_t(last)).c_str());
    return URect(left, 0, right, getHeight());
}

void TTimeControl::showHighlight()
{
    // The highlight is painted by inverting pixels, so painting it twice would erase it.
    // highlightShown_ keeps showing and hiding strictly in turn.
    if (highlightShown_ || !segmentMode_ || !isShown())
        return;
    // The rectangle is stored because hideHighlight must invert exactly these pixels again, even
    // if the text, the font or the selection has changed by then.
    highlight_ = highlightRect();
    highlightShown_ = true;
    if (highlight_.isEmpty())
        return;
    UDrawPort port(this);
    port.invertRect(highlight_);
}

void TTimeControl::hideHighlight()
{
    if (!highlightShown_)
        return;
    // The flag falls even when nothing can be painted, so that a later showHighlight starts
    // afresh.
    highlightShown_ = false;
    if (highlight_.isEmpty() || !isShown())
        return;
    UDrawPort port(this);
    port.invertRect(highlight_);
}

void TTimeControl::draw(const URect& area)
{
    UTextDisplay::draw(area);
    highlightShown_ = false; // painted over
    if (cell_ && cell_->isEditing())
        cell_->draw();
    else
        showHighlight();
}

// The text again, the highlight taken off around it and put back.
void TTimeControl::redrawNow()
{
    // Unlike update(const URect&), this leaves editText_ as it is, which is why typing can use it:
    // the digits on screen aren't replaced by the value's text.
    hideHighlight();
    URect all;
    getLocalRect(all);
    UTextDisplay::update(all);
    showHighlight();
}

bool TTimeControl::update(const URect& area)
{
    if (cell_ && cell_->isEditing())
        return cell_->refresh() || UTextDisplay::update(area);
    // The highlight comes off before the text changes beneath it; inverting over newly painted
    // text would leave marks behind.
    hideHighlight();
    // Reads the value's text again, so that a time set elsewhere, by the transport for instance,
    // shows up in a field being edited.
    if (segmentMode_)
        refreshEditText();
    const bool drawn = UTextDisplay::update(area);
    showHighlight();
    return drawn;
}

// --- Segments: selecting, stepping, typing -------------------------------------------------

void TTimeControl::selectSegment(int32_t index)
{
    const Segments layout = segments();
    // Clamping makes stepping left from the first segment or right from the last stay where it is.
    index = std::clamp(index, 0, layout.count - 1);
    hideHighlight();
    // The digit count belongs to one segment. Selecting the same segment again keeps it, so
    // typeIntoSegment can reselect after each digit without starting over.
    if (index != gSelectedSegment)
        digitsTyped_ = 0;
    // Once the selection has left the first segment, Return no longer takes the entry for a bare
    // bar number; coming back doesn't restore that.
    if (index != 0)
        firstSegmentPicked_ = false;
    gSelectedSegment = index;
    showHighlight();
}

void TTimeControl::stepSegment(int32_t segment, int32_t delta, bool notify)
{
    // Adds delta to one segment: reads the shown text into a scratch value, splits it into fields,
    // changes one, joins them, limits the result to the value's range and removes the display
    // offset. A segment out of range is clamped; a delta of zero or a disabled value does nothing.
    TTimeValue* value = getTimeValue();
    if (delta == 0 || !value || !value->isEnabled())
        return;
    const TTimeDomain domain = value->getDomain();
    const Segments layout = segmentsOf(domain);
    segment = std::clamp(segment, 0, layout.count - 1);
    // The shown text read back as it stands, offset and all.
    CmStr text;
    getText(text);
    TTimeValue shown(domain, true);
    // The scratch value must not apply the display offset, because the shown text already contains
    // it and it is taken off once, further down.
    shown.setNoOffset(true);
    shown.setZeroBased(value->isZeroBased());
    shown.setText(text.text());
    TTime time = shown.getTime();
    double result;
    if (layout.count == 1) {
        // A single field is the time itself: 48000 samples and a delta of 1 give 48001.
        result = time.getValue() + delta;
    } else {
        const bool negative = time.getValue() < 0.0;
        TTimeFields fields;
        time.split(fields);
        // The fields of a negative time are magnitudes, so delta changes sign: stepping -5 up by 1
        // makes 5 into 4, and the sign put back gives -4. The sum is formed in 64 bits and then
        // clamped, so a field near the 32-bit limit can't overflow.
        const int64_t field = int64_t(fields.field[segment]) + (negative ? -delta : delta);
        fields.field[segment] = int32_t(std::clamp<int64_t>(field, INT32_MIN, INT32_MAX));
        result = time.join(fields);
        if (negative)
            result = -result;
    }
    result = std::clamp(result, value->getMinRaw(), value->getMaxRaw());
    result = withoutDisplayOffset(result, *value, domain);
    const TTime next(domain, result);
    if (notify)
        value->setTimeAndNotify(next);
    else
        value->setTime(next);
    // In segment mode the buffer must follow the value, or the next step would start from the old
    // text and add nothing new.
    if (!notify || segmentMode_) {
        refreshEditText();
        redrawNow();
    }
}

void TTimeControl::commitText()
{
    TTimeValue* value = getTimeValue();
    // The buffer is emptied when segment mode ends, so a click that ended it commits nothing here.
    if (!value || !value->isEnabled() || editText_.isEmpty())
        return;
    // The value's own parser subtracts the offset, wraps at midnight and limits the time
    // to the value's range; a text it cannot read changes nothing.
    value->setString(editText_.text());
}

void TTimeControl::typeIntoSegment(char digit)
{
    // Changes the buffer only; the value is untouched until a commit. A digit of 0 means Backspace
    // and is distinct from the character '0'.
    const Segments layout = segments();
    const int32_t index = std::clamp(gSelectedSegment, 0, layout.count - 1);
    std::string text(editText_.text(), size_t(editText_.length()));
    const bool negative = !text.empty() && text[0] == '-';
    const size_t first = size_t(layout.start(index, negative));
    const size_t width = layout.widths[index];
    if (width == 0 || first + width > text.size())
        return; // a text of another layout: nothing to type into
    std::string segment = text.substr(first, width);
    if (digit == 0) {
        // The digits move right by one; built in a new string, since GCC 12 warns falsely
        // (-Wrestrict) on "0" + std::string&&.
        std::string shifted(1, '0');
        shifted.append(segment, 0, width - 1);
        segment = std::move(shifted);
        if (digitsTyped_ > 0)
            --digitsTyped_;
    } else {
        // The first digit replaces the segment, later ones push in from the right. In a segment of
        // width 2 showing "12", typing 3 gives "03" and typing 4 then gives "34"; Backspace would
        // turn that into "03".
        segment = digitsTyped_ == 0 ? std::string(width - 1, '0') : segment.substr(1);
        segment += digit;
        ++digitsTyped_;
    }
    text.replace(first, width, segment);
    hideHighlight();
    editText_.assign(text.c_str(), int32_t(text.size()));
    // A full segment passes the selection on. On the last one the clamped selection stays and the
    // count isn't reset, so further digits keep shifting: "34" and a 5 give "45".
    if (digitsTyped_ >= int32_t(width)) {
        selectSegment(index + 1);
    } else {
        selectSegment(index);
    }
    redrawNow();
}

// --- Focus -------------------------------------------------------------------------------

bool TTimeControl::wantsFocus() const
{
    if (!UTextDisplay::wantsFocus())
        return false;
    // A click in the stepping quarters of a one-segment field steps it: the focus would
    // start free text entry under the click.
    UController* c = controller();
    if (!c || segments().count != 1 || getWindow() == nullptr)
        return true;
    UPoint down;
    c->getMouseDownPosition(down);
    globalToLocal(down);
    // The button must still be down: the controller's last press position may be an old one and
    // shouldn't keep out focus that arrives by keyboard.
    return !(containsPoint(down) && zoneOf(down) != 0 && mouseButtons() != 0);
}

void TTimeControl::onFocusGained()
{
    TTimeValue* value = getTimeValue();
    // An existing cell means startFreeText is asking for the focus itself; going on would start
    // segment mode on top of the free text.
    if (!value || !value->isEnabled() || cell_)
        return;
    gSelectedSegment = 0;
    const Segments layout = segments();
    // A trimmed text has no fixed positions to select by, and a single segment gains nothing from
    // selection, so both are edited as free text.
    if (value->isTrimmed() || layout.count < 2) {
        startFreeText();
        return;
    }
    segmentMode_ = true;
    digitsTyped_ = 0;
    int32_t segment = 0;
    UPoint mouse;
    getMousePosition(mouse);
    // The mouse decides the first selection when it is over the field; otherwise the first segment
    // is taken.
    if (containsPoint(mouse))
        segment = segmentAt(mouse);
    refreshEditText();
    selectSegment(segment);
    // Set after selectSegment, which can only clear it.
    firstSegmentPicked_ = segment == 0;
    if (UController* c = controller())
        c->setEditView(this);
    redrawNow();
}

void TTimeControl::onFocusLost()
{
    if (cell_) {
        UTextEditCell* cell = cell_;
        // Cleared before endEdit, so that a nested focus loss finds no cell and can't release it
        // again.
        cell_ = nullptr;
        cell->endEdit();
        cell->release();
        redrawNow();
        return;
    }
    if (!segmentMode_)
        return;
    hideHighlight();
    // Must come before the calls below: a second onFocusLost, set off by clearing the window's
    // focus view, then returns early, and getText delivers the value's own text for the
    // comparison.
    segmentMode_ = false;
    if (UController* c = controller())
        c->setEditView(nullptr);
    if (UWindow* window = getWindow(); window && window->getFocusView() == this)
        window->setFocusView(nullptr);
    if (valueEnabled()) {
        CmStr own;
        getText(own);
        // An untouched text isn't written back, so merely passing through the field doesn't set
        // the value to its rounded display.
        if (std::strcmp(editText_.text(), own.text()) != 0)
            setText(editText_.text());
        editText_ = "";
        changed(UValue::kHintChanged);
    }
    editText_ = "";
    redrawNow();
}

void TTimeControl::giveUpFocus()
{
    // Prefers the way through the window, so that its focus view and this field agree. If the
    // controller doesn't name this field as focused, no such call would come and the clean-up is
    // done directly.
    UController* c = controller();
    UWindow* window = getWindow();
    if (c && window && c->getFocusView() == this)
        window->setFocusView(nullptr); // the controller lets the field go: onFocusLost
    else
        onFocusLost();
}

void TTimeControl::startFreeText()
{
    if (segmentMode_)
        endSegmentMode();
    if (cell_)
        return;
    cell_ = new UTextEditCell();
    // The cell exists before the focus is requested below; onFocusGained recognises the running
    // free text by it.
    cell_->attach(this, getValue());
    cell_->beginEdit(getEffectiveFont(), getAlignment());
    UController* c = controller();
    if (c && c->getFocusView() != this && getWindow())
        c->setFocusView(this);
    redrawNow();
}

void TTimeControl::endSegmentMode()
{
    // Leaves segment mode without writing the buffer to the value, unlike onFocusLost: digits
    // typed but not yet committed are dropped.
    hideHighlight();
    segmentMode_ = false;
    if (UController* c = controller())
        c->setEditView(nullptr);
    editText_ = "";
    redrawNow();
}

void TTimeControl::onDetached(UView* parent)
{
    // Done before the base class detaches the view, while the window can still be reached to clear
    // its focus view.
    if (segmentMode_ || cell_ || (controller() && controller()->getFocusView() == this))
        giveUpFocus();
    UTextDisplay::onDetached(parent);
}

bool TTimeControl::onIdle()
{
    return cell_ ? callCell([](UTextEditCell& cell) { return cell.idle(); }) : UTextDisplay::onIdle();
}

// --- Keys --------------------------------------------------------------------------------

void TTimeControl::copyTime()
{
    TTimeValue* value = getTimeValue();
    if (!value)
        return;
    UClipboard& clipboard = UClipboard::getClipboard();
    clipboard.removeAllItems();
    // A copy, so later edits of the field don't alter what was copied.
    clipboard.addItem(new TTime(value->getTime())); // a plain object: the clipboard owns it
}

bool TTimeControl::pasteTime()
{
    TTimeValue* value = getTimeValue();
    UClipboard& clipboard = UClipboard::getClipboard();
    if (!value || clipboard.getItemCount() == 0)
        return false;
    auto* time = dynamic_cast<TTime*>(clipboard.getItemAs(0, "TTime"));
    if (!time)
        return false;
    value->setTimeAndNotify(*time);
    // Without this the buffer would keep the old text, and losing focus would write it over the
    // pasted time.
    if (segmentMode_) {
        refreshEditText();
        redrawNow();
    }
    return true;
}

bool TTimeControl::closeDialog()
{
    // Tells the caller whether a dialog was open, so Return and Escape inside the dialog's field
    // close it and do nothing else.
    if (!gOpenDialog)
        return false;
    gOpenDialog->close();
    return true;
}

// The cell may end the edit from inside (Return moves the focus, and the focus loss
// releases the cell): it is kept alive until its call returns.
template <typename Call> bool TTimeControl::callCell(Call&& call)
{
    // Callers check cell_ first. The local pointer is needed because cell_ may be null by the time
    // the call returns.
    UTextEditCell* cell = cell_;
    cell->retain();
    const bool answer = call(*cell);
    cell->release();
    return answer;
}

bool TTimeControl::onKeyDown(const UKeyCode& key)
{
    // An open cell receives every key, so the segment keys below apply only without one.
    if (cell_)
        return callCell([&](UTextEditCell& cell) { return cell.handleKey(key); });
    const bool command = (key.modifiers & UKeyCode::kCommand) != 0;
    switch (key.virtualKey) {
    case UKeyCode::kUp: stepSegment(gSelectedSegment, 1, true); return true;
    case UKeyCode::kDown: stepSegment(gSelectedSegment, -1, true); return true;
    case UKeyCode::kLeft: selectSegment(gSelectedSegment - 1); return true;
    case UKeyCode::kRight:
    case UKeyCode::kPadPoint: selectSegment(gSelectedSegment + 1); return true;
    case UKeyCode::kBack:
        if (segmentMode_)
            typeIntoSegment(0);
        return true;
    case UKeyCode::kReturn:
    case UKeyCode::kEnter: {
        if (closeDialog())
            return true;
        TTimeValue* value = getTimeValue();
        // Holds only if the selection hasn't left the first segment since focus was gained. With
        // widths 4, 2, 2, 3, "0012.03.02.120" becomes "0012.01.01.000". It must happen before
        // giveUpFocus, which writes the buffer to the value.
        if (segmentMode_ && firstSegmentPicked_ && gSelectedSegment == 0 && value && value->getDomain().isMusical()) {
            // A bar number and Return: the start of that bar.
            const Segments layout = segments();
            std::string text(editText_.text(), size_t(editText_.length()));
            const bool negative = !text.empty() && text[0] == '-';
            const char* fills[] = {"01", "01", "000"};
            for (int32_t i = 1; i < layout.count && i < 4; ++i) {
                const size_t first = size_t(layout.start(i, negative));
                // A segment is filled only when its width matches the fill text, so the layout of
                // the buffer stays intact.
                if (first + layout.widths[i] <= text.size() && std::strlen(fills[i - 1]) == layout.widths[i])
                    text.replace(first, layout.widths[i], fills[i - 1]);
            }
            editText_.assign(text.c_str(), int32_t(text.size()));
            selectSegment(0);
            redrawNow();
        }
        giveUpFocus();
        return true;
    }
    case UKeyCode::kEscape: {
        if (closeDialog())
            return true;
        UValue* value = getValue();
        const bool enabled = value->isEnabled();
        // While the value is disabled, onFocusLost skips writing the buffer, which cancels the
        // entry. Notification is off around it so that the brief switch isn't reported, and it
        // comes back only after the enabled state is restored.
        value->setNotifying(false);
        value->setEnabled(false);
        giveUpFocus();
        value->setEnabled(enabled);
        value->setNotifying(true);
        return true;
    }
    case kPadPlus:
    case kPadMinus: {
        const bool add = key.virtualKey == kPadPlus;
        if (command)
            stepSegment(gSelectedSegment, add ? 1 : -1, true);
        else
            openAddSubtractDialog(add);
        return true;
    }
    default: break;
    }
    if (key.virtualKey >= UKeyCode::kPad0 && key.virtualKey <= UKeyCode::kPad9) {
        // Relies on the pad digits having consecutive key codes. The key counts as handled even
        // outside segment mode.
        if (segmentMode_)
            typeIntoSegment(char('0' + (key.virtualKey - UKeyCode::kPad0)));
        return true;
    }
    const char c = char(key.character);
    if (command && c == 'c') {
        copyTime();
        return true;
    }
    if (command && c == 'v') {
        pasteTime();
        return true;
    }
    if (!command && (c == 'c' || c == 'v' || c == 'a' || c == 'x'))
        return true; // no text to cut, copy or select in segments
    if (isDigit(c)) {
        if (segmentMode_)
            typeIntoSegment(c);
        return true;
    }
    // Separators act like the Right key, so short entries work: in two-digit segments 1, colon, 2,
    // 3 gives "01" and "23".
    if (c == '.' || c == ',' || c == ':' || c == ';') {
        selectSegment(gSelectedSegment + 1);
        return true;
    }
    return false;
}

bool TTimeControl::onKeyUp(const UKeyCode& key)
{
    return cell_ ? callCell([&](UTextEditCell& cell) { return cell.handleKeyUp(key); }) : true;
}

// --- The Add/Subtract dialog ---------------------------------------------------------------

void TTimeControl::openAddSubtractDialog(bool add)
{
    TTimeValue* value = getTimeValue();
    // One dialog at a time for the whole program; the request is ignored while another is open.
    if (!value || gOpenDialog)
        return;
    UPoint corner(0, 0);
    localToGlobal(corner);
    const int32_t width = getWidth(), height = getHeight();
    // Places the dialog above the field: for a field of 80 by 16 at (100, 200) the frame runs from
    // (97, 159) to (177, 175).
    const URect frame(corner.x - kDialogLeftShift, corner.y - height - kDialogRaise,
                      corner.x - kDialogLeftShift + width, corner.y - kDialogRaise);
    auto* dialog = new UModalDialog(frame, 0, add ? gAddTitle.getText() : gSubtractTitle.getText());
    dialog->setPosition(UPoint(frame.left, frame.top)); // beside the field, not centred
    auto* amount = new TTimeValue(value->getDomain(), true);
    // The amount is a length, not a position, so the display offset must not enter into it.
    amount->setNoOffset(true);
    // Ownership brings the amount's changes to update(CmObject*, int32_t) of this field; the tag
    // says there whether to add or subtract.
    amount->setOwner(this, add ? kAddTag : kSubtractTag);
    auto* field = new TTimeControl(URect(0, 0, width, height), style_, amount, nullptr, inset_);
    field->setFont(getEffectiveFont());
    field->setTextBrush(getEffectiveBrush());
    amount->release(); // the field holds it
    dialog->addChild(field);
    dialog->setFocusView(field);
    UWindow* window = getWindow();
    gOpenDialog = dialog;
    // The modal loop runs other code that may drop this field; the extra reference keeps it valid
    // until the last line.
    retain();
    dialog->runModal();
    gOpenDialog = nullptr;
    // The amount lives only through the field in the dialog, so the link to this object is cut
    // before the dialog is released.
    amount->setOwner(nullptr, 0);
    dialog->release();
    UController* c = controller();
    // Focus returns only if the field is still in the window it was in before the dialog.
    if (window && c && getWindow() == window)
        c->setFocusView(this); // the field's window with the field as its focus view
    release();
}

void TTimeControl::update(CmObject* sender, int32_t hint)
{
    auto* amount = dynamic_cast<TTimeValue*>(sender);
    // Accepts only the dialog's amount: a time value owned by this field that isn't the one it
    // displays. Other senders go to the base class.
    if (amount && gOpenDialog && amount != getValue() && amount->getOwner() == this) {
        TTimeValue* value = getTimeValue();
        if (value) {
            TTime time = value->getTime();
            if (amount->getTag() == kAddTag)
                time.add(amount->getTime());
            else
                time.subtract(amount->getTime());
            value->setTimeAndNotify(time);
        }
        // The first change completes the operation, so one dialog adds or subtracts one amount.
        gOpenDialog->close();
        return;
    }
    UTextDisplay::update(sender, hint);
}

// --- Mouse -------------------------------------------------------------------------------

int32_t TTimeControl::zoneOf(const UPoint& where) const
{
    // The result doubles as a step: 1 in the top quarter, -1 in the bottom quarter, 0 between. At
    // a height of 16 the quarter is 4, so y up to 4 steps up, y from 12 steps down, and 5 to 11 is
    // the middle.
    const int32_t height = getHeight();
    const int32_t q = height / 4;
    if (where.y <= q)
        return 1;
    if (where.y >= height - q)
        return -1;
    return 0;
}

bool TTimeControl::onMouseMove(const UPoint& where)
{
    // The arrow cursors belong to mouse mode 0, where the zones decide the step; in other modes
    // the base class chooses.
    if (UValueBox::getMouseMode() != 0 || !valueEnabled())
        return UTextDisplay::onMouseMove(where);
    UController* c = controller();
    if (!c)
        return true;
    const int32_t zone = zoneOf(where);
    UCursor* cursor = zone > 0 ? UCursor::getCursor(kCursorUp, nullptr)
                    : zone < 0 ? UCursor::getCursor(kCursorDown, nullptr)
                               : UCursor::getThemeCursor(0);
    c->setCursor(cursor, this);
    return true;
}

void TTimeControl::repeatSteps(int32_t segment, int32_t delta, const int32_t* delays, int32_t delayCount)
{
    // Steps once at once, then after each pause until the button is released. The last delay
    // repeats for good: pauses of 300 and 50 give steps at 0, 300, 350, 400 ms. At least two
    // delays are needed, since index starts at 1. The caller must hold a reference, because the
    // loop runs other code.
    UController* c = controller();
    stepSegment(segment, delta, true);
    int32_t next = UController::getMilliseconds() + delays[0];
    int32_t index = 1;
    while (c && mouseButtons() != 0 && c->processUpdates()) {
        if (getRetainCount() <= 1)
            return; // let go by its owner: only this loop holds it
        if (UController::getMilliseconds() - next < 0)
            continue;
        stepSegment(segment, delta, true);
        // Counted from the planned time, not the present one, so a slow update delays a step
        // without stretching the overall rate.
        next += delays[index];
        index = std::min(index + 1, delayCount - 1);
    }
}

void TTimeControl::dragSteps(int32_t segment)
{
    UController* c = controller();
    UPoint last;
    getMousePosition(last);
    int32_t accumulator = 0;
    bool moved = false;
    while (c && mouseButtons() != 0 && c->processUpdates()) {
        if (getRetainCount() <= 1)
            return;
        UPoint now;
        getMousePosition(now);
        if (now.y == last.y)
            continue;
        // Moving up lowers y, so upward motion counts as positive and raises the time.
        accumulator += last.y - now.y;
        last = now;
        // The first movement steps by one however small it is, for an immediate response; its
        // pixels stay in the accumulator.
        if (!moved) {
            moved = true;
            stepSegment(segment, accumulator > 0 ? 1 : -1, true);
            continue;
        }
        const int32_t steps = accumulator / kPixelsPerDragStep;
        if (steps != 0) {
            stepSegment(segment, steps, true);
            // Only whole steps are taken out, so the remainder isn't lost in slow drags. If a step
            // took 4 pixels, 10 pixels would give 2 steps and leave 2.
            accumulator -= steps * kPixelsPerDragStep;
        }
    }
}

bool TTimeControl::onMouseDown(const UPoint& where)
{
    if (cell_)
        return callCell([&](UTextEditCell& cell) { return cell.handleClick(where); });
    TTimeValue* value = getTimeValue();
    if (!value || !value->isEnabled())
        return true;
    UController* c = controller();
    const int32_t zone = zoneOf(where);
    const Segments layout = segments();
    // These cases have no segment to choose or step, so the click goes straight to free text.
    if (value->isTrimmed() || (layout.count == 1 && zone == 0)) {
        startFreeText();
        return true;
    }
    const int32_t mode = UValueBox::getMouseMode();
    const int32_t button = c ? c->getClickButton() : kPrimary;
    // Must precede the selection below, since gaining focus sets the segment anew.
    if (button == kSecondary && mode == 1 && c && c->getFocusView() != this)
        c->setFocusView(this);
    const int32_t segment = segmentAt(where);
    selectSegment(segment);
    if (zone == 0 && c && c->isDoubleClick()) {
        startFreeText();
        return true;
    }
    retain(); // the loops notice when they hold the last reference
    // In this mode the button gives the direction: the secondary one steps up, any other down,
    // wherever in the field the click falls.
    if (mode == 1) {
        repeatSteps(segment, button == kSecondary ? 1 : -1, kModeOneDelays, 3);
    } else if (mode == 2) {
        dragSteps(segment);
    } else if (zone == 0) {
        // A middle click alone only selects; once it becomes a drag, a copy of the time travels
        // and can be dropped on any field that accepts a TTime.
        if (c && c->waitForDrag()) {
            auto* drag = new UDragPack(new TTime(value->getTime()), this, 0);
            URect outline;
            getLocalRect(outline);
            drag->setDragRect(outline);
            drag->track();
            drag->release();
        }
    } else {
        const int32_t delays[] = {kZoneFirstPauseMs, kZoneRepeatMs};
        repeatSteps(segment, zone, delays, 2);
    }
    // A count of 1 means that only the reference taken above is left; the field is then on its way
    // out, so it is neither committed nor redrawn, and release() destroys it.
    const bool alive = getRetainCount() > 1;
    if (alive) {
        commitText();
        redrawNow();
    }
    release();
    return true;
}

bool TTimeControl::handleMessage(FMessage* message)
{
    if (!message || !message->is("Wheel"))
        return false;
    // A disabled field still consumes the wheel message.
    if (!valueEnabled())
        return true;
    UPoint mouse;
    getMousePosition(mouse);
    // The wheel works on the segment under the mouse, with or without focus; in segment mode the
    // selection moves along. The size of the distance doesn't matter: each message is one step.
    const int32_t segment = segmentAt(mouse);
    if (segmentMode_)
        selectSegment(segment);
    stepSegment(segment, message->getInt("Distance") < 0 ? -1 : 1, true);
    return true;
}

// --- Drag and drop -----------------------------------------------------------------------

bool TTimeControl::onDragEnter(const UPoint&, UDragPack* drag)
{
    // Looks at the first item only, as onDrop does, so what is accepted here can be dropped.
    return valueEnabled() && drag && drag->getItemCount() > 0 && drag->getItemAs(0, "TTime") != nullptr;
}

bool TTimeControl::onDrop(const UPoint&, UDragPack* drag)
{
    TTimeValue* value = getTimeValue();
    if (!value || !value->isEnabled() || !drag)
        return false;
    auto* time = dynamic_cast<TTime*>(drag->getItemAs(0, "TTime"));
    if (!time)
        return false;
    value->setTimeAndNotify(*time);
    return true;
}

// --- Registration ------------------------------------------------------------------------

namespace {

UView* makeTimeControl(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    // The skin element's name is the key by which the client supplies the value. If it supplies
    // none, or one of another kind, no field is made.
    auto* value = dynamic_cast<TTimeValue*>(client->getValue(element->getName().text()));
    if (!value)
        return nullptr;
    auto* control = new TTimeControl(getSkinViewRect(element), 0, value, element->title.text(), 0);
    int32_t just = 0;
    // Without an alignment in the skin the constructor's left alignment stays.
    if (element->getControlJust(just))
        control->setAlignment(uint8_t(just));
    return control;
}

} // namespace

void registerTimeControlClasses()
{
    // The default constructor serves creation by class name; such a field starts with a time value
    // of its own.
    registerClass<TTimeControl>(UTextDisplay::classRecord(), &createDefaultInstance<TTimeControl>);
}

void registerTimeControlSkinFactory() { UIWizard::registerControlClass("TimeControl", &makeTimeControl); }

} // namespace lumetra
