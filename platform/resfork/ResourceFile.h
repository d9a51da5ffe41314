#pragma once
// ResourceFile: the resources of one file's resource fork, reached through the fork store
// (fsmeta::forkStore()). A fork holds a classic resource map: a 16-byte header (data and
// map offsets and lengths), the resource data (each a 32-bit length and its bytes) and
// the map (type list, reference lists of id, name offset, attributes and 24-bit data
// offset, and the name list), all big-endian. Opening reads the header and the map; a
// resource's data is read when get() first asks for it, and writeMap reads what is still
// unread before it writes the fork back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::fsmeta {
class ForkHandle;
}

namespace lumetra::resfork {

enum ResourceError : int32_t {
    kNoError = 0,
    kNoFork = -39,         // the file has no resource fork (or no file)
    kBadMap = -199,        // the fork holds no readable resource map
    kNotWritable = -61,    // the fork was opened read-only
    kWriteFailed = -36,    // the fork could not be written
    kResourceMissing = -192,
};

struct Resource {
    uint32_t type = 0;
    int16_t id = 0;
    std::string name; // up to 255 bytes; empty: no name
    uint8_t attributes = 0;
    std::vector<uint8_t> data;
};

class ResourceFile {
public:
    // Opens the file's fork; null (and the error in *error) when it has none or its map
    // cannot be read.
    static std::unique_ptr<ResourceFile> open(const char* native, bool writable, int32_t* error = nullptr);
    // Makes an empty fork unless the file has one; false when the file is missing or the
    // fork cannot be written. Also records type and creator where the store keeps them.
    static bool create(const char* native, uint32_t type, uint32_t creator);

    // The resources of a fork's bytes, every one's data read; false for bytes that are no
    // resource map (every offset, length and count is checked against the bytes).
    static bool parse(const uint8_t* bytes, size_t size, std::vector<Resource>& resources);
    // The fork bytes of the resources, or false when they do not fit the map's 16-bit and
    // 24-bit fields.
    static bool serialize(const std::vector<Resource>& resources, std::vector<uint8_t>& bytes);

    // The first resource of the type and id, its data read from the fork unless read
    // before; null when missing, or when its data leaves the fork as the fork is now or
    // runs into the next resource's block (error() then says kBadMap).
    const Resource* get(uint32_t type, int16_t id);
    // Adds a resource (a second one of the same type and id is refused).
    bool add(const Resource& resource);
    bool remove(uint32_t type, int16_t id);
    // Writes the fork; false when read-only, when a resource's data cannot be read (the
    // fork is then left as it was) or when the write fails.
    bool writeMap();

    int32_t error() const { return error_; }
    // How many resources the map holds.
    size_t count() const { return entries_.size(); }

    ~ResourceFile();
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

private:
    // One resource of the map; its data is in resource.data once loaded.
    struct Entry {
        Resource resource;
        bool loaded = true;
        uint64_t at = 0;   // its block (length and data) in the fork
        uint64_t room = 0; // the bytes its data may take: up to the next block or the data's end
    };

    ResourceFile(std::string native, bool writable);
    static bool readMap(fsmeta::ForkHandle& fork, std::vector<Entry>& entries);
    static bool load(fsmeta::ForkHandle& fork, Entry& entry);
    Entry* find(uint32_t type, int16_t id);

    std::string native_;
    bool writable_;
    int32_t error_ = kNoError;
    std::unique_ptr<fsmeta::ForkHandle> fork_; // while any resource is unread
    std::vector<Entry> entries_;
};

constexpr uint32_t resourceType(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

} // namespace lumetra::resfork
