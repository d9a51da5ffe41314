/*
 * Gives the MIDI recorder a function that asks the metronome for its count-in; the metronome is
 * looked up at each call, and without one the answer is false.
 */
#include "midi/devices/MetronomeCountIn.h"

#include "devices/midi/TMetronome.h"
#include "midi/tracks/MMidiRecorder.h"

namespace lumetra {

namespace {

bool metronomeCountIn(double& reference, double& clockTime, double& recordStart)
{
    TMetronome* metronome = TMetronome::getMetronome();
    return metronome && metronome->getCountInInfo(reference, clockTime, recordStart);
}

} // namespace

void registerMetronomeCountIn() { MMidiRecorder::setCountInSource(&metronomeCountIn); }

} // namespace lumetra
