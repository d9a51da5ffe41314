/*
 * Builds the registration table of the master track editor, which names the event framework's
 * table as the one it depends on, and runs it on request.
 */
#include "editors/mastertrack/MasterTrackRegistration.h"

#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/PSignatureView.h"
#include "editors/mastertrack/PTempoScale.h"
#include "editors/mastertrack/PTempoViewer.h"
#include "editors/eventframework/EventFrameworkRegistration.h"

namespace lumetra {

RegistrationTable& masterTrackRegistrationTable()
{
    // A function-local static is built on the first call, so the event framework's table is
    // fetched then and exists before this one refers to it.
    static RegistrationTable table("mastertrack", {&eventFrameworkRegistrationTable()},
                                   {
                                       &registerMasterTrackEditorClasses,
                                       &registerTempoScaleClasses,
                                       &registerSignatureViewClasses,
                                       &registerTempoViewerClasses,
                                   });
    return table;
}

void registerMasterTrack() { masterTrackRegistrationTable().run(); }

} // namespace lumetra
