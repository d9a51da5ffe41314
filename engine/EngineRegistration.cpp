#include "engine/EngineRegistration.h"

#include "engine/builtin/CoreAudioDriver.h"
#include "foundation/FoundationRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
// (Units add themselves here as they come.)

RegistrationTable& engineRegistrationTable()
{
    static RegistrationTable table("engine", {&foundationRegistrationTable()}, {&registerCoreAudioDriver});
    return table;
}

void registerEngine() { engineRegistrationTable().run(); }

} // namespace lumetra
