/*
 * Builds one table that joins the browser's three class-registration functions to the tables of
 * eight other modules, and runs it on request.
 */
#include "project/browser/ProjectBrowserRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "editors/mastertrack/MasterTrackRegistration.h"
#include "framework/treeviewers/TreeViewersRegistration.h"
#include "midi/logical/LogicalRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrExplorer.h"
#include "project/browser/PArrInformer.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "score/data/ScoreDataRegistration.h"

namespace lumetra {

RegistrationTable& projectBrowserRegistrationTable()
{
    // Built on the first call, not at program start, so static initialization order across source
    // files doesn't matter. The eight calls in the list finish before this table exists; none of
    // them may lead back here, since re-entering the initialization of a local static is
    // undefined.
    static RegistrationTable table("project_browser",
                                   {&projectDocumentRegistrationTable(), &midiTracksRegistrationTable(),
                                    &audioTracksRegistrationTable(), &audioEditingRegistrationTable(),
                                    &treeViewersRegistrationTable(), &masterTrackRegistrationTable(),
                                    &logicalRegistrationTable(), &scoreDataRegistrationTable()},
                                   {
                                       &registerBrowseLinkClasses,
                                       &registerArrInformerClasses,
                                       &registerExplorerClasses,
                                   });
    return table;
}

// Keeps no flag of its own, so each call reaches run() on the same table.
void registerProjectBrowser() { projectBrowserRegistrationTable().run(); }

} // namespace lumetra
