#include "ui/skin/UDialogController.h"

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"

namespace lumetra {

UDialogController::~UDialogController() = default;

bool UDialogController::createDialog(uint32_t style, const char* title)
{
    if (dialog_ || descriptionName_.isEmpty())
        return false;
    UView* view = UIWizard::instance().createView(descriptionName_.text(), this);
    if (!view)
        return false;
    UScheme& scheme = currentControlScheme();
    const int32_t margin = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t buttonHeight = scheme.getMetric(SchemeMetric::kButtonHeight);
    const int32_t w = view->getFrame().getWidth(), h = view->getFrame().getHeight();
    auto* dialog = new UModalDialog(URect(0, 0, w + 2 * margin, h + 3 * margin + buttonHeight), style, title);
    view->setFrame(URect(margin, margin, margin + w, margin + h), false);
    if (!dialog->addChild(view))
        view->release();
    dialog->addOkCancelButtons(kOkTag, kCancelTag);
    dialog->setRunner(this);
    dialog->setOwner(this);
    // The controller stays while its dialog runs, whoever else lets it go.
    retain();
    dialog_ = dialog;
    dialog->runModal();
    dialog_ = nullptr;
    dialog->setOwner(nullptr);
    dialog->release();
    release();
    return true;
}

void UDialogController::closeDialog()
{
    if (dialog_)
        dialog_->close();
}

void UDialogController::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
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
