#pragma once
// The dialog that lists each missing MIDI target of the studio's pending connections once,
// by device and port name, and lets the user assign an existing port to it.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class PMidiOutput;
class PPortValue;
class PStudio;
struct PConnection;

// One missing target: its key "device / port" and a port value over a fake output whose
// connection stands for the user's choice.
class PPendingConnData : public CmObject {
    LUMETRA_DECLARE_CLASS(PPendingConnData, CmObject)
public:
    // Longest part of a name that the key shows; project files may hold any length.
    static constexpr int32_t kMaxKeyPart = 255;

    PPendingConnData() = default;
    PPendingConnData(PStudio& studio, const PConnection& record);
    PPendingConnData(const PPendingConnData&) = delete;
    PPendingConnData& operator=(const PPendingConnData&) = delete;
    ~PPendingConnData() override;
    CmObject* clone() const override { return nullptr; }

    // What tells the rows apart: the full names, not the shown key.
    static std::string identity(const PConnection& record);
    const CmStr& getKey() const { return key_; }
    PPortValue* getPortValue() const { return value_; }
    PMidiOutput* getFakeOutput() const { return fake_; }
    // A change of the port value connects the fake output to the chosen port.
    void update(CmObject* sender, int32_t hint) override;

private:
    CmStr key_;
    PPortValue* value_ = nullptr;
    PMidiOutput* fake_ = nullptr;
};

class PPendingConnectionsDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PPendingConnectionsDef, UMatrixDef)
public:
    static constexpr const char* kSection = "PPendingConnectionsDef";
    static constexpr const char* kColumnsKey = "Columns";

    PPendingConnectionsDef();
    explicit PPendingConnectionsDef(PStudio* studio);
    ~PPendingConnectionsDef() override;

    // A record the dialog lists: a pending MIDI output with both target names.
    static bool isListed(const PConnection& record);

    // Attaching builds the rows, detaching stores the view's column widths.
    void setView(UMatrixView* view) override;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click in the second column opens the port menu as the cell's editor.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // Renames the listed records of each assigned row to the chosen port and connects them.
    void apply();

    int32_t getRowCount() const { return rows_.getCount(); }
    PPendingConnData* getRow(int32_t row) const;

private:
    void buildRows();

    PStudio* studio_ = nullptr; // not owned
    CmLinkedList rows_; // owned rows
    std::unordered_map<std::string, PPendingConnData*> byTarget_;
};

class PPendingConnectionsDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PPendingConnectionsDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x2000;
    static constexpr int32_t kMatrixFlags = 0x2701A;
    static constexpr int32_t kHeaderHeight = 16;

    PPendingConnectionsDialog() = default;
    explicit PPendingConnectionsDialog(PStudio* studio);

    // OK applies the choices and closes; Cancel closes.
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    // Owned by the table.
    PPendingConnectionsDef* getDefinition() const { return definition_; }
    UMatrixView* getTable() const { return table_; }

private:
    PPendingConnectionsDef* definition_ = nullptr;
    UMatrixView* table_ = nullptr;
};

void registerPendingConnectionsClasses();

} // namespace lumetra
