#pragma once
// What the two tables of preset messages share: the texts of a message's bytes and valid
// range, and one in-place field over a row's cell.

#include <cstdint>
#include <string>

#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class MidiKnownMessage;
class UColumnList;
class UValue;

// Every byte as "%X " (upper case, no leading zero, then a blank).
std::string messageBytesText(const MidiKnownMessage* message);
// "%d - %d" of the first main value's limits; empty without one.
std::string validRangeText(const MidiKnownMessage* message);

class PresetMessageTableDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PresetMessageTableDef, UMatrixDef)
public:
    static constexpr int32_t kFieldTag = 100;
    // The column layout is kept under "Columns" in the settings section of that name.
    explicit PresetMessageTableDef(const char* section = nullptr) : section_(section) {}
    ~PresetMessageTableDef() override;
    CmObject* clone() const override { return nullptr; }

    // The layout stored in the section (a copy), else the defaults given (taken over).
    static UColumnList* storedColumns(const char* section, UColumnList* defaults);
    // Detached from its table, the definition stores the table's layout.
    void setView(UMatrixView* view) override;

    virtual std::string getCellText(int32_t column, int32_t row) const = 0;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;

protected:
    // Takes over the value: the definition owns it (tag kFieldTag) while the field is open.
    void openField(UValue* value, int32_t row, const URect& cell);
    void closeField();
    // The field's changes, with the row it was opened on.
    bool isFieldChange(const CmObject* sender, int32_t hint) const;
    UValue* field_ = nullptr;
    int32_t fieldRow_ = -1;

private:
    const char* section_; // a name of static storage
};

} // namespace lumetra
