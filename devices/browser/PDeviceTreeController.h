#pragma once
// The device browser window's unit: it builds an explorer over the studio's device tree,
// answers which model its window shows, offers "Open Panel" for a device node in the
// context menu, and keeps the value column of the selected node current. Its static entry
// points open the browser and device panels and refresh a node's entry.

#include <cstdint>

#include "framework/editors/GEditUnitController.h"

namespace lumetra {

class CmContainer;
class CmLinkedList;
class GExplorerView;
class GTreeEntry;
class GTreeViewer;
class PDeviceNode;
class PDeviceTreeInformer;
class UWindow;

class PDeviceTreeController : public GEditUnitController {
    LUMETRA_DECLARE_CLASS(PDeviceTreeController, GEditUnitController)
public:
    static constexpr int32_t kBrowserCommand = 1;
    static constexpr uint32_t kWindowFlags = 0x800;
    static constexpr uint32_t kPanelWindowStyle = 255;
    static constexpr int32_t kExplorerSizeMode = 0xF00;

    PDeviceTreeController() = default;
    PDeviceTreeController(const PDeviceTreeController&) = delete;
    PDeviceTreeController& operator=(const PDeviceTreeController&) = delete;
    ~PDeviceTreeController() override;
    CmObject* clone() const override { return nullptr; }

    // Kind 1 only: an open browser comes to the front (0); else a new one opens (1, or -1
    // when no window could be made).
    static int32_t openBrowser(CmObject* model, int32_t kind);
    // The node's panel (view kind 0) in a window; null when the node has none.
    static UWindow* openDevicePanel(CmObject* model, PDeviceNode* node, bool toFront);
    static int32_t openPanelForSelection(CmObject* model, CmContainer* selection);
    // Re-reads the object's entry in the model's open browser.
    static void refreshNode(CmObject* model, CmObject* object);
    // The browser window open for the model, or null.
    static UWindow* findBrowser(CmObject* model);
    // Installs the device tree's opener and the nodes' refresh hook.
    static void install();

    UView* createView(const URect& rect) override;
    bool getTitle(CmStr& text) override;
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;

    GExplorerView* getExplorer() const { return explorer_; }
    PDeviceTreeInformer* getInformer() const { return informer_; }
    PDeviceNode* getObservedNode() const { return observedNode_; }

protected:
    // Redraws one value row so the "Value" column follows changes made elsewhere.
    virtual void redrawEntry(GTreeEntry* entry);

private:
    GTreeViewer* getViewer() const;
    void stopObserving();
    void observe(PDeviceNode* node);
    // The one selected entry, or null.
    GTreeEntry* singleSelection() const;

    CmLinkedList* observedValues_ = nullptr; // retaining, made on demand
    PDeviceNode* observedNode_ = nullptr;     // not counted; this is its dependent
    GExplorerView* explorer_ = nullptr;       // not counted: the frame holds it
    GTreeViewer* viewer_ = nullptr;           // not counted; this is its dependent
    PDeviceTreeInformer* informer_ = nullptr; // not counted: the view holds it
};

void registerDeviceTreeControllerClasses();

} // namespace lumetra
