// The window layouts as the project sees them. The list of open projects enables the
// layouts while a project is open; the project document captures its windows when it
// saves and restores them when it opens, through hooks (the document knows no window);
// the project window's factory lets a layout find the project window again.
#include "project/app/PWindowLayoutHook.h"

#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/app/PArrangeWindow.h"
#include "project/document/PArrangement.h"
#include "project/document/PWindowLayoutHooks.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

class PWindowLayoutHook final : public MWindowManagerHook {
public:
    void setProjectOpen(bool open) override
    {
        UWindowManager* manager = UWindowManager::getInstance();
        if (open)
            manager->enableLayouts();
        else
            manager->disableLayouts();
    }
};

// The root a layout call names: the context when it is a data root, none for another
// object, the active project's without one (the user's named layouts).
MRoot* rootOf(CmObject* context)
{
    if (!context)
        return MProject::instance().getActiveRoot();
    return context->isA("MRoot") ? static_cast<MRoot*>(context) : nullptr;
}

PArrangeWindow* projectWindowOf(MRoot* root)
{
    auto* document = root ? dynamic_cast<PArrangement*>(root->getOwner()) : nullptr;
    return document ? PArrangeWindow::find(document) : nullptr;
}

// The project window: found again for its root, never made (the document makes it) and
// never closed by a layout.
class MArrangeWindowFactory final : public UWindowFactory {
public:
    const char* getFactoryId() const override { return kArrangeWindowFactoryId; }
    bool isFactoryOf(UWindow* window) const override { return dynamic_cast<PArrangeWindow*>(window) != nullptr; }
    bool acceptsWindow(UWindow*, CmObject*) const override { return false; }
    UWindow* createWindow(CmObject* context) override { return projectWindowOf(rootOf(context)); }
    // Only the root's own project window: restoring finds the project window by the root,
    // so another project's window recorded here would move this project's window onto
    // that one's place.
    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context) override
    {
        if (window != projectWindowOf(rootOf(context)))
            return false;
        return UWindowFactory::saveWindowAttributes(window, attributes, context);
    }
};

MArrangeWindowFactory* gArrangeFactory = nullptr;

UWindowManager* manager()
{
    registerArrangeWindowFactory();
    return UWindowManager::getInstance();
}

class ProjectLayoutHooks final : public PWindowLayoutHooks {
public:
    const char* getLayoutClassName() const override { return "UWindowLayout"; }
    CmObject* captureLayout(MRoot* root) override { return manager()->captureCurrentLayout(root); }
    CmObject* readLegacyLayouts(FArchive& archive) override { return manager()->readLegacyLayouts(archive); }
    void beginRestore() override { manager()->beginLayoutRestore(); }
    bool restoreMainWindow(CmObject* window, MRoot* root, CmObject* layout) override
    {
        return manager()->restoreMainWindow(dynamic_cast<UWindow*>(window), root, layout);
    }
    bool applyLayout(MRoot* root, CmObject* layout) override { return manager()->applyStoredLayout(root, layout); }
};

} // namespace

void registerWindowLayoutHook()
{
    static PWindowLayoutHook hook;
    MModelServices& services = MModelServices::instance();
    if (!services.windowManager)
        services.windowManager = &hook;
    static ProjectLayoutHooks layouts;
    PWindowLayoutHooks::install(&layouts);
    registerArrangeWindowFactory();
}

void registerArrangeWindowFactory()
{
    // One factory for the program's life; its construction registers it, and a manager
    // made again (tests start each case with a new one) learns it anew.
    if (!gArrangeFactory) {
        gArrangeFactory = new MArrangeWindowFactory();
        return;
    }
    UWindowManager* windows = UWindowManager::getInstance();
    if (!windows->findFactoryById(kArrangeWindowFactoryId))
        windows->addFactory(gArrangeFactory);
}

} // namespace lumetra
