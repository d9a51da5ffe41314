/*
 * Keeps one root node and passes the adding and removing of devices on to it. Copies of a tree
 * share that root by reference count, so a device added through one copy appears in the other. The
 * browser is reached through one opener set for all trees.
 */
#include "devices/core/PDeviceTree.h"

#include <new>

#include "devices/core/PDevice.h"
#include "foundation/object/FClass.h"

namespace lumetra {

// The root is null when memory runs out, which is why the methods below test it.
PDeviceTree::PDeviceTree() : root_(new (std::nothrow) PDeviceNode("Device Root", nullptr)), name_("Devices") {}

PDeviceTree::PDeviceTree(const PDeviceTree& other) : FTree(other), root_(other.root_), name_(other.name_)
{
    // Shared, and counted, so that either tree may go first.
    if (root_)
        root_->retain();
}

PDeviceTree::~PDeviceTree()
{
    if (root_)
        root_->release();
    root_ = nullptr;
}

FNode* PDeviceTree::getRoot() { return root_; }

bool PDeviceTree::addDevice(PDevice* device) { return root_ && device && root_->addChild(device); }

bool PDeviceTree::removeDevice(PDevice* device) { return root_ && device && root_->removeChild(device); }

namespace {
PDeviceTree::BrowserOpener gBrowserOpener = nullptr;
} // namespace

void PDeviceTree::setBrowserOpener(BrowserOpener opener) { gBrowserOpener = opener; }
bool PDeviceTree::hasBrowserOpener() { return gBrowserOpener != nullptr; }
int32_t PDeviceTree::openBrowser(int32_t kind) { return gBrowserOpener ? gBrowserOpener(this, kind) : -1; }

void registerDeviceTreeClasses() { registerClass<PDeviceTree>(FTree::classRecord(), &createDefaultInstance<PDeviceTree>); }

} // namespace lumetra
