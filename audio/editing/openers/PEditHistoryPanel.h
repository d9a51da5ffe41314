#pragma once
// The processing history window of one clip: its edit history as a table (number, action,
// start, length and whether the entry can still be modified or removed), a click on a row
// selecting the entry's range in every window that shows the clip, and the entry buttons.
// Changing or removing a stored edit is not offered by the clip, so "Modify", "Replace by"
// and "Remove" stay disabled and say why.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UDocWindow.h"

#include <cstdint>

namespace lumetra {

class PAudioClip;
class PAudioEditData;
class PEditHistoryPanel;
class PPool;
class UBitmap;
class UMatrixView;
class UValue;
class UView;

// One item of the process menu: the category and name of a process component.
class PProcessingCommand : public CmObject {
    LUMETRA_DECLARE_CLASS(PProcessingCommand, CmObject)
public:
    PProcessingCommand() = default;
    PProcessingCommand(const char* category, const char* name) : category_(category), name_(name) {}
    CmObject* clone() const override { return new PProcessingCommand(category_.text(), name_.text()); }
    const CmStr& getCategory() const { return category_; }
    const CmStr& getName() const { return name_; }

private:
    CmStr category_;
    CmStr name_;
};

// The history list's table. A drawing pass walks the clip's history once, through an
// iterator held from beginDrawing to endDrawing, instead of looking each row up by index
// in the linked list.
class PEditHistoryListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PEditHistoryListDef, UMatrixDef)
public:
    explicit PEditHistoryListDef(PEditHistoryPanel* panel = nullptr) : panel_(panel) {}
    // A list that goes mid-pass frees the iterator it holds.
    ~PEditHistoryListDef() override;
    PEditHistoryListDef(const PEditHistoryListDef&) = delete;
    PEditHistoryListDef& operator=(const PEditHistoryListDef&) = delete;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click on a row selects the entry's range in the windows: message 2000 with "Select".
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool selectRow(int32_t row) override;
    bool deselectRow(int32_t row) override;

    // Holds a new iterator over the clip's history (one held before is freed).
    void beginDrawing() override;
    void nextRow() override { stepRow(); }
    // Frees the held iterator; nothing without one.
    void endDrawing() override;
    // The entry the held iterator steps over; none without an iterator.
    CmObject* stepRow();
    bool holdsIterator() const { return rows_ != nullptr; }

private:
    PAudioEditData* entryAt(int32_t row);

    PEditHistoryPanel* panel_ = nullptr;
    CmIterator* rows_ = nullptr; // owned, during a drawing pass only
};

class PEditHistoryPanel : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PEditHistoryPanel, UDocWindow)
public:
    enum : int32_t { kModifyTag = 1000, kReplaceTag = 1001, kRemoveTag = 1002, kCloseTag = 1003 };
    // Status pictures: an entry that cannot be modified, one that cannot be removed.
    enum : int32_t { kNotRemovablePicture = 5003, kNotModifiablePicture = 5004 };
    static constexpr uint32_t kActionMessage = 2000;
    static constexpr uint32_t kStyle = 0x430D3;

    // An empty panel without clip (the class factory's).
    PEditHistoryPanel() = default;
    explicit PEditHistoryPanel(PAudioClip* clip);
    ~PEditHistoryPanel() override;
    PEditHistoryPanel(const PEditHistoryPanel&) = delete;
    PEditHistoryPanel& operator=(const PEditHistoryPanel&) = delete;
    CmObject* clone() const override { return new PEditHistoryPanel(); }

    // The clip's open panel brought to front, else a new one (the clip's window kind 2).
    static CmObject* openFor(PAudioClip* clip);
    // The panel of the clip among the open windows, or none.
    static PEditHistoryPanel* findOpen(PAudioClip* clip);

    using UDocWindow::update;
    void update(CmObject* sender, int32_t hint) override;

    PAudioClip* getClip() const { return clip_; }
    UMatrixView* getTable() const { return table_; }
    UView* getModifyButton() const { return modify_; }
    UView* getReplaceButton() const { return replace_; }
    UView* getRemoveButton() const { return remove_; }
    const CmLinkedList& getProcessList() const { return processes_; }
    // Appends {kind, name} to the process list and answers the tag of its menu item: the
    // entry's index, so that a chosen item names its entry.
    int32_t addProcessEntry(const char* kind, const char* name);
    // The entry of a row of the table, or none.
    PAudioEditData* getEntry(int32_t row) const;
    // The buttons from the selected row.
    void selectionChanged();

    // Loaded by the start-up hook, released by the shut-down hook "PEditHistoryPanel".
    static UBitmap* picture(int32_t number);
    static bool startUp();
    static bool shutDown();

private:
    void build();
    void retitle();
    void refreshRows();
    void dropPool();

    PAudioClip* clip_ = nullptr; // retained
    class PoolWatch;
    PPool* pool_ = nullptr;          // not counted; forgotten when it ends
    CmObject* poolTree_ = nullptr;   // the pool's tree, depended on
    PoolWatch* poolWatch_ = nullptr; // owned
    UMatrixView* table_ = nullptr;
    UValue* processChoice_ = nullptr; // the option menu's value, not counted
    CmLinkedList processes_;          // PProcessingCommand, owned
    UView* remove_ = nullptr;
    UView* modify_ = nullptr;
    UView* replace_ = nullptr;
};

// Registers the classes, the start-up and shut-down hooks, and installs the panel as the
// clips' history window maker.
void registerEditHistoryPanel();

} // namespace lumetra
