#pragma once
// What the model and the devices ask of the event controller: its idle pass, which brings
// message 1000 to the idle receivers, and the keyboard's modifier bits. Installed at
// start-up where nothing else was set; both look the controller up at each call. Without a
// controller (headless runs) the receivers wait in a list of the hook's own, which
// `serveHeadlessPass` serves, and no modifier is held.

#include "devices/core/PStudio.h"
#include "foundation/messaging/FIdleReceivers.h"
#include "model/MModelServices.h"

namespace lumetra {

class MControllerIdleHook final : public MIdleHook {
public:
    static MControllerIdleHook& instance();
    void addIdleReceiver(CmObject* receiver) override;
    void removeIdleReceiver(CmObject* receiver) override;
    // One idle pass for the receivers added while no controller existed: message 1000 to
    // each, in the order they came. Receivers may leave (or join) during the pass.
    void serveHeadlessPass();

private:
    FIdleReceivers headless_;
};

class MControllerModifiers final : public PModifierSource {
public:
    static MControllerModifiers& instance();
    uint32_t getModifiers() override;
    uint32_t getLastModifiers() override;
};

void registerControllerHooks();

} // namespace lumetra
