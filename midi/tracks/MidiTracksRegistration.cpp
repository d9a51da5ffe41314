#include "midi/tracks/MidiTracksRegistration.h"

#include "midi/data/MidiDataRegistration.h"
#include "midi/io/MidiIoRegistration.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiRecorder.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"

namespace lumetra {

RegistrationTable& midiTracksRegistrationTable()
{
    static RegistrationTable table("midi_tracks", {&midiDataRegistrationTable(), &midiIoRegistrationTable()},
                                   {&registerMidiChannelClasses, &registerDrumMapTrackDeviceClasses,
                                    &registerMidiTrackClasses, &registerMidiRecordClasses,
                                    &registerMidiTrackEventClasses, &registerMidiTrackKind, &registerMidiPlayerClasses,
                                    &registerMidiRecorderClasses});
    return table;
}

void registerMidiTracks() { midiTracksRegistrationTable().run(); }

} // namespace lumetra
