#include "ui/windows/UTimer.h"

#include "foundation/messaging/FMessage.h"
#include "ui/windows/UController.h"

namespace lumetra {

UTimer::UTimer(CmObject* receiver, int32_t value, int32_t interval)
    : receiver_(receiver), value_(value), interval_(interval), last_(UController::getMilliseconds())
{
}

bool UTimer::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kIdleMessage))
        return false;
    const int32_t now = UController::getMilliseconds();
    if (now - last_ < interval_)
        return true;
    last_ = now;
    if (UController* controller = UController::getController())
        controller->sendTimerMessage(this);
    return true;
}

} // namespace lumetra
