/*
 * Forwards idle registrations and modifier queries to the controller that exists at the moment of
 * the call, and falls back to a private list or to 0 when there is none. registerControllerHooks
 * fills only empty slots, so a hook set earlier stays in place and a second call changes nothing.
 */
#include "model/MControllerHooks.h"

#include "ui/windows/UController.h"

namespace lumetra {

MControllerIdleHook& MControllerIdleHook::instance()
{
    static auto* hook = new MControllerIdleHook;
    return *hook;
}

void MControllerIdleHook::addIdleReceiver(CmObject* receiver)
{
    if (UController* controller = UController::getController())
        controller->addIdleReceiver(receiver);
    else
        headless_.add(receiver);
}

void MControllerIdleHook::removeIdleReceiver(CmObject* receiver)
{
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(receiver);
    // This runs with a controller too, since the receiver may have been added before one existed
    // and would otherwise still be served by the headless pass.
    headless_.remove(receiver);
}

void MControllerIdleHook::serveHeadlessPass() { headless_.serve(); }

MControllerModifiers& MControllerModifiers::instance()
{
    static auto* source = new MControllerModifiers;
    return *source;
}

uint32_t MControllerModifiers::getModifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

uint32_t MControllerModifiers::getLastModifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getLastModifiers() : 0;
}

void registerControllerHooks()
{
    MModelServices& services = MModelServices::instance();
    if (!services.idle)
        services.idle = &MControllerIdleHook::instance();
    if (!PModifierSource::get())
        PModifierSource::set(&MControllerModifiers::instance());
}

} // namespace lumetra
