// The matrix client's input: clicks that select rows or move the cell cursor, the drag
// that extends a selection and scrolls, the keys, type-ahead, the in-place editor, the
// dialog table's default and cancel reports, and drops.
#include <algorithm>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// Limits automatic scrolling to about ten steps a second.
constexpr int32_t kScrollPaceMs = 100;

// Searches from the bottom up, so the first match is the last selected row; -1 when none is
// selected.
int32_t lastSelectedRow(const UMatrixView& view)
{
    for (int32_t r = view.getRowCount() - 1; r >= 0; --r)
        if (view.isRowSelected(r))
            return r;
    return -1;
}

int32_t firstSelectedRow(const UMatrixView& view)
{
    const int32_t first = view.getFirstSelectedRow();
    return first < 0 ? -1 : first;
}

// Selects the rows from a to b (both included) and deselects every other, touching only
// the rows whose state changes.
void selectOnlyRange(UMatrixView& view, int32_t a, int32_t b)
{
    const int32_t low = std::min(a, b), high = std::max(a, b);
    for (int32_t r = 0; r < view.getRowCount(); ++r) {
        const bool want = r >= low && r <= high;
        // Rows already in the wanted state are left alone, which avoids needless change reports
        // and redraws.
        if (want != view.isRowSelected(r))
            want ? view.selectRow(r) : view.deselectRow(r);
    }
}

} // namespace

// --- The selection interface of type-ahead -----------------------------------------------------

int32_t UMatrixClient::getSelectedIndex() { return owner_ ? owner_->getFirstSelectedRow() : -1; }

void UMatrixClient::selectIndex(int32_t index)
{
    if (!owner_)
        return;
    owner_->deselectAll();
    owner_->scrollToCell(0, index);
    owner_->selectRow(index);
}

const char* UMatrixClient::getItemText(int32_t index)
{
    // Null stands for no text: no owner, an index outside the rows, or no definition to ask.
    if (!owner_ || index < 0 || index >= owner_->getRowCount() || !owner_->getMatrixDef())
        return nullptr;
    return owner_->getMatrixDef()->getRowText(index);
}

int32_t UMatrixClient::getItemCount() { return owner_ ? owner_->getRowCount() : 0; }

// --- The in-place editor -------------------------------------------------------------------

void UMatrixClient::setCellEditor(UView* editor)
{
    // Closes the open editor, if there is one, then installs the new one; null only closes. The
    // client takes over the caller's reference and releases it on closing. editor_ and editing_
    // change together.
    UController* controller = UController::getController();
    if (editor_) {
        // The fields are cleared before the view is taken apart. Removing it can move the focus
        // back here, and onFocusGained calls this method again; with editor_ already null that
        // inner call does nothing.
        UView* old = editor_;
        editor_ = nullptr;
        editing_ = false;
        old->removeDependent(this);
        removeChild(old);
        old->release();
        // Lets the uncovered cell repaint before another editor is placed.
        if (controller)
            controller->processUpdates();
    }
    if (editor) {
        editor_ = editor;
        editing_ = true;
        // Being a dependent is what brings the editor's notifications to update.
        editor_->addDependent(this);
        addChild(editor_);
        // The editor must be a child of this view before it can take the focus in its window.
        if (controller)
            controller->setFocusView(editor_);
    }
}

void UMatrixClient::update(CmObject* sender, int32_t)
{
    if (!sender)
        return;
    if (sender->isTypeOf("UColumnList")) {
        // A change to the columns can move or hide the cell under the editor, so the editor closes
        // before the parent redraws everything.
        if (isInWindow()) {
            setCellEditor(nullptr);
            if (UView* scroll = getParent())
                scroll->redraw();
        }
        return;
    }
    // Never inside the editor's own notification: the messenger closes it later.
    if (sender == editor_)
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, new FMessage("ResetEditControl"));
}

// Acts on "ResetEditControl", which update posts, and "RequestFocus"; any other message is
// answered with false.
bool UMatrixClient::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("ResetEditControl")) {
        setCellEditor(nullptr);
        return true;
    }
    if (message->is("RequestFocus")) {
        if (UController* controller = UController::getController())
            controller->setFocusView(this);
        return true;
    }
    return false;
}

// Focus on the client itself means that editing is over. Opening an editor does not end up here,
// since setCellEditor focuses the editor instead.
void UMatrixClient::onFocusGained() { setCellEditor(nullptr); }

void UMatrixClient::onMoved()
{
    // The editor is closed rather than carried along, so code that scrolls must do so before it
    // opens an editor.
    setCellEditor(nullptr);
    UView::onMoved();
}

// --- The mouse -------------------------------------------------------------------------------

void UMatrixClient::reportToWindow(int32_t tag)
{
    UWindow* window = getWindow();
    if (!window)
        return;
    auto* report = new UValue;
    report->setTag(tag);
    report->setValue(1);
    window->update(report, UValue::kHintChanged);
    report->release();
}

bool UMatrixClient::onMouseMove(const UPoint& where)
{
    if (!owner_ || (owner_->getFlags() & kDisabled))
        return true;
    // Stays silent between cells: the definition is asked only when the pointer is over one.
    int32_t column = -1, row = -1;
    URect rect;
    if (!hitTest(where, column, row, rect))
        return false;
    UMatrixDef* definition = owner_->getMatrixDef();
    return definition && definition->mouseOverCell(column, row);
}

bool UMatrixClient::onMouseEnter(const UPoint&) { return true; }

// Runs its own loop while the button is held: apply the row under the pointer, wait out the scroll
// pace, look up the pointer again, then let the controller run once. The final row is left in
// endRow_, by which onMouseDown tells a click from a drag. The anchor is read here but not set.
void UMatrixClient::trackSelection(int32_t row, URect rect, uint32_t modifiers, bool keep)
{
    UController* controller = UController::getController();
    owner_->setMouseSelecting(true);
    UWindow* window = getWindow();
    // The window may already be deferring updates, so each pass restores the earlier state instead
    // of switching deferral off.
    const bool wasDeferred = window && window->isUpdateDeferred();
    const bool shift = modifiers & UKeyCode::kShift;
    const int32_t style = owner_->getStyle();
    // Marks rows that were selected before a Shift-click, so that they survive when the drag
    // shrinks back over them. It is sized once, hence the bounds checks in case the row count
    // changes during the loop.
    std::vector<bool> scratch(size_t(std::max(owner_->getRowCount(), 0)), false);
    int32_t previous = -1;
    for (;;) {
        if (window)
            window->setUpdateDeferred(true);
        bool scrolled = false;
        int32_t scrolledAt = 0;
        if (row != previous) {
            if (previous != -1) {
                // Aims just beyond the row now under the pointer: two pixels below its bottom when
                // moving down, which brings the next row into view, or its top when moving up.
                const UPoint towards = row > previous ? UPoint(rect.right, rect.bottom + 2) : UPoint(rect.left, rect.top);
                if (scrollPointIntoView(towards)) {
                    scrolled = true;
                    scrolledAt = UController::getMilliseconds();
                }
            }
            if (style & UMatrixView::kSingleSelection) {
                if (!owner_->isRowSelected(row)) {
                    // The first pass clears whatever was selected earlier; later passes need to
                    // drop just the row they came from.
                    if (previous == -1)
                        owner_->deselectAll();
                    else
                        owner_->deselectRow(previous);
                    owner_->selectRow(row);
                }
            } else if (previous == -1) {
                if (shift && anchorRow_ != -1) {
                    // The marks must be taken before selectOnlyRange, which selects the whole
                    // range and erases the difference. With anchor 3, a press on 7 and row 5
                    // already selected, dragging back to 4 deselects 6 and 7 but keeps 5.
                    const int32_t low = std::min(anchorRow_, row), high = std::max(anchorRow_, row);
                    for (int32_t r = low; r <= high; ++r)
                        if (owner_->isRowSelected(r) && size_t(r) < scratch.size())
                            scratch[size_t(r)] = true;
                    selectOnlyRange(*owner_, anchorRow_, row);
                } else if (!keep) {
                    // A press on a row that is to be kept leaves a multiple selection as it is.
                    owner_->deselectAll();
                    owner_->selectRow(row);
                }
            } else {
                // Only the rows crossed since the last pass change: those left behind on the way
                // to the anchor are deselected, those reached on the way from it are selected.
                // With anchor 2, moving from 5 to 0 deselects 3 to 5 and selects 0 and 1; the
                // anchor row is not touched.
                const int32_t a = anchorRow_;
                const bool down = row > previous;
                for (int32_t r = std::min(row, previous); r <= std::max(row, previous); ++r) {
                    const bool kept = size_t(r) < scratch.size() && scratch[size_t(r)];
                    if (((r < a && down && r < row) || (r > a && !down && r > row)) && !kept)
                        owner_->deselectRow(r);
                    if ((r < a && !down && r < previous) || (r > a && down && r > previous))
                        owner_->selectRow(r);
                }
            }
        }
        if (window)
            window->setUpdateDeferred(wasDeferred);
        // Automatic scrolling moves at most one row per pace.
        if (scrolled) {
            const int32_t elapsed = UController::getMilliseconds() - scrolledAt;
            // Waits only for the rest of the pace: after 30 ms of work the delay is 70.
            if (elapsed < kScrollPaceMs)
                UController::delayMilliseconds(kScrollPaceMs - elapsed);
        }
        previous = row;
        UPoint mouse;
        getMousePosition(mouse);
        int32_t column = -1, hitRow = -1;
        URect hitRect;
        // Off the cells the last row and rectangle stay, so the selection holds where the pointer
        // left the table.
        if (hitTest(mouse, column, hitRow, hitRect)) {
            row = hitRow;
            rect = hitRect;
        }
        // Without a controller the loop ends after one pass, as no events could arrive to change
        // anything.
        if (getMouseButtons() == 0 || !controller || !controller->runOnce())
            break;
    }
    owner_->setMouseSelecting(false);
    endRow_ = row;
}

bool UMatrixClient::onMouseDown(const UPoint& where)
{
    // The base view has the first claim on the click; a click it takes does not disturb the
    // selection or the editor.
    if (UView::onMouseDown(where))
        return true;
    if (!owner_ || (owner_->getFlags() & kDisabled))
        return true;
    UMatrixDef* definition = owner_->getMatrixDef();
    UController* controller = UController::getController();
    const int32_t style = owner_->getStyle();
    int32_t column = -1, row = -1;
    URect rect;
    if (!hitTest(where, column, row, rect)) {
        // A click outside the cells is offered to the definition with an empty rectangle and row
        // -1.
        if (definition && definition->editCell(URect(), column, -1, false))
            return true;
        if ((style & UMatrixView::kKeepOnClick) && !(style & UMatrixView::kKeepSelection))
            owner_->deselectAll();
        return false;
    }
    // Closed before the selection changes, so that rows are not redrawn under an editor that is
    // about to go.
    setCellEditor(nullptr);
    const int32_t selectionColumn = owner_->getSelectionColumn();
    const bool commandForCell = controller && (controller->getModifiers() & UKeyCode::kCommand) && definition &&
                                definition->takesCommandClick(column, row);
    // Selection has three outcomes: the cell claims the Command-click, the table selects rows, or
    // the cell cursor moves. A selection column of -1 lets each column select; otherwise clicks in
    // other columns go on to the cursor test.
    if (commandForCell) {
        // The cell's own: no selection change.
    } else if ((style & UMatrixView::kRowSelection) && (selectionColumn == -1 || selectionColumn == column)) {
        const uint32_t m = controller ? controller->getModifiers() & (UKeyCode::kShift | UKeyCode::kCommand) : 0;
        const bool keep = owner_->isRowSelected(row) &&
                          ((style & UMatrixView::kKeepOnClick) || (controller && controller->getClickButton() == 4));
        // Preset because only trackSelection changes it; the comparison below must hold for the
        // branches without a drag.
        endRow_ = row;
        // With this style a plain click selects and returns at once, without the drag loop.
        if ((style & UMatrixView::kClickSelects) && !m) {
            if (!keep) {
                owner_->deselectAll();
                owner_->selectRow(row);
            }
        } else if (m & UKeyCode::kCommand) {
            owner_->isRowSelected(row) ? owner_->deselectRow(row) : owner_->selectRow(row);
        } else {
            trackSelection(row, rect, m, keep);
        }
        // A drag to another row or a click with Shift or Command was meant for the selection, so
        // it neither opens an editor nor counts as a double click.
        if (endRow_ != row || m)
            return true;
    } else if ((style & UMatrixView::kCellCursor) && (row != currentRow_ || column != currentColumn_)) {
        // The definition can refuse the cell; the cursor then stays where it was.
        if (definition && !definition->canSelectCell(column, row))
            return true;
        const int32_t former = currentRow_;
        currentColumn_ = column;
        currentRow_ = row;
        // Drawn after currentRow_ has changed, so the former row comes out without its frame. A
        // move within one row needs a single redraw.
        if (former != -1)
            drawRow(former);
        if (row != former)
            drawRow(row);
    }
    if ((style & UMatrixView::kDialogTable) && getWindow() && controller && controller->isDoubleClick()) {
        reportToWindow(1);
        return true;
    }
    // Set for row selection too, as the keys start from this cell.
    currentColumn_ = column;
    currentRow_ = row;
    // The last argument of editCell is false from the mouse and true from the keyboard.
    return definition && definition->editCell(rect, column, row, false);
}

void UMatrixClient::cellUnder(const UPoint& where, int32_t& column, int32_t& row)
{
    URect rect;
    if (!hitTest(where, column, row, rect))
        column = row = -1;
}

bool UMatrixClient::onDragEnter(const UPoint& where, UDragPack* drag)
{
    // The definition is asked once, on entry; onDragOver and onDragLeave repeat the stored answer.
    // Clearing it first keeps an earlier drag's answer from carrying over.
    dropAccepted_ = false;
    if (!owner_ || !(owner_->getStyle() & UMatrixView::kAcceptsDrops) || !owner_->getMatrixDef())
        return false;
    int32_t column = -1, row = -1;
    cellUnder(where, column, row);
    dropAccepted_ = owner_->getMatrixDef()->canAcceptDrop(drag, column, row);
    return dropAccepted_;
}

bool UMatrixClient::onDragOver(const UPoint&, UDragPack*)
{
    return owner_ && (owner_->getStyle() & UMatrixView::kAcceptsDrops) && dropAccepted_;
}

bool UMatrixClient::onDragLeave(const UPoint&, UDragPack*)
{
    return owner_ && (owner_->getStyle() & UMatrixView::kAcceptsDrops) && dropAccepted_;
}

bool UMatrixClient::onDrop(const UPoint& where, UDragPack* drag)
{
    if (!owner_ || !(owner_->getStyle() & UMatrixView::kAcceptsDrops) || !owner_->getMatrixDef())
        return false;
    int32_t column = -1, row = -1;
    // The cell is looked up again, since the pointer has moved since the drag entered.
    cellUnder(where, column, row);
    owner_->getMatrixDef()->dropOnCell(drag, column, row);
    return true;
}

// --- The keys --------------------------------------------------------------------------------

bool UMatrixClient::onKeyUp(const UKeyCode& key) { return owner_ && owner_->onKeyUp(key); }

bool UMatrixClient::onKeyDown(const UKeyCode& key)
{
    if (!owner_)
        return false;
    // Keys pass through a fixed order: the definition, type-ahead, Return and Escape, navigation,
    // then the owner. Each stage sees only what the earlier ones declined.
    UMatrixDef* definition = owner_->getMatrixDef();
    if (definition && definition->handleKey(key))
        return true;
    if (keySelector_ && keySelector_->handleKey(key))
        return true;
    const int32_t style = owner_->getStyle();
    const uint8_t v = key.virtualKey;
    if (v == UKeyCode::kReturn || v == UKeyCode::kEnter) {
        if (style & UMatrixView::kDialogTable) {
            reportToWindow(1);
            return true;
        }
        const UColumnList* list = owner_->getColumnList();
        if ((style & UMatrixView::kCellCursor) && list && currentRow_ >= 0 && currentRow_ < owner_->getRowCount() &&
            currentColumn_ >= 0 && currentColumn_ < list->countColumns()) {
            URect cell;
            // currentColumn_ is a column number, while getCellRect wants a position among the
            // shown columns.
            getCellRect(list->getShownIndex(currentColumn_), currentRow_, cell);
            return definition && definition->editCell(cell, currentColumn_, currentRow_, true);
        }
        return false;
    }
    if (v == UKeyCode::kEscape && (style & UMatrixView::kDialogTable)) {
        reportToWindow(-1);
        return true;
    }
    // With an editor open the sideways arrows are not navigation and go to the owner.
    const bool arrowsSideways = !editor_ && (v == UKeyCode::kLeft || v == UKeyCode::kRight);
    const bool navigation = v == UKeyCode::kTab || v == UKeyCode::kUp || v == UKeyCode::kDown ||
                            v == UKeyCode::kPageUp || v == UKeyCode::kPageDown || v == UKeyCode::kEnd ||
                            v == UKeyCode::kHome || arrowsSideways;
    if (v != UKeyCode::kEscape && navigation) {
        // navigate relies on at least one row: it clamps to 0..rows - 1, which would be an invalid
        // range for an empty table.
        if (owner_->getRowCount() == 0)
            return true;
        // A negative answer passes the key on to the owner; 0 and 1 are the final result,
        // unhandled and handled.
        int32_t answer = navigate(key);
        if (answer >= 0)
            return answer != 0;
    }
    return owner_->onKeyDown(key);
}

// Has three modes, tried in order: an open editor hops to the next editable cell, row selection
// moves the selected row, and the cell cursor moves to the next selectable cell. Inside, k is a
// position among the shown columns; numberAt turns it back into the number that currentColumn_
// holds.
int32_t UMatrixClient::navigate(const UKeyCode& key)
{
    const int32_t style = owner_->getStyle();
    const UColumnList* list = owner_->getColumnList();
    UMatrixDef* definition = owner_->getMatrixDef();
    UController* controller = UController::getController();
    const uint8_t v = key.virtualKey;
    const bool shift = key.modifiers & UKeyCode::kShift;
    const int32_t n = list ? list->countColumns() : 0;
    const int32_t rows = owner_->getRowCount();
    const int32_t k0 = list ? list->getShownIndex(currentColumn_) : -1;
    const int32_t r0 = currentRow_;
    // The page: the rows at the visible top and bottom and how many fit.
    URect visible;
    getVisibleRect(visible);
    int32_t topRow = 0, bottomRow = 0;
    owner_->getRowScale()->getRowAt(visible.top, topRow);
    owner_->getRowScale()->getRowAt(visible.bottom, bottomRow);
    const int32_t height = std::max(owner_->getRowHeight(), 1);
    // With 200 pixels visible and rows of 20 a page is 10 rows. If rows 30 to 39 are showing, Page
    // Up goes to 21 and Page Down to 49, both limited to the table.
    const int32_t page = visible.getHeight() / height;
    const auto pageUp = [&](int32_t r) { return r == 0 ? r : std::max(0, topRow - page + 1); };
    const auto pageDown = [&](int32_t r) { return r == rows - 1 ? r : std::min(rows - 1, bottomRow + page); };
    const auto numberAt = [&](int32_t k) { return list ? list->getShownColumnNumber(k) : -1; };
    // The searches below move the current cell as they try candidates, so a search that finds
    // nothing must restore it. The 1 marks the key as handled.
    const auto backToStart = [&]() {
        currentColumn_ = numberAt(k0);
        currentRow_ = r0;
        return 1;
    };

    if (editor_) {
        // The old editor closes before the search, since a definition may open a new one for the
        // first cell tried.
        setCellEditor(nullptr);
        if (controller)
            controller->setFocusView(this);
        int32_t k = k0, r = r0, lastK = k0, lastR = r0;
        for (;;) {
            switch (v) {
            case UKeyCode::kDown: r = r == rows - 1 ? r : r + 1; break;
            case UKeyCode::kUp: r = r == 0 ? r : r - 1; break;
            case UKeyCode::kPageUp: r = pageUp(r); break;
            case UKeyCode::kPageDown: r = pageDown(r); break;
            default: // Tab, Home and End hop from cell to cell
                // At a row's end Tab goes on to the next row: with three shown columns, position 2
                // of row 4 leads to position 0 of row 5. Shift goes the other way.
                if (shift) {
                    if (k > 0)
                        --k;
                    else if (r > 0)
                        k = n - 1, --r;
                } else {
                    if (k < n - 1)
                        ++k;
                    else if (r < rows - 1)
                        k = 0, ++r;
                }
                break;
            }
            // A step that changes nothing means the edge of the table is reached, which ends a
            // search through cells that all refuse.
            if (k == lastK && r == lastR)
                return backToStart();
            if (k == k0 && r == currentRow_)
                return 1;
            currentColumn_ = numberAt(k);
            if (r != currentRow_) {
                if (style & UMatrixView::kRowSelection) {
                    owner_->deselectRow(currentRow_);
                    owner_->selectRow(r);
                } else if (style & UMatrixView::kCellCursor) {
                    const int32_t former = currentRow_;
                    // Changed before the redraws, so the frame leaves the former row and appears
                    // on the new one.
                    currentRow_ = r;
                    if (former >= 0)
                        drawRow(former);
                    drawRow(r);
                }
            }
            currentRow_ = r;
            // Scrolling comes before the cell's rectangle is taken and the editor opened: if it
            // moves the client, onMoved closes whatever editor is open.
            scrollToCell(k, r);
            URect cell;
            getCellRect(k, r, cell);
            // A cell that declines editing becomes the start of the next step in the same
            // direction.
            if (definition && definition->editCell(cell, currentColumn_, r, true))
                return 1;
            lastK = k;
            lastR = r;
        }
    }

    if (style & UMatrixView::kRowSelection) {
        // Stays -1 when the key has nowhere to go; the key still counts as handled.
        int32_t t = -1;
        const int32_t first = firstSelectedRow(*owner_);
        const int32_t last = lastSelectedRow(*owner_);
        switch (v) {
        case UKeyCode::kEnd: t = owner_->isRowSelected(rows - 1) ? -1 : rows - 1; break;
        case UKeyCode::kHome: t = owner_->isRowSelected(0) ? -1 : 0; break;
        case UKeyCode::kUp:
            if (first < 0)
                t = 0;
            else if (anchorRow_ == first)
                t = last > 0 ? last - 1 : -1;
            else
                t = first > 0 ? first - 1 : -1;
            break;
        case UKeyCode::kDown:
            if (first < 0)
                t = 0;
            else if (anchorRow_ == first)
                t = last < rows - 1 ? last + 1 : -1;
            else
                t = first < rows - 1 ? first + 1 : -1;
            break;
        // Paging starts from the current row, not from the ends of the selection.
        case UKeyCode::kPageUp: t = r0 == 0 ? -1 : pageUp(r0); break;
        case UKeyCode::kPageDown: t = r0 == rows - 1 ? -1 : pageDown(r0); break;
        default: return -1; // Left, Right and Tab go to the owner
        }
        currentRow_ = t;
        if (t == -1)
            return 1;
        const bool modifierShift = controller && (controller->getModifiers() & UKeyCode::kShift);
        // With Shift the old selection stays for now, since selectOnlyRange changes just the rows
        // that differ.
        if (!modifierShift || (style & UMatrixView::kSingleSelection))
            owner_->deselectAll();
        scrollToCell(-1, t);
        if (modifierShift && anchorRow_ != -1)
            selectOnlyRange(*owner_, anchorRow_, t);
        else
            owner_->selectRow(t);
        return 1;
    }

    if (style & UMatrixView::kCellCursor) {
        int32_t k = k0, r = r0, lastK = k0, lastR = r0;
        for (;;) {
            switch (v) {
            case UKeyCode::kEnd: r = rows - 1; break;
            case UKeyCode::kHome: r = 0; break;
            case UKeyCode::kLeft:
                // Left from the first column continues at the end of the row above, and Right
                // mirrors it; at the table's corners the cell stays put.
                if (--k < 0) {
                    if (r > 0)
                        k = n - 1, --r;
                    else
                        k = 0;
                }
                break;
            case UKeyCode::kRight:
                if (++k >= n) {
                    if (r < rows - 1)
                        k = 0, ++r;
                    else
                        k = n - 1;
                }
                break;
            case UKeyCode::kUp: --r; break;
            case UKeyCode::kDown: ++r; break;
            case UKeyCode::kPageUp: r = pageUp(r); break;
            case UKeyCode::kPageDown: r = pageDown(r); break;
            default: return 0; // Tab
            }
            // Up and Down may step outside the table; clamping brings them back to the same cell,
            // which the next test recognises as the edge.
            k = std::clamp(k, 0, std::max(n - 1, 0));
            r = std::clamp(r, 0, rows - 1);
            if (k == lastK && r == lastR)
                return backToStart();
            if (k == k0 && r == currentRow_)
                return 1;
            currentColumn_ = numberAt(k);
            currentRow_ = r;
            // A refused cell is stepped over: if row 5 refuses, Down from 4 goes on to 6. End and
            // Home compute the same row again, so a refusal there returns to the start.
            if (!definition || definition->canSelectCell(currentColumn_, r)) {
                scrollToCell(k, r);
                // The current cell has already changed, so this redraw removes the old frame and
                // the next one draws the new.
                if (r0 != -1)
                    drawRow(r0);
                if (r != r0)
                    drawRow(r);
                return 1;
            }
            lastK = k;
            lastR = r;
        }
    }
    // A table with neither row selection nor a cell cursor leaves these keys to its owner.
    return -1;
}

} // namespace lumetra
