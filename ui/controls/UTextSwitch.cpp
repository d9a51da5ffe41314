/*
 * Two switches draw text over the base switch: one shows its name, the other picks one of two
 * texts from its look. For a rename, onMouseDown opens an editor on textValue_ and registers the
 * switch as its dependent. The editor's notification comes in through update, which only posts a
 * message; handleMessage then takes the editor down and copies the text value into the name. Both
 * draw methods put the text on last, so that it lies over the frame.
 */
#include "ui/controls/UTextSwitch.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {
constexpr int32_t kBevelReleased = 4;
constexpr int32_t kBevelPressed = 5;
constexpr int32_t kFontCaption = SchemeFont::kSmallLabelFont; // 2
constexpr int32_t kFontState = SchemeFont::kLargeDataFont;    // 6
constexpr int32_t kBrushDisabledText = SchemeElement::kLabelColorInactive; // 17
constexpr int32_t kAlignLeftFlag = 1;
constexpr int32_t kAlignTopFlag = 16;
} // namespace

// --- UTextSwitch --------------------------------------------------------------------------

UTextSwitch::UTextSwitch(const URect& frame, UBitmap* icon, const char* text, int16_t mode, UValue* value)
    : USwitch(frame, value, icon, mode), textValue_(new UStringValue(text))
{
    USwitch::setName(text);
    setUpFont();
}

UTextSwitch::UTextSwitch(const URect& frame, UBitmap* icon, int16_t mode, UValue* value, UStringValue* textValue)
    : USwitch(frame, value, icon, mode), textValue_(textValue)
{
    // A passed value gains a reference and a null one is replaced by a new value, so the
    // destructor's single release balances both paths.
    if (textValue_)
        textValue_->retain();
    else
        textValue_ = new UStringValue();
    USwitch::setName(textValue_->getText().text());
    setUpFont();
}

UTextSwitch::~UTextSwitch()
{
    // A removal request may still be queued for this switch; cancelling it first keeps it from
    // reaching a destroyed object.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (editor_)
        editor_->removeDependent(this);
    if (textValue_)
        textValue_->release();
}

void UTextSwitch::setUpFont()
{
    UScheme& scheme = controlScheme(*this);
    font_ = scheme.getFont(kFontCaption);
    font_.setColor(UColor(int(UColor::kBlack)));
}

void UTextSwitch::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == editor_) {
        // Not now: the editor is still telling its dependents.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, new FMessage(kRemoveEditorMessage));
        return;
    }
    USwitch::update(sender, hint);
}

bool UTextSwitch::handleMessage(FMessage* message)
{
    if (message && message->is(kRemoveEditorMessage)) {
        // The editor may have been announced more than once: a second request finds editor_ null
        // and only refreshes the name. Clearing the pointer first also keeps update from taking a
        // late notification for a new one.
        if (UTextEdit* editor = editor_) {
            editor_ = nullptr;
            editor->removeDependent(this);
            // A successful removal leaves the parent's reference with the caller, so it is given
            // up here.
            if (removeChild(editor))
                editor->release();
        }
        CmStr text;
        if (textValue_)
            textValue_->getString(text);
        setName(text.text());
        return true;
    }
    return USwitch::handleMessage(message);
}

bool UTextSwitch::isPressedLook() const
{
    const UValue* value = getValue();
    const bool atMax = value && value->getValue() == value->getMax();
    const bool hilited = (flags_ & kHilited) != 0;
    const int32_t kind = getKind();
    // A hilited toggle or set switch shows the opposite of its value: at maximum and hilited it
    // looks released, below maximum and hilited it looks pressed. The other kinds look pressed for
    // either reason.
    return (kind == kToggle || kind == kSet) ? (atMax != hilited) : (atMax || hilited);
}

URect UTextSwitch::getCaptionRect() const
{
    // The offset moves the rect without shrinking it: an 80 by 20 switch with offset (6, 0) gives
    // 6, 0, 86, 20. A pressed push switch gives 7, 1, 87, 21, so the caption moves with the
    // button.
    URect r(0, 0, getWidth(), getHeight());
    r.offset(textOffset_);
    const int32_t kind = getKind();
    if ((kind == kPush || kind == kSilentPush) && isPressedLook())
        r.offset(1, 1);
    return r;
}

int32_t UTextSwitch::getCaptionFlags() const
{
    // An axis without an offset sets no flag. Offset (6, 0) gives 1, (0, 3) gives 16 and (6, 3)
    // gives 17.
    return (textOffset_.x != 0 ? kAlignLeftFlag : 0) | (textOffset_.y != 0 ? kAlignTopFlag : 0);
}

void UTextSwitch::draw(const URect& area)
{
    const bool pressed = isPressedLook();
    if (getIcon()) {
        USwitch::draw(area);
    } else {
        UDrawPort port(this);
        controlScheme(*this).drawElement(&port, URect(0, 0, getWidth(), getHeight()),
                                         pressed ? kBevelPressed : kBevelReleased, nullptr);
        if (isFocus())
            drawFocusFrame(true);
    }
    const UValue* value = getValue();
    // Without a value the switch counts as disabled, so its caption shows only if the mode has
    // kTextWhenDisabled.
    const bool enabled = value && value->isEnabled();
    if (!enabled && !(getMode() & kTextWhenDisabled))
        return;
    UDrawPort port(this);
    // A copy, so that the transparent mode and the disabled colour do not stay in font_.
    UFont font = font_;
    font.setMode(UFont::kTransparent);
    if (!enabled)
        font.setColor(controlScheme(*this).getBrush(kBrushDisabledText).getColor());
    port.setFont(font);
    port.drawTextInRect(getName().text(), getCaptionRect(), getCaptionFlags(), 0);
}

bool UTextSwitch::onMouseDown(const UPoint& where)
{
    UValue* value = getValue();
    if (!value || !value->isEnabled())
        return true;
    UController* controller = UController::getController();
    if ((getMode() & kEditInPlace) && controller && controller->isDoubleClick()) {
        // A second editor would overwrite editor_, and handleMessage could then no longer remove
        // the first.
        if (editor_)
            return true;
        // The editor gets textValue_ itself, which is where handleMessage reads the new name once
        // the editor is gone.
        auto* editor = new UTextEdit(URect(0, 0, getWidth(), getHeight()), kEditorStyle, textValue_, nullptr, 0);
        editor->setFont(font_);
        editor->setTextBrush(UBrush(UColor(int(UColor::kWhite))));
        editor->setAlignment(UTextDisplay::kAlignLeft);
        editor->addDependent(this);
        editor_ = editor;
        addChild(editor);
        controller->setFocusView(editor);
        return true;
    }
    return USwitchBase::onMouseDown(where);
}

void UTextSwitch::setName(const char* name)
{
    // Null compares as an empty name. An unchanged name, as after a rename that altered nothing,
    // costs no redraw.
    if (getName().compare(name ? name : "") == 0)
        return;
    USwitch::setName(name);
    redrawNow();
}

void UTextSwitch::sizeToChildren(int32_t, int32_t)
{
    if (getIcon() || getName().isEmpty())
        return;
    // A caption measured at 60 asks for a width of 60 + 25 = 85.
    const int32_t w = measureTextWidth(font_, getName().text()) + kCaptionMargin;
    widenToWidth(*this, w);
}

// --- UStateTextSwitch ---------------------------------------------------------------------

UStateTextSwitch::UStateTextSwitch(const URect& frame, UBitmap* icon, const char* offText, const char* onText,
                                   UValue* value, int16_t mode)
    : USwitch(frame, value, icon, mode), onText_(onText), offText_(offText),
      textRect_(0, 0, frame.getWidth(), frame.getHeight())
{
    UScheme& scheme = controlScheme(*this);
    onFont_ = scheme.getFont(kFontState);
    onFont_.setColor(UColor(int(UColor::kBlack)));
    onFont_.setMode(UFont::kTransparent);
    // Copied only after the colour and mode are set, so both fonts start alike and can then be
    // changed separately.
    offFont_ = onFont_;
}

UStateTextSwitch::~UStateTextSwitch() = default;

bool UStateTextSwitch::showsText() const
{
    const int32_t kind = getKind();
    return kind == kPush || kind == kSilentPush || kind == kToggle || kind == kSet;
}

bool UStateTextSwitch::showsOnText() const
{
    const int32_t kind = getKind();
    if (kind == kPush || kind == kSilentPush)
        return getLookIndex() != 0;
    if (kind == kToggle || kind == kSet) {
        const int32_t frame = getFrameIndex();
        // Frames 1 and 2 count as on; any other frame, such as 0 or 3, shows the off text.
        return frame == 1 || frame == 2;
    }
    return false;
}

void UStateTextSwitch::draw(const URect& area)
{
    USwitch::draw(area);
    const UValue* value = getValue();
    if (!value || !value->isEnabled() || !showsText())
        return;
    UDrawPort port(this);
    const bool on = showsOnText();
    port.setFont(on ? onFont_ : offFont_);
    port.drawTextInRect((on ? onText_ : offText_).text(), textRect_, 0, 0);
}

void registerTextSwitchClasses()
{
    registerClass<UTextSwitch>(USwitch::classRecord(), &createDefaultInstance<UTextSwitch>);
    registerClass<UStateTextSwitch>(USwitch::classRecord(), &createDefaultInstance<UStateTextSwitch>);
}

} // namespace lumetra
