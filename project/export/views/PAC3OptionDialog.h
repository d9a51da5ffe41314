#pragma once
// PAC3OptionDialog: the AC-3 export's option dialog around the encoder's view, titled with
// the view's name and as large as the view with the button row below it. Return and Esc
// are the dialog's (OK and Cancel); other keys go to the encoder's view. Cancel, by button
// or Esc, also cancels the export.
#include "project/export/views/POptionDialog.h"

namespace lumetra {

class DolbyDigitalEngine;

class PAC3OptionDialog : public POptionDialog {
    LUMETRA_DECLARE_CLASS(PAC3OptionDialog, POptionDialog)
public:
    PAC3OptionDialog() = default;
    // Takes over one reference on the view.
    PAC3OptionDialog(UView* view, bool* result, CoderEngine* engine);
    CmObject* clone() const override { return nullptr; }

    bool onKeyDown(const UKeyCode& key) override;
    using POptionDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    UView* getEditorView() const { return editorView_; }

    // Runs the dialog on the engine's encoder view (its reference taken over); true for OK.
    static bool run(DolbyDigitalEngine& engine, CmObject* view);

private:
    UView* editorView_ = nullptr; // a child of the container
};

void registerAC3OptionDialogClasses();

} // namespace lumetra
