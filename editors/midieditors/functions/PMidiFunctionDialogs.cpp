/*
 * Builds and runs the small modal dialogs that ask for the MIDI functions' options. Transpose,
 * velocity and delete notes load their values from a defaults section when built and write them
 * back on OK, so their run returns just whether OK was pressed. Dissolve and merge store nothing
 * and hand the choice out through run's reference arguments. All of them share a frame class that
 * stacks rows from top to bottom, adds the buttons and receives changes in update, which either
 * closes the dialog or passes the value's tag to valueChanged.
 */
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"

#include "editors/midieditors/functions/MMidiFunctionSettings.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "editors/eventframework/PBarRange.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"

#include <algorithm>

namespace lumetra {

namespace {

UTranslatedString kTransposeTitle{"Transpose"};
UTranslatedString kSemitones{"Semitones"};
UTranslatedString kKeepInRange{"Keep Notes in Range"};
UTranslatedString kUpperBarrier{"Upper Barrier"};
UTranslatedString kLowerBarrier{"Lower Barrier"};
UTranslatedString kVelocityTitle{"Velocity"};
UTranslatedString kType{"Type"};
UTranslatedString kAddSubtract{"Add/Subtract"};
UTranslatedString kCompressExpand{"Compress/Expand"};
UTranslatedString kLimit{"Limit"};
UTranslatedString kAmount{"Amount"};
UTranslatedString kRatio{"Ratio"};
UTranslatedString kUpper{"Upper"};
UTranslatedString kLower{"Lower"};
UTranslatedString kDeleteNotesTitle{"Delete Notes"};
UTranslatedString kMinimumLength{"Minimum Length"};
UTranslatedString kMinimumVelocity{"Minimum Velocity"};
UTranslatedString kRemoveWhenUnder{"Remove when under"};
UTranslatedString kBoth{"Both"};
UTranslatedString kOneOf{"One of"};
UTranslatedString kDissolveTitle{"Dissolve Part"};
UTranslatedString kSeparateChannels{"Separate Channels"};
UTranslatedString kSeparatePitches{"Separate Pitches"};
UTranslatedString kMergeTitle{"Midi Merge Options"};
UTranslatedString kIncludeInserts{"Include Inserts"};
UTranslatedString kIncludeSends{"Include Sends"};
UTranslatedString kEraseDestination{"Erase Destination"};

constexpr int32_t kFrameStyle = 3;
constexpr uint32_t kValueBoxStyle = 1;
constexpr uint32_t kOptionMenuStyle = 0x2001;
constexpr int32_t kCheckWidth = 20;
constexpr int32_t kDialogPosition = 150;

FDefaults* section(const char* name) { return FDefaultPool::getSection(name, 0, true); }

// Gives 0 when the section can't be had, so a caller needing another range has to clamp the
// result, as the list selections do.
int32_t stored(const char* sectionName, const char* key)
{
    FDefaults* found = section(sectionName);
    return found ? found->getInt(key) : 0;
}

void store(const char* sectionName, const char* key, int32_t value)
{
    if (FDefaults* found = section(sectionName))
        found->setInt(key, value);
}

// The section's defaults, only when it has no entries.
bool fillEmpty(const char* sectionName, std::initializer_list<std::pair<const char*, int32_t>> defaults)
{
    // It is all or nothing: one existing entry keeps every default out, so saved settings are not
    // overwritten. A key added to a list later therefore doesn't reach a section that already has
    // entries.
    FDefaults* found = section(sectionName);
    if (found && found->isEmpty())
        for (const auto& [key, value] : defaults)
            found->setInt(key, value);
    // True even without a section, as the result goes straight back to the initializer that
    // called.
    return true;
}

// The dialog's values: no longer owned, and its reference let go.
void releaseValues(std::initializer_list<UValue*> values)
{
    // The owner is cleared first because this release need not be the last one: a control may
    // still hold the value, and a later change must not reach a dialog that is being destroyed.
    // Null entries are skipped, for a dialog that never made its values.
    for (UValue* value : values)
        if (value) {
            value->setOwner(nullptr, value->getTag());
            value->release();
        }
}

// Runs a dialog that stores its own settings, so the caller learns just whether it was confirmed.
// The flag is read before the release, which may destroy the dialog.
template <class Dialog>
bool runDialog()
{
    auto* dialog = new Dialog;
    dialog->runModal();
    const bool confirmed = dialog->isConfirmed();
    dialog->release();
    return confirmed;
}

} // namespace

// --- The common frame ---------------------------------------------------------------------

PMidiFunctionDialog::PMidiFunctionDialog(int32_t width, int32_t height, const char* title)
    : UModalDialog(URect(0, 0, width, height), kStyleReturnToDialog, title)
{
    // Without a current scheme the metrics keep their initial values.
    if (UScheme* scheme = UScheme::getCurrentScheme()) {
        metrics_.spacing = scheme->getMetric(0);
        metrics_.button = scheme->getMetric(1);
        metrics_.row = scheme->getMetric(3);
        metrics_.label = scheme->getMetric(4);
    }
    const int32_t s = metrics_.spacing;
    // The frame leaves a strip below it for the buttons, with one spacing above and one below
    // them. With spacing 8 and button height 24, a 270 by 200 dialog gets a frame from (8, 8) to
    // (262, 160), and the remaining 40 are 8 + 24 + 8.
    frame_ = new UFrame(URect(s, s, width - s, height - 2 * s - metrics_.button), kFrameStyle, nullptr);
    addChild(frame_);
    // Counted from the frame's top, not the dialog's, since the rows become children of the frame.
    nextTop_ = s;
}

UView* PMidiFunctionDialog::rows() { return frame_; }

// Each call uses up a row, so the order of the calls is the order on screen. With spacing 8 and
// row height 20 the first row spans 8 to 28 and the second 36 to 56. The height given to the
// constructor has to leave room for all of them.
URect PMidiFunctionDialog::nextRow()
{
    const int32_t s = metrics_.spacing;
    const URect row(s, nextTop_, frame_->getWidth() - s, nextTop_ + metrics_.row);
    nextTop_ += metrics_.row + s;
    return row;
}

UValueBox* PMidiFunctionDialog::addValueBox(UValue* value, const char* label)
{
    auto* box = new UValueBox(nextRow(), kValueBoxStyle, value, label, metrics_.label);
    frame_->addChild(box);
    return box;
}

// Makes the dialog the value's owner, so that its changes arrive in update under this tag. Values
// that nothing else in the dialog depends on, such as the transpose amount, are made without it
// and are just read in write.
template <class Value>
Value* PMidiFunctionDialog::own(Value* value, int32_t tag)
{
    value->setOwner(this, tag);
    return value;
}

// Called once the rows are in place. The two button tags given here are the ones update looks for.
void PMidiFunctionDialog::finish(const char* helpTopic)
{
    addHelpButton(helpTopic);
    addOkCancelButtons(kOk, kCancel);
    // Where the program's other small dialogs show.
    setPosition(UPoint(kDialogPosition, kDialogPosition));
}

void PMidiFunctionDialog::update(CmObject* sender, int32_t hint)
{
    // Anything that is not a value is left to the base class.
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UModalDialog::update(sender, hint);
    switch (value->getTag()) {
    case kOk:
        // A button's value of 0 is no press and is ignored.
        if (value->getValue() == 0)
            return;
        // The settings are written while the dialog is still open, and the flag is set before
        // close, because the caller asks isConfirmed as soon as the modal run ends.
        ok_ = true;
        write();
        close();
        return;
    case kCancel:
        if (value->getValue() == 0)
            return;
        ok_ = false;
        close();
        return;
    default:
        // The remaining tags belong to the dialog's own values, whose dependencies each subclass
        // keeps in its valueChanged.
        valueChanged(value->getTag());
        return;
    }
}

// --- Transpose ----------------------------------------------------------------------------

PTransposeSetupDialog::PTransposeSetupDialog() : PMidiFunctionDialog(270, 200, kTransposeTitle.getText())
{
    // Has no owner, because no other control depends on the amount.
    amount_ = new UIntValue(-127, 127);
    amount_->setValue(stored(kTransposeSection, "Amount"));
    top_ = own(new PMidiNoteValue(0, 127), kTopTag);
    top_->setValue(stored(kTransposeSection, "Top Note"));
    bottom_ = own(new PMidiNoteValue(0, 127), kBottomTag);
    bottom_->setValue(stored(kTransposeSection, "Bottom Note"));
    useRange_ = own(new UValue, kUseRangeTag);
    // Any stored number other than 0 counts as on, and write puts back plain 0 or 1.
    useRange_->setValue(stored(kTransposeSection, "Use Range") != 0 ? 1 : 0);

    UValueBox* semitones = addValueBox(amount_, kSemitones.getText());
    rows()->addChild(new UCheckBox(nextRow(), useRange_, kKeepInRange.getText()));
    addValueBox(top_, kUpperBarrier.getText());
    addValueBox(bottom_, kLowerBarrier.getText());
    finish("midi/transpose");
    setFocusView(semitones);
    // Called by hand to bring the two barriers into the enabled state that fits the stored switch.
    valueChanged(kUseRangeTag);
}

PTransposeSetupDialog::~PTransposeSetupDialog()
{
    releaseValues({amount_, top_, bottom_, useRange_});
}

bool PTransposeSetupDialog::run() { return runDialog<PTransposeSetupDialog>(); }

bool PTransposeSetupDialog::fillSettingsDefaults()
{
    // The barriers start at the full range of notes with the switch off, so they limit nothing
    // until the user narrows them.
    return fillEmpty(kTransposeSection, {{"Amount", 0}, {"Top Note", 127}, {"Bottom Note", 0}, {"Use Range", 0}});
}

void PTransposeSetupDialog::write()
{
    // The barriers are stored even while disabled, so they are there again when the range is
    // switched back on.
    store(kTransposeSection, "Amount", amount_->getValue());
    store(kTransposeSection, "Top Note", top_->getValue());
    store(kTransposeSection, "Bottom Note", bottom_->getValue());
    store(kTransposeSection, "Use Range", useRange_->getValue() != 0 ? 1 : 0);
}

void PTransposeSetupDialog::valueChanged(int32_t tag)
{
    switch (tag) {
    case kUseRangeTag:
        top_->setEnabled(useRange_->getValue() != 0);
        bottom_->setEnabled(useRange_->getValue() != 0);
        break;
    case kTopTag:
        // The barrier just moved wins and takes the other along, so upper never stays below lower.
        // With lower at 60, moving upper to 50 sets lower to 50 as well. Once both are equal the
        // test fails, so a change reported back from the second value goes no further.
        if (top_->getValue() < bottom_->getValue())
            bottom_->setValue(top_->getValue());
        break;
    case kBottomTag:
        if (top_->getValue() < bottom_->getValue())
            top_->setValue(bottom_->getValue());
        break;
    default:
        break;
    }
}

// --- Velocity -----------------------------------------------------------------------------

PVelocitySetupDialog::PVelocitySetupDialog() : PMidiFunctionDialog(300, 150, kVelocityTitle.getText())
{
    // The null ends the list. The positions are the stored type numbers: 0 adds or subtracts, 1
    // compresses or expands, 2 limits. Reordering the texts would change the meaning of saved
    // settings.
    const char* types[] = {kAddSubtract.getText(), kCompressExpand.getText(), kLimit.getText(), nullptr};
    type_ = own(new UStringListValue(types), kTypeTag);
    value1_ = own(new UIntValue(-127, 127), kValue1Tag);
    value2_ = own(new UIntValue(0, 127), kValue2Tag);
    // Holds a stored number to the three entries, so a 5 would select 2, the limit.
    type_->setValue(std::clamp(stored(kVelocitySection, "Type"), 0, 2));

    auto* menu = new UOptionMenu(nextRow(), kOptionMenuStyle, type_, kType.getText(), metrics_.label);
    rows()->addChild(menu);
    // Both boxes start without a label, as applyType names them to suit the type.
    box1_ = addValueBox(value1_, "");
    box2_ = addValueBox(value2_, "");
    // Has to come before the stored numbers are loaded, because it sets the range they must fit. A
    // saved ratio of 200 lies outside the initial -127 to 127 but inside the 0 to 300 set for type
    // 1.
    applyType();
    value1_->setValue(stored(kVelocitySection, "Value 1"));
    value2_->setValue(stored(kVelocitySection, "Value 2"));
    finish("midi/velocity");
    setFocusView(box1_);
}

PVelocitySetupDialog::~PVelocitySetupDialog()
{
    releaseValues({type_, value1_, value2_});
}

bool PVelocitySetupDialog::run() { return runDialog<PVelocitySetupDialog>(); }

bool PVelocitySetupDialog::fillSettingsDefaults()
{
    return fillEmpty(kVelocitySection, {{"Type", 0}, {"Value 1", 0}, {"Value 2", 0}});
}

// Gives the two shared values the range, label and unit of the selected type. The second value is
// used by the limit alone; for the other types it is disabled and its label emptied, but its
// number stays and is still stored.
void PVelocitySetupDialog::applyType()
{
    switch (type_->getValue()) {
    case 0:
        value1_->setMin(-127);
        value1_->setMax(127);
        value2_->setEnabled(false);
        box1_->setName(kAmount.getText());
        box1_->setUnit("");
        box2_->setName("");
        break;
    case 1:
        // The ratio is a percentage: 100 is the original velocity and 300 three times that.
        value1_->setMin(0);
        value1_->setMax(300);
        value2_->setEnabled(false);
        box1_->setName(kRatio.getText());
        box1_->setUnit("%");
        box2_->setName("");
        break;
    // The limit: the first value is the upper bound and the second the lower, both within the MIDI
    // velocities 0 to 127.
    default:
        value1_->setMin(0);
        value1_->setMax(127);
        value2_->setMin(0);
        value2_->setMax(127);
        value2_->setEnabled(true);
        box1_->setName(kUpper.getText());
        box1_->setUnit("");
        box2_->setName(kLower.getText());
        break;
    }
    box1_->invalidateAll();
}

void PVelocitySetupDialog::write()
{
    store(kVelocitySection, "Type", type_->getValue());
    store(kVelocitySection, "Value 1", value1_->getValue());
    store(kVelocitySection, "Value 2", value2_->getValue());
}

void PVelocitySetupDialog::valueChanged(int32_t tag)
{
    // The two values form an upper and a lower bound for the limit alone. For the other types an
    // amount of -10 beside an unused 0 is no conflict and must not move anything.
    const bool limit = type_->getValue() == 2;
    switch (tag) {
    case kTypeTag:
        applyType();
        break;
    case kValue1Tag:
        // As with the transpose barriers, the bound just changed pushes the other one: an upper of
        // 40 with a lower of 64 brings the lower down to 40.
        if (limit && value1_->getValue() < value2_->getValue())
            value2_->setValue(value1_->getValue());
        break;
    case kValue2Tag:
        if (limit && value1_->getValue() < value2_->getValue())
            value1_->setValue(value2_->getValue());
        break;
    default:
        break;
    }
}

// --- Delete Notes -------------------------------------------------------------------------

PRemoveNotesSetupDialog::PRemoveNotesSetupDialog() : PMidiFunctionDialog(300, 220, kDeleteNotesTitle.getText())
{
    minTicks_ = own(new UIntValue(1, 10000), kMinTicksTag);
    minTicks_->setValue(stored(kRemoveNotesSection, "Minimum Ticks"));
    // The bar shows the length within its own range (it holds its value to that range), so a
    // minimum longer than the bar stays as it is.
    barTicks_ = own(new UIntValue(1, PBarRange::kTicksPerBar), kBarTicksTag);
    // Has no owner, since the velocity has no second control to keep in step.
    minVelocity_ = new UIntValue(0, 127);
    minVelocity_->setValue(stored(kRemoveNotesSection, "Minimum Velocity"));
    useTicks_ = own(new UValue, kUseTicksTag);
    useTicks_->setValue(stored(kRemoveNotesSection, "Use Ticks") != 0 ? 1 : 0);
    useVelocity_ = own(new UValue, kUseVelocityTag);
    useVelocity_->setValue(stored(kRemoveNotesSection, "Use Velocity") != 0 ? 1 : 0);
    const char* combinations[] = {kBoth.getText(), kOneOf.getText(), nullptr};
    combination_ = new UStringListValue(combinations);
    // The stored number is the position in the list, 0 for both criteria and 1 for either, and is
    // held to those two.
    combination_->setValue(std::clamp(stored(kRemoveNotesSection, "Combination"), 0, 1));

    // Each criterion: its switch at the row's left, the value box beside it.
    const auto criterion = [&](UValue* use, UValue* value, const char* label) {
        // The switch takes the row's first 20 units, and the value box starts one spacing after
        // it. With a row starting at 8 and spacing 8, the box starts at 36.
        URect row = nextRow();
        rows()->addChild(new UCheckBox(URect(row.left, row.top, row.left + kCheckWidth, row.bottom), use, ""));
        row.left += kCheckWidth + metrics_.spacing;
        rows()->addChild(new UValueBox(row, kValueBoxStyle, value, label, metrics_.label));
    };
    criterion(useTicks_, minTicks_, kMinimumLength.getText());
    URect bar = nextRow();
    // The same offset as in the criterion rows lines the bar up under the length's box and leaves
    // the switch column empty.
    bar.left += kCheckWidth + metrics_.spacing;
    barRange_ = new PBarRange(bar, PBarRange::kFramed | PBarRange::kRangeMenu, barTicks_, PBarRange::kBar, nullptr);
    rows()->addChild(barRange_);
    barTicks_->setValue(minTicks_->getValue());
    criterion(useVelocity_, minVelocity_, kMinimumVelocity.getText());
    rows()->addChild(new UOptionToggle(nextRow(), 0, combination_, kRemoveWhenUnder.getText(), metrics_.label));
    finish("midi/remove notes");
    // Sets the enabled states from the stored switches. If both were stored as off, this call
    // switches the velocity criterion on, because it passes the tag of the length's switch.
    valueChanged(kUseTicksTag);
}

PRemoveNotesSetupDialog::~PRemoveNotesSetupDialog()
{
    releaseValues({minTicks_, minVelocity_, useTicks_, useVelocity_, combination_, barTicks_});
}

bool PRemoveNotesSetupDialog::run() { return runDialog<PRemoveNotesSetupDialog>(); }

bool PRemoveNotesSetupDialog::fillSettingsDefaults()
{
    // Out of the box both criteria are on and combined with "Both", with limits of 120 ticks and
    // velocity 20.
    return fillEmpty(kRemoveNotesSection, {{"Minimum Ticks", 120},
                                           {"Minimum Velocity", 20},
                                           {"Use Ticks", 1},
                                           {"Use Velocity", 1},
                                           {"Combination", 0}});
}

void PRemoveNotesSetupDialog::write()
{
    store(kRemoveNotesSection, "Minimum Ticks", minTicks_->getValue());
    store(kRemoveNotesSection, "Minimum Velocity", minVelocity_->getValue());
    store(kRemoveNotesSection, "Use Ticks", useTicks_->getValue() != 0 ? 1 : 0);
    store(kRemoveNotesSection, "Use Velocity", useVelocity_->getValue() != 0 ? 1 : 0);
    store(kRemoveNotesSection, "Combination", combination_->getValue());
}

void PRemoveNotesSetupDialog::valueChanged(int32_t tag)
{
    // The number field and the bar stand for the same length, so a change in one is copied to the
    // other. Neither affects which controls are enabled, hence the early returns.
    if (tag == kMinTicksTag) {
        barTicks_->setValue(minTicks_->getValue());
        return;
    }
    if (tag == kBarTicksTag) {
        minTicks_->setValue(barTicks_->getValue());
        return;
    }
    if (tag != kUseTicksTag && tag != kUseVelocityTag)
        return;
    // One criterion always stays on: switching off the last one switches the other on.
    if (!useTicks_->getValue() && !useVelocity_->getValue())
        (tag == kUseTicksTag ? useVelocity_ : useTicks_)->setValue(1);
    // Read after the step above, so a switch that was just forced on also enables its controls.
    const bool ticks = useTicks_->getValue() != 0;
    const bool velocity = useVelocity_->getValue() != 0;
    minTicks_->setEnabled(ticks);
    barTicks_->setEnabled(ticks);
    minVelocity_->setEnabled(velocity);
    // How the criteria combine matters only when both are on.
    combination_->setEnabled(ticks && velocity);
}

// --- Dissolve Part ------------------------------------------------------------------------

PMidiDissolveOptionsDialog::PMidiDissolveOptionsDialog() = default;

// The scheme is asked directly because metrics_ is not filled until the base constructor, which
// needs this height, has run. Without a scheme the height is 5 * 24 = 120.
PMidiDissolveOptionsDialog::PMidiDissolveOptionsDialog(bool channelsPossible, bool pitchesPossible)
    : PMidiFunctionDialog(300, 5 * (UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(1) : 24),
                          kDissolveTitle.getText())
{
    const URect first = nextRow();
    const URect second = nextRow();
    // One group covers both rows, and its buttons are placed relative to the group's top. With
    // rows at 8 to 28 and 36 to 56 the group spans 8 to 56 and the buttons sit at 0 to 20 and 28
    // to 48.
    group_ = new URadioGroup(URect(first.left, first.top, first.right, second.bottom));
    for (const auto& [row, text] : {std::pair{first, kSeparateChannels.getText()}, {second, kSeparatePitches.getText()}}) {
        auto* value = new UValue;
        group_->addChild(new URadioButton(URect(0, row.top - first.top, row.getWidth(), row.bottom - first.top), value,
                                          text));
        // The dialog keeps no pointer to the value and lets its reference go here; the answer is
        // read from the group's selection instead.
        value->release();
    }
    rows()->addChild(group_);
    // Channels are preselected when possible, otherwise pitches, and a split that can't be done is
    // disabled. With neither possible nothing is selected here.
    if (channelsPossible) {
        group_->select(0);
    } else {
        group_->getButton(0)->setEnabled(false);
        if (pitchesPossible)
            group_->select(1);
    }
    if (!pitchesPossible)
        group_->getButton(1)->setEnabled(false);
    finish("midi/dissolve parts");
}

// On OK choice becomes the selected button's position, 0 for channels and 1 for pitches; on cancel
// it is left untouched. The group is read before the release because it belongs to the dialog.
bool PMidiDissolveOptionsDialog::run(bool channelsPossible, bool pitchesPossible, int32_t& choice)
{
    auto* dialog = new PMidiDissolveOptionsDialog(channelsPossible, pitchesPossible);
    dialog->runModal();
    const bool confirmed = dialog->isConfirmed();
    if (confirmed)
        choice = dialog->getGroup()->getSelected();
    dialog->release();
    return confirmed;
}

// --- Merge options ------------------------------------------------------------------------

PMidiMergeOptionsDialog::PMidiMergeOptionsDialog() = default;

// The unnamed argument carries no information; it only tells this constructor from the default
// one, which class registration uses and which adds no controls.
PMidiMergeOptionsDialog::PMidiMergeOptionsDialog(bool)
    : PMidiFunctionDialog(300, 7 * (UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(1) : 24),
                          kMergeTitle.getText())
{
    // Unlike the radio buttons' values, these are kept by the dialog, because run reads them after
    // the modal loop; the destructor lets them go.
    const auto box = [&](UTranslatedString& text) {
        auto* value = new UValue;
        rows()->addChild(new UCheckBox(nextRow(), value, text.getText()));
        return value;
    };
    includeInserts_ = box(kIncludeInserts);
    includeSends_ = box(kIncludeSends);
    eraseDestination_ = box(kEraseDestination);
    finish("midi/merge midi");
}

PMidiMergeOptionsDialog::~PMidiMergeOptionsDialog()
{
    releaseValues({includeInserts_, includeSends_, eraseDestination_});
}

bool PMidiMergeOptionsDialog::run(bool& includeInserts, bool& includeSends, bool& eraseDestination)
{
    auto* dialog = new PMidiMergeOptionsDialog(true);
    dialog->runModal();
    const bool confirmed = dialog->isConfirmed();
    // The caller's three flags change only on OK, and they are copied out before the release that
    // may take the dialog and its values away.
    if (confirmed) {
        includeInserts = dialog->getIncludeInserts()->getValue() != 0;
        includeSends = dialog->getIncludeSends()->getValue() != 0;
        eraseDestination = dialog->getEraseDestination()->getValue() != 0;
    }
    dialog->release();
    return confirmed;
}

// Registers the five dialogs as modal dialogs that can be created by default construction, then
// sets up the filling of the defaults for the three that store settings.
void registerMidiFunctionDialogs()
{
    registerClass<PTransposeSetupDialog>(UModalDialog::classRecord(), &createDefaultInstance<PTransposeSetupDialog>);
    registerClass<PVelocitySetupDialog>(UModalDialog::classRecord(), &createDefaultInstance<PVelocitySetupDialog>);
    registerClass<PRemoveNotesSetupDialog>(UModalDialog::classRecord(),
                                           &createDefaultInstance<PRemoveNotesSetupDialog>);
    registerClass<PMidiDissolveOptionsDialog>(UModalDialog::classRecord(),
                                              &createDefaultInstance<PMidiDissolveOptionsDialog>);
    registerClass<PMidiMergeOptionsDialog>(UModalDialog::classRecord(), &createDefaultInstance<PMidiMergeOptionsDialog>);
    // Being static, the initializers are made once however often this function runs. They fill
    // sections that are still empty, so that a first dialog shows useful numbers instead of zeros.
    static FInitializer transpose(&PTransposeSetupDialog::fillSettingsDefaults, "PTransposeSetupDialog", nullptr, FHookScope::kProgram);
    static FInitializer velocity(&PVelocitySetupDialog::fillSettingsDefaults, "PVelocitySetupDialog", nullptr, FHookScope::kProgram);
    static FInitializer removeNotes(&PRemoveNotesSetupDialog::fillSettingsDefaults, "PRemoveNotesSetupDialog", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
