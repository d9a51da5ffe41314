#include "foundation/settings/SettingsRegistration.h"

#include "persistence/PersistenceRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerDefaultsClasses();
void registerDefaultPoolClasses();

RegistrationTable& settingsRegistrationTable()
{
    static RegistrationTable table("settings", {&persistenceRegistrationTable()},
                                   {
                                       &registerDefaultsClasses,
                                       &registerDefaultPoolClasses,
                                   });
    return table;
}

void registerSettings() { settingsRegistrationTable().run(); }

} // namespace lumetra
