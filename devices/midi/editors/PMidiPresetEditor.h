#pragma once
// The editor of one MIDI preset's messages: a row per message (its name, value, valid
// range and bytes) and an empty row below them that takes a new message. Edits are made on
// copies and go into the preset only on commit.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/midi/editors/PPresetBankEditor.h"
#include "devices/midi/editors/PresetMessageTable.h"

namespace lumetra {

class MidiKnownMessage;
class MidiMessageFilter;
class UMatrixView;
class PMidiPresetDef;

class PMidiPresetController : public PPresetEditController {
    LUMETRA_DECLARE_CLASS(PMidiPresetController, PPresetEditController)
public:
    static constexpr const char* kSettingsSection = "PMidiPresetController";

    PMidiPresetController(PPresetBank* bank, int32_t index);
    ~PMidiPresetController() override;

    // The preset's messages copied again.
    void loadMessages();
    int32_t getMessageCount() const { return int32_t(messages_.size()); }
    MidiKnownMessage* getMessage(int32_t row) const;
    UMatrixView* getMatrixView() const { return matrixView_; }

    UView* createView(const URect& rect) override;
    void commitChanges() override;
    void revertChanges() override;

    // The edits a user makes through the table.
    // On the empty last row a new message, else the row's replaced; false when the filter
    // makes none.
    bool setRowMessage(int32_t row, MidiMessageFilter* filter);
    // Clamped to the main value's range; false for a row without message.
    bool setRowValue(int32_t row, int32_t value);
    bool removeRow(int32_t row);
    // The table goes (its definition tells).
    void viewGone()
    {
        matrixView_ = nullptr;
        matrixDef_ = nullptr;
    }

private:
    void clearMessages();
    void rowsChanged();
    std::vector<MidiKnownMessage*> messages_; // counted copies
    UMatrixView* matrixView_ = nullptr;       // the pane's child
    PMidiPresetDef* matrixDef_ = nullptr;     // the view's
};

class PMidiPresetDef : public PresetMessageTableDef {
    LUMETRA_DECLARE_CLASS(PMidiPresetDef, PresetMessageTableDef)
public:
    explicit PMidiPresetDef(PMidiPresetController* controller = nullptr)
        : PresetMessageTableDef(PMidiPresetController::kSettingsSection), controller_(controller)
    {
    }
    // Tells the controller its table is gone.
    ~PMidiPresetDef() override;

    std::string getCellText(int32_t column, int32_t row) const override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool handleKey(const UKeyCode& key) override;
    void update(CmObject* sender, int32_t hint) override;
    void forgetController() { controller_ = nullptr; }

private:
    PMidiPresetController* controller_; // not counted: it outlives its view's use
};

// The MIDI message banks make this editor for their presets.
void installMidiPresetEditor();

} // namespace lumetra
