// The editing side of the tree viewers: in-place editors (the informer's cell editors and
// the title rename), the Edit actions, new folders, and drag and drop of entries. Changes
// go through the undoable tree commands, or straight into the tree under a parent whose
// children the informer manages (entry flag 0x100).
#include "framework/treeviewers/GTreeViewer.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FShared.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeCommand.h"
#include "framework/trees/GTreeIterator.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// Read and decremented in setEditControl for each editor it installs, so a reset message posted
// for one editor does not match the tag of a later one until the counter has gone round.
int32_t gEditTag = GTreeViewerBase::kFirstEditTag;

UTranslatedString gRemoveText{"Remove"};
UTranslatedString gInsertText{"Insert"};
UTranslatedString gMoveText{"Move"};
UTranslatedString gNewFolderText{"New Folder"};

// The view becomes its window's focus. While the viewer itself (or its editor) holds the keys,
// they go to the view at once: what is typed into a cell opened by a click would otherwise
// reach the window's key commands.
void takeKeyFocus(UView* view, UView* viewer)
{
    UWindow* window = view->getWindow();
    if (!window)
        return;
    UController* controller = UController::getController();
    UView* keys = controller ? controller->getFocusView() : nullptr;
    if (keys && (keys == viewer || keys->getParent() == viewer))
        controller->setFocusView(view);
    else
        window->setFocusView(view);
}
UTranslatedString gCreateFolderText{"Create Folder"};

constexpr const char* kResetEditControl = "ResetEditControl";

// Null is allowed and counts as unmanaged, so the parent of the root can be passed without a test.
// The answer picks the route of a change: undoable commands when false, direct tree calls followed
// by deferChanged when true.
bool managedParent(const GTreeEntry* parent) { return parent && parent->hasFlag(GTreeEntry::kFetched); }

// Hides a shown drag feedback while the viewer redraws, and shows it again.
struct FeedbackHidden {
    // The decision is made once here and kept in hidden_, so the destructor shows the feedback
    // again only if this object hid it. A null drag, or one that another view started, makes the
    // guard do nothing.
    FeedbackHidden(UDragPack* drag, UView* view) : drag_(drag), view_(view)
    {
        hidden_ = drag_ && drag_->isSource(view_) && (drag_->getFlags() & UDragPack::kFeedbackShown) &&
                  drag_->getFeedback();
        if (hidden_)
            drag_->getFeedback()->hide(drag_, view_);
    }
    ~FeedbackHidden()
    {
        if (hidden_)
            drag_->getFeedback()->show(drag_, view_);
    }
    // A copy would show the feedback a second time when it is destroyed.
    FeedbackHidden(const FeedbackHidden&) = delete;
    FeedbackHidden& operator=(const FeedbackHidden&) = delete;
    UDragPack* drag_;
    UView* view_;
    bool hidden_ = false;
};

} // namespace

// Applies the same wrap as setEditControl but leaves the counter alone: at -10000 it answers
// -1000, which is what the next editor will receive.
int32_t GTreeViewerBase::peekEditTag() { return gEditTag == kLastEditTag ? kFirstEditTag : gEditTag; }

bool GTreeViewerBase::isRenameAllowed() const
{
    // Renaming is allowed unless the informer sets the option against it; without an informer it
    // is refused.
    return informer_ && !(informer_->getOptions() & GTreeInformer::kNoRenaming);
}

bool GTreeViewerBase::isDragAllowed() const
{
    return informer_ && !(informer_->getOptions() & GTreeInformer::kNoDragging);
}

GActionProcessorBase* GTreeViewerBase::editProcessor() const
{
    GEditController* controller = getEditController();
    return controller ? controller->getActionProcessor() : nullptr;
}

// With an icon a row starting at x = 50 gets its editor at 50 + 20 + 3 = 73, without one at 53.
void GTreeViewerBase::placeRenameRect(GTreeEntry* entry, URect& rect) { rect.left += getIconWidth(entry) + 3; }

void GTreeViewer::placeRenameRect(GTreeEntry* entry, URect& rect)
{
    // Kept before the base call and the column cases change the rect, because the final right edge
    // is measured against the row's own.
    const int32_t rowRight = rect.right;
    GTreeViewerBase::placeRenameRect(entry, rect);
    if (columns_) {
        // With fewer than two shown columns the editor may use all the visible width; otherwise it
        // ends at the right edge of the first shown column. If either extent cannot be had, the
        // row's right edge stands.
        if (columns_->countShownColumns() < 2) {
            URect visible;
            if (getVisibleRect(visible))
                rect.right = visible.right;
        } else {
            int32_t left = 0;
            int32_t right = 0;
            if (columns_->getColumnExtentAt(0, left, right))
                rect.right = right;
        }
    }
    // The editor reaches at least 5 pixels past the row, even where the column is narrower than
    // the title. A left edge of 73 and a row right of 100 give 105; that is 32 wide, so the
    // minimum of 60 below moves the right edge to 133.
    rect.right = std::max(rect.right, rowRight + 5);
    rect.top -= 2;
    rect.bottom += 2;
    if (rect.getWidth() < 60)
        rect.right = rect.left + 60;
}

// Works in two halves: the open editor is committed, unhooked and released, then the new control
// is installed. Null runs the first half alone, and with no editor open it does nothing. The
// viewer owns one reference to the control from the call until the editor is closed.
void GTreeViewerBase::setEditControl(UControl* control)
{
    if (UControl* old = editControl_) {
        // Cleared before the commit: notices that setCellValue sets off then no longer match an
        // open editor in update(), and a nested call cannot close the same control twice.
        editControl_ = nullptr;
        if (UValue* value = old->getValue()) {
            // Holds the value through the commit and the unhooking, whatever setCellValue does
            // with it.
            value->retain();
            if (informer_ && editedEntry_)
                informer_->setCellValue(editedEntry_, editedColumn_, value, editRect_);
            // Unhooked after the commit, so the viewer still depends on the value while the
            // informer stores it. Cancelling the deferred notices keeps late ones from arriving
            // for an editor that is gone.
            value->removeDependent(this);
            FDependencies::getTable().cancelDeferred(value);
            value->release();
        }
        // The frame is read while the control is still a child. Its left edge is moved to 0 so
        // that the repaint covers the row from the start, not just the area under the editor.
        URect strip = old->getFrame();
        strip.left = 0;
        removeChild(old);
        invalidate(strip);
        // Undoes the setWantsFocus(false) made at installation, and comes before the viewer asks
        // for the focus back.
        setWantsFocus(true);
        takeKeyFocus(this, this);
        old->removeDependent(this);
        // Gives up the reference taken over at installation; old must not be used after this.
        old->release();
    }
    if (!control)
        return;
    if (gEditTag == kLastEditTag)
        gEditTag = kFirstEditTag;
    // Drops notices still waiting from the time the value was set up, before the viewer becomes
    // its dependent and could take them for user input.
    if (UValue* value = control->getValue())
        FDependencies::getTable().cancelDeferred(value);
    if (control->isA("UTextDisplay") && informer_) {
        auto* display = static_cast<UTextDisplay*>(control);
        display->setAlignment(UTextDisplay::kAlignLeft);
        display->setTextBrush(informer_->getBackgroundBrush());
        display->setFont(informer_->getFont());
    }
    // Set before addChild so that anything called while the control is being attached already
    // finds it as the current editor. If attaching fails, the field is reset and the reference
    // released, which leaves the viewer without an editor.
    editControl_ = control;
    if (!addChild(control)) {
        editControl_ = nullptr;
        control->release();
        return;
    }
    // The counter moves only for a control that was attached; a failed addChild uses up no tag.
    control->setOwner(this, gEditTag--);
    control->addDependent(this);
    if (UValue* value = control->getValue())
        value->addDependent(this);
    // The editor takes the keys first, then the viewer stops wanting the focus until the editor
    // closes.
    takeKeyFocus(control, this);
    setWantsFocus(false);
}

void GTreeViewerBase::startEditControl(UControl* control, const URect& rect, int32_t mode)
{
    // Closing comes before the new rect is stored because the commit passes editRect_ to the
    // informer: the old value has to go out with the old rect. The second call below then finds no
    // editor and only installs.
    setEditControl(nullptr);
    editRect_ = rect;
    editMode_ = mode;
    setEditControl(control);
}

bool GTreeViewerBase::beginRename(GTreeEntry* entry, const URect& rowRect)
{
    GTree* tree = getTree();
    // The refusals, here and in the two tests below, return before any editing field changes, so a
    // rejected rename leaves an open editor as it was.
    if (!entry || !tree || !informer_ || !entry->hasFlag(GTreeEntry::kEditable))
        return false;
    // The informer is asked only about data objects; an entry without one needs just its editable
    // flag.
    if (entry->getDataObject() && !informer_->canRename(entry->getDataObject()))
        return false;
    CmStr title;
    if (!tree->getEntryName(entry, title))
        return false;
    editedEntry_ = entry;
    editedColumn_ = informer_->getTitleColumn();
    editMode_ = kEditCell;
    URect rect = rowRect;
    placeRenameRect(entry, rect);
    auto* edit = new UTextEdit(rect, 3, title.text(), nullptr, 0);
    edit->setAlignment(UTextDisplay::kAlignLeft);
    // The rename mode is what makes update() treat the value's notice as a new title. The new
    // control's reference passes to the viewer here.
    startEditControl(edit, rect, kEditRename);
    return true;
}

void GTreeViewerBase::redrawEditedRow(bool everyView)
{
    // The argument only chooses how much of this viewer is repainted: all of it, or the strip at
    // the height of the editor. The informer's other views are redrawn completely in both cases.
    if (everyView) {
        redraw();
    } else {
        invalidate(URect(0, editRect_.top, getWidth(), editRect_.bottom));
    }
    if (!informer_)
        return;
    for (int32_t i = 0; i < informer_->countViews(); ++i)
        if (UView* view = informer_->getView(i); view && view != this)
            view->redraw();
}

// Sorts notices by sender. One from the editor control asks for the editor to be closed, one from
// its value may finish a rename, and the rest go to viewerUpdate, which subclasses override in
// place of this method.
void GTreeViewerBase::update(CmObject* sender, int32_t hint)
{
    if (sender && editControl_ && sender == editControl_) {
        // The control is still sending its notice at this point, and closing the editor would
        // release it. A message is posted instead, and handleMessage closes the editor later.
        // While the moving flag is set, the notice is swallowed and the editor stays open.
        if (!(getTreeFlags() & kMovingEditor)) {
            auto* message = new FMessage(kResetEditControl);
            // The tag names the editor that is meant. The value's tag has precedence over the
            // control's, and handleMessage must choose in the same way or the two would not match.
            message->setInt("Tag", editControl_->getValue() ? editControl_->getValue()->getTag() : editControl_->getTag());
            if (FMessenger* messenger = FMessenger::getMessenger())
                messenger->post(this, message);
            else
                message->release();
        }
        return;
    }
    if (sender && editControl_ && sender == editControl_->getValue()) {
        if (hint == UValue::kHintDestroyed || editMode_ != kEditRename || !informer_ ||
            editedColumn_ != informer_->getTitleColumn())
            return;
        // Spends the rename mode before anything else is tried, so one editor applies at most one
        // title. Later notices of the same value stop at the test above, even if this text turns
        // out to be empty, unchanged or refused.
        editMode_ = kEditCell;
        GTree* tree = getTree();
        GTreeEntry* entry = editedEntry_;
        CmStr text;
        static_cast<UValue*>(sender)->getString(text);
        CmStr old;
        if (!tree || !entry)
            return;
        tree->getEntryName(entry, old);
        // An empty text counts as no change, so the entry keeps its old name.
        if (text.length() == 0 || std::strcmp(text.text(), old.text()) == 0)
            return;
        // The data object is renamed first; if the informer refuses, the entry's own name stays
        // untouched and the two do not drift apart.
        if (entry->getDataObject() && !informer_->setTitle(entry->getDataObject(), text.text()))
            return;
        entry->setOwnName(text.text());
        // The root has no parent to be sorted under, so it is left out even in a sorting tree.
        const bool sorted = (tree->getFlags() & GTree::kSortNewEntries) && entry->getParent();
        if (sorted)
            entry->getParent()->resortChild(tree, entry);
        sizeToContent();
        // Sorting may have moved the entry to another row, so repainting the strip where the
        // editor stood would not be enough.
        if (sorted) {
            redraw();
            redrawEditedRow(true);
        } else {
            redrawEditedRow(entry->hasFlag(GTreeEntry::kFetched));
        }
        return;
    }
    viewerUpdate(sender, hint);
}

void GTreeViewerBase::viewerUpdate(CmObject* sender, int32_t hint) { GViewer::update(sender, hint); }

void GTreeViewerBase::createFolder(GTreeEntry* parent)
{
    GTree* tree = getTree();
    if (!parent || !tree)
        return;
    auto* command = new GTreeInsertCommand(tree, parent, nullptr, gNewFolderText.getText());
    command->perform(gCreateFolderText.getText(), editProcessor());
    // Read before the command is released, because the result is taken from the command object.
    GTreeEntry* made = command->getInserted();
    command->release();
    if (!made)
        return;
    // Delivers the pending tree notices first, so that sizing, selecting and locating the row work
    // on the tree with the new entry in it.
    FDependencies::getTable().flushDeferred(nullptr);
    sizeToContent();
    selectEntry(made, true, true);
    RowPosition position;
    position.entry = made;
    URect rect;
    // The folder stays in the tree when its row cannot be located or the rename is refused; it
    // then keeps the default name.
    if (locateRow(position) && getRowRect(position, rect))
        beginRename(made, rect);
}

void GTreeViewerBase::reselectAfterRemoval(int32_t index)
{
    GSelection* selection = getSelection();
    // Listeners are silenced while the selection is emptied and refilled, so they do not act on
    // the empty state in between.
    selection->setNotifying(false);
    selection->removeAll();
    // The current entry may be among those removed, so the pointer is dropped before rows are
    // looked up again.
    current_ = nullptr;
    const int32_t rows = getRowCount();
    if (rows > 0) {
        RowPosition position;
        // The row that moved up into the gap is chosen, or the last one if the gap was at the end:
        // index 7 with 5 rows left gives 4. With no rows the selection stays empty.
        position.index = std::clamp(index, 0, rows - 1);
        if (locateRow(position)) {
            if (isInWindow())
                scrollRowIntoView(position.index);
            URect rect;
            getRowRect(position, rect);
            addRow(position, rect, true);
        }
    }
    selection->setNotifying(true);
    redraw();
}

// Runs in a fixed order: note the first selected row, gather the entries, let the informer decide,
// remove what it leaves to the viewer, then lay out and select again. The row has to be noted
// first because the entries lose their rows on removal.
bool GTreeViewerBase::deleteSelection(GAction* action)
{
    GTree* tree = getTree();
    GTreeSelection* selection = getTreeViewerSelection();
    if (!tree || !selection || !informer_)
        return false;
    // The first selected row, so that the row taking its place gets the selection.
    int32_t first = 0;
    {
        GTreeIterator* rows = newRowIterator();
        for (int32_t i = 0; rows && !rows->isDone(); ++i)
            if (isSelected(rows->next())) {
                first = i;
                break;
            }
        delete rows;
    }
    std::vector<GTreeEntry*> entries;
    bool consistent = true;
    {
        CmIterator* it = selection->getEntries().newIterator();
        GTreeEntry* parent = nullptr;
        bool managed = false;
        while (CmObject* object = it->next()) {
            auto* entry = static_cast<GTreeEntry*>(object);
            // The root is passed over, so a selection holding just the root ends as nothing to
            // delete.
            if (entry == tree->getRoot())
                continue;
            if (entries.empty()) {
                parent = entry->getParent();
                managed = managedParent(parent);
            }
            entries.push_back(entry);
            // Entries under different parents may go together only while none of those parents is
            // managed. As soon as one is, all must share the same parent, because a single route,
            // commands or direct removal, is chosen for the whole set below.
            if (entry->getParent() != parent && (managed || managedParent(entry->getParent()))) {
                consistent = false;
                break;
            }
        }
        delete it;
    }
    if (entries.empty())
        return false;
    CmLinkedList offered;
    for (GTreeEntry* entry : entries)
        offered.add(entry);
    // An answer of 1 means the informer did the removal itself, and the collected pointers are not
    // used again; 0 leaves the work to the viewer; anything else cancels the deletion.
    const int32_t answer = informer_->removeSelection(offered);
    bool removed = answer == 1;
    if (answer == 0) {
        // Entries the tree will not give up are dropped from the list, and the others are still
        // removed.
        std::erase_if(entries, [tree](GTreeEntry* e) { return !tree->canRemove(e, false); });
        if (consistent && !entries.empty()) {
            // Any entry can stand for the set here, since the check above ensured that the parents
            // agree on the route.
            GTreeEntry* parent = entries.front()->getParent();
            // The entries stay alive while the commands run: a removal may drop them.
            for (GTreeEntry* entry : entries)
                entry->retain();
            if (!managedParent(parent)) {
                // One macro holds a removal per entry, so the whole deletion is performed as one
                // command.
                auto* macro = new GTreeMacroCommand(tree);
                for (GTreeEntry* entry : entries)
                    macro->add(new GTreeRemoveCommand(tree, entry));
                removed = action ? macro->performAs(action, gRemoveText.getText(), editProcessor())
                                 : macro->perform(gRemoveText.getText(), editProcessor());
                macro->release();
            } else {
                CmLinkedList list;
                for (GTreeEntry* entry : entries)
                    list.add(entry);
                removed = tree->removeEntries(list);
                if (removed)
                    tree->deferChanged(1);
            }
            for (GTreeEntry* entry : entries)
                entry->release();
        }
    } else if (answer != 1) {
        return false;
    }
    if (!removed)
        return false;
    FDependencies::getTable().flushDeferred(nullptr);
    sizeToContent();
    reselectAfterRemoval(first);
    return true;
}

bool GTreeViewerBase::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is(kResetEditControl)) {
        if (editControl_) {
            const int32_t tag = message->getInt("Tag");
            const int32_t current =
                editControl_->getValue() ? editControl_->getValue()->getTag() : editControl_->getTag();
            // A message for an editor that has since been replaced has another tag and is ignored,
            // but it still counts as handled.
            if (tag == current) {
                setEditControl(nullptr);
                if (getMouseButtons() == 0)
                    pendingEditRow_ = -1;
            }
        }
        return true;
    }
    const bool perform = message->isID(kActionPerform);
    if (!perform && !message->isID(kActionQuery))
        return GViewer::handleMessage(message);
    CmObject* object = message->getObject("Action");
    if (!object || !object->isA("GAction"))
        return GViewer::handleMessage(message);
    auto* action = static_cast<GAction*>(object);
    if (std::strcmp(action->getCategory().text(), "Edit") != 0)
        return GViewer::handleMessage(message);
    const auto is = [action](const char* name) { return std::strcmp(action->getName().text(), name) == 0; };
    GTreeSelection* selection = getTreeViewerSelection();
    const bool empty = !selection || selection->getEntries().getCount() == 0;
    // A tree keeps its root selected when no row is chosen: the root is never deleted, and
    // unless it is a row on the screen there is nothing to deselect either. Such a tree
    // leaves the command to the views after it, for a perform as for a query.
    bool rootOnly = false;
    if (!empty && getTree()) {
        rootOnly = true;
        CmIterator* it = selection->getEntries().newIterator();
        while (CmObject* entry = it->next())
            if (entry != getTree()->getRoot()) {
                rootOnly = false;
                break;
            }
        delete it;
    }
    // Example: a tree with a hidden root and just that root selected has nothing to deselect, so
    // "Select None" answers 0 and passes on. With the root shown as a row in a visible viewer, the
    // same selection can be cleared.
    const bool nothingToDeselect = empty || (rootOnly && (!hasTreeFlag(kShowRoot) || !isShown()));
    const bool multiple = hasTreeFlag(kMultiple);
    const int32_t options = informer_ ? informer_->getOptions() : 0;
    // 0 means not handled: the method returns false without storing an answer, and the message can
    // go on to others. Any other value, including -1, is stored in the message and ends the search
    // here.
    int32_t answer = 0;
    if (is("Delete")) {
        if (!perform || empty || rootOnly) {
            answer = empty || rootOnly ? 0 : 1;
        } else {
            deleteSelection(action);
            answer = 1;
        }
    } else if (is("Select All")) {
        if (perform && multiple)
            selectAll(true);
        // A perform answers 2 and a query 1; a viewer without multiple selection answers 0 to
        // both.
        answer = multiple ? (perform ? 2 : 1) : 0;
    } else if (is("Select None")) {
        if (perform && !nothingToDeselect) {
            selectAll(false);
            answer = 1;
        } else {
            answer = nothingToDeselect ? 0 : 1;
        }
    } else if (is("Copy")) {
        if (!perform) {
            if (!(options & GTreeInformer::kCopyingAllowed)) {
                answer = -1;
            } else if (!empty) {
                CmIterator* it = selection->newIterator();
                // One shared object among the selected is enough for the query to answer yes.
                while (CmObject* item = it->next())
                    if (item->isA("FShared")) {
                        answer = 1;
                        break;
                    }
                delete it;
            }
        } else {
            UClipboard& clipboard = UClipboard::getClipboard();
            clipboard.removeAllItems();
            if (selection) {
                CmIterator* it = selection->newIterator();
                while (CmObject* item = it->next())
                    if (item->isA("FShared"))
                        clipboard.addItem(item);
                delete it;
            }
            answer = 1;
        }
    } else if (is("Open")) {
        if (!perform) {
            answer = current_ && !(options & GTreeInformer::kNoCellEditing) ? 1 : 0;
        } else {
            if (current_ && informer_) {
                const int32_t column = informer_->getTitleColumn();
                RowPosition position;
                position.entry = current_;
                URect cell;
                if (locateRow(position))
                    getRowRect(position, cell);
                int32_t left = 0;
                int32_t right = 0;
                // The row rect supplies top and bottom; the title column, if the list knows its
                // extent, supplies left and right.
                if (columns_ && columns_->getColumnExtent(column, left, right)) {
                    cell.left = left;
                    cell.right = right;
                }
                editedEntry_ = current_;
                editedColumn_ = column;
                editMode_ = kEditCell;
                informer_->onCellClick(current_, cell, column, this, 0);
            }
            answer = 1;
        }
    } else {
        if (perform)
            return GViewer::handleMessage(message);
        // A query about an Edit action with another name is answered here with -1, while
        // performing such an action is left to the base class above.
        answer = -1;
    }
    if (answer == 0)
        return false;
    setMessageAnswer(message, answer);
    return true;
}

// --- Drag and drop ---------------------------------------------------------------------

void GTreeViewerBase::startDrag()
{
    GTreeSelection* selection = getTreeViewerSelection();
    if (!selection || selection->getEntries().getCount() == 0 || !isDragAllowed())
        return;
    auto* pack = new UDragPack(selection, this, 0);
    URect outline;
    URect visible;
    // The outline is clipped to the visible part, so selected rows scrolled out of sight do not
    // enlarge it. Without a selection rect the pack is tracked with no drag rect set.
    if (getSelectionRect(selection, outline)) {
        if (getVisibleRect(visible))
            outline.intersect(visible);
        pack->setDragRect(outline);
    }
    pack->track();
    pack->release();
    // Tracking has ended by now, so a target left in the informer would be stale.
    if (informer_)
        informer_->setDropTarget(nullptr);
}

// Appends plain pointers without retaining them, so the list is good only while the drag and the
// selection behind it last. A selection is preferred to loose items, which are read from last to
// first: items 0, 1, 2 come out as 2, 1, 0.
void GTreeViewerBase::collectDragged(UDragPack* drag, std::vector<CmObject*>& out)
{
    GSelection* selection = nullptr;
    if (drag->isSource(this)) {
        selection = getSelection();
    } else if (CmObject* item = drag->getItemAs(0, "GSelection"); item && item->isA("GSelection")) {
        selection = static_cast<GSelection*>(item);
    }
    if (selection) {
        CmIterator* it = selection->newIterator();
        while (CmObject* object = it->next())
            out.push_back(object);
        delete it;
        return;
    }
    for (int32_t i = drag->getItemCount() - 1; i >= 0; --i)
        if (CmObject* item = drag->getItemAs(i, "CmObject"))
            out.push_back(item);
}

bool GTreeViewerBase::acceptsDrop(GTreeEntry* entry, const std::vector<CmObject*>& dragged)
{
    if (!entry || !informer_ || (!entry->hasFlag(GTreeEntry::kFolder) && !entry->getDataObject()))
        return false;
    // A folder without a data object stands for itself as the target.
    CmObject* target = entry->getDataObject() ? entry->getDataObject() : entry;
    // A null object asks whether the target takes anything at all. After that a single acceptable
    // object suffices, as dropAt filters the rest one by one; an empty drag is refused.
    if (!informer_->canInsert(nullptr, target))
        return false;
    return std::any_of(dragged.begin(), dragged.end(), [&](CmObject* o) { return informer_->canInsert(o, target); });
}

void GTreeViewerBase::redrawTargetTitle(GTreeEntry* entry, bool erase, UDragPack* drag)
{
    if (!entry)
        return;
    FeedbackHidden hidden(drag, this);
    drawEntry(nullptr, entry, erase, false);
}

bool GTreeViewerBase::trackDropTarget(const UPoint& where, UDragPack* drag)
{
    GTree* tree = getTree();
    const int32_t rows = getRowCount();
    if (!tree || !informer_ || !drag || rows <= 0)
        return false;
    std::vector<CmObject*> dragged;
    collectDragged(drag, dragged);
    GTreeEntry* target = nullptr;
    const int32_t row = getRowAt(where.y);
    // The test against the top of row 0 is needed because getRowAt may truncate toward zero: in
    // GTreeViewer y = 0 gives (0 - 6) / 16 = 0, although the first row starts at 6. Points above
    // the first row or below the last one offer the root instead.
    if (where.y >= getRowTop(0) && row >= 0 && row < rows) {
        // Walks up row by row, not parent by parent, to the nearest row that accepts. In
        // GTreeViewer y = 50 gives (50 - 6) / 16 = 2, so rows 2, 1 and 0 are tried in turn.
        for (int32_t i = row; i >= 0 && !target; --i) {
            RowPosition position;
            position.index = i;
            if (locateRow(position) && acceptsDrop(position.entry, dragged))
                target = position.entry;
        }
    } else if (acceptsDrop(tree->getRoot(), dragged)) {
        target = tree->getRoot();
    }
    // Nothing is redrawn while the target stays the same, which is the usual case as the mouse
    // moves within a row.
    if (target != informer_->getDropTarget()) {
        FeedbackHidden hidden(drag, this);
        GTreeEntry* old = informer_->getDropTarget();
        // The target is cleared before the old entry is drawn, and the new one is set before its
        // own drawing, because the highlight follows the informer's current target.
        informer_->setDropTarget(nullptr);
        if (old)
            drawEntry(nullptr, old, true, false);
        informer_->setDropTarget(target);
        if (target)
            drawEntry(nullptr, target, false, false);
    }
    return target != nullptr;
}

bool GTreeViewerBase::canAcceptDrop(const UPoint& where, UDragPack* drag) { return trackDropTarget(where, drag); }

void GTreeViewerBase::clearDropTarget(UDragPack* drag)
{
    if (!informer_)
        return;
    GTreeEntry* target = informer_->getDropTarget();
    if (!target)
        return;
    // Cleared just for the redraw, so the title is painted without its highlight, then put back
    // for callers that still need it.
    informer_->setDropTarget(nullptr);
    redrawTargetTitle(target, true, drag);
    informer_->setDropTarget(target);
}

bool GTreeViewerBase::onDragLeave(const UPoint& where, UDragPack* drag)
{
    const bool answer = GViewer::onDragLeave(where, drag);
    clearDropTarget(drag);
    if (informer_)
        informer_->setDropTarget(nullptr);
    return answer;
}

bool GTreeViewerBase::onDrop(const UPoint& where, UDragPack* drag) { return dropAt(where, drag) != 0; }

int32_t GTreeViewerBase::dropAt(const UPoint& where, UDragPack* drag)
{
    GTree* tree = getTree();
    if (!tree || !informer_ || !drag)
        return 0;
    // Normally the target found during tracking is used; if there is none, the point of the drop
    // is tracked once more before giving up.
    GTreeEntry* target = getDropTarget();
    if (!target) {
        trackDropTarget(where, drag);
        target = getDropTarget();
    }
    clearDropTarget(drag);
    if (!target)
        return 0;
    informer_->setDropTarget(nullptr);
    if (!drag->isSource(this)) {
        std::vector<CmObject*> dropped;
        collectDragged(drag, dropped);
        CmLinkedList accepted;
        // The target was accepted for at least one object, not for all, so each is checked again
        // here.
        for (CmObject* object : dropped)
            if (tree->canInsert(target, object))
                accepted.add(object);
        CmLinkedList objects;
        // The informer turns the accepted objects into those to insert; if it declines or supplies
        // none, the drop is refused before the tree is touched.
        if (!informer_->collectEntries(accepted, objects) || objects.getCount() == 0)
            return 0;
        if (!managedParent(target)) {
            auto* macro = new GTreeMacroCommand(tree);
            CmIterator* it = objects.newIterator();
            while (CmObject* object = it->next())
                macro->add(new GTreeInsertCommand(tree, target, object, nullptr));
            delete it;
            macro->perform(gInsertText.getText(), editProcessor());
            macro->release();
        } else if (tree->insertObjects(target, objects)) {
            tree->deferChanged(1);
        }
        return 2;
    }
    GTreeSelection* selection = getTreeViewerSelection();
    std::vector<GTreeEntry*> kept;
    bool managedSeen = false;
    CmIterator* it = selection->getEntries().newIterator();
    bool refused = false;
    while (CmObject* object = it->next()) {
        auto* entry = static_cast<GTreeEntry*>(object);
        GTreeEntry* parent = entry->getParent();
        // An entry without a parent is the root, which cannot be moved; its presence refuses the
        // whole drop, not just that entry.
        if (!parent || (managedSeen && !managedParent(parent))) {
            refused = true;
            break;
        }
        managedSeen = managedSeen || managedParent(parent);
        // An entry that cannot go under the target is left where it is, while the others still
        // move.
        if (tree->canMove(entry, target))
            kept.push_back(entry);
    }
    delete it;
    if (refused || kept.empty())
        return 0;
    // One entry from a managed parent sends the whole move directly into the tree, outside the
    // undoable commands.
    if (managedSeen) {
        CmLinkedList list;
        for (GTreeEntry* entry : kept)
            list.add(entry);
        if (tree->moveEntries(list, target))
            tree->deferChanged(1);
    } else {
        auto* macro = new GTreeMacroCommand(tree);
        for (GTreeEntry* entry : kept)
            macro->add(new GTreeMoveCommand(tree, entry, target));
        macro->perform(gMoveText.getText(), editProcessor());
        macro->release();
    }
    return 1;
}

} // namespace lumetra
