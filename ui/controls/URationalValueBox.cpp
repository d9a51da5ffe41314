#include "ui/controls/URationalValueBox.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {
constexpr int32_t kEditFont = 4;
constexpr int32_t kEditColour = 10;
constexpr int32_t kSegmentBrush = 9;
constexpr int16_t kAttachAll = 0xF00;
constexpr int16_t kAttachRightTopBottom = 0xE00;
constexpr int16_t kAttachLeftTopBottom = 0xB00;
} // namespace

URationalValueBox::URationalValueBox(const URect& frame, uint32_t style, const char* name, UValue* value)
    : UTextDisplay(frame, style, value, name, -1)
{
    if (!value) {
        auto* own = new URationalValue();
        UControl::setValue(own);
        own->release();
    }
    initDefaults();
}

URationalValueBox::~URationalValueBox() = default;

bool URationalValueBox::initDefaults()
{
    updateBounds();
    if (edit_)
        return true;
    const int32_t w = getWidth(), h = getHeight();
    const bool led = isLed();
    UScheme& scheme = controlScheme(*this);
    edit_ = new UTextEdit(led ? URect(6, 0, w - 6, h) : URect(9, 0, w - 9, h), 0, getValue(), getName().text(), 0);
    UFont font = scheme.getFont(kEditFont);
    if (UScheme* current = UScheme::getCurrentScheme())
        font.setColor(current->getColor(kEditColour));
    else
        font.setColor(scheme.getColor(kEditColour));
    edit_->setFont(font);
    edit_->setSizeMode(kAttachAll);
    edit_->setAlignment(kAlignCentre);

    const uint32_t stepperStyle = UUpDownBox::kStacked | (led ? UUpDownBox::kLedLook : 0);
    denominator_ = new UUpDownBox(led ? URect(w - 6, 0, w, h) : URect(w - 9, 0, w + 1, h + 1), stepperStyle, nullptr,
                                  nullptr);
    denominator_->setSizeMode(kAttachRightTopBottom);
    denominator_->setOwner(this, kDenominatorTag);
    denominator_->setMax(kLargest);
    denominator_->setMin(1);
    denominator_->getValue()->setWheelSteps(true);
    addChild(denominator_);

    numerator_ = new UUpDownBox(led ? URect(0, 0, 6, h) : URect(0, 0, 10, h + 1), stepperStyle, nullptr, nullptr);
    numerator_->setSizeMode(kAttachLeftTopBottom);
    numerator_->setOwner(this, kNumeratorTag);
    numerator_->setMax(kLargest);
    numerator_->getValue()->setWheelSteps(true);
    addChild(numerator_);

    addChild(edit_);
    setWantsFocus(true);
    // A value bound before the children existed announces nothing: the steppers would
    // start at 0 and a first step would replace the fraction's other number.
    update(getValue(), UValue::kHintChanged);
    return true;
}

UValue* URationalValueBox::getNumeratorValue() const { return numerator_ ? numerator_->getValue() : nullptr; }
UValue* URationalValueBox::getDenominatorValue() const { return denominator_ ? denominator_->getValue() : nullptr; }

void URationalValueBox::update(CmObject* sender, int32_t hint)
{
    UValue* value = getValue();
    auto* fraction = dynamic_cast<URationalValue*>(value);
    if (sender == value && fraction) {
        UView::setEnabled(fraction->isEnabled());
        if (fraction->isEnabled() && numerator_ && denominator_) {
            numerator_->setIntValue(fraction->getNumerator());
            denominator_->setIntValue(fraction->getDenominator());
        }
        return;
    }
    auto* stepper = dynamic_cast<UValue*>(sender);
    if (stepper && sender != value && (stepper->getTag() == kNumeratorTag || stepper->getTag() == kDenominatorTag)) {
        if (!fraction)
            return;
        const int32_t n = fraction->getNumerator(), d = fraction->getDenominator();
        if (stepper->getTag() == kNumeratorTag && n != stepper->getValue())
            fraction->changeFraction(stepper->getValue(), d);
        else if (stepper->getTag() == kDenominatorTag && d != stepper->getValue())
            fraction->changeFraction(n, stepper->getValue());
        return;
    }
    UControl::update(sender, hint);
}

void URationalValueBox::setFont(const UFont& font)
{
    if (edit_)
        edit_->setFont(font);
}

void URationalValueBox::setAlignment(uint8_t alignment)
{
    if (edit_)
        edit_->setAlignment(alignment);
}

void URationalValueBox::setTextBrush(const UBrush& brush)
{
    if (edit_)
        edit_->setTextBrush(brush);
}

void URationalValueBox::setStyle(uint32_t style)
{
    if (edit_)
        edit_->setStyle(style);
}

// --- USegmentedValueBox -------------------------------------------------------------------

USegmentedValueBox::~USegmentedValueBox() = default;

bool USegmentedValueBox::initDefaults()
{
    brush_ = controlScheme(*this).getBrush(kSegmentBrush);
    updateBounds();
    if (!getName().isEmpty())
        setInset(std::min(kNamedInset, getWidth()));
    setWantsFocus(true);
    update(getValue(), UValue::kHintChanged);
    return true;
}

void USegmentedValueBox::update(CmObject* sender, int32_t hint)
{
    if (sender == getValue())
        getValue()->getString(text_);
    UControl::update(sender, hint);
}

void USegmentedValueBox::draw(const URect&)
{
    UDrawPort port(this);
    port.setBrush(brush_);
    port.fillRect(URect(0, 0, getWidth(), getHeight()));
}

void registerRationalValueBoxClasses()
{
    registerClass<URationalValueBox>(UTextDisplay::classRecord(), &createDefaultInstance<URationalValueBox>);
    registerClass<USegmentedValueBox>(UTextDisplay::classRecord(), &createDefaultInstance<USegmentedValueBox>);
}

} // namespace lumetra
