/*
 * Builds the registration table of the curve views, which names the tables of the layers it
 * depends on, and runs it.
 */
#include "audio/fades/views/CurveViewsRegistration.h"

#include "audio/fades/FadesRegistration.h"
#include "foundation/presets/PresetsRegistration.h"
#include "ui/windows/WindowsRegistration.h"

namespace lumetra {

void registerCurveViewClasses();

RegistrationTable& curveViewsRegistrationTable()
{
    // Built on the first call, so the tables referred to exist by then, whatever the order of
    // static initialisation.
    static RegistrationTable table("curve views",
                                   {&presetsRegistrationTable(), &windowsRegistrationTable(), &fadesRegistrationTable()},
                                   {
                                       &registerCurveViewClasses,
                                   });
    return table;
}

void registerCurveViews() { curveViewsRegistrationTable().run(); }

} // namespace lumetra
