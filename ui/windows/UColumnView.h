#pragma once
// The header row over a column list: it draws the titles and the sort mark, and lets the
// user resize, move, hide and show columns and choose the sort column. Every change goes
// into the list, whose dependents (the rows, this header) follow.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class UColumn;
class UColumnList;

class UColumnView : public UView {
    LUMETRA_DECLARE_CLASS(UColumnView, UView)
public:
    static constexpr int32_t kShowAllTag = 100;
    static constexpr int32_t kHideAllTag = 101;
    static constexpr int32_t kFirstColumnTag = 102;
    // Cursors by number.
    static constexpr int32_t kResizeCursor = 8;
    static constexpr int32_t kMoveCursor = 5;

    UColumnView();
    // The owner is only kept.
    UColumnView(const URect& frame, UColumnList* list, UView* owner);
    ~UColumnView() override;

    void setColumnList(UColumnList* list);
    UColumnList* getColumnList() const { return list_; }
    UView* getOwner() const { return owner_; }
    UColumn* getResizeColumn() const { return resizeColumn_; }
    UColumn* getPressColumn() const { return pressColumn_; }

    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& update) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;

    // Draws one header cell with its title (and the sort mark for the sort column).
    void drawCell(UDrawDevice* device, const URect& cell, const UColumn* column, bool sortMark);

private:
    void hover(const UPoint& where);
    void showCursor(int32_t number);
    void resize(const UPoint& where);
    void press(const UPoint& where);
    void dragColumn(UColumn* column, const UPoint& where);
    // Scrolls a local point into view; answers how far the local x of a fixed screen
    // point moved.
    int32_t scrollTo(const UPoint& where);
    void redrawNow();

    UView* owner_ = nullptr; // kept, not retained
    UColumn* resizeColumn_ = nullptr;
    UColumn* pressColumn_ = nullptr;
    UColumnList* list_ = nullptr;
    int32_t shownCursor_ = 0; // the number shown by this view, 0 for the default
    bool tracking_ = false;
};

void registerColumnViewClasses();

} // namespace lumetra
