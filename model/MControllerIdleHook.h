#pragma once
// The model's idle receivers are the event controller's: message 1000 reaches them on
// each of its idle passes. Installed at start-up where no other hook was set; without a
// controller (headless runs) the receivers get no idle messages.

#include "model/MModelServices.h"

namespace lumetra {

class MControllerIdleHook final : public MIdleHook {
public:
    static MControllerIdleHook& instance();
    void addIdleReceiver(CmObject* receiver) override;
    void removeIdleReceiver(CmObject* receiver) override;
};

void registerControllerIdleHook();

} // namespace lumetra
