#pragma once
// The tree that holds every studio device under one root node, "Device Root".

#include <cstdint>

#include "persistence/tree/FNode.h"

namespace lumetra {

class PDevice;
class PDeviceNode;

class PDeviceTree : public FTree {
    LUMETRA_DECLARE_CLASS(PDeviceTree, FTree)
public:
    PDeviceTree();
    // A copy shares the root with its original and holds a reference of its own.
    PDeviceTree(const PDeviceTree& other);
    PDeviceTree& operator=(const PDeviceTree&) = delete;
    ~PDeviceTree() override;
    CmObject* clone() const override { return new PDeviceTree(*this); }

    FNode* getRoot() override;
    PDeviceNode* getRootNode() const { return root_; }
    const CmStr& getName() const { return name_; }
    // The root's addChild / removeChild; false without a root. Removing does not release.
    bool addDevice(PDevice* device);
    bool removeDevice(PDevice* device);

    // The device browser answers through the opener its layer installs; -1 without one.
    using BrowserOpener = int32_t (*)(PDeviceTree* model, int32_t kind);
    static void setBrowserOpener(BrowserOpener opener);
    static bool hasBrowserOpener();
    int32_t openBrowser(int32_t kind);

private:
    PDeviceNode* root_; // counted
    CmStr name_;
};

void registerDeviceTreeClasses();

} // namespace lumetra
