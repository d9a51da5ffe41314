/*
 * Shows the messages of one preset in a table and turns clicks and keys into changes of the
 * controller's own list, messages_. The table definition asks the controller for each cell's
 * message and passes edits to setRowMessage(), setRowValue() and removeRow(), which end in
 * rowsChanged() to mark the editor modified and redraw. commitChanges() then rebuilds the preset
 * from the list, while revertChanges() rebuilds the list from the preset. Controller and
 * definition point at each other without counting references, so whichever is destroyed first has
 * to clear the other's pointer.
 */
#include "devices/midi/editors/PMidiPresetEditor.h"

#include <algorithm>
#include <string>

#include "devices/midi/editors/PAddMidiPresets.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/io/PMidiRomBank.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {
UTranslatedString nameColumn{"MIDI Message Name"};
UTranslatedString valueColumn{"Value"};
UTranslatedString validColumn{"Valid Range"};
UTranslatedString bytesColumn{"MIDI Message Bytes"};

constexpr int32_t kMatrixStyle = 0x102000a;
constexpr int32_t kRowHeight = 16;

// Null when there is no bank, when the bank is of another class or when the object at the index is
// no MIDI preset. The preset is looked up again at each load and commit, so the index must still
// name the same preset by then.
PMidiPreset* presetOf(PPresetBank* bank, int32_t index)
{
    return bank && bank->isA("PMidiRomBank") ? dynamic_cast<PMidiPreset*>(bank->getPresetObject(index)) : nullptr;
}

CmObject* makeMidiPresetEditor(PMidiRomBank& bank, int32_t index) { return new PMidiPresetController(&bank, index); }
} // namespace

PMidiPresetController::PMidiPresetController(PPresetBank* bank, int32_t index) : PPresetEditController(bank, index)
{
    loadMessages();
}

// The view can outlive the controller, so its definition is told to drop its pointer first;
// otherwise a later repaint, or the definition's own destructor, would call into a dead
// controller.
PMidiPresetController::~PMidiPresetController()
{
    if (matrixDef_)
        matrixDef_->forgetController();
    clearMessages();
}

void PMidiPresetController::clearMessages()
{
    for (MidiKnownMessage* message : messages_)
        message->release();
    messages_.clear();
}

// Also serves as the undo step: the old rows are released first, then the preset is cloned again.
// Each clone's reference belongs to messages_ until clearMessages(), removeRow() or a replacement
// releases it.
void PMidiPresetController::loadMessages()
{
    clearMessages();
    if (PMidiPreset* preset = presetOf(getBank(), getIndex()))
        for (int32_t i = 0; i < preset->getMessageCount(); ++i)
            if (auto* copy = dynamic_cast<MidiKnownMessage*>(preset->getMessage(i)->clone()))
                messages_.push_back(copy);
}

// Null for the empty last row as well as for a row out of range; callers rely on that to tell a
// real message from the empty row.
MidiKnownMessage* PMidiPresetController::getMessage(int32_t row) const
{
    return row >= 0 && row < getMessageCount() ? messages_[size_t(row)] : nullptr;
}

UView* PMidiPresetController::createView(const URect& rect)
{
    if (matrixView_)
        return nullptr;
    auto* columns = new UColumnList();
    columns->addColumn(170, nameColumn.getText(), 30, 0);
    columns->addColumn(80, valueColumn.getText(), 10, 0);
    columns->addColumn(70, validColumn.getText(), 10, 0);
    columns->addColumn(120, bytesColumn.getText(), 30, 0);
    // The columns built above are the defaults; what storedColumns() returns takes their place and
    // is what the table must be given.
    columns = PresetMessageTableDef::storedColumns(kSettingsSection, columns);
    matrixDef_ = new PMidiPresetDef(this);
    matrixView_ = new UMatrixView(rect, kMatrixStyle, matrixDef_, columns, 16);
    matrixView_->setRowHeight(kRowHeight);
    // One row more than there are messages: 3 messages give 4 rows, and row 3 is the empty one
    // that takes a new message.
    matrixView_->setRowCount(getMessageCount() + 1);
    return matrixView_;
}

void PMidiPresetController::rowsChanged()
{
    setModified(true);
    if (matrixView_) {
        matrixView_->setRowCount(getMessageCount() + 1);
        matrixView_->invalidateAll();
    }
}

void PMidiPresetController::commitChanges()
{
    if (!isModified())
        return;
    if (PMidiPreset* preset = presetOf(getBank(), getIndex())) {
        // The preset is emptied from its end, so no remaining message changes its index, and then
        // filled in row order.
        while (preset->getMessageCount() > 0)
            preset->removeMessageAt(preset->getMessageCount() - 1);
        // Copies: the rows stay the editor's own.
        for (MidiKnownMessage* message : messages_)
            if (auto* copy = dynamic_cast<MidiKnownMessage*>(message->clone())) {
                preset->insertMessage(-1, copy);
                // Drops the reference that came with the clone, leaving the copy to the preset.
                copy->release();
            }
    }
    setModified(false);
}

void PMidiPresetController::revertChanges()
{
    if (!isModified())
        return;
    // The preset has not been touched since the last commit, so cloning it again brings back that
    // state.
    loadMessages();
    setModified(false);
    if (matrixView_) {
        matrixView_->setRowCount(getMessageCount() + 1);
        matrixView_->invalidateAll();
    }
}

// A row equal to the message count appends: with 2 messages, row 2 adds a third and row 3 is
// refused. The message the filter makes goes into messages_ without another retain, so the list
// owns that reference.
bool PMidiPresetController::setRowMessage(int32_t row, MidiMessageFilter* filter)
{
    if (!isEditEnabled() || !filter || row < 0 || row > getMessageCount())
        return false;
    MidiKnownMessage* message = filter->createMessage();
    if (!message)
        return false;
    if (row == getMessageCount()) {
        messages_.push_back(message);
    } else {
        messages_[size_t(row)]->release();
        messages_[size_t(row)] = message;
    }
    // The table gets its new row count before the current row is set, so that after an append the
    // row already exists.
    rowsChanged();
    if (matrixView_)
        matrixView_->setCurrentRow(row);
    return true;
}

bool PMidiPresetController::setRowValue(int32_t row, int32_t value)
{
    MidiKnownMessage* message = getMessage(row);
    if (!message)
        return false;
    // With a range of 0 to 127, a value of 200 is written as 127 and -5 as 0.
    if (const MidiValue* slot = message->getMainValue(0))
        slot->writeTo(*message, int32_t(std::clamp<int64_t>(value, slot->getMin(), slot->getMax())));
    rowsChanged();
    return true;
}

bool PMidiPresetController::removeRow(int32_t row)
{
    MidiKnownMessage* message = getMessage(row);
    if (!message)
        return false;
    message->release();
    messages_.erase(messages_.begin() + row);
    rowsChanged();
    return true;
}

// ---------------------------------------------------------------------------- PMidiPresetDef

PMidiPresetDef::~PMidiPresetDef()
{
    if (controller_)
        controller_->viewGone();
}

// The empty last row has no message and so shows empty text in every column. A message without a
// readable main value shows 0.
std::string PMidiPresetDef::getCellText(int32_t column, int32_t row) const
{
    MidiKnownMessage* message = controller_ ? controller_->getMessage(row) : nullptr;
    if (!message)
        return {};
    switch (column) {
    case 0:
        return message->getCreatorName();
    case 1: {
        int32_t current = 0;
        const MidiValue* value = message->getMainValue(0);
        if (!value || !value->readFrom(*message, current))
            current = 0;
        return std::to_string(current);
    }
    case 2:
        return validRangeText(message);
    case 3:
        return messageBytesText(message);
    default:
        return {};
    }
}

// Column 0 picks a message type and also works on the empty row, where setRowMessage() appends.
// Column 1 opens a number field limited to the main value's range, and needs an existing message
// with such a value. The other columns cannot be edited.
bool PMidiPresetDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (!controller_ || !view_ || row < 0 || !controller_->isEditEnabled())
        return false;
    if (column == 0) {
        if (MidiMessageFilter* filter = choosePresetMessageFilter(view_, cell, this))
            controller_->setRowMessage(row, filter);
        view_->setCurrentRow(row);
        return true;
    }
    MidiKnownMessage* message = controller_->getMessage(row);
    const MidiValue* slot = message ? message->getMainValue(0) : nullptr;
    if (column != 1 || !slot)
        return false;
    int32_t current = 0;
    if (!slot->readFrom(*message, current))
        current = 0;
    auto* field = new UIntValue(int32_t(slot->getMin()), int32_t(slot->getMax()));
    field->setValue(current);
    openField(field, row, cell);
    return true;
}

// Deleting goes with editing: with "Enable Edit" off a key changes nothing either.
bool PMidiPresetDef::handleKey(const UKeyCode& key)
{
    if (!controller_ || !view_ || (key.virtualKey != UKeyCode::kBack && key.virtualKey != UKeyCode::kDelete))
        return false;
    // On the empty last row removeRow() finds no message and changes nothing. The key counts as
    // handled either way.
    if (controller_->isEditEnabled())
        controller_->removeRow(view_->getCurrentRow());
    return true;
}

void PMidiPresetDef::update(CmObject* sender, int32_t hint)
{
    if (!isFieldChange(sender, hint))
        return UMatrixDef::update(sender, hint);
    if (controller_)
        controller_->setRowValue(fieldRow_, field_->getValue());
}

void installMidiPresetEditor() { PMidiRomBank::setPresetEditorMaker(&makeMidiPresetEditor); }

} // namespace lumetra
