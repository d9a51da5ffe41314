#pragma once
// "Add Multiple Presets": a template of up to ten rows, each a message kind with a set of
// values, becomes one preset per combination of one value from every row, named from the
// default name and the values that vary. The count is known before anything is made and
// refused above kMaxPresets.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "devices/midi/editors/PresetMessageTable.h"

namespace lumetra {

class MidiKnownMessage;
class MidiMessageFilter;
class PMidiPreset;
class PMidiRomBank;
class UIntValue;
class UMatrixView;
class UStringValue;
class UWindow;

class PAddMidiPresetsController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PAddMidiPresetsController, FShared)
public:
    static constexpr int32_t kMaxRows = 10;
    // More combinations than this are refused before any preset is made.
    static constexpr int64_t kMaxPresets = 16384;
    static constexpr const char* kOkMessage = "AddMidiPresets OK";
    static constexpr const char* kCancelMessage = "AddMidiPresets Cancel";
    static constexpr const char* kSettingsSection = "PMidiPresetsEdit";

    struct Range {
        int32_t from;
        int32_t to;
    };
    // One template row: its message, its ranges ascending, and whether its values go into
    // the names ("disp": two ranges or more).
    struct Row {
        MidiKnownMessage* msg = nullptr; // counted
        std::vector<Range> ranges;
        bool disp = false;
    };

    // The first row a program change of "0-127" when the device manager exists.
    explicit PAddMidiPresetsController(PMidiRomBank* bank = nullptr);
    PAddMidiPresetsController(const PAddMidiPresetsController&) = delete;
    PAddMidiPresetsController& operator=(const PAddMidiPresetsController&) = delete;
    ~PAddMidiPresetsController() override;
    CmObject* clone() const override { return nullptr; }

    static int32_t getMaxRows() { return kMaxRows; }
    int32_t getRowCount() const { return int32_t(rows_.size()); }
    const Row* getRow(int32_t row) const;
    // False when the row holds that message already; a row past the last is appended.
    bool setRowMessage(int32_t row, MidiKnownMessage* message);
    MidiKnownMessage* getRowMessage(int32_t row) const;
    bool removeRow(int32_t row);
    // False for an empty text or a row without message.
    bool setRowRange(int32_t row, const char* text);
    // "0-127", "1,3,5-7".
    std::string getRangeText(int32_t row) const;
    // The message menu at the point: the manager's standard filters with at most one main
    // value and fewer than three slots; whether the row changed.
    bool chooseRowMessage(UMatrixView* view, const URect& cell, int32_t row);

    // The number of presets the template makes.
    int64_t countPresets() const;
    // The presets into the bank, announced as one shift; false without a bank, when
    // nothing was made and when the count is above the limit.
    bool generate();
    const std::vector<PMidiPreset*>& getNewPresets() const { return newPresets_; }

    void setWindow(UWindow* window) { window_ = window; }
    UMatrixView* getMatrixView() const { return matrixView_; }
    UStringValue* getDefaultNameValue();

    UValue* getValue(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t hint) override;
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }

private:
    void addRange(std::vector<Range>& ranges, int32_t a, int32_t b) const;
    void enumerate(size_t row);
    void makePreset();

    PMidiRomBank* bank_; // not counted: the editor's bank outlives the dialog
    std::vector<Row> rows_;
    UMatrixView* matrixView_ = nullptr; // the dialog's child
    UIntValue* okValue_ = nullptr;
    UIntValue* cancelValue_ = nullptr;
    UStringValue* defaultNameValue_ = nullptr;
    int32_t rowValues_[kMaxRows] = {};
    bool rowShown_[kMaxRows] = {};
    std::vector<PMidiPreset*> newPresets_; // counted until handed to the bank
    UWindow* window_ = nullptr;
};

// The table of the template's rows.
class PAddMidiPresetsDef : public PresetMessageTableDef {
    LUMETRA_DECLARE_CLASS(PAddMidiPresetsDef, PresetMessageTableDef)
public:
    explicit PAddMidiPresetsDef(PAddMidiPresetsController* controller = nullptr)
        : PresetMessageTableDef(PAddMidiPresetsController::kSettingsSection), controller_(controller)
    {
    }

    std::string getCellText(int32_t column, int32_t row) const override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool handleKey(const UKeyCode& key) override;
    void update(CmObject* sender, int32_t hint) override;

private:
    PAddMidiPresetsController* controller_; // not counted: it owns the view
};

class PAddMidiPresetsDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PAddMidiPresetsDialog, UModalDialog)
public:
    static constexpr const char* kTemplateName = "AddMidiPresetsDialog";
    PAddMidiPresetsDialog();
    explicit PAddMidiPresetsDialog(PMidiRomBank* bank);
    ~PAddMidiPresetsDialog() override;

    PAddMidiPresetsController* getController() const { return controller_; }
    bool endedWithOk() const { return (resultFlags_ & 1) != 0; }
    bool handleMessage(FMessage* message) override;

private:
    PAddMidiPresetsController* controller_ = nullptr;
    uint32_t resultFlags_ = 0;
};

// A menu of the device manager's standard filters that a preset's message may use (at most
// one main value, fewer than three slots), in the manager's order, below the table's cell
// (the table client's rect); the one chosen, null for none. The items execute to the sink,
// which ignores them.
MidiMessageFilter* choosePresetMessageFilter(UMatrixView* view, const URect& cell, CmObject* sink);

// Runs the dialog over the bank; true when it ended with OK.
bool runAddMidiPresetsDialog(PMidiRomBank& bank);

void registerAddMidiPresetsClasses();

} // namespace lumetra
