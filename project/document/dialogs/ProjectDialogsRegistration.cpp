/*
 * Puts the project dialogs' classes on record by way of one table, built on first use and then
 * shared. The table names six other tables it depends on and three functions that register the
 * dialogs' own classes; running it is left to a separate call.
 */
#include "project/document/dialogs/ProjectDialogsRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/midi/MidiEditorsRegistration.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "project/document/dialogs/PArrangeSetupDialog.h"
#include "project/document/dialogs/PDrumMapPanel.h"
#include "project/document/dialogs/PSaveToFolder.h"
#include "ui/skin/SkinRegistration.h"
#include "zovhost/ZovHostRegistration.h"

namespace lumetra {

RegistrationTable& projectDialogsRegistrationTable()
{
    // A static inside the function is built at the first call, so asking the other tables for
    // their references here does not depend on the order in which source files are initialised.
    static RegistrationTable table("project_dialogs",
                                   {&projectDocumentRegistrationTable(), &audioTracksRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &midiEditorsRegistrationTable(),
                                    &skinRegistrationTable(), &zovHostRegistrationTable()},
                                   {
                                       &registerArrangeSetupDialogClasses,
                                       &registerSaveToFolderClasses,
                                       &registerDrumMapPanelClasses,
                                   });
    return table;
}

void registerProjectDialogs() { projectDialogsRegistrationTable().run(); }

} // namespace lumetra
