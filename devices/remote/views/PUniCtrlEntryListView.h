#pragma once
// The generic remote's control table: one row per control of its map with the control's
// name, MIDI status, channel, address, maximum and flags; a click on the status, channel
// or flags cell pops up its choices, a click on the address or maximum and a double click
// on the name open an in-place field. Below the table, "Import" and "Export" read and write
// the remote's description file through the file dialog (its XML form; with Shift held,
// its archive form, "grmt"), "Add" appends a control (a copy
// of the selected one, else "Untitled"), "Delete" removes the selected one and "Learn"
// gives the selected one the last message the remote received.

#include <cstdint>
#include <initializer_list>

#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PUniRemote;
class PUniRemoteControlEntry;
class UControl;
class UMatrixView;
class UMenu;
class UValue;

class PUniCtrlEntryListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PUniCtrlEntryListDef, UMatrixDef)
public:
    enum Column : int32_t { kName, kStatus, kChannel, kAddress, kMax, kFlags, kColumnCount };

    // What the name field keeps of a longer text.
    static constexpr int32_t kMaxNameLength = 63;

    PUniCtrlEntryListDef() = default;
    explicit PUniCtrlEntryListDef(PUniRemote* remote) : remote_(remote) {}
    ~PUniCtrlEntryListDef() override;

    // The largest address and maximum of a control of the kind: 14 bits for the parameter
    // numbers (kinds 1 and 2), 7 for the rest.
    static int32_t getValueLimit(uint8_t status);

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click on the status, channel or flags cell pops up its menu at the cell.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;

    PUniRemoteControlEntry* getControl(int32_t row) const;
    CmStr getCellText(int32_t column, int32_t row) const;
    // The menu the cell pops up (the caller releases it); null where the cell has none.
    UMenu* makeMenu(int32_t column, int32_t row) const;
    // A choice of that menu by entry index (-1: dismissed): the control changes, announces
    // it, and its row redraws.
    void choose(int32_t column, int32_t row, int32_t index);
    // Clears the remote (it goes away before the table).
    void forgetRemote();
    // The open field's value (null when none): its change goes into the control.
    UValue* getFieldValue() const { return field_; }
    using UMatrixDef::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    // The in-place field of a name, address or maximum cell over a value of the def's.
    void openField(const URect& cell, int32_t column, int32_t row);
    void closeField();

    UValue* field_ = nullptr; // owned
    int32_t fieldColumn_ = -1;
    PUniRemote* remote_ = nullptr; // not owned: the view watches it
    int32_t editRow_ = -1;         // the open field's row
};

class PUniCtrlEntryListView : public UView {
    LUMETRA_DECLARE_CLASS(PUniCtrlEntryListView, UView)
public:
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 240;
    static constexpr int32_t kColumnWidth = 80;
    static constexpr int32_t kHeaderHeight = 16;
    static constexpr int32_t kButtonWidth = 80;
    static constexpr int32_t kButtonHeight = 20;
    static constexpr int32_t kMargin = 4;
    enum Button : int32_t { kImportTag = 1, kExportTag, kAddTag, kDeleteTag, kLearnTag };
    static constexpr const char* kImportTitle = "Import Generic Remote";
    static constexpr const char* kExportTitle = "Export Generic Remote";

    PUniCtrlEntryListView() : PUniCtrlEntryListView(nullptr) {}
    explicit PUniCtrlEntryListView(PUniRemote* remote);
    ~PUniCtrlEntryListView() override;

    UMatrixView* getTable() const { return table_; }
    PUniCtrlEntryListDef* getDefinition() const { return definition_; }
    UControl* getButton(Button which) const;
    // The selected row, -1 for none.
    int32_t getSelectedRow() const;

    // A file that fails to read leaves the remote as it was; a dialog cancelled does nothing.
    // The archive form while Shift is held.
    void importDescription();
    // False when the file could not be written (or the dialog was cancelled).
    bool exportDescription();
    void addControl();
    void deleteControl();
    void learn();

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    void forgetRemote();

    PUniRemote* remote_ = nullptr; // watched
    UMatrixView* table_ = nullptr;
    PUniCtrlEntryListDef* definition_ = nullptr; // owned by the table
    UControl* import_ = nullptr;
    UControl* export_ = nullptr;
    UControl* add_ = nullptr;
    UControl* delete_ = nullptr;
    UControl* learn_ = nullptr;
};

// The remote tables' buttons: a row along the view's bottom edge from `left`, each button
// telling the view its tag when clicked.
struct RemoteTableButton {
    const char* title;
    int32_t tag;
    UControl** control;
};
void addButtonRow(UView* view, std::initializer_list<RemoteTableButton> buttons, int32_t left);

void registerCtrlEntryListClasses();

} // namespace lumetra
