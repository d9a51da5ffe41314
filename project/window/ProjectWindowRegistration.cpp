/*
 * Builds one registration table for the project window and runs it on request. The table names the
 * tables it rests on and then its own functions, which cover the arrange controller, the window
 * factories, the track list hooks and the track sheet.
 */
#include "project/window/ProjectWindowRegistration.h"

#include "editors/tracklist/TrackListRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/pool/ProjectPoolRegistration.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "project/window/PTrackListWindowHooks.h"
#include "project/window/PTrackSheet.h"
#include "project/window/PTrackSheetWindow.h"
#include "zovhost/ZovHostRegistration.h"

namespace lumetra {

RegistrationTable& projectWindowRegistrationTable()
{
    // The static is built on the first call, which also calls the other tables' functions, so
    // nothing hangs on the order in which source files initialise their globals. Each later call
    // returns the same table.
    static RegistrationTable table("project_window",
                                   {&projectDocumentRegistrationTable(), &trackListRegistrationTable(),
                                    &projectPoolRegistrationTable(), &zovHostRegistrationTable(),
                                    &midiSetupRegistrationTable()},
                                   {
                                       &registerArrangeControllerClass,
                                       &PArrangeController::startup,
                                       &registerProjectWindowFactoryClasses,
                                       &registerProjectWindowFactories,
                                       &registerTrackListWindowHooks,
                                       &registerTrackSheetClasses,
                                       &registerTrackSheetWindowClasses,
                                   });
    return table;
}

void registerProjectWindow() { projectWindowRegistrationTable().run(); }

} // namespace lumetra
