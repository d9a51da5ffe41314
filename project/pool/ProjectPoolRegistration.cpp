#include "project/pool/ProjectPoolRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "mixer/MixerRegistration.h"
#include "model/ModelRegistration.h"
#include "project/pool/PGetTimeDialog.h"
#include "project/pool/PPoolStatusView.h"

namespace lumetra {

RegistrationTable& projectPoolRegistrationTable()
{
    static RegistrationTable table("project_pool",
                                   {&modelRegistrationTable(), &eventFrameworkRegistrationTable(), &mixerRegistrationTable()},
                                   {
                                       &registerPoolStatusViewClasses,
                                       &registerGetTimeDialogClasses,
                                   });
    return table;
}

void registerProjectPool() { projectPoolRegistrationTable().run(); }

} // namespace lumetra
