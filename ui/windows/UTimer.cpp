/*
 * Measures its period on the controller's idle messages, so it is registered as an idle receiver
 * from construction to destruction and fires late rather than early when idle passes are sparse.
 * When due it asks the controller to deliver the timer message.
 */
#include "ui/windows/UTimer.h"

#include "foundation/messaging/FMessage.h"
#include "ui/windows/UController.h"

namespace lumetra {

UTimer::UTimer() : UTimer(nullptr, 0, kDefaultPeriod) {}

UTimer::UTimer(CmObject* receiver, int32_t userWord, uint32_t period)
    : receiver_(receiver), userWord_(userWord), period_(period), last_(uint32_t(UController::getMilliseconds()))
{
    if (UController* controller = UController::getController())
        controller->addIdleReceiver(this);
}

UTimer::~UTimer()
{
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(this);
}

bool UTimer::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kIdleMessage))
        return false;
    const uint32_t now = uint32_t(UController::getMilliseconds());
    // With a period of 50 and the last firing at 1000, an idle pass at 1049 is only swallowed and
    // one at 1050 fires.
    if (now - last_ < period_)
        return true;
    // Noted before the send: the receiver may stop the timer while it handles the message.
    last_ = now;
    if (UController* controller = UController::getController())
        controller->sendTimerMessage(this);
    return true;
}

void UTimer::stop()
{
    if (UController* controller = UController::getController())
        controller->destroyTimer(this);
    else
        delete this;
}

} // namespace lumetra
