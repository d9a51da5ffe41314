#include "model/MControllerIdleHook.h"

#include "ui/windows/UController.h"

namespace lumetra {

MControllerIdleHook& MControllerIdleHook::instance()
{
    static auto* hook = new MControllerIdleHook;
    return *hook;
}

// The controller is looked up at each call, so that the hook outlives any one of them.
void MControllerIdleHook::addIdleReceiver(CmObject* receiver)
{
    if (UController* controller = UController::getController())
        controller->addIdleReceiver(receiver);
}

void MControllerIdleHook::removeIdleReceiver(CmObject* receiver)
{
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(receiver);
}

void registerControllerIdleHook()
{
    MModelServices& services = MModelServices::instance();
    if (!services.idle)
        services.idle = &MControllerIdleHook::instance();
}

} // namespace lumetra
