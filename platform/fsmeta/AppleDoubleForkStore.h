#pragma once
// The host's second forks, kept as a double-format sidecar beside each file: "._<name>"
// in the same folder, with magic 0x00051607 and version 2, whose entry 2 holds the
// resource fork and entry 9 the 32 bytes of Finder information (type and creator first).
// A file without a sidecar has no fork; a sidecar without the magic is taken as the bare
// fork, as some writers leave it. Writing a fork replaces the sidecar through a
// temporary file, keeping its Finder information and other entries.
#include "platform/fsmeta/FsMeta.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::fsmeta {

class AppleDoubleForkStore : public ForkStore {
public:
    static constexpr uint32_t kMagic = 0x00051607;
    static constexpr uint32_t kVersion = 0x00020000;
    static constexpr uint32_t kResourceForkEntry = 2;
    static constexpr uint32_t kFinderInfoEntry = 9;

    int64_t length(const char* native) override;
    ForkHandle* open(const char* native, bool forWriting) override;

    // The sidecar path of a file: "._" before its last component.
    static std::string sidecarPath(const std::string& native);

    struct Entry {
        uint32_t id = 0;
        std::vector<uint8_t> bytes;
    };
    // The entries of a sidecar's bytes; false when they are no well-formed sidecar
    // (wrong magic or version, entries outside the bytes, more than 64 entries).
    static bool parse(const uint8_t* bytes, size_t size, std::vector<Entry>& entries);
    static std::vector<uint8_t> serialize(const std::vector<Entry>& entries);

    // The file's type and creator from its Finder information; false without any.
    static bool finderInfo(const char* native, uint32_t& type, uint32_t& creator);
    // Sets type and creator, keeping the rest of the Finder information and the fork.
    static bool setFinderInfo(const char* native, uint32_t type, uint32_t creator);

    // Replaces (or adds) one entry of the file's sidecar; false when it cannot be written.
    static bool putEntry(const char* native, uint32_t id, const std::vector<uint8_t>& bytes);
    // The entries of the file's sidecar; false without a readable sidecar.
    static bool readEntries(const char* native, std::vector<Entry>& entries);
};

} // namespace lumetra::fsmeta
