#pragma once
// PPoolController: the edit unit of a pool window. It builds the window's content (the
// media tree with the pool informer, the status strip and the search pane when shown, the
// tool bar from the skin), owns the values the skin's tool bar binds to by name, keeps the
// working-directory and record-folder texts current, previews media items and titles the
// window. One per pool window; user-interface thread only.

#include "framework/editors/GEditUnitController.h"

#include <cstdint>

namespace lumetra {

class CmObject;
class GTreeView;
class GTreeViewer;
class PMediaDescriptor;
class PPool;
class PPoolInformer;
class PPoolStatusView;
class PPreviewer;
class PSearchView;
class UMenu;
class UMenuValue;
class UStringValue;
class UValue;

class PPoolController : public GEditUnitController {
    LUMETRA_DECLARE_CLASS(PPoolController, GEditUnitController)
public:
    // The "View" menu's tags: 1 to 8 are the informer's column numbers.
    enum : int32_t { kFirstColumnTag = 1, kLastColumnTag = 8, kShowAllTag = 1000, kHideAllTag = 1001, kOptimizeWidthTag = 1004 };
    // The tree view's construction values and the viewer option the pool passes on.
    static constexpr int32_t kTreeViewerFlags = 534;
    static constexpr int32_t kTreeScrollFlags = 19;
    static constexpr int32_t kTreeHeaderHeight = 16;
    static constexpr int32_t kTreeViewerOption = 0x80;
    static constexpr int32_t kStatusBarHeight = 20;
    // The scheme metric of the scroll bar's width.
    static constexpr int32_t kScrollBarMetric = 6;
    // Room the search pane leaves the tree, the gap above the status strip and the
    // separator's limit.
    static constexpr int32_t kMinTreeHeight = 80;
    static constexpr int32_t kSearchGap = 2;
    static constexpr int32_t kSeparatorLimit = 70;
    static constexpr int32_t kToolBarWidth = 350;
    static constexpr int32_t kToolBarHeight = 30;
    static constexpr const char* kShowStatusKey = "Show Statusbar";
    static constexpr char kPathSeparator = '\\';

    PPoolController() : PPoolController(nullptr) {}
    // The pool is not retained: its window outlives the controller.
    explicit PPoolController(PPool* pool);
    // Shares the values and the views.
    PPoolController(const PPoolController& other);
    PPoolController& operator=(const PPoolController&) = delete;
    ~PPoolController() override;
    CmObject* clone() const override { return new PPoolController(*this); }

    void update(CmObject* sender, int32_t hint) override;
    // The edit frame with the tree view (and the status strip when the settings ask for it).
    UView* createView(const URect& frameRect) override;
    UView* createContent(const URect& frameRect) { return createView(frameRect); }
    // A 350 x 30 bar holding the skin's "PoolToolBar" (empty without it); the rect is
    // not used.
    UView* createToolBar(const URect& rect) override;
    // "Library - name", "Pool - project"; "Untitled" in place of a missing name. True.
    bool getTitle(CmStr& text) override;
    // Without a frame the tree view is gone with it.
    void setFrame(UView* frame) override;
    // "infoButton", "showSearch", "expandAll", "collapseAll", "preview", "previewLoop",
    // "import", "projectFolder", "recordFolder", "viewOptions"; none for any other name.
    UValue* getValue(const char* name) override;

    GTreeViewer* getTreeViewer() const;
    GTreeView* getTreeView() const { return treeView_; }
    // The first object of the viewer's selection; none.
    CmObject* getFirstSelected() const;
    // The first selected media item outside the trash; none.
    PMediaDescriptor* getSelectedMedia() const;

    void showStatusBar(UView* frame, bool show);
    void showSearchView(UView* frame, bool show);

    // False for an item that is not online or without a previewer for its class.
    bool startPreview(PMediaDescriptor* item, int32_t start, int32_t length);
    void stopPreview();
    bool isPreviewing() const;

    void updateProjectFolderText();
    void updateRecordFolderText(bool redraw);

    PPool* getPool() const { return pool_; }
    PPoolInformer* getInformer() const { return informer_; }
    PPoolStatusView* getStatusView() const { return statusView_; }
    PSearchView* getSearchView() const { return searchView_; }
    PPreviewer* getPreviewer() const { return previewer_; }
    UMenu* getViewMenu() const;

private:
    UValue* makeSwitch();
    void setSwitch(UValue* value, bool on);
    bool isOwnPreview() const;
    bool isShownIn(const UView* view) const;
    void watchPreviewer(PPreviewer* previewer);

    PPreviewer* previewer_ = nullptr;
    PPool* pool_ = nullptr;
    PPoolInformer* informer_ = nullptr; // held by the tree view's viewer
    GTreeView* treeView_ = nullptr;     // a child of the frame
    PPoolStatusView* statusView_ = nullptr;
    PSearchView* searchView_ = nullptr;
    UValue* infoButton_ = nullptr;
    UValue* showSearch_ = nullptr;
    UValue* expandAll_ = nullptr;
    UValue* collapseAll_ = nullptr;
    UValue* preview_ = nullptr;
    UValue* previewLoop_ = nullptr;
    UValue* import_ = nullptr;
    UStringValue* projectFolder_ = nullptr;
    UStringValue* recordFolder_ = nullptr;
    UMenuValue* viewOptions_ = nullptr;
};

void registerPoolControllerClasses();

} // namespace lumetra
