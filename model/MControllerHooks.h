#pragma once
// What the model and the devices ask of the event controller: its idle pass, which brings
// message 1000 to the idle receivers, and the keyboard's modifier bits. Installed at
// start-up where nothing else was set; both look the controller up at each call, and
// without one (headless runs) the receivers get no idle messages and no modifier is held.

#include "devices/core/PStudio.h"
#include "model/MModelServices.h"

namespace lumetra {

class MControllerIdleHook final : public MIdleHook {
public:
    static MControllerIdleHook& instance();
    void addIdleReceiver(CmObject* receiver) override;
    void removeIdleReceiver(CmObject* receiver) override;
};

class MControllerModifiers final : public PModifierSource {
public:
    static MControllerModifiers& instance();
    uint32_t getModifiers() override;
    uint32_t getLastModifiers() override;
};

void registerControllerHooks();

} // namespace lumetra
