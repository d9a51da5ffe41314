#pragma once
// What the MIDI mixer channel asks of the view layer: its strips and skin views by kind,
// its settings window, and the destination search's pass through instrument plug-in
// inputs (which the MIDI track layer cannot see).

#include <cstdint>

namespace lumetra {

class PDeviceNode;
class PPort;

// The instrument node a track's events reach through a plug-in's MIDI input: the input's
// instrument channel node of that MIDI channel, or the instrument itself when the channel
// is negative or the instrument has no channel nodes; none when it has channels and none
// matches, or the port is no plug-in input.
PDeviceNode* findSynthDestination(PPort* port, int32_t midiChannel, bool& handled);
void installMidiChannelViewMakers();

} // namespace lumetra
