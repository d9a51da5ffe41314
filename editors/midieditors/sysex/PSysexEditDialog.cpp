/*
 * Edits one system-exclusive message in a modal window. A controller holds a copy of the bytes,
 * the skin's template supplies the view, and the OK and Cancel messages set or clear the confirmed
 * bit before the window closes. editEvent leads from an event to a result: it runs the dialog,
 * compares the confirmed bytes with the event's own and returns a new chunk only when they differ.
 * installOpeners makes that function the opener for the controller lane and the list.
 */
#include "editors/midieditors/sysex/PSysexEditDialog.h"

#include "devices/core/PMidiEvent.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midieditors/sysex/PSysexEditController.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/data/MMidiEvent.h"
#include "project/browser/PArrInformer.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

namespace {

UTranslatedString kHexTitle{"MIDI-Hex-Editor"};
UTranslatedString kSysexTitle{"MIDI-Sysex-Editor"};

// Placed where the dialog first opens; it takes its content's size.
const URect kStartFrame(200, 200, 210, 210);

} // namespace

PSysexEditDialog::PSysexEditDialog(const PSysexChunk* data, MEditContext* context, bool hexMode)
    : UModalDialog(kStartFrame, kDialogStyle, hexMode ? kHexTitle.getText() : kSysexTitle.getText())
{
    controller_ = new PSysexEditController(data, context, this, hexMode);
    // The controller has to exist first, because the view is created with it as the source of its
    // values and its table.
    content_ = UIWizard::exists() ? UIWizard::instance().createView(kTemplateName, controller_) : nullptr;
    if (content_) {
        const int32_t width = content_->getWidth(), height = content_->getHeight();
        content_->setFrame(URect(0, 0, width, height), false);
        addChild(content_); // the dialog's child from here on
        // The top left corner stays and the size follows the content: 440 by 318 turns the start
        // frame into 200, 200, 640, 518.
        setFrame(URect(frame_.left, frame_.top, frame_.left + width, frame_.top + height));
    }
    setSettingsKey(kSettingsKey);
}

PSysexEditDialog::~PSysexEditDialog()
{
    if (controller_)
        controller_->release();
}

PSysexChunk* PSysexEditDialog::getData() const { return controller_ ? controller_->makeChunk() : new PSysexChunk(); }

bool PSysexEditDialog::handleMessage(FMessage* message)
{
    if (message && (message->is(PSysexEditController::kOkMessage) || message->is(PSysexEditController::kCancelMessage))) {
        if (message->is(PSysexEditController::kOkMessage))
            result_ |= kConfirmed;
        else
            result_ &= uint16_t(~kConfirmed);
        close();
        return true;
    }
    return UModalDialog::handleMessage(message);
}

PSysexChunk* PSysexEditDialog::editEvent(MMidiEvent* event, MEditContext* context)
{
    auto* sysex = dynamic_cast<MMidiSysex*>(event);
    if (!sysex)
        return nullptr;
    auto* dialog = new PSysexEditDialog(sysex->getChunk(), context, false);
    PSysexChunk* changed = nullptr;
    if (dialog->hasContent()) {
        dialog->runModal();
        if (dialog->isConfirmed()) {
            const PSysexChunk* old = sysex->getChunk();
            const std::vector<uint8_t>& bytes = dialog->getController()->getBytes();
            // An event without a chunk counts as different. Equal lengths are required first, so
            // the loop never asks the old chunk for a byte it does not have.
            bool same = old && old->getLength() == int32_t(bytes.size());
            for (int32_t i = 0; same && i < int32_t(bytes.size()); ++i)
                same = old->getByte(i) == bytes[size_t(i)];
            // The new chunk is made before the dialog is released below, since the bytes belong to
            // the dialog's controller.
            if (!same)
                changed = dialog->getData();
        }
    }
    dialog->release();
    return changed;
}

bool PSysexEditDialog::installOpeners()
{
    PMidiControllerView::setSysexOpener(&editEvent);
    PArrInformer::setSysexEditor(&editEvent);
    return true;
}

void registerSysexEditDialogClasses()
{
    registerClass<PSysexEditDialog>(UModalDialog::classRecord(), &createDefaultInstance<PSysexEditDialog>);
}

} // namespace lumetra
