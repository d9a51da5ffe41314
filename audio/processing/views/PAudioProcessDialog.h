#pragma once
// PAudioProcessDialog: the process dialog's window. It shows the work's setup view in its
// main container, the options panel of a process (mix, tail and crossfade rows), the
// "Create New Version" check box and the buttons, and hands every control change to the
// dialog model (PAudioProcessDialogModel), whose rules decide; then it shows what the
// model holds. Its idle pass runs the model's and closes the window once the model has.
//
// installToolkitProcessDialogs makes it the face of every process dialog (on a display).

#include <cstdint>
#include <vector>

#include "ui/controls/UDialog.h"

namespace lumetra {

class PAudioProcessDialogModel;
class PAudioSetup;
class PAudioWork;
class UControl;
class UFrame;
class UIntValue;
class UValue;

class PAudioProcessDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PAudioProcessDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x2000;
    static constexpr int32_t kRowInset = 70;
    static constexpr uint32_t kRowSliderStyle = 512;
    // The least width of the options panel's rows (slider and box side by side).
    static constexpr int32_t kMinimumPanelWidth = 300;

    // The class factory's: no model, no window content.
    PAudioProcessDialog() = default;
    // The setup view (taken over; null for a work without one) over the model, which must
    // outlive the window.
    PAudioProcessDialog(UView* setupView, PAudioProcessDialogModel& model);
    ~PAudioProcessDialog() override;

    using UModalDialog::update;
    // Control changes by tag, through the model.
    void update(CmObject* sender, int32_t hint) override;
    // The idle message (1000) runs the model's idle pass; "ValueTest" goes to the setup view.
    bool handleMessage(FMessage* message) override;
    // The setup view gets every key first; Esc is Cancel, Return " Process ".
    bool onKeyDown(const UKeyCode& key) override;
    // Never while a preview runs; the setup's "ValueTest" and "CanClose" decide the rest.
    bool canClose() override;
    // A setup view that changed its own size (a plug-in's editor) moves the options panel
    // below it and sets the window's least size again.
    void setSize(const UPoint& size) override;

    UView* getMainContainer() const { return container_; }
    UFrame* getOptionsPanel() const { return panel_; }
    UView* getSetupView() const { return setupView_; }
    // The control of a tag (buttons, rows, switches, the check box), or null.
    UControl* getControl(int32_t tag) const;
    PAudioProcessDialogModel* getModel() const { return model_; }
    // Shows the model's values and titles in the controls.
    void refresh();

    // The setup view of a work class (and its subclasses): made from the work and its setup;
    // a null maker takes the class's view away again.
    using SetupViewMaker = UView* (*)(PAudioWork& work, PAudioSetup& setup);
    static void registerSetupView(const char* workClass, SetupViewMaker maker);
    // The registered view for the work (the nearest class first), or null.
    static UView* createSetupView(PAudioWork& work, PAudioSetup* setup);
    // The face: builds the window over the model and runs it modally until it closes.
    static void show(PAudioProcessDialogModel& model, PAudioSetup* setup, PAudioWork& work);

private:
    struct Control {
        int32_t tag;
        UControl* control; // a child of the dialog or the panel, retained
    };
    void buildOptionsPanel(int32_t width);
    void addRow(int32_t& top, int32_t width, const char* label, const char* unit, int32_t tag, int32_t switchTag,
                int32_t defaultValue);
    void addButton(const URect& at, int32_t tag, uint32_t sizeMode);
    void track(int32_t tag, UControl* control);
    void toggleOptions();
    void placeOptionsPanel();
    void closeIfDone();

    PAudioProcessDialogModel* model_ = nullptr;
    UView* container_ = nullptr;
    UFrame* panel_ = nullptr;
    UView* setupView_ = nullptr;
    std::vector<Control> controls_;
    bool shownExpanded_ = false;
    bool idleRegistered_ = false;
    bool pluginEditor_ = false;
    UPoint setupSize_;
};

// Every process dialog shows this window from now on (for the program's life).
void installToolkitProcessDialogs();

void registerProcessDialogClasses();

} // namespace lumetra
