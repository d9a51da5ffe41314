#include "platform/resfork/ResourceFile.h"

#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "platform/fsmeta/FsMeta.h"

#include <algorithm>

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

bool readFork(const char* native, std::vector<uint8_t>& bytes, bool& present)
{
    bytes.clear();
    std::unique_ptr<fsmeta::ForkHandle> handle(fsmeta::forkStore().open(native, false));
    present = handle != nullptr;
    if (!handle)
        return false;
    uint8_t block[65536];
    for (;;) {
        const int64_t got = handle->read(block, int64_t(sizeof block));
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (bytes.size() + size_t(got) > kMaxFork)
            return false;
        bytes.insert(bytes.end(), block, block + got);
    }
}

bool writeFork(const char* native, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<fsmeta::ForkHandle> handle(fsmeta::forkStore().open(native, true));
    return handle && handle->write(bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
}

} // namespace

bool ResourceFile::parse(const uint8_t* bytes, size_t size, std::vector<Resource>& resources)
{
    resources.clear();
    if (!bytes || size < kHeaderSize)
        return false;
    const uint64_t dataOffset = be32(bytes), mapOffset = be32(bytes + 4);
    const uint64_t dataLength = be32(bytes + 8), mapLength = be32(bytes + 12);
    if (dataOffset > size || dataLength > size - dataOffset || mapOffset > size || mapLength > size - mapOffset ||
        mapLength < kMapHeaderSize)
        return false;
    const uint8_t* map = bytes + mapOffset;
    const uint64_t typeListOffset = be16(map + 24), nameListOffset = be16(map + 26);
    if (typeListOffset + 2 > mapLength || nameListOffset > mapLength)
        return false;
    const uint8_t* typeList = map + typeListOffset;
    const size_t typeCount = size_t(uint16_t(be16(typeList) + 1)); // stored as count - 1; 0xFFFF: none
    if (be16(typeList) == 0xFFFF)
        return true;
    if (typeListOffset + 2 + typeCount * kTypeEntrySize > mapLength)
        return false;
    // Every reference is checked before any data is copied: references that share or
    // overlap a block would copy it once each (a small map can name one megabyte 65,536
    // times), so they are refused, and what is copied then stays within the data area.
    struct Reference {
        uint32_t type;
        const uint8_t* record; // id, name offset, attributes, data offset
        uint64_t at, length;
    };
    std::vector<Reference> references;
    for (size_t t = 0; t < typeCount; ++t) {
        const uint8_t* entry = typeList + 2 + t * kTypeEntrySize;
        const size_t count = size_t(be16(entry + 4)) + 1;
        const uint64_t referencesAt = typeListOffset + be16(entry + 6);
        if (referencesAt + count * kReferenceSize > mapLength)
            return false;
        for (size_t r = 0; r < count; ++r) {
            const uint8_t* reference = map + referencesAt + r * kReferenceSize;
            const uint64_t at = be24(reference + 5);
            if (at + 4 > dataLength)
                return false;
            const uint64_t length = be32(bytes + dataOffset + at);
            if (length > dataLength - at - 4)
                return false;
            references.push_back({be32(entry), reference, at, length});
        }
    }
    std::vector<const Reference*> byOffset;
    for (const Reference& reference : references)
        byOffset.push_back(&reference);
    std::sort(byOffset.begin(), byOffset.end(), [](const Reference* a, const Reference* b) { return a->at < b->at; });
    for (size_t i = 1; i < byOffset.size(); ++i)
        if (byOffset[i - 1]->at + 4 + byOffset[i - 1]->length > byOffset[i]->at)
            return false;
    resources.reserve(references.size());
    for (const Reference& reference : references) {
        Resource resource;
        resource.type = reference.type;
        resource.id = int16_t(be16(reference.record));
        const uint16_t nameOffset = be16(reference.record + 2);
        resource.attributes = reference.record[4];
        const uint8_t* data = bytes + dataOffset + reference.at + 4;
        resource.data.assign(data, data + reference.length);
        // Names are not needed to read a resource: one that runs past the map (some
        // writers get the name list wrong) is cut at the map's end.
        const uint64_t nameAt = nameListOffset + nameOffset;
        if (nameOffset != 0xFFFF && nameAt < mapLength) {
            const uint64_t nameLength = std::min<uint64_t>(map[nameAt], mapLength - nameAt - 1);
            resource.name.assign(reinterpret_cast<const char*>(map + nameAt + 1), size_t(nameLength));
        }
        resources.push_back(std::move(resource));
    }
    return true;
}

bool ResourceFile::serialize(const std::vector<Resource>& resources, std::vector<uint8_t>& out)
{
    // Types in order of first appearance, each with its resources.
    std::vector<uint32_t> types;
    for (const Resource& r : resources)
        if (std::find(types.begin(), types.end(), r.type) == types.end())
            types.push_back(r.type);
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
    std::vector<uint8_t> bytes;
    bool present = false;
    const bool read = native && readFork(native, bytes, present);
    std::unique_ptr<ResourceFile> file(new ResourceFile(native ? native : "", writable));
    int32_t result = kNoError;
    if (!present || (read && bytes.empty()))
        result = kNoFork;
    else if (!read || !parse(bytes.data(), bytes.size(), file->resources_))
        result = kBadMap;
    if (error)
        *error = result;
    if (result != kNoError)
        return nullptr;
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

const Resource* ResourceFile::get(uint32_t type, int16_t id) const
{
    for (const Resource& r : resources_)
        if (r.type == type && r.id == id)
            return &r;
    return nullptr;
}

bool ResourceFile::add(const Resource& resource)
{
    if (!writable_) {
        error_ = kNotWritable;
        return false;
    }
    if (get(resource.type, resource.id))
        return false;
    resources_.push_back(resource);
    return true;
}

bool ResourceFile::remove(uint32_t type, int16_t id)
{
    if (!writable_) {
        error_ = kNotWritable;
        return false;
    }
    auto found = std::find_if(resources_.begin(), resources_.end(),
                              [&](const Resource& r) { return r.type == type && r.id == id; });
    if (found == resources_.end()) {
        error_ = kResourceMissing;
        return false;
    }
    resources_.erase(found);
    return true;
}

bool ResourceFile::writeMap()
{
    if (!writable_) {
        error_ = kNotWritable;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!serialize(resources_, bytes) || !writeFork(native_.c_str(), bytes)) {
        error_ = kWriteFailed;
        return false;
    }
    return true;
}

} // namespace lumetra::resfork
