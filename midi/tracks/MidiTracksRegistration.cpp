/*
 * Builds the registration table of the MIDI tracks library on first use, from the tables it
 * depends on and its own class registrars, and runs it on request.
 */
#include "midi/tracks/MidiTracksRegistration.h"

#include "midi/data/MidiDataRegistration.h"
#include "midi/effects/MidiEffectsRegistration.h"
#include "midi/io/MidiIoRegistration.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MidiMergeCollector.h"
#include "midi/tracks/MMidiRecorder.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/MixerRegistration.h"

namespace lumetra {

RegistrationTable& midiTracksRegistrationTable()
{
    // A function-local static is built at the first call. The tables it names are reached through
    // functions too, so they exist before this one, whatever order the program's static objects
    // start in.
    static RegistrationTable table("midi_tracks", {&midiDataRegistrationTable(), &midiIoRegistrationTable(), &midiEffectsRegistrationTable(),
                                    &mixerRegistrationTable()},
                                   {&registerMidiChannelClasses, &registerDrumMapTrackDeviceClasses,
                                    &registerMidiTrackClasses, &registerMidiRecordClasses,
                                    &registerMidiTrackEventClasses, &registerMidiTrackKind, &registerMidiPlayerClasses,
                                    &registerMidiRecorderClasses, &registerMidiMixerDeviceClasses,
                                    &registerMidiMergeCollectorClasses});
    return table;
}

void registerMidiTracks() { midiTracksRegistrationTable().run(); }

} // namespace lumetra
