#pragma once
// The old song's mixer setup reaches the ZOV mixer through this link, which the program
// installs: the mixer device's own state, the channels' states, the mixer's switch and the
// master section's final effect.

namespace lumetra {

class PSongMixer;

// A link to the process-wide mixer; none while there is no mixer.
PSongMixer* makeSongMixerLink();

void registerSongMixerLink();

} // namespace lumetra
