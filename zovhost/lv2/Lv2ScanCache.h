#pragma once
// What a scan of the LV2 folders found, kept in the user's cache folder so that a later run
// lists the plug-ins without parsing every bundle again. The file is text:
//   "LV2 scan 2" | key lines | "plugin\t..." lines | "refused\t..." lines | "end <checksum>"
// The key lines name every folder on the path and every bundle in it with their
// modification times; a cache whose key differs from the folders as they are now is stale.
// The reader takes nothing on trust: a file that is not exactly what the writer writes (a
// wrong checksum, a field out of bounds, a line too many) is refused and the scan runs again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::lv2 {

struct PlugInInfo {
    std::string uri;
    std::string name; // unique among the listed ones, at most 63 bytes
    std::string maker;
    int32_t id = 0;          // given after the scan, not cached: the id file keeps them
    bool instrument = false; // an atom MIDI input and audio outputs
    int32_t audioInputs = 0;
    int32_t audioOutputs = 0;
    int32_t controlInputs = 0;
    int32_t controlOutputs = 0;
    int32_t parameters = 0; // control inputs and the control outputs that are not the latency
    int32_t minorVersion = 0;
    int32_t microVersion = 0;
};

struct ScanResult {
    std::string key; // the key lines, each ending in '\n'
    std::vector<PlugInInfo> plugIns;
    std::vector<std::string> refusals; // "URI reason"
};

inline constexpr size_t kMaxCacheBytes = 16u << 20;
inline constexpr size_t kMaxCachedPlugIns = 65536;
inline constexpr size_t kMaxCacheText = 2048;
inline constexpr int32_t kMaxCachedPorts = 1 << 16;

// The key lines of these folders as they are now: "dir <mtime> <path>" for each folder (-1
// when it is missing), then "bundle <stamp> <path>" for each folder in it, the stamp being the
// newest modification time of the bundle and the files directly in it.
std::string scanKey(const std::vector<std::string>& folders);

std::string writeScanCache(const ScanResult& result);
// The text with its closing checksum line.
std::string sealScanCache(std::string text);
// False for anything the writer would not have written.
bool readScanCache(const uint8_t* data, size_t size, ScanResult& out);

// Writes the file whole or not at all (a temporary beside it, renamed over it).
bool saveScanCache(const std::string& path, const ScanResult& result);
// False when the file is missing, unreadable or damaged.
bool loadScanCache(const std::string& path, ScanResult& out);

} // namespace lumetra::lv2
