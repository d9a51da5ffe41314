#include "editors/midi/MidiEditorsRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/midi/PKeyboardView.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/midi/PMidiHostValues.h"
#include "midi/data/MidiDataRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"

namespace lumetra {

RegistrationTable& midiEditorsRegistrationTable()
{
    static RegistrationTable table("midi_editors",
                                   {&eventFrameworkRegistrationTable(), &midiSetupRegistrationTable(),
                                    &midiDataRegistrationTable(), &midiTracksRegistrationTable()},
                                   {
                                       &registerKeyboardViewClasses,
                                       &registerMidiViewerClasses,
                                       &registerMidiControllerViewClasses,
                                       &registerMidiEditToolClasses,
                                       &registerMidiHostValueHooks,
                                   });
    return table;
}

void registerMidiEditors() { midiEditorsRegistrationTable().run(); }

} // namespace lumetra
