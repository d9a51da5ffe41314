#pragma once
// The folder viewer: the contents pane of a two-pane browser. It follows a GTreeViewer and
// lists, as flat rows of 16 pixels with optional columns, the children of the entry open
// there; cells are edited in place like a table (Tab and the arrows move the editor).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "framework/treeviewers/GTreeViewer.h"

namespace lumetra {

class GFolderViewer : public GTreeViewerBase {
    LUMETRA_DECLARE_CLASS(GFolderViewer, GTreeViewerBase)
public:
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kTitleInset = 6;
    // The GViewer flag of the full-row selection highlight.
    static constexpr uint32_t kFullRowHighlight = 4;
    // moveEditor directions.
    enum Direction : int32_t { kBackward = 0, kForward = 1, kUp = 2, kDown = 3, kPageUp = 4, kPageDown = 5 };

    // Follows the tree viewer (retained), on its informer.
    GFolderViewer(const URect& frame, GTreeViewer* treeViewer);
    GFolderViewer() : GFolderViewer(URect(), nullptr) {}
    ~GFolderViewer() override;

    GTreeViewer* getTreeViewer() const { return treeViewer_; }
    // The tree viewer's open entry.
    GTreeEntry* getFolder() const;
    // The folder listed now.
    GTreeEntry* getShownFolder() const { return shown_; }
    // Opens a folder entry in the tree viewer (expanding its parent there).
    void openFolder(GTreeEntry* entry);
    void redrawEntryAtRow(GTreeEntry* entry, int32_t row, bool erase, bool plain);
    // Scrolls a row not fully shown to the page edge it comes from; whether it scrolled.
    bool scrollRowToPage(int32_t row);
    // Moves the editor to the next cell that opens one in the direction.
    void moveEditor(int32_t direction);

    GTreeEntry* getDropTarget() override;
    int32_t selectParent() override;
    void drawEntry(UDrawDevice* port, GTreeEntry* entry, bool erase, bool plain) override;
    bool getContentSize(URect& rect) override;
    GTreeIterator* newRowIterator() override;
    bool getRowRect(const RowPosition& position, URect& rect) override;
    // Both from the rows kept while the tree and the informer's visibility key stay.
    int32_t getRowCount() override;
    bool locateRow(RowPosition& position) override;
    // The entries of rows first to last, both included and clamped to the rows there are:
    // from the kept rows, else by one walk that stops after the last.
    void collectRows(int32_t first, int32_t last, std::vector<GTreeEntry*>& out);
    int32_t getRowTop(int32_t index) override { return kRowHeight * index; }
    int32_t getRowAt(int32_t y) override { return y / kRowHeight; }
    void openCurrent() override;
    void stepHorizontally(bool left) override;
    void redrawRow(const RowPosition& position, bool erase, bool plain) override;
    void addRow(RowPosition& position, const URect& rect, bool exclusive) override;
    void removeRow(RowPosition& position, const URect& rect) override;
    void selectAll(bool select) override;

    void draw(const URect& update) override;
    void drawRow(UDrawDevice* port, GTreeEntry* entry, int32_t y, int32_t limit, bool plain);
    bool onMouseDown(const UPoint& where) override;
    // A press with the modifiers and click kind the event loop reported.
    bool click(const UPoint& where, uint8_t modifiers, bool doubleClick);
    bool onKeyDown(const UKeyCode& key) override;
    bool handleMessage(FMessage* message) override;
    void setFrame(const URect& frame, bool invalidate) override;
    // Full-width strips of the selected rows.
    bool getSelectionRect(GSelection* selection, URect& rect) override;

    // True while the selection a rebuild of the shown folder took along is announced: a change
    // the viewer made itself, not a row the user chose.
    bool isRestoringSelection() const { return restoringSelection_; }

protected:
    void viewerUpdate(CmObject* sender, int32_t hint) override;

private:
    // The tree viewer opened another folder.
    void follow();
    void entryChanged(GTreeEntry* entry, int32_t hint);
    // The title column's left and right edges (without columns: 0 and the view's width).
    bool titleColumnExtent(int32_t& left, int32_t& right) const;
    // The cell of a shown column index in a row strip.
    bool cellRect(int32_t shownIndex, int32_t top, URect& cell) const;
    int32_t shownIndexOfEdited() const;
    // The informer's cell editor, else a rename, on (row, shown column); true when opened.
    bool tryCell(int32_t row, int32_t shownIndex, int32_t clickKind);

    // The shown folder's rows, read again when the folder, the tree, any entry's children or
    // the informer's visibility key changed; none while the informer gives no key.
    const std::vector<GTreeEntry*>* rows();
    struct RowCache {
        std::vector<GTreeEntry*> rows;
        std::unordered_map<const GTreeEntry*, int32_t> indices; // made on the first entry asked for
        int32_t depth = 0;
        const GTreeEntry* folder = nullptr;
        const GTree* tree = nullptr;
        uint64_t generation = 0;
        uint64_t visibility = 0;
        bool valid = false;
    };
    RowCache rowCache_;

    GTreeViewer* treeViewer_;
    GTreeEntry* shown_ = nullptr;
    // What a rebuild of the shown folder's children takes along: kept by each viewer, so
    // that two viewers of one informer each get their own selection back.
    CmLinkedList savedKeys_;
    GTreeEntry* rememberedFolder_ = nullptr;
    uintptr_t rememberedKey_ = 0;
    int32_t rememberedRow_ = -1;
    bool restoringSelection_ = false;
};

void registerFolderViewerClass();

} // namespace lumetra
