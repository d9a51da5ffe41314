// The matrix client's geometry and drawing; its input is in UMatrixClientInput.cpp.
#include <algorithm>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kSelectedBack = SchemeElement::kListSelect;      // 26
constexpr int32_t kSelectedText = SchemeElement::kListSelectText;  // 27
constexpr int32_t kRowText = SchemeElement::kListFore;             // 25
constexpr int32_t kFocusFrame = SchemeElement::kFocus;             // 20
constexpr int32_t kListFont = SchemeFont::kListFont;               // 9

} // namespace

// The shown columns in list order, with whether each is the list's last column.
struct UMatrixClient::Walk {
    struct Column {
        int32_t number;
        int32_t width;
        // Refers to the whole list, hidden columns included. With three columns of which the third
        // is hidden, the entries for the first two both hold false, so nothing is stretched.
        bool last;
    };
    std::vector<Column> shown;
    explicit Walk(const UColumnList* list)
    {
        if (!list)
            return;
        const int32_t count = list->countColumns();
        for (int32_t i = 0; i < count; ++i) {
            const UColumn* c = list->getColumnAt(i);
            if (c && c->isShown())
                shown.push_back({c->getNumber(), c->getWidth(), i == count - 1});
        }
    }
};

UMatrixClient::UMatrixClient() = default;

// The type-ahead selector exists only when asked for; each use tests the pointer. The destructor
// releases it.
UMatrixClient::UMatrixClient(const URect& frame, UMatrixView* owner, bool typeAhead)
    : UView(frame, nullptr), owner_(owner)
{
    setWantsFocus(true);
    if (typeAhead)
        keySelector_ = new UKeySelector(this);
}

// The editor goes first, because it holds this view as a dependent. Posted messages are cancelled
// because update posts "ResetEditControl" to this view, and a late delivery would reach a
// destroyed object.
UMatrixClient::~UMatrixClient()
{
    setCellEditor(nullptr);
    if (keySelector_)
        keySelector_->release();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// Neither argument is used: the answer holds for the whole list. A list with a single column
// stretches it even without the style; a hidden final column rules stretching out.
bool UMatrixClient::isLastStretched(int32_t, int32_t) const
{
    const UColumnList* list = owner_ ? owner_->getColumnList() : nullptr;
    if (!list)
        return false;
    const int32_t count = list->countColumns();
    const UColumn* last = count > 0 ? list->getColumnAt(count - 1) : nullptr;
    return last && last->isShown() && ((owner_->getStyle() & UMatrixView::kStretchLastColumn) || count == 1);
}

// The row count can drop between calls, so the drawing methods run this before they compare rows
// with currentRow_. With no rows left the current row becomes -1, which stands for none.
void UMatrixClient::limitCurrentRow()
{
    if (owner_ && currentRow_ >= owner_->getRowCount())
        currentRow_ = owner_->getRowCount() - 1;
}

// --- Geometry --------------------------------------------------------------------------------

bool UMatrixClient::hitTest(const UPoint& where, int32_t& column, int32_t& row, URect& rect)
{
    if (!owner_ || owner_->getRowCount() == 0)
        return false;
    UScale* scale = owner_->getRowScale();
    // The outputs mean nothing on false: a row outside the table leaves the scale's answer in row,
    // while a miss to the right of the columns sets both to 0. Callers must go by the return
    // value, or use cellUnder, which turns a miss into -1, -1.
    scale->getRowAt(where.y, row);
    if (row < 0 || row >= owner_->getRowCount())
        return false;
    const int32_t w = getWidth();
    const bool stretch = isLastStretched(0, 0);
    const Walk walk(owner_->getColumnList());
    int32_t x = 0, right = 0, hit = -1;
    // Walks the right edges until one lies beyond the point. With widths 50 and 80, x 60 is not
    // below 50, so x moves to 50; the next edge is 130, and the hit cell spans 50 to 130.
    for (const Walk::Column& c : walk.shown) {
        right = (c.last && stretch) ? w : x + c.width;
        if (where.x < right) {
            hit = c.number;
            break;
        }
        x = right;
        if (x > w)
            break;
    }
    // Cuts the cell at the owner's visible width, converted to this view's coordinates: a client
    // width of 300 and a frame left of -40 give a limit of 340.
    right = std::min(right, owner_->getClientWidth() - frame_.left);
    if (hit < 0) {
        column = row = 0;
        rect = URect(0, 0, 0, 0);
        return false;
    }
    int32_t top = 0, bottom = 0;
    scale->getPosition(row, top);
    // A row's bottom is the next row's position, so the last row asks the scale for the position
    // at the row count itself.
    scale->getPosition(row + 1, bottom);
    column = hit;
    rect = URect(x, top, right, bottom);
    return true;
}

// The position counts shown columns, unlike the column number that hitTest gives; getShownIndex
// converts. The result is false, with an empty rectangle, when the cell starts beyond the owner's
// visible width.
bool UMatrixClient::getCellRect(int32_t position, int32_t row, URect& out) const
{
    out = URect();
    if (!owner_)
        return false;
    const int32_t w = getWidth();
    const bool stretch = isLastStretched(0, 0);
    const Walk walk(owner_->getColumnList());
    int32_t x = 0, left = 0, right = 0;
    bool found = false;
    for (size_t k = 0; k < walk.shown.size(); ++k) {
        const Walk::Column& c = walk.shown[k];
        // Tested before the position, so a position that matches no earlier column yields the
        // stretched last one.
        if (c.last && stretch) {
            left = x, right = w, found = true;
            break;
        }
        right = x + c.width;
        if (int32_t(k) == position) {
            left = x, found = true;
            break;
        }
        x = right;
    }
    // Without a stretched column an unmatched position gives a rectangle of no width at the right
    // end of the columns.
    if (!found)
        left = right = x;
    right = std::min(right, owner_->getClientWidth() - frame_.left);
    if (left > right)
        return false;
    int32_t top = 0, bottom = 0;
    owner_->getRowScale()->getPosition(row, top);
    owner_->getRowScale()->getPosition(row + 1, bottom);
    out = URect(left, top, right, bottom);
    return true;
}

void UMatrixClient::scrollToCell(int32_t position, int32_t row)
{
    if (!owner_)
        return;
    int32_t left = 0, right = 0;
    const UColumnList* list = owner_->getColumnList();
    // Without a column extent the rectangle has no width and sits at x 0; the row is still
    // scrolled to.
    if (!list || !list->getColumnExtentAt(position, left, right))
        left = right = 0;
    int32_t top = 0, bottom = 0;
    owner_->getRowScale()->getPosition(row, top);
    owner_->getRowScale()->getPosition(row + 1, bottom);
    URect r(left, top, right, bottom);
    URect visible;
    // A row that ends below the visible part asks for a full page starting at its own top. A row
    // from 400 to 420 with 100 visible becomes 400 to 500, so the rows after it come into view as
    // well.
    if (getVisibleRect(visible) && bottom > visible.bottom)
        r.bottom += visible.getHeight() - (bottom - top);
    scrollRectIntoView(r);
}

// --- Drawing ---------------------------------------------------------------------------------

void UMatrixClient::drawCellAndFrame(UDrawPort& port, const URect& cell, const URect& savedClip, int32_t column,
                                     int32_t row, bool lastColumn)
{
    UScheme* scheme = getScheme();
    const bool focused = isFocus();
    // The cursor frame is left out while a cell is being edited, and without focus it needs
    // kFrameUnfocused.
    const bool frame = !editing_ && (owner_->getStyle() & UMatrixView::kCellCursor) && row == currentRow_ &&
                       column == currentColumn_ && (focused || (owner_->getStyle() & UMatrixView::kFrameUnfocused));
    // The cell is drawn first so that its content cannot cover the frame.
    if (UMatrixDef* definition = owner_->getMatrixDef())
        definition->drawCell(&port, cell, column, row);
    if (!frame || !scheme)
        return;
    URect box = cell;
    // Cells stop one pixel short of their column for the grid line, and the frame takes that pixel
    // back: a column 50 wide at x 0 has a cell ending at 49 and a frame ending at 50.
    if (!lastColumn)
        box.right += 1;
    UColor colour;
    if (focused) {
        colour = scheme->getColor(kFocusFrame);
        // On a selected row a frame in the selection's own colour would not show, so red takes its
        // place.
        if (colour == scheme->getColor(kSelectedBack))
            colour = UColor(UColor::kRed);
    } else {
        colour = UColor(UColor::kGreen);
    }
    // The clip still ends at the cell, one pixel inside the widened frame. Both callers set the
    // clip again for the next cell.
    port.setClipRect(savedClip);
    port.setPen(UPen(colour));
    port.frameRect(box);
    port.setPen(UPen(UColor::kBlack));
}

void UMatrixClient::draw(const URect& area)
{
    if (!owner_)
        return;
    UScheme* scheme = getScheme();
    UDrawPort port(this);
    limitCurrentRow();
    port.setPen(UPen(UColor::kGray70));
    UFont font = scheme ? scheme->getFont(kListFont) : UFont();
    const int32_t style = owner_->getStyle();
    const int32_t w = getWidth();
    const bool stretch = isLastStretched(0, 0);
    const Walk walk(owner_->getColumnList());
    UScale* scale = owner_->getRowScale();
    UMatrixDef* definition = owner_->getMatrixDef();
    // The definition sees beginDrawing, then nextRow for each row passed, then endDrawing. drawRow
    // calls drawCell outside this bracket, so a definition must not depend on it in drawCell.
    if (definition)
        definition->beginDrawing();
    const int32_t rows = owner_->getRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        int32_t y = 0, y2 = 0;
        scale->getPosition(r, y);
        scale->getPosition(r + 1, y2);
        // Bottom and right edges are exclusive: a row that ends on the area's top or starts
        // on its bottom is not in it.
        if (y2 <= area.top) {
            // Skipped rows are reported too, so a definition that counts nextRow calls stays in
            // step with r.
            if (definition)
                definition->nextRow();
            continue;
        }
        if (y >= area.bottom)
            break;
        URect rowRect(0, y, w, y2);
        if (style & UMatrixView::kHorizontalGrid) {
            port.setPen(UPen(UColor::kGray70));
            if (style & UMatrixView::kRaisedGrid) {
                port.moveTo(UPoint(0, y));
                port.lineTo(UPoint(w, y));
                port.setPen(UPen(UColor::kWhite));
            }
            // The row gives up its last pixel to the grid line, so the selection's fill does not
            // paint over it.
            rowRect.bottom -= 1;
            port.moveTo(UPoint(0, y2 - 1));
            port.lineTo(UPoint(w, y2 - 1));
        }
        if (scheme) {
            if (owner_->isRowSelected(r)) {
                port.setBrush(UBrush(scheme->getColor(kSelectedBack)));
                port.fillRect(rowRect);
                font.setColor(scheme->getColor(kSelectedText));
            } else {
                font.setColor(scheme->getColor(kRowText));
            }
        }
        port.setFont(font);
        URect saved;
        // Each cell narrows the clip to itself; this copy lets the frame reach past the cell and
        // is put back after the row.
        port.getClipRect(saved);
        int32_t x = 0;
        for (const Walk::Column& c : walk.shown) {
            const bool stretched = c.last && stretch;
            // The -1 leaves the column's last pixel to the vertical line; a stretched column has
            // no line after it and runs to the view's edge.
            const URect cell(x, rowRect.top, stretched ? w : x + c.width - 1, rowRect.bottom);
            port.setClipRect(cell);
            // Columns left of the area are not drawn, but their widths still have to move x along.
            if (cell.right >= area.left)
                drawCellAndFrame(port, cell, saved, c.number, r, c.last);
            x += c.width;
            if (x > area.right)
                break;
        }
        port.setClipRect(saved);
        if (definition)
            definition->nextRow();
    }
    if (definition)
        definition->endDrawing();
    // Vertical lines come after the rows, as one stroke per column over the dirty height, and stop
    // at the end of the last row.
    if ((style & UMatrixView::kVerticalGrid) && rows > 0) {
        int32_t yEnd = 0;
        scale->getPosition(rows, yEnd);
        yEnd = std::min(yEnd, area.bottom);
        if (area.top < yEnd) {
            const bool raised = style & UMatrixView::kRaisedGrid;
            if (raised && area.left <= 0) {
                port.setPen(UPen(UColor::kWhite));
                port.moveTo(UPoint(0, area.top));
                port.lineTo(UPoint(0, yEnd - 1));
            }
            int32_t x = 0;
            for (const Walk::Column& c : walk.shown) {
                if (c.last)
                    break;
                // With widths 50 and 80 the first grey line is at x 49, the pixel its cell left
                // free; a raised grid adds white at x 50.
                x += c.width;
                if (x >= area.left) {
                    port.setPen(UPen(UColor::kGray70));
                    port.moveTo(UPoint(x - 1, area.top));
                    port.lineTo(UPoint(x - 1, yEnd - 1));
                    if (raised) {
                        port.setPen(UPen(UColor::kWhite));
                        port.moveTo(UPoint(x, area.top));
                        port.lineTo(UPoint(x, yEnd - 1));
                    }
                }
                if (x > area.right)
                    break;
            }
        }
    }
    UView::draw(area);
}

// Repaints one row at once, outside a normal update, where that is possible. Otherwise the row is
// only marked invalid and the usual drawing does the work.
void UMatrixClient::drawRow(int32_t row)
{
    if (!owner_ || !isShown())
        return;
    limitCurrentRow();
    UScale* scale = owner_->getRowScale();
    int32_t top = 0, bottom = 0;
    scale->getPosition(row, top);
    scale->getPosition(row + 1, bottom);
    const int32_t w = getWidth();
    URect rowRect(0, top, w, bottom);
    // The editor is a child view lying over the current row, and painting the row directly would
    // draw across it.
    if (isUpdateDeferred() || (editor_ && row == currentRow_)) {
        invalidate(rowRect);
        return;
    }
    const int32_t style = owner_->getStyle();
    // Without a background of its own the row cannot be erased here, so the window repaints the
    // area, and does so immediately.
    if (style & UScrollView::kNoBackground) {
        invalidate(rowRect);
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
        return;
    }
    UScheme* scheme = getScheme();
    UDrawPort port(this);
    UFont font = scheme ? scheme->getFont(kListFont) : UFont();
    const bool grid = style & UMatrixView::kHorizontalGrid;
    const bool raised = style & UMatrixView::kRaisedGrid;
    if (grid)
        rowRect.bottom -= 1;
    // Nothing has erased the row on this path. The fill removes the old text, selection and frame
    // before the new state is drawn.
    port.setBrush(owner_->getBackgroundColor());
    port.fillRect(rowRect);
    if (scheme) {
        if (owner_->isRowSelected(row)) {
            port.setBrush(UBrush(scheme->getColor(kSelectedBack)));
            port.fillRect(rowRect);
            font.setColor(scheme->getColor(kSelectedText));
        } else {
            font.setColor(scheme->getColor(kRowText));
        }
    }
    port.setFont(font);
    URect saved;
    port.getClipRect(saved);
    port.setPen(UPen(UColor::kGray70));
    const bool stretch = isLastStretched(0, 0);
    const Walk walk(owner_->getColumnList());
    int32_t x = 0;
    for (const Walk::Column& c : walk.shown) {
        const bool stretched = c.last && stretch;
        const int32_t right = stretched ? w : x + c.width - 1;
        if (!stretched && (style & UMatrixView::kVerticalGrid)) {
            // The line lies just outside the cell's clip, and the previous cell's clip is still in
            // force, so the row's clip must come back first.
            port.setClipRect(saved);
            port.setPen(UPen(UColor::kGray70));
            port.moveTo(UPoint(right, rowRect.top));
            port.lineTo(UPoint(right, rowRect.bottom - 1));
            if (raised) {
                port.setPen(UPen(UColor::kWhite));
                port.moveTo(UPoint(right + 1, rowRect.top));
                port.lineTo(UPoint(right + 1, rowRect.bottom - 1));
            }
        }
        port.setPen(UPen(UColor::kBlack));
        const URect cell(x, rowRect.top, right, rowRect.bottom);
        port.setClipRect(cell);
        drawCellAndFrame(port, cell, saved, c.number, row, c.last);
        x += c.width;
        if (x > w)
            break;
    }
    port.setClipRect(saved);
    // Drawn last and with the row's full clip, so that cell contents and frames cannot cover the
    // horizontal lines.
    if (grid) {
        port.setPen(UPen(UColor::kGray70));
        if (raised) {
            port.moveTo(UPoint(0, top));
            port.lineTo(UPoint(w, top));
            port.setPen(UPen(UColor::kWhite));
        }
        port.moveTo(UPoint(0, bottom - 1));
        port.lineTo(UPoint(w, bottom - 1));
    }
}

// Paints immediately unless updates are deferred, in which case the area is only invalidated.
bool UMatrixClient::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    {
        // The inner block ends this port's life before draw opens its own port on the same view.
        UDrawPort port(this);
        if (owner_ && !(owner_->getStyle() & (UScrollView::kHorizontalBar | UScrollView::kVerticalBar))) {
            port.setBrush(owner_->getBackgroundColor());
            port.fillRect(area);
        }
    }
    draw(area);
    return true;
}

// A focus change alters only the cursor's frame, so one row is enough. With an editor open there
// is no frame to redraw.
void UMatrixClient::drawFocusFrame(bool)
{
    if (owner_ && (owner_->getStyle() & UMatrixView::kCellCursor) && currentRow_ != -1 && !editor_)
        drawRow(currentRow_);
}

void UMatrixClient::onAttached(UView*)
{
    if (!owner_)
        return;
    if (UScheme* scheme = getScheme())
        owner_->setBackgroundBrush(scheme->getBrush(SchemeElement::kListBack));
    if (UMatrixDef* definition = owner_->getMatrixDef())
        definition->initDefaults();
    // Takes the focus only when no other view in the window has it.
    if (UWindow* window = getWindow(); window && !window->getFocusView())
        window->setFocusView(this);
    // Idle calls serve the type-ahead selector alone, so a client without one does not ask for
    // them.
    if (keySelector_)
        enableIdle(true);
}

bool UMatrixClient::onIdle()
{
    if (keySelector_)
        keySelector_->idle();
    return true;
}

} // namespace lumetra
