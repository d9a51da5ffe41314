/*
 * Keeps the current engine, AFxManagerInterface and host busses behind replaceable pointers that
 * other audio code asks for. Nothing here takes ownership: each setter hands back the previous
 * pointer and deletes nothing.
 */
#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/AHostBussesInterface.h"

#include <atomic>

namespace lumetra {

namespace {
// The engine's interface is read from the audio thread too.
std::atomic<AEngineInterface*> gEngine{nullptr};
// Plain pointers without synchronisation, unlike the engine's.
AFxManagerInterface* gFxManager = nullptr;
AHostBussesInterface* gHostBusses = nullptr;
} // namespace

AEngineInterface* AEngineInterface::instance() {
    AEngineInterface* engine = gEngine.load(std::memory_order_acquire);
    return engine != nullptr ? engine : defaultEngineInterface();
}
// Returns the raw slot, so null means the default engine was in use; storing that null again
// brings the default back.
AEngineInterface* AEngineInterface::setInstance(AEngineInterface* engine) {
    return gEngine.exchange(engine, std::memory_order_acq_rel);
}

AFxManagerInterface* AFxManagerInterface::instance() { return gFxManager; }
AFxManagerInterface* AFxManagerInterface::setInstance(AFxManagerInterface* manager) {
    AFxManagerInterface* old = gFxManager;
    gFxManager = manager;
    return old;
}

AHostBussesInterface* AHostBussesInterface::instance() { return gHostBusses; }
AHostBussesInterface* AHostBussesInterface::setInstance(AHostBussesInterface* busses) {
    AHostBussesInterface* old = gHostBusses;
    gHostBusses = busses;
    return old;
}

} // namespace lumetra
