/*
 * Brings the whole program's registrations together behind one entry point. registerProjectApp
 * first registers the program libraries, then runs a table that names the tables of the lower
 * libraries and, after them, the application's own register functions. Those functions mostly hand
 * function pointers or hook objects to classes in lower layers, which cannot link upwards to the
 * code they need. A library whose table is not reached from here does not get registered by this
 * path, so its classes or makers would be missing at run time.
 */
#include "project/app/ProjectAppRegistration.h"
#include "project/projectfilter/ProjectFilterRegistration.h"

#include "audio/clips/video/VideoClipsRegistration.h"
#include "audio/files/video/pictures/VideoPictures.h"
#include "audio/editing/export/ExportRegistration.h"
#include "audio/editing/functions/FunctionsRegistration.h"
#include "audio/editing/functions/process/ProcessCommandsRegistration.h"
#include "audio/editing/eventimage/EventImageRegistration.h"
#include "audio/editing/openers/OpenersRegistration.h"
#include "audio/editing/views/EditingViewsRegistration.h"
#include "audio/processing/tones/TonesRegistration.h"
#include "audio/processing/views/ProcessingViewsRegistration.h"
#include "devices/browser/DevicesBrowserRegistration.h"
#include "devices/midi/editors/DevicesMidiEditorsRegistration.h"
#include "devices/midi/views/MidiViewsRegistration.h"
#include "devices/remote/DevicesRemoteRegistration.h"
#include "devices/remote/views/RemoteViewsRegistration.h"
#include "devices/remote/surfaces/SurfacesRegistration.h"
#include "devices/transport/window/TransportWindowRegistration.h"
#include "editors/mastertrack/MasterTrackRegistration.h"
#include "editors/midi/MidiEditorsRegistration.h"
#include "midi/effects/builtin/ui/BuiltinEffectsUiRegistration.h"
#include "editors/midieditors/functions/MidiFunctionsRegistration.h"
#include "editors/midieditors/list/ListEditorRegistration.h"
#include "editors/midieditors/sysex/SysexEditorRegistration.h"
#include "foundation/object/Registration.h"
#include "framework/application/ApplicationRegistration.h"
#include "score/draw/ScoreDrawRegistration.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "score/ui/ScoreUiRegistration.h"
#include "framework/skins/SkinsRegistration.h"
#include "midi/devices/MidiDevicesRegistration.h"
#include "midi/logical/ui/LogicalUiRegistration.h"
#include "mixer/track/MixerTrackRegistration.h"
#include "project/app/PMissingFilesPanel.h"
#include "project/app/PRowList.h"
#include "project/app/SorvaneScheme.h"
#include "project/browser/ProjectBrowserRegistration.h"
#include "project/cli/ProgramStart.h"
#include "transport/link/ZovSkarnSetupView.h"
#include "project/export/views/ExportViewsRegistration.h"
#include "project/pool/ProjectPoolRegistration.h"
#include "project/document/dialogs/ProjectDialogsRegistration.h"
#include "project/tracks/automation/AutomationViewsRegistration.h"
#include "project/trackpanels/TrackPanelsRegistration.h"
#include "project/tracks/markers/MarkerViewsRegistration.h"
#include "project/tracks/video/VideoRegistration.h"
#include "project/window/ProjectWindowRegistration.h"
#include "ui/controls/ControlsRegistration.h"
#include "project/cleanup/views/CleanupViewsRegistration.h"
#include "project/oldimport/mixer/OldImportMixerRegistration.h"
#include "project/oldimport/mixmap/OldImportMixmapRegistration.h"
#include "project/oldimport/mixmap/views/OldImportMixmapViewsRegistration.h"
#include "project/oldimport/views/OldImportViewsRegistration.h"
#include "ui/panels/PanelsRegistration.h"
#include "ui/print/PrintRegistration.h"
#include "ui/texteditor/TextEditorRegistration.h"
#include "zovhost/deck/DeckViewsRegistration.h"
#include "zovhost/editors/ZovEditorsRegistration.h"
#include "zovhost/windows/info/PluginInfoRegistration.h"
#include "zovhost/rewire/ReWireRegistration.h"
#include "audio/sampleeditor/SampleEditorRegistration.h"
#include "zovhost/deck/ZOVSetupView.h"
#include "zovhost/mixer/ZOVChannelViewMakers.h"

namespace lumetra {

// These functions are declared by hand instead of through headers. Name, signature and namespace
// must match the definitions in the other source files: a mismatch shows up at link time, not when
// this file compiles. A new application unit needs a declaration here, or a header that supplies
// one, and an entry in the second list of the table below.
void registerApplicationClass();
// Puts its window manager hook into the model services only if none is set there yet, so a hook
// installed earlier stays. The document's layout hooks are installed regardless, and the project,
// transport and score window factories are registered along with them.
void registerWindowLayoutHook();
void registerMasterTrackWindowMaker();
void registerMarkerWindowMaker();
// Gives the project controller the maker for its notepad window. The maker returns null without a
// project root, and brings an already open editor of the same text to the front instead of opening
// a second one.
void registerNotepadWindowMaker();
// Hands the project controller two entries: the runner of the setup dialog, and a
// save-to-new-folder function that answers false for a null controller.
void registerProjectWindowDialogs();
// Serves three receivers: the project controller gets the pool window maker, the pool controller
// gets the clip freezing and range processing operations, and the audio part editor gets the
// function that selects clips in an open pool window.
void registerPoolWindowHooks();
// Passes the present wave image style to the sample viewer at once, then leaves the viewer's
// setter as the hook. The first step matters because the hook by itself does not deliver the style
// already in force.
void registerSampleEditorStyleHook();
void registerAudioCDHooks();
void registerOldSongHooks();

namespace {

// The table is a local static, built on the first call and not during program start-up. Its
// initializer calls the other table functions, so each of those tables exists before its address
// is stored, whatever order the source files are initialized in. To add a library, include its
// registration header and put its table in the first list, behind the libraries it builds on; the
// application's own functions belong in the second list.
RegistrationTable& projectAppRegistrationTable()
{
    // The libraries below, lowest layer first: each runs its own layers before its units.
    static RegistrationTable table("project_app",
                                   {&controlsRegistrationTable(), &panelsRegistrationTable(), &printRegistrationTable(),
                                    &textEditorRegistrationTable(), &applicationFrameworkRegistrationTable(),
                                    &videoClipsRegistrationTable(), &videoPicturesRegistrationTable(), &devicesMidiViewsRegistrationTable(),
                                    &devicesTransportWindowRegistrationTable(), &midiDevicesRegistrationTable(),
                                    &deckViewsRegistrationTable(), &deckSetupViewsRegistrationTable(), &transportLinkViewsRegistrationTable(),
                                    &zovMixerViewsRegistrationTable(), &zovEditorsRegistrationTable(),
                                    &mixerTrackRegistrationTable(), &skinsRegistrationTable(),
                                    &exportViewsRegistrationTable(), &projectPoolRegistrationTable(),
                                    &devicesBrowserRegistrationTable(), &devicesMidiEditorsRegistrationTable(), &audioProcessingViewsRegistrationTable(),
                                    &projectWindowRegistrationTable(), &projectDialogsRegistrationTable(),
                                    &masterTrackRegistrationTable(), &audioEditingFunctionsRegistrationTable(),
                                    &audioEditingViewsRegistrationTable(), &audioEditingExportRegistrationTable(),
                                    &audioEventImageRegistrationTable(), &midiEditorsRegistrationTable(), &builtinEffectsUiRegistrationTable(),
                                    &midiFunctionsRegistrationTable(), &scoreUiRegistrationTable(), &scoreEditorRegistrationTable(), &scoreDrawRegistrationTable(),
                                    &audioEditingProcessRegistrationTable(), &audioEditingOpenersRegistrationTable(),
                                    &automationViewsRegistrationTable(), &trackPanelsRegistrationTable(),
                                    &audioTonesRegistrationTable(), &projectBrowserRegistrationTable(),
                                    &projectCleanupViewsRegistrationTable(), &oldImportViewsRegistrationTable(), &oldImportMixerRegistrationTable(), &oldImportMixmapRegistrationTable(), &oldImportMixmapViewsRegistrationTable(), &pluginInfoRegistrationTable(), &rewireRegistrationTable(),
                                    &markerViewsRegistrationTable(), &videoRegistrationTable(), &devicesRemoteRegistrationTable(), &devicesRemoteViewsRegistrationTable(), &devicesRemoteSurfacesRegistrationTable(), &logicalUiRegistrationTable(),
                                    &sampleEditorRegistrationTable(), &listEditorRegistrationTable(), &sysexEditorRegistrationTable(),
                                    &projectFilterRegistrationTable()},
                                   {
                                       &registerSorvaneScheme,
                                       &registerRowListClass,
                                       &registerMissingFilesPanelClass,
                                       &registerApplicationClass,
                                       &registerWindowLayoutHook,
                                       &registerMasterTrackWindowMaker,
                                       &registerMarkerWindowMaker,
                                       &registerNotepadWindowMaker,
                                       &registerProjectWindowDialogs,
                                       &registerPoolWindowHooks,
                                       &registerSampleEditorStyleHook,
                                       &registerAudioCDHooks,
                                       &registerOldSongHooks,
                                   });
    // Each call returns the same object, which lives until the program ends.
    return table;
}

} // namespace

// Call this before creating windows or opening projects, since the makers, hooks and classes they
// look up are put in place here.
void registerProjectApp()
{
    // Runs ahead of the table, so what it registers is already there when the application's layers
    // and hooks follow.
    registerProgramLibraries();
    projectAppRegistrationTable().run();
}

} // namespace lumetra
