#pragma once
// The two tables of key assignments that the key command editor opens: the list of every
// assignment ("Show List") and the command search ("Search"), whose chosen row selects its
// command in the editor. Both draw records of (key, category text, command text) through
// one definition and share the column layout kept in the settings section
// "ListKeyDialog"; only the list writes it back.

#include <cstdint>

#include "foundation/containers/CmLinkedList.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"

namespace lumetra {

class CmString;
class GCommandManager;
class GKeyCommand;
class UColumnList;
class UStringValue;

inline constexpr const char* kKeyListSection = "ListKeyDialog";
inline constexpr const char* kKeyListColumns = "Columns";

// Columns 0 key, 1 category, 2 command. It declares no class record of its own, so it
// reports its base's class name.
class UKeyListDef : public UMatrixDef {
public:
    // The list is not owned.
    explicit UKeyListDef(CmLinkedList* records) : records_(records) {}
    ~UKeyListDef() override;

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // The row's command text; null when the row has no record.
    const char* getRowText(int32_t row) override;
    // While the view draws consecutive rows one iterator walks the list, so a row costs
    // one step instead of a walk from the head.
    void beginRows();
    void nextRow() override;
    void endRows();
    void beginDrawing() override { beginRows(); }
    void endDrawing() override { endRows(); }
    GKeyCommand* recordAt(int32_t row) const;
    // List nodes visited by lookups and steps since the last reset (for measuring).
    int64_t countAccesses() const { return accesses_; }
    void resetAccesses() { accesses_ = 0; }

private:
    GKeyCommand* currentRecord(int32_t row);

    CmLinkedList* records_;
    CmIterator* rows_ = nullptr;
    int32_t rowsAt_ = -1;
    mutable int64_t accesses_ = 0;
};

// Typing a key selects the first row that has it.
class UMatrixKeyView : public UMatrixView {
    LUMETRA_DECLARE_CLASS(UMatrixKeyView, UMatrixView)
public:
    UMatrixKeyView() = default;
    UMatrixKeyView(const URect& frame, int32_t style, UKeyListDef* definition, UColumnList* columns,
                   CmLinkedList* records);
    bool onKeyDown(const UKeyCode& key) override;

private:
    CmLinkedList* records_ = nullptr;
};

class UListKeyDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UListKeyDialog, UModalDialog)
public:
    static constexpr uint32_t kStyleAdded = 0x3000;
    static constexpr int32_t kMatrixStyle = 0x20101A;

    UListKeyDialog() = default;
    UListKeyDialog(const URect& frame, uint32_t style, const char* title, CmLinkedList* records);
    // Stores a copy of the view's column list back, so column widths persist.
    ~UListKeyDialog() override;

    UMatrixKeyView* getMatrixView() const { return view_; }
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    UMatrixKeyView* view_ = nullptr;
};

class UCommandSearchDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UCommandSearchDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x430F3;

    UCommandSearchDialog();
    ~UCommandSearchDialog() override;

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    // Every command whose display name begins with the text, ignoring case.
    void search(UStringValue* text);
    // The records search makes, appended to the list (which takes them over, or retains
    // them when it shares); nothing for an empty text.
    static void collect(GCommandManager& manager, const char* text, CmLinkedList& results);
    // The first selected result row's texts; false without one.
    bool getSelection(CmString* category, CmString* command) const;

    UStringValue* getSearchText() const { return text_; }
    UMatrixView* getResultView() const { return view_; }
    const CmLinkedList& getResults() const { return results_; }

private:
    UStringValue* text_ = nullptr;
    UMatrixView* view_ = nullptr;
    CmLinkedList results_;
};

// The start-up hook "UListKeyDialog": an empty "ListKeyDialog" section gets the default
// columns.
void registerKeyListDialogs();
void fillDefaultKeyListColumns();

} // namespace lumetra
