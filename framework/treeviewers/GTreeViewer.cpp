/*
 * Shows a GTree as rows of 16 pixels and turns mouse, keys and model notices into selection,
 * expansion and repainting. GTreeViewer stores no rows: newRowIterator walks the tree anew, and
 * locateRow, the row count and the content size build on it. Input ends in addRow and removeRow,
 * which change the selection and, for folders, the open entry; viewerUpdate takes the notices of
 * the selection, entries, tree and columns. current_ and openEntry_ hold no reference, so they
 * must be cleared when their entries go. After a change of rows sizeToContent runs before
 * scrolling.
 */
#include "framework/treeviewers/GTreeViewer.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "platform/dialogs/BusyCursor.h"
#include "ui/draw/URubberBand.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// Holds a reference on the entry it remembers, so that it cannot dangle.
void remember(GTreeEntry*& slot, GTreeEntry* entry)
{
    // The new entry is retained before the old one is released, so that remembering the entry
    // already held cannot free it in between.
    if (entry)
        entry->retain();
    if (slot)
        slot->release();
    slot = entry;
}

bool isBelow(const GTreeEntry* entry, const GTreeEntry* ancestor)
{
    for (const GTreeEntry* e = entry ? entry->getParent() : nullptr; e; e = e->getParent())
        if (e == ancestor)
            return true;
    return false;
}

uint8_t currentModifiers()
{
    UController* controller = UController::getController();
    return controller ? uint8_t(controller->getModifiers()) : 0;
}

// Defers the window's updates for a batch and repaints once when it was not deferred.
class DeferredUpdates {
public:
    explicit DeferredUpdates(UView* view) : window_(view->getWindow())
    {
        if (window_) {
            was_ = window_->isUpdateDeferred();
            window_->setUpdateDeferred(true);
        }
    }
    // The earlier state comes back first, so that a nested batch leaves the painting to the
    // outermost one; a window that was not deferred repaints here.
    ~DeferredUpdates()
    {
        if (!window_)
            return;
        window_->setUpdateDeferred(was_);
        if (!was_)
            window_->handleUpdateEvent();
    }
    DeferredUpdates(const DeferredUpdates&) = delete;
    DeferredUpdates& operator=(const DeferredUpdates&) = delete;

private:
    UWindow* window_;
    bool was_ = false;
};

} // namespace

// --- GTreeViewerBase -----------------------------------------------------------------------

GTreeViewerBase::GTreeViewerBase(const URect& frame, GTreeInformer* informer) : GViewer(frame, nullptr), informer_(informer)
{
    // The viewer becomes a view of the informer and a dependent of its tree, which is how tree
    // changes reach viewerUpdate. The destructor has to undo both.
    if (informer_) {
        informer_->retain();
        informer_->addView(this);
        if (GTree* tree = informer_->getTree())
            tree->addDependent(this);
    }
    setWantsFocus(true);
    // While this constructor runs, the call resolves to the createSelection of GTreeViewerBase, so
    // an override in a derived class has no effect here.
    setSelection(createSelection());
    auto* columns = new UColumnList();
    // The informer is asked to fill a fresh list. When it does, the viewer keeps the list with the
    // reference it was created with, so there is no retain here as in setColumnList.
    if (informer_ && informer_->getColumns(nullptr, columns, false)) {
        columns_ = columns;
        columns_->addDependent(this);
    } else {
        columns->release();
    }
}

GTreeViewerBase::~GTreeViewerBase()
{
    // Messages still queued for the viewer would reach an object being destroyed: they
    // are cancelled, not delivered, and so are queued selection changes.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // An open editor is committed and goes with the viewer.
    setEditControl(nullptr);
    if (GSelection* selection = getTreeSelection()) {
        selection->setNotifying(false);
        FDependencies::getTable().cancelDeferred(selection);
    }
    FDependencies::getTable().cancelDeferred(this);
    // The tree is reached through the informer, so the viewer leaves the tree's dependents while
    // it still holds its reference on the informer.
    if (informer_) {
        if (GTree* tree = informer_->getTree())
            tree->removeDependent(this);
        informer_->removeView(this);
        informer_->release();
    }
    if (columns_) {
        columns_->removeDependent(this);
        columns_->release();
    }
    if (keySelector_)
        keySelector_->release();
}

GTree* GTreeViewerBase::getTree() const { return informer_ ? informer_->getTree() : nullptr; }

GTreeSelection* GTreeViewerBase::getTreeViewerSelection()
{
    GSelection* selection = getSelection();
    return selection && selection->isA("GTreeSelection") ? static_cast<GTreeSelection*>(selection) : nullptr;
}

GSelection* GTreeViewerBase::getTreeSelection() { return getSelection(); }

GSelection* GTreeViewerBase::createSelection() { return new GTreeSelection(this); }

bool GTreeViewerBase::isSelected(const GTreeEntry* entry)
{
    GTreeSelection* selection = getTreeViewerSelection();
    return selection && selection->containsEntry(entry);
}

// Finds a row by a walk from the top: by entry when position.entry is set, else by index. On
// success index, entry and depth are filled in together; on failure position stays as it came, so
// callers must check the answer before they use the depth. The cost grows with the rows above the
// one sought.
bool GTreeViewerBase::locateRow(RowPosition& position)
{
    GTreeIterator* it = newRowIterator();
    if (!it)
        return false;
    bool found = false;
    for (int32_t index = 0; !it->isDone(); ++index) {
        GTreeEntry* entry = it->current();
        if (position.entry ? entry == position.entry : index == position.index) {
            position.index = index;
            position.entry = entry;
            position.depth = it->getDepth();
            found = true;
            break;
        }
        it->next();
    }
    delete it;
    return found;
}

int32_t GTreeViewerBase::getCurrentIndex()
{
    if (!current_)
        return -1;
    const int32_t rows = getRowCount();
    if (rows <= 0)
        return -1;
    RowPosition position;
    position.entry = current_;
    // A current entry that is not among the rows, for instance inside a collapsed branch, counts
    // as the last row: with 10 rows the answer is 9.
    return locateRow(position) ? position.index : rows - 1;
}

void GTreeViewerBase::selectIndex(int32_t index)
{
    RowPosition position;
    position.index = index;
    if (locateRow(position))
        selectRow(position, true);
}

bool GTreeViewerBase::getTitleAt(int32_t index, CmStr& title)
{
    RowPosition position;
    position.index = index;
    GTree* tree = getTree();
    return tree && locateRow(position) && tree->getEntryName(position.entry, title);
}

void GTreeViewerBase::drawEntry(UDrawDevice*, GTreeEntry* entry, bool, bool)
{
    RowPosition position;
    position.entry = entry;
    if (locateRow(position))
        redrawRow(position, true, false);
}

void GTreeViewerBase::selectAll(bool select)
{
    GSelection* selection = getSelection();
    // Quiet adds skip the duplicate test; emptying the selection first and adding the rows of one
    // walk keeps entries from being listed twice. current_ stays where it was.
    selection->setNotifying(false);
    selection->removeAll();
    if (select) {
        GTreeIterator* it = newRowIterator();
        while (it && !it->isDone())
            selection->add(it->next());
        delete it;
    }
    selection->setNotifying(true);
    redraw();
}

void GTreeViewerBase::selectRow(RowPosition& position, bool scroll)
{
    if (scroll && isInWindow())
        scrollRowIntoView(position.index);
    URect rect;
    getRowRect(position, rect);
    addRow(position, rect, true);
}

void GTreeViewerBase::stepHorizontally(bool) {}

void GTreeViewerBase::selectEntry(GTreeEntry* entry, bool redrawIt, bool scroll)
{
    // With an entry, redrawIt is not looked at, and an entry without a row changes nothing. With
    // null just the current entry is dropped, and the selection stays.
    if (entry) {
        RowPosition position;
        position.entry = entry;
        if (locateRow(position))
            selectRow(position, scroll);
        return;
    }
    GTreeEntry* old = current_;
    current_ = nullptr;
    if (redrawIt && old) {
        RowPosition position;
        position.entry = old;
        if (locateRow(position))
            redrawRow(position, true, false);
    }
}

void GTreeViewerBase::sizeToContent()
{
    URect content;
    if (!getContentSize(content))
        return;
    int32_t width = content.getWidth();
    int32_t height = content.getHeight();
    // With two or more columns the class named GTreeViewer itself takes its size from the column
    // list, after widening column 0 to hold the widest row: content 120 wide asks for at least
    // 126. The height is 16 per row plus 12, so 10 rows give 172. Other viewer classes keep what
    // getContentSize said.
    if (columns_ && columns_->countColumns() >= 2 && std::strcmp(getClassName(), "GTreeViewer") == 0) {
        if (UColumn* first = columns_->findColumn(0)) {
            if (first->getMinWidth() < width + 6)
                columns_->setMinWidth(0, width + 6);
            if (first->getWidth() < width + 6)
                columns_->setColumnWidth(0, width + 6);
        }
        width = columns_->getTotalWidth();
        height = 16 * getRowCount() + 12;
    }
    // The viewer covers at least its parent, so that presses and painting below the last row still
    // land in it: 172 high in a parent of 300 becomes 300.
    if (UView* parent = getParent()) {
        width = std::max(width, parent->getWidth());
        height = std::max(height, parent->getHeight());
    }
    const URect& frame = getFrame();
    const URect sized(frame.left, frame.top, frame.left + width, frame.top + height);
    // Through the parent: a scroll view's ranges follow the new size.
    if (UView* parent = getParent())
        parent->setChildFrame(this, sized, false);
    else
        setFrame(sized, false);
}

bool GTreeViewerBase::setColumnList(UColumnList* columns)
{
    // The list already in use is refused, so the release below cannot free the list about to be
    // retained. Null leaves the viewer without columns.
    if (columns == columns_)
        return false;
    if (columns_) {
        columns_->removeDependent(this);
        columns_->release();
    }
    columns_ = columns;
    if (columns_) {
        columns_->retain();
        columns_->addDependent(this);
    }
    if (isInWindow()) {
        sizeToContent();
        redraw();
    }
    return true;
}

void GTreeViewerBase::scrollRowIntoView(int32_t index)
{
    if (index < 0)
        return;
    const int32_t top = getRowTop(index);
    URect visible;
    getVisibleRect(visible);
    // One pixel wide at the visible left edge, so that the view scrolls vertically and keeps its
    // horizontal position.
    scrollRectIntoView(URect(visible.left, top, visible.left + 1, top + 16));
}

void GTreeViewerBase::setTypeAhead(bool on)
{
    treeFlags_ = on ? (treeFlags_ | kTypeAhead) : (treeFlags_ & ~kTypeAhead);
    if (on && !keySelector_)
        keySelector_ = new UKeySelector(this);
    if (!on && keySelector_) {
        keySelector_->release();
        keySelector_ = nullptr;
    }
    enableIdle(on);
}

const char* GTreeViewerBase::getItemText(int32_t index)
{
    GTree* tree = getTree();
    // Answers from the snapshot onKeyDown takes around a typed key; outside that moment typedRows_
    // is empty and the answer is null. The text lives in typedTitle_ and holds until the next
    // call.
    if (index < 0 || index >= int32_t(typedRows_.size()) || !tree || !tree->getEntryName(typedRows_[index], typedTitle_))
        return nullptr;
    return typedTitle_.text();
}

int32_t GTreeViewerBase::getItemCount() { return int32_t(typedRows_.size()); }

bool GTreeViewerBase::onIdle()
{
    if (keySelector_)
        keySelector_->idle();
    return GViewer::onIdle();
}

void GTreeViewerBase::selectEntries(CmContainer& entries, bool scroll)
{
    // One entry goes through selectRow and is not selected when it has no row. Several are listed
    // even when their rows are hidden, and the first becomes current.
    if (entries.getCount() == 1) {
        selectEntry(static_cast<GTreeEntry*>(entries.at(0)), false, scroll);
        return;
    }
    GSelection* selection = getSelection();
    selection->setNotifying(false);
    selection->removeAll();
    current_ = entries.isEmpty() ? nullptr : static_cast<GTreeEntry*>(entries.at(0));
    URect area;
    bool any = false;
    CmIterator* it = entries.newIterator();
    while (CmObject* element = it->next()) {
        auto* entry = static_cast<GTreeEntry*>(element);
        selection->add(entry);
        RowPosition position;
        position.entry = entry;
        // area joins the strips of the entries that have rows: tops 54 and 118 give 54 to 134. Its
        // width is set to the visible one below, so that the view does not scroll sideways.
        if (scroll && locateRow(position)) {
            const int32_t top = getRowTop(position.index);
            const URect row(0, top, 1, top + 16);
            if (any)
                area.join(row);
            else
                area = row;
            any = true;
        }
    }
    delete it;
    selection->setNotifying(true);
    if (any) {
        URect visible;
        getVisibleRect(visible);
        area.left = visible.left;
        area.right = visible.right;
        scrollRectIntoView(area);
    }
    redraw();
}

bool GTreeViewerBase::selectMatching(GTreeEntryPredicate& predicate)
{
    GTree* tree = getTree();
    CmLinkedList found;
    // A search without a hit returns before expansion or selection is touched.
    if (!tree || !tree->collectMatching(predicate, found) || found.isEmpty())
        return false;
    // The tree is collapsed and then the ancestors of the hits are expanded, so that the rows show
    // the hits and the way to them. Hits may share ancestors; the flag test below saves expanding
    // those twice.
    tree->setAllExpanded(false);
    GSelection* selection = getSelection();
    selection->setNotifying(false);
    selection->removeAll();
    CmIterator* it = found.newIterator();
    while (CmObject* element = it->next()) {
        auto* entry = static_cast<GTreeEntry*>(element);
        selection->add(entry);
        for (GTreeEntry* up = entry->getParent(); up; up = up->getParent())
            if (!up->hasFlag(GTreeEntry::kExpanded))
                tree->setExpanded(up, true);
    }
    delete it;
    selection->setNotifying(true);
    // The new rows are measured before the scroll, because the view must already have its new
    // height for the row to be reachable.
    sizeToContent();
    current_ = static_cast<GTreeEntry*>(found.at(0));
    redraw();
    scrollRowIntoView(getCurrentIndex());
    return true;
}

void GTreeViewerBase::redrawCurrent()
{
    RowPosition position;
    position.entry = current_;
    if (current_ && locateRow(position))
        redrawRow(position, true, false);
}

void GTreeViewerBase::onFocusGained()
{
    GViewer::onFocusGained();
    if (!hasTreeFlag(kMovingEditor))
        redrawCurrent();
}

void GTreeViewerBase::onFocusLost()
{
    GViewer::onFocusLost();
    if (hasTreeFlag(kMovingEditor))
        return;
    // Drawn with the current entry hidden, so that the focus frame goes.
    GTreeEntry* current = current_;
    RowPosition position;
    position.entry = current;
    if (!current || !locateRow(position))
        return;
    current_ = nullptr;
    // The last argument is false so that the row is painted at once, before current_ comes back,
    // unless updates are deferred.
    redrawRow(position, true, false);
    current_ = current;
}

void GTreeViewerBase::onAttached(UView* parent)
{
    GViewer::onAttached(parent);
    if (isInWindow())
        sizeToContent();
}

bool GTreeViewerBase::onMouseMove(const UPoint& where)
{
    GViewer::onMouseMove(where);
    return true;
}

bool GTreeViewerBase::onMouseEnter(const UPoint& where)
{
    GViewer::onMouseEnter(where);
    return true;
}

bool GTreeViewerBase::onMouseLeave(const UPoint& where)
{
    GViewer::onMouseLeave(where);
    return true;
}

void GTreeViewerBase::confirmWindow()
{
    UWindow* window = getWindow();
    if (!window)
        return;
    auto* value = new UValue();
    value->setTag(1);
    value->setValue(1);
    window->update(value, 1);
    value->release();
}

bool GTreeViewerBase::handleVerticalKey(const UKeyCode& key)
{
    const uint8_t mods = key.modifiers;
    const bool shift = mods & UKeyCode::kShift;
    // A modifier is refused unless Shift is among them and kMultiple is set; the key then counts
    // as not handled.
    if (mods && !(shift && hasTreeFlag(kMultiple)))
        return false;
    if (!current_) {
        selectIndex(0);
        return true;
    }
    const int32_t v = key.virtualKey;
    const bool paged = v == UKeyCode::kPageUp || v == UKeyCode::kPageDown;
    URect visible;
    getVisibleRect(visible);
    // A page is the number of whole rows in the visible height, at least one: 200 pixels give 12.
    // From row 5 of 20, page down goes to min(19, 17) = 17 and page up to max(0, -7) = 0.
    const int32_t page = paged ? std::max(1, visible.getHeight() / 16) : 1;
    const int32_t last = getRowCount() - 1;
    if (!shift) {
        const int32_t at = getCurrentIndex();
        const bool down = v == UKeyCode::kDown || v == UKeyCode::kPageDown;
        int32_t to = down ? std::min(last, at + page) : std::max(0, at - page);
        if (to == at)
            return true;
        selectIndex(to);
        return true;
    }
    // With Shift the first selected entry is the anchor and the last one added the lead. Page keys
    // just bring the lead into view and leave the selection alone.
    GTreeSelection* selection = getTreeViewerSelection();
    if (!selection || selection->isEmpty())
        return true;
    RowPosition anchor;
    anchor.entry = selection->getFirstEntry();
    RowPosition lead;
    lead.entry = selection->getLastEntry();
    if (!locateRow(anchor) || !locateRow(lead))
        return true;
    if (paged) {
        scrollRowIntoView(lead.index);
        return true;
    }
    RowPosition changed;
    URect rect;
    if (v == UKeyCode::kUp) {
        // Toward the anchor the range shrinks, away from it it grows. With anchor 3 and lead 5, Up
        // unselects row 5 and the entry added before it becomes the lead; with the lead at or
        // above the anchor, Up adds the row over the lead. addRow may still replace the selection
        // when that row lies under another parent.
        if (anchor.index < lead.index) {
            changed = lead;
            getRowRect(changed, rect);
            removeRow(changed, rect);
        } else if (lead.index > 0) {
            changed.index = lead.index - 1;
            if (locateRow(changed)) {
                getRowRect(changed, rect);
                addRow(changed, rect, false);
            }
        }
    } else {
        // The mirror of Up: with anchor 5 and lead 3, Down unselects row 3; with the lead at or
        // below the anchor it adds the next row, stopping at the last.
        if (anchor.index <= lead.index) {
            if (lead.index < last) {
                changed.index = lead.index + 1;
                if (locateRow(changed)) {
                    getRowRect(changed, rect);
                    addRow(changed, rect, false);
                }
            }
        } else {
            changed = lead;
            getRowRect(changed, rect);
            removeRow(changed, rect);
        }
    }
    if (changed.index >= 0)
        scrollRowIntoView(changed.index);
    return true;
}

bool GTreeViewerBase::onKeyDown(const UKeyCode& key)
{
    const int32_t v = key.virtualKey;
    const uint8_t mods = key.modifiers;
    // Typed characters are offered to the type-ahead selector before keys get their own meaning,
    // so a key it takes goes no further. The snapshot holds no references and is emptied as soon
    // as the selector returns.
    if (keySelector_ && key.character != 0) {
        // A snapshot of the rows for the selector's walk over the titles.
        typedRows_.clear();
        GTreeIterator* it = newRowIterator();
        while (it && !it->isDone())
            typedRows_.push_back(it->next());
        delete it;
        const bool selected = keySelector_->handleKey(key);
        typedRows_.clear();
        if (selected)
            return true;
    }
    if (key.character == 0 && (v == UKeyCode::kShiftKey || v == UKeyCode::kCommandKey || v == UKeyCode::kOptionKey))
        return GViewer::onKeyDown(key);
    if ((v == UKeyCode::kLeft || v == UKeyCode::kRight) && !mods) {
        if (current_)
            stepHorizontally(v == UKeyCode::kLeft);
        else
            selectIndex(0);
        return true;
    }
    if ((v == UKeyCode::kHome || v == UKeyCode::kEnd) && !mods) {
        const int32_t index = v == UKeyCode::kHome ? 0 : getRowCount() - 1;
        if (index >= 0 && getCurrentIndex() != index)
            selectIndex(index);
        return true;
    }
    if (v == UKeyCode::kReturn) {
        // In a dialog the key counts as not handled after the window was told; elsewhere it opens
        // the current entry and counts as handled while there is one.
        if (hasTreeFlag(kDialogMode)) {
            confirmWindow();
            return false;
        }
        if (current_)
            openCurrent();
        return current_ != nullptr;
    }
    if (v == UKeyCode::kEscape) {
        UWindow* window = getWindow();
        if (window && window->isA("UPopupWindow")) {
            window->close();
            return true;
        }
        return false;
    }
    if (v == UKeyCode::kUp || v == UKeyCode::kDown || v == UKeyCode::kPageUp || v == UKeyCode::kPageDown)
        return handleVerticalKey(key);
    return GViewer::onKeyDown(key);
}

// --- GTreeViewer ---------------------------------------------------------------------------

GTreeViewer::GTreeViewer(const URect& frame, GTreeInformer* informer, int32_t flags) : GTreeViewerBase(frame, informer)
{
    // The exclusive or inverts two bits: a caller that passes kShowAll or kShowRoot switches it
    // off, and flags 0 set both.
    setTreeFlags(flags ^ (kShowAll | kShowRoot));
    if (hasTreeFlag(kTypeAhead))
        setTypeAhead(true);
    GTree* tree = getTree();
    if (!tree)
        return;
    // Without expand boxes there is nothing to click open, so the tree starts fully expanded;
    // otherwise the root alone is opened, so that its children are rows.
    if (hasTreeFlag(kNoBoxes))
        tree->setAllExpanded(true);
    else
        tree->setExpanded(tree->getRoot(), true);
}

GTreeViewer::~GTreeViewer() { remember(remembered_, nullptr); }

// draw and newRowIterator walk with this same filter, so painted rows and located rows agree.
// Without kShowAll just folders are rows.
int32_t GTreeViewer::rowFilter() const
{
    return GTreeIterator::kDescend | GTreeIterator::kExpandedOnly | GTreeIterator::kVisibleOnly |
           (hasTreeFlag(kShowAll) ? 0x1 : GTreeIterator::kFoldersOnly);
}

// The caller deletes the iterator, and gets null without a tree. A hidden root is stepped over,
// which makes its first child row 0, while depths still count from the root: that child has depth
// 1.
GTreeIterator* GTreeViewer::newRowIterator()
{
    GTree* tree = getTree();
    if (!tree)
        return nullptr;
    auto* it = new GTreeIterator(tree, rowFilter());
    if (!hasTreeFlag(kShowRoot) && it->current() == tree->getRoot())
        it->next();
    return it;
}

int32_t GTreeViewer::getRowCount()
{
    GTreeIterator* it = newRowIterator();
    int32_t rows = 0;
    while (it && it->next())
        ++rows;
    delete it;
    return rows;
}

URect GTreeViewer::expandBoxRect(int32_t depth, int32_t top)
{
    return URect(kIndent * depth - 13, top + 3, kIndent * depth - 4, top + 12);
}

GTreeEntry* GTreeViewer::getDropTarget() { return informer_ ? informer_->getDropTarget() : nullptr; }

int32_t GTreeViewer::selectParent()
{
    // 0 means there was no current entry. A root, or a parent without a row because the root is
    // hidden, still answers 1 and leaves the selection unchanged.
    if (!current_)
        return 0;
    GTreeEntry* parent = current_->getParent();
    if (!parent)
        return 1;
    RowPosition position;
    position.entry = parent;
    if (locateRow(position))
        selectRow(position, true);
    return 1;
}

int32_t GTreeViewerBase::getIconWidth(GTreeEntry* entry)
{
    if (hasTreeFlag(kNoIcons))
        return 0;
    // The width must agree with what drawIcon draws, or titles would overlap icons. Without a data
    // object the entry's own icon or a folder picture is drawn, so the cell is kept; an answer of
    // 0 leaves it to the entry's icon or the folder shape, and answers other than 0 and 1 reserve
    // nothing.
    if (!entry->getDataObject())
        return GTreeViewer::kIconWidth;
    CmObject* icon = nullptr;
    const int32_t answer = informer_->getIcon(entry->getDataObject(), false, icon);
    if (answer == 1)
        return GTreeViewer::kIconWidth;
    if (answer == 0) {
        CmObject* own = nullptr;
        if (informer_->getEntryIcon(entry, false, own) || entry->isFolder())
            return GTreeViewer::kIconWidth;
    }
    return 0;
}

bool GTreeViewer::getRowRect(const RowPosition& position, URect& rect)
{
    // The rectangle spans icon and title, not the whole strip. The left edge follows the depth, so
    // position must come from locateRow. The 8 added to the title width matches drawTitle, which
    // measures with the same font.
    const int32_t left = kIndent * position.depth + 6;
    const int32_t top = getRowTop(position.index);
    CmStr title;
    GTree* tree = getTree();
    const bool titled = tree && position.entry && tree->getEntryName(position.entry, title);
    int32_t width = 0;
    if (titled) {
        UDrawPort port(this);
        port.setFont(informer_->getFont());
        width = port.getTextWidth(title.text());
    }
    rect = URect(left, top, left + getIconWidth(position.entry) + width + 8, top + kRowHeight);
    return titled;
}

// Measures the rows in one walk and takes the widest; at 16 pixels a row, 5 rows give a height of
// 80 + 12 = 92.
bool GTreeViewer::getContentSize(URect& rect)
{
    GTreeIterator* it = newRowIterator();
    int32_t rows = 0;
    int32_t width = 0;
    bool openSeen = false;
    GTree* tree = getTree();
    UDrawPort port(this);
    port.setFont(informer_->getFont());
    while (it && !it->isDone()) {
        GTreeEntry* entry = it->current();
        int32_t w = kIndent * it->getDepth() + 6 + getIconWidth(entry);
        CmStr title;
        if (tree->getEntryName(entry, title))
            w += port.getTextWidth(title.text()) + 8;
        width = std::max(width, w);
        openSeen = openSeen || entry == openEntry_;
        ++rows;
        it->next();
    }
    delete it;
    // Measuring has a side effect: an open entry that has no row any more is forgotten, without
    // closing it in the tree and without a notice.
    if (!openSeen)
        openEntry_ = nullptr;
    rect = URect(0, 0, width, kRowHeight * rows + 12);
    return true;
}

bool GTreeViewer::entryHasVisibleChildren(GTreeEntry* entry)
{
    GTree* tree = getTree();
    return tree && tree->hasChildren(entry, !hasTreeFlag(kShowAll));
}

int32_t GTreeViewer::countRowsBelow(GTreeEntry* entry, bool top)
{
    // Counts the rows a vertical line has to pass. At the top call the last child and its branch
    // are left out, since the line ends at that child; in nested calls they count. With children A
    // (open, two rows inside) and B, the top call gives 1 + 2 = 3.
    if (!entry->hasFlag(GTreeEntry::kExpanded) || !entry->hasChildren())
        return 0;
    const bool all = hasTreeFlag(kShowAll);
    // The last child row is left out at the top call: the line ends at its middle.
    GTreeEntry* lastRow = nullptr;
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
        if (all || child->hasFlag(GTreeEntry::kFolder))
            lastRow = child;
    int32_t count = 0;
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
        const bool row = all || child->hasFlag(GTreeEntry::kFolder);
        if (row && !(top && child == lastRow))
            ++count;
        if (child->isFolder() && !(top && child == lastRow))
            count += countRowsBelow(child, false);
    }
    return count;
}

int32_t GTreeViewer::countVisibleDescendants(GTreeEntry* entry)
{
    // -1 marks a count not yet made. The result is kept in the entry and capped at INT16_MAX, so
    // that it cannot wrap to a negative number, as 40000 would.
    if (entry->getRowCache() == -1)
        entry->setRowCache(int16_t(std::min<int32_t>(countRowsBelow(entry, true), INT16_MAX)));
    return entry->getRowCache();
}

void GTreeViewer::drawExpandBox(UDrawDevice* port, const URect& box, bool expanded)
{
    port->setBrush(UBrush(informer_->getColor(GTreeInformer::kColorExpander)));
    port->fillRect(box);
    port->setPen(UPen(informer_->getColor(GTreeInformer::kColorLines)));
    port->frameRect(box);
    port->setPen(UPen(0));
    // In a 9 pixel box the bar runs from 2 to 6 at height 4, and the upright of a collapsed entry
    // from 2 to 6 at column 4, so they cross in the middle.
    port->moveTo(UPoint(box.left + 2, box.top + 4));
    port->lineTo(UPoint(box.right - 3, box.top + 4));
    if (!expanded) {
        port->moveTo(UPoint(box.left + 4, box.top + 2));
        port->lineTo(UPoint(box.left + 4, box.bottom - 3));
    }
}

void GTreeViewerBase::drawIcon(UDrawDevice* port, GTreeEntry* entry, int32_t left, int32_t top)
{
    if (hasTreeFlag(kNoIcons))
        return;
    // An expanded folder looks open just while the informer has one view; with a second view, such
    // as a folder viewer, the kOpen flag alone decides.
    const bool open = entry->hasFlag(GTreeEntry::kOpen) ||
                      (entry->hasFlag(GTreeEntry::kExpanded) && informer_->countViews() == 1);
    CmObject* icon = nullptr;
    int32_t answer = 0;
    if (entry->getDataObject()) {
        answer = informer_->getIcon(entry->getDataObject(), open, icon);
        if (answer != 1 && answer != -1 && !informer_->getEntryIcon(entry, open, icon))
            icon = nullptr;
    } else if (!informer_->getEntryIcon(entry, open, icon)) {
        icon = open ? informer_->getOpenFolderIcon() : informer_->getClosedFolderIcon();
    }
    if (auto* bitmap = dynamic_cast<UBitmap*>(icon)) {
        // Centred in the icon's cell (the width getIconWidth leaves it), its key colour left out.
        constexpr int32_t kCellHeight = 16;
        const UPoint at(left + (GTreeViewer::kIconWidth - bitmap->getWidth()) / 2,
                        top + (kCellHeight - bitmap->getHeight()) / 2);
        port->drawBitmapAt(bitmap, at, UBitmap::kTransparentMode);
        return;
    }
    // The shape below is the last resort, for a folder without an icon. An icon that is no bitmap,
    // an answer of -1 and entries that are no folders draw nothing more.
    if (icon || answer == -1 || !entry->isFolder())
        return;
    const bool folderOpen = entry->hasFlag(GTreeEntry::kOpen);
    const int32_t x0 = left + 3;
    const int32_t y0 = top + 2;
    UPolygon outline;
    outline.moveTo(UPoint(x0, y0 + 12));
    outline.lineTo(UPoint(x0 + 14, y0 + 12));
    outline.lineTo(UPoint(x0 + 14, y0 + 3));
    outline.lineTo(UPoint(x0 + 5, y0 + 3));
    outline.lineTo(UPoint(x0 + 5, y0));
    outline.lineTo(UPoint(x0, y0));
    outline.lineTo(UPoint(x0, y0 + 12));
    port->setBrush(UBrush(informer_->getColor(GTreeInformer::kColorFolderIcon)));
    port->fillPolygon(outline);
    port->setPen(UPen(10));
    port->framePolygon(outline);
    if (!folderOpen) {
        port->setPen(UPen(1));
        port->moveTo(UPoint(x0 + 14, y0 + 4));
        port->lineTo(UPoint(x0 + 1, y0 + 4));
        port->lineTo(UPoint(x0 + 1, y0 + 10));
    }
    port->setPen(UPen(0));
    port->moveTo(UPoint(x0, y0 + 11));
    port->lineTo(UPoint(x0 + 13, y0 + 11));
    port->lineTo(UPoint(x0 + 13, y0 + 4));
    // The open folder gets a front flap whose upper edge is shifted 3 to the left, drawn last so
    // that it covers the body.
    if (folderOpen) {
        UPolygon flap;
        flap.moveTo(UPoint(x0, y0 + 12));
        flap.lineTo(UPoint(x0 - 3, y0 + 6));
        flap.lineTo(UPoint(x0 + 11, y0 + 6));
        flap.lineTo(UPoint(x0 + 14, y0 + 12));
        flap.lineTo(UPoint(x0, y0 + 12));
        port->fillPolygon(flap);
        port->setPen(UPen(10));
        port->framePolygon(flap);
    }
}

void GTreeViewerBase::paintBackground(UDrawPort& port, const URect& r)
{
    if (!hasTreeFlag(kTransparent)) {
        port.setBrush(informer_->getBackgroundBrush());
        port.fillRect(r);
    }
    const int32_t shown = columns_ ? columns_->countShownColumns() : 0;
    if (hasTreeFlag(kColumnLines) && shown >= 2) {
        port.setPen(UPen(informer_->getColor(GTreeInformer::kColorColumnSeparator)));
        int32_t right = 0;
        // A line goes at the right edge of the shown columns except the last: widths 100, 80 and
        // 60 give lines at 100 and 180. Those left of the strip are skipped and the first beyond
        // it ends the loop.
        for (int32_t i = 0; i + 1 < shown; ++i) {
            right += columns_->getShownColumn(i)->getWidth();
            if (right > r.right)
                break;
            if (right >= r.left) {
                port.moveTo(UPoint(right, r.top));
                port.lineTo(UPoint(right, r.bottom));
            }
        }
    }
}

// Draws icon and title from rect.left on and returns the width used, the same width getRowRect
// gives. plain leaves out the highlight, focus allows the focus frame.
int32_t GTreeViewerBase::drawTitle(UDrawDevice* port, const URect& rect, GTreeEntry* entry, bool plain, bool focus)
{
    CmStr title;
    const bool titled = getTree()->getEntryName(entry, title);
    const int32_t w = getIconWidth(entry);
    if (!titled) {
        if (w > 0)
            drawIcon(port, entry, rect.left, rect.top);
        return w;
    }
    port->setFont(informer_->getFont());
    const int32_t t = port->getTextWidth(title.text());
    const bool target = entry == informer_->getDropTarget();
    const bool highlighted = !plain && (isSelected(entry) || target);
    // One pixel wider than the width returned, which is why addRow and removeRow have to
    // invalidate up to right + 1.
    const URect cell(rect.left + w, rect.top, rect.left + w + t + 8 + 1, rect.top + GTreeViewer::kRowHeight);
    if (highlighted) {
        port->setBrush(UBrush(informer_->getColor(target ? GTreeInformer::kColorDropTarget : GTreeInformer::kColorSelection)));
        port->fillRect(cell);
        // The switch is static and thus shared by the drawing of other rows, so it is turned back
        // right after the text.
        GTreeInformer::setHighlightText(true);
    }
    port->setFont(informer_->getFont());
    port->drawTextInRect(title.text(), URect(rect.left + w, rect.top, rect.right, rect.top + GTreeViewer::kRowHeight), 1, 5);
    GTreeInformer::setHighlightText(false);
    if (w > 0)
        drawIcon(port, entry, rect.left, rect.top);
    if (focus && entry == current_ && isFocus()) {
        port->setPen(UPen(informer_->getColor(GTreeInformer::kColorFocusFrame)));
        port->frameRect(cell);
    }
    return w + t + 8;
}

void GTreeViewer::draw(const URect& r)
{
    GTree* tree = getTree();
    if (!tree || !informer_)
        return;
    UDrawPort port(this);
    paintBackground(port, r);
    const int32_t shown = columns_ ? columns_->countShownColumns() : 0;
    const bool rootShown = hasTreeFlag(kShowRoot);
    // Walks with the row filter but keeps a hidden root, because the root's vertical line has to
    // be drawn for its children. Starting at -10 puts the hidden root above the view and its first
    // child at 6, where a shown root would be.
    GTreeIterator it(tree, rowFilter());
    int32_t y = rootShown ? 6 : -10;
    // The tree lines are solid (the drawing layer dots every patterned line).
    const UPen lines(informer_->getColor(GTreeInformer::kColorLines));
    // Rows above the strip are visited too, since their vertical lines may run into it; reaches
    // keeps their other parts from being drawn.
    for (; !it.isDone() && y - 16 <= r.bottom; it.next(), y += 16) {
        GTreeEntry* entry = it.current();
        const int32_t d = it.getDepth();
        const bool reaches = y + 16 > r.top;
        if (reaches && d > 0) {
            port.setPen(lines);
            // The connector starts on the parent's line: at depth 2 it runs from 41 to 55, and the
            // parent at depth 1 has its line at 25 * 1 + 16 = 41.
            port.moveTo(UPoint(25 * d - 9, y + 8));
            port.lineTo(UPoint(25 * d + 5, y + 8));
        }
        const bool children = entryHasVisibleChildren(entry);
        if (children && entry->hasFlag(GTreeEntry::kExpanded)) {
            // The count leaves the last child row out; the line goes on to that row's
            // connector, so that no child hangs loose of its parent's line.
            const int32_t end = y + 16 * (countVisibleDescendants(entry) + 1) + 8;
            // With y = 6 and three closed children the count is 2, so the line ends at 6 + 48 + 8
            // = 62, the middle of the third child's row at 54.
            const int32_t x = 25 * d + 16;
            int32_t from = (!rootShown && entry == tree->getRoot()) ? y : std::max(y + 16, r.top);
            from &= ~1;
            if (from < end) {
                port.setPen(lines);
                port.moveTo(UPoint(x, from));
                port.lineTo(UPoint(x, end & ~1));
            }
        }
        if (reaches && d > 0 && children && !hasTreeFlag(kNoBoxes))
            drawExpandBox(&port, expandBoxRect(d, y), entry->hasFlag(GTreeEntry::kExpanded));
        if (reaches && (d > 0 || rootShown)) {
            const URect area(25 * d + 6, y, r.right, y + 16);
            if (shown < 2) {
                drawTitle(&port, area, entry, false, true);
            } else {
                URect clip;
                port.getClipRect(clip);
                RowPosition position;
                position.entry = entry;
                // The row index is looked up on the first cell other than the title and kept for
                // the entry's other cells, since locateRow walks the rows.
                int32_t row = -1;
                int32_t x = 0;
                for (int32_t i = 0; i < shown && x <= getWidth(); ++i) {
                    UColumn* column = columns_->getShownColumn(i);
                    const URect cell(x, y, x + column->getWidth() - 1, y + 16);
                    URect clipped = cell;
                    // The clip is narrowed to one cell at a time, so that a long title cannot run
                    // into the next column; the old clip comes back after the last cell.
                    clipped.intersect(clip);
                    port.setClipRect(clipped);
                    if (column->getNumber() == 0) {
                        drawTitle(&port, URect(area.left, y, cell.right, y + 16), entry, false, true);
                    } else {
                        if (row < 0 && locateRow(position))
                            row = position.index;
                        informer_->drawCell(entry, &port, cell, column->getNumber(), row);
                    }
                    x += column->getWidth();
                }
                port.setClipRect(clip);
            }
        }
    }
    GViewer::draw(r);
}

void GTreeViewer::redrawRow(const RowPosition& position, bool, bool quiet)
{
    URect visible;
    getVisibleRect(visible);
    const int32_t top = getRowTop(position.index);
    const URect strip(visible.left, top, visible.right, top + kRowHeight);
    if (isInWindow() && !isUpdateDeferred() && !hasTreeFlag(kTransparent)) {
        // Drawn into the back buffer and copied at once: no flicker.
        auto* offscreen = new UOffscreen(this, strip);
        UDrawPort port(this, offscreen, &strip, 0);
        drawView(strip);
        return;
    }
    // Otherwise the strip is marked and, unless quiet, painted by an update event at once; under
    // deferred updates the marking is all that happens.
    invalidate(strip);
    if (!quiet && !isUpdateDeferred())
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
}

void GTreeViewer::changeOpenEntry(GTreeEntry* entry)
{
    // The old entry is closed before the new one opens, and dependents hear of the change through
    // changed(1). Null closes without opening.
    if (entry == openEntry_)
        return;
    GTree* tree = getTree();
    if (openEntry_)
        tree->setOpen(openEntry_, false);
    openEntry_ = entry;
    if (openEntry_)
        tree->setOpen(openEntry_, true);
    changed(1);
}

void GTreeViewer::addRow(RowPosition& position, const URect& rect, bool exclusive)
{
    GTreeEntry* entry = position.entry;
    if (!entry)
        return;
    GSelection* selection = getSelection();
    // Without kSelectAcrossLevels the selection stays among siblings: a row under another parent
    // than current_ replaces it even when an addition was asked for.
    if (!current_ || (!(informer_->getOptions() & GTreeInformer::kSelectAcrossLevels) &&
                      entry->getParent() != current_->getParent()))
        exclusive = true;
    if (!exclusive) {
        selection->add(entry);
        if (!rect.isEmpty() && isInWindow())
            invalidate(URect(rect.left, rect.top, rect.right + 1, rect.bottom));
        return;
    }
    // A second press on the current row does nothing when it is the sole selection; otherwise the
    // others are dropped, without opening the folder again.
    if (entry == current_ && isSelected(entry)) {
        if (selection->getCount() < 2)
            return;
        selection->setNotifying(false);
        selection->removeAll();
        selection->add(entry);
        selection->setNotifying(true);
        redraw();
        return;
    }
    // Declared first and so destroyed last: the window repaints after the selection, current_ and
    // the open entry have changed and notifying is back on.
    DeferredUpdates batch(this);
    selection->setNotifying(false);
    selection->removeAll();
    current_ = entry;
    const GTreeEntry* oldOpen = openEntry_;
    // A folder becomes the open entry; another kind of entry leaves the open folder as it is.
    if (entry->hasFlag(GTreeEntry::kFolder) && entry != openEntry_) {
        dialogs::BusyCursorScope busy; // opening may load the folder
        GTree* tree = getTree();
        if (openEntry_)
            tree->setOpen(openEntry_, false);
        openEntry_ = entry;
        tree->setOpen(openEntry_, true);
    }
    selection->add(entry);
    redraw();
    if (openEntry_ != oldOpen)
        changed(1);
    selection->setNotifying(true);
}

void GTreeViewer::removeRow(RowPosition& position, const URect& rect)
{
    // An entry that was not selected needs no repainting. current_ stays, even when its own row is
    // taken out.
    if (!getSelection()->remove(position.entry) || rect.isEmpty())
        return;
    invalidate(URect(rect.left, rect.top, rect.right + 1, rect.bottom));
}

void GTreeViewer::selectAll(bool select)
{
    if (!select || (informer_->getOptions() & GTreeInformer::kSelectAcrossLevels)) {
        GTreeViewerBase::selectAll(select);
        return;
    }
    // The first selected entry decides the group: with a data object its siblings are selected,
    // without one its own children. Without a selection, or for such an entry without children,
    // nothing changes.
    GTreeSelection* selection = getTreeViewerSelection();
    GTreeEntry* anchor = selection ? selection->getFirstEntry() : nullptr;
    if (!anchor)
        return;
    GTreeEntry* parent = anchor->getDataObject() ? anchor->getParent() : anchor;
    if (!parent)
        return;
    if (!anchor->getDataObject()) {
        if (!anchor->hasChildren() && !getTree()->hasChildren(anchor, false))
            return;
        // Cleared so that the first child added below becomes current; for siblings an existing
        // current_ is kept.
        current_ = nullptr;
        selection->removeAll();
        if (!anchor->hasFlag(GTreeEntry::kExpanded)) {
            getTree()->setExpanded(anchor, true);
            sizeToContent();
        }
    }
    const bool all = hasTreeFlag(kShowAll);
    selection->setNotifying(false);
    // Quiet adds take duplicates: the anchor's own row must not be listed twice.
    selection->removeAll();
    for (GTreeEntry* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (!all && !child->hasFlag(GTreeEntry::kFolder))
            continue;
        selection->add(child);
        if (!current_)
            current_ = child;
    }
    selection->setNotifying(true);
    redraw();
}

void GTreeViewer::stepHorizontally(bool left)
{
    if (!current_)
        return;
    GTree* tree = getTree();
    if (left) {
        // Left first closes an open branch and goes to the parent on the next press; with kNoBoxes
        // branches do not close, so it goes up at once.
        if (current_->hasFlag(GTreeEntry::kExpanded) && !hasTreeFlag(kNoBoxes) && entryHasVisibleChildren(current_)) {
            toggleCurrent();
            return;
        }
        selectParent();
        return;
    }
    if (!current_->hasFlag(GTreeEntry::kExpanded) && tree->hasChildren(current_, !hasTreeFlag(kShowAll))) {
        toggleCurrent();
        return;
    }
    // An open or childless entry passes Right on as a plain Down, which moves to the first child
    // when there is one.
    onKeyDown(UKeyCode(0, UKeyCode::kDown, 0));
}

void GTreeViewer::openCurrent()
{
    if (!current_)
        return;
    // Three steps, each tried when the one before declined: the informer's editor for the title
    // cell, renaming in place, then toggling the branch. kNoCellEditing goes straight to the last.
    if (!(informer_->getOptions() & GTreeInformer::kNoCellEditing)) {
        editedColumn_ = 0;
        editMode_ = -1;
        RowPosition position;
        position.entry = current_;
        URect cell;
        if (locateRow(position))
            getRowRect(position, cell);
        if (columns_) {
            int32_t left = 0;
            int32_t right = 0;
            if (columns_->getColumnExtent(0, left, right)) {
                cell.left = left;
                cell.right = right;
            }
        }
        if (informer_->onCellClick(current_, cell, 0, this, 0))
            return;
        URect row;
        if (isRenameAllowed() && locateRow(position) && getRowRect(position, row) && beginRename(current_, row))
            return;
    }
    toggleCurrent();
}

void GTreeViewer::toggleCurrent()
{
    GTree* tree = getTree();
    if (!current_ || current_ == tree->getRoot())
        return;
    tree->setExpanded(current_, !current_->hasFlag(GTreeEntry::kExpanded));
    sizeToContent();
    redraw();
}

void GTreeViewer::setCurrentEntry(GTreeEntry* entry, bool force)
{
    if (!entry || (entry == openEntry_ && !force))
        return;
    GTree* tree = getTree();
    // The branch of the old open entry is folded up to but not including the root, whose missing
    // parent ends the loop. This comes before the new chain is expanded, so ancestors common to
    // both are open again at the end.
    if (!force && openEntry_) {
        tree->setOpen(openEntry_, false);
        for (GTreeEntry* e = openEntry_->getParent(); e && e->getParent(); e = e->getParent())
            tree->setExpanded(e, false);
    }
    openEntry_ = entry;
    tree->setOpen(entry, true);
    std::vector<GTreeEntry*> chain;
    for (GTreeEntry* e = entry->getParent(); e; e = e->getParent())
        chain.push_back(e);
    // From the root down, so that a parent is open before its child.
    for (auto e = chain.rbegin(); e != chain.rend(); ++e)
        tree->setExpanded(*e, true);
    current_ = entry;
    GSelection* selection = getSelection();
    selection->setNotifying(false);
    selection->removeAll();
    selection->add(entry);
    selection->setNotifying(true);
    deferChanged(1);
    if (isInWindow()) {
        sizeToContent();
        scrollRowIntoView(getCurrentIndex());
        redraw();
    }
}

void GTreeViewer::expandAll(bool expand)
{
    GTree* tree = getTree();
    tree->setAllExpanded(expand);
    sizeToContent();
    // A current entry hidden by the collapse hands over to the nearest ancestor whose parent is
    // expanded. For C in B in A under an expanded root, with A and B closed, the loop goes from C
    // to B to A and selects A.
    if (!expand && current_) {
        RowPosition position;
        position.entry = current_;
        if (!locateRow(position)) {
            GTreeEntry* ancestor = current_;
            while (ancestor && ancestor->getParent() && !ancestor->getParent()->hasFlag(GTreeEntry::kExpanded))
                ancestor = ancestor->getParent();
            selectEntry(ancestor, false, true);
        }
    }
    redraw();
}

// Selects by mouse and follows it while the button is down. Answers true when the mouse ended on
// another row or the press hit no row, and false when it stayed, which lets click go on to
// renaming or cell editing.
bool GTreeViewerBase::trackSelection(const UPoint& where, uint8_t modifiers)
{
    const int32_t firstTop = getRowTop(0);
    RowPosition position;
    position.index = getRowAt(where.y);
    if (where.y < firstTop || !locateRow(position))
        return true;
    URect rect;
    getRowRect(position, rect);
    if (modifiers & (UKeyCode::kCommand | UKeyCode::kControl)) {
        if (isSelected(position.entry))
            removeRow(position, rect);
        else
            addRow(position, rect, !hasTreeFlag(kMultiple));
        return false;
    }
    // The rows as they stand: tracking changes the selection, not the rows.
    struct Row {
        GTreeEntry* entry;
        int32_t depth;
    };
    std::vector<Row> rows;
    GTreeIterator* it = newRowIterator();
    while (it && !it->isDone()) {
        rows.push_back({it->current(), it->getDepth()});
        it->next();
    }
    delete it;
    const int32_t last = int32_t(rows.size()) - 1;
    const bool multiple = hasTreeFlag(kMultiple);
    const bool anyDepth = informer_->getOptions() & GTreeInformer::kSelectAcrossLevels;
    const int32_t depth = position.depth;
    GTreeSelection* selection = getTreeViewerSelection();
    // Remembers which rows were selected before the press, so that a drag that shrinks again does
    // not take them out.
    std::vector<bool> before(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        before[i] = selection->containsEntry(rows[i].entry);
    auto select = [&](int32_t index, bool exclusive) {
        RowPosition p{index, rows[index].depth, rows[index].entry};
        URect r;
        getRowRect(p, r);
        addRow(p, r, exclusive);
    };
    auto unselect = [&](int32_t index) {
        RowPosition p{index, rows[index].depth, rows[index].entry};
        URect r;
        getRowRect(p, r);
        removeRow(p, r);
    };
    auto inRange = [&](int32_t index, int32_t a, int32_t b) {
        // Both ends count, in either order. Without kSelectAcrossLevels rows at another depth than
        // the pressed one are passed over, so an open branch inside the range is not picked up.
        return index >= std::min(a, b) && index <= std::max(a, b) && (anyDepth || rows[index].depth == depth);
    };
    int32_t anchor = position.index;
    int32_t previous = -1;
    int32_t row = position.index;
    UController* controller = UController::getController();
    UPoint mouse = where;
    // The band goes with the tracking, whichever way it ends.
    struct Band {
        URubberBand* band = nullptr;
        ~Band()
        {
            if (band) {
                band->erase();
                band->release();
            }
        }
    } band;
    if (hasTreeFlag(kRubberBand)) {
        band.band = new URubberBand(this, URect(where.x, where.y, where.x, where.y), where,
                                    int16_t(URubberBand::kSwapEdges | URubberBand::kRight | URubberBand::kBottom));
        band.band->draw();
    }
    for (;;) {
        if (row != previous) {
            if (!multiple) {
                select(row, true);
            } else if (previous < 0) {
                // previous is still -1, so this is the press itself. Shift stretches from the
                // first selected row, or from the pressed one when none is selected, and rows
                // outside the range are unselected: among siblings, with 2 and 9 selected, Shift
                // on 5 leaves 2 to 5.
                if (modifiers & UKeyCode::kShift) {
                    RowPosition first;
                    first.entry = selection->getFirstEntry();
                    if (first.entry && locateRow(first))
                        anchor = first.index;
                    selection->setNotifying(false);
                    for (int32_t i = 0; i <= last; ++i) {
                        if (inRange(i, anchor, row)) {
                            if (!selection->containsEntry(rows[i].entry))
                                select(i, false);
                        } else if (selection->containsEntry(rows[i].entry)) {
                            unselect(i);
                        }
                    }
                    if (!current_)
                        current_ = rows[row].entry;
                    selection->setNotifying(true);
                    redraw();
                } else {
                    select(row, true);
                }
            } else {
                // Only the rows between the previous and the new mouse row change.
                for (int32_t i = std::min(previous, row); i <= std::max(previous, row); ++i) {
                    // With anchor 2 and the mouse back from row 6 to 4, rows 4 to 6 are looked at:
                    // 4 is still in range, 5 and 6 are unselected unless before holds them.
                    const bool now = inRange(i, anchor, row);
                    const bool held = selection->containsEntry(rows[i].entry);
                    if (now && !held)
                        select(i, false);
                    else if (!now && held && !before[i] && inRange(i, anchor, previous))
                        unselect(i);
                }
            }
            previous = row;
        }
        // One pass is enough with kNoTracking or without a controller; otherwise the loop runs
        // until the button is up or processUpdates answers false.
        if (hasTreeFlag(kNoTracking) || !controller || getMouseButtons() == 0 || !controller->processUpdates())
            break;
        getMousePosition(mouse);
        URect visible;
        // Scrolling moves the pixels under the band, so it is erased before and drawn again after.
        if (getVisibleRect(visible) && !visible.pointInside(mouse)) {
            if (band.band)
                band.band->erase();
            scrollPointIntoView(mouse);
            if (band.band)
                band.band->draw();
        }
        if (band.band)
            band.band->trackTo(mouse);
        // Above the first row counts as row 0 and below the last as the last, so row stays a valid
        // index into rows; with 20 rows it lies from 0 to 19.
        row = std::clamp(getRowAt(std::max(mouse.y, firstTop)), 0, last);
    }
    return row != position.index;
}

bool GTreeViewer::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    return click(where, currentModifiers(), controller && controller->isDoubleClick());
}

bool GTreeViewer::click(const UPoint& where, uint8_t mods, bool doubleClick)
{
    if (mods & (UKeyCode::kShift | UKeyCode::kCommand)) {
        trackSelection(where, mods);
        return true;
    }
    RowPosition position;
    position.index = getRowAt(where.y);
    URect rect;
    // A press off the rows clears current_ and the selection but keeps the open entry.
    if (where.y < kTopMargin || !locateRow(position)) {
        current_ = nullptr;
        GSelection* selection = getSelection();
        if (!selection->isEmpty()) {
            selection->removeAll();
            redraw();
        }
        return false;
    }
    getRowRect(position, rect);
    GTreeEntry* entry = position.entry;
    GTree* tree = getTree();
    if (position.depth > 0 && !hasTreeFlag(kNoBoxes) && entryHasVisibleChildren(entry)) {
        URect box = expandBoxRect(position.depth, getRowTop(position.index));
        // Two pixels of tolerance on each side make the 9 pixel box a 13 pixel target.
        const URect wide(box.left - 2, box.top - 2, box.right + 2, box.bottom + 2);
        if (wide.pointInside(where)) {
            const bool expanded = entry->hasFlag(GTreeEntry::kExpanded);
            // Closing a branch that holds the current entry would leave it without a row, so the
            // closed entry takes over as selection, current and open entry before the collapse.
            if (expanded && current_ && isBelow(current_, entry)) {
                GSelection* selection = getSelection();
                selection->setNotifying(false);
                selection->removeAll();
                selection->add(entry);
                current_ = entry;
                changeOpenEntry(entry);
                selection->setNotifying(true);
            }
            std::optional<dialogs::BusyCursorScope> busy;
            if (!expanded && !entry->hasChildren())
                busy.emplace(); // its children may be loaded now
            tree->setExpanded(entry, !expanded);
            sizeToContent();
            redraw();
            return true;
        }
    }
    // Taken before the code below may select the row, because a rename needs a row that was
    // selected before this press.
    const bool wasSelected = isSelected(entry);
    // A press on an editable row's icon or title drags the selection once the mouse leaves
    // the click square; released inside it, the press goes on as a click (so a selected
    // title can still be renamed).
    if (entry->hasFlag(GTreeEntry::kEditable) && isDragAllowed() && !doubleClick &&
        (rect.pointInside(where) || hasTreeFlag(kWholeRow))) {
        // The row is selected before the wait, so that a drag starts with the pressed entry and
        // not with the old selection.
        if (!wasSelected)
            addRow(position, rect, true);
        UController* controller = UController::getController();
        if (controller && controller->waitForDrag()) {
            startDrag();
            return true;
        }
    }
    // A press on the title of a selected row skips tracking, so that a selection of several rows
    // survives it and renaming can follow.
    if ((!rect.pointInside(where) || !wasSelected) && trackSelection(where, mods))
        return true; // the mouse moved to another row
    if (hasTreeFlag(kDialogMode) && doubleClick) {
        confirmWindow();
        return true;
    }
    // A click on the title of a row already selected renames it; the informer is
    // offered the cell of any other column, and the title's on a double click.
    if (wasSelected && !doubleClick && isRenameAllowed() && rect.pointInside(where) &&
        (!columns_ || columns_->getColumnAtPosition(where.x) <= 0) && beginRename(entry, rect))
        return true;
    if (informer_->getOptions() & GTreeInformer::kNoCellEditing)
        return true;
    // The position gives an index among the shown columns, and getShownColumnNumber turns it into
    // the column's own number, which can differ once columns are reordered or hidden. Negative
    // answers fall back to the title, 0.
    int32_t column = columns_ ? columns_->getColumnAtPosition(where.x) : 0;
    if (column < 0)
        column = 0;
    if (columns_)
        column = columns_->getShownColumnNumber(column);
    if (column < 0)
        column = 0;
    const bool titleColumn = column == informer_->getTitleColumn() || hasTreeFlag(kWholeRow);
    if (column != 0 || (titleColumn && doubleClick)) {
        // The cell editor the informer may start closes onto this row.
        editedEntry_ = entry;
        editedColumn_ = column;
        editMode_ = -1;
        URect cell = rect;
        int32_t left = 0;
        int32_t right = 0;
        if (columns_ && columns_->getColumnExtent(column, left, right) && column != 0) {
            cell.left = left;
            cell.right = right;
        }
        informer_->onCellClick(entry, cell, column, this, doubleClick ? 1 : 0);
    }
    return true;
}

bool GTreeViewer::getSelectionRect(GSelection* selection, URect& rect)
{
    // Joins the rectangles of the selected rows; entries hidden in closed branches add nothing,
    // and an empty selection gives an empty rectangle. A tree selection is asked by identity,
    // since its contains also matches data objects.
    rect = URect();
    if (!selection || selection->isEmpty())
        return true;
    GTreeIterator* it = newRowIterator();
    bool any = false;
    for (int32_t index = 0; it && !it->isDone(); ++index, it->next()) {
        auto* own = dynamic_cast<GTreeSelection*>(selection);
        if (!(own ? own->containsEntry(it->current()) : selection->contains(it->current())))
            continue;
        RowPosition position{index, it->getDepth(), it->current()};
        URect row;
        getRowRect(position, row);
        if (any)
            rect.join(row);
        else
            rect = row;
        any = true;
    }
    delete it;
    return true;
}

void GTreeViewer::viewerUpdate(CmObject* sender, int32_t hint)
{
    GTree* tree = getTree();
    if (!sender || !tree) {
        GTreeViewerBase::viewerUpdate(sender, hint);
        return;
    }
    GSelection* selection = getSelection();
    if (sender == selection) {
        informer_->selectionChanged(this);
        changed(1);
        return;
    }
    if (sender->isTypeOf("GTreeEntry")) {
        auto* entry = static_cast<GTreeEntry*>(sender);
        // First half of a refresh: the entry's children are about to go, so selection, open entry
        // and current entry below it are let go while their pointers still hold.
        if (entry->hasFlag(GTreeEntry::kAboutToRefresh)) {
            if (!selection->isEmpty() && entry->hasChildren()) {
                auto* own = getTreeViewerSelection();
                // Collected first and removed afterwards, because removing changes the list the
                // iterator walks.
                std::vector<GTreeEntry*> below;
                CmIterator* it = own->getEntries().newIterator();
                while (CmObject* e = it->next())
                    if (isBelow(static_cast<GTreeEntry*>(e), entry))
                        below.push_back(static_cast<GTreeEntry*>(e));
                delete it;
                for (GTreeEntry* e : below)
                    selection->remove(e);
            }
            remember(remembered_, nullptr);
            if (openEntry_ && isBelow(openEntry_, entry)) {
                remember(remembered_, entry);
                openEntry_ = nullptr;
            }
            if (current_ && isBelow(current_, entry))
                current_ = nullptr;
            return;
        }
        // Second half: the next entry notice without the flag makes the remembered entry current,
        // open and selected, if it is still in the tree. The extra retain keeps it alive after
        // remember has cleared the slot.
        if (remembered_) {
            GTreeEntry* remembered = remembered_;
            remembered->retain();
            remember(remembered_, nullptr);
            if (tree->indexOfEntry(remembered, GTreeIterator::kAll) >= 0) {
                selection->setNotifying(false);
                selection->removeAll();
                current_ = remembered;
                openEntry_ = remembered;
                tree->setOpen(remembered, true);
                selection->add(remembered);
                selection->setNotifying(true);
            }
            remembered->release();
        }
        // A hidden root has no row of its own to repaint, so the whole view is measured and, when
        // asked, repainted.
        if (entry == tree->getRoot() && !hasTreeFlag(kShowRoot)) {
            sizeToContent();
            if (hint & GTreeInformer::kHintRedrawNow)
                redraw();
            return;
        }
        RowPosition position;
        position.entry = entry;
        if (!locateRow(position))
            return;
        if (entry->hasFlag(GTreeEntry::kFetched) && (hint & GTreeInformer::kHintRefetched))
            sizeToContent();
        // A moved entry or fetched children shift other rows, so the whole view is repainted; else
        // the entry's own row is enough.
        if (hint & GTreeInformer::kHintRedrawNow) {
            if (entry->hasFlag(GTreeEntry::kMoved) ||
                (entry->hasFlag(GTreeEntry::kFetched) && (hint & GTreeInformer::kHintRefetched)))
                redraw();
            else
                redrawRow(position, true, false);
        }
        return;
    }
    if (sender == tree) {
        // An entry that left the tree must not stay remembered or selected.
        if (remembered_ && tree->indexOfEntry(remembered_, GTreeIterator::kAll) < 0)
            remember(remembered_, nullptr);
        auto* own = getTreeViewerSelection();
        // One selected entry missing from the tree is enough to drop the whole selection and
        // current_.
        bool gone = false;
        CmIterator* it = own->getEntries().newIterator();
        while (CmObject* e = it->next())
            gone = gone || tree->indexOfEntry(static_cast<GTreeEntry*>(e), GTreeIterator::kDescend) < 0;
        delete it;
        if (gone) {
            selection->removeAll();
            current_ = nullptr;
        }
        if (current_ && tree->indexOfEntry(current_, GTreeIterator::kAll) < 0)
            current_ = nullptr;
        if (openEntry_ && tree->indexOfEntry(openEntry_, GTreeIterator::kAll) < 0)
            openEntry_ = nullptr;
        sizeToContent();
        redraw();
        return;
    }
    if (sender == columns_) {
        // sizeToContent may widen column 0, and a notice of that can come back here; inside stops
        // the second round. Being static, it is shared by the viewers.
        static bool inside = false;
        if (!(columns_->getFlags() & UColumnList::kOrderChanged)) {
            if (inside)
                return;
            inside = true;
            sizeToContent();
            redraw();
            inside = false;
            return;
        }
        // The key is the column number plus one, negative for descending, so that column 0 has a
        // sign too: column 2 descending gives -3, column 0 ascending 1.
        const int32_t key = (columns_->getSortingColumn() + 1) * (columns_->hasFlag(UColumnList::kDescending) ? -1 : 1);
        tree->getRoot()->setSortKey(int16_t(key));
        tree->sortAll();
        redraw();
        return;
    }
    GTreeViewerBase::viewerUpdate(sender, hint);
}

void registerTreeViewerClasses()
{
    // The base is registered without a factory, and first, because its record is the parent of
    // GTreeViewer.
    const FClass& base = registerClass<GTreeViewerBase>(GViewer::classRecord(), nullptr);
    registerClass<GTreeViewer>(&base, &createDefaultInstance<GTreeViewer>);
}

} // namespace lumetra
