/*
 * Ties the automation row views into the registration chain: the table names the track list and
 * model tables it builds on and the two functions that register its own classes.
 */
#include "project/tracks/automation/AutomationViewsRegistration.h"

#include "editors/tracklist/TrackListRegistration.h"
#include "model/ModelRegistration.h"
#include "project/tracks/automation/PAutoTrackView.h"
#include "project/tracks/automation/PDeviceTrackController.h"

namespace lumetra {

RegistrationTable& automationViewsRegistrationTable()
{
    // A local static is built on the first call, whichever caller comes first.
    static RegistrationTable table("project_automation", {&trackListRegistrationTable(), &modelRegistrationTable()},
                                   {&registerAutomationViewClasses, &registerDeviceTrackControllerClasses});
    return table;
}

void registerAutomationViews() { automationViewsRegistrationTable().run(); }

} // namespace lumetra
