/*
 * Builds a modal dialog from a skin template, runs it and takes it down again, all within one call
 * of createDialog(). The controller is the builder's client, the window's owner and the dialog's
 * runner, so values, messages and button presses come back to it while that call is still waiting
 * in runModal(). update() or a subclass then calls closeDialog(), which lets the call go on.
 * dialog_ is set just for that time and also keeps a second dialog from starting.
 */
#include "ui/skin/UDialogController.h"

#include <algorithm>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {
constexpr uint8_t kButtonOk = 0x1;
constexpr uint8_t kButtonCancel = 0x2;
} // namespace

UDialogController::~UDialogController() = default;

UValue* UDialogController::findValue(const char*, uint32_t) { return nullptr; }

// A subclass can answer the builder by overriding findValue() alone, or override this method, in
// which case findValue() is not asked.
UValue* UDialogController::getValue(const char* name) { return findValue(name, 0); }

UControl* UDialogController::findControlByTag(UView* view, int32_t tag)
{
    if (!view)
        return nullptr;
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children) {
        // The class is checked before the cast, as plain views have no tag. If several controls
        // share a tag, the first one met wins.
        if (child->isA("UControl") && static_cast<UControl*>(child)->getTag() == tag)
            return static_cast<UControl*>(child);
        if (UControl* found = findControlByTag(child, tag))
            return found;
    }
    return nullptr;
}

bool UDialogController::createDialog(uint32_t style, const char* title)
{
    if (dialog_ || templateName_.isEmpty())
        return false;
    // A template the skin lacks shows no empty dialog.
    UView* content = UIWizard::instance().createView(templateName_.text(), this);
    if (!content)
        return false;
    auto* dialog = new UModalDialog(URect(), style, title ? title : tr(templateName_.text()));
    dialog->setSettingsKey(templateName_.text());
    dialog->setOwner(this);
    dialog->setRunner(this);
    // The controller stays while its dialog runs, whoever else lets it go.
    retain();
    // Set before the dialog runs, so that closeDialog() finds it when a button is heard inside
    // runModal().
    dialog_ = dialog;

    UScheme* scheme = dialog->getScheme();
    UScheme standard;
    // The fallback is a local object, so the pointer is good until this call returns, which covers
    // its uses below.
    if (!scheme)
        scheme = &standard;
    const int32_t margin = scheme->getMetric(SchemeMetric::kMargin);
    if (!dialog->addChild(content))
        content->release();
    dialog->sizeToChildren(margin, margin);

    // If the description is not a template element, the cast gives null and the dialog runs with
    // its content alone, without standard buttons or a default button.
    auto* element = dynamic_cast<UITemplateElement*>(
        UIWizard::instance().getDescription()->findViewDescription(templateName_.text()));
    bool okAdded = false;
    if (element) {
        const bool ok = element->buttons & kButtonOk, cancel = element->buttons & kButtonCancel;
        const bool help = !element->help.isEmpty();
        const int32_t n = int32_t(ok) + int32_t(cancel) + int32_t(help);
        if (n > 0) {
            UPoint size;
            dialog->getSize(size);
            size.y += scheme->getMetric(SchemeMetric::kButtonHeight) + 2 * margin;
            // The row needs a margin on both sides of every button. Three buttons of width 80 with
            // margin 10 take 3 * 80 + 4 * 10 = 280, so a dialog 200 wide grows to 280 and a wider
            // one keeps its width.
            size.x = std::max(size.x, n * scheme->getMetric(SchemeMetric::kButtonWidth) + (n + 1) * margin);
            dialog->setSize(size);
        }
        if (ok) {
            dialog->addOkCancelButtons(kOkTag, cancel ? kCancelTag : UModalDialog::kNoCancel);
            okAdded = true;
        }
        if (help)
            dialog->addHelpButton(element->help.text());
        const int32_t tag = getDefaultButtonTag();
        // An OK button just added needs no search when it is the default. Any other tag from 0 up
        // is looked for in the template's content, and a tag not found there leaves the default as
        // it is.
        if (!(okAdded && tag == kOkTag) && tag >= 0)
            if (UControl* button = findControlByTag(content, tag))
                dialog->setDefaultButton(button);
    }
    // Made empty and centred, the dialog is centred again at the size it grew to.
    dialog->centerOnScreen();
    dialog->runModal();
    // From here closeDialog() does nothing. The owner is cleared before the release, so that a
    // window someone else still holds does not call a controller that may be gone. The last
    // release() pairs with the retain() above and can destroy this object, so no member may be
    // used after it.
    dialog_ = nullptr;
    dialog->setOwner(nullptr);
    dialog->release();
    release();
    return true;
}

void UDialogController::closeDialog()
{
    // The pointer stays set until runModal() has returned, so createDialog() still refuses a new
    // dialog right after this call.
    if (dialog_)
        dialog_->close();
}

void UDialogController::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    // The tags alone decide, so a subclass value tagged 1 or -1 would close the dialog too; give
    // other values other tags.
    if (value && (value->getTag() == kOkTag || value->getTag() == kCancelTag)) {
        closeDialog();
        return;
    }
    FShared::update(sender, hint);
}

void registerDialogControllerClasses()
{
    registerClass<UDialogController>(FShared::classRecord(), &createDefaultInstance<UDialogController>);
}

} // namespace lumetra
