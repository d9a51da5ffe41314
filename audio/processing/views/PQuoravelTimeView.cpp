/*
 * Shows a time stretch setup as a panel of named controls and writes edits back to it. bind() ties
 * each control to a setup entry by name and records the pair in bound_. An edit runs from update()
 * into the setup, after which showSetup() reads ranges, values and enabled states back for the
 * whole panel, so that coupled entries follow. The setup is therefore the one source of the
 * numbers, and showing_ keeps the refresh from being taken for new edits. Bars are the exception
 * in units: the setup holds ticks, the box shows bars.
 */
#include "audio/processing/views/PQuoravelTimeView.h"

#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/views/SetupBindings.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "transport/TGTransport.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumetra {

namespace {

// Picks both the value class and the control in bind(). kBarsBox is a float box whose number is
// converted between ticks and bars on the way in and out.
enum Kind : int32_t { kFloatBox, kIntBox, kSlider, kCheck, kMenu, kBarsBox };

constexpr int32_t kBoxStyle = 1;
constexpr int32_t kFrameStyle = 3;
constexpr uint32_t kSliderStyle = 0x200;
constexpr int32_t kRow = 20;
constexpr int32_t kGap = 4;
constexpr int32_t kInset = 120;
constexpr int32_t kTicksPerQuarter = 480;

// Rounds down, so 99.7 gives 99 and -0.5 gives -1. The limits are applied before the cast because
// converting a double outside the int range is undefined.
int32_t toInt(double value) { return int32_t(std::clamp(std::floor(value), double(INT_MIN), double(INT_MAX))); }

} // namespace

// The setup is read while the panel is built and must not be null here.
PQuoravelTimeView::PQuoravelTimeView(PQuoravelTimeSetup* setup)
    : UView(URect(0, 0, kWidth, kHeight), tr("Time Stretch")), setup_(setup)
{
    const int32_t half = kWidth / 2;
    // The factor and how the library works.
    auto* stretch = new UFrame(URect(0, 0, kWidth, 122), kFrameStyle, tr("Time Stretch"));
    addChild(stretch);
    // Runs down the frame one row at a time: 14, 38, 62 and 86, the last row ending at 106 inside
    // the frame's 122.
    int32_t top = 14;
    bind(stretch, "Time Stretch Factor", kFloatBox, URect(8, top, half - 4, top + kRow), tr("Time Stretch Factor"),
         tr("%"), 2);
    // Right of the factor's label, which stands beside the factor's arrows.
    bind(stretch, "Effect", kCheck, URect(half + 28, top, kWidth - 8, top + kRow), tr("Effect"), nullptr, 0);
    top += kRow + kGap;
    stretch->addChild(new ULabel(URect(8, top, 68, top + kRow), tr("Compress"), 0, 0));
    // The slider is a setup entry of its own beside the factor. Nothing links the two in this
    // view; they meet in the setup and are both read again after an edit.
    bind(stretch, "Factor Slider", kSlider, URect(70, top + 2, kWidth - 72, top + kRow - 2), nullptr, nullptr, 0);
    stretch->addChild(new ULabel(URect(kWidth - 68, top, kWidth - 8, top + kRow), tr("Expand"), 0, 0));
    top += kRow + kGap;
    bind(stretch, "Algorithm", kMenu, URect(8, top, half - 4, top + kRow), tr("Algorithm"), nullptr, 0);
    bind(stretch, "Accuracy", kIntBox, URect(half + 4, top, kWidth - 8, top + kRow), tr("Accuracy"), nullptr, 0);
    top += kRow + kGap;
    stretch->addChild(new ULabel(URect(8, top, 68, top + kRow), tr("Sound"), 0, 0));
    bind(stretch, "Accuracy Slider", kSlider, URect(70, top + 2, kWidth - 72, top + kRow - 2), nullptr, nullptr, 0);
    stretch->addChild(new ULabel(URect(kWidth - 68, top, kWidth - 8, top + kRow), tr("Rhythm"), 0, 0));

    // What comes in: its length, tempo and bars.
    auto* input = new UFrame(URect(0, 126, half - 2, kHeight), kFrameStyle, tr("Input"));
    addChild(input);
    // Width of both lower frames, so their rows can use the same rectangles.
    const int32_t w = half - 2;
    top = 14;
    for (UTextDisplay*& line : lines_) {
        line = new UTextDisplay(URect(8, top, w - 8, top + kRow), 0, nullptr, nullptr, 0);
        input->addChild(line);
        top += kRow + kGap;
    }
    // Written once. showSetup() does not touch these two texts, so they keep describing the input
    // as it was when the panel was built.
    lines_[0]->setText(setup_->getSamplesText().c_str());
    lines_[1]->setText(setup_->getSecondsText().c_str());
    bind(input, "Tempo in BPM", kFloatBox, URect(8, top, w - 8, top + kRow), tr("Tempo in BPM:"), tr("BPM"), 3);
    top += kRow + kGap;
    bind(input, "Bars", kBarsBox, URect(8, top, w - 8, top + kRow), tr("Bars:"), nullptr, 3);
    top += kRow + kGap;
    bind(input, "Numerator", kIntBox, URect(8, top, w / 2, top + kRow), tr("Signature"), nullptr, 0);
    // Far enough right for the numerator's label beside its arrows.
    bind(input, "Denominator", kIntBox, URect(w / 2 + 20, top, w - 8, top + kRow), "/", nullptr, 0);

    // What goes out: as a length, a tempo or a time range.
    auto* output = new UFrame(URect(half + 2, 126, kWidth, kHeight), kFrameStyle, tr("Output"));
    addChild(output);
    top = 14;
    bind(output, "Samples", kIntBox, URect(8, top, w - 8, top + kRow), tr("Samples"), nullptr, 0);
    top += kRow + kGap;
    bind(output, "Seconds", kFloatBox, URect(8, top, w - 8, top + kRow), tr("Seconds<"), tr("s"), 4);
    top += kRow + kGap;
    bind(output, "BPM", kFloatBox, URect(8, top, w - 8, top + kRow), tr("BPM"), tr("BPM"), 3);
    top += kRow + kGap;
    bind(output, "Range Start", kFloatBox, URect(8, top, w - 8, top + kRow), tr("Range:"), tr("s"), 3);
    top += kRow + kGap;
    bind(output, "Range End", kFloatBox, URect(8, top, w - 8, top + kRow), "", tr("s"), 3);
    top += kRow + kGap;
    // The button has no setup entry and is not in bound_. Its value therefore gets a tag of its
    // own, a separate test in update() and a separate release in the destructor.
    locatorsValue_ = new UValue;
    locatorsValue_->setOwner(this, kTagLocators);
    locators_ = new UTextButton(URect(8, top, w - 8, top + kRow), 0, locatorsValue_, tr("Set to Locators Range"));
    output->addChild(locators_);
    // Has to come last: it walks the bound controls and uses the locators button. It also replaces
    // the provisional ranges that bind() gave the values.
    showSetup();
}

PQuoravelTimeView::~PQuoravelTimeView()
{
    // The controls hold the values; the view drops its own references.
    for (Bound& bound : bound_) {
        // A control may keep the value alive after this release, so the owner is cleared first and
        // no late change reaches a destroyed view.
        bound.value->setOwner(nullptr, 0);
        bound.value->release();
    }
    // Null in a default constructed view, which never made the button.
    if (locatorsValue_) {
        locatorsValue_->setOwner(nullptr, 0);
        locatorsValue_->release();
    }
}

// Makes the value that suits the kind, builds the control on it and records both under the setup's
// name. The unit matters only to the value boxes and the decimals only to the float kinds.
void PQuoravelTimeView::bind(UView* parent, const char* control, int32_t kind, const URect& frame, const char* title,
                             const char* unit, int32_t decimals)
{
    Bound bound;
    bound.control = control;
    bound.kind = kind;
    if (kind == kFloatBox || kind == kBarsBox) {
        // The range of 0 to 1 is provisional; showSetup() sets the real limits.
        auto* value = new UFloatValue(0.0f, 1.0f);
        value->setPrecision(decimals);
        bound.value = value;
    } else if (kind == kMenu) {
        static const char* const algorithms[] = {"Quoravel", "Qv - Drum", nullptr};
        // The position in this list is the number exchanged with the setup's "Algorithm" entry, so
        // reordering the names would change what a stored number selects.
        bound.value = new UStringListValue(algorithms);
    } else {
        bound.value = new UIntValue(0, 1);
    }
    // Room for the label, at most half the frame: a box 100 wide gets 50, one 300 wide gets 120.
    // No title, no room.
    const int32_t inset = title && *title ? std::min(kInset, frame.getWidth() / 2) : 0;
    switch (kind) {
    case kSlider: bound.view = new USlider(frame, kSliderStyle, bound.value); break;
    case kCheck: bound.view = new UCheckBox(frame, bound.value, title); break;
    case kMenu: bound.view = new UOptionMenu(frame, kBoxStyle, bound.value, title, inset); break;
    // The float, integer and bars kinds all end here and differ only in their value.
    default: {
        auto* box = new UValueBox(frame, kBoxStyle, bound.value, title, inset);
        if (unit)
            box->setUnit(unit);
        bound.view = box;
        break;
    }
    }
    // Taken before push_back(), so the tag equals the index the entry is about to get: 0 for the
    // first control bound, 1 for the second.
    bound.value->setOwner(this, int32_t(bound_.size()));
    parent->addChild(bound.view);
    bound_.push_back(bound);
}

double PQuoravelTimeView::barTicks() const
{
    // One bar of the private 4/4 (or chosen) signature at a quarter of 480 ticks.
    const double numerator = std::max(1.0, setup_->getValue("Numerator"));
    // At least 1, so an empty signature cannot cause a division by zero. 4/4 gives 4 * 480 * 4 / 4
    // = 1920 ticks and 6/8 gives 1440.
    const double denominator = std::max(1.0, setup_->getValue("Denominator"));
    return 4.0 * kTicksPerQuarter * numerator / denominator;
}

// Reads everything again instead of just the edited entry, since one edit can change other
// entries' values, limits and enabled states.
void PQuoravelTimeView::showSetup()
{
    // Makes update() return at once for the notifications set off below. It is a plain flag, so
    // this method must not be nested.
    showing_ = true;
    for (Bound& bound : bound_) {
        double low = 0.0, high = 0.0;
        setup_->getRange(bound.control, low, high);
        double value = setup_->getValue(bound.control);
        // The limits are converted along with the value to keep them in one unit: 7680 ticks at
        // 4/4 show as 4 bars. Changing the signature thus changes the bars shown for the same
        // ticks.
        if (bound.kind == kBarsBox) {
            const double bar = barTicks();
            low /= bar;
            high /= bar;
            value /= bar;
        }
        // A derived value may lie outside what its box takes typed (the output tempo of a
        // 10 % factor at a fast input tempo): the box shows it as it is, not its limit.
        low = std::min(low, value);
        // With a range up to 300 and a value of 900 the upper limit becomes 900 for this showing;
        // the next refresh starts again from the setup's range.
        high = std::max(high, value);
        if (auto* number = dynamic_cast<UFloatValue*>(bound.value)) {
            // Limits go in before the value, so that it meets the new range and not the one left
            // from the previous refresh.
            number->setFloatMin(float(low));
            number->setFloatMax(float(high));
            number->setFloatValue(float(value));
        } else if (bound.kind != kMenu) {
            bound.value->setMin(toInt(low));
            bound.value->setMax(toInt(high));
            bound.value->setValue(toInt(value));
        } else {
            // A menu's range is given by its list of names, so only the index is set.
            bound.value->setValue(toInt(value));
        }
        bound.view->setEnabled(setup_->isEnabled(bound.control));
    }
    // The button has no name the setup could be asked about, so it follows the "Seconds" entry.
    locators_->setEnabled(setup_->isEnabled("Seconds"));
    showing_ = false;
}

// Handles edits in three steps: find the control behind the value, turn its number into the
// setup's unit, then store it and refresh the panel.
void PQuoravelTimeView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!setup_ || !value) {
        UView::update(sender, hint);
        return;
    }
    // Unlike the lookup below, this drops a notification from any value during a refresh, bound or
    // not.
    if (showing_)
        return;
    if (value == locatorsValue_) {
        const TGTransport& transport = TGTransport::instance();
        // The button's own number is not read; being told of a change is the signal to take over
        // both locators.
        setup_->setToLocators(transport.getLeftLocator().getValue(), transport.getRightLocator().getValue());
        showSetup();
        return;
    }
    const auto found = std::find_if(bound_.begin(), bound_.end(), [value](const Bound& b) { return b.value == value; });
    if (found == bound_.end()) {
        UView::update(sender, hint);
        return;
    }
    double typed = 0.0;
    if (auto* number = dynamic_cast<UFloatValue*>(value))
        typed = double(number->getFloatValue());
    else
        typed = double(value->getValue());
    // Back from bars to whole ticks, rounded to the nearest: 1.333 bars at 4/4 are 2559.36 ticks
    // and become 2559.
    if (found->kind == kBarsBox)
        typed = std::floor(typed * barTicks() + 0.5);
    setup_->setValue(found->control, typed);
    // The coupled controls follow: the accuracy's other half, the lengths, tempo and range.
    showSetup();
}

bool PQuoravelTimeView::handleMessage(FMessage* message)
{
    // The base class gets the message only if the helper did not answer it.
    return setupbindings::answerValueTest(message, setup_) || UView::handleMessage(message);
}

// Gives null for a name that is not bound. No reference is added, so a caller that wants to keep
// the value beyond the view's life has to retain it.
UValue* PQuoravelTimeView::getValueOf(const char* control) const
{
    const Bound* found = setupbindings::findByControl(bound_, control);
    return found ? found->value : nullptr;
}

UControl* PQuoravelTimeView::getControlOf(const char* control) const
{
    const Bound* found = setupbindings::findByControl(bound_, control);
    return found ? found->view : nullptr;
}

std::string PQuoravelTimeView::getInputText(int32_t line) const
{
    if (line < 0 || line > 1)
        return {};
    CmStr text;
    lines_[line]->getText(text);
    return text.text();
}

void registerTimeStretchViewClasses()
{
    registerClass<PQuoravelTimeView>(UView::classRecord(), &createDefaultInstance<PQuoravelTimeView>);
}

} // namespace lumetra
