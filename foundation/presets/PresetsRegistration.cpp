/*
 * Gives the presets library one registration table, which names the settings table as the one to
 * go before it and lists this library's own units in running order.
 */
#include "foundation/presets/PresetsRegistration.h"

#include "foundation/settings/SettingsRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerPresetListClasses();
void registerPresetPointerClasses();
void registerMultiPresetClasses();
void registerFilePresetListClasses();
void registerPresetPoolClasses();

RegistrationTable& presetsRegistrationTable()
{
    // Built on the first call, so another table can name this one without depending on the order
    // in which statics are initialised.
    static RegistrationTable table("presets", {&settingsRegistrationTable()},
                                   {
                                       &registerPresetListClasses,
                                       &registerPresetPointerClasses,
                                       &registerMultiPresetClasses,
                                       &registerFilePresetListClasses,
                                       &registerPresetPoolClasses,
                                   });
    return table;
}

void registerPresets() { presetsRegistrationTable().run(); }

} // namespace lumetra
