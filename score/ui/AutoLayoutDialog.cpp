/*
 * Keeps one bar count for the whole program, lets a dialog edit it, and serves the auto layout
 * hook, which either runs that dialog or drives a shared progress window. The dialog starts from
 * the stored count and writes changes back as they happen, while its result is handed over
 * separately when it closes. A separate list control converts between its rows and note lengths in
 * ticks. Registration also hooks the count up to the saved settings and to a reset at program end.
 */
#include "score/ui/AutoLayoutDialog.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "score/model/ScoreSeams.h"
#include "ui/controls/UProgressDialog.h"

#include <algorithm>
#include <string_view>

namespace lumetra {

// --- AutoLayoutBars --------------------------------------------------------------------------

AutoLayoutBars& AutoLayoutBars::instance()
{
    static AutoLayoutBars bars;
    return bars;
}

void AutoLayoutBars::addSaver() { FDefaultPool::addAutoSaver(&instance(), 0, 0, kSaverName); }

bool AutoLayoutBars::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int16_t value = 0;
    // A missing stream or failed read leaves the current count as it was; a stored number outside
    // the range is pulled to the nearest limit.
    if (!stream || !stream->readInt16(value))
        return false;
    bars = std::clamp(value, kMin, kMax);
    return true;
}

bool AutoLayoutBars::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt16(bars);
}

// --- AutoLayoutDialog ------------------------------------------------------------------------

AutoLayoutDialog::AutoLayoutDialog()
    : UDialogController(kTemplate), ok_(new UValue), cancel_(new UValue), value_(new UIntValue(AutoLayoutBars::kMin, AutoLayoutBars::kMax))
{
    // Set before the owner is attached, so the starting value isn't reported to this dialog as a
    // change.
    value_->setValue(AutoLayoutBars::instance().bars);
    ok_->setOwner(this, kOkTag);
    cancel_->setOwner(this, kCancelTag);
    value_->setOwner(this, kValueTag);
}

AutoLayoutDialog::~AutoLayoutDialog()
{
    // The owner is cleared before the release because another holder may keep a value alive, and
    // it must not go on pointing at a destroyed dialog. The cast gives the list a single element
    // type.
    for (UValue* value : {ok_, cancel_, static_cast<UValue*>(value_)}) {
        value->setOwner(nullptr, 0);
        value->release();
    }
}

UValue* AutoLayoutDialog::findValue(const char* name, uint32_t)
{
    if (!name)
        return nullptr;
    const std::string_view n(name);
    return n == "OK" ? ok_ : n == "Cancel" ? cancel_ : n == "value" ? value_ : nullptr;
}

UValue* AutoLayoutDialog::valueForTag(int32_t tag) const
{
    return tag == kOkTag ? ok_ : tag == kCancelTag ? cancel_ : tag == kValueTag ? value_ : nullptr;
}

void AutoLayoutDialog::update(CmObject* sender, int32_t)
{
    if (sender == value_) {
        // Clamped while still 32 bits wide: narrowing first would turn 70000 into 4464, which
        // could then pass as a valid count. The count is stored on every change, so closing with
        // Cancel doesn't restore the earlier one.
        AutoLayoutBars::instance().bars = int16_t(std::clamp(value_->getValue(), int32_t(AutoLayoutBars::kMin),
                                                             int32_t(AutoLayoutBars::kMax)));
        return;
    }
    if (sender == ok_ || sender == cancel_) {
        // Cancel yields 0 and OK the number in the field. The result is set before closing so that
        // run() can read it afterwards.
        result_ = sender == ok_ ? value_->getValue() : 0;
        closeDialog();
    }
}

int32_t AutoLayoutDialog::run()
{
    auto* dialog = new AutoLayoutDialog;
    dialog->createDialog(0, tr(kTemplate));
    // Read before the release, which may destroy the dialog.
    const int32_t chosen = dialog->result();
    dialog->release();
    return chosen;
}

// --- the hook --------------------------------------------------------------------------------

namespace {

// The program's one progress display: at most one auto layout runs at a time.
UProgressDialog*& progressSlot()
{
    // Returned by reference so that callers can fill or clear the slot as well as read it.
    static UProgressDialog* slot = nullptr;
    return slot;
}

void closeProgress()
{
    UProgressDialog*& slot = progressSlot();
    if (!slot)
        return;
    UProgressDialog* dialog = slot;
    // Emptied before closing, so code that runs during close() finds no progress window and can't
    // close it twice. The local pointer keeps the dialog reachable for the final release.
    slot = nullptr;
    dialog->close();
    dialog->release();
}

} // namespace

// Hands out the pointer without adding a reference; it is null while no progress window is open.
UProgressDialog* autoLayoutProgress() { return progressSlot(); }

int32_t runAutoLayoutHook(uint8_t* abortFlag, int16_t mode, int32_t a, int32_t b)
{
    switch (mode) {
    case ScoreEditHelper::kAutoLayoutDialog:
        return AutoLayoutDialog::run();
    case ScoreEditHelper::kAutoLayoutOpenProgress:
        // A second open keeps the existing window, and with it the first abort flag; it then only
        // updates the figures.
        if (!progressSlot()) {
            auto* dialog = new UProgressDialog(tr("Auto Layout"), abortFlag, 0);
            // The slot holds its own reference: closing the window releases the window's.
            dialog->retain();
            dialog->show();
            progressSlot() = dialog;
        }
        [[fallthrough]];
    case ScoreEditHelper::kAutoLayoutProgress:
        // Here b is the maximum and a the position. Without an open window the update does
        // nothing.
        if (UProgressDialog* dialog = progressSlot()) {
            dialog->setMaximum(b);
            dialog->setProgress(a);
        }
        return 0;
    case ScoreEditHelper::kAutoLayoutCloseProgress:
        closeProgress();
        return 0;
    default:
        return 0;
    }
}

// --- NoteValueList ---------------------------------------------------------------------------

namespace {

constexpr int32_t kTicksPerQuarter = 480;
const char* const kNoteValueLabels[NoteValueList::kEntries] = {"64 ", "32 ", "16 ", " 8 ", " 4 ",
                                                               "64T", "32T", "16T", " 8T", " 4T"};
// Shares its order with both halves of the labels, since index % 5 picks the divisor for plain and
// triplet rows alike.
constexpr int32_t kDivisors[5] = {64, 32, 16, 8, 4};

} // namespace

NoteValueList::NoteValueList()
{
    for (const char* label : kNoteValueLabels)
        appendString(tr(label));
    setMin(0);
    setMax(kEntries - 1);
    setValue(0);
}

int32_t NoteValueList::ticksAt(int32_t index)
{
    if (index < 0 || index >= kEntries)
        return 0;
    // Row 0 gives 1920 / 64 = 30 ticks and row 4 gives 480. Rows from 5 on take two thirds of the
    // same length, so row 9 gives 320; multiplying by 2 first keeps the integer division from
    // yielding zero.
    const int32_t plain = 4 * kTicksPerQuarter / kDivisors[index % 5];
    return index < 5 ? plain : plain * 2 / 3;
}

void NoteValueList::selectTicks(int32_t ticks)
{
    // The rows all have different lengths, so at most one matches. A length not in the list, such
    // as 100, leaves the selection unchanged.
    for (int32_t i = 0; i < kEntries; ++i) {
        if (ticksAt(i) == ticks) {
            setValue(i);
            return;
        }
    }
}

int32_t NoteValueList::selectedTicks() const { return ticksAt(getValue()); }

void registerAutoLayoutDialogClasses()
{
    registerClass<AutoLayoutBars>(CmObject::classRecord(), &createDefaultInstance<AutoLayoutBars>);
    registerClass<AutoLayoutDialog>(UDialogController::classRecord(), &createDefaultInstance<AutoLayoutDialog>);
    // Hands the settings pool the same instance the dialog edits, so what is saved is the live
    // count.
    AutoLayoutBars::addSaver();
    // The dialog's number is the program's: the next program reads its own settings' or
    // starts at the default.
    static FTerminator reset(
        [] {
            AutoLayoutBars::instance().bars = AutoLayoutBars::kDefault;
            return true;
        },
        "AutoLayoutBars", FHookScope::kProgram);
}

} // namespace lumetra
