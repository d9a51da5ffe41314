/*
 * Builds the model library's registration table and runs it. The table joins the tables of eight
 * other layers, as prerequisites, with the list of the model's own registration functions, and
 * registerModel runs the whole. A unit needs two entries here, a declaration and a place in the
 * list, and it is the place in the list that decides when it runs. The table is built on the first
 * call and shared by later ones, so its address can be handed out.
 */
#include "model/ModelRegistration.h"

#include "audio/AudioRegistration.h"
#include "audio/fades/FadesRegistration.h"
#include "devices/DevicesRegistration.h"
#include "framework/FrameworkRegistration.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "framework/trees/TreesRegistration.h"
#include "model/playback/PlaybackRegistration.h"
#include "transport/TransportRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerEventClasses();
// These declarations take the place of the units' headers, so each must match its definition:
// void, no arguments, in namespace lumetra. A function declared here but left out of the table
// compiles quietly and is not run by it; one that is listed but defined nowhere fails at link
// time.
void registerEventListClasses();
void registerMarkerEventClasses();
void registerAccessorClasses();
void registerDataNodeClasses();
void registerListNodeClasses();
void registerContextClasses();
void registerPartClasses();
void registerTrackListClasses();
// Its classes derive from MDataNode, MEvent and MAccessor, so its place in the table is after the
// event, accessor and data node units.
void registerVirtualGroupClasses();
void registerGroupEventClasses();
void registerTrackClasses();
void registerTrackEventClasses();
void registerAutomationNodeClasses();
void registerDeviceTrackClasses();
void registerZOVTracks();
void registerFolderTrackClasses();
void registerFolderTrackKind();
void registerFolderDataTrackClasses();
void registerPoolClasses();
void registerPoolImportOptionsClasses();
// Runs earlier than it stands here: the table has it straight after the list nodes, ahead of the
// contexts and parts.
void registerArrayNodeClasses();
void registerTempoTrackClasses();
void registerSignatureTrackClasses();
// The table runs this after both marker track functions. PMarkerDevice, which it registers, holds
// and reads an MMarkerTrackEvent.
void registerMarkerDeviceClasses();
void registerMarkerTrackClasses();
void registerMarkerTrackKind();
void registerZoomLocationClasses();
void registerRootUpdaterClasses();
void registerRootClasses();
void registerProjectClasses();
void registerPlayerClasses();
void registerCommandClasses();
void registerInsertCommandClasses();
void registerReplaceCommandClasses();
void registerMoveCommandClasses();
void registerAttributeCommandClasses();
void registerVGroupCommandClasses();
void registerShuffleCommandClasses();
void registerTempoCommandClasses();
// Last in the table, after the automation units and the controller hooks that are declared below
// it.
void registerProjectActionInterpreterHooks();
void registerAutomationPointClasses();
void registerAutoListNodeClasses();
void registerAutomationTrackEventClasses();
void registerAutomationClasses();
void registerAutomationTrackClasses();
void registerAutomationPlayerClasses();
void registerControllerHooks();
void registerPreviewerClasses();
// Runs with the other command units, straight after the tempo commands.
void registerOriginTimeCommandClasses();

RegistrationTable& modelRegistrationTable()
{
    // A function-local static is constructed when control first reaches it, so the eight functions
    // called here have built their tables by then, whatever order the source files are initialised
    // in. None of them may call back into modelRegistrationTable while it builds: re-entering a
    // static's initialisation is undefined behaviour. A new unit goes below the units whose
    // classes its own derive from; registerVirtualGroupClasses, for example, must stay below
    // registerDataNodeClasses.
    static RegistrationTable table("model",
                                   {&frameworkRegistrationTable(), &treesRegistrationTable(), &transportRegistrationTable(),
                                    &playbackRegistrationTable(), &devicesRegistrationTable(), &fadesRegistrationTable(),
                                    &audioRegistrationTable(), &preferencesRegistrationTable()},
                                   {
                                       &registerEventClasses,
                                       &registerEventListClasses,
                                       &registerMarkerEventClasses,
                                       &registerAccessorClasses,
                                       &registerDataNodeClasses,
                                       &registerListNodeClasses,
                                       &registerArrayNodeClasses,
                                       &registerContextClasses,
                                       &registerPartClasses,
                                       &registerTrackListClasses,
                                       &registerVirtualGroupClasses,
                                       &registerGroupEventClasses,
                                       &registerTrackClasses,
                                       &registerTrackEventClasses,
                                       &registerAutomationNodeClasses,
                                       &registerDeviceTrackClasses,
                                       &registerZOVTracks,
                                       &registerFolderTrackClasses,
                                       &registerFolderTrackKind,
                                       &registerFolderDataTrackClasses,
                                       &registerPoolClasses,
                                       &registerPoolImportOptionsClasses,
                                       &registerTempoTrackClasses,
                                       &registerSignatureTrackClasses,
                                       &registerMarkerTrackClasses,
                                       &registerMarkerTrackKind,
                                       &registerMarkerDeviceClasses,
                                       &registerZoomLocationClasses,
                                       &registerRootUpdaterClasses,
                                       &registerRootClasses,
                                       &registerProjectClasses,
                                       &registerPlayerClasses,
                                       &registerCommandClasses,
                                       &registerInsertCommandClasses,
                                       &registerReplaceCommandClasses,
                                       &registerMoveCommandClasses,
                                       &registerAttributeCommandClasses,
                                       &registerVGroupCommandClasses,
                                       &registerShuffleCommandClasses,
                                       &registerTempoCommandClasses,
                                       &registerOriginTimeCommandClasses,
                                       &registerPreviewerClasses,
                                       &registerAutomationPointClasses,
                                       &registerAutoListNodeClasses,
                                       &registerAutomationTrackEventClasses,
                                       &registerAutomationClasses,
                                       &registerAutomationTrackClasses,
                                       &registerAutomationPlayerClasses,
                                       &registerControllerHooks,
                                       &registerProjectActionInterpreterHooks,
                                   });
    return table;
}

// The first call also builds the table, and with it the prerequisite tables.
void registerModel() { modelRegistrationTable().run(); }

} // namespace lumetra
