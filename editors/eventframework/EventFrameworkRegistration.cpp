#include "editors/eventframework/EventFrameworkRegistration.h"

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/TimeViewRegistration.h"

namespace lumetra {

RegistrationTable& eventFrameworkRegistrationTable()
{
    static RegistrationTable table("eventframework", {&timeViewRegistrationTable()},
                                   {
                                       &registerTimeViewEventClasses,
                                       &registerEventImageClasses,
                                   });
    return table;
}

void registerEventFramework() { eventFrameworkRegistrationTable().run(); }

} // namespace lumetra
