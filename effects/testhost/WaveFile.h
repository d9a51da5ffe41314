#pragma once
// The Wave files of zovhost-test --process: PCM of 16, 24 or 32 bits and 32-bit floats read
// into floats of -1..1 per channel; written as 32-bit floats, so that nothing the plug-in
// made is rounded away. The reader walks the chunks by their sizes, each bounded by the
// bytes that remain, and refuses what it does not know rather than guess.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

struct WaveData {
    int32_t rate = 44100;
    std::vector<std::vector<float>> channels; // each the same length
    int64_t frames() const { return channels.empty() ? 0 : int64_t(channels.front().size()); }
};

// At most 64 channels and 2^28 frames; false with `error` set.
bool parseWave(const uint8_t* bytes, size_t size, WaveData& wave, std::string& error);
bool readWave(const std::string& path, WaveData& wave, std::string& error);
bool writeWave(const std::string& path, const WaveData& wave, std::string& error);

} // namespace lumetra
