/*
 * Opens the device browser and device panels, and runs the browser window's edit unit. createView
 * builds tree, informer and explorer and makes the unit a dependent of the tree viewer; from then
 * on update follows the viewer's current entry and observes the parameter values of the node
 * behind it. A changed value leads back through update to a redraw of its row. The static
 * functions find the unit again through the desktop's window, and install hands two of them to the
 * device tree and its nodes. The view pointers are not owned, so they are cleared when the viewer
 * goes.
 */
#include "devices/browser/PDeviceTreeController.h"

#include "devices/browser/PDeviceTreeInformer.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

PDeviceNode* asNode(CmObject* object)
{
    return object && object->isA("PDeviceNode") ? static_cast<PDeviceNode*>(object) : nullptr;
}

GTreeEntry* asEntry(CmObject* object)
{
    return object && object->isA("GTreeEntry") ? static_cast<GTreeEntry*>(object) : nullptr;
}

// Adapts openBrowser, which takes a CmObject, to a callback that takes a PDeviceTree; the two
// function pointer types do not convert into each other.
int32_t openStudioBrowser(PDeviceTree* model, int32_t kind) { return PDeviceTreeController::openBrowser(model, kind); }

// The hook passes just the node, so the model needed to find the browser window is taken from the
// studio.
void refreshStudioNode(PDeviceNode* node)
{
    PStudio* studio = PStudio::getStudio();
    if (studio && studio->getDeviceTree())
        PDeviceTreeController::refreshNode(studio->getDeviceTree(), node);
}

} // namespace

PDeviceTreeController::~PDeviceTreeController()
{
    // Leaves the viewer, the node and its values before the unit is gone, or a later change would
    // call a destroyed dependent. The explorer and informer belong to the views and are merely
    // forgotten.
    if (viewer_)
        viewer_->removeDependent(this);
    viewer_ = nullptr;
    stopObserving();
    informer_ = nullptr;
    explorer_ = nullptr;
}

// --- Entry points -------------------------------------------------------------------------------

UWindow* PDeviceTreeController::findBrowser(CmObject* model)
{
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop && model ? desktop->findWindowForModel("UWindow", model) : nullptr;
}

int32_t PDeviceTreeController::openBrowser(CmObject* model, int32_t kind)
{
    if (kind != kBrowserCommand)
        return 0;
    if (UWindow* open = findBrowser(model)) {
        open->bringToFront();
        return 0;
    }
    auto* controller = new GEditController();
    auto* unit = new PDeviceTreeController();
    controller->addUnit(unit);
    // Gives up the reference from new once the controller has the unit; the controller's own is
    // given up the same way after openWindow. Neither pointer is used after its release.
    unit->release();
    UWindow* window = controller->openWindow(URect(100, 100, 600, 500), kWindowFlags);
    controller->release();
    return window ? 1 : -1;
}

// The view made by the node can be a window itself, can already sit in a window, or can be loose
// and need a new window. The paths differ in what happens to the reference from createView: it
// stays with the window, is released, or passes to the new window. With toFront false a window is
// returned without being shown here.
UWindow* PDeviceTreeController::openDevicePanel(CmObject*, PDeviceNode* node, bool toFront)
{
    UView* view = node ? node->createView(0) : nullptr;
    if (!view)
        return nullptr;
    UController* controller = UController::getController();
    if (view->isA("UWindow")) {
        // The node's reference becomes the open window's own.
        auto* window = static_cast<UWindow*>(view);
        if (toFront)
            window->show();
        if (controller)
            controller->addDocumentWindow(window);
        return window;
    }
    if (UWindow* window = view->getWindow()) {
        if (toFront)
            window->show();
        view->release();
        return window;
    }
    const URect& frame = view->getFrame();
    // The panel takes its size from the view: one of 300 by 200 opens with the corners (100, 100)
    // and (400, 300).
    auto* window = new UWindow(URect(100, 100, 100 + frame.getWidth(), 100 + frame.getHeight()), kPanelWindowStyle,
                               view->getName().text());
    // Moves the view to the window's origin. As frame is a reference, its width and height are
    // read into the new rectangle before setFrame runs.
    view->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
    window->addChild(view); // the window takes over the reference
    if (toFront)
        window->show();
    if (controller)
        controller->addDocumentWindow(window);
    return window;
}

// Looks at the first selected object alone and expects the node itself, not its tree entry. The
// result is 0 whether or not a panel opens.
int32_t PDeviceTreeController::openPanelForSelection(CmObject* model, CmContainer* selection)
{
    if (selection && selection->getCount() > 0)
        if (PDeviceNode* node = asNode(selection->at(0)))
            openDevicePanel(model, node, true);
    return 0;
}

// Goes from the model's window to its edit controller, to the active unit and to that unit's
// informer. Any missing link ends the call quietly, for example when no browser is open or its
// views have gone.
void PDeviceTreeController::refreshNode(CmObject* model, CmObject* object)
{
    UWindow* window = findBrowser(model);
    auto* owner = window ? dynamic_cast<GEditController*>(window->getOwner()) : nullptr;
    GEditUnitController* unit = owner ? owner->getActiveUnit() : nullptr;
    auto* browser = unit && unit->isA("PDeviceTreeController") ? static_cast<PDeviceTreeController*>(unit) : nullptr;
    if (browser && browser->informer_ && object)
        browser->informer_->updateEntry(object, true, true);
}

void PDeviceTreeController::install()
{
    PDeviceTree::setBrowserOpener(&openStudioBrowser);
    PDeviceNode::setRefreshHook(&refreshStudioNode);
}

// --- The window ---------------------------------------------------------------------------------

UView* PDeviceTreeController::createView(const URect& rect)
{
    auto* frame = new GEditFrame(rect, this);
    PStudio* studio = PStudio::getStudio();
    PDeviceTree* devices = studio ? studio->getDeviceTree() : nullptr;
    // Without a studio or device tree the window still opens, on a tree with no root.
    auto* tree = new GTree(nullptr, devices ? devices->getRoot() : nullptr, GTree::kRetainData);
    informer_ = new PDeviceTreeInformer(tree, 0);
    tree->addDependent(informer_);
    explorer_ = new GExplorerView(URect(0, 0, rect.getWidth(), rect.getHeight()), informer_,
                                  devices ? devices->getName().text() : "Devices", true, 0, 16);
    explorer_->setSizeMode(int16_t(kExplorerSizeMode));
    frame->addChild(explorer_);
    GTreeView* treeView = explorer_->getTreeView();
    viewer_ = treeView ? treeView->getViewer() : nullptr;
    // This dependency drives update: it brings the changes of the current entry and the viewer's
    // end.
    if (viewer_)
        viewer_->addDependent(this);
    // The views hold tree and informer from here on.
    tree->release();
    informer_->release();
    return frame;
}

bool PDeviceTreeController::getTitle(CmStr& text)
{
    text = UTranslator::instance().translate("Device Browser");
    return true;
}

GTreeViewer* PDeviceTreeController::getViewer() const { return viewer_; }

// An empty selection and one of two or more entries both give null, so callers act on an
// unambiguous entry.
GTreeEntry* PDeviceTreeController::singleSelection() const
{
    CmLinkedList selected;
    if (!informer_ || !informer_->getSelection(selected, false, nullptr) || selected.getCount() != 1)
        return nullptr;
    return asEntry(selected.at(0));
}

bool PDeviceTreeController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("ModelCompare")) {
        PStudio* studio = PStudio::getStudio();
        CmObject* model = message->getObject("Model");
        return model && studio && model == static_cast<CmObject*>(studio->getDeviceTree());
    }
    if (message->getID() == UContextMenu::kContextMenuMessage) {
        // The base class goes first, so its items stand above the ones added here and the count
        // below tells whether a separator is needed. Its result is returned even when items are
        // added.
        const bool handled = GEditUnitController::handleMessage(message);
        CmObject* object = message->getObject("ContextMenu");
        auto* menu = object && object->isA("UContextMenu") ? static_cast<UContextMenu*>(object) : nullptr;
        GTreeEntry* entry = singleSelection();
        if (menu && entry) {
            if (menu->countItems() > 0)
                menu->appendItem(UMenuItem::kSeparator, 0);
            // The item is appended with 0, the tag that the menu command branch below acts on.
            if (asNode(entry->getDataObject()))
                menu->appendItem(UTranslator::instance().translate("Open Panel"), 0, this);
        }
        return handled;
    }
    if (message->getID() == UController::kMenuCommandMessage) {
        GEditUnitController::handleMessage(message);
        if (message->getInt("Tag") == 0)
            if (GTreeEntry* entry = singleSelection())
                if (PDeviceNode* node = asNode(entry->getDataObject())) {
                    PStudio* studio = PStudio::getStudio();
                    openDevicePanel(studio ? studio->getDeviceTree() : nullptr, node, true);
                }
        return true;
    }
    return GEditUnitController::handleMessage(message);
}

// --- Following the selection and the values ---------------------------------------------------

void PDeviceTreeController::stopObserving()
{
    // The unit leaves each value before the list is released, because the list's references are
    // what keep the values alive until then. Both pointers end as null, so a second call does
    // nothing.
    if (observedValues_) {
        for (int32_t i = 0; i < observedValues_->getCount(); ++i)
            observedValues_->at(i)->removeDependent(this);
        observedValues_->release();
        observedValues_ = nullptr;
    }
    if (observedNode_)
        observedNode_->removeDependent(this);
    observedNode_ = nullptr;
}

// Needs a node and expects that nothing is observed, as it overwrites both pointers; update calls
// stopObserving first.
void PDeviceTreeController::observe(PDeviceNode* node)
{
    observedNode_ = node;
    node->addDependent(this);
    observedValues_ = new CmLinkedList();
    observedValues_->setOwnershipMode(CmContainer::kModeShared);
    const int32_t count = node->getParameterCount();
    // Parameters that yield no value object are skipped, so the list can be shorter than the
    // parameter count.
    for (int32_t i = 0; i < count; ++i)
        if (UValue* value = node->queryParameterKind5(node->getParameterValue(i))) {
            observedValues_->add(value);
            value->addDependent(this);
        }
}

void PDeviceTreeController::redrawEntry(GTreeEntry* entry)
{
    GTreeViewer* viewer = getViewer();
    RowPosition position;
    position.entry = entry;
    // locateRow completes the position from the entry; an entry without a row needs no drawing.
    if (viewer && viewer->locateRow(position))
        viewer->redrawRow(position, true, false);
}

// The sender decides the case: the observed node, the viewer, one of the observed values, or
// something for the base class.
void PDeviceTreeController::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    if (sender == static_cast<CmObject*>(observedNode_)) {
        if (hint == UValue::kHintDestroyed)
            stopObserving();
        return;
    }
    GTreeViewer* viewer = getViewer();
    if (viewer && sender == static_cast<CmObject*>(viewer)) {
        // A viewer that reports its end is not asked for its current entry any more.
        GTreeEntry* current = hint == UValue::kHintDestroyed ? nullptr : viewer->getCurrentEntry();
        PDeviceNode* node = current ? asNode(current->getDataObject()) : nullptr;
        // The same node stays observed: leaving its values would drop their queued changes.
        if (node && node == observedNode_)
            return;
        stopObserving();
        if (hint == UValue::kHintDestroyed) {
            // The window's views go: nothing of them is left to follow.
            viewer_->removeDependent(this);
            viewer_ = nullptr;
            explorer_ = nullptr;
            informer_ = nullptr;
            return;
        }
        // A node without parameters is not observed. Moving from a node with three values to such
        // a node drops the three dependencies and adds none.
        if (node && node->getParameterCount() > 0)
            observe(node);
        return;
    }
    if (observedValues_ && observedValues_->containsIdentical(sender) && viewer) {
        // The value's row is looked up below the current entry, since the observed values belong
        // to that entry's node.
        GTreeEntry* current = viewer->getCurrentEntry();
        if (GTreeEntry* entry = current ? current->findChildFor(sender) : nullptr)
            redrawEntry(entry);
        return;
    }
    GEditUnitController::update(sender, hint);
}

void registerDeviceTreeControllerClasses()
{
    registerClass<PDeviceTreeController>(GEditUnitController::classRecord(),
                                         &createDefaultInstance<PDeviceTreeController>);
    // Runs after the class is registered; from here on the device tree can open the browser and
    // the nodes can refresh their entries.
    PDeviceTreeController::install();
}

} // namespace lumetra
