#pragma once
// The state chunk of an LV2 plug-in in the shell: the plug-in's URI and version, its control
// inputs by symbol and the properties its state interface stored. Stored big-endian:
//   'LV2C' u32 format (1) | URI | u32 minor | u32 micro | u32 controls { symbol, f32 value }
//   | u32 properties { key URI, type URI, u32 flags, u32 size, size bytes }
// each text a u16 length and its bytes. The reader takes nothing on trust: every length is
// bounded by what remains and by the limits below, and a chunk with bytes after its end is
// refused.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::lv2 {

struct ChunkProperty {
    std::string key;
    std::string type;
    uint32_t flags = 0;
    std::vector<uint8_t> value;
};

struct Chunk {
    std::string uri;
    uint32_t minorVersion = 0;
    uint32_t microVersion = 0;
    std::vector<std::pair<std::string, float>> controls;
    std::vector<ChunkProperty> properties;
};

inline constexpr uint32_t kChunkMagic = 0x4C563243; // 'LV2C'
inline constexpr uint32_t kChunkFormat = 1;
inline constexpr size_t kMaxChunkText = 2048;
inline constexpr uint32_t kMaxChunkControls = 4096;
inline constexpr uint32_t kMaxChunkProperties = 4096;
inline constexpr uint32_t kMaxChunkBytes = 64u << 20;

std::vector<uint8_t> writeChunk(const Chunk& chunk);
// False (with the reason) for anything that is not a whole chunk of this format.
bool readChunk(const uint8_t* data, size_t size, Chunk& out, std::string* reason = nullptr);

} // namespace lumetra::lv2
