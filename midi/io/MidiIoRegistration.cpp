/*
 * Gathers the registration functions of the MIDI input and output classes in one table, which
 * names the tables of the layers it rests on and is run by registerMidiIo().
 */
#include "midi/io/MidiIoRegistration.h"

#include "devices/DevicesRegistration.h"
#include "midi/devicemanager/DeviceManagerRegistration.h"
#include "midi/io/PMidiRomBank.h"
#include "midi/io/PMergedMidiInput.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiInstrument.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiInterfaceSetupView.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/PMidiSocket.h"

namespace lumetra {

RegistrationTable& midiIoRegistrationTable()
{
    // Built on the first call, so it does not depend on the order in which static objects of
    // different source files are initialised. Later calls return the same table, which lets
    // another layer name it by address as this one names its two. A new class of this layer needs
    // its function entered here, or registerMidiIo() will not reach it.
    static RegistrationTable table("midi_io", {&devicesRegistrationTable(), &midiDeviceManagerRegistrationTable()},
                                   {
                                       &registerMidiInterfaceClasses,
                                       &registerMidiSocketClasses,
                                       &registerMidiDeviceManagerClasses,
                                       &registerMidiParameterNodeClasses,
                                       &registerMidiParameterDeviceClasses,
                                       &registerMidiRomBankClasses,
                                       &registerMidiInterfaceSetupViewClasses,
                                       &registerMergedMidiInputClasses,
                                       &registerMidiInstrumentClasses,
                                   });
    return table;
}

void registerMidiIo() { midiIoRegistrationTable().run(); }

} // namespace lumetra
