#pragma once
// The project browser window: a floating window on one project that shows its tracks,
// parts and events as a tree beside a table of the current container's contents, with a
// tool bar over both. Its edit unit keeps the browser's selection in step with the
// project window's both ways (while "Sync Selection" is on), titles the window after the
// project and hands the project's own commands typed in the browser to the project window.

#include "framework/editors/GEditUnitController.h"
#include "ui/windows/UDocWindow.h"

#include <cstdint>

namespace lumetra {

class GFolderViewer;
class GSelection;
class GTreeViewer;
class MRoot;
class PArrInformer;
class PTimeScale;
class TTimeDomainValue;
class UStringListValue;
class UValue;

class PArrExplorer : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PArrExplorer, UDocWindow)
public:
    static constexpr int32_t kLeft = 100, kTop = 100, kRight = 1000, kBottom = 600;
    static constexpr uint32_t kStyle = 0x438FF;
    static constexpr int32_t kMinimumWidth = 415;

    // The registry's window: no project, no content.
    PArrExplorer() : PArrExplorer(nullptr, nullptr) {}
    PArrExplorer(MRoot* root, PTimeScale* timeScale);
    ~PArrExplorer() override;

    // The browser showing the root in front, else a new one on the time scale; none
    // without a root or a window server.
    static PArrExplorer* openFor(MRoot* root, PTimeScale* timeScale);
    // The open browser of the root; none.
    static PArrExplorer* findFor(MRoot* root);
};

class PArrExplorerController : public GEditUnitController {
    LUMETRA_DECLARE_CLASS(PArrExplorerController, GEditUnitController)
public:
    // Settings of the browser.
    static constexpr const char* kSection = "PArrInformer";
    static constexpr int32_t kSectionVersion = 20;
    static constexpr const char* kSyncKey = "Sync Selection";
    // Tags of the tool bar values the informer answers, and the controller's own.
    static constexpr int32_t kExpandAllTag = 20000;
    static constexpr int32_t kCollapseAllTag = 20001;
    static constexpr int32_t kInsertTag = 20002;
    static constexpr int32_t kSyncTag = 1000;
    static constexpr int32_t kTreePaneWidth = 210;
    static constexpr int32_t kScrollStyle = 16;

    PArrExplorerController() : PArrExplorerController(nullptr, nullptr) {}
    // Retains the root and follows its document.
    PArrExplorerController(MRoot* root, PTimeScale* timeScale);
    PArrExplorerController(const PArrExplorerController&) = delete;
    PArrExplorerController& operator=(const PArrExplorerController&) = delete;
    // Stores the sync switch under "Sync Selection".
    ~PArrExplorerController() override;

    // The frame with the tool bars and the explorer; none without a root.
    UView* createView(const URect& rect) override;
    UView* createEditView(const URect& rect) { return createView(rect); }
    // "Browse Project - " and the project's name.
    bool getTitle(CmStr& text) override;
    bool removeSubController(GViewer* viewer) override;
    void update(CmObject* sender, int32_t hint) override;
    using GEditUnitController::update;
    bool handleMessage(FMessage* message) override;
    // The tool bar's values by name; none while there is no informer.
    UValue* getValue(const char* name) override;

    // Browser selection to project window: the linked objects become the project's.
    void selectInProject(GSelection* selection);
    // Project selection to browser: the deepest selected events under a track.
    void syncFromProject();
    // Every track at any folder depth gets its children listed.
    void loadTrackEntries();

    MRoot* getRoot() const { return root_; }
    PArrInformer* getInformer() const { return informer_; }
    bool isSyncSelection() const { return syncSelection_; }
    GTreeViewer* getTreeViewer() const;
    GFolderViewer* getFolderViewer() const;

private:
    void followSelections(bool follow);

    MRoot* root_ = nullptr;
    PTimeScale* timeScale_ = nullptr; // not retained
    PArrInformer* informer_ = nullptr; // the explorer view keeps it
    bool syncSelection_ = false;
    bool following_ = false;
    UValue* expandAllValue_ = nullptr;
    UValue* collapseAllValue_ = nullptr;
    UStringListValue* insertKindValue_ = nullptr;
    UStringListValue* filterKindValue_ = nullptr;
    TTimeDomainValue* domainValue_ = nullptr;
    UValue* addValue_ = nullptr;
    UValue* syncValue_ = nullptr;
};

void registerExplorerClasses();

} // namespace lumetra
