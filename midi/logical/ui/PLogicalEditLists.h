#pragma once
// The two tables of a logical preset: the filter list (one row per condition, with the
// brackets around it and the logic word after it) and the action list (one row per action),
// each a matrix view over a definition that draws and edits the cells, with "Add Line" and
// "Delete Line" and, in expert mode, the list's script text.
//
// A click on a row that is not selected selects it; a click on the selected row edits the
// cell. Main thread only.

#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class UControl;
class UMatrixView;
class UStringValue;
class leConditionTarget;
class logicalPreset;

// Chooses one text of a pop-up menu at a cell; -1 when closed without a choice. Tests
// replace it to answer as a user would.
using LeCellMenu = int32_t (*)(const std::vector<std::string>& texts, const URect& cell, UView* in);
void leSetCellMenu(LeCellMenu menu);
int32_t leChooseFromMenu(const std::vector<std::string>& texts, const URect& cell, UView* in);
// A text button of the scheme (a plain control where the scheme makes none) added to the
// parent, its value owned by `owner` with the tag.
UControl* leMakeButton(UView& parent, const URect& frame, const char* text, CmObject* owner, int32_t tag);

class PLogicalEditListDef : public UMatrixDef {
public:
    static constexpr int32_t kOperand1Tag = 4662;
    static constexpr int32_t kOperand2Tag = 4663;
    explicit PLogicalEditListDef(logicalPreset* preset) : preset_(preset) {}
    CmObject* clone() const override { return nullptr; }
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    void update(CmObject* sender, int32_t hint) override;
    void setPreset(logicalPreset* preset) { preset_ = preset; }
    // The row the next click edits (it is selected).
    void arm(int32_t row) { armed_ = row; }

protected:
    virtual bool edit(const URect& cell, int32_t column, int32_t row) = 0;
    // Places a token's in-place editor (its value reports to this definition).
    void placeEditor(CmObject* editor, int32_t column, int32_t row, int32_t tag);
    void changedRow(int32_t row);

    logicalPreset* preset_;
    int32_t armed_ = -1;
    int32_t editedRow_ = -1;
};

class PLogicalEditFilterListDef : public PLogicalEditListDef {
    LUMETRA_DECLARE_CLASS(PLogicalEditFilterListDef, UMatrixDef)
public:
    explicit PLogicalEditFilterListDef(logicalPreset* preset = nullptr) : PLogicalEditListDef(preset) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // The texts of a cell as drawn (column 5 draws no text).
    std::string cellText(int32_t column, int32_t row) const;

protected:
    bool edit(const URect& cell, int32_t column, int32_t row) override;

private:
    bool editBrackets(const URect& cell, int32_t row, bool opening);
    // A bar range control over the two operands of a bar range condition.
    bool editBarRange(const URect& cell, leConditionTarget& condition, int32_t row);
};

class PLogicalEditActionListDef : public PLogicalEditListDef {
    LUMETRA_DECLARE_CLASS(PLogicalEditActionListDef, UMatrixDef)
public:
    explicit PLogicalEditActionListDef(logicalPreset* preset = nullptr) : PLogicalEditListDef(preset) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    std::string cellText(int32_t column, int32_t row) const;

protected:
    bool edit(const URect& cell, int32_t column, int32_t row) override;
};

// What the two list views share: the matrix, the buttons and the script text.
class PLogicalEditListView : public UView {
public:
    static constexpr int32_t kAddTag = 1000;
    static constexpr int32_t kDeleteTag = 1001;
    static constexpr int32_t kScriptTag = 1002;
    static constexpr uint32_t kMatrixFlags = 0x21481a;
    static constexpr int32_t kMatrixStyle = 0x10;
    static constexpr int32_t kRowHeight = 20;
    ~PLogicalEditListView() override;

    UMatrixView* getMatrix() const { return matrix_; }
    UControl* getAddButton() const { return add_; }
    UControl* getDeleteButton() const { return delete_; }
    UStringValue* getScriptValue() const { return script_; }
    logicalPreset* getPreset() const { return preset_; }
    int32_t selectedRow() const;
    // The row count follows the list; the matrix redraws.
    void refresh();

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

protected:
    PLogicalEditListView(const URect& frame, logicalPreset* preset);
    void build(PLogicalEditListDef* definition, const std::vector<std::pair<const char*, int32_t>>& columns,
               bool scriptEditable);
    virtual int32_t rowCount() const = 0;
    virtual void addLine() = 0;
    virtual void deleteLine() = 0;
    virtual void scriptEntered(const char* text) = 0;
    virtual std::string scriptText() const = 0;
    void selectAndArm(int32_t row);

    logicalPreset* preset_;
    PLogicalEditListDef* definition_ = nullptr;
    UMatrixView* matrix_ = nullptr;
    UControl* add_ = nullptr;
    UControl* delete_ = nullptr;
    UStringValue* script_ = nullptr;
    std::vector<CmObject*> owned_;
};

class PLogicalEditFilterListView : public PLogicalEditListView {
    LUMETRA_DECLARE_CLASS(PLogicalEditFilterListView, UView)
public:
    PLogicalEditFilterListView() : PLogicalEditListView(URect(10, 12, 780, 180), nullptr) {}
    PLogicalEditFilterListView(const URect& frame, logicalPreset* preset);
    CmObject* clone() const override { return nullptr; }
    PLogicalEditFilterListDef* getDefinition() const { return static_cast<PLogicalEditFilterListDef*>(definition_); }

protected:
    int32_t rowCount() const override;
    void addLine() override;
    void deleteLine() override;
    void scriptEntered(const char* text) override;
    std::string scriptText() const override;
};

class PLogicalEditActionListView : public PLogicalEditListView {
    LUMETRA_DECLARE_CLASS(PLogicalEditActionListView, UView)
public:
    PLogicalEditActionListView() : PLogicalEditListView(URect(10, 12, 780, 132), nullptr) {}
    PLogicalEditActionListView(const URect& frame, logicalPreset* preset);
    CmObject* clone() const override { return nullptr; }
    PLogicalEditActionListDef* getDefinition() const { return static_cast<PLogicalEditActionListDef*>(definition_); }

protected:
    int32_t rowCount() const override;
    void addLine() override;
    void deleteLine() override;
    void scriptEntered(const char*) override {}
    std::string scriptText() const override;
};

// The number of condition tokens of the preset (the filter list's rows).
int32_t leConditionCount(const logicalPreset& preset);

void registerLogicalEditListClasses();

} // namespace lumetra
