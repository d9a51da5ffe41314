/*
 * Turns MIDI messages into table text, restores and saves a table's column layout, and runs one
 * editable field over a cell. A layout travels in a circle: storedColumns hands a copy to whoever
 * builds the table, and setView writes the table's current columns back when it is detached. The
 * field is a single slot: openField empties it before filling it, and isFieldChange lets a derived
 * table pick out that field's changes.
 */
#include "devices/midi/editors/PresetMessageTable.h"

#include <cstdio>

#include "devices/midi/views/PCommandListView.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiValue.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

std::string messageBytesText(const MidiKnownMessage* message)
{
    std::string text;
    for (uint32_t i = 0; message && i < message->getLength(); ++i) {
        char byte[8];
        // No padding: the bytes C0 05 come out as "C0 5 ". A null message ends the loop at once
        // and gives an empty text.
        std::snprintf(byte, sizeof byte, "%X ", unsigned(message->getByte(i)));
        text += byte;
    }
    return text;
}

std::string validRangeText(const MidiKnownMessage* message)
{
    const MidiValue* value = message ? message->getMainValue(0) : nullptr;
    if (!value)
        return {};
    char text[48];
    std::snprintf(text, sizeof text, "%d - %d", int32_t(value->getMin()), int32_t(value->getMax()));
    return text;
}

namespace {
constexpr int32_t kSectionVersion = 0;
constexpr const char* kColumnsKey = "Columns";
} // namespace

PresetMessageTableDef::~PresetMessageTableDef() { closeField(); }

UColumnList* PresetMessageTableDef::storedColumns(const char* section, UColumnList* defaults)
{
    FDefaults* settings = section ? FDefaultPool::getSection(section, kSectionVersion, false) : nullptr;
    auto* stored = settings ? dynamic_cast<UColumnList*>(settings->getObject(kColumnsKey, "UColumnList")) : nullptr;
    // A layout saved with another number of columns cannot fit this table, so the defaults win.
    if (!stored || stored->countColumns() != (defaults ? defaults->countColumns() : 0))
        return defaults;
    if (defaults)
        defaults->release();
    return new UColumnList(*stored);
}

void PresetMessageTableDef::setView(UMatrixView* view)
{
    // Must run before the base call, while view_ still names the table being left.
    if (view_ && !view && section_ && view_->getColumnList())
        if (FDefaults* settings = FDefaultPool::getSection(section_, kSectionVersion, true))
            settings->setObject(kColumnsKey, new UColumnList(*view_->getColumnList()));
    UMatrixDef::setView(view);
}

bool PresetMessageTableDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    drawTableCellText(port, CmStr(getCellText(column, row).c_str()), cell);
    return true;
}

void PresetMessageTableDef::openField(UValue* value, int32_t row, const URect& cell)
{
    closeField();
    field_ = value;
    field_->setOwner(this, kFieldTag);
    fieldRow_ = row;
    if (view_)
        view_->setCellEditor(new UTextEdit(cell, 0, field_, nullptr, 0));
}

void PresetMessageTableDef::closeField()
{
    if (!field_)
        return;
    // Unhooked before the release, so a value that something else still holds cannot report to
    // this definition any more.
    field_->setOwner(nullptr, 0);
    field_->release();
    field_ = nullptr;
    fieldRow_ = -1;
}

bool PresetMessageTableDef::isFieldChange(const CmObject* sender, int32_t hint) const
{
    return field_ && sender == field_ && hint == UValue::kHintChanged;
}

} // namespace lumetra
