#pragma once
// PPoolConvertWindow: the window of the pool's convert options. It shows the dialog model's
// target format in an audio format selector and its replace option in a menu; OK hands the
// selector's choices ("Sample Rate", "Sample Width", "Channels", "File Format") and the
// option to the model before the model's own OK, Cancel only presses the model's Cancel.

#include "ui/controls/UDialog.h"

namespace lumetra {

class PAudioFormatSelector;
class PPoolConvertOptionsDialog;
class UOptionMenu;

class PPoolConvertWindow : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PPoolConvertWindow, UModalDialog)
public:
    static constexpr int32_t kMenuWidth = 230;
    static constexpr int32_t kLabelWidth = 130;

    PPoolConvertWindow() : PPoolConvertWindow(nullptr) {}
    // The model is not retained: its caller runs the window and outlives it.
    explicit PPoolConvertWindow(PPoolConvertOptionsDialog* model);
    CmObject* clone() const override { return nullptr; }

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    // The choices into the model, by its controls' names.
    void apply();

    PAudioFormatSelector* getSelector() const { return selector_; }
    UOptionMenu* getOptionsMenu() const { return options_; }
    PPoolConvertOptionsDialog* getModel() const { return model_; }

private:
    PPoolConvertOptionsDialog* model_ = nullptr;
    // Children of the window.
    PAudioFormatSelector* selector_ = nullptr;
    UOptionMenu* options_ = nullptr;
};

void registerPoolConvertWindowClasses();

} // namespace lumetra
