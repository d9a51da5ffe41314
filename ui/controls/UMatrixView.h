#pragma once
// The table: a scrolling view of rows and columns whose cells its definition draws and
// interprets. The view holds the structure and the state: the column list (shared with an
// optional header), the row scale that places the rows, the row count and the selection.
// Its content view, the matrix client, computes where cells lie, draws the rows, the
// selection, the grid and the current cell's frame, and takes the mouse, the keys, drops
// and the in-place editor.

#include <cstdint>
#include <memory>

#include "foundation/containers/CmBitSet.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UKeySelector.h"

namespace lumetra {

class UColumnList;
class UDrawPort;
class UMatrixClient;
class UMatrixDef;
class UScale;

class UMatrixView : public UScrollView {
    LUMETRA_DECLARE_CLASS(UMatrixView, UScrollView)
public:
    // The style bits a table reads besides the scroll view's.
    static constexpr int32_t kVerticalGrid = 0x400;
    static constexpr int32_t kHorizontalGrid = 0x800;
    static constexpr int32_t kRowSelection = 0x1000;
    static constexpr int32_t kSingleSelection = 0x2000;
    static constexpr int32_t kKeepSelection = 0x4000;
    static constexpr int32_t kDefinitionSelects = 0x8000;
    static constexpr int32_t kClickSelects = 0x10000;
    static constexpr int32_t kCellCursor = 0x20000;
    static constexpr int32_t kAcceptsDrops = 0x40000;
    static constexpr int32_t kDialogTable = 0x80000;
    static constexpr int32_t kStretchLastColumn = 0x100000;
    static constexpr int32_t kTypeAhead = 0x200000;
    static constexpr int32_t kKeepOnClick = 0x400000;
    static constexpr int32_t kRaisedGrid = 0x800000;
    static constexpr int32_t kFrameUnfocused = 0x1000000;

    // The scroll view and an empty selection only (for subclasses and cloning).
    UMatrixView();
    // Takes over the definition and the caller's reference to the list; without a list
    // the view makes one column of 100 pixels. Callers pass a header height of 16.
    UMatrixView(const URect& frame, int32_t style, UMatrixDef* definition, UColumnList* columns, int32_t headerHeight);
    ~UMatrixView() override;

    virtual int16_t getColumnCount() const;
    virtual void setRowCount(int32_t count);
    virtual int32_t getRowCount() const { return rowCount_; }
    virtual void setRowHeight(int32_t height);
    virtual int32_t getRowHeight() const;
    virtual bool isRowSelected(int32_t row) const;
    virtual void selectRow(int32_t row);
    virtual void deselectRow(int32_t row);
    virtual void selectAll();
    virtual void deselectAll();
    // A column position (hidden columns counted) and a row.
    virtual void scrollToCell(int32_t position, int32_t row);
    virtual void redrawRow(int32_t row);
    virtual UScale* getRowScale() const { return rowScale_; }
    virtual void setRowScale(UScale* scale);
    // Null or the current one is ignored; the old one is deleted.
    virtual void setMatrixDef(UMatrixDef* definition);
    UMatrixDef* getMatrixDef() const { return definition_; }
    // The frame the matrix client must have.
    virtual void getDataRect(URect& out) const;

    using UScrollView::update;
    void update(CmObject* sender, int32_t hint) override;
    void setName(const char* name) override;
    void onResized(const URect& oldBounds) override;

    // Takes over the caller's reference; null is ignored.
    void setColumnList(UColumnList* columns);
    UColumnList* getColumnList() const { return columns_; }
    void relayout();
    int32_t getClientWidth() const;
    // -2 (not -1) for an empty own selection; -1 for one kept by the definition.
    int32_t getFirstSelectedRow() const;
    void setCellEditor(UView* editor);
    UView* getCellEditor() const;
    int32_t getCurrentRow() const;
    int32_t getCurrentColumn() const;
    void setCurrentRow(int32_t row);
    void setCurrentColumn(int32_t column);
    bool getCellRect(int32_t position, int32_t row, URect& out) const;
    // A point in the view's coordinates.
    bool findCell(const UPoint& where, int32_t& column, int32_t& row);
    UMatrixClient* getMatrixClient() const { return client_; }
    int32_t getSelectionColumn() const { return selectionColumn_; }
    void setSelectionColumn(int32_t column) { selectionColumn_ = column; }
    bool isMouseSelecting() const { return mouseSelecting_; }
    void setMouseSelecting(bool on) { mouseSelecting_ = on; }
    void setStyle(int32_t style) { style_ = style; }

private:
    UScale* rowScale_ = nullptr;
    int32_t rowCount_ = 0;
    bool mouseSelecting_ = false;
    int32_t selectionColumn_ = -1;
    UMatrixDef* definition_ = nullptr;
    UColumnList* columns_ = nullptr;
    CmBitSet selection_;
    UMatrixClient* client_ = nullptr;
};

// The table's surface, the content view of its scroll view.
class UMatrixClient : public UView, public UKeySelection {
    LUMETRA_DECLARE_CLASS(UMatrixClient, UView)
public:
    UMatrixClient();
    UMatrixClient(const URect& frame, UMatrixView* owner, bool typeAhead);
    ~UMatrixClient() override;

    UMatrixView* getOwner() const { return owner_; }
    // Hit test: the cell under a point; false (nothing written) without rows, false with
    // everything cleared to 0 beside the columns.
    virtual bool hitTest(const UPoint& where, int32_t& column, int32_t& row, URect& rect);
    virtual void drawRow(int32_t row);
    // The selection interface of type-ahead.
    int32_t getSelectedIndex() override;
    void selectIndex(int32_t index) override;
    const char* getItemText(int32_t index) override;
    int32_t getItemCount() override;

    // A shown position and a row.
    bool getCellRect(int32_t position, int32_t row, URect& out) const;
    // A column position (hidden columns counted) and a row.
    void scrollToCell(int32_t position, int32_t row);
    void setCellEditor(UView* editor);
    UView* getCellEditor() const { return editor_; }
    bool isEditing() const { return editing_; }
    int32_t getCurrentRow() const { return currentRow_; }
    int32_t getCurrentColumn() const { return currentColumn_; }
    void setCurrentRow(int32_t row) { currentRow_ = row; }
    void setCurrentColumn(int32_t column) { currentColumn_ = column; }
    int32_t getAnchorRow() const { return anchorRow_; }
    void setAnchorRow(int32_t row) { anchorRow_ = row; }
    UKeySelector* getKeySelector() const { return keySelector_; }

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void onFocusGained() override;
    void drawFocusFrame(bool focused) override;
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDragLeave(const UPoint& where, UDragPack* drag) override;
    bool onDragOver(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    void onMoved() override;
    void onAttached(UView* parent) override;
    // Type-ahead forgets its prefix a second after the last match.
    bool onIdle() override;

private:
    struct Walk;
    bool isLastStretched(int32_t index, int32_t count) const;
    // The current row limited to the rows.
    void limitCurrentRow();
    void drawCellAndFrame(UDrawPort& port, const URect& cell, const URect& savedClip, int32_t column, int32_t row,
                          bool lastColumn);
    void reportToWindow(int32_t tag);
    void trackSelection(int32_t row, URect rect, uint32_t modifiers, bool keep);
    // 1 handled, 0 refused, -1 for the owner.
    int32_t navigate(const UKeyCode& key);
    void cellUnder(const UPoint& where, int32_t& column, int32_t& row);

    UMatrixView* owner_ = nullptr; // not counted
    UView* editor_ = nullptr;
    UKeySelector* keySelector_ = nullptr;
    bool dropAccepted_ = false;
    bool editing_ = false;
    int32_t currentColumn_ = -1;
    int32_t currentRow_ = -1;
    int32_t anchorRow_ = -1;
    int32_t endRow_ = -1; // the row under the mouse when a click's selection ended
};

void registerMatrixViewClasses();

} // namespace lumetra
