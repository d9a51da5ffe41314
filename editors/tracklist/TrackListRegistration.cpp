/*
 * Builds the one registration table for the track list editor and runs it on request. The table
 * carries a name, the two tables it builds on (event framework and project model) and the
 * registration functions of this editor's class groups. registerTrackList is a shorthand that
 * fetches the table and runs it.
 */
#include "editors/tracklist/TrackListRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/tools/EditToolRegistration.h"
#include "editors/tracklist/rows/PArrangeOverview.h"
#include "editors/tracklist/rows/PAudioTrackControls.h"
#include "editors/tracklist/rows/PFolderTrackView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControlMemory.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "project/model/ProjectModelRegistration.h"

namespace lumetra {

RegistrationTable& trackListRegistrationTable()
{
    // Being a local static, the table is constructed on the first call and shared by later ones.
    // Its arguments call the other two accessors, so those tables exist before this one stores
    // their addresses.
    static RegistrationTable table("tracklist", {&eventFrameworkRegistrationTable(), &projectModelRegistrationTable()},
                                   {
                                       &registerTrackListSelectionClasses,
                                       &registerTrackViewListClasses,
                                       &registerEditTools,
                                       &registerTrackControlsClasses,
                                       &registerTrackControlListClasses,
                                       &registerTrackControlMemoryClasses,
                                       &registerAudioTrackRowClasses,
                                       &registerFolderTrackViewClasses,
                                       &registerArrangeOverviewClasses,
                                   });
    return table;
}

void registerTrackList() { trackListRegistrationTable().run(); }

} // namespace lumetra
