#pragma once
// The automatic fade settings of a project or of one audio track: the panel that shows one
// setting through switches, the fade length and working copies of its curves, and the modal
// dialog around it. Only OK writes the controls back into a setting.

#include "foundation/presets/FPresetPointer.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class MAutoFadeSetting;
class MInterpolator;
class PCrossFadeEditView;
class UCheckBox;
class UValueBox;

class PAutoFadeView : public UView {
    LUMETRA_DECLARE_CLASS(PAutoFadeView, UView)
public:
    static constexpr int32_t kDefaultTag = 1003;
    static constexpr int16_t kFadeInFlag = 0x1;
    static constexpr int16_t kFadeOutFlag = 0x2;
    static constexpr int16_t kCrossFadeFlag = 0x4;
    static constexpr int32_t kMinLength = 1;   // ms
    static constexpr int32_t kMaxLength = 500; // ms

    // No setting and no controls (the class factory's).
    PAutoFadeView() = default;
    // The setting must exist; the dialog form adds the length column and "As Default".
    PAutoFadeView(MAutoFadeSetting* setting, bool dialogForm);
    ~PAutoFadeView() override;
    // A new panel as the factory makes it: a copy cannot share controls and curves.
    CmObject* clone() const override { return new PAutoFadeView(); }

    // Another setting; none disables the switches and the length.
    void setSetting(MAutoFadeSetting* setting);
    MAutoFadeSetting* getSetting() const { return setting_; }
    // The controls into a setting: flag bits 0x1, 0x2 and 0x4 (others kept), the length in
    // seconds and clones of the four curves.
    void collect(MAutoFadeSetting& setting) const;
    // "As Default".
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;

    UCheckBox* getSwitch(int16_t flag) const;
    UValueBox* getLengthBox() const { return length_; }
    PCrossFadeEditView* getCrossFadeView() const { return crossView_; }
    MInterpolator* getFadeInCurve() const;
    MInterpolator* getFadeOutCurve() const;
    UView* getDefaultButton() const { return defaultButton_; }

private:
    void load(const MAutoFadeSetting& setting);

    UCheckBox* fadeIn_ = nullptr;
    UCheckBox* fadeOut_ = nullptr;
    UCheckBox* crossFade_ = nullptr;
    UValueBox* length_ = nullptr;
    FPresetPointer fadeInCurve_;
    FPresetPointer fadeOutCurve_;
    PCrossFadeEditView* crossView_ = nullptr;
    UView* defaultButton_ = nullptr;
    MAutoFadeSetting* setting_ = nullptr; // not counted: its owner keeps it
};

class PAutoFadeEditor : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PAutoFadeEditor, UModalDialog)
public:
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;
    static constexpr int32_t kProjectTag = 1000;
    static constexpr size_t kMaxNameLength = 60;
    static constexpr const char* kWarning =
        "This will modify the project settings!\nAll other tracks that have no own settings will be affected as "
        "well!\nDo you want to go on?";

    // No object (the class factory's): no content.
    PAutoFadeEditor() = default;
    // For an audio track in a project or for a project root; anything else: no content.
    explicit PAutoFadeEditor(CmObject* object);
    ~PAutoFadeEditor() override;
    CmObject* clone() const override { return new PAutoFadeEditor(); }

    void update(CmObject* sender, int32_t hint) override;
    using UModalDialog::update;

    PAutoFadeView* getPanel() const { return panel_; }
    UCheckBox* getProjectSwitch() const { return projectSwitch_; }
    MAutoFadeSetting* getPendingSetting() const { return pending_; }

private:
    void onOk();
    void onProjectSwitch(bool on);
    MAutoFadeSetting* pending();

    PAutoFadeView* panel_ = nullptr;
    CmObject* object_ = nullptr; // not counted
    UCheckBox* projectSwitch_ = nullptr;
    MAutoFadeSetting* pending_ = nullptr; // owned until handed to the track
};

void registerAutoFadeEditorClasses();

} // namespace lumetra
