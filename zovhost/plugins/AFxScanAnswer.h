#pragma once
// What the plug-in scanner (the program in its "--zov-scan" mode) tells the refresh about one
// plug-in: the cached keys, one "key=value" a line, or a shell's contents as
// "shell=<id><TAB><name>" lines after "Category=10", each content the shell can describe
// without starting it followed by "described=" and its keys in order, tab-separated, the
// vendor last. The parent reads it as outside bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class ANEffect;

struct AFxScanAnswer {
    static constexpr size_t kMaxBytes = 1024 * 1024;
    static constexpr size_t kMaxVendor = 127;
    static constexpr size_t kMaxShellName = 63;

    int32_t pms = 0;
    int32_t numPrograms = 0;
    int32_t numParams = 0;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    int32_t flags = 0;
    int32_t delay = 0;
    int32_t category = 0;
    int32_t uniqueId = 0;
    int32_t version = 0;
    std::string vendor;
    // A shell: the plug-ins it contains (id, name); then only Category is given.
    bool shell = false;
    std::vector<std::pair<int32_t, std::string>> contained;
    // Of a shell that describes its contents: the keys of each, by its unique id.
    std::vector<AFxScanAnswer> described;
    // Of a shell whose contents come from folders: those folders ("watch=" lines).
    std::vector<std::string> watched;
    static constexpr size_t kMaxWatched = 256;
    static constexpr size_t kMaxWatchedPath = 4096;

    // Asks a prepared effect for every key.
    static AFxScanAnswer fromEffect(ANEffect& effect);
    std::string format() const;
    // Why the plug-in is not offered ("claims 2000 programs (at most 1024)"), or "" when its
    // counts and initial delay at this sample rate are within the host's bounds.
    std::string refusal(double sampleRate) const;
    // False for anything but a complete, well-formed answer within kMaxBytes.
    static bool parse(const uint8_t* bytes, size_t size, AFxScanAnswer& out);
};

} // namespace lumetra
