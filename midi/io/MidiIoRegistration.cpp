#include "midi/io/MidiIoRegistration.h"

#include "devices/DevicesRegistration.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiSocket.h"

namespace lumetra {

RegistrationTable& midiIoRegistrationTable()
{
    static RegistrationTable table("midi_io", {&devicesRegistrationTable()},
                                   {
                                       &registerMidiInterfaceClasses,
                                       &registerMidiSocketClasses,
                                   });
    return table;
}

void registerMidiIo() { midiIoRegistrationTable().run(); }

} // namespace lumetra
