#pragma once
// POptionDialog: the modal dialog in which an engine shows its further options, one view
// the engine made, with OK and Cancel. The buttons reach the engine's update before the
// dialog closes, and the caller's flag tells which closed it.
//
// With the window server's controller it runs in the modal loop; without one (headless)
// it runs through the platform's modal dialog service, which names the view's controls and
// presses the same OK and Cancel tags.

#include "project/export/CoderEngine.h"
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

    // A dialog of the class (view, result, engine) on the view, whose reference it takes
    // over, run as the engine's option dialog; true for OK, false for Cancel or no view.
    template <class Dialog>
    static bool runOn(CoderEngine& engine, CmObject* view)
    {
        auto* content = dynamic_cast<UView*>(view);
        if (!content) {
            if (view)
                view->release();
            return false;
        }
        bool result = false;
        auto* dialog = new Dialog(content, &result, &engine);
        engine.setOptionDialog(dialog);
        dialog->runModal();
        engine.setOptionDialog(nullptr);
        dialog->release();
        return result;
    }

    UView* getView() const { return view_; }
    UFrame* getDecoration() const { return decoration_; }
    CoderEngine* getEngine() const { return engine_; }

protected:
    // The dialog without a view, decoration or buttons, for a subclass that lays out its
    // own; setView names the view whose controls the headless run offers.
    POptionDialog(bool* result, CoderEngine* engine, const char* title);
    void setView(UView* view) { view_ = view; }
    void setResult(bool ok)
    {
        if (result_)
            *result_ = ok;
    }

private:
    UView* view_ = nullptr;       // a child of the decoration
    UFrame* decoration_ = nullptr; // a child
    bool* result_ = nullptr;
    CoderEngine* engine_ = nullptr; // not retained: the engine outlives its dialog
    bool closed_ = false;
};

void registerOptionDialogClasses();

} // namespace lumetra
