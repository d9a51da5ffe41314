/*
 * Shows rows of cell views laid out along a shared column list, with selection, row resizing and
 * row dragging by the mouse. The matrix holds the state (row count, selection bits, row views, the
 * scale of row heights), and the content view inside its scroll area paints from it. The matrix is
 * a dependent of the column list and of the scale: on a change it refits the content view's frame,
 * then passes the notice on so the row views follow. Moving the mouse picks the row edge that the
 * next press resizes. Row count and row views are set separately, so a row may have no view. Row
 * heights live both in the scale and in the row views' frames, and the two have to agree.
 */
#include "ui/controls/UViewMatrix.h"

#include <algorithm>
#include <bit>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UScroller.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The gap left around a cell view on each side. A row 20 high gives a cell 14 high, from 3 to 17.
constexpr int32_t kCellInset = 3;
constexpr int32_t kFrameInset = 2;
constexpr int32_t kSelectedColour = UColor::kGray50; // named colour 7

// A view can be without a scheme, so callers pass the number of pixels to use then.
int32_t schemeMetric(const UView& view, int32_t n, int32_t fallback)
{
    UScheme* scheme = view.getScheme();
    return scheme ? scheme->getMetric(n) : fallback;
}

// Counts whole words until the one that holds bit k, then just that word's low bits. For k = 40
// the first word counts in full and the second through a mask of 8 bits, 0xFF. Bit k itself is not
// counted, so the result is the child index of the cell at position k.
int32_t setBitsBelow(const CmBitSet& set, int32_t k)
{
    int32_t count = 0;
    const uint32_t* words = set.getWords();
    for (int32_t w = 0; words && w < set.getWordCount() && w * 32 < k; ++w) {
        const int32_t bits = std::min(32, k - w * 32);
        // Shifting a 32-bit value by 32 is undefined in C++, so a full word takes its mask as a
        // constant.
        const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
        count += std::popcount(words[w] & mask);
    }
    return count;
}

} // namespace

// --- Row views -------------------------------------------------------------------------------

void UViewMatrixRow::setCellView(int32_t position, UView* cell)
{
    // The bit set tells which positions have a cell, and the children hold those cells in the same
    // order without gaps. getCellView depends on that match, so a child that is not a cell, or one
    // added by another route, would shift the cells it finds.
    if (position < 0 || !cell)
        return;
    if (position >= cells_.getSize())
        cells_.resize(position + 1);
    // The first cell at a position stays. The reference to the newcomer is given up here, so a
    // caller must not go on using the view it passed.
    if (cells_.test(position)) {
        cell->release();
        return;
    }
    cells_.set(position);
    // Children keep the order of the positions: the new one goes before the first child
    // of a higher position.
    std::vector<UView*> after;
    std::vector<UView*> children;
    getChildren(children);
    // With cells at positions 0 and 3, adding one at 2 gives index 1: the child for 3 is taken
    // out, the new cell is added at the end, and 3 is added again behind it.
    const int32_t index = setBitsBelow(cells_, position);
    for (size_t i = size_t(index); i < children.size(); ++i) {
        removeChild(children[i]);
        after.push_back(children[i]);
    }
    addChild(cell);
    for (UView* child : after)
        addChild(child);
}

// --- The view matrix ---------------------------------------------------------------------------

UViewMatrix::UViewMatrix() = default;

// The column list is stored without a retain and released by the destructor, so the caller's
// reference passes to the matrix. A null list is replaced by one with a single column.
UViewMatrix::UViewMatrix(const URect& frame, int32_t style, UColumnList* columns, int32_t headerHeight,
                         int32_t minRowHeight)
    : UScrollView(frame, style, nullptr, headerHeight), minRowHeight_(minRowHeight), columns_(columns)
{
    if (!columns_) {
        columns_ = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse);
        columns_->addColumn(100, nullptr, 100, 0);
    }
    columns_->addDependent(this);
    rowScale_ = new UScale(1.0, 0.0, 1.0);
    rowScale_->setDefaultSize(schemeMetric(*this, SchemeMetric::kListRowHeight, 14));
    rowScale_->addDependent(this);
    const int32_t width = std::max(columns_->getTotalWidth(), getClientWidth());
    // The height of 100 is provisional. getDataRect starts from the content view's frame, so the
    // view has to exist before its real size can be worked out and set below.
    client_ = new UViewMatrixClient(URect(0, 0, width, 100), this);
    setContentView(client_);
    if (style & kHeader) {
        style_ |= kHeaderFollows;
        setHeaderView(new UColumnView(URect(0, 0, getWidth(), headerHeight), columns_, this));
    }
    URect data;
    getDataRect(data);
    client_->setFrame(data, false);
    updateScrollBars();
}

// The column list and the scale may live on through other references, so the matrix leaves their
// dependents before it releases them; otherwise a later change would notify a destroyed object.
UViewMatrix::~UViewMatrix()
{
    if (rowScale_) {
        rowScale_->removeDependent(this);
        rowScale_->release();
    }
    if (columns_) {
        columns_->removeDependent(this);
        columns_->release();
    }
    if (cursorSet_)
        setCursor(nullptr);
}

int16_t UViewMatrix::getColumnCount() const { return columns_ ? int16_t(columns_->countColumns()) : 0; }

// The width left for content beside the vertical bar: with the fallback metric, a view 300 wide
// gives 284.
int32_t UViewMatrix::getClientWidth() const
{
    return getWidth() - ((style_ & kVerticalBar) ? schemeMetric(*this, SchemeMetric::kScrollBarWidth, 16) : 0);
}

// Keeps the content view's left and top and works out a new right and bottom. The width is the
// larger of the columns' total and the client width, so narrow columns still leave the content
// filling the view.
void UViewMatrix::getDataRect(URect& out) const
{
    out = client_ ? client_->getFrame() : URect();
    out.right = out.left + std::max(columns_ ? columns_->getTotalWidth() : 0, getClientWidth());
    int32_t height = 0;
    if (rowScale_)
        rowScale_->getPosition(rowCount_, height);
    const int32_t m = schemeMetric(*this, SchemeMetric::kScrollBarWidth, 16);
    // A floor for the height when there are few rows. In a view 200 high with rows of 14, a
    // horizontal bar of 16 and a header of 18, it is 200 - 14 - 16 - 18 = 152. Five rows (70) then
    // give 152, and twenty rows give their own 280.
    const int32_t minimum = getHeight() - getRowHeight() - ((style_ & kHorizontalBar) ? m : 0) -
                            ((style_ & kHeader) ? headerHeight_ : 0);
    out.bottom = out.top + std::max(height, minimum);
}

// Adds up the sizes from row 0, so the cost grows with the row. A negative row gives 0 and 0, and
// a row past the end gives the extent of the last one.
void UViewMatrix::getRowExtent(int32_t row, int32_t& top, int32_t& bottom) const
{
    top = bottom = 0;
    for (int32_t i = 0; i <= row && i < rowCount_; ++i) {
        top = bottom;
        bottom += rowScale_->getEntrySize(i);
    }
}

// Both edges count, so a y on a shared edge goes to the upper row: with rows of 14, y = 14 is row
// 0 and y = 15 is row 1. The answer is -1 above the first row and below the last.
int32_t UViewMatrix::rowAt(int32_t y) const
{
    int32_t top = 0;
    for (int32_t r = 0; r < rowCount_; ++r) {
        const int32_t bottom = top + rowScale_->getEntrySize(r);
        if (y >= top && y <= bottom)
            return r;
        top = bottom;
    }
    return -1;
}

// Sets the number of rows but makes no row views; addRowView supplies those.
void UViewMatrix::setRowCount(int32_t count)
{
    if (count < 0 || count == rowCount_)
        return;
    // Filling an empty matrix or shrinking one starts the selection afresh at row 0; growing from
    // 4 rows to 10 keeps it. The old selection is cleared while rowCount_ still has the former
    // value, because deselectAll loops up to it.
    const bool reset = count >= 1 && (rowCount_ == 0 || count < rowCount_);
    if (reset) {
        deselectAll();
        if (client_)
            client_->setCurrentRow(-1);
    }
    // The new count has to be in place before selectRow(0), which ignores a row at or beyond
    // rowCount_ and would do nothing when the matrix was empty.
    rowCount_ = count;
    selection_.resize(count);
    if (reset)
        selectRow(0);
    if (client_) {
        URect data;
        getDataRect(data);
        client_->setFrame(data, false);
    }
    updateScrollBars();
    if (getClient())
        getClient()->invalidateAll();
    deferChanged(1);
}

void UViewMatrix::setRowHeight(int32_t height)
{
    rowScale_->setDefaultSize(height);
    if (client_)
        client_->invalidateAll();
}

int32_t UViewMatrix::getRowHeight() const { return rowScale_ ? rowScale_->getDefaultSize() : 0; }

// Unlike the constructor with its column list, this retains the scale, so the caller keeps its own
// reference.
void UViewMatrix::setRowScale(UScale* scale)
{
    // Without this return, setting the same scale again would release it before retaining it,
    // which could destroy it in between.
    if (scale == rowScale_)
        return;
    if (rowScale_) {
        rowScale_->removeDependent(this);
        rowScale_->release();
    }
    rowScale_ = scale;
    if (rowScale_) {
        rowScale_->addDependent(this);
        rowScale_->retain();
    }
}

bool UViewMatrix::isRowSelected(int32_t row) const
{
    return row >= 0 && row < selection_.getSize() && selection_.test(row);
}

// Adds the row to the selection and leaves the others alone; callers that want a single row call
// deselectAll first. The row also becomes the start of the next Shift-click, and the current row
// if there was none.
void UViewMatrix::selectRow(int32_t row)
{
    if (row < 0 || row >= rowCount_)
        return;
    lastSelected_ = row;
    selection_.set(row);
    if (client_ && client_->getCurrentRow() == -1)
        client_->setCurrentRow(row);
    if (client_)
        client_->drawRow(row);
    deferChanged(1);
}

void UViewMatrix::deselectRow(int32_t row)
{
    if (row < 0)
        return;
    // Whichever row is deselected, the Shift-click start is forgotten. A caller that still needs
    // it has to copy it first, as onMouseDown does.
    lastSelected_ = -1;
    if (row < selection_.getSize())
        selection_.clear(row);
    if (client_ && client_->getCurrentRow() == row)
        client_->setCurrentRow(-1);
    if (client_)
        client_->drawRow(row);
    deferChanged(1);
}

void UViewMatrix::selectAll()
{
    for (int32_t r = 0; r < rowCount_; ++r)
        if (!isRowSelected(r))
            selectRow(r);
}

// The loop drops the current row along with its selection, but the current row can also be one
// that is not selected. The last part covers that case, and resets the index before drawRow so
// that the frame is not painted again.
void UViewMatrix::deselectAll()
{
    lastSelected_ = -1;
    for (int32_t r = 0; r < rowCount_; ++r)
        if (isRowSelected(r))
            deselectRow(r);
    if (client_ && client_->getCurrentRow() != -1) {
        const int32_t former = client_->getCurrentRow();
        client_->setCurrentRow(-1);
        client_->drawRow(former);
    }
}

// With this answer, a drag over another row shows the bar between rows; the arrow onto a row needs
// a yes.
bool UViewMatrix::canDropOnRow(int32_t) { return false; }

// Stacks the view under those already added and keeps its height, which it records in the scale.
// The row count is not touched.
void UViewMatrix::addRowView(UView* row)
{
    if (!row || !client_)
        return;
    const int32_t index = int32_t(rowViews_.size());
    int32_t top = 0;
    rowScale_->getPosition(index, top);
    const int32_t h = row->getFrame().getHeight();
    row->setFrame(URect(0, top, row->getFrame().getWidth(), top + h), false);
    rowViews_.push_back(row);
    client_->addChild(row);
    // Recording the height must not set off a new layout through update(), so notices are off
    // meanwhile. The former state is put back rather than plain true, since a caller may have
    // switched them off itself.
    const bool notifying = rowScale_->isNotifying();
    rowScale_->setNotifying(false);
    // setRowSize counts rows from 1, while getEntrySize and getPosition count from 0. Row 0 is
    // therefore written as 1 and read as 0, here and in the other places that write sizes.
    rowScale_->setRowSize(index + 1, h);
    rowScale_->setNotifying(notifying);
}

UView* UViewMatrix::getRowView(int32_t row) const
{
    return row >= 0 && size_t(row) < rowViews_.size() ? rowViews_[size_t(row)] : nullptr;
}

// Turns a position into a child index by counting the filled positions before it: with cells at 0,
// 2 and 5, position 5 is child 2. A row view of another class, or an empty position, gives null.
UView* UViewMatrix::getCellView(UView* row, int32_t position)
{
    auto* r = dynamic_cast<UViewMatrixRow*>(row);
    if (!r || position < 0 || position >= r->getCells().getSize() || !r->getCells().test(position))
        return nullptr;
    std::vector<UView*> children;
    r->getChildren(children);
    const int32_t index = setBitsBelow(r->getCells(), position);
    return size_t(index) < children.size() ? children[size_t(index)] : nullptr;
}

void UViewMatrix::placeCellView(UView* cell, const URect& rect)
{
    URect r = rect;
    r.left += kCellInset;
    r.top += kCellInset;
    r.right -= kCellInset;
    r.bottom -= kCellInset;
    cell->setFrame(r, true);
}

void UViewMatrix::fitCellView(UView* cell, int32_t rowHeight)
{
    // placeCellView already leaves this height, so the correction acts when the cell came out with
    // another one. The top stays and the bottom goes to 3 above the row's lower edge.
    if (cell->getFrame().getHeight() != rowHeight - 2 * kCellInset) {
        URect r = cell->getFrame();
        r.bottom = rowHeight - kCellInset;
        cell->setFrame(r, true);
    }
    // A lone child is centred in its cell again after the cell has changed; the one class named
    // here keeps its child where it is.
    if (cell->getChildCount() == 1 && std::string_view(cell->getClassName()) != "PFolderTextEdit") {
        UView* child = cell->getFirstChild();
        URect c = child->getFrame();
        URect inside;
        cell->getLocalRect(inside);
        c.center(inside);
        child->setFrame(c, true);
    }
}

// Goes down two levels, from the matrix to the content view's parent and from there to the content
// view, so that the result can be compared with row positions.
UPoint UViewMatrix::toClient(const UPoint& where) const
{
    UPoint p = where;
    if (UView* scroll = client_ ? client_->getParent() : nullptr)
        scroll->parentToLocal(p);
    if (client_)
        client_->parentToLocal(p);
    return p;
}

void UViewMatrix::update(CmObject* sender, int32_t hint)
{
    if (sender && (sender->isTypeOf("UColumnList") || sender == rowScale_)) {
        if (!client_)
            return;
        URect data;
        getDataRect(data);
        // The frame is refitted before the content view hears of the change, so that its layout
        // and redraw work with the new size and scroll range.
        if (data != client_->getFrame()) {
            client_->setFrame(data, false);
            updateScrollBars();
        }
        client_->update(sender, hint);
        return;
    }
    UScrollView::update(sender, hint);
}

// Looks for a row whose lower edge is within kResizeZone of the mouse and keeps it in resizeRow_,
// which onMouseDown reads to choose resizing over selecting. Lower edges grow with the row, so the
// search can stop at the first one beyond the mouse.
bool UViewMatrix::onMouseMove(const UPoint& where)
{
    const UPoint p = toClient(where);
    int32_t found = -1, bottom = 0;
    for (int32_t r = 0; r < rowCount_; ++r) {
        bottom += rowScale_->getEntrySize(r);
        if (bottom - kResizeZone <= p.y && p.y <= bottom + kResizeZone) {
            found = r;
            break;
        }
        if (bottom + kResizeZone > p.y)
            break;
    }
    resizeRow_ = found;
    if (found >= 0) {
        // cursorSet_ keeps the cursor from being set again on each move along an edge, and tells
        // the other paths, the destructor included, that there is one to take back.
        if (!cursorSet_) {
            setCursor(UCursor::getThemeCursor(kResizeCursor));
            cursorSet_ = true;
        }
        return true;
    }
    if (cursorSet_) {
        setCursor(nullptr);
        cursorSet_ = false;
    }
    return UScrollView::onMouseMove(where);
}

bool UViewMatrix::onMouseEnter(const UPoint& where)
{
    // The first edge that can be dragged is the lower one of row 0, so above its zone there is
    // nothing to resize.
    return toClient(where).y >= rowScale_->getEntrySize(0) - kResizeZone;
}

bool UViewMatrix::onMouseLeave(const UPoint& where)
{
    if (resizeRow_ >= 0) {
        if (cursorSet_)
            setCursor(nullptr);
        cursorSet_ = false;
        resizeRow_ = -1;
    }
    return UScrollView::onMouseLeave(where);
}

// The cases are tried in a fixed order: a row edge, a drag of a selected row, a plain click,
// Command, then Shift. With both keys held, Command therefore wins.
bool UViewMatrix::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    const uint32_t m = controller ? controller->getModifiers() & (UKeyCode::kShift | UKeyCode::kCommand) : 0;
    // The click gives the content view the keyboard focus (and with it onFocusGained).
    if (client_ && controller && controller->getFocusView() != client_)
        controller->setFocusView(client_);
    else if (client_)
        client_->onFocusGained();
    const UPoint p = toClient(where);
    if (resizeRow_ >= 0) {
        trackRowResize(p);
        return true;
    }
    const int32_t r = rowAt(p.y);
    if (r < 0)
        return UScrollView::onMouseDown(where);
    // Just a selected row can be dragged. When the wait reports no drag, the press goes on as an
    // ordinary click.
    if (isRowSelected(r) && controller && controller->waitForDrag()) {
        UPoint mouse;
        if (client_)
            client_->getMousePosition(mouse);
        dragRows(mouse, r);
        return true;
    }
    // A plain click on the row selected last leaves the selection as it is, including other
    // selected rows, and goes to the scroll view.
    if (!m && r != lastSelected_) {
        deselectAll();
        selectRow(r);
        return UScrollView::onMouseDown(where);
    }
    if (m & UKeyCode::kCommand) {
        isRowSelected(r) ? deselectRow(r) : selectRow(r);
        return true;
    }
    if (m & UKeyCode::kShift) {
        // Copied because the calls in the loop overwrite lastSelected_. The rows strictly between
        // are toggled and the clicked one is selected: with last = 2 and a click on 6, rows 3, 4
        // and 5 flip and 6 ends up selected, as the start for the next Shift-click.
        const int32_t last = lastSelected_;
        if (last != -1 && last != r) {
            const int32_t step = r > last ? 1 : -1;
            for (int32_t i = last + step; i != r; i += step)
                isRowSelected(i) ? deselectRow(i) : selectRow(i);
        }
        selectRow(r);
        return true;
    }
    return UScrollView::onMouseDown(where);
}

// Follows the mouse until the button is released or processUpdates answers false. The point is in
// the content view's coordinates, like the mouse positions it is compared with.
void UViewMatrix::trackRowResize(const UPoint& where)
{
    UWindow* window = getWindow();
    UController* controller = UController::getController();
    if (resizeRow_ < 0 || !window || !controller || !client_)
        return;
    const int32_t row = resizeRow_;
    const int32_t startHeight = rowScale_->getEntrySize(row);
    int32_t lastY = where.y;
    while (controller->getMouseButtons() != 0 && controller->processUpdates()) {
        UPoint mouse;
        client_->getMousePosition(mouse);
        URect visible;
        // Beyond the rows shown the content scrolls along; the client's coordinates carry
        // the distance scrolled.
        if (client_->getVisibleRect(visible) && (mouse.y < visible.top || mouse.y >= visible.bottom)) {
            client_->scrollPointIntoView(mouse);
            client_->getMousePosition(mouse);
        }
        if (mouse.y == lastY)
            continue;
        lastY = mouse.y;
        // Measured from the start of the drag, not from the last step, so rounding or clamping
        // does not add up. A row of 20 pressed at y = 50 is 35 high with the mouse at 65; at y =
        // 20 the sum is -10 and the minimum height applies.
        const int32_t height = std::max(startHeight + (mouse.y - where.y), minRowHeight_);
        if (height == rowScale_->getEntrySize(row))
            continue;
        UpdateDeferral deferral(*this);
        rowScale_->setRowSize(row + 1, height);
        // Dragging the edge of a selected row gives the other selected rows the same height; an
        // unselected row changes alone.
        if (isRowSelected(row))
            for (int32_t r = 0; r < rowCount_; ++r)
                if (r != row && isRowSelected(r))
                    rowScale_->setRowSize(r + 1, height);
        // Pending notices are delivered while the window is still deferred, so the rows are moved
        // in one go. Then the former state is restored and the window painted at once, which keeps
        // the display in step with the mouse.
        FDependencies::getTable().flushDeferred(nullptr);
        window->setUpdateDeferred(deferral.wasDeferred());
        if (!deferral.wasDeferred())
            window->handleUpdateEvent();
    }
    rowsResized();
}

namespace {

// The row drag's image: a red bar over the dragged row itself, a green bar where the rows
// go between rows, a green arrow pointing left onto a row; drawn about the image's middle.
enum class RowDragLook : int32_t { kOwnRow, kBetween, kOnto };
constexpr int32_t kDragImageHeight = 20;
constexpr int32_t kArrowLength = 20;
constexpr int32_t kBarb = 5;

void paintRowDragImage(UDrawPort& port, USprite& sprite)
{
    // The user data is the address of dragRows' own variable, so a change there shows the next
    // time this runs. The variable has to outlive the sprite.
    const auto look = *reinterpret_cast<const RowDragLook*>(sprite.getUserData());
    const URect& r = sprite.getRect();
    const int32_t mid = (r.top + r.bottom) / 2;
    if (look == RowDragLook::kOwnRow) {
        port.setBrush(UBrush(UColor::kRed));
        port.fillRect(URect(r.left, mid - 1, r.right, mid + 1));
    } else if (look == RowDragLook::kBetween) {
        port.setBrush(UBrush(UColor::kGreen));
        port.fillRect(URect(r.left, mid - 2, r.right, mid + 2));
    } else {
        port.setBrush(UBrush(UColor::kGreen));
        // The shaft and both barbs start from a tip 2 in from the left edge. With the left at 0
        // the barbs run from (2, mid) to (7, mid - 5) and (7, mid + 5), well inside the image's
        // height of 20.
        port.fillRect(URect(r.left + 2, mid - 1, r.left + 2 + kArrowLength, mid + 1));
        port.setPen(UPen(UColor::kGreen));
        port.moveTo(UPoint(r.left + 2, mid));
        port.lineTo(UPoint(r.left + 2 + kBarb, mid - kBarb));
        port.moveTo(UPoint(r.left + 2, mid));
        port.lineTo(UPoint(r.left + 2 + kBarb, mid + kBarb));
    }
}

} // namespace

// Tracks the drag with an image on the window and moves the selected rows once the button is up.
// The begin and end messages form a pair around the whole gesture, and the end is sent even when
// nothing moved.
void UViewMatrix::dragRows(const UPoint& start, int32_t row)
{
    UWindow* window = getWindow();
    UController* controller = UController::getController();
    if (window) {
        if (controller)
            controller->endEdit(window);
        FMessage begin("Begin Manipulation");
        window->handleMessage(&begin);
    }
    UScroller scroller(kDragScrollMargin);
    RowDragLook look = RowDragLook::kOwnRow;
    USprite* image = nullptr;
    // The image as wide as the view, about a y of the content view, in the window.
    const auto imageAt = [this](int32_t y) {
        UPoint at(0, y - kDragImageHeight / 2);
        client_->localToWindow(at);
        UPoint left(0, 0);
        localToWindow(left);
        return UPoint(left.x, at.y);
    };
    const auto hideImage = [&]() {
        if (image && image->isShown() && window) {
            UDrawPort port(window);
            image->hide(port);
        }
    };
    int32_t target = row;
    bool onto = false;
    UPoint mouse = start;
    while (client_ && controller && controller->getMouseButtons() != 0 && controller->processUpdates()) {
        if (scroller.check(client_)) {
            // The image comes off the window before the content under it moves. The same pass
            // shows it again further down, since a hidden image takes the branch that calls show.
            hideImage();
            scroller.apply();
        }
        client_->getMousePosition(mouse);
        mouse.x = start.x;
        onto = false;
        int32_t featureY = mouse.y;
        RowDragLook now = RowDragLook::kOwnRow;
        const int32_t over = rowAt(mouse.y);
        if (over == row) {
            // Over the dragged row itself there is no target, so a release there moves nothing and
            // the image is the red bar.
            target = -1;
        } else {
            int32_t dataBottom = 0;
            rowScale_->getPosition(rowCount_, dataBottom);
            target = mouse.y >= dataBottom ? rowCount_ : over + (mouse.y > start.y ? 1 : 0);
            int32_t top = dataBottom, bottom = dataBottom;
            if (target >= 0 && target < rowCount_)
                getRowExtent(target, top, bottom);
            const int32_t middle = (top + bottom) / 2;
            if (over >= 0 && target >= 0 && target < rowCount_ && canDropOnRow(target))
                onto = mouse.y > start.y ? mouse.y < middle : mouse.y >= middle;
            now = onto ? RowDragLook::kOnto : RowDragLook::kBetween;
            featureY = onto ? middle : top;
        }
        if (!window)
            continue;
        const UPoint at = imageAt(featureY);
        UDrawPort port(window);
        URect visible;
        window->getLocalRect(visible);
        if (!image) {
            look = now;
            image = new USprite(URect(at.x, at.y, at.x + getWidth(), at.y + kDragImageHeight), int32_t(0),
                                &paintRowDragImage, at, reinterpret_cast<uintptr_t>(&look));
            image->show(port, visible);
        } else if (now != look || !image->isShown()) {
            // The image is hidden before look changes, because the sprite's callback reads that
            // variable directly.
            if (image->isShown())
                image->hide(port);
            look = now;
            image->setPosition(at);
            image->show(port, visible);
        } else {
            image->moveTo(port, at);
        }
    }
    hideImage();
    if (image)
        image->release();
    if (target >= 0)
        moveSelectedRows(target, mouse.y > start.y, onto);
    if (window) {
        FMessage end("End Manipulation");
        window->handleMessage(&end);
    }
}

void UViewMatrix::moveSelectedRows(int32_t target, bool below, bool)
{
    const int32_t anchor = below ? target : target - 1;
    UView* anchorView = getRowView(anchor);
    std::vector<UView*> moved;
    // Collected from the bottom up because each view is inserted directly after the same anchor,
    // ahead of the one before it. For rows 2 and 5, view 5 goes in first and then 2 in front of
    // it, so they keep their order.
    for (int32_t r = rowCount_ - 1; r >= 0; --r) {
        if (!isRowSelected(r))
            continue;
        selection_.clear(r);
        if (UView* view = getRowView(r))
            moved.push_back(view);
    }
    for (UView* view : moved) {
        if (view == anchorView)
            continue;
        rowViews_.erase(std::find(rowViews_.begin(), rowViews_.end(), view));
        const auto at = anchorView ? std::find(rowViews_.begin(), rowViews_.end(), anchorView) + 1 : rowViews_.begin();
        rowViews_.insert(at, view);
    }
    // Selection bits belong to positions, not views. They were cleared above and are set again
    // where the moved views now stand, once the last insertion is done and the indexes are final.
    for (UView* view : moved) {
        const int32_t index = int32_t(std::find(rowViews_.begin(), rowViews_.end(), view) - rowViews_.begin());
        if (index < rowCount_)
            selection_.set(index);
    }
    lastSelected_ = moved.empty() ? -1 : int32_t(std::find(rowViews_.begin(), rowViews_.end(), moved.back()) - rowViews_.begin());
    restack();
}

// Lays the row views out from the top in their present order. The heights come from the views, and
// the scale is rewritten to match.
void UViewMatrix::restack()
{
    const bool notifying = rowScale_->isNotifying();
    // A notice in mid-loop could make the content view lay out the rows from a scale that is only
    // partly rewritten, and so change the heights still to be read here.
    rowScale_->setNotifying(false);
    int32_t y = 0;
    for (size_t i = 0; i < rowViews_.size(); ++i) {
        UView* view = rowViews_[i];
        const int32_t h = view->getFrame().getHeight();
        rowScale_->setRowSize(int32_t(i) + 1, h);
        view->setFrame(URect(0, y, view->getFrame().getWidth(), y + h), false);
        y += h;
    }
    rowScale_->setNotifying(notifying);
    if (client_)
        client_->invalidateAll();
}

void UViewMatrix::setName(const char* name)
{
    // With a single column the matrix's name serves as its heading, so the header has to be
    // repainted; with more columns the headings keep their own names.
    if (UView* header = getHeaderView(); header && columns_ && columns_->countColumns() == 1) {
        columns_->getColumnAt(0)->setName(name, false);
        header->invalidateAll();
    }
    UView::setName(name);
}

void UViewMatrix::onResized(const URect& oldBounds)
{
    UScrollView::onResized(oldBounds);
    if (!client_)
        return;
    // The minimum size in getDataRect depends on the view's size, so the content can need a new
    // frame although no row or column changed.
    URect data;
    getDataRect(data);
    const URect& now = client_->getFrame();
    if (data.getWidth() != now.getWidth() || data.getHeight() != now.getHeight()) {
        client_->setFrame(data, false);
        updateScrollBars();
        if (isInWindow() && getClient())
            getClient()->redraw();
    }
}

// --- The content view --------------------------------------------------------------------------

UViewMatrixClient::~UViewMatrixClient()
{
    // Messages still posted for this view would otherwise reach it after its destruction.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// Handles two senders: the column list changes the rows' widths and cells, the row scale their
// tops and bottoms. Outside a window nothing is laid out.
void UViewMatrixClient::update(CmObject* sender, int32_t)
{
    if (!owner_ || !sender || !isInWindow())
        return;
    if (sender->isTypeOf("UColumnList")) {
        auto* list = static_cast<UColumnList*>(sender);
        {
            UpdateDeferral deferral(*this);
            for (int32_t r = 0; r < owner_->getRowCount(); ++r) {
                UView* row = owner_->getRowView(r);
                if (!row)
                    continue;
                auto* matrixRow = dynamic_cast<UViewMatrixRow*>(row);
                // A change in which columns are shown, or in their order, is left to the row
                // views. What follows is for changed widths.
                if (list->hasFlag(UColumnList::kShownChanged)) {
                    if (matrixRow)
                        matrixRow->onShownColumnsChanged();
                    continue;
                }
                if (list->hasFlag(UColumnList::kOrderChanged)) {
                    if (matrixRow)
                        matrixRow->onSortingReset();
                    continue;
                }
                URect f = row->getFrame();
                f.right = f.left + list->getTotalWidth();
                row->setFrame(f, true);
                int32_t x0 = 0;
                // Cells are looked up by their place among the shown columns. Widths of 60, 40 and
                // 100 give the spans 0 to 60, 60 to 100 and 100 to 200, before the cell inset.
                for (int32_t k = 0; k < list->countShownColumns(); ++k) {
                    const int32_t x1 = x0 + list->getShownColumn(k)->getWidth();
                    if (UView* cell = UViewMatrix::getCellView(row, k)) {
                        const URect before = cell->getFrame();
                        owner_->placeCellView(cell, URect(x0, 0, x1, row->getHeight()));
                        if (cell->getFrame() != before)
                            owner_->fitCellView(cell, row->getHeight());
                    }
                    x0 = x1;
                }
            }
        }
        if (UView* scroll = getParent())
            scroll->redraw();
        return;
    }
    if (sender == owner_->getRowScale()) {
        UpdateDeferral deferral(*this);
        UScale* scale = owner_->getRowScale();
        for (int32_t r = 0; r < owner_->getRowCount(); ++r) {
            UView* row = owner_->getRowView(r);
            if (!row)
                continue;
            int32_t top = 0, bottom = 0;
            scale->getPosition(r, top);
            scale->getPosition(r + 1, bottom);
            URect f = row->getFrame();
            // Rows that kept their place are skipped: when row 2 grows from 20 to 35, rows 0 and 1
            // stay and those after it move down by 15.
            if (f.top != top || f.bottom != bottom) {
                f.top = top;
                f.bottom = bottom;
                row->setFrame(f, false);
                row->invalidateAll();
            }
        }
        if (UWindow* window = deferral.window()) {
            // If updates were already deferred on entry, as during trackRowResize, painting is
            // left to that caller.
            window->setUpdateDeferred(deferral.wasDeferred());
            if (!deferral.wasDeferred())
                window->handleUpdateEvent();
        }
    }
}

void UViewMatrixClient::drawGrid(UDrawPort& port, const URect& area, int32_t top, int32_t bottom)
{
    const int32_t style = owner_->getStyle();
    if (!(style & UViewMatrix::kVerticalGrid))
        return;
    const bool raised = style & UViewMatrix::kRaisedGrid;
    const int32_t yEnd = std::min(bottom, area.bottom);
    if (top >= yEnd)
        return;
    if (raised && area.left <= 0) {
        port.setPen(UPen(UColor::kWhite));
        port.moveTo(UPoint(0, top));
        port.lineTo(UPoint(0, yEnd - 1));
    }
    const UColumnList* list = owner_->getColumnList();
    const int32_t shown = list ? list->countShownColumns() : 0;
    int32_t x = 0;
    // The last shown column gets no line at its right. Widths of 60, 40 and 100 give lines at x =
    // 59 and 99, and the raised style adds white ones at 60 and 100.
    for (int32_t k = 0; k + 1 < shown; ++k) {
        x += list->getShownColumn(k)->getWidth();
        if (x >= area.left) {
            port.setPen(UPen(UColor::kGray70));
            port.moveTo(UPoint(x - 1, top));
            port.lineTo(UPoint(x - 1, yEnd - 1));
            if (raised) {
                port.setPen(UPen(UColor::kWhite));
                port.moveTo(UPoint(x, top));
                port.lineTo(UPoint(x, yEnd - 1));
            }
        }
        if (x > area.right)
            break;
    }
}

void UViewMatrixClient::frameCurrentRow(UDrawPort& port)
{
    UView* row = owner_->getRowView(currentRow_);
    UScheme* scheme = getScheme();
    if (!row || !scheme)
        return;
    URect f = row->getFrame();
    f.left += kFrameInset;
    f.top += kFrameInset;
    f.right -= kFrameInset;
    f.bottom -= kFrameInset;
    UColor colour = scheme->getColor(SchemeElement::kFocus);
    // A focus colour equal to the scheme's list selection colour gives way to red.
    if (colour == scheme->getColor(SchemeElement::kListSelect))
        colour = UColor(UColor::kRed);
    port.setPen(UPen(colour));
    port.frameRect(f);
}

// Paints in layers: the selection fill, then the row views through UView::draw, then the grid and
// the current row's frame. Filling later would cover the cells.
void UViewMatrixClient::draw(const URect& area)
{
    if (!owner_)
        return;
    if (isUpdateDeferred()) {
        invalidate(area);
        return;
    }
    const int32_t rows = owner_->getRowCount();
    {
        UDrawPort port(this);
        port.setBrush(UBrush(kSelectedColour));
        for (int32_t r = 0; r < rows; ++r) {
            UView* row = owner_->getRowView(r);
            if (!row || !owner_->isRowSelected(r))
                continue;
            const URect& f = row->getFrame();
            if (f.bottom <= area.top || f.top >= area.bottom)
                continue;
            port.fillRect(URect(area.left, f.top, std::min(f.right, area.right), f.bottom));
        }
    }
    UView::draw(area);
    UDrawPort port(this);
    // The count may have dropped since the current row was set. With no rows this gives -1, which
    // means no frame.
    if (currentRow_ >= rows)
        currentRow_ = rows - 1;
    const int32_t style = owner_->getStyle();
    for (int32_t r = 0; r < rows && (style & UViewMatrix::kHorizontalGrid); ++r) {
        UView* row = owner_->getRowView(r);
        if (!row)
            continue;
        const URect& f = row->getFrame();
        if (f.bottom <= area.top || f.top >= area.bottom)
            continue;
        const int32_t right = std::min(f.right, area.right);
        port.setPen(UPen(UColor::kGray70));
        if (style & UViewMatrix::kRaisedGrid) {
            port.moveTo(UPoint(0, f.top));
            port.lineTo(UPoint(right, f.top));
            port.setPen(UPen(UColor::kWhite));
        }
        port.moveTo(UPoint(0, f.bottom - 1));
        port.lineTo(UPoint(right, f.bottom - 1));
    }
    if (rows > 0) {
        UView* last = owner_->getRowView(rows - 1);
        drawGrid(port, area, area.top, last ? last->getFrame().bottom : 0);
    }
    if (currentRow_ >= 0)
        frameCurrentRow(port);
}

void UViewMatrixClient::drawRow(int32_t row)
{
    if (!owner_)
        return;
    UView* view = owner_->getRowView(row);
    if (!view)
        return;
    // While updates are deferred, the row's area is just marked; the later update paints it with
    // the state of that moment.
    if (isUpdateDeferred()) {
        invalidate(view->getFrame());
        return;
    }
    if (!isShown())
        return;
    if (currentRow_ >= owner_->getRowCount())
        currentRow_ = owner_->getRowCount() - 1;
    const URect f = view->getFrame();
    {
        UDrawPort port(this);
        if (owner_->isRowSelected(row)) {
            port.setBrush(UBrush(kSelectedColour));
            port.fillRect(f);
        }
        drawGrid(port, f, f.top, f.bottom);
        if (owner_->getStyle() & UViewMatrix::kHorizontalGrid) {
            port.setPen(UPen(UColor::kGray70));
            port.moveTo(UPoint(0, f.bottom - 1));
            port.lineTo(UPoint(f.right, f.bottom - 1));
        }
        if (currentRow_ == row)
            frameCurrentRow(port);
    }
    // The fill above went over the row's area, so the row view is marked to paint its cells again.
    view->invalidateAll();
}

bool UViewMatrixClient::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    {
        UDrawPort port(this);
        // The owner's background is filled in here when it has neither scroll bar style.
        if (owner_ && !(owner_->getStyle() & (UScrollView::kHorizontalBar | UScrollView::kVerticalBar))) {
            port.setBrush(owner_->getBackgroundColor());
            port.fillRect(area);
        }
    }
    draw(area);
    return true;
}

bool UViewMatrixClient::onKeyDown(const UKeyCode& key)
{
    if (!owner_)
        return UView::onKeyDown(key);
    // Read before go runs, because deselectAll resets it to -1. With nothing selected, Down goes
    // to row 0 and Up does nothing; in an empty matrix -1 < -1 fails, so Down does nothing either.
    const int32_t last = owner_->getLastSelectedRow();
    const auto go = [this](int32_t row) {
        owner_->deselectAll();
        owner_->selectRow(row);
        if (UView* view = owner_->getRowView(row))
            scrollRectIntoView(view->getFrame());
    };
    if (key.virtualKey == UKeyCode::kUp) {
        if (last > 0)
            go(last - 1);
        // The arrow key counts as handled even at the first row, so it is not passed on to UView;
        // Down does the same at the last.
        return true;
    }
    if (key.virtualKey == UKeyCode::kDown) {
        if (last < owner_->getRowCount() - 1)
            go(last + 1);
        return true;
    }
    return UView::onKeyDown(key);
}

void registerViewMatrixClasses()
{
    registerClass<UViewMatrix>(UScrollView::classRecord(), &createDefaultInstance<UViewMatrix>);
    registerClass<UViewMatrixClient>(UView::classRecord(), &createDefaultInstance<UViewMatrixClient>);
    registerClass<UViewMatrixRow>(UView::classRecord(), &createDefaultInstance<UViewMatrixRow>);
}

} // namespace lumetra
