#pragma once
// The definition of one table: what a cell shows, which cells the cell cursor may enter,
// what a click or Return on a cell does, what may be dropped where, the text by which
// typing finds a row and, when the table wants it, the row selection itself. The base
// gives each question a fixed answer, so a table with a base definition is an empty, inert
// grid. Columns are column numbers of the table's column list, never display positions;
// rows count from 0.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UDragPack;
class UDrawPort;
class UMatrixView;
struct UKeyCode;

class UMatrixDef : public CmObject {
    LUMETRA_DECLARE_CLASS(UMatrixDef, CmObject)
public:
    UMatrixDef() = default;
    UMatrixDef(const UMatrixDef&) = delete;
    UMatrixDef& operator=(const UMatrixDef&) = delete;
    // A plain definition copies its table reference; a subclass answers none unless it
    // clones itself, as a base copy would lose its own state.
    CmObject* clone() const override;

    // The port is clipped to the cell, with the table's font and colours set.
    virtual bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row);
    // The table's request to act on a cell: true when handled (an editor opened through
    // UMatrixView::setCellEditor, for instance). Row -1 for a click on no cell.
    virtual bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard);
    virtual bool canSelectCell(int32_t column, int32_t row);
    // True for a cell whose Command-click is its own (a choice given to every row, for
    // instance): the click goes to editCell and leaves the selection as it is.
    virtual bool takesCommandClick(int32_t /*column*/, int32_t /*row*/) { return false; }
    // With a selection kept by the definition these are its only record; otherwise they
    // announce what the table did.
    virtual bool selectRow(int32_t row);
    virtual bool deselectRow(int32_t row);
    virtual bool isRowSelected(int32_t row);
    // Column and row -1 when the pointer is over no cell.
    virtual bool canAcceptDrop(UDragPack* drag, int32_t column, int32_t row);
    virtual bool dropOnCell(UDragPack* drag, int32_t column, int32_t row);
    virtual bool handleKey(const UKeyCode& key);
    virtual bool mouseOverCell(int32_t column, int32_t row);
    // The text typing finds the row by; null never matches.
    virtual const char* getRowText(int32_t row);
    // Around a full redraw: nextRow follows every row in order, also those above the
    // update area, so that a definition may walk its data once.
    virtual void beginDrawing() {}
    virtual void nextRow() {}
    virtual void endDrawing() {}
    virtual void setView(UMatrixView* view) { view_ = view; }
    UMatrixView* getView() const { return view_; }

protected:
    UMatrixView* view_ = nullptr; // not counted
};

void registerMatrixDefClasses();

} // namespace lumetra
