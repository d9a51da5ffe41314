#include "project/tracks/automation/AutomationViewsRegistration.h"

#include "editors/tracklist/TrackListRegistration.h"
#include "model/ModelRegistration.h"
#include "project/tracks/automation/PAutoTrackView.h"

namespace lumetra {

RegistrationTable& automationViewsRegistrationTable()
{
    static RegistrationTable table("project_automation", {&trackListRegistrationTable(), &modelRegistrationTable()},
                                   {&registerAutomationViewClasses});
    return table;
}

void registerAutomationViews() { automationViewsRegistrationTable().run(); }

} // namespace lumetra
