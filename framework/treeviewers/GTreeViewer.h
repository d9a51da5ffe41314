#pragma once
// The tree viewers: GTreeViewerBase holds the row protocol shared by every viewer of a
// GTree (rows by index, the informer link, the column list, the current entry, keys and
// the reaction to tree changes); GTreeViewer lays the tree out as indented rows of 16
// pixels with expand boxes, connecting lines, icons and titles, and keeps the open entry.
// Everything shown about a data object comes from the tree's informer.

#include <cstdint>

#include "framework/editors/GViewer.h"
#include "framework/trees/GTreeInformer.h"
#include "ui/windows/UKeySelector.h"

#include <vector>

namespace lumetra {

class GTree;
class GTreeEntry;
class GAction;
class GActionProcessorBase;
class GTreeEntryPredicate;
class GTreeIterator;
class GTreeSelection;
class UColumnList;
class UControl;
class UDragPack;
class UDrawDevice;
class UDrawPort;

struct RowPosition {
    int32_t index = -1;
    int32_t depth = 0;
    GTreeEntry* entry = nullptr;
};

class GTreeViewerBase : public GViewer, public GTreeSelectionSource, public UKeySelection {
    LUMETRA_DECLARE_CLASS(GTreeViewerBase, GViewer)
public:
    // Viewer flags as stored (0x1 and 0x2 are given inverted to the constructor).
    static constexpr int32_t kShowAll = 0x1;
    static constexpr int32_t kShowRoot = 0x2;
    static constexpr int32_t kNoBoxes = 0x8;
    static constexpr int32_t kMultiple = 0x10;
    static constexpr int32_t kNoIcons = 0x20;
    static constexpr int32_t kColumnLines = 0x40;
    static constexpr int32_t kRubberBand = 0x80;
    static constexpr int32_t kDialogMode = 0x100;
    static constexpr int32_t kTypeAhead = 0x200;
    static constexpr int32_t kNoTracking = 0x400;
    static constexpr int32_t kWholeRow = 0x800;
    static constexpr int32_t kTransparent = 0x1000;
    static constexpr int32_t kMovingEditor = 0x4000;

    GTreeViewerBase(const URect& frame, GTreeInformer* informer);
    ~GTreeViewerBase() override;

    GTreeInformer* getInformer() const { return informer_; }
    GTree* getTree() const;
    int32_t getTreeFlags() const { return treeFlags_; }
    bool hasTreeFlag(int32_t bits) const { return (treeFlags_ & bits) != 0; }
    UColumnList* getColumnList() const { return columns_; }
    GTreeEntry* getCurrentEntry() const { return current_; }
    GTreeSelection* getTreeViewerSelection();
    GSelection* getTreeSelection() override;
    GSelection* createSelection() override;

    // --- Row protocol -------------------------------------------------------------------
    virtual GTreeEntry* getDropTarget() = 0;
    virtual int32_t selectParent() = 0;
    virtual int32_t getCurrentIndex();
    // Also the type-ahead selector's selection.
    void selectIndex(int32_t index) override;
    // False past the last row.
    virtual bool getTitleAt(int32_t index, CmStr& title);
    virtual void drawEntry(UDrawDevice* port, GTreeEntry* entry, bool erase, bool plain);
    virtual void selectAll(bool select);
    virtual bool getContentSize(URect& rect) = 0;
    // The caller deletes it.
    virtual GTreeIterator* newRowIterator() = 0;
    virtual bool getRowRect(const RowPosition& position, URect& rect) = 0;
    virtual int32_t getRowCount() = 0;
    virtual int32_t getRowTop(int32_t index) = 0;
    virtual int32_t getRowAt(int32_t y) = 0;
    virtual void selectRow(RowPosition& position, bool scroll);
    virtual void stepHorizontally(bool left);
    // The Return key: the current entry's cell is offered to the informer.
    virtual void openCurrent() = 0;
    virtual void redrawRow(const RowPosition& position, bool erase, bool quiet) = 0;
    virtual void addRow(RowPosition& position, const URect& rect, bool exclusive) = 0;
    virtual void removeRow(RowPosition& position, const URect& rect) = 0;

    // Completes a position from its entry, else from its index; false when neither is a row.
    virtual bool locateRow(RowPosition& position);
    void selectEntry(GTreeEntry* entry, bool redraw, bool scroll);
    void sizeToContent();
    bool setColumnList(UColumnList* columns);
    void scrollRowIntoView(int32_t index);
    bool isSelected(const GTreeEntry* entry);

    // Typed characters select the row whose title begins with them (viewer flag 0x200).
    void setTypeAhead(bool on);
    UKeySelector* getTypeAhead() const { return keySelector_; }
    // Replaces the selection by the container's entries.
    void selectEntries(CmContainer& entries, bool scroll);
    // Selects every entry the predicate accepts, expanding their ancestors; false for none.
    bool selectMatching(GTreeEntryPredicate& predicate);

    bool onKeyDown(const UKeyCode& key) override;
    bool onIdle() override;
    void onFocusGained() override;
    void onFocusLost() override;
    void onAttached(UView* parent) override;
    bool onMouseUp(const UPoint&) override { return true; }
    // The tool hears of them; the viewer takes them (no in-place editor exists to pass to).
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;

    // --- Editing ------------------------------------------------------------------------
    // Edit modes: a cell editor of the informer, a title rename.
    static constexpr int32_t kEditCell = -1;
    static constexpr int32_t kEditRename = -1000;
    // Tags of the editors, from one counter of every viewer: -1000 down to -9999.
    static constexpr int32_t kFirstEditTag = -1000;
    static constexpr int32_t kLastEditTag = -10000;
    // The tag the next editor gets (after the counter's reset at its end).
    static int32_t peekEditTag();

    // Ends any open editor, keeps rect and mode, and installs the control (informers
    // call it from their cell click). The viewer takes over the caller's reference.
    void startEditControl(UControl* control, const URect& rect, int32_t mode);
    // Ends the current editor (committing its value) and installs another, or none.
    void setEditControl(UControl* control);
    UControl* getEditControl() const { return editControl_; }
    GTreeEntry* getEditedEntry() const { return editedEntry_; }
    int32_t getEditedColumn() const { return editedColumn_; }
    int32_t getEditMode() const { return editMode_; }
    const URect& getEditRect() const { return editRect_; }
    // A title editor on the entry; false when the entry may not be renamed.
    bool beginRename(GTreeEntry* entry, const URect& rowRect);
    // A new entry "New Folder" under the parent, undoably, then renamed.
    void createFolder(GTreeEntry* parent);
    bool isRenameAllowed() const;
    // 20 with an icon, else 0.
    int32_t getIconWidth(GTreeEntry* entry);
    bool isDragAllowed() const;

    // The Edit actions (2000 perform, 2001 query) and "ResetEditControl".
    bool handleMessage(FMessage* message) override;
    // The editor's and its value's notices; everything else goes on to the viewer.
    void update(CmObject* sender, int32_t hint) override;
    using GViewer::update;

    // --- Drag and drop -----------------------------------------------------------------
    // Drags the selection from a press (the drag is tracked until it ends).
    void startDrag();
    // The drop target under the point, highlighted; whether one accepts.
    bool trackDropTarget(const UPoint& where, UDragPack* drag);
    bool canAcceptDrop(const UPoint& where, UDragPack* drag) override;
    // Removes the highlight; the informer keeps the target (callers clear it).
    void clearDropTarget(UDragPack* drag);
    bool onDragLeave(const UPoint& where, UDragPack* drag) override;
    // 2 inserted (another source), 1 moved (own drag), 0 refused.
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    int32_t dropAt(const UPoint& where, UDragPack* drag);
    // The "Delete" action: 1 when something was removed.
    bool deleteSelection(GAction* action);

protected:
    // The rename rect from the row rect; the base only moves the left edge past the icon.
    virtual void placeRenameRect(GTreeEntry* entry, URect& rect);
    // The title with its icon, highlighted when selected or the drop target; its width.
    int32_t drawTitle(UDrawDevice* port, const URect& rect, GTreeEntry* entry, bool plain, bool focus);
    void drawIcon(UDrawDevice* port, GTreeEntry* entry, int32_t left, int32_t top);
    // The informer's background (unless transparent) and, with two or more shown columns and
    // the column-lines flag, the lines between them, inside r.
    void paintBackground(UDrawPort& port, const URect& r);
    // Redraws the edited row strip (from x = 0) and, unless only this, the other views.
    void redrawEditedRow(bool everyView);
    // The edit controller's action processor, or none (the commands' default).
    GActionProcessorBase* editProcessor() const;
    // The dragged objects: of this viewer's own drag, its selection; else the package's.
    void collectDragged(UDragPack* drag, std::vector<CmObject*>& out);
    bool acceptsDrop(GTreeEntry* entry, const std::vector<CmObject*>& dragged);
    // Hides the package's feedback around a redraw of this viewer's own drag.
    void redrawTargetTitle(GTreeEntry* entry, bool erase, UDragPack* drag);
    void reselectAfterRemoval(int32_t index);
    virtual void viewerUpdate(CmObject* sender, int32_t hint);

protected:
    // Selection tracking of a click at P, following the mouse across the rows while the
    // button is down; true when the mouse ended on another row.
    bool trackSelection(const UPoint& where, uint8_t modifiers);
    void setTreeFlags(int32_t flags) { treeFlags_ = flags; }
    void setCurrent(GTreeEntry* entry) { current_ = entry; }
    // The window is told with a temporary value (tag 1, value 1).
    void confirmWindow();
    bool handleVerticalKey(const UKeyCode& key);

    GTreeInformer* informer_;
    int32_t treeFlags_ = 0;
    UColumnList* columns_ = nullptr;
    GTreeEntry* current_ = nullptr;
    int32_t editedColumn_ = 0;
    int32_t pendingEditRow_ = -1;
    int32_t editMode_ = -1;
    UControl* editControl_ = nullptr;
    GTreeEntry* editedEntry_ = nullptr;
    // Each viewer keeps its own rect: a rename in another viewer must not move this one.
    URect editRect_;

private:
    // The type-ahead selector's list: rows by index, over a snapshot taken per key.
    int32_t getSelectedIndex() override { return getCurrentIndex(); }
    const char* getItemText(int32_t index) override;
    int32_t getItemCount() override;
    void redrawCurrent();

    UKeySelector* keySelector_ = nullptr;
    std::vector<GTreeEntry*> typedRows_;
    CmStr typedTitle_;
};

class GTreeViewer : public GTreeViewerBase {
    LUMETRA_DECLARE_CLASS(GTreeViewer, GTreeViewerBase)
public:
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kTopMargin = 6;
    static constexpr int32_t kIndent = 25;
    static constexpr int32_t kIconWidth = 20;

    // Flags as callers give them: 0x1 folders only, 0x2 root hidden, the rest as stored.
    GTreeViewer(const URect& frame, GTreeInformer* informer, int32_t flags);
    // No informer: no rows.
    GTreeViewer() : GTreeViewer(URect(), nullptr, 0) {}
    ~GTreeViewer() override;

    GTreeEntry* getOpenEntry() const { return openEntry_; }
    void setCurrentEntry(GTreeEntry* entry, bool force);
    void expandAll(bool expand);
    void toggleCurrent();

    GTreeEntry* getDropTarget() override;
    int32_t selectParent() override;
    void selectAll(bool select) override;
    bool getContentSize(URect& rect) override;
    GTreeIterator* newRowIterator() override;
    bool getRowRect(const RowPosition& position, URect& rect) override;
    int32_t getRowCount() override;
    int32_t getRowTop(int32_t index) override { return kRowHeight * index + kTopMargin; }
    // Truncated toward zero.
    int32_t getRowAt(int32_t y) override { return (y - kTopMargin) / kRowHeight; }
    void stepHorizontally(bool left) override;
    // The informer's cell click on column 0; when it opens nothing (or cell editing is
    // forbidden), the current entry is expanded or collapsed.
    void openCurrent() override;
    void redrawRow(const RowPosition& position, bool erase, bool quiet) override;
    void addRow(RowPosition& position, const URect& rect, bool exclusive) override;
    void removeRow(RowPosition& position, const URect& rect) override;

    // The 9 × 9 box of a row at depth d and top y.
    static URect expandBoxRect(int32_t depth, int32_t top);
    // Rows of the vertical line below an entry (cached in the entry).
    int32_t countVisibleDescendants(GTreeEntry* entry);
    int32_t rowFilter() const;

    void draw(const URect& update) override;
    bool onMouseDown(const UPoint& where) override;
    // A press with the modifiers and click kind the event loop reported.
    bool click(const UPoint& where, uint8_t modifiers, bool doubleClick);
    void viewerUpdate(CmObject* sender, int32_t hint) override;
    // The union of the row rects of the selected entries that are rows; empty when none.
    bool getSelectionRect(GSelection* selection, URect& rect) override;

private:
    void drawExpandBox(UDrawDevice* port, const URect& box, bool expanded);
    bool entryHasVisibleChildren(GTreeEntry* entry);
    int32_t countRowsBelow(GTreeEntry* entry, bool top);
    void placeRenameRect(GTreeEntry* entry, URect& rect) override;
    void changeOpenEntry(GTreeEntry* entry);

    GTreeEntry* openEntry_ = nullptr;
    // The entry being rebuilt while the open entry lay below it (counted): each viewer
    // keeps its own, so that every viewer of the informer gets its open entry back.
    GTreeEntry* remembered_ = nullptr;
};

void registerTreeViewerClasses();

} // namespace lumetra
