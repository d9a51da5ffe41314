#include "audio/fades/FadesRegistration.h"

#include "foundation/settings/SettingsRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerInterpolatorClasses();
void registerSplineClasses();
void registerEqualPowerInterpolatorClasses();
void registerAutoFadeSettingClasses();

RegistrationTable& fadesRegistrationTable()
{
    static RegistrationTable table("fades", {&settingsRegistrationTable()},
                                   {
                                       &registerInterpolatorClasses,
                                       &registerSplineClasses,
                                       &registerEqualPowerInterpolatorClasses,
                                       &registerAutoFadeSettingClasses,
                                   });
    return table;
}

void registerFades() { fadesRegistrationTable().run(); }

} // namespace lumetra
