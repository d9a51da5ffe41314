#pragma once
// A table whose rows are views: one row view per row, each holding one cell view (a
// control or any view) per shown column. The table lays them out along its column list
// and its row scale, keeps a row selection, lets the user change a row's height by
// dragging its bottom edge and reorder the selected rows by dragging them, moves a single
// selection with the arrow keys, and draws the selection, grid lines and a frame around
// the current row behind and between the row views.

#include <cstdint>
#include <vector>

#include "foundation/containers/CmBitSet.h"
#include "ui/controls/UScrollView.h"

namespace lumetra {

class UColumnList;
class UDrawPort;
class UScale;
class UViewMatrixClient;

// A row: its children are its cell views; bit k of the cell set says that shown position
// k has one (the child whose index is the number of set bits below k).
class UViewMatrixRow : public UView {
    LUMETRA_DECLARE_CLASS(UViewMatrixRow, UView)
public:
    UViewMatrixRow() = default;
    UViewMatrixRow(const URect& frame, const char* name) : UView(frame, name) {}

    CmBitSet& getCells() { return cells_; }
    const CmBitSet& getCells() const { return cells_; }
    // Adds the cell view of a shown position (taking over the reference).
    void setCellView(int32_t position, UView* cell);
    // The column list's shown columns changed, or its sorting column was reset.
    virtual void onShownColumnsChanged() {}
    virtual void onSortingReset() {}

private:
    CmBitSet cells_;
};

class UViewMatrix : public UScrollView {
    LUMETRA_DECLARE_CLASS(UViewMatrix, UScrollView)
public:
    // The style bits the view matrix reads besides the scroll view's.
    static constexpr int32_t kVerticalGrid = 0x400;
    static constexpr int32_t kHorizontalGrid = 0x800;
    static constexpr int32_t kRaisedGrid = 0x1000;
    // The half height of a row's bottom edge where a drag resizes it.
    static constexpr int32_t kResizeZone = 5;
    static constexpr int32_t kResizeCursor = 9;
    static constexpr int32_t kDragScrollMargin = 10;

    // The scroll view, an empty row-view array and selection (the registry's).
    UViewMatrix();
    // Takes over the caller's reference to the list; without one the view makes a column
    // of 100 pixels.
    UViewMatrix(const URect& frame, int32_t style, UColumnList* columns, int32_t headerHeight, int32_t minRowHeight);
    ~UViewMatrix() override;

    virtual int16_t getColumnCount() const;
    virtual void setRowCount(int32_t count);
    virtual int32_t getRowCount() const { return rowCount_; }
    virtual void setRowHeight(int32_t height);
    virtual int32_t getRowHeight() const;
    virtual UScale* getRowScale() const { return rowScale_; }
    virtual void setRowScale(UScale* scale);
    virtual bool isRowSelected(int32_t row) const;
    virtual void selectRow(int32_t row);
    virtual void deselectRow(int32_t row);
    virtual void selectAll();
    virtual void deselectAll();
    // The drag of the resize row's bottom edge (a point in the content view).
    virtual void trackRowResize(const UPoint& where);
    // Target row, whether the drag ended below its start, and whether onto the row.
    virtual void moveSelectedRows(int32_t target, bool below, bool onto);
    virtual bool canDropOnRow(int32_t row);
    virtual void dragRows(const UPoint& start, int32_t row);
    virtual void rowsResized() {}
    virtual void getDataRect(URect& out) const;

    using UScrollView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    void setName(const char* name) override;
    void onResized(const URect& oldBounds) override;

    // Appends a row view (taking over the reference) below the others, with its height as
    // the row's scale entry; the row count is the caller's to set.
    void addRowView(UView* row);
    UView* getRowView(int32_t row) const;
    // The cell view of a shown position in a row view, or null.
    static UView* getCellView(UView* row, int32_t position);
    void placeCellView(UView* cell, const URect& rect);
    void fitCellView(UView* cell, int32_t rowHeight);
    UColumnList* getColumnList() const { return columns_; }
    UViewMatrixClient* getMatrixClient() const { return client_; }
    int32_t getClientWidth() const;
    int32_t getLastSelectedRow() const { return lastSelected_; }
    int32_t getResizeRow() const { return resizeRow_; }
    int32_t getMinRowHeight() const { return minRowHeight_; }
    // Whether the view set the resize cursor (standard cursor 9) over an edge.
    bool showsResizeCursor() const { return cursorSet_; }
    // The row's extent in the content view (bottom exclusive).
    void getRowExtent(int32_t row, int32_t& top, int32_t& bottom) const;
    // The first row whose extent, both ends included, holds the y; -1 for none.
    int32_t rowAt(int32_t y) const;

private:
    UPoint toClient(const UPoint& where) const;
    void restack();

    UScale* rowScale_ = nullptr;
    std::vector<UView*> rowViews_; // children of the content view, not counted here
    int32_t resizeRow_ = -1;
    int32_t minRowHeight_ = 0;
    int32_t rowCount_ = 0;
    int32_t lastSelected_ = -1;
    UColumnList* columns_ = nullptr;
    CmBitSet selection_;
    UViewMatrixClient* client_ = nullptr;
    bool cursorSet_ = false;
};

class UViewMatrixClient : public UView {
    LUMETRA_DECLARE_CLASS(UViewMatrixClient, UView)
public:
    UViewMatrixClient() = default;
    // It takes the keyboard focus, so that the arrow keys reach it.
    UViewMatrixClient(const URect& frame, UViewMatrix* owner) : UView(frame, nullptr), owner_(owner)
    {
        setWantsFocus(true);
    }
    ~UViewMatrixClient() override;

    virtual void drawRow(int32_t row);
    int32_t getCurrentRow() const { return currentRow_; }
    void setCurrentRow(int32_t row) { currentRow_ = row; }

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;
    bool update(const URect& area) override;
    bool onKeyDown(const UKeyCode& key) override;

private:
    void drawGrid(UDrawPort& port, const URect& area, int32_t top, int32_t bottom);
    void frameCurrentRow(UDrawPort& port);

    UViewMatrix* owner_ = nullptr; // not counted
    int32_t currentRow_ = -1;
};

void registerViewMatrixClasses();

} // namespace lumetra
