/*
 * Lets the user sort controllers into a shown and a hidden list while working on a private copy of
 * the menu set. The constructor fills both lists from that copy, the arrow buttons move rows and
 * flip the matching bits, and update() routes the buttons' values. The caller's set is touched
 * only on OK, so Cancel needs no undoing.
 */
#include "editors/midi/PCtrlSetupDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PControllerValue.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {
UTranslatedString kTitle{"Controllers Menu Setup"};
UTranslatedString kInMenu{"In Menu"};
UTranslatedString kHidden{"Hidden"};
constexpr int32_t kControllers = PControllerValue::kMaxController + 1;

} // namespace

PCtrlSetupDialog::PCtrlSetupDialog() = default;

PCtrlSetupDialog::PCtrlSetupDialog(CmBitSet* menuSet)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, kTitle.getText()), menuSet_(menuSet)
{
    if (menuSet_)
        workingSet_ = *menuSet_;
    // The copy may have come with another size; the loop below tests a bit for each controller
    // number.
    workingSet_.resize(kControllers);
    UScheme standard;
    UScheme& scheme = getScheme() ? *getScheme() : standard;
    const int32_t s = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t b = scheme.getMetric(SchemeMetric::kButtonHeight);
    const int32_t w = getWidth(), h = getHeight();
    // Both columns get the same width: with a width of 300 and a margin of 10, middle is 145, the
    // left list spans 10 to 145 and the right one 155 to 290.
    const int32_t middle = w / 2 - s / 2;
    const int32_t listBottom = h - 4 * s - 2 * b;
    inMenuList_ = new UStringList(URect(s, s, middle, listBottom), kListStyle, kInMenu.getText());
    hiddenList_ = new UStringList(URect(middle + s, s, w - s, listBottom), kListStyle, kHidden.getText());
    for (int32_t c = 0; c < kControllers; ++c) {
        CmStr text;
        PControllerValue::textFor(c, text);
        (workingSet_.test(c) ? inMenuList_ : hiddenList_)->addItem(text.text());
    }
    addChild(inMenuList_);
    addChild(hiddenList_);

    const int32_t buttonTop = h - 3 * s - 2 * b;
    addChild(makePushButton(URect(s, buttonTop, middle, buttonTop + b), ">>>", kToHiddenTag));
    addChild(makePushButton(URect(middle + s, buttonTop, w - s, buttonTop + b), "<<<", kToMenuTag));
    addHelpButton(kHelpTopic);
    addOkCancelButtons(kOkButtonTag, kCancelButtonTag);
}

void PCtrlSetupDialog::moveSelectedControllers(UStringList* from, UStringList* to, bool intoMenu)
{
    if (!from || !to)
        return;
    // Going backwards, removing a row shifts only rows already visited, so the remaining indices
    // stay right.
    for (int32_t row = from->getCount() - 1; row >= 0; --row) {
        if (!from->isRowSelected(row))
            continue;
        const CmStr text = from->getItem(row);
        const int32_t number = PControllerValue::parse(text.text());
        if (number >= 0 && number < kControllers) {
            if (intoMenu)
                workingSet_.set(number);
            else
                workingSet_.clear(number);
        }
        // The place is before the first row whose number is not smaller, else the end: 8 moved
        // into 1, 7, 10 goes to row 2. The number is parsed back from the row's text.
        int32_t at = to->getCount();
        for (int32_t i = 0; i < to->getCount(); ++i)
            if (PControllerValue::parse(to->getItem(i).text()) >= number) {
                at = i;
                break;
            }
        from->deselectRow(row);
        to->insertItemAt(at, text.text());
        from->removeItem(row);
    }
}

void PCtrlSetupDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UModalDialog::update(sender, hint);
    // A button whose value falls back to 0 is ignored, so it acts only on a nonzero value.
    if (value->getValue() == 0)
        return;
    switch (value->getTag()) {
    case kToHiddenTag:
        moveSelectedControllers(inMenuList_, hiddenList_, false);
        break;
    case kToMenuTag:
        moveSelectedControllers(hiddenList_, inMenuList_, true);
        break;
    case kOkButtonTag:
        // An unchanged choice leaves the set and changed_ alone, as does a dialog made without a
        // set.
        if (menuSet_ && workingSet_ != *menuSet_) {
            changed_ = true;
            *menuSet_ = workingSet_;
        }
        close();
        break;
    case kCancelButtonTag:
        close();
        break;
    default:
        break;
    }
}

void registerCtrlSetupDialogClasses()
{
    registerClass<PCtrlSetupDialog>(UModalDialog::classRecord(), &createDefaultInstance<PCtrlSetupDialog>);
}

} // namespace lumetra
