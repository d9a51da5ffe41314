#pragma once
// The patch bank editor of one MIDI device: its banks, their folders and presets as a
// tree (create, rename, move, delete), the "Commands" menu and the context menu that add
// banks, folders and presets, and beside the tree the editor of the selected preset.
// Preset edits go back into the preset when the selection moves on or the editor goes;
// "Undo" drops them.

#include <cstdint>

#include "devices/browser/PPresetInformerBase.h"
#include "foundation/object/FShared.h"
#include "framework/editors/GEditUnitController.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class GTreeView;
class PDeviceNode;
class PPresetBank;
class UControl;
class UView;

// Edits one preset of a bank; the bank makes it, the patch bank editor shows its view.
class PPresetEditController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PPresetEditController, FShared)
public:
    PPresetEditController(PPresetBank* bank, int32_t index);
    ~PPresetEditController() override;
    CmObject* clone() const override { return nullptr; }

    PPresetBank* getBank() const { return bank_; }
    int32_t getIndex() const { return index_; }
    bool isEditEnabled() const { return editEnabled_; }
    // Non-zero while edits wait to be written back.
    UIntValue& getModifiedValue() { return modifiedValue_; }
    bool isModified() const { return modifiedValue_.getValue() != 0; }

    virtual UView* createView(const URect& rect) = 0;
    // The edits into the preset; modified becomes 0.
    virtual void commitChanges() = 0;
    // The edits dropped, the preset read again; modified becomes 0.
    virtual void revertChanges() = 0;
    // Switching editing off drops the edits first.
    virtual bool setEditEnabled(bool enabled);

    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char*) override { return nullptr; }

protected:
    // Its owner (the patch bank editor, for its "Undo") hears every change.
    void setModified(bool modified) { modifiedValue_.changeValue(modified ? 1 : 0); }

private:
    PPresetBank* bank_; // not counted: the bank outlives the editor of its preset
    int32_t index_;
    bool editEnabled_ = true;
    UIntValue modifiedValue_{0, 1};
};

// The editing tree of a device's banks. While not editable nothing is renamed, moved or
// removed, and the tree's viewers offer neither (flags 0x1, 0x2, 0x4).
class PDeviceBankInformer : public PPresetInformerBase {
    LUMETRA_DECLARE_CLASS(PDeviceBankInformer, PPresetInformerBase)
public:
    static constexpr int32_t kLockedFlags = kNoRenaming | kNoDragging | kNoCellEditing;
    // Told to the dependents before presets move or go: an editor of a preset by its index
    // writes its edits back while the index still names that preset.
    static constexpr int32_t kHintPresetsShifting = 3;

    // Not editable when any bank of the device is not.
    explicit PDeviceBankInformer(PDeviceNode* device);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    GTreeView* getTreeView() const { return treeView_; }
    void setTreeView(GTreeView* view) { treeView_ = view; }

    bool renameEntry(GTreeEntry* entry, const char* name);
    bool canMove(CmObject* object, CmObject* target);
    // 1 when anything went, -1 otherwise; entries of different parents remove nothing.
    int32_t removeEntries(CmContainer& entries);

    // One column of 100 pixels titled "Patch Banks".
    bool getColumns(CmObject* objectOrEntry, UColumnList* columns, bool forFolderViewer) override;
    bool setTitle(CmObject* object, const char* title) override;
    bool canRename(CmObject* object) override;
    bool canRemove(CmObject*, bool) override { return editable_; }
    bool canInsert(CmObject* object, CmObject* target) override { return canMove(object, target); }
    bool moveObjects(CmContainer& objects, CmObject* from, CmObject* to) override;
    int32_t removeSelection(CmContainer& entries) override { return removeEntries(entries); }
    // The editor hears every change of the selection.
    void selectionChanged(UView*) override { changed(1); }

private:
    bool renameObject(CmObject* object, GTreeEntry* parent, const char* name);
    bool editable_ = true;
    GTreeView* treeView_ = nullptr; // not counted
};

class PPresetBankEditController : public GEditUnitController {
    LUMETRA_DECLARE_CLASS(PPresetBankEditController, GEditUnitController)
public:
    enum Command : int32_t {
        kCreateBank = 3000,
        kNewFolder = 3002,
        kNewPreset = 3003,
        kAddMultiplePresets = 3004,
    };
    static constexpr int32_t kHeaderHeight = 24;

    explicit PPresetBankEditController(PDeviceNode* device = nullptr);
    PPresetBankEditController(const PPresetBankEditController&) = delete;
    PPresetBankEditController& operator=(const PPresetBankEditController&) = delete;
    // Commits the preset being edited.
    ~PPresetBankEditController() override;
    CmObject* clone() const override { return nullptr; }

    UView* createView(const URect& rect) override;
    bool getTitle(CmStr& text) override;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

    PDeviceBankInformer* getInformer() const { return informer_; }
    PPresetEditController* getPresetEditor() const { return presetEditor_; }
    UIntValue* getEnableEditValue() const { return enableEditValue_; }
    UIntValue* getUndoValue() const { return undoValue_; }
    UControl* getCommandsMenu() const { return commandsMenu_; }
    UView* getEditorPane() const { return editorPane_; }

    // A menu command by its tag, as the "Commands" menu and the context menu send it.
    bool runCommand(int32_t tag);

    // The preset being edited written back and its editor gone.
    void closePresetEditor();
    // The built view goes: the editor forgets its parts.
    void viewGone();

private:
    void selectionChanged();
    GTreeEntry* selectedEntry() const;
    void bankCountChanged();

    PDeviceBankInformer* informer_ = nullptr; // counted
    PDeviceNode* device_;                      // not counted
    UView* editorPane_ = nullptr;              // the view's child
    PPresetEditController* presetEditor_ = nullptr;
    UIntValue* enableEditValue_ = nullptr;     // owned
    UIntValue* undoValue_ = nullptr;           // owned
    UControl* commandsMenu_ = nullptr;         // the view's child
    UView* view_ = nullptr;                    // the built view (not counted)
};

void registerPresetBankEditorClasses();
// The setup window's "Patch Banks" page gets this editor.
void installPatchBankEditor();

} // namespace lumetra
