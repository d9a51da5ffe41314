#pragma once
// PPoolController: the edit unit of a pool window. It builds the window's content (the
// media tree with the pool informer, the status strip and the search pane when shown, the
// tool bar from the skin), owns the values the skin's tool bar binds to by name, keeps the
// working-directory and record-folder texts current, previews media items and titles the
// window. One per pool window; user-interface thread only.

#include "framework/editors/GEditUnitController.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class CmContainer;
class CmObject;
class FMessage;
class GAction;
class GActionProcessorBase;
class PAudioClip;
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

// What the clip commands borrow from audio editing, which lies above the pool window's
// parts: the program installs both. Without them "Freeze Edits" and the processes are
// not offered.
struct PPoolClipOperations {
    // Freezes the clips' edits (asks its own confirmation); true on success.
    bool (*freezeClipEdits)(const std::vector<PAudioClip*>& clips) = nullptr;
    // One clip range under the action: with query whether it is offered; otherwise the
    // range's processing attached to the action as its target (an analysis runs now).
    // Negative: refused, cancelled or failed.
    int32_t (*processClipRange)(PAudioClip* clip, GAction& action, int32_t start, int32_t length, bool query,
                                bool reuseSettings) = nullptr;
};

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
    // The window's messages and commands: 1 handled (available), -1 refused, 0 not here
    // (through setMessageAnswer).
    bool handleMessage(FMessage* message) override;
    // The "Process", "Process Plugin" and "Analyze" commands over the selected clips and
    // regions.
    int32_t processSelectedClips(GAction* action, bool query);
    // "Minimize File", "Freeze Edits" and "Bounce"; 0 for other names.
    int32_t clipCommand(GAction* action, bool query);
    static void setClipOperations(const PPoolClipOperations& operations);
    static const PPoolClipOperations& getClipOperations();
    // The processor the pool's commands register with: the parent edit controller's,
    // else the application's global one; none without either.
    GActionProcessorBase* getCommandProcessor() const;
    // A modified library asks "Do you want to save this library?": "Save" closes once the
    // save succeeded, "Don't Save" closes, "Cancel" keeps the window. True otherwise.
    bool canClose() override;
    // The window's name follows getTitle.
    void updateWindowTitle();
    // The viewer's selection (data objects) in selection order; false without a viewer.
    bool getSelection(CmContainer& objects) const;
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
    int32_t dispatch(FMessage* message);
    int32_t baseAnswer(FMessage* message);
    int32_t viewMenuItem(FMessage* message, int32_t tag);
    int32_t fileCommand(FMessage* message, const char* name, bool query);
    int32_t mediaCommand(FMessage* message, GAction* action, bool query);
    int32_t createFolder(bool query);
    int32_t emptyTrash(bool query);
    int32_t removeUnusedMedia(bool query);
    int32_t selectInProject(bool query);
    int32_t updateOrigin(bool query);
    int32_t setRecordFolderCommand(bool query);
    int32_t insertIntoProject(GAction* action, bool query);
    int32_t minimizeFiles(bool query);
    int32_t freezeEdits(bool query);
    int32_t bounce(bool query);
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
