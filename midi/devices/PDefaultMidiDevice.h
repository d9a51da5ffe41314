#pragma once
// "Default MIDI Ports": holds, by device and port name, the studio's default MIDI input
// and output, which the studio hands to whoever needs "the" MIDI input or output. The
// names are four texts in the device's settings section ("InputDevice", "InputPort",
// "OutputDevice", "OutputPort"), applied on every activation; a name that no longer
// resolves makes that default none. Its own two ports are never wired.

#include "devices/midi/PMidiDevice.h"

namespace lumetra {

class PDefaultMidiDevice : public PMidiDevice {
    LUMETRA_DECLARE_CLASS(PDefaultMidiDevice, PMidiDevice)
public:
    static constexpr const char* kName = "Default MIDI Ports";

    PDefaultMidiDevice();
    CmObject* clone() const override { return nullptr; }

    // Applies the stored names to the studio's defaults; missing pairs change nothing.
    bool activatePorts() override;
    bool deactivatePorts(bool) override { return true; }
    // Kind 101 first stores the current defaults under the four keys, so that the page
    // opens on them.
    UView* createView(int32_t kind) override;
};

void registerDefaultMidiDeviceClasses();
// The start-up hook "PDefaultMidiDevice": the default ports and "All MIDI Inputs" join
// the studio.
void registerDefaultMidiDeviceHooks();
bool startDefaultMidiDevices();

} // namespace lumetra
