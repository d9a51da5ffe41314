// The window layouts as the project sees them. The list of open projects enables the
// layouts while a project is open; the project document captures its windows when it
// saves and restores them when it opens, through hooks (the document knows no window);
// the project window's factory (project/window) lets a layout find the project window again.
#include "project/app/PWindowLayoutHook.h"

#include "devices/transport/window/TransportWindow.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "project/document/PArrangement.h"
#include "project/document/PWindowLayoutHooks.h"
#include "score/ui/MScoreWindowFactory.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/windows/UWindow.h"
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
    // The project window's factory is the controller's, with its tool windows' factories
    // and the transport panel's; a manager made again (tests start each case with a new
    // one) learns them anew.
    registerProjectWindowFactories();
    registerTransportWindowFactory();
    registerScoreWindowFactory();
}

} // namespace lumetra
