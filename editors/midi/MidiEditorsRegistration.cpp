#include "editors/midi/MidiEditorsRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/midi/PKeyboardView.h"
#include "editors/midi/PMidiHostValues.h"
#include "midi/data/MidiDataRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"

namespace lumetra {

RegistrationTable& midiEditorsRegistrationTable()
{
    static RegistrationTable table("midi_editors",
                                   {&eventFrameworkRegistrationTable(), &midiSetupRegistrationTable(),
                                    &midiDataRegistrationTable()},
                                   {
                                       &registerKeyboardViewClasses,
                                       &registerMidiHostValueHooks,
                                   });
    return table;
}

void registerMidiEditors() { midiEditorsRegistrationTable().run(); }

} // namespace lumetra
