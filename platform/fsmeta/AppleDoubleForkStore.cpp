#include "platform/fsmeta/AppleDoubleForkStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace lumetra::fsmeta {

namespace {

constexpr size_t kHeaderSize = 26;
constexpr size_t kEntrySize = 12;
constexpr uint16_t kMaxEntries = 64;
// A sidecar larger than this is not read (resource forks hold at most 16 MiB).
constexpr int64_t kMaxSidecar = int64_t(64) << 20;
constexpr size_t kFinderInfoSize = 32;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

bool readWhole(const std::string& path, std::vector<uint8_t>& bytes)
{
    ItemStatus status;
    if (!itemStatus(path.c_str(), status, false) || status.kind != ItemKind::file || status.size > kMaxSidecar)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // A failed write leaves the old sidecar.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            removeItem(temporary.c_str());
            return false;
        }
    }
    if (replaceItem(temporary.c_str(), path.c_str()) != 0) {
        removeItem(temporary.c_str());
        return false;
    }
    return true;
}

class ReadHandle : public ForkHandle {
public:
    explicit ReadHandle(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int64_t read(void* buffer, int64_t count) override
    {
        if (count < 0)
            return -1;
        const int64_t n = std::min<int64_t>(count, int64_t(bytes_.size()) - position_);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes_.data() + position_, size_t(n));
        position_ += n;
        return n;
    }
    int64_t write(const void*, int64_t) override { return -1; }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

// Collects the new fork and writes the sidecar when it is closed.
class WriteHandle : public ForkHandle {
public:
    explicit WriteHandle(std::string native) : native_(std::move(native)) {}
    ~WriteHandle() override { AppleDoubleForkStore::putEntry(native_.c_str(), AppleDoubleForkStore::kResourceForkEntry, bytes_); }
    int64_t read(void*, int64_t) override { return -1; }
    int64_t write(const void* buffer, int64_t count) override
    {
        if (count < 0 || int64_t(bytes_.size()) + count > kMaxSidecar)
            return -1;
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), p, p + count);
        return count;
    }

private:
    std::string native_;
    std::vector<uint8_t> bytes_;
};

} // namespace

std::string AppleDoubleForkStore::sidecarPath(const std::string& native)
{
    const size_t slash = native.find_last_of('/');
    if (slash == std::string::npos)
        return "._" + native;
    return native.substr(0, slash + 1) + "._" + native.substr(slash + 1);
}

bool AppleDoubleForkStore::parse(const uint8_t* bytes, size_t size, std::vector<Entry>& entries)
{
    entries.clear();
    if (!bytes || size < kHeaderSize || be32(bytes) != kMagic || be32(bytes + 4) != kVersion)
        return false;
    const uint16_t count = uint16_t(bytes[24] << 8 | bytes[25]);
    if (count > kMaxEntries || kHeaderSize + size_t(count) * kEntrySize > size)
        return false;
    // Entries are checked before any is copied: entries that overlap would copy the same
    // bytes once each, so the file is refused, and the copies stay within its size.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + kHeaderSize + size_t(i) * kEntrySize;
        const uint64_t offset = be32(e + 4), length = be32(e + 8);
        if (offset > size || length > size - offset)
            return false;
        if (length > 0)
            ranges.emplace_back(offset, offset + length);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i - 1].second > ranges[i].first)
            return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + kHeaderSize + size_t(i) * kEntrySize;
        const uint64_t offset = be32(e + 4), length = be32(e + 8);
        entries.push_back({be32(e), std::vector<uint8_t>(bytes + offset, bytes + offset + length)});
    }
    return true;
}

std::vector<uint8_t> AppleDoubleForkStore::serialize(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> out;
    put32(out, kMagic);
    put32(out, kVersion);
    out.insert(out.end(), 16, 0);
    put16(out, uint32_t(entries.size()));
    uint32_t offset = uint32_t(kHeaderSize + entries.size() * kEntrySize);
    for (const Entry& entry : entries) {
        put32(out, entry.id);
        put32(out, offset);
        put32(out, uint32_t(entry.bytes.size()));
        offset += uint32_t(entry.bytes.size());
    }
    for (const Entry& entry : entries)
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    return out;
}

bool AppleDoubleForkStore::readEntries(const char* native, std::vector<Entry>& entries)
{
    std::vector<uint8_t> bytes;
    if (!native || !readWhole(sidecarPath(native), bytes))
        return false;
    if (bytes.size() >= 4 && be32(bytes.data()) == kMagic)
        return parse(bytes.data(), bytes.size(), entries);
    // Some writers keep the bare resource fork in the sidecar.
    entries.clear();
    entries.push_back({kResourceForkEntry, std::move(bytes)});
    return true;
}

bool AppleDoubleForkStore::putEntry(const char* native, uint32_t id, const std::vector<uint8_t>& bytes)
{
    if (!native || itemKind(native) != ItemKind::file)
        return false;
    std::vector<Entry> entries;
    readEntries(native, entries);
    auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found != entries.end())
        found->bytes = bytes;
    else
        entries.push_back({id, bytes});
    // Finder information comes first, as other readers expect.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return (a.id == kFinderInfoEntry) > (b.id == kFinderInfoEntry);
    });
    return writeWhole(sidecarPath(native), serialize(entries));
}

int64_t AppleDoubleForkStore::length(const char* native)
{
    std::vector<Entry> entries;
    if (!readEntries(native, entries))
        return 0;
    for (const Entry& entry : entries)
        if (entry.id == kResourceForkEntry)
            return int64_t(entry.bytes.size());
    return 0;
}

ForkHandle* AppleDoubleForkStore::open(const char* native, bool forWriting)
{
    if (!native || itemKind(native) != ItemKind::file)
        return nullptr;
    if (forWriting)
        return new WriteHandle(native);
    std::vector<Entry> entries;
    if (!readEntries(native, entries))
        return nullptr;
    for (Entry& entry : entries)
        if (entry.id == kResourceForkEntry)
            return new ReadHandle(std::move(entry.bytes));
    return nullptr;
}

bool AppleDoubleForkStore::finderInfo(const char* native, uint32_t& type, uint32_t& creator)
{
    std::vector<Entry> entries;
    if (!readEntries(native, entries))
        return false;
    for (const Entry& entry : entries)
        if (entry.id == kFinderInfoEntry && entry.bytes.size() >= 8) {
            type = be32(entry.bytes.data());
            creator = be32(entry.bytes.data() + 4);
            return true;
        }
    return false;
}

bool AppleDoubleForkStore::setFinderInfo(const char* native, uint32_t type, uint32_t creator)
{
    std::vector<Entry> entries;
    readEntries(native, entries);
    std::vector<uint8_t> info(kFinderInfoSize, 0);
    for (const Entry& entry : entries)
        if (entry.id == kFinderInfoEntry)
            std::copy_n(entry.bytes.begin(), std::min(entry.bytes.size(), kFinderInfoSize), info.begin());
    std::vector<uint8_t> head;
    put32(head, type);
    put32(head, creator);
    std::copy(head.begin(), head.end(), info.begin());
    return putEntry(native, kFinderInfoEntry, info);
}

} // namespace lumetra::fsmeta
