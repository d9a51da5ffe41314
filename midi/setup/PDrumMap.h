#pragma once
// What the MIDI setup and the length snap need of a drum map: its name, the sound that
// plays a note (with its muted bit) and the quantize of a sound. The drum map layer fills
// it in.

#include <cstdint>

namespace lumetra {

class MMidiQuantize;

class PDrumMap {
public:
    static constexpr int32_t kSoundMuted = 0x10000; // in the answer of getSound

    virtual ~PDrumMap() = default;
    virtual const char* getName() const = 0;
    // The sound index for a note in its low 16 bits, kSoundMuted set when it is muted;
    // -1 for a note no sound plays.
    virtual int32_t getSound(int32_t pitch) const = 0;
    // The quantize of the sound for that pitch; none falls back on the setup's.
    virtual MMidiQuantize* getSoundQuantize(int32_t pitch) const = 0;
};

} // namespace lumetra
