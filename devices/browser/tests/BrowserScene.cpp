/*
 * Builds a studio with one synthetic device, opens the real browser over it and brings it to a
 * fixed state for image tests. The base class owns the studio and the window, and the derived
 * constructor adds the device before the browser opens, then selects it. On destruction the window
 * goes first, because it shows objects of the studio.
 */
#include "devices/browser/tests/BrowserScene.h"

#include "devices/browser/PDeviceTreeController.h"
#include "devices/core/PDevice.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PStudio.h"
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "devices/browser/PDeviceTreeInformer.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

class TwoParameterDevice : public PDevice {
public:
    TwoParameterDevice() : PDevice("Synth")
    {
        volume.setTag(1);
        volume.setValue(100);
        pan.setTag(2);
        pan.setValue(64);
    }
    int32_t getParameterCount() override { return 2; }
    // Yields the tag of the parameter: index 0 gives 1 and index 1 gives 2, the tags that
    // queryParameterKind5 maps to volume and pan.
    int32_t getParameterValue(int32_t index) override { return index + 1; }
    UValue* queryParameterKind5(int32_t tag) override { return tag == 1 ? &volume : tag == 2 ? &pan : nullptr; }
    bool getParameterName(int32_t tag, CmStr& text) override
    {
        text = tag == 1 ? "Volume" : "Pan";
        return true;
    }
    UIntValue volume{0, 127};
    UIntValue pan{0, 127};
};

} // namespace

StudioBrowserScene::StudioBrowserScene() : studio_(new PStudio()) {}

void StudioBrowserScene::openBrowser()
{
    PDeviceTreeController::openBrowser(studio_->getDeviceTree(), 1);
    window_ = PDeviceTreeController::findBrowser(studio_->getDeviceTree());
}

BrowserScene::BrowserScene()
{
    auto* device = new TwoParameterDevice();
    studio_->addDevice(device, 0);
    openBrowser();
    // An early return leaves a scene that is still valid to destroy; a test learns of the failure
    // from a null window().
    if (!window_)
        return;
    auto* owner = dynamic_cast<GEditController*>(window_->getOwner());
    auto* unit = owner ? dynamic_cast<PDeviceTreeController*>(owner->getActiveUnit()) : nullptr;
    if (!unit)
        return;
    GTree* tree = unit->getInformer()->getTree();
    tree->setExpanded(tree->getRoot(), true);
    if (GTreeEntry* entry = tree->getRoot()->findChildFor(device)) {
        // The entry is used in both panes: selected in the tree and opened as the folder of the
        // list, which is what puts the two parameters in view.
        GTreeViewer* viewer = unit->getExplorer()->getTreeView()->getViewer();
        viewer->selectEntry(entry, true, false);
        unit->getExplorer()->getFolderView()->getViewer()->openFolder(entry);
    }
    window_->invalidateAll();
}

StudioBrowserScene::~StudioBrowserScene()
{
    // A window that has already left the desktop is neither removed nor released here, so its
    // reference is not given up twice.
    if (window_)
        if (UDesktop* desktop = UDesktop::getDesktop(); desktop && desktop->containsWindow(window_)) {
            desktop->removeWindow(window_);
            window_->release();
        }
    studio_->clear();
    delete studio_;
}

} // namespace lumetra::testing
