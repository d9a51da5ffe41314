/*
 * Runs a modal colour dialog in which a brightness, three components, a standard colour index and
 * a colour text are kept in step. The dialog owns these values, and their changes arrive in
 * update, which tells them apart by tag and refreshes the others. Brightness changes rescale the
 * components from a stored reference colour, while other edits replace that reference. OK and
 * Apply hand the composed colour to the model, whose setColor announces it.
 */
#include "ui/controls/UColorSelector.h"

#include <algorithm>
#include <cmath>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

namespace lumetra {

namespace {

constexpr const char* kSection = "UColorSelector";
constexpr const char* kLocation = "Window Location";

// A brightness rescale is in progress: the component changes it makes leave the reference
// and the brightness alone.
bool updating = false;

// White's 16-bit red over 255: the 16-bit step of one 8-bit unit.
double whiteRed() { return double(UColor(int(UColor::kWhite)).red); }
// If white's red is 65535, one 8-bit unit is 257.
double unit() { return whiteRed() / 255.0; }
// Halves go up, as 2.5 to 3; this form suits the non-negative values used here, not negative ones.
int32_t nearest(double x) { return int32_t(std::trunc(x + 0.5)); }
uint16_t largest(const UColor& c) { return std::max({c.red, c.green, c.blue}); }

} // namespace

// --- UColorSelector ------------------------------------------------------------------------

UColorSelector::~UColorSelector() = default;

void UColorSelector::setColor(const UColor& color)
{
    // Stored before the announcement, so a listener that asks for the colour gets the new one.
    color_ = color;
    changed(1);
}

bool UColorSelector::initSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    // The default place is written only into an empty section, so a place already stored is kept.
    if (section && section->isEmpty())
        section->setObject(kLocation, new UPoint(300, 300));
    return true;
}

// --- UColorSelectorDialog ------------------------------------------------------------------

UColorSelectorDialog::UColorSelectorDialog() : reference_(uint16_t(0), uint16_t(0), uint16_t(0)) { build(); }

UColorSelectorDialog::UColorSelectorDialog(UColorSelector* model)
    : UModalDialog(URect(0, 0, kWidth, kHeight), 0, tr("Color Selector")), model_(model)
{
    build();
    // A missing entry, or one that is not a point, leaves the position alone.
    if (auto* at = dynamic_cast<UPoint*>(FDefaultPool::getObject(kSection, kLocation, "UPoint", 0)))
        setPosition(*at);
    if (model_) {
        hex_->setColor(model_->getColor());
        // Called directly, as if the text had just been edited: the kHex branch fills brightness,
        // components, preview and reference from the model's colour. It needs the values and
        // controls that build makes.
        update(hex_, 1);
    }
}

UColorSelectorDialog::~UColorSelectorDialog()
{
    for (UValue* value : {static_cast<UValue*>(brightness_), static_cast<UValue*>(red_),
                          static_cast<UValue*>(green_), static_cast<UValue*>(blue_),
                          static_cast<UValue*>(standardColor_), static_cast<UValue*>(hex_)}) {
        // The owner is cleared before the release, because a value that someone else still holds
        // would otherwise keep pointing at a destroyed dialog.
        value->setOwner(nullptr, value->getTag());
        value->release();
    }
}

void UColorSelectorDialog::build()
{
    auto own = [this](UValue* value, int32_t tag) {
        value->setOwner(this, tag);
        return value;
    };
    brightness_ = static_cast<UIntValue*>(own(new UIntValue(0, 255), kBrightness));
    // All three components share one tag: update composes the colour from all of them, so it need
    // not know which one changed.
    red_ = static_cast<UIntValue*>(own(new UIntValue(0, 255), kComponent));
    green_ = static_cast<UIntValue*>(own(new UIntValue(0, 255), kComponent));
    blue_ = static_cast<UIntValue*>(own(new UIntValue(0, 255), kComponent));
    standardColor_ = static_cast<UIntValue*>(own(new UIntValue(0, UColor::kNamedColorCount - 1), kStandardColor));
    hex_ = static_cast<UColorValue*>(own(new UColorValue(), kHex));

    constexpr int32_t m = 10, cell = kCellSize;
    addChild(new ULabel(URect(m, 6, 200, 22), tr("Standard Colors"), 0, 0));
    for (int32_t i = 0; i < 2 * UColorCellArray::kCellsPerRow; ++i) {
        // With 16 cells in a row, swatch 17 falls in column 1 of row 1: x = 10 + cell, y = 24 +
        // cell.
        const int32_t x = m + (i % UColorCellArray::kCellsPerRow) * cell, y = 24 + (i / UColorCellArray::kCellsPerRow) * cell;
        addChild(new UColorCell(URect(x, y, x + cell, y + cell), UColor(int(i)), 0));
    }
    // In front of the swatches, it takes their clicks.
    addChild(new UColorCellArray(URect(m, 24, m + 16 * cell, 24 + 2 * cell), standardColor_, cell));

    constexpr uint32_t boxStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;
    addChild(new ULabel(URect(m, 76, 60, 92), tr("Value"), 0, 0));
    addChild(new UValueBox(URect(64, 74, 104, 92), boxStyle, brightness_, nullptr, -1));
    // The slider reports under its own tag, apart from the brightness value shown in the box;
    // update carries changes from one to the other.
    auto* slider = new USlider(URect(112, 74, 200, 92), USlider::kHorizontal, 0, 0, 255);
    slider->setOwner(this, kBrightnessControl);
    brightnessControl_ = slider;
    addChild(slider);
    const char* names[] = {"Red", "Green", "Blue"};
    UIntValue* components[] = {red_, green_, blue_};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t y = 104 + i * 24;
        addChild(new ULabel(URect(m, y + 2, 60, y + 18), tr(names[i]), 0, 0));
        addChild(new UValueBox(URect(64, y, 104, y + 18), boxStyle, components[i], nullptr, -1));
    }
    addChild(new UTextEdit(URect(220, 104, 310, 122), boxStyle, hex_, nullptr, 0));
    preview_ = new UColorCell(URect(220, 130, 310, 172), UColor(uint16_t(0), uint16_t(0), uint16_t(0)),
                              UColorCell::kBevel);
    addChild(preview_);

    const char* titles[] = {"OK", "Apply", "Cancel"};
    // Offsets from the right edge are 80, 160 and 240, so OK is rightmost and Cancel leftmost.
    // Tags index these arrays and buttons_, so kOk to kCancel must stay 0 to 2 in this order.
    const int32_t lefts[] = {kWidth - m - 70, kWidth - 2 * m - 140, kWidth - 3 * m - 210};
    for (int32_t tag = kOk; tag <= kCancel; ++tag) {
        auto* button = new UTextButton(URect(lefts[tag], kHeight - m - 20, lefts[tag] + 70, kHeight - m), 0, nullptr,
                                       tr(titles[tag]));
        button->setOwner(this, tag);
        buttons_[tag] = button;
        addChild(button);
    }
    setDefaultButton(buttons_[kOk]);
}

UControl* UColorSelectorDialog::getButton(int32_t tag) const
{
    return tag >= kOk && tag <= kCancel ? buttons_[tag] : nullptr;
}

UColor UColorSelectorDialog::getComposedColor() const
{
    const double k = unit();
    return UColor(uint16_t(nearest(k * red_->getValue())), uint16_t(nearest(k * green_->getValue())),
                  uint16_t(nearest(k * blue_->getValue())));
}

void UColorSelectorDialog::setReference(const UColor& color)
{
    // Black has no proportions to scale, so white stands in: raising the brightness from black
    // then gives greys. It also keeps the divisor in rescale above zero.
    reference_ = largest(color) == 0 ? UColor(int(UColor::kWhite)) : color;
}

void UColorSelectorDialog::showColor(const UColor& color)
{
    preview_->setColor(color);
    hex_->setColor(color);
}

void UColorSelectorDialog::setComponents(const UColor& color)
{
    const double k = unit();
    // Plain setValue, not changeValue: going through the owner here would enter the kComponent
    // branch with only some components replaced.
    red_->setValue(nearest(color.red / k));
    green_->setValue(nearest(color.green / k));
    blue_->setValue(nearest(color.blue / k));
}

void UColorSelectorDialog::rescale()
{
    const double m = largest(reference_);
    // The largest channel is mapped onto the brightness: reference (60000, 30000, 0) at brightness
    // 128 gives 128, 64 and 0. Scaling from the reference, not from the current components, keeps
    // rounding from piling up and lets the hue return after brightness 0.
    const double s = m == 0 ? 0.0 : brightness_->getValue() / m;
    updating = true;
    red_->setValue(nearest(reference_.red * s));
    green_->setValue(nearest(reference_.green * s));
    // Through the owner path: the preview and the text follow (tag 6).
    blue_->changeValue(nearest(reference_.blue * s));
    updating = false;
}

void UColorSelectorDialog::update(CmObject* sender, int32_t)
{
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    switch (value->getTag()) {
    case kOk:
    case kApply:
    case kCancel:
        // A button tells of its press and of its release: the press acts.
        if (value != (buttons_[value->getTag()] ? buttons_[value->getTag()]->getValue() : nullptr) ||
            value->getValue() == value->getMin())
            return;
        // The colour is rebuilt from the 8-bit components, so finer 16-bit detail in the model's
        // old colour is rounded away even if nothing was edited.
        if (value->getTag() != kCancel && model_)
            model_->setColor(getComposedColor());
        if (value->getTag() != kApply)
            close();
        return;
    case kStandardColor: {
        const UColor c(int(value->getValue()));
        // This goes first because it re-enters update under kBrightness and rescales the
        // components from the old reference. The calls below then overwrite that with the picked
        // colour and its reference.
        brightness_->changeValue(int32_t(255.0 * largest(c) / whiteRed()));
        setComponents(c);
        showColor(c);
        setReference(c);
        return;
    }
    case kBrightnessControl:
        brightness_->setValue(brightnessControl_->getIntValue());
        rescale();
        return;
    case kBrightness:
        brightnessControl_->setIntValue(brightness_->getValue());
        rescale();
        return;
    case kComponent: {
        const UColor c = getComposedColor();
        showColor(c);
        if (!updating) {
            // The reference must be in place before the brightness changes, as that change
            // rescales from it. Components 200, 100, 50 give brightness 200, and the rescale
            // yields 200, 100, 50 again; updating is set by then, which ends the round trip.
            setReference(c);
            brightness_->changeValue(nearest(255.0 * largest(c) / whiteRed()));
        }
        return;
    }
    case kHex: {
        UColor c;
        hex_->getColor(c);
        const int32_t b = int32_t(255.0 * largest(c) / whiteRed());
        // Set without changeValue, so no rescale from the old reference happens. Only the preview
        // is refreshed, not showColor, which would write back into the text being edited.
        brightness_->setValue(b);
        brightnessControl_->setIntValue(b);
        setComponents(c);
        preview_->setColor(c);
        setReference(c);
        return;
    }
    default: return;
    }
}

bool UColorSelectorDialog::run(UColorSelector* model)
{
    auto* dialog = new UColorSelectorDialog(model);
    dialog->runModal();
    dialog->release();
    // True whichever button closed the dialog; a chosen colour reaches the caller only through the
    // model.
    return true;
}

// The settings hook is a function-local static, so it is constructed once, on the first call, and
// lasts until the program ends.
void registerColorSelectorClasses()
{
    registerClass<UColorSelector>(CmObject::classRecord(), &createDefaultInstance<UColorSelector>);
    registerClass<UColorSelectorDialog>(UModalDialog::classRecord(), &createDefaultInstance<UColorSelectorDialog>);
    // The dialog's place goes into each program's own settings.
    static FInitializer settings(&UColorSelector::initSettings, kSection, nullptr, FHookScope::kProgram);
}

} // namespace lumetra
