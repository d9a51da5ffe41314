/*
 * Gathers the registration functions of the MIDI editors in one table and names the tables of the
 * libraries they build on. midiEditorsRegistrationTable() makes the table on its first call and
 * hands out that same object afterwards, so another library can list it as a dependency just as
 * this one lists six others. registerMidiEditors() is the short way in for a program that wants
 * the whole set.
 */
#include "editors/midi/MidiEditorsRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/midi/GMidiEditorPreference.h"
#include "editors/midi/MDrumEditController.h"
#include "editors/midi/PDrumMapDefs.h"
#include "editors/midi/PDrumMapValue.h"
#include "editors/midi/PDrumNoteValue.h"
#include "editors/midi/PDrumViewer.h"
#include "editors/midi/PStrokeManipulator.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/midi/MMidiNoteController.h"
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "editors/midi/MMidiEventImage.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midi/PMidiScaleView.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "editors/midi/PCtrlSetupDialog.h"
#include "editors/midi/PKeyboardView.h"
#include "editors/midi/PMidiControllerSelectView.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/midi/PMidiHostValues.h"
#include "editors/midi/PMidiPartImage.h"
#include "editors/midi/PMidiTrackView.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "midi/data/MidiDataRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"

namespace lumetra {

// The table is a local static rather than a global: it is built when first asked for, so it does
// not depend on the order in which source files initialise their globals. The tables it depends on
// are reached through functions for the same reason. None of those functions may call back into
// this one while the table is being built, because entering the initialisation of a local static
// again from within itself is undefined.
RegistrationTable& midiEditorsRegistrationTable()
{
    // A new class in this library needs its registration function in the last list and its header
    // among the includes above. A function left out still compiles and links, and its classes are
    // simply not registered by this table. Some entries install hooks instead of classes; they
    // share the list because they have the same signature.
    static RegistrationTable table("midi_editors",
                                   {&eventFrameworkRegistrationTable(), &midiSetupRegistrationTable(),
                                    &midiDataRegistrationTable(), &trackListRegistrationTable(),
                                    &midiTracksRegistrationTable(), &preferencesRegistrationTable()},
                                   {
                                       &registerKeyboardViewClasses,
                                       &registerMidiViewerClasses,
                                       &registerMidiControllerViewClasses,
                                       &registerMidiControllerSelectClasses,
                                       &registerCtrlSetupDialogClasses,
                                       &registerMidiEditControllerClasses,
                                       &registerMidiEditToolClasses,
                                       &registerMidiHostValueHooks,
                                       &registerMidiPartImageClasses,
                                       &registerMidiTrackViewClasses,
                                       &registerMidiEventImageClasses,
                                       &registerKeyEditViewerClasses,
                                       &registerMidiScaleViewClasses,
                                       &registerMidiStepInputClasses,
                                       &registerMidiStepInputHook,
                                       &registerMidiSelectionChangerClasses,
                                       &registerMidiEditorConstructorClasses,
                                       &registerMidiEditorPreferenceClasses,
                                       &registerDrumMapValueClasses,
                                       &registerDrumNoteValueClasses,
                                       &registerKeyEditControllerClasses,
                                       &registerKeyEditControllerHook,
                                       &registerDrumViewerClasses,
                                       &registerDrumMapDefClasses,
                                       &registerStrokeManipulatorClasses,
                                       &registerDrumEditControllerClasses,
                                       &registerDrumEditControllerHook,
                                       &registerMidiNoteControllerClasses,
                                   });
    return table;
}

// Running goes through the accessor, so the call also builds the table when nobody has asked for
// it yet.
void registerMidiEditors() { midiEditorsRegistrationTable().run(); }

} // namespace lumetra
