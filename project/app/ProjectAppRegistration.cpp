#include "project/app/ProjectAppRegistration.h"

#include "audio/editing/functions/FunctionsRegistration.h"
#include "audio/editing/functions/process/ProcessCommandsRegistration.h"
#include "audio/processing/views/ProcessingViewsRegistration.h"
#include "devices/browser/DevicesBrowserRegistration.h"
#include "editors/mastertrack/MasterTrackRegistration.h"
#include "editors/midi/MidiEditorsRegistration.h"
#include "foundation/object/Registration.h"
#include "framework/application/ApplicationRegistration.h"
#include "framework/skins/SkinsRegistration.h"
#include "project/app/PMissingFilesPanel.h"
#include "project/app/PRowList.h"
#include "project/app/SorvaneScheme.h"
#include "project/cli/ProgramStart.h"
#include "project/export/views/ExportViewsRegistration.h"
#include "project/pool/ProjectPoolRegistration.h"
#include "project/document/dialogs/ProjectDialogsRegistration.h"
#include "project/window/ProjectWindowRegistration.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/panels/PanelsRegistration.h"
#include "zovhost/deck/DeckViewsRegistration.h"
#include "zovhost/editors/ZovEditorsRegistration.h"
#include "zovhost/mixer/ZOVChannelViewMakers.h"

namespace lumetra {

void registerApplicationClass();
void registerWindowLayoutHook();
void registerMasterTrackWindowMaker();
void registerProjectWindowDialogs();

namespace {

RegistrationTable& projectAppRegistrationTable()
{
    static RegistrationTable table("project_app", {&controlsRegistrationTable(), &panelsRegistrationTable(), &applicationFrameworkRegistrationTable(),
                                                    &deckViewsRegistrationTable(), &zovMixerViewsRegistrationTable(), &zovEditorsRegistrationTable(), &skinsRegistrationTable(),
                                                    &exportViewsRegistrationTable(), &projectPoolRegistrationTable(),
                                                    &devicesBrowserRegistrationTable(), &audioProcessingViewsRegistrationTable(),
                                                    &projectWindowRegistrationTable(), &projectDialogsRegistrationTable(), &masterTrackRegistrationTable(),
                                                    &audioEditingFunctionsRegistrationTable(),
                                                    &midiEditorsRegistrationTable(), &audioEditingProcessRegistrationTable()},
                                   {
                                       &registerSorvaneScheme,
                                       &registerRowListClass,
                                       &registerMissingFilesPanelClass,
                                       &registerApplicationClass,
                                       &registerWindowLayoutHook,
                                       &registerMasterTrackWindowMaker,
                                       &registerProjectWindowDialogs,
                                   });
    return table;
}

} // namespace

void registerProjectApp()
{
    registerProgramLibraries();
    projectAppRegistrationTable().run();
}

} // namespace lumetra
