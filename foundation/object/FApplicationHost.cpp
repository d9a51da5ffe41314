#include "foundation/object/FApplicationHost.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FInitializer.h"
#include "platform/midi/MidiServices.h"

#include <atomic>

namespace lumetra {

namespace {
std::atomic<void (*)()> gMessageDispatch{nullptr};
} // namespace

void FApplicationHost::setMessageDispatch(void (*dispatch)()) { gMessageDispatch.store(dispatch); }

bool FApplicationHost::start()
{
    if (started_)
        return false;
    started_ = true;
    if (!initialize()) {
        hideSplash();
        FInitializer::dropAll();
        return false;
    }
    if (!FInitializer::runAll()) {
        hideSplash();
        return false;
    }
    return true;
}

void FApplicationHost::runOnce()
{
    dispatchEvent();
    if (void (*dispatchMessages)() = gMessageDispatch.load())
        dispatchMessages();
    FDependencies::getTable().flushDeferred(nullptr);
    // MIDI setup changes reach their clients here, on the main thread, once per pass.
    midi::deliverNotifications();
    serveIdleTasks();
}

void FApplicationHost::end()
{
    if (ended_)
        return;
    ended_ = true;
    FTerminator::runAll();
}

} // namespace lumetra
