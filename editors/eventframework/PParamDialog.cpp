/*
 * Asks two modal questions: how often to repeat events, and which event attributes to lock.
 * askRepeat and askLock each build a dialog from the scheme's metrics, start it with run and read
 * the controls only after a confirmed close. Meanwhile the button values arrive in update, which
 * notes OK in confirmed_ and closes the dialog; run returns that flag. The controls belong to the
 * dialog, so both functions release it last.
 */
#include "editors/eventframework/PParamDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

UTranslatedString repeatTitle{"Repeat Events"};
UTranslatedString countText{"Count"};
UTranslatedString sharedText{"Shared Copies"};
UTranslatedString editingText{"Editing"};
UTranslatedString lockTitle{"Lock Event Attributes"};
UTranslatedString positionText{"Position Locked"};
UTranslatedString sizeText{"Size Locked"};
UTranslatedString othersText{"Others Locked"};

constexpr int32_t kFrameStyle = 3;
constexpr int32_t kValueBoxStyle = 1;

// Set only for the length of run, and not retained.
PParamDialog* gOpenDialog = nullptr;
PParamDialog::OpenHook gOpenHook = nullptr;
void* gOpenHookData = nullptr;

struct Metrics {
    int32_t m0 = 8, m1 = 24, m2 = 80, m3 = 20;
};

Metrics metrics()
{
    Metrics m;
    if (UScheme* scheme = UScheme::getCurrentScheme()) {
        m.m0 = scheme->getMetric(0);
        m.m1 = scheme->getMetric(1);
        m.m2 = scheme->getMetric(2);
        m.m3 = scheme->getMetric(3);
    }
    return m;
}

// With the default metrics this is 5 * 8 + 3 * 80 = 280 wide.
URect dialogRect(const Metrics& m, int32_t height) { return URect(0, 0, 5 * m.m0 + 3 * m.m2, height); }

URect frameRect(const Metrics& m, const URect& dialog)
{
    // Keeps the strip for the buttons free: with the default metrics a dialog 280 wide and 160
    // high gets a frame from (8, 8) to (272, 120).
    URect frame(0, 0, dialog.getWidth(), dialog.getHeight() - m.m1 - m.m0);
    return frame.inset(m.m0);
}

} // namespace

// Return in the focused count box commits the count and confirms, as in every dialog.
PParamDialog::PParamDialog(const URect& frame, const char* title)
    : UModalDialog(frame, kStyleReturnToDialog, title)
{
    setRunner(this);
    setPosition(UPoint(frame.left + kPosition, frame.top + kPosition));
}

PParamDialog::~PParamDialog() = default;

void PParamDialog::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    // Only a non-zero value counts as a press; other senders and values going back to 0 are left
    // to the base class.
    if (!value || value->getValue() == 0) {
        UModalDialog::update(sender, hint);
        return;
    }
    if (value->getTag() == kOkTag) {
        // Noted before closing, because run reads it once the modal loop has ended.
        confirmed_ = true;
        close();
    } else if (value->getTag() == kCancelTag) {
        close();
    } else {
        UModalDialog::update(sender, hint);
    }
}

bool PParamDialog::run()
{
    gOpenDialog = this;
    // Called after gOpenDialog is set and before the modal loop blocks, so the hook already finds
    // the dialog through getOpenDialog.
    if (gOpenHook)
        gOpenHook(this, gOpenHookData);
    runModal();
    gOpenDialog = nullptr;
    return confirmed_;
}

bool PParamDialog::askRepeat(int32_t& count, bool& shared)
{
    const Metrics m = metrics();
    const URect rect = dialogRect(m, kRepeatHeight);
    auto* dialog = new PParamDialog(rect, repeatTitle.getText());

    const URect frameBounds = frameRect(m, rect);
    auto* frame = new UFrame(frameBounds, kFrameStyle, nullptr);
    dialog->addChild(frame);

    URect box(0, 0, frameBounds.getWidth() - 4 * m.m0, m.m3);
    // Centres each row in its half of the frame: in a frame 80 high with rows of 20, the first
    // starts at (40 - 20) / 2 = 10 and the second, half a frame lower, at 50.
    box.offset(2 * m.m0, (frameBounds.getHeight() / 2 - m.m3) / 2);
    auto* countBox = new UValueBox(box, kValueBoxStyle, kMinCount, kMinCount, kMaxCount, countText.getText(),
                                   kCountInset);
    countBox->getValue()->setWheelSteps(true);
    frame->addChild(countBox);

    box.offset(0, frameBounds.getHeight() / 2);
    auto* sharedValue = new UValue;
    auto* sharedBox = new UCheckBox(box, sharedValue, sharedText.getText());
    // The check box keeps its own reference to the value, which is read back through it after the
    // run.
    sharedValue->release();
    frame->addChild(sharedBox);

    // Cleared before the run, so a cancelled dialog leaves 0 and false whatever the caller passed
    // in.
    count = 0;
    shared = false;
    dialog->addHelpButton("edit/repeat");
    dialog->addOkCancelButtons(kOkTag, kCancelTag);
    dialog->setFocusView(countBox);

    const bool confirmed = dialog->run();
    if (confirmed) {
        count = countBox->getValue()->getValue();
        shared = sharedBox->getValue()->getValue() != 0;
    }
    dialog->release();
    return confirmed;
}

bool PParamDialog::askLock(int32_t& attributes)
{
    // With no lock set, the preference decides if it exists, and no dialog appears; the result is
    // true even if its value is 0. Locks already set bring up the dialog, ticked to match.
    if (attributes == 0) {
        if (GPreferenceManager* manager = GPreferenceManager::getInstance()) {
            // The lookup goes by the translated titles and ends at the null. lockTitle is the
            // dialog's title too, so changing that text also changes the path.
            const char* path[] = {editingText.getText(), lockTitle.getText(), nullptr};
            auto* preference = dynamic_cast<GPreferenceValue*>(manager->lookupPreference(path));
            if (preference && preference->getValue()) {
                attributes = preference->getValue()->getValue();
                return true;
            }
        }
    }
    const Metrics m = metrics();
    const URect rect = dialogRect(m, kLockHeight);
    auto* dialog = new PParamDialog(rect, lockTitle.getText());
    auto* frame = new UFrame(frameRect(m, rect), kFrameStyle, nullptr);

    // Each box stands for one bit: position and others together make 1 + 4 = 5.
    const struct {
        int32_t bit;
        UTranslatedString* title;
    } boxes[] = {{1, &positionText}, {2, &sizeText}, {4, &othersText}};
    UCheckBox* checks[3] = {};
    URect place(m.m0, m.m0, m.m0, m.m0 + m.m3);
    for (int32_t i = 0; i < 3; ++i) {
        auto* value = new UValue;
        value->setValue((attributes & boxes[i].bit) ? 1 : 0);
        checks[i] = new UCheckBox(place, value, boxes[i].title->getText());
        value->release();
        frame->addChild(checks[i]);
        // With the default metrics the boxes start at 8, 36 and 64.
        place.offset(0, m.m0 + m.m3);
    }
    const int32_t right = frame->getFrame().right;
    frame->sizeToChildren(m.m0, m.m0);
    URect sized = frame->getFrame();
    // Fitting the frame to its boxes can change its width, so the old right edge is put back.
    sized.right = right;
    frame->setFrame(sized, false);
    dialog->addChild(frame);
    dialog->sizeToChildren(m.m0, m.m0);
    UPoint size;
    dialog->getSize(size);
    // Room below the frame for the buttons added next, 8 + 24 = 32 with the default metrics.
    size.y += m.m0 + m.m1;
    dialog->setSize(size);

    dialog->addHelpButton("edit/lock events");
    dialog->addOkCancelButtons(kOkTag, kCancelTag);
    dialog->setFocusView(checks[0]);

    const bool confirmed = dialog->run();
    if (confirmed) {
        // Built up from 0, so a bit outside these three is dropped on OK; on cancel the caller's
        // value stays as it was.
        int32_t chosen = 0;
        for (int32_t i = 0; i < 3; ++i)
            if (checks[i]->getValue()->getValue() != 0)
                chosen |= boxes[i].bit;
        attributes = chosen;
    }
    dialog->release();
    return confirmed;
}

PParamDialog* PParamDialog::getOpenDialog() { return gOpenDialog; }

void PParamDialog::setOpenHookForTesting(OpenHook hook, void* data)
{
    // Stays in force for later dialogs until replaced; a null hook turns it off.
    gOpenHook = hook;
    gOpenHookData = data;
}

void registerParamDialogClass()
{
    registerClass<PParamDialog>(UModalDialog::classRecord(), &createDefaultInstance<PParamDialog>);
}

} // namespace lumetra
