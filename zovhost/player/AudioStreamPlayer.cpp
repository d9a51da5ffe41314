/*
 * Fixes the stream's format at construction and creates the concrete player behind the base type.
 */
#include "zovhost/player/AudioStreamPlayer.h"

#include "zovhost/player/ZOVAudioStreamPlayer.h"

#include <bit>
#include <new>

namespace lumetra {

// A channel count of zero or less becomes 1.
AudioStreamPlayer::AudioStreamPlayer(int32_t sampleRate, int32_t channels)
    : sampleRate_(sampleRate), channels_(channels > 0 ? channels : 1)
{
}

int32_t AudioStreamPlayer::isBigEndian() { return std::endian::native == std::endian::big ? 1 : 0; }

AudioStreamPlayer* createStreamPlayer(int32_t sampleRate, int32_t channels)
{
    // A failed allocation gives null instead of throwing.
    return new (std::nothrow) ZOVAudioStreamPlayer(sampleRate, channels);
}

} // namespace lumetra
