#pragma once
// The preferences dialog's tree: a scroll view whose content viewer lists
// the visible entries of a tree (each entry with the folder flag 0x200 set), indented by
// depth, with one selected entry. Selecting an entry, by a click or selectEntry, is
// announced to the viewer's dependents at once.
//
// It has the viewer's selection, drawing and sizing only: no expanding, renaming, dragging,
// columns or keyboard navigation. Its list is a plain view of its own (GTreeListView): the
// full tree view (GTreeView over GTreeViewer) lives in a library above the preferences.

#include <cstdint>
#include <vector>

#include "ui/controls/UScrollView.h"

namespace lumetra {

class GTree;
class GTreeEntry;
class GTreeInformer;

class GTreeListView : public UView {
    LUMETRA_DECLARE_CLASS(GTreeListView, UView)
public:
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kIndent = 16;
    static constexpr int32_t kTextInset = 4;

    GTreeListView() = default;
    // The informer is retained.
    GTreeListView(const URect& frame, GTreeInformer* informer);
    ~GTreeListView() override;

    GTree* getTree() const;
    GTreeInformer* getInformer() const { return informer_; }
    // The shown entries in order; refilled from the tree by rebuild.
    const std::vector<GTreeEntry*>& getRows() const { return rows_; }
    void rebuild();
    // Selects the entry when it is shown (null clears the selection); a change is announced.
    void selectEntry(GTreeEntry* entry);
    GTreeEntry* getSelectedEntry() const { return selected_; }
    // The width the longest indented name needs and the height of all rows.
    void sizeToContent();
    void setViewerFlags(int32_t flags) { viewerFlags_ |= flags; }
    int32_t getViewerFlags() const { return viewerFlags_; }

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;

private:
    void collect(GTreeEntry* parent, int32_t depth);
    int32_t depthOf(const GTreeEntry* entry) const;

    GTreeInformer* informer_ = nullptr;
    std::vector<GTreeEntry*> rows_; // not retained: the tree holds them
    std::vector<int32_t> depths_;
    GTreeEntry* selected_ = nullptr;
    int32_t viewerFlags_ = 0;
};

class GTreeListScrollView : public UScrollView {
    LUMETRA_DECLARE_CLASS(GTreeListScrollView, UScrollView)
public:
    GTreeListScrollView() = default;
    // The viewer takes the caller's reference to the informer.
    GTreeListScrollView(const URect& frame, GTreeInformer* informer, int32_t viewFlags, int32_t viewerFlags,
              int32_t scrollFlags);
    GTreeListView* getViewer() const;
};

void registerTreeListScrollViewClasses();

} // namespace lumetra
