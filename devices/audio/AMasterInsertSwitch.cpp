/*
 * Walks the plug-in host's insert slots 0 and 1 and keeps, between an off call and the on call
 * that follows, which effects were running, so that the pair restores the earlier state.
 */
#include "devices/audio/AMasterInsertSwitch.h"

#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/ANEffectInterface.h"

namespace lumetra {

namespace {
bool gWasOn[2] = {false, false};
}

bool anyMasterInsertOn()
{
    AFxManagerInterface* manager = AFxManagerInterface::instance();
    if (!manager)
        return false;
    for (int32_t slot = 0; slot < 2; ++slot)
        if (ANEffectInterface* effect = manager->getMasterInsertEffect(slot); effect && effect->isOn())
            return true;
    return false;
}

void enableMasterInserts(bool on)
{
    AFxManagerInterface* manager = AFxManagerInterface::instance();
    if (!manager)
        return;
    for (int32_t slot = 0; slot < 2; ++slot) {
        ANEffectInterface* effect = manager->getMasterInsertEffect(slot);
        if (!on) {
            // Off and on calls have to alternate: a second off finds the effects already off and
            // records that.
            gWasOn[slot] = effect && effect->isOn();
            if (gWasOn[slot])
                effect->setOn(0);
        } else {
            if (gWasOn[slot] && effect)
                effect->setOn(1);
            // Cleared even when the slot has emptied meanwhile.
            gWasOn[slot] = false;
        }
    }
}

} // namespace lumetra
