/*
 * Finds the device browser's controller through a window's owner, opens an installed device in the
 * browser's tree and reads back the rows of its table. The scene's constructor chains these steps:
 * it adds a manager to the studio, gives it one device, opens the browser and shows that device's
 * root. Tree entries are looked up from parent to child, and each parent is expanded before its
 * children are searched. A missing link ends the walk with null, false or an empty list.
 */
#include "devices/browser/tests/InstalledDeviceScene.h"

#include "devices/browser/PDeviceTreeController.h"
#include "devices/browser/PDeviceTreeInformer.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PStudio.h"
#include "framework/editors/GEditController.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

PDeviceTreeController* deviceBrowserUnitOf(UWindow* window)
{
    auto* owner = window ? dynamic_cast<GEditController*>(window->getOwner()) : nullptr;
    return owner ? dynamic_cast<PDeviceTreeController*>(owner->getActiveUnit()) : nullptr;
}

bool showInstalledDevice(PDeviceTreeController* unit, PMidiDeviceManager* manager, int32_t index)
{
    PMidiParameterDevice* device = manager ? manager->getDevice(index) : nullptr;
    // These checks come before any change to the tree, so a false from here leaves it as it was. A
    // false further down leaves the levels already expanded open.
    if (!unit || !device || !device->getRoot())
        return false;
    GTree* tree = unit->getInformer()->getTree();
    tree->setExpanded(tree->getRoot(), true);
    GTreeEntry* managerEntry = tree->getRoot()->findChildFor(manager);
    if (!managerEntry)
        return false;
    tree->setExpanded(managerEntry, true);
    GTreeEntry* deviceEntry = managerEntry->findChildFor(device);
    if (!deviceEntry)
        return false;
    tree->setExpanded(deviceEntry, true);
    GTreeEntry* rootEntry = deviceEntry->findChildFor(device->getRoot());
    if (!rootEntry)
        return false;
    unit->getExplorer()->getFolderView()->getViewer()->openFolder(rootEntry);
    unit->getExplorer()->invalidateAll();
    return true;
}

std::vector<std::string> deviceBrowserRows(PDeviceTreeController* unit)
{
    std::vector<std::string> rows;
    GFolderViewer* table = unit ? unit->getExplorer()->getFolderView()->getViewer() : nullptr;
    for (int32_t i = 0; table && i < table->getRowCount(); ++i) {
        RowPosition row;
        row.index = i;
        // A row that can't be located, or that holds something other than a device node, still
        // adds an empty string, so an index in the result is also the table's row index.
        auto* node = table->locateRow(row) && row.entry ? dynamic_cast<PDeviceNode*>(row.entry->getDataObject()) : nullptr;
        rows.push_back(node && node->getName().text() ? node->getName().text() : "");
    }
    return rows;
}

InstalledDeviceScene::InstalledDeviceScene()
{
    // The manager as the program's start adds it, with the device it then reads.
    auto* manager = new PMidiDeviceManager;
    studio_->addDevice(manager, PDeviceDescription::kFixed | PDeviceDescription::kNotListed);
    manager->addDevice(sixteenChannels("Synth"));
    openBrowser();
    PDeviceTreeController* unit = deviceBrowserUnitOf(window_);
    // A null unit also ends here, because showInstalledDevice answers it with false; below this
    // check the unit can be used without another test.
    if (!showInstalledDevice(unit, manager, 0))
        return;
    // The plain scheme of these tests draws a selected title white on white.
    unit->getExplorer()->getTreeView()->getViewer()->selectAll(false);
    window_->invalidateAll();
}

} // namespace lumetra::testing
