/*
 * Holds the table that ties the marker view and window class registrars to the track list and
 * model tables they depend on.
 */
#include "project/tracks/markers/MarkerViewsRegistration.h"

#include "editors/tracklist/TrackListRegistration.h"
#include "model/ModelRegistration.h"
#include "project/tracks/markers/PMarkerTrackView.h"
#include "project/tracks/markers/PMarkerWindow.h"

namespace lumetra {

RegistrationTable& markerViewsRegistrationTable()
{
    // Built on the first call and shared by later ones.
    static RegistrationTable table("project_markers", {&trackListRegistrationTable(), &modelRegistrationTable()},
                                   {&registerMarkerViewClasses, &registerMarkerWindowClasses});
    return table;
}

void registerMarkerViews() { markerViewsRegistrationTable().run(); }

} // namespace lumetra
