#pragma once
// The setup page of a MIDI interface in the studio's device setup window: a table with a
// row per port (the output sockets, then the input sockets) in which the user renames a
// port and hides or shows it. Every change takes effect at once, so "Apply" has nothing
// left to do.
//
// The matrix definition holds the table: rows, columns and cell texts, the click on a
// cell, the rename through the cell editor's text value (tag 1000) and the hide toggle.
// The page shows it in a matrix view, which owns the definition.

#include <cstdint>

#include "ui/controls/UMatrixDef.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UView.h"

namespace lumetra {

class CmStr;
class PMidiInterface;
class PPort;
class UMatrixView;
class UStringValue;
struct UTranslatedString;

class PMidiInterfaceMatrixDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PMidiInterfaceMatrixDef, UMatrixDef)
public:
    static constexpr int32_t kColumnCount = 4;
    static constexpr int32_t kEditorTag = 1000;
    static constexpr int32_t kDirectionColumn = 0;
    static constexpr int32_t kNameColumn = 1;
    static constexpr int32_t kActiveColumn = 2;
    static constexpr int32_t kShowColumn = 3;
    enum Alignment : int32_t { kLeft = 0, kCentred = 1 };
    struct Column {
        UTranslatedString* title;
        int32_t width;
        int32_t minimumWidth;
        Alignment alignment;
    };

    // The interface is not counted: the page lives shorter than the device.
    explicit PMidiInterfaceMatrixDef(PMidiInterface* interface);
    PMidiInterfaceMatrixDef(const PMidiInterfaceMatrixDef&) = delete;
    PMidiInterfaceMatrixDef& operator=(const PMidiInterfaceMatrixDef&) = delete;
    ~PMidiInterfaceMatrixDef() override;
    CmObject* clone() const override { return nullptr; }

    static const Column& getColumn(int32_t column);
    // The interface's input ports plus its output ports.
    int32_t countRows() const;
    // Row r below the number of input ports is input port r, the rest the output ports.
    PPort* getPortAt(int32_t row) const;
    // False (text untouched) for a row without a port or a column outside the table.
    bool getCellText(int32_t column, int32_t row, CmStr& text) const;

    // False for a negative row. The row's port becomes the current port; the name cell
    // opens the editor on its display name, the show cell toggles hiding.
    bool clickCell(int32_t column, int32_t row);
    PPort* getCurrentPort() const { return current_; }
    // The text the cell editor edits (tag 1000); null before a click on a name.
    UStringValue* getEditorValue() const { return editor_; }
    // The editor's text renames the current port (empty: back to its identifier).
    using UMatrixDef::update;
    void update(CmObject* sender, int32_t hint) override;

    // The table's side: a cell's text, and a click (or Return) on a cell, which opens the
    // in-place editor over a name.
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;

    // Hiding an input socket takes it out of "All MIDI Inputs"; hiding an output socket
    // takes it off the timecode and clock destinations. Showing only clears the flag.
    static void toggleHidden(PPort* port);

private:
    PMidiInterface* interface_;
    PPort* current_ = nullptr;
    UStringValue* editor_ = nullptr; // owned
};

class PMidiInterfaceSetupView : public UView {
    LUMETRA_DECLARE_CLASS(PMidiInterfaceSetupView, UView)
public:
    static constexpr int32_t kWidth = 350;
    static constexpr int32_t kHeight = 450;
    static constexpr int32_t kMatrixHeight = 380;
    static constexpr uint32_t kMatrixFlags = 0x20C1A;
    static constexpr int32_t kMatrixStyle = 16;

    explicit PMidiInterfaceSetupView(PMidiInterface* interface);
    ~PMidiInterfaceSetupView() override;

    PMidiInterfaceMatrixDef* getMatrixDef() const { return matrix_; }
    UMatrixView* getMatrixView() const { return matrixView_; }
    const URect& getMatrixRect() const { return matrixRect_; }
    int32_t getRowCount() const { return rows_; }
    // "Apply" is handled and does nothing: the page's changes are in effect already.
    bool handleMessage(FMessage* message) override;
    void update(CmObject*, int32_t) override {}
    using UView::update;

private:
    PMidiInterfaceMatrixDef* matrix_; // owned by the matrix view
    UMatrixView* matrixView_;         // a child
    URect matrixRect_;
    int32_t rows_;
};

void registerMidiInterfaceSetupViewClasses();

} // namespace lumetra
