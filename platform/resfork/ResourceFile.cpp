/*
 * Reads, edits and writes the resource map of a file's fork. readMap checks the header, the map
 * and the spacing of the blocks, and leaves entries whose data is still unread; load then fetches
 * one block. parse runs both over bytes in memory, while open runs readMap alone and keeps the
 * fork handle so that get can load later. Changes made by add and remove stay in the list until
 * writeMap loads what is missing, serializes the list and writes the fork. error_ keeps the last
 * failure recorded, and a later success does not reset it.
 */
#include "platform/resfork/ResourceFile.h"

#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "platform/fsmeta/FsMeta.h"

#include <algorithm>
#include <cstring>

namespace lumetra::resfork {

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kMapHeaderSize = 28;
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kReferenceSize = 12;
// A resource fork addresses its data with 24-bit offsets.
constexpr size_t kMaxFork = size_t(16) << 20;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Appends the low bytes of v, highest first: put(out, 0x1234, 2) adds 0x12, then 0x34. Higher bits
// are dropped without notice, so serialize checks its ranges before it writes a narrow field.
void put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void putAt(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// Reads exactly count bytes at the offset; false for anything less.
bool readExactly(fsmeta::ForkHandle& fork, uint64_t offset, uint8_t* buffer, uint64_t count)
{
    uint64_t total = 0;
    // readAt may deliver less than asked, so the loop goes on from where it stopped; zero or a
    // negative result before count is reached is a failure. A count of 0 succeeds without touching
    // the fork, which load relies on for the data of an empty resource.
    while (total < count) {
        const int64_t got = fork.readAt(int64_t(offset + total), buffer + total, int64_t(count - total));
        if (got <= 0)
            return false;
        total += uint64_t(got);
    }
    return true;
}

// A fork's bytes held by the caller, read through the same path as a stored fork.
class BytesFork : public fsmeta::ForkHandle {
public:
    BytesFork(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    int64_t read(void*, int64_t) override { return -1; }
    int64_t write(const void*, int64_t) override { return -1; }
    int64_t readAt(int64_t offset, void* buffer, int64_t count) override
    {
        if (offset < 0 || count < 0)
            return -1;
        if (uint64_t(offset) >= size_)
            return 0;
        const size_t n = size_t(std::min<uint64_t>(uint64_t(count), size_ - uint64_t(offset)));
        std::memcpy(buffer, bytes_ + offset, n);
        return int64_t(n);
    }
    int64_t size() override { return int64_t(size_); }

private:
    // Borrowed, not copied: the bytes must outlive this object, which in parse lasts for one call.
    const uint8_t* bytes_;
    size_t size_;
};

bool writeFork(const char* native, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<fsmeta::ForkHandle> handle(fsmeta::forkStore().open(native, true));
    return handle && handle->write(bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
}

} // namespace

ResourceFile::ResourceFile(std::string native, bool writable) : native_(std::move(native)), writable_(writable) {}

ResourceFile::~ResourceFile() = default;

// Fills entries in map order with everything but the data, and sets at and room for load. After a
// false return the list may be partly filled; parse and open both drop it.
bool ResourceFile::readMap(fsmeta::ForkHandle& fork, std::vector<Entry>& entries)
{
    entries.clear();
    const int64_t size = fork.size();
    if (size < int64_t(kHeaderSize) || uint64_t(size) > kMaxFork)
        return false;
    uint8_t header[kHeaderSize];
    if (!readExactly(fork, 0, header, kHeaderSize))
        return false;
    const uint64_t dataOffset = be32(header), mapOffset = be32(header + 4);
    const uint64_t dataLength = be32(header + 8), mapLength = be32(header + 12);
    const uint64_t forkSize = uint64_t(size);
    // Each offset is compared before it is subtracted, so the unsigned difference cannot wrap. In
    // a fork of 100 bytes, offset 90 with length 20 is refused because 20 > 10.
    if (dataOffset > forkSize || dataLength > forkSize - dataOffset || mapOffset > forkSize ||
        mapLength > forkSize - mapOffset || mapLength < kMapHeaderSize)
        return false;
    std::vector<uint8_t> mapBytes(mapLength);
    if (!readExactly(fork, mapOffset, mapBytes.data(), mapLength))
        return false;
    const uint8_t* map = mapBytes.data();
    const uint64_t typeListOffset = be16(map + 24), nameListOffset = be16(map + 26);
    if (typeListOffset + 2 > mapLength || nameListOffset > mapLength)
        return false;
    const uint8_t* typeList = map + typeListOffset;
    const size_t typeCount = size_t(uint16_t(be16(typeList) + 1)); // stored as count - 1; 0xFFFF: none
    if (be16(typeList) == 0xFFFF)
        return true;
    if (typeListOffset + 2 + typeCount * kTypeEntrySize > mapLength)
        return false;
    for (size_t t = 0; t < typeCount; ++t) {
        const uint8_t* entry = typeList + 2 + t * kTypeEntrySize;
        const size_t count = size_t(be16(entry + 4)) + 1;
        // Reference lists are placed relative to the type list, not the map. With one type,
        // serialize stores 2 + 8 = 10 here, right behind the single type entry.
        const uint64_t referencesAt = typeListOffset + be16(entry + 6);
        if (referencesAt + count * kReferenceSize > mapLength)
            return false;
        for (size_t r = 0; r < count; ++r) {
            const uint8_t* reference = map + referencesAt + r * kReferenceSize;
            // A reference is id (2 bytes), name offset (2), attributes (1) and data offset (3);
            // its last 4 bytes are not read. The check below covers the block's length word only,
            // since load tests the length itself.
            const uint64_t at = be24(reference + 5);
            if (at + 4 > dataLength)
                return false;
            Entry item;
            item.loaded = false;
            item.at = dataOffset + at;
            item.resource.type = be32(entry);
            item.resource.id = int16_t(be16(reference));
            item.resource.attributes = reference[4];
            // Names are not needed to read a resource: one that runs past the map (some
            // writers get the name list wrong) is cut at the map's end.
            const uint16_t nameOffset = be16(reference + 2);
            const uint64_t nameAt = nameListOffset + nameOffset;
            if (nameOffset != 0xFFFF && nameAt < mapLength) {
                // The first byte is the name's length. nameAt < mapLength keeps the subtraction
                // from wrapping: a length of 200 with 11 bytes left gives 11.
                const uint64_t nameLength = std::min<uint64_t>(map[nameAt], mapLength - nameAt - 1);
                item.resource.name.assign(reinterpret_cast<const char*>(map + nameAt + 1), size_t(nameLength));
            }
            entries.push_back(std::move(item));
        }
    }
    // References that share a block would read it once each (a small map can name one
    // megabyte 65,536 times), so they are refused here; each block's data may then take
    // only the bytes up to the next block, which its read checks, and what is read in all
    // stays within the data area.
    std::vector<Entry*> byOffset;
    // The pointers are taken after the last push_back, which could have moved the entries. Sorting
    // them leaves entries itself in map order, the order parse returns.
    byOffset.reserve(entries.size());
    for (Entry& entry : entries)
        byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(), [](const Entry* a, const Entry* b) { return a->at < b->at; });
    const uint64_t dataEnd = dataOffset + dataLength;
    for (size_t i = 0; i < byOffset.size(); ++i) {
        // Blocks at 256, 268 and 280 with data ending at 292 get a room of 8 each (268 - 256 - 4).
        // Equal offsets give end == at, so the test below refuses them, along with blocks less
        // than 4 bytes apart.
        const uint64_t end = i + 1 < byOffset.size() ? byOffset[i + 1]->at : dataEnd;
        if (end < byOffset[i]->at + 4) {
            entries.clear();
            return false;
        }
        byOffset[i]->room = end - byOffset[i]->at - 4;
    }
    return true;
}

// Reads one block by the at and room that readMap set. On failure the entry stays unloaded and
// without data, so a later call tries again.
bool ResourceFile::load(fsmeta::ForkHandle& fork, Entry& entry)
{
    uint8_t word[4];
    if (!readExactly(fork, entry.at, word, sizeof word))
        return false;
    const uint64_t length = be32(word);
    // The map was read earlier: the block must still lie within the fork as it is now.
    const int64_t size = fork.size();
    // Both limits are tested before resize, so the length word cannot make the allocation larger
    // than the entry's room. The sum is 64-bit and cannot wrap.
    if (length > entry.room || size < 0 || entry.at + 4 + length > uint64_t(size))
        return false;
    std::vector<uint8_t>& data = entry.resource.data;
    data.resize(size_t(length));
    if (!readExactly(fork, entry.at + 4, data.data(), length)) {
        data.clear();
        return false;
    }
    entry.loaded = true;
    return true;
}

bool ResourceFile::parse(const uint8_t* bytes, size_t size, std::vector<Resource>& resources)
{
    resources.clear();
    if (!bytes)
        return false;
    BytesFork fork(bytes, size);
    std::vector<Entry> entries;
    if (!readMap(fork, entries))
        return false;
    for (Entry& entry : entries)
        if (!load(fork, entry))
            return false;
    resources.reserve(entries.size());
    for (Entry& entry : entries)
        resources.push_back(std::move(entry.resource));
    return true;
}

// Builds data, names, references and type list separately, because the map's offsets depend on
// their final sizes. out is first touched after the last check, so a refusal leaves it unchanged.
bool ResourceFile::serialize(const std::vector<Resource>& resources, std::vector<uint8_t>& out)
{
    // Types in order of first appearance, each with its resources.
    std::vector<uint32_t> types;
    for (const Resource& r : resources)
        if (std::find(types.begin(), types.end(), r.type) == types.end())
            types.push_back(r.type);
    // The stored value is count - 1 and 0xFFFF is kept for an empty map, so 65,535 types are the
    // most.
    if (types.size() > 0xFFFF)
        return false;
    std::vector<uint8_t> data, names;
    std::vector<uint8_t> typeList, references;
    put(typeList, types.empty() ? 0xFFFF : uint32_t(types.size() - 1), 2);
    const size_t referencesStart = 2 + types.size() * kTypeEntrySize;
    for (uint32_t type : types) {
        size_t count = 0;
        const size_t listAt = referencesStart + references.size();
        for (const Resource& r : resources) {
            if (r.type != type)
                continue;
            ++count;
            if (data.size() > 0xFFFFFF || r.data.size() > kMaxFork || r.name.size() > 255)
                return false;
            put(references, uint16_t(r.id), 2);
            if (r.name.empty()) {
                put(references, 0xFFFF, 2);
            } else {
                // 0xFFFF marks a resource without a name, so 0xFFFE is the last offset a name may
                // have.
                if (names.size() > 0xFFFE)
                    return false;
                put(references, uint32_t(names.size()), 2);
                names.push_back(uint8_t(r.name.size()));
                names.insert(names.end(), r.name.begin(), r.name.end());
            }
            references.push_back(r.attributes);
            put(references, uint32_t(data.size()), 3);
            put(references, 0, 4);
            put(data, uint32_t(r.data.size()), 4);
            data.insert(data.end(), r.data.begin(), r.data.end());
        }
        // Each type came from a resource, so count is at least 1 and count - 1 cannot wrap; 65,536
        // is stored as 0xFFFF.
        if (count > 0x10000 || listAt > 0xFFFF)
            return false;
        put(typeList, type, 4);
        put(typeList, uint32_t(count - 1), 2);
        put(typeList, uint32_t(listAt), 2);
    }
    const size_t typeListOffset = kMapHeaderSize;
    const size_t nameListOffset = typeListOffset + typeList.size() + references.size();
    if (nameListOffset > 0xFFFF || data.size() > kMaxFork)
        return false;
    // The data starts after the 256-byte header area, as forks always have.
    const size_t dataOffset = 256;
    const size_t mapOffset = dataOffset + data.size();
    const size_t mapLength = nameListOffset + names.size();
    out.assign(dataOffset, 0);
    putAt(out, 0, uint32_t(dataOffset), 4);
    putAt(out, 4, uint32_t(mapOffset), 4);
    putAt(out, 8, uint32_t(data.size()), 4);
    putAt(out, 12, uint32_t(mapLength), 4);
    out.insert(out.end(), data.begin(), data.end());
    // The map begins with a copy of the header, then handle, file reference and
    // attributes (zeros), then the two list offsets.
    std::vector<uint8_t> header(out.begin(), out.begin() + 16);
    // The separate copy is needed because vector::insert may not take its range from the vector it
    // inserts into.
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), 8, 0);
    put(out, uint32_t(typeListOffset), 2);
    put(out, uint32_t(nameListOffset), 2);
    out.insert(out.end(), typeList.begin(), typeList.end());
    out.insert(out.end(), references.begin(), references.end());
    out.insert(out.end(), names.begin(), names.end());
    return true;
}

std::unique_ptr<ResourceFile> ResourceFile::open(const char* native, bool writable, int32_t* error)
{
    std::unique_ptr<fsmeta::ForkHandle> fork(native ? fsmeta::forkStore().open(native, false) : nullptr);
    std::unique_ptr<ResourceFile> file(new ResourceFile(native ? native : "", writable));
    int32_t result = kNoError;
    // A fork of length 0 counts as none, so it gives kNoFork rather than kBadMap.
    if (!fork || fork->size() == 0)
        result = kNoFork;
    else if (!readMap(*fork, file->entries_))
        result = kBadMap;
    if (error)
        *error = result;
    if (result != kNoError)
        return nullptr;
    if (!file->entries_.empty())
        file->fork_ = std::move(fork);
    return file;
}

bool ResourceFile::create(const char* native, uint32_t type, uint32_t creator)
{
    if (!native || fsmeta::itemKind(native) != fsmeta::ItemKind::file)
        return false;
    if (fsmeta::forkStore().length(native) > 0)
        return true;
    std::vector<uint8_t> empty;
    if (!serialize({}, empty) || !writeFork(native, empty))
        return false;
    // Only the sidecar store keeps Finder information.
    if (dynamic_cast<fsmeta::AppleDoubleForkStore*>(&fsmeta::forkStore()))
        fsmeta::AppleDoubleForkStore::setFinderInfo(native, type, creator);
    return true;
}

// Scans in map order, so of two entries with one type and id the first is found. The pointer goes
// into entries_ and lasts until add or remove changes the list.
ResourceFile::Entry* ResourceFile::find(uint32_t type, int16_t id)
{
    for (Entry& entry : entries_)
        if (entry.resource.type == type && entry.resource.id == id)
            return &entry;
    return nullptr;
}

// A missing resource gives null with error_ unchanged, while a failed read sets kBadMap. The
// result points into entries_, so it lasts no longer than find's.
const Resource* ResourceFile::get(uint32_t type, int16_t id)
{
    Entry* entry = find(type, id);
    if (!entry)
        return nullptr;
    if (!entry->loaded && (!fork_ || !load(*fork_, *entry))) {
        error_ = kBadMap;
        return nullptr;
    }
    return &entry->resource;
}

bool ResourceFile::add(const Resource& resource)
{
    if (!writable_) {
        error_ = kNotWritable;
        return false;
    }
    if (find(resource.type, resource.id))
        return false;
    // loaded defaults to true, so the new entry's data is never looked for in the fork.
    entries_.push_back({resource});
    return true;
}

bool ResourceFile::remove(uint32_t type, int16_t id)
{
    if (!writable_) {
        error_ = kNotWritable;
        return false;
    }
    Entry* found = find(type, id);
    if (!found) {
        error_ = kResourceMissing;
        return false;
    }
    entries_.erase(entries_.begin() + (found - entries_.data()));
    return true;
}

bool ResourceFile::writeMap()
{
    if (!writable_) {
        error_ = kNotWritable;
        return false;
    }
    // Every resource kept is written back, so each must be read first; one that cannot be
    // leaves the fork as it is.
    for (Entry& entry : entries_)
        if (!entry.loaded && (!fork_ || !load(*fork_, entry))) {
            error_ = kBadMap;
            return false;
        }
    // Nothing is left unread here, so the read handle is closed before writeFork opens the fork.
    fork_.reset();
    std::vector<Resource> resources;
    resources.reserve(entries_.size());
    // The resources are moved rather than copied, then moved back below in the same order whether
    // or not the write worked, so the object keeps its data and writeMap can be called again.
    for (Entry& entry : entries_)
        resources.push_back(std::move(entry.resource));
    std::vector<uint8_t> bytes;
    const bool written = serialize(resources, bytes) && writeFork(native_.c_str(), bytes);
    for (size_t i = 0; i < entries_.size(); ++i)
        entries_[i].resource = std::move(resources[i]);
    if (!written) {
        error_ = kWriteFailed;
        return false;
    }
    return true;
}

} // namespace lumetra::resfork
