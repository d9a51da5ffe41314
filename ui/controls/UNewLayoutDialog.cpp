/*
 * Builds a modal dialog with one name field and writes the typed name into a window layout when OK
 * is pressed. The constructor lays out the views, update reacts to the buttons by tag and records
 * a confirmation in result_, and run reads that result once the modal loop is over. Registration
 * hands run to the window manager as its name dialog.
 */
#include "ui/controls/UNewLayoutDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

UTranslatedString kNameLabel{"Layout Name"};
constexpr int32_t kFrameStyle = 3;
constexpr uint32_t kFieldStyle = UTextDisplay::kFramed;

int32_t metric(const UView& view, int32_t which)
{
    // Stands in for a view that has no scheme; it is created on first use and shared by later
    // calls.
    static UScheme standard;
    UScheme* scheme = view.getScheme();
    return (scheme ? *scheme : standard).getMetric(which);
}

} // namespace

UNewLayoutDialog::UNewLayoutDialog() : UNewLayoutDialog("", nullptr) {}

// Return and Enter reach the dialog from the name field, so they confirm it.
UNewLayoutDialog::UNewLayoutDialog(const char* title, UWindowLayout* layout)
    : UModalDialog(URect(150, 150, 500, 240), kStyle | kStyleReturnToDialog, title), layout_(layout)
{
    const int32_t m0 = metric(*this, SchemeMetric::kMargin);
    const int32_t m1 = metric(*this, SchemeMetric::kButtonHeight);
    const int32_t m3 = metric(*this, SchemeMetric::kDataFieldHeight);
    URect content(0, 0, getWidth(), getHeight() - m1 - m0);
    content = URect(content.left + m0, content.top + m0, content.right - m0, content.bottom - m0);
    auto* frame = new UFrame(content, kFrameStyle, nullptr);
    addChild(frame);
    // Centres the field vertically in the frame. In an area of 350 by 90 with margin 10, button
    // height 20 and field height 16, the content runs from 10,10 to 340,50, so y is (40 - 16) / 2
    // = 12.
    const int32_t y = (content.getHeight() - m3) / 2;
    field_ = new UTextEdit(URect(m0, y, m0 + content.getWidth() - 2 * m0, y + m3), kFieldStyle,
                           layout ? layout->getName().text() : "", kNameLabel.getText(), kLabelWidth);
    field_->setAlignment(UTextDisplay::kAlignLeft);
    frame->addChild(field_);
    addOkCancelButtons(kOkTag, kCancelTag);
    setFocusView(field_);
    if (UController* controller = UController::getController())
        controller->setFocusView(field_);
}

UNewLayoutDialog::~UNewLayoutDialog() = default;

void UNewLayoutDialog::update(CmObject* sender, int32_t hint)
{
    // A null sender or one that is not a UValue goes to the base class; the cast relies on the isA
    // test.
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (!value) {
        UModalDialog::update(sender, hint);
        return;
    }
    if (value->getTag() == kOkTag) {
        if (result_ == 1)
            return; // a button may report more than once for one press
        result_ = 1;
        // Editing ends before the text is fetched, so getText reads the field in its finished
        // state.
        field_->getCell().endEdit();
        CmStr text;
        field_->getText(text);
        if (layout_)
            layout_->setName(text.text());
        close();
    } else if (value->getTag() == kCancelTag) {
        close();
    }
}

bool UNewLayoutDialog::run(const char* title, UWindowLayout* layout)
{
    auto* dialog = new UNewLayoutDialog(title, layout);
    dialog->runModal();
    // Read before the release, which may destroy the dialog.
    const bool confirmed = dialog->isConfirmed();
    dialog->release();
    return confirmed;
}

void registerNewLayoutDialog()
{
    registerClass<UNewLayoutDialog>(UModalDialog::classRecord(), &createDefaultInstance<UNewLayoutDialog>);
    // The current hooks are fetched, changed in one place and stored back, so the others keep
    // their values.
    UWindowManager::Hooks hooks = UWindowManager::getHooks();
    hooks.runNameDialog = &UNewLayoutDialog::run;
    UWindowManager::setHooks(hooks);
}

} // namespace lumetra
