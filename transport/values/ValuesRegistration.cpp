/*
 * Gathers the class and hook registrations of the time, domain and tempo values in one table,
 * together with the tables they depend on, and runs it on request.
 */
#include "transport/values/ValuesRegistration.h"

#include "framework/preferences/PreferencesRegistration.h"
#include "transport/TransportRegistration.h"
#include "ui/controls/ControlValuesRegistration.h"

namespace lumetra {

// Declared here by hand, so each name and signature must match its definition or the program does
// not link.
void registerTimeValueFieldClasses();
void registerRelativeTimeValueFieldClass();
void registerDiffTimeValueClasses();
void registerTimeDomainValueClasses();
void registerTempoValueClasses();
void registerTimeValueHooks();

RegistrationTable& transportValuesRegistrationTable()
{
    // Built at the first call, which also builds the three tables it names, whatever the order of
    // static initialization across files. Those tables must not call back into this function while
    // being built, since re-entering the initialization of a static local is undefined.
    static RegistrationTable table("transport_values",
                                   {&transportRegistrationTable(), &controlValuesRegistrationTable(),
                                    &preferencesRegistrationTable()},
                                   {
                                       &registerTimeValueFieldClasses,
                                       &registerRelativeTimeValueFieldClass,
                                       &registerDiffTimeValueClasses,
                                       &registerTimeDomainValueClasses,
                                       &registerTempoValueClasses,
                                       &registerTimeValueHooks,
                                   });
    return table;
}

void registerTransportValues() { transportValuesRegistrationTable().run(); }

} // namespace lumetra
