#pragma once
// POptionDialog: the modal dialog in which an engine shows its further options, one view
// the engine made, with OK and Cancel. The buttons reach the engine's update before the
// dialog closes, and the caller's flag tells which closed it.
//
// With the window server's controller it runs in the modal loop; without one (headless)
// it runs through the platform's modal dialog service, which names the view's controls and
// presses the same OK and Cancel tags.

#include "ui/controls/UDialog.h"

namespace lumetra {

class CoderEngine;
class UFrame;

class POptionDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(POptionDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = kStyleKeepPosition;

    POptionDialog() = default;
    // Takes over one reference on the view; result receives true for OK, false for Cancel.
    POptionDialog(UView* view, bool* result, CoderEngine* engine);
    // The engine's Options button is enabled again.
    ~POptionDialog() override;
    CmObject* clone() const override { return nullptr; }

    // In the modal loop when a controller runs, else through the modal dialog service.
    bool runModal() override;
    void close() override;
    bool isClosed() const { return closed_; }

    // OK (1) and Cancel (-1) go on to the engine, set the result and close.
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    UView* getView() const { return view_; }
    UFrame* getDecoration() const { return decoration_; }
    CoderEngine* getEngine() const { return engine_; }

private:
    UView* view_ = nullptr;       // a child of the decoration
    UFrame* decoration_ = nullptr; // a child
    bool* result_ = nullptr;
    CoderEngine* engine_ = nullptr; // not retained: the engine outlives its dialog
    bool closed_ = false;
};

void registerOptionDialogClasses();

} // namespace lumetra
