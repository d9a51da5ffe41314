/*
 * Builds the level controls for gain and normalize and passes their changes on. The two setup
 * views share a base that pairs a dB box with a slider in hundredths of a dB: a change to either
 * is stored in the setup, the other is read back from it, and then the percentage and the
 * levelChanged() hook follow. The gain view also refreshes its clip text on idle passes while it
 * is attached. The before/after view works without a setup and writes its switches and levels
 * directly to the process.
 */
#include "audio/processing/views/PLevelSetupViews.h"

#include "audio/processing/PAudioSetup.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/processes/PNormalize.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/PDbValue.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/UController.h"

#include <cmath>

namespace lumetra {

namespace {

constexpr int32_t kBoxStyle = 1;
constexpr int32_t kFrameStyle = 3;
constexpr int32_t kRow = 20;
constexpr int32_t kGap = 4;

// Null for a sender that is not a value; the update() methods then leave the call to UView.
UValue* valueOf(CmObject* sender) { return dynamic_cast<UValue*>(sender); }

} // namespace

// --- The level views' base -------------------------------------------------------------------

PLevelSetupView::PLevelSetupView(const URect& frame, const char* name, PAudioSetup* setup, const char* levelControl,
                                 const char* sliderControl, double minimumDb, double maximumDb)
    : UView(frame, name), setup_(setup), levelControl_(levelControl), sliderControl_(sliderControl)
{
    // The setup is read at once, so it must not be null here. Values are filled in before they get
    // this view as owner, so that the first numbers are not reported back as edits.
    const int32_t w = frame.getWidth();
    level_ = new PDbValue(float(minimumDb), float(maximumDb));
    level_->setFloatValue(float(setup_->getValue(levelControl_)));
    level_->setOwner(this, kTagLevel);
    const int32_t boxRight = w * 2 / 3;
    box_ = new UValueBox(URect(0, 0, boxRight, kRow), kBoxStyle, level_, name, kBoxInset);
    box_->setUnit(tr("dB"));
    addChild(box_);
    percent_ = new UTextDisplay(URect(boxRight + kGap, 0, w, kRow), 0, nullptr, nullptr, 0);
    addChild(percent_);
    // The slider counts hundredths of a dB so that an integer value can carry fractions: -12.5 dB
    // is -1250.
    slider_ = new UIntValue(int32_t(std::lround(minimumDb * 100.0)), int32_t(std::lround(maximumDb * 100.0)));
    slider_->setValue(int32_t(setup_->getValue(sliderControl_)));
    slider_->setOwner(this, kTagSlider);
    auto* slider = new USlider(URect(0, kRow + kGap, w, 2 * kRow + kGap - 4), kSliderStyle, slider_);
    // The slider's default of 0 stands for 0 dB, an unchanged level.
    slider->setDefaultValue(0);
    addChild(slider);
    // The percentage comes from the subclass, which shows it once it is made.
}

PLevelSetupView::~PLevelSetupView()
{
    // The controls hold the values; the view only drops its own references.
    if (level_) {
        // The level may live on in its box, so it is told to stop reporting to this view before
        // the reference goes.
        level_->setOwner(nullptr, kTagLevel);
        level_->release();
    }
    if (slider_) {
        slider_->setOwner(nullptr, kTagSlider);
        slider_->release();
    }
}

void PLevelSetupView::showPercent() { percent_->setText(percentText().c_str()); }

std::string PLevelSetupView::getPercentShown() const
{
    CmStr text;
    percent_->getText(text);
    return text.text();
}

// Each branch writes its own control name and reads the other's value back, so the conversion
// between dB and hundredths stays in the setup. With the box at -6.5, the slider is set to
// whatever the setup gives for its slider control.
void PLevelSetupView::update(CmObject* sender, int32_t hint)
{
    UValue* value = valueOf(sender);
    if (!setup_ || (value != level_ && value != slider_)) {
        UView::update(sender, hint);
        return;
    }
    if (value == level_) {
        // The box: the level as typed, the slider to its hundredths.
        setup_->setValue(levelControl_, double(level_->getFloatValue()));
        slider_->setValue(int32_t(setup_->getValue(sliderControl_)));
    } else {
        // The slider: the box to whole dB.
        setup_->setValue(sliderControl_, double(slider_->getValue()));
        level_->setFloatValue(float(setup_->getValue(levelControl_)));
    }
    // The percentage is computed from the setup, so it is shown only after the new level is
    // stored.
    showPercent();
    levelChanged();
}

bool PLevelSetupView::handleMessage(FMessage* message)
{
    // The message counts as handled even without a setup; only the test itself is skipped then.
    if (message && message->is("ValueTest")) {
        if (setup_)
            setup_->valueTest();
        return true;
    }
    return UView::handleMessage(message);
}

// --- Gain ----------------------------------------------------------------------------------

PGainView::PGainView(PGainSetup* setup)
    : PLevelSetupView(URect(0, 0, kWidth, kHeight), tr("Gain"), setup, "Gain", "Gain Slider",
                      PGainSetup::kMinimumDb, PGainSetup::kMaximumDb),
      gain_(setup)
{
    setName(tr("Gain"));
    // The text starts at 2 * 20 + 4 - 4 = 40, exactly where the base class's slider ends.
    clip_ = new UTextDisplay(URect(0, 2 * kRow + kGap - 4, kWidth, kHeight), 0, nullptr, nullptr, 0);
    addChild(clip_);
    // percentText() is virtual and reads gain_, so this cannot run earlier, in the base
    // constructor.
    showPercent();
    showClip(gain_->getClipText());
}

PGainView::~PGainView()
{
    // Covers a view destroyed while still registered; the controller would otherwise keep calling
    // an object that is gone. After onDetached() the flag is false and nothing is done.
    if (idleRegistered_)
        if (UController* controller = UController::getController())
            controller->registerIdleView(this, false);
}

std::string PGainView::percentText() const { return gain_ ? gain_->getPercentText() : std::string(); }

void PGainView::showClip(const std::string& text)
{
    CmStr shown;
    clip_->getText(shown);
    // Idle passes call this over and over, so the text is set only when it differs from the one
    // shown.
    if (text != shown.text())
        clip_->setText(text.c_str());
}

std::string PGainView::getClipShown() const
{
    CmStr text;
    clip_->getText(text);
    return text.text();
}

// A new level makes the old clip report stale, so it is replaced at once. The next idle pass shows
// the setup's own text again.
void PGainView::levelChanged() { showClip(tr("No Clip Detected")); }

bool PGainView::onIdle()
{
    if (gain_)
        showClip(gain_->getClipText());
    return true;
}

void PGainView::onAttached(UView* parent)
{
    PLevelSetupView::onAttached(parent);
    // The flag prevents a double registration. With no controller it stays false, so a later
    // attach tries again.
    if (!idleRegistered_)
        if (UController* controller = UController::getController()) {
            controller->registerIdleView(this, true);
            idleRegistered_ = true;
        }
}

void PGainView::onDetached(UView* parent)
{
    if (idleRegistered_)
        if (UController* controller = UController::getController())
            controller->registerIdleView(this, false);
    // Cleared even when there is no controller, so that the destructor does not unregister again
    // and a new attach can register.
    idleRegistered_ = false;
    PLevelSetupView::onDetached(parent);
}

// --- Normalize -----------------------------------------------------------------------------

PNormalizeSetupView::PNormalizeSetupView(PNormalizeSetup* setup)
    : PLevelSetupView(URect(0, 0, kWidth, kHeight), tr("Maximum"), setup, "Maximum", "Maximum Slider",
                      PNormalizeSetup::kMinimumDb, PNormalizeSetup::kMaximumDb),
      normalize_(setup)
{
    // The base uses one name for the view and its box. Here the box keeps "Maximum" and the view
    // is renamed.
    setName(tr("Normalize"));
    showPercent();
}

std::string PNormalizeSetupView::percentText() const
{
    return normalize_ ? normalize_->getPercentText() : std::string();
}

// Reads the starting state from the process, which must not be null and must stay alive while the
// controls can change.
PNormalizeView::PNormalizeView(PAProcessWithNormalize* process)
    : UView(URect(0, 0, kWidth, kHeight), tr("Normalize")), process_(process)
{
    auto* frame = new UFrame(URect(0, 0, kWidth, kHeight), kFrameStyle, tr("Normalize"));
    addChild(frame);
    const struct {
        int32_t switchTag, levelTag;
        const char* title;
        bool on;
        double level;
    } rows[] = {{kTagBefore, kTagLevelBefore, "Before", process->normalizesBefore(), process->getLevelBefore()},
                {kTagAfter, kTagLevelAfter, "After", process->normalizesAfter(), process->getLevelAfter()}};
    // The frame's children sit below its title already.
    int32_t top = kGap;
    for (const auto& row : rows) {
        auto* on = new UValue;
        on->setValue(row.on ? 1 : 0);
        on->setOwner(this, row.switchTag);
        auto* box = new UCheckBox(URect(8, top, 78, top + kRow), on, tr(row.title));
        // The box holds the switch's value from here on. This view keeps no pointer to it and
        // reaches it through the box.
        on->release();
        frame->addChild(box);
        auto* level = new PDbValue(float(kMinimumDb), float(kMaximumDb));
        // The process keeps linear gains and the box shows dB: 1.0 is 0 dB, 0.5 about -6 dB. A
        // level outside the range is shown at the nearest end, while the process keeps its own
        // until the user edits it.
        level->setFloatValue(float(std::max(kMinimumDb, std::min(kMaximumDb, gainToDb(row.level)))));
        level->setOwner(this, row.levelTag);
        auto* number = new UValueBox(URect(82, top, kWidth - 8, top + kRow), kBoxStyle, level, nullptr, 0);
        number->setUnit(tr("dB"));
        frame->addChild(number);
        (row.switchTag == kTagBefore ? before_ : after_) = box;
        (row.switchTag == kTagBefore ? levelBefore_ : levelAfter_) = level;
        top += kRow + kGap;
    }
}

PNormalizeView::~PNormalizeView()
{
    for (PDbValue* level : {levelBefore_, levelAfter_})
        if (level) {
            level->setOwner(nullptr, 0);
            level->release();
        }
    // The boxes are only detached, not released: the reference to their values was given up in the
    // constructor.
    for (UCheckBox* box : {before_, after_})
        if (box)
            box->setOwner(nullptr, 0);
}

PDbValue* PNormalizeView::getLevel(int32_t tag) const
{
    return tag == kTagLevelBefore ? levelBefore_ : tag == kTagLevelAfter ? levelAfter_ : nullptr;
}

void PNormalizeView::update(CmObject* sender, int32_t hint)
{
    UValue* value = valueOf(sender);
    if (!process_ || !value) {
        UView::update(sender, hint);
        return;
    }
    // The process's setters take switch and level together, so each case passes the unchanged half
    // back as the process has it. Turning "Before" off therefore keeps its level for later.
    switch (value->getTag()) {
    case kTagBefore: process_->setNormalizeBefore(value->getValue() != 0, process_->getLevelBefore()); break;
    case kTagAfter: process_->setNormalizeAfter(value->getValue() != 0, process_->getLevelAfter()); break;
    case kTagLevelBefore:
        // getGain() gives the linear gain the process works with, not the dB number in the box.
        process_->setNormalizeBefore(process_->normalizesBefore(), levelBefore_->getGain());
        break;
    case kTagLevelAfter: process_->setNormalizeAfter(process_->normalizesAfter(), levelAfter_->getGain()); break;
    default: UView::update(sender, hint); break;
    }
}

void registerLevelSetupViewClasses()
{
    // The base is registered without a factory, since it relies on a subclass for percentText().
    // The other three can be made empty, which is why their methods check for a null setup or
    // process.
    registerClass<PLevelSetupView>(UView::classRecord(), nullptr);
    registerClass<PGainView>(PLevelSetupView::classRecord(), &createDefaultInstance<PGainView>);
    registerClass<PNormalizeSetupView>(PLevelSetupView::classRecord(), &createDefaultInstance<PNormalizeSetupView>);
    registerClass<PNormalizeView>(UView::classRecord(), &createDefaultInstance<PNormalizeView>);
}

} // namespace lumetra
