#include "model/MControllerHooks.h"

#include "foundation/messaging/FMessage.h"

#include "ui/windows/UController.h"

#include <algorithm>

namespace lumetra {

MControllerIdleHook& MControllerIdleHook::instance()
{
    static auto* hook = new MControllerIdleHook;
    return *hook;
}

void MControllerIdleHook::addIdleReceiver(CmObject* receiver)
{
    if (!receiver)
        return;
    if (UController* controller = UController::getController()) {
        controller->addIdleReceiver(receiver);
        return;
    }
    if (std::find(headless_.begin(), headless_.end(), receiver) == headless_.end())
        headless_.push_back(receiver);
}

void MControllerIdleHook::removeIdleReceiver(CmObject* receiver)
{
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(receiver);
    // During a pass the slot is cleared, so the walk keeps its place.
    for (CmObject*& entry : headless_)
        if (entry == receiver)
            entry = nullptr;
    if (passes_ == 0)
        headless_.erase(std::remove(headless_.begin(), headless_.end(), nullptr), headless_.end());
}

void MControllerIdleHook::serveHeadlessPass()
{
    if (headless_.empty())
        return;
    FMessage* message = new FMessage(UController::kIdleMessage);
    ++passes_;
    // The size is read again after every call: receivers come and go meanwhile.
    for (size_t i = 0; i < headless_.size(); ++i)
        if (CmObject* receiver = headless_[i])
            receiver->handleMessage(message);
    if (--passes_ == 0)
        headless_.erase(std::remove(headless_.begin(), headless_.end(), nullptr), headless_.end());
    message->release();
}

size_t MControllerIdleHook::headlessReceiverCount() const
{
    return size_t(std::count_if(headless_.begin(), headless_.end(), [](CmObject* r) { return r != nullptr; }));
}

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
