#pragma once
// The controller of a modal dialog described in the skin: it builds the dialog from the
// named description with itself as the builder's client, adds the standard OK (tag 1) and
// Cancel (tag -1) buttons, owns the dialog window (so that the messages the window does not
// take reach the controller) and hears the buttons as the dialog's runner. The dialog runs
// modally and is released when it closes.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

class UModalDialog;

class UDialogController : public FShared, public UDescriptionClient, public UWindowOwner {
    LUMETRA_DECLARE_CLASS(UDialogController, FShared)
public:
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;

    UDialogController() = default;
    explicit UDialogController(const char* descriptionName) : descriptionName_(descriptionName) {}
    UDialogController(const UDialogController&) = delete;
    UDialogController& operator=(const UDialogController&) = delete;
    ~UDialogController() override;
    CmObject* clone() const override { return nullptr; }

    const CmStr& getDescriptionName() const { return descriptionName_; }
    // Builds, runs and releases the dialog; false (nothing shown) when the skin has no
    // description of that name or a dialog of this controller is running already.
    virtual bool createDialog(uint32_t style, const char* title);
    // Ends the running dialog; nothing when none runs.
    virtual void closeDialog();
    // The running dialog; none outside createDialog.
    UModalDialog* getDialog() const { return dialog_; }

    // OK and Cancel close the dialog.
    void update(CmObject* sender, int32_t hint) override;

    // The description client.
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    bool handleMessage(FMessage* message) override { return FShared::handleMessage(message); }
    UValue* getValue(const char*) override { return nullptr; }

    // The window owner.
    CmObject* getOwnerObject() override { return this; }
    int32_t handleOwnerMessage(FMessage* message) override { return handleMessage(message) ? 1 : 0; }

private:
    CmStr descriptionName_;
    UModalDialog* dialog_ = nullptr; // held while it runs
};

void registerDialogControllerClasses();

} // namespace lumetra
