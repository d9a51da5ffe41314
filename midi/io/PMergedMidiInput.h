#pragma once
// "All MIDI Inputs": one output port that carries everything arriving at the studio's MIDI
// sources, except the ones the user excluded, so that a track can take its input from every
// source at once. The merged sources are the studio's listed MIDI source ports, without
// those of instruments, parameter devices, drum maps, synths and this device itself. The
// exclusion list ("InputPorts" in the device's settings section) holds identifier names;
// a change of it takes effect at the next reset of the device.

#include <cstdint>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class CmArray;
class CmStr;
class UMatrixView;
struct UTranslatedString;

class PMergedMidiInput : public PDevice, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMergedMidiInput, PDevice)
public:
    static constexpr const char* kName = "All MIDI Inputs";
    static constexpr const char* kExcludedKey = "InputPorts";
    // The studio's port filter: every device kind but the MIDI interfaces.
    static constexpr int32_t kSourceFilter = 61;
    static constexpr int32_t kSetupViewKind = 101;

    // Loads the exclusion list, without duplicates.
    PMergedMidiInput();
    PMergedMidiInput(const PMergedMidiInput&) = delete;
    PMergedMidiInput& operator=(const PMergedMidiInput&) = delete;
    ~PMergedMidiInput() override;
    CmObject* clone() const override { return nullptr; }

    // Connects every merged source that is not excluded to the internal input, and each one
    // the studio registers later as it comes.
    bool activatePorts() override;
    // The internal input drops every source.
    bool deactivatePorts(bool flag) override;
    // What a source sends goes on through the output port.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;

    bool isExcluded(const PPort* port) const;
    // Appends or removes the port's identifier and stores a copy of the list; the
    // connections follow at the next reset.
    void setExcluded(const PPort* port, bool excluded);
    int32_t getExcludedCount() const;
    const char* getExcludedName(int32_t index) const;

    // The merged sources as the studio lists them now, counted from 0.
    static int32_t countSources();
    static PPort* getSource(int32_t index);

    PMidiInput* getMergeInput() const { return input_; }
    PMidiOutput* getMergedOutput() const { return output_; }

    // Kind 101: the setup page.
    UView* createView(int32_t kind) override;

    // The studio's "ports changed": the sources that came are merged.
    void update(CmObject* sender, int32_t hint) override;

private:
    // Each listed source that is neither excluded nor merged yet.
    void connectSources();

    PMidiInput* input_;   // owned by the device's port list
    bool listening_ = false; // a port value of the studio's while active
    PMidiOutput* output_; // owned by the device's port list
    CmArray* excluded_;   // owned, owning its texts
};

// The setup page: one row per merged source with its name and whether it is merged.
class PMergedMidiInputMatrixDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PMergedMidiInputMatrixDef, UMatrixDef)
public:
    static constexpr int32_t kNameColumn = 0;
    static constexpr int32_t kActiveColumn = 1;
    struct Column {
        UTranslatedString* title;
        int32_t width;
        int32_t minimumWidth;
    };

    explicit PMergedMidiInputMatrixDef(PMergedMidiInput* device) : device_(device) {}
    CmObject* clone() const override { return nullptr; }

    static const Column& getColumn(int32_t column);
    int32_t countRows() const { return PMergedMidiInput::countSources(); }
    // False for a row without a source.
    bool getCellText(int32_t column, int32_t row, CmStr& text) const;
    // False for a negative row; the "Active" cell flips the source's exclusion. The
    // holder is marked changed, so that its window can offer Apply.
    bool clickCell(int32_t column, int32_t row, CmObject* holder);

    // The table's side: a cell's text, and a click (or Return) on a cell, which flips an
    // "Active" cell with the page as the holder.
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;

private:
    PMergedMidiInput* device_; // not counted
};

class PMergedMidiInputSetupView : public UView {
    LUMETRA_DECLARE_CLASS(PMergedMidiInputSetupView, UView)
public:
    static constexpr int32_t kWidth = 220;
    static constexpr int32_t kHeight = 450;
    static constexpr int32_t kMatrixWidth = 350;
    static constexpr int32_t kMatrixHeight = 380;
    static constexpr uint32_t kMatrixFlags = 0x27C1A;
    static constexpr int32_t kMatrixStyle = 16;

    explicit PMergedMidiInputSetupView(PMergedMidiInput* device);
    ~PMergedMidiInputSetupView() override;

    PMergedMidiInputMatrixDef* getMatrixDef() const { return matrix_; }
    UMatrixView* getMatrixView() const { return matrixView_; }
    int32_t getRowCount() const { return rows_; }
    // "Apply" resets the device, so that its connections follow the exclusion list.
    bool handleMessage(FMessage* message) override;
    void update(CmObject*, int32_t) override {}
    using UView::update;

private:
    PMergedMidiInput* device_;
    PMergedMidiInputMatrixDef* matrix_; // owned by the matrix view
    UMatrixView* matrixView_;           // a child
    int32_t rows_;
};

void registerMergedMidiInputClasses();

} // namespace lumetra
