#pragma once
// The controller of a modal dialog described in the skin: it builds the dialog from the
// named template with itself as the builder's client, sizes the dialog around it, adds the
// standard buttons the template asks for ("buttons": ok, cancel; "help": the help key),
// chooses the default button, owns the dialog window (so that the messages the window and
// the content's panel do not take reach the controller) and hears the buttons as the
// dialog's runner. The dialog runs modally and is released when it closes. Concrete
// dialogs are subclasses that answer their values and handle their controls' messages.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

class UControl;
class UModalDialog;
class UView;

class UDialogController : public FShared, public UDescriptionClient, public UWindowOwner {
    LUMETRA_DECLARE_CLASS(UDialogController, FShared)
public:
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;

    UDialogController() = default;
    // The name is copied: the caller's text need not outlive the controller.
    explicit UDialogController(const char* templateName) : templateName_(templateName) {}
    UDialogController(const UDialogController&) = delete;
    UDialogController& operator=(const UDialogController&) = delete;
    ~UDialogController() override;
    CmObject* clone() const override { return nullptr; }

    const CmStr& getTemplateName() const { return templateName_; }
    // Builds, runs and releases the dialog; returns when it has ended. False (nothing shown)
    // without a template name, when the skin has no such template, or while a dialog of this
    // controller runs already.
    virtual bool createDialog(uint32_t style, const char* title);
    // Ends the running dialog; nothing when none runs.
    virtual void closeDialog();
    // The running dialog; none outside createDialog.
    UModalDialog* getDialog() const { return dialog_; }

    // The value of a named control; the base has none.
    virtual UValue* findValue(const char* name, uint32_t selector);
    // The builder's value request: findValue (name, 0).
    UValue* getValue(const char* name) override;
    // The tag of the control that becomes the default button: 1 is OK; a negative tag
    // searches none.
    virtual int32_t getDefaultButtonTag() { return kOkTag; }
    // The first descendant of the view, depth first in child order with each view before its
    // own descendants, that is a control with the tag; null when none.
    static UControl* findControlByTag(UView* view, int32_t tag);

    // OK and Cancel close the dialog.
    void update(CmObject* sender, int32_t hint) override;

    // The description client: the controller is its own message target.
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    bool handleMessage(FMessage* message) override { return FShared::handleMessage(message); }

    // The window owner: what the window and its views pass up reaches the controller's
    // message handler (the panel's route to its controller).
    CmObject* getOwnerObject() override { return this; }
    int32_t handleOwnerMessage(FMessage* message) override { return handleMessage(message) ? 1 : 0; }

private:
    CmStr templateName_;
    UModalDialog* dialog_ = nullptr; // held while it runs
};

void registerDialogControllerClasses();

} // namespace lumetra
