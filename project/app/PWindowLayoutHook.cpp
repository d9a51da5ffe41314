// The list of open projects enables the window layouts while a project is open: the model
// knows only its hook, the window manager lives in the window layer.
#include "model/MModelServices.h"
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

} // namespace

void registerWindowLayoutHook()
{
    static PWindowLayoutHook hook;
    MModelServices& services = MModelServices::instance();
    if (!services.windowManager)
        services.windowManager = &hook;
}

} // namespace lumetra
