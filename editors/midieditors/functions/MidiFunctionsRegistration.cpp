#include "editors/midieditors/functions/MidiFunctionsRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/midieditors/functions/MMidiOperations.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "midi/data/MidiDataRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"

namespace lumetra {

RegistrationTable& midiFunctionsRegistrationTable()
{
    static RegistrationTable table("midi_functions", 
                                   {&eventFrameworkRegistrationTable(), &midiSetupRegistrationTable(),
                                    &midiDataRegistrationTable(), &midiTracksRegistrationTable()},
                                   {&installMidiOperations, &registerMidiFunctionDialogs});
    return table;
}

void registerMidiFunctions() { midiFunctionsRegistrationTable().run(); }

} // namespace lumetra
