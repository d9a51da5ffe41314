#pragma once
// Hands the metronome's count-in to MIDI recording, which times the notes of a count-in
// take on it.

namespace lumetra {

void registerMetronomeCountIn();

} // namespace lumetra
