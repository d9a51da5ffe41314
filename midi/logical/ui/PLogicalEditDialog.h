#pragma once
// "Logical Editor": the floating window that edits one logical preset: its function, its
// filter and action lists, its comment and, in the program's own editor, "Do It", which runs
// the current preset on the MIDI selection. The transformer effect opens it over its own
// preset (without "Do It" when the preset serves live input).
//
// Main thread only.

#include "framework/presets/UPresetListValue.h"
#include "ui/controls/UDialog.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class PLogicalEditActionListView;
class PLogicalEditFilterListView;
class UControl;
class ULabel;
class FMessage;
class FStream;
class UOptionMenu;
class UPresetView;
class UStringValue;
class UTextDisplay;
class UTextEdit;
class UValue;
class logicalPreset;

class PLogicalEditDialog : public UPanel, private UPresetHandler {
    LUMETRA_DECLARE_CLASS(PLogicalEditDialog, UPanel)
public:
    static constexpr int32_t kWidth = 780;
    static constexpr int32_t kHeight = 410;
    static constexpr int32_t kNormalHeight = 340;
    static constexpr int32_t kExpertHeight = 420;
    static constexpr int32_t kFunctionTag = 0x2000;
    static constexpr int32_t kDoItTag = 0x2002;
    static constexpr int32_t kPresetTag = 0x2006;
    static constexpr int32_t kCommentTag = 0x2007;

    // Empty, without a preset (the class registry's).
    PLogicalEditDialog() = default;
    PLogicalEditDialog(logicalPreset* preset, bool forEffect);
    ~PLogicalEditDialog() override;
    CmObject* clone() const override { return nullptr; }

    // A window over an effect's preset; the caller attaches, titles and shows it.
    static PLogicalEditDialog* openForPreset(logicalPreset* preset);
    // The effect window of the model (the effect it edits for); none.
    static PLogicalEditDialog* findForModel(const CmObject* model);
    // The object the window edits for (not counted: it closes the window before it goes);
    // "ModelCompare" answers it.
    void setModel(CmObject* model) { model_ = model; }
    CmObject* getModel() const { return model_; }
    bool handleMessage(FMessage* message) override;
    // How a window closed by the user tells its model (an effect's edit switches go off).
    using ModelCloser = void (*)(CmObject* model);
    void setModelCloser(ModelCloser closer) { modelCloser_ = closer; }
    void close() override;
    // The program's own editor over the current preset (the default one when there is none):
    // the open one to the front, else a new one shown.
    static PLogicalEditDialog* openProgramEditor();
    // The program's editor while it is open; none.
    static PLogicalEditDialog* findProgramEditor();

    logicalPreset* getPreset() const { return preset_; }
    bool editsEffect() const { return forEffect_; }
    PLogicalEditFilterListView* getFilterList() const { return filter_; }
    PLogicalEditActionListView* getActionList() const { return actions_; }
    UOptionMenu* getFunctionMenu() const { return functionMenu_; }
    UControl* getDoItButton() const { return doIt_; }
    UStringValue* getInfoValue() const { return info_; }
    UStringValue* getCommentValue() const { return comment_; }
    // The text the info display shows for a function (empty beyond the offered ones).
    static const char* infoText(int32_t function, bool liveInput);

    using UPanel::update;
    void update(CmObject* sender, int32_t hint) override;

    // The stored presets of "Logical Edit" (file-backed), offered by the preset control.
    UPresetListValue* getPresetListValue() const { return presetList_; }
    UPresetView* getPresetView() const { return presetView_; }
    // Takes a stored preset: the program's editor makes it the current preset (keeping the
    // old one's context), an effect's editor reads it into its own. False for data that is
    // no memory stream or no preset (the window keeps its preset).
    bool applyPresetData(FShared* data);
    // The window's preset as preset data (a new memory stream).
    FStream* createPresetData() const;

private:
    FShared* createPreset(CmObject* target) override;
    void applyPreset(CmObject* target, FShared* object) override;
    void build();
    void removeContents();

    // Every edit of an effect's preset is announced by the preset, which its effect hears.
    void announceEdit();

    logicalPreset* preset_ = nullptr;
    bool forEffect_ = false;
    CmObject* model_ = nullptr;
    ModelCloser modelCloser_ = nullptr;
    PLogicalEditFilterListView* filter_ = nullptr;
    PLogicalEditActionListView* actions_ = nullptr;
    UOptionMenu* functionMenu_ = nullptr;
    UTextEdit* commentEdit_ = nullptr;
    ULabel* commentLabel_ = nullptr;
    UTextDisplay* infoDisplay_ = nullptr;
    UControl* doIt_ = nullptr;
    UStringValue* info_ = nullptr;
    UStringValue* comment_ = nullptr;
    UPresetListValue* presetList_ = nullptr;
    UPresetView* presetView_ = nullptr;
};

// The MIDI menu's "Logical Editor" opens the program's editor from now on.
void installLogicalEditorOpener();
void registerLogicalEditDialogClasses();

} // namespace lumetra
