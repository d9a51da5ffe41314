/*
 * Collects the MIDI functions' installers in one registration table, together with the tables of
 * the event framework and of the MIDI setup, data, tracks and logical modules.
 * registerMidiFunctions fetches that table and runs it.
 */
#include "editors/midieditors/functions/MidiFunctionsRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/midieditors/dialogs/PMidiQuantizePanel.h"
#include "foundation/object/FInitializer.h"
#include "editors/midieditors/functions/MMidiMerge.h"
#include "editors/midieditors/functions/MMidiOperations.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "midi/data/MidiDataRegistration.h"
#include "midi/logical/LogicalRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"

namespace lumetra {

namespace {

void registerMidiActionInterpreterHook()
{
    // As a local static it is built on the first call and not again on later ones.
    static FInitializer start(&registerMidiActionInterpreter, "MMidiActionInterpreter");
}

} // namespace

RegistrationTable& midiFunctionsRegistrationTable()
{
    // Built on first use, so start-up code in another file can ask for it whatever the order of
    // static initialisation.
    static RegistrationTable table("midi_functions", 
                                   {&eventFrameworkRegistrationTable(), &midiSetupRegistrationTable(),
                                    &midiDataRegistrationTable(), &midiTracksRegistrationTable(),
                                    &logicalRegistrationTable()},
                                   {&installMidiOperations, &registerMidiFunctionDialogs, &registerMidiQuantizePanel,
                                    &registerMidiActionInterpreterHook});
    return table;
}

void registerMidiFunctions() { midiFunctionsRegistrationTable().run(); }

} // namespace lumetra
