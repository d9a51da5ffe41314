/*
 * Shows the rows of the folder open in a tree viewer, with one cell for each shown column, and
 * handles their selection, sorting, renaming and cell editing. The folder is never switched here
 * directly: openFolder selects a row in the tree viewer, whose notification reaches viewerUpdate,
 * and follow then sets shown_ and resets selection, columns and sort order. Drawing, hit testing
 * and key movement find their rows through locateRow, which prefers a cached row list and falls
 * back to the base class. Editors are opened through tryCell or click, which record the edited
 * entry and column before asking the informer. A refresh of the tree comes as two notifications,
 * and entryChanged carries the selection across them by key.
 */
#include "framework/treeviewers/GFolderViewer.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "platform/dialogs/BusyCursor.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

uint8_t pressModifiers()
{
    UController* controller = UController::getController();
    return controller ? uint8_t(controller->getModifiers()) : 0;
}

constexpr int32_t kRowFilter = 0x1 | GTreeIterator::kVisibleOnly;

} // namespace

// The informer is shared with the tree viewer, so a null tree viewer leaves this one without an
// informer. The tree viewer is both retained and observed; the destructor undoes both.
GFolderViewer::GFolderViewer(const URect& frame, GTreeViewer* treeViewer)
    : GTreeViewerBase(frame, treeViewer ? treeViewer->getInformer() : nullptr), treeViewer_(treeViewer)
{
    setTreeFlags(getTreeFlags() | kMultiple);
    setViewerFlags(getViewerFlags() | kFullRowHighlight);
    editedColumn_ = -1;
    // No folder is known yet, so the informer is asked for columns with a null subject; follow
    // asks again with the folder's own data object.
    if (columns_ && informer_)
        informer_->getColumns(nullptr, columns_, true);
    if (treeViewer_) {
        treeViewer_->retain();
        treeViewer_->addDependent(this);
        // A folder opened before this viewer was registered as a dependent sends no further
        // notification, so it is picked up here.
        if (treeViewer_->getOpenEntry())
            follow();
    }
}

// The editor is closed while the tree viewer is still held. The dependency is removed before the
// release, since the release may end the tree viewer's life.
GFolderViewer::~GFolderViewer()
{
    setEditControl(nullptr);
    if (treeViewer_) {
        treeViewer_->removeDependent(this);
        treeViewer_->release();
    }
}

GTreeEntry* GFolderViewer::getFolder() const { return treeViewer_ ? treeViewer_->getOpenEntry() : nullptr; }

// The informer's target wins unless it is the root, which counts as no particular target; the drop
// then goes to the open folder, and to null when there is none.
GTreeEntry* GFolderViewer::getDropTarget()
{
    GTreeEntry* target = informer_ ? informer_->getDropTarget() : nullptr;
    GTree* tree = getTree();
    if (target && tree && target != tree->getRoot())
        return target;
    return getFolder();
}

int32_t GFolderViewer::selectParent() { return treeViewer_ ? treeViewer_->selectParent() : 0; }

// An entry that is not among the rows is ignored, so callers need not check whether it belongs to
// the open folder.
void GFolderViewer::drawEntry(UDrawDevice*, GTreeEntry* entry, bool erase, bool plain)
{
    RowPosition position;
    position.entry = entry;
    if (locateRow(position))
        redrawRow(position, erase, plain);
}

GTreeIterator* GFolderViewer::newRowIterator()
{
    GTree* tree = getTree();
    if (!tree || !shown_)
        return nullptr;
    return new GTreeIterator(tree, shown_, kRowFilter);
}

// Returns the cached row list, rebuilt when folder, tree, row generation or visibility key differ
// from those it was built for. Null means that no cache can be kept, for instance because the
// informer gives no visibility key, and callers must then walk an iterator themselves. The pointer
// refers to the cache itself, so a later call that rebuilds it changes the list under the holder.
const std::vector<GTreeEntry*>* GFolderViewer::rows()
{
    GTree* tree = getTree();
    uint64_t visibility = 0;
    if (!tree || !shown_ || !informer_ || !informer_->getVisibilityKey(visibility)) {
        rowCache_.valid = false;
        return nullptr;
    }
    const uint64_t generation = GTreeEntry::rowsGeneration();
    RowCache& c = rowCache_;
    if (c.valid && c.folder == shown_ && c.tree == tree && c.generation == generation && c.visibility == visibility)
        return &c.rows;
    c.rows.clear();
    c.indices.clear();
    c.depth = 0;
    GTreeIterator* it = newRowIterator();
    // The depth is taken from the first row alone and serves for all of them; it has to be read
    // before next() moves the iterator on.
    for (bool first = true; it && !it->isDone(); it->next(), first = false) {
        if (first)
            c.depth = it->getDepth();
        c.rows.push_back(it->current());
    }
    delete it;
    // Reading the rows asks the informer, which may fetch children: the generation after it.
    c.generation = GTreeEntry::rowsGeneration();
    c.folder = shown_;
    c.tree = tree;
    c.visibility = visibility;
    // If the generation moved while the rows were being read, this caller still gets the list, but
    // it is marked invalid and the next call reads again. Generation 7 before and 8 after, for
    // example, leaves valid false.
    c.valid = c.generation == generation;
    return &c.rows;
}

// Completes a position from either half: a set entry yields its index, otherwise the index yields
// the entry. The entry takes precedence when both are set, so a stale index is overwritten. False
// means that the row does not exist.
bool GFolderViewer::locateRow(RowPosition& position)
{
    const std::vector<GTreeEntry*>* shown = rows();
    if (!shown)
        return GTreeViewerBase::locateRow(position);
    if (position.entry) {
        // The reverse map is filled on the first lookup by entry after a rebuild, so that lists
        // only read by index never pay for it.
        if (rowCache_.indices.empty())
            for (size_t i = 0; i < shown->size(); ++i)
                rowCache_.indices.emplace((*shown)[i], int32_t(i));
        const auto found = rowCache_.indices.find(position.entry);
        if (found == rowCache_.indices.end())
            return false;
        position.index = found->second;
    } else {
        if (position.index < 0 || size_t(position.index) >= shown->size())
            return false;
        position.entry = (*shown)[size_t(position.index)];
    }
    position.depth = rowCache_.depth;
    return true;
}

// Both bounds are inclusive and out is emptied first, even when the range turns out empty. Asking
// for -2 to 3 in a list of three rows clamps first to 0 and end to 3, and gives rows 0, 1 and 2.
void GFolderViewer::collectRows(int32_t first, int32_t last, std::vector<GTreeEntry*>& out)
{
    out.clear();
    first = std::max(first, 0);
    if (last < first)
        return;
    if (const std::vector<GTreeEntry*>* shown = rows()) {
        // Widening to 64 bits before adding 1 keeps a last of INT32_MAX, meaning to the end, from
        // overflowing.
        const auto end = size_t(std::min<int64_t>(int64_t(last) + 1, int64_t(shown->size())));
        if (size_t(first) < end)
            out.assign(shown->begin() + first, shown->begin() + std::ptrdiff_t(end));
        return;
    }
    // Without a cached list the rows before first must still be stepped over, because the iterator
    // can only start at the top.
    GTreeIterator* it = newRowIterator();
    int32_t index = 0;
    for (GTreeEntry* entry = it ? it->next() : nullptr; entry && index <= last; entry = it->next(), ++index)
        if (index >= first)
            out.push_back(entry);
    delete it;
}

int32_t GFolderViewer::getRowCount()
{
    if (const std::vector<GTreeEntry*>* shown = rows())
        return int32_t(shown->size());
    GTreeIterator* it = newRowIterator();
    int32_t rows = 0;
    while (it && it->next())
        ++rows;
    delete it;
    return rows;
}

// Measures each title, so the cost grows with the number of rows. False means that there is no
// tree or no shown folder; an empty folder still succeeds, with a height of 12 from the margin
// below the rows.
bool GFolderViewer::getContentSize(URect& rect)
{
    GTreeIterator* it = newRowIterator();
    if (!it)
        return false;
    UDrawPort port(this);
    port.setFont(informer_->getFont());
    int32_t width = 0;
    int32_t rows = 0;
    while (GTreeEntry* entry = it->next()) {
        CmStr title;
        int32_t w = getIconWidth(entry) + kTitleInset;
        if (getTree()->getEntryName(entry, title))
            w += port.getTextWidth(title.text()) + 8;
        width = std::max(width, w);
        ++rows;
    }
    delete it;
    // The rows span every column: the ones past the pane scroll into it.
    if (columns_)
        width = std::max(width, columns_->getTotalWidth());
    rect = URect(0, 0, width, kRowHeight * rows + 12);
    return true;
}

bool GFolderViewer::titleColumnExtent(int32_t& left, int32_t& right) const
{
    if (!columns_ || !informer_)
        return false;
    return columns_->getColumnExtent(informer_->getTitleColumn(), left, right);
}

// Gives the area of the title, not of the whole row. With a title column the rectangle comes from
// the column's extent and no text is measured. Otherwise it is fitted to icon and text, and false
// is returned for an entry without a name, though rect is set all the same.
bool GFolderViewer::getRowRect(const RowPosition& position, URect& rect)
{
    const int32_t top = getRowTop(position.index);
    int32_t left = 0;
    int32_t right = 0;
    if (titleColumnExtent(left, right)) {
        rect = URect(left + kTitleInset, top, right, top + kRowHeight);
        return true;
    }
    CmStr title;
    GTree* tree = getTree();
    const bool titled = tree && position.entry && tree->getEntryName(position.entry, title);
    int32_t width = 0;
    if (titled) {
        UDrawPort port(this);
        port.setFont(informer_->getFont());
        width = port.getTextWidth(title.text()) + 8;
    }
    const int32_t icon = position.entry ? getIconWidth(position.entry) : 0;
    rect = URect(kTitleInset, top, kTitleInset + icon + width, top + kRowHeight);
    return titled;
}

// The iterator starts at the first row, so rows above the area are walked but not drawn, and the
// walk ends shortly below it. The base class draws last, over the rows.
void GFolderViewer::draw(const URect& r)
{
    if (!informer_)
        return;
    UDrawPort port(this);
    paintBackground(port, r);
    if (GTreeIterator* it = newRowIterator()) {
        const int32_t limit = std::min(getWidth(), r.right);
        for (int32_t y = 0; !it->isDone() && y <= r.bottom + kRowHeight; y += kRowHeight) {
            GTreeEntry* entry = it->next();
            if (y + kRowHeight > r.top)
                drawRow(&port, entry, y, limit, false);
        }
        delete it;
    }
    GViewer::draw(r);
}

// Draws one row in one of two layouts: cell by cell with two or more shown columns, otherwise a
// single title followed by the informer's cell for column -1. The port's clip and the highlight
// text state are changed on the way and both are put back at the end.
void GFolderViewer::drawRow(UDrawDevice* port, GTreeEntry* entry, int32_t y, int32_t limit, bool plain)
{
    const URect strip(0, y, limit, y + kRowHeight);
    URect saved;
    port->getClipRect(saved);
    URect clip = strip;
    clip.intersect(saved);
    port->setClipRect(clip);
    const bool fullRow = getViewerFlags() & kFullRowHighlight;
    if (!plain && fullRow && isSelected(entry)) {
        port->setBrush(UBrush(informer_->getColor(GTreeInformer::kColorSelection)));
        port->fillRect(URect(0, y, getWidth(), y + kRowHeight));
        // This setting is static and so outlives the row: without the reset at the end of the
        // method, the rows after a selected one would be drawn as highlighted too.
        GTreeInformer::setHighlightText(true);
    }
    const int32_t shown = columns_ ? columns_->countShownColumns() : 0;
    const bool focused = entry == current_ && isFocus();
    if (shown >= 2) {
        int32_t x = 0;
        int32_t row = -1;
        // Cells that start to the right of limit are left out, since nothing of them could show.
        for (int32_t i = 0; i < shown && x <= limit; ++i) {
            UColumn* column = columns_->getShownColumn(i);
            const int32_t number = column->getNumber();
            URect cell(x, y, x + column->getWidth() - 1, y + kRowHeight);
            URect clipped = cell;
            clipped.intersect(clip);
            port->setClipRect(clipped);
            if (number == informer_->getTitleColumn()) {
                cell.left += kTitleInset;
                bool drawn = false;
                // The informer gets the first chance at the title cell, but only for an entry with
                // a data object. Its area begins past the icon: one 16 pixels wide moves the left
                // edge by 21. If it declines, drawTitle draws the cell instead, so the icon waits
                // until the cell is known to be drawn.
                if (entry->getDataObject()) {
                    const int32_t icon = getIconWidth(entry);
                    URect inner = cell;
                    if (icon > 0)
                        inner.left += icon + 5;
                    drawn = informer_->drawCell(entry, port, inner, number, row);
                    if (drawn && icon > 0)
                        drawIcon(port, entry, cell.left, y);
                }
                if (!drawn)
                    drawTitle(port, cell, entry, plain || !fullRow, false);
            } else {
                // The index is looked up at most once for a row that can be located, at the first
                // cell outside the title column, and then serves the cells after it.
                if (row < 0) {
                    RowPosition position;
                    position.entry = entry;
                    if (locateRow(position))
                        row = position.index;
                }
                informer_->drawCell(entry, port, cell, number, row);
            }
            if (focused && editedColumn_ == number) {
                port->setPen(UPen(informer_->getColor(GTreeInformer::kColorFocusFrame)));
                port->frameRect(URect(x, y, x + column->getWidth() - 1, y + kRowHeight));
            }
            x += column->getWidth();
        }
    } else {
        // The clip is widened from limit to the full width of the view, still within the caller's
        // clip.
        URect wide(0, y, getWidth(), y + kRowHeight);
        wide.intersect(saved);
        port->setClipRect(wide);
        const int32_t w = drawTitle(port, URect(kTitleInset, y, limit, y + kRowHeight), entry, plain || !fullRow, false);
        if (focused) {
            port->setPen(UPen(informer_->getColor(GTreeInformer::kColorFocusFrame)));
            port->frameRect(strip);
        }
        informer_->drawCell(entry, port, URect(kTitleInset + w + 11, y, limit, y + kRowHeight), -1, -1);
    }
    GTreeInformer::setHighlightText(false);
    port->setClipRect(saved);
}

// Repaints the visible part of one row, at once where possible. It relies on position.index alone,
// so the caller must have located the row first.
void GFolderViewer::redrawRow(const RowPosition& position, bool, bool plain)
{
    URect visible;
    if (!getVisibleRect(visible))
        return;
    const int32_t top = getRowTop(position.index);
    // A row below the visible part needs no painting now. While updates are deferred it is
    // invalidated anyway.
    if (top > visible.bottom && !isUpdateDeferred())
        return;
    const URect strip(visible.left, top, visible.right, top + kRowHeight);
    if (isInWindow() && !isUpdateDeferred() && !hasTreeFlag(kTransparent) && informer_) {
        // Drawn into the back buffer and copied at once: no flicker. The whole strip is
        // drawn, from its background up to an editor open over it.
        auto* offscreen = new UOffscreen(this, strip);
        UDrawPort port(this, offscreen, &strip, 0);
        drawView(strip);
        return;
    }
    // A transparent view, or one whose updates are deferred, goes through invalidation instead.
    // The window is made to paint immediately only when nothing is deferred and the caller did not
    // ask for a plain redraw.
    invalidate(strip);
    if (!isUpdateDeferred() && !plain)
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
}

void GFolderViewer::redrawEntryAtRow(GTreeEntry* entry, int32_t row, bool erase, bool plain)
{
    RowPosition position;
    position.entry = entry;
    position.index = row;
    redrawRow(position, erase, plain);
}

// Selection bars and focus frames reach to the view's width, so a new width makes them all stale.
// A change of height alone does not.
void GFolderViewer::setFrame(const URect& frame, bool invalidateIt)
{
    if (frame.getWidth() != getFrame().getWidth())
        invalidateAll();
    GTreeViewerBase::setFrame(frame, invalidateIt);
}

// Adds a row to the selection. With exclusive set it becomes the current row and the only selected
// one; without it current_ stays where it was.
void GFolderViewer::addRow(RowPosition& position, const URect&, bool exclusive)
{
    GTreeEntry* entry = position.entry;
    if (!entry)
        return;
    // The previous state comes back without an immediate repaint.
    UpdateDeferral quiet(*this);
    GSelection* selection = getSelection();
    if (exclusive) {
        // A current row that is not selected shows only its focus frame. current_ is cleared
        // before the redraw, since drawRow would otherwise paint the frame again.
        if (current_ && !isSelected(current_)) {
            GTreeEntry* old = current_;
            current_ = nullptr;
            drawEntry(nullptr, old, true, true);
        }
        // The row is already the sole selection, so just the focus moves; clearing and adding it
        // again would announce a change that did not happen.
        if (isSelected(entry) && selection->getSize() == 1) {
            current_ = entry;
            redrawRow(position, true, false);
            return;
        }
        // current_ stays null while the selection is emptied, so code reached from removeAll does
        // not take the old row for the current one.
        current_ = nullptr;
        selection->removeAll();
        current_ = entry;
        redraw();
    }
    const bool added = selection->add(entry);
    if (added && isInWindow())
        redrawRow(position, true, false);
}

void GFolderViewer::removeRow(RowPosition& position, const URect&)
{
    if (getSelection()->remove(position.entry) && isInWindow())
        redrawRow(position, true, true);
}

void GFolderViewer::selectAll(bool select) { GTreeViewerBase::selectAll(select); }

// Joins the full-width strips of the selected entries that are rows here and skips the others. If
// none is found, rect is left untouched and false is returned.
bool GFolderViewer::getSelectionRect(GSelection* selection, URect& rect)
{
    if (!selection || !selection->isA("GTreeSelection"))
        return false;
    bool any = false;
    CmIterator* it = static_cast<GTreeSelection*>(selection)->getEntries().newIterator();
    while (CmObject* object = it->next()) {
        RowPosition position;
        position.entry = static_cast<GTreeEntry*>(object);
        if (!locateRow(position))
            continue;
        const URect strip(0, getRowTop(position.index), getWidth(), getRowTop(position.index) + kRowHeight);
        if (any)
            rect.join(strip);
        else
            rect = strip;
        any = true;
    }
    delete it;
    return any;
}

// --- Following the tree viewer ------------------------------------------------------------

void GFolderViewer::follow()
{
    // The old selection belongs to the previous folder and is dropped silently; dependents hear of
    // the switch once, through changed(1) at the end, when folder, columns and order are all in
    // place.
    GSelection* selection = getSelection();
    selection->setNotifying(false);
    selection->removeAll();
    selection->setNotifying(true);
    current_ = nullptr;
    editedColumn_ = 0;
    shown_ = getFolder();
    current_ = shown_ ? shown_->getFirstChild() : nullptr;
    bool announced = false;
    if (columns_ && shown_ && informer_) {
        // A folder without a data object stands as its own subject.
        CmObject* subject = shown_->getDataObject() ? shown_->getDataObject() : static_cast<CmObject*>(shown_);
        if (informer_->getColumns(subject, columns_, true)) {
            columns_->announce(0);
            announced = true;
        }
        if (columns_->hasFlag(8)) {
            // The key is the column plus 1, so that column 0 can carry a sign too. Column 2 gives
            // 3, or -3 with flag 32 set; column 0 gives 1 or -1.
            int32_t key = columns_->getSortingColumn() + 1;
            if (columns_->hasFlag(32))
                key = -key;
            if (shown_->getSortKey() != key) {
                dialogs::BusyCursorScope busy;
                shown_->setSortKey(int16_t(key));
                shown_->sortChildren(getTree());
            }
        }
    }
    // If the columns were announced above, the resize and redraw are not repeated here.
    if (!announced && isInWindow()) {
        sizeToContent();
        redraw();
    }
    changed(1);
}

// Handles three cases in order: a refresh about to start, whose state is saved; the first
// notification after it, which restores that state; and an ordinary change, either of a row or of
// the shown folder itself.
void GFolderViewer::entryChanged(GTreeEntry* entry, int32_t hint)
{
    constexpr int32_t kRedraw = GTreeInformer::kHintRedrawNow;
    constexpr int32_t kLayout = GTreeInformer::kHintRefetched;
    if (entry->hasFlag(GTreeEntry::kAboutToRefresh)) {
        savedKeys_.removeAll();
        GTreeSelection* selection = getTreeViewerSelection();
        if (selection && selection->getEntries().getCount() > 0)
            informer_->saveSelection(const_cast<CmLinkedList&>(selection->getEntries()), savedKeys_);
        setEditControl(nullptr);
        rememberedFolder_ = shown_;
        // Key 0 stands for no current entry. The row index is kept beside the key as a second way
        // back if the entry is gone after the refresh.
        rememberedKey_ = current_ ? informer_->getEntryKey(current_) : 0;
        rememberedRow_ = current_ ? getCurrentIndex() : -1;
        // If the current entry lies anywhere below the one being refreshed, the pointer is dropped
        // now, because the refresh may delete it.
        for (GTreeEntry* e = current_ ? current_->getParent() : nullptr; e; e = e->getParent())
            if (e == entry) {
                current_ = nullptr;
                break;
            }
        return;
    }
    // rememberedFolder_ marks a refresh in progress. It is cleared before anything else, so that a
    // notification raised during the restoration is not taken for a second end of the refresh.
    if (rememberedFolder_) {
        GTreeEntry* folder = rememberedFolder_;
        rememberedFolder_ = nullptr;
        // The viewer has moved to another folder meanwhile, so the saved keys no longer apply and
        // are discarded.
        if (folder != shown_) {
            if (treeViewer_)
                treeViewer_->deferChanged(1);
            savedKeys_.removeAll();
            return;
        }
        GSelection* selection = getSelection();
        selection->setNotifying(false);
        selection->removeAll();
        sizeToContent();
        GTreeEntry* found = rememberedKey_ ? informer_->findEntryByKey(folder, rememberedKey_) : nullptr;
        // When the key finds nothing, the entry now at the old index takes over: if the current
        // row was 4 and its entry has gone, the new row 4 becomes current. If the list is now too
        // short, there is no current row.
        if (!found && rememberedRow_ >= 0) {
            RowPosition position;
            position.index = rememberedRow_;
            if (locateRow(position))
                found = position.entry;
        }
        current_ = found;
        informer_->restoreSelection(folder, selection, savedKeys_);
        if (selection->isEmpty() && current_)
            selection->add(current_);
        // The flag is up only while notification is switched back on, so code reached from that
        // call can tell a restored selection from a new one.
        restoringSelection_ = true;
        selection->setNotifying(true);
        restoringSelection_ = false;
        savedKeys_.removeAll();
        if (current_ && isInWindow())
            scrollRowIntoView(getCurrentIndex());
        if (hint & kRedraw)
            redraw();
        return;
    }
    // The change concerns a single entry. Entries that are not rows here are ignored, and a full
    // redraw is made only where the layout changed or the entry moved; otherwise its row is
    // enough.
    if (entry != shown_) {
        RowPosition position;
        position.entry = entry;
        if (!locateRow(position))
            return;
        if (entry->hasFlag(GTreeEntry::kFetched) && (hint & kLayout))
            sizeToContent();
        if (hint & kRedraw) {
            if ((entry->hasFlag(GTreeEntry::kFetched) && (hint & kLayout)) || entry->hasFlag(GTreeEntry::kMoved))
                redraw();
            else
                redrawRow(position, true, false);
        }
        return;
    }
    // The children were fetched anew, so selected entries and the current one may no longer exist
    // and are let go before the list is measured.
    if (hint & kLayout) {
        getSelection()->removeAll();
        current_ = nullptr;
    }
    sizeToContent();
    if (hint & kRedraw)
        redraw();
}

// Sorts notifications by sender: tree viewer, selection, entry, then columns. The order matters
// little between them, but whatever is not claimed must reach the base class.
void GFolderViewer::viewerUpdate(CmObject* sender, int32_t hint)
{
    if (!sender || !informer_) {
        GTreeViewerBase::viewerUpdate(sender, hint);
        return;
    }
    if (sender == treeViewer_) {
        // The tree viewer also reports changes other than a newly opened folder; following those
        // would lose the selection for nothing.
        if (getFolder() != shown_)
            follow();
        return;
    }
    if (sender == getSelection()) {
        informer_->selectionChanged(this);
        return;
    }
    if (sender->isTypeOf("GTreeEntry")) {
        entryChanged(static_cast<GTreeEntry*>(sender), hint);
        return;
    }
    if (sender == columns_ && shown_ && columns_->hasFlag(64)) {
        int32_t key = columns_->getSortingColumn() + 1;
        if (columns_->hasFlag(32))
            key = -key;
        {
            dialogs::BusyCursorScope busy;
            // A list already sorted by the same column the other way round is merely reversed.
            // With a stored key of 3 and a new key of -3, the comparison is 3 against 3 and no
            // sort is needed.
            if (columns_->hasFlag(128) && shown_->getSortKey() == -key) {
                shown_->reverseOrder();
            } else {
                shown_->setSortKey(int16_t(key));
                shown_->sortChildren(getTree());
            }
        }
        redraw();
        // The tree viewer shows the same entries, so a new order of the children affects it as
        // well.
        if (treeViewer_)
            treeViewer_->redraw();
        return;
    }
    GTreeViewerBase::viewerUpdate(sender, hint);
}

// --- Opening ------------------------------------------------------------------------------

void GFolderViewer::openFolder(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!entry || !tree || !treeViewer_)
        return;
    GTreeEntry* parent = entry->getParent();
    // The entry has a row in the tree viewer only once its parent is expanded. That works for a
    // parent which itself has a row there; below a collapsed ancestor nothing is expanded, and if
    // the entry cannot be located the call has no effect.
    if (parent && !parent->hasFlag(GTreeEntry::kExpanded)) {
        RowPosition row;
        row.entry = parent;
        if (treeViewer_->locateRow(row)) {
            tree->setExpanded(parent, true);
            treeViewer_->sizeToContent();
            treeViewer_->redraw();
        }
    }
    RowPosition position;
    position.entry = entry;
    if (treeViewer_->locateRow(position)) {
        if (treeViewer_->isInWindow())
            treeViewer_->scrollRowIntoView(position.index);
        treeViewer_->selectRow(position, false);
    }
}

void GFolderViewer::openCurrent()
{
    if (!current_ || !informer_)
        return;
    // An editor gets the first chance, and a folder is opened only if no cell accepted. With an
    // editor already open, the cell is not tried again.
    if (!editControl_ && !(informer_->getOptions() & GTreeInformer::kNoCellEditing)) {
        const int32_t shownIndex = std::max(0, shownIndexOfEdited());
        const int32_t row = getCurrentIndex();
        if (tryCell(row, shownIndex, 0))
            return;
    }
    if (current_->hasFlag(GTreeEntry::kFolder))
        openFolder(current_);
}

// Never negative: a column that is hidden or not set maps to the first shown one.
int32_t GFolderViewer::shownIndexOfEdited() const
{
    if (!columns_)
        return 0;
    const int32_t index = columns_->getShownIndex(editedColumn_);
    return index < 0 ? 0 : index;
}

// Without columns the cell spans the width of the view. False means that there is no shown column
// at that index, and cell is then unchanged.
bool GFolderViewer::cellRect(int32_t shownIndex, int32_t top, URect& cell) const
{
    int32_t left = 0;
    int32_t right = getWidth();
    if (columns_ && !columns_->getColumnExtentAt(shownIndex, left, right))
        return false;
    cell = URect(left, top, right, top + kRowHeight);
    return true;
}

// Tries to open an editor on one cell: the informer is asked first, then renaming is tried for the
// title column. shownIndex counts the shown columns, while editedColumn_ holds the column's
// number, hence the conversion. clickKind is 0 for a single click or openCurrent, 1 for a double
// click and 2 for a move by keyboard.
bool GFolderViewer::tryCell(int32_t row, int32_t shownIndex, int32_t clickKind)
{
    RowPosition position;
    position.index = row;
    if (!locateRow(position) || !informer_)
        return false;
    const int32_t column = columns_ ? columns_->getShownColumnNumber(shownIndex) : informer_->getTitleColumn();
    URect cell;
    if (!cellRect(shownIndex, getRowTop(row), cell))
        return false;
    // Set before the informer is called, since it receives this viewer and may open the editor
    // from within the call. The values remain after a failure, which is why moveEditor restores
    // the column itself.
    editedEntry_ = position.entry;
    editedColumn_ = column;
    editMode_ = kEditCell;
    if (!(informer_->getOptions() & GTreeInformer::kNoCellEditing)) {
        URect offered = cell;
        if (column == informer_->getTitleColumn()) {
            const int32_t icon = getIconWidth(position.entry);
            if (icon > 0)
                offered.left += icon + 5;
        }
        if (informer_->onCellClick(position.entry, offered, column, this, clickKind))
            return true;
    }
    if (column == informer_->getTitleColumn() && isRenameAllowed()) {
        URect rect;
        getRowRect(position, rect);
        if (column == 0)
            rect.left = std::max(rect.left, cell.left + kTitleInset);
        if (beginRename(position.entry, rect))
            return true;
    }
    return false;
}

// --- Editor navigation --------------------------------------------------------------------

void GFolderViewer::moveEditor(int32_t direction)
{
    // Walks from the current cell in the given direction until some cell opens an editor, wrapping
    // at the edges. With three columns, kForward from row 4, column 2 goes to row 5, column 0, and
    // from the last row back to row 0.
    if (!current_)
        return;
    RowPosition start;
    start.entry = current_;
    if (!locateRow(start))
        return;
    const int32_t rows = getRowCount();
    const int32_t columns = columns_ ? std::max(1, columns_->countShownColumns()) : 1;
    const int32_t savedColumn = editedColumn_;
    int32_t row = start.index;
    int32_t column = shownIndexOfEdited();
    // One full round of the cells at most: a grid where no cell opens an editor ends.
    for (int32_t steps = 0; steps < rows * columns; ++steps) {
        const int32_t oldRow = row;
        const int32_t oldColumn = column;
        switch (direction) {
        case kBackward:
            if (--column < 0) {
                column = columns - 1;
                row = row == 0 ? rows - 1 : row - 1;
            }
            break;
        case kForward:
            if (++column >= columns) {
                column = 0;
                row = row + 1 >= rows ? 0 : row + 1;
            }
            break;
        case kUp:
            row = row == 0 ? rows - 1 : row - 1;
            break;
        case kDown:
            row = row + 1 >= rows ? 0 : row + 1;
            break;
        default:
            break;
        }
        // The step led back to the same cell, as kUp does in a list of one row, so there is
        // nowhere else to look.
        if (row == oldRow && column == oldColumn) {
            editedColumn_ = savedColumn;
            return;
        }
        // The selection goes along with the editor. addRow also makes the new row current, so that
        // the next key starts from there.
        if (row != oldRow) {
            RowPosition position;
            position.index = row;
            if (locateRow(position)) {
                if (isInWindow())
                    scrollRowIntoView(row);
                URect rect;
                getRowRect(position, rect);
                addRow(position, rect, true);
            }
        }
        URect cell;
        if (!cellRect(column, getRowTop(row), cell))
            return;
        if (isInWindow() && !scrollRectIntoView(cell) && cell.getWidth() <= 0)
            return;
        if (tryCell(row, column, 2))
            return;
    }
    editedColumn_ = savedColumn;
}

// Moves the focused cell sideways while no editor is open. Passing the last column goes to the
// first one of the next row, and passing the first goes to the last one of the row above.
void GFolderViewer::stepHorizontally(bool left)
{
    if (!columns_ || !current_ || editControl_)
        return;
    const int32_t count = columns_->countShownColumns();
    if (count <= 0)
        return;
    int32_t index = shownIndexOfEdited();
    const int32_t before = editedColumn_;
    if (left) {
        if (--index < 0) {
            index = count - 1;
            // Set before the row moves, so that the new row is painted with its frame in the right
            // column.
            editedColumn_ = columns_->getShownColumnNumber(index);
            GTreeViewerBase::onKeyDown(UKeyCode(0, UKeyCode::kUp, 0));
        }
    } else if (++index >= count) {
        index = 0;
        editedColumn_ = columns_->getShownColumnNumber(index);
        GTreeViewerBase::onKeyDown(UKeyCode(0, UKeyCode::kDown, 0));
    }
    editedColumn_ = columns_->getShownColumnNumber(index);
    // With a single column the number stays the same, and the key handling of the base class has
    // already dealt with the move to another row.
    if (editedColumn_ != before) {
        drawEntry(nullptr, current_, true, false);
        URect cell;
        if (isInWindow() && cellRect(index, getRowTop(std::max(0, getCurrentIndex())), cell))
            scrollRectIntoView(cell);
    }
}

bool GFolderViewer::onKeyDown(const UKeyCode& key)
{
    const int32_t v = key.virtualKey;
    if (editControl_ && (v == UKeyCode::kTab || v == UKeyCode::kUp || v == UKeyCode::kDown ||
                         v == UKeyCode::kPageUp || v == UKeyCode::kPageDown)) {
        int32_t direction = kForward;
        if (v == UKeyCode::kTab)
            direction = (key.modifiers & UKeyCode::kShift) ? kBackward : kForward;
        else if (v == UKeyCode::kUp)
            direction = kUp;
        else if (v == UKeyCode::kDown)
            direction = kDown;
        else
            direction = v == UKeyCode::kPageUp ? kPageUp : kPageDown;
        // The flag stays raised from the closing of the old editor until the new one has been
        // tried, so code running in between can tell a move from a plain close.
        setTreeFlags(getTreeFlags() | kMovingEditor);
        setEditControl(nullptr);
        // Changes put off so far are delivered first, so that moveEditor counts and locates rows
        // in their present state.
        FDependencies::getTable().flushDeferred(nullptr);
        moveEditor(direction);
        setTreeFlags(getTreeFlags() & ~kMovingEditor);
        return true;
    }
    // Without an editor Tab is reported as not handled, which leaves it to the caller.
    if (!editControl_ && v == UKeyCode::kTab)
        return false;
    return GTreeViewerBase::onKeyDown(key);
}

bool GFolderViewer::handleMessage(FMessage* message)
{
    if (message && message->isID(kActionPerform)) {
        CmObject* object = message->getObject("Action");
        if (object && object->isA("GAction")) {
            auto* action = static_cast<GAction*>(object);
            if (std::strcmp(action->getCategory().text(), "Edit") == 0 &&
                std::strcmp(action->getName().text(), "Select All") == 0) {
                selectAll(true);
                setMessageAnswer(message, 1);
                return true;
            }
        }
    }
    // The query for Select All goes straight to GViewer, past the handling in GTreeViewerBase;
    // other queries take the usual way.
    if (message && message->isID(kActionQuery)) {
        CmObject* object = message->getObject("Action");
        if (object && object->isA("GAction") && std::strcmp(static_cast<GAction*>(object)->getName().text(), "Select All") == 0 &&
            std::strcmp(static_cast<GAction*>(object)->getCategory().text(), "Edit") == 0)
            return GViewer::handleMessage(message);
    }
    return GTreeViewerBase::handleMessage(message);
}

// --- The mouse ----------------------------------------------------------------------------

bool GFolderViewer::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    return click(where, pressModifiers(), controller && controller->isDoubleClick());
}

// Decides what a press means, in a fixed order: an open editor, a modified click, a pending edit,
// a drag, selection, dialog confirmation, cell editing, renaming, and last the opening of a
// folder. Each step that takes the click ends the method.
bool GFolderViewer::click(const UPoint& where, uint8_t mods, bool doubleClick)
{
    if (editControl_) {
        // The editor expects its own coordinates: with its frame at 50, 40, a click at 60, 45
        // arrives there as 10, 5. A click outside closes it and then goes on as usual.
        if (editControl_->getFrame().pointInside(where))
            return editControl_->onMouseDown(UPoint(where.x - editControl_->getFrame().left, where.y - editControl_->getFrame().top));
        setEditControl(nullptr);
    }
    RowPosition position;
    position.index = getRowAt(where.y);
    const bool onRow = where.y >= 0 && locateRow(position);
    if (mods & (UKeyCode::kShift | UKeyCode::kCommand)) {
        trackSelection(where, mods);
        return true;
    }
    GTreeSelection* selection = getTreeViewerSelection();
    // pendingEditRow_ is the row whose cell last accepted a click. If the one selected row is now
    // a different one, say 5 instead of 3, this click is used up without effect; the mark is
    // cleared either way, so the next click acts normally.
    if (selection->getEntries().getCount() == 1 && pendingEditRow_ >= 0) {
        RowPosition selected;
        selected.entry = selection->getFirstEntry();
        const bool known = locateRow(selected);
        const int32_t pending = pendingEditRow_;
        pendingEditRow_ = -1;
        if (known && selected.index != pending)
            return true;
    }
    if (!onRow)
        return true; // below the last row nothing changes
    GTreeEntry* entry = position.entry;
    URect rect;
    getRowRect(position, rect);
    // The part of the title that starts a drag. Where renaming is allowed it shrinks to the icon,
    // which leaves the text free for starting a rename. With kWholeRow any point of the row
    // counts.
    URect sensitive = rect;
    if (isRenameAllowed())
        sensitive.right = sensitive.left + getIconWidth(entry);
    const bool inSensitive = sensitive.pointInside(where) || hasTreeFlag(kWholeRow);
    // Must be read before addRow or trackSelection changes the selection, since mayOpen below
    // depends on the state before the click.
    const bool wasSelected = isSelected(entry);
    if (entry->hasFlag(GTreeEntry::kEditable) && isDragAllowed() && inSensitive && !doubleClick) {
        // Selected first, so that a drag carries the entry under the mouse and not the previous
        // selection.
        if (!wasSelected)
            addRow(position, rect, true);
        UController* controller = UController::getController();
        if (controller && controller->waitForDrag())
            startDrag();
        return true;
    }
    if (trackSelection(where, mods))
        return true; // the mouse moved to another row
    if (hasTreeFlag(kDialogMode) && doubleClick) {
        confirmWindow();
        return true;
    }
    if (!(informer_->getOptions() & GTreeInformer::kNoCellEditing)) {
        int32_t shownIndex = columns_ ? columns_->getColumnAtPosition(where.x) : 0;
        int32_t column = columns_ && shownIndex >= 0 ? columns_->getShownColumnNumber(shownIndex) : informer_->getTitleColumn();
        // A click beyond the columns counts as one on the title column, whose shown index is
        // looked up here.
        if (shownIndex < 0)
            shownIndex = columns_ ? std::max(0, columns_->getShownIndex(column)) : 0;
        // In whole-row mode the first click only selects; a cell opens on a click on a row that
        // was already selected, or on a double click.
        const bool mayOpen = !hasTreeFlag(kWholeRow) || wasSelected;
        const bool titleColumn = column == informer_->getTitleColumn();
        const bool isDouble = doubleClick && ((titleColumn && inSensitive) || hasTreeFlag(kWholeRow));
        if (entry->getDataObject() && (mayOpen || isDouble)) {
            editedEntry_ = entry;
            editedColumn_ = column;
            editMode_ = kEditCell;
            URect cell;
            cellRect(shownIndex, rect.top, cell);
            if (titleColumn) {
                const int32_t icon = getIconWidth(entry);
                if (icon > 0)
                    cell.left += icon + 5;
            }
            if (informer_->onCellClick(entry, cell, column, this, isDouble ? 1 : 0)) {
                pendingEditRow_ = position.index;
                return true;
            }
        }
        if (isRenameAllowed() && !inSensitive && mayOpen && !doubleClick && titleColumn) {
            int32_t left = 0;
            int32_t right = 0;
            // The hit area is stretched to the right edge of the title column for the test, while
            // beginRename still gets the row's own rectangle.
            URect title = rect;
            if (titleColumnExtent(left, right))
                title.right = right;
            if (title.pointInside(where)) {
                beginRename(entry, rect);
                return true;
            }
        }
    }
    // Reached only if no cell took the double click and no dialog was confirmed by it.
    if (doubleClick && entry->hasFlag(GTreeEntry::kFolder))
        openFolder(entry);
    return true;
}

// Scrolls by about a page to bring a row into view, and returns true only if the position changed.
// The scroll view is looked for as parent or grandparent; without one the ordinary scrolling is
// used.
bool GFolderViewer::scrollRowToPage(int32_t row)
{
    const int32_t top = getRowTop(row);
    const URect rowRect(0, top, std::max(getWidth(), int32_t(1)), top + kRowHeight);
    UScrollView* scroll = nullptr;
    if (UView* parent = getParent()) {
        if (parent->isA("UScrollView"))
            scroll = static_cast<UScrollView*>(parent);
        else if (UView* grand = parent->getParent(); grand && grand->isA("UScrollView"))
            scroll = static_cast<UScrollView*>(grand);
    }
    if (!scroll)
        return getParent() && scrollRectIntoView(rowRect);
    URect visible;
    if (!getVisibleRect(visible))
        return false;
    if (top >= visible.top && top + kRowHeight <= visible.bottom)
        return false;
    // A page at a time: a row above ends the page, a row below starts it.
    const bool above = top < visible.top || kRowHeight > visible.getHeight();
    // Say rows are 18 high and the unit is 16. With 100 to 300 visible, a row at 400 gives delta
    // 300, so 18 units or 288, and the row lies just below the new top at 388. With 600 to 800
    // visible, a row at 500 gives -282, so -17 units, and 328 to 528 shows it near the bottom.
    const int32_t delta = (above ? top + kRowHeight - visible.getHeight() : top) - visible.top;
    // Whole units toward the row, so that it does not pass out of sight.
    const int32_t units = delta / std::max(scroll->getVScrollUnit(), int32_t(1));
    const int32_t before = scroll->getVScrollPosition();
    scroll->setVScrollPosition(before + units);
    // Compared after the call because units can be 0, for a delta of 10 with a unit of 16, or the
    // scroll view may already be at its end.
    if (scroll->getVScrollPosition() == before)
        return false;
    if (!isUpdateDeferred())
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
    return true;
}

void registerFolderViewerClass()
{
    registerClass<GFolderViewer>(GTreeViewerBase::classRecord(), &createDefaultInstance<GFolderViewer>);
}

} // namespace lumetra
