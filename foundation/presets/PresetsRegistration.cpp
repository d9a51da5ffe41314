#include "foundation/presets/PresetsRegistration.h"

#include "persistence/PersistenceRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerPresetListClasses();
void registerPresetPointerClasses();
void registerMultiPresetClasses();

RegistrationTable& presetsRegistrationTable()
{
    static RegistrationTable table("presets", {&persistenceRegistrationTable()},
                                   {
                                       &registerPresetListClasses,
                                       &registerPresetPointerClasses,
                                       &registerMultiPresetClasses,
                                   });
    return table;
}

void registerPresets() { presetsRegistrationTable().run(); }

} // namespace lumetra
