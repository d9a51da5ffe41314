/*
 * Keeps a file's resource fork and Finder information in a sidecar file beside it. Readers take
 * one of two ways: openForkEntry validates the entry table from a small prefix and hands out a
 * handle that reads the fork in place, while readEntries loads the whole sidecar into entries.
 * Both rest on entryTable for the bounds checks. Changes go through putEntry, which reads the
 * present entries, swaps one and rewrites the sidecar by renaming a temporary file over it. A
 * write handle only gathers bytes, and its destructor makes that call.
 */
#include "platform/fsmeta/AppleDoubleForkStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::fsmeta {

namespace {

// The layout serialize writes: 4 bytes of magic, 4 of version, 16 zero bytes and a 2-byte entry
// count make 26. An entry record is three 4-byte numbers: id, offset and length.
constexpr size_t kHeaderSize = 26;
constexpr size_t kEntrySize = 12;
constexpr uint16_t kMaxEntries = 64;
// A sidecar larger than this is not read (resource forks hold at most 16 MiB).
constexpr int64_t kMaxSidecar = int64_t(64) << 20;
constexpr size_t kFinderInfoSize = 32;

// Numbers in the sidecar are big-endian: the bytes 00 05 16 07 give 0x00051607. The caller must
// have checked that four bytes are there.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}
// Only the low 16 bits of v are written; the upper ones are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Links are not followed here, so a sidecar that is itself a symbolic link has the kind link and
// is refused, as O_NOFOLLOW does in openForkEntry.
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

// The temporary file lies in the sidecar's own folder, which lets the final rename replace the
// sidecar in one step. The process id in its name keeps two processes from writing the same
// temporary file.
bool writeWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // A failed write leaves the old sidecar.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The stream buffers, so a full disk may only show once the bytes are pushed out; the
        // state is tested after the flush for that reason.
        out.flush();
        if (!out) {
            out.close();
            removeItem(temporary.c_str());
            return false;
        }
    }
    // The inner block has ended, so the stream is closed before the file takes its final name.
    if (replaceItem(temporary.c_str(), path.c_str()) != 0) {
        removeItem(temporary.c_str());
        return false;
    }
    return true;
}

// The entries of a sidecar whose first bytes (at least its header and entry records when
// the sidecar has them) are given, checked against the sidecar's whole size: offsets and
// lengths within it, no two entries sharing bytes, at most 64 entries.
struct Slot {
    uint32_t id;
    uint64_t offset, length;
};
// available is how many bytes the caller holds and size how long the whole sidecar is;
// openForkEntry passes a prefix, parse the same number twice. Records must lie within available,
// entry data only within size. Use slots only after a true result, since a failed bounds check can
// leave earlier entries in it.
bool entryTable(const uint8_t* bytes, size_t available, uint64_t size, std::vector<Slot>& slots)
{
    slots.clear();
    if (!bytes || available < kHeaderSize || be32(bytes) != AppleDoubleForkStore::kMagic ||
        be32(bytes + 4) != AppleDoubleForkStore::kVersion)
        return false;
    const uint16_t count = uint16_t(bytes[24] << 8 | bytes[25]);
    // Three entries, for example, need 26 + 3 * 12 = 62 bytes at hand before a record is read.
    if (count > kMaxEntries || kHeaderSize + size_t(count) * kEntrySize > available)
        return false;
    // Entries that overlap would be copied once each, so the sidecar is refused; what is
    // read of it then stays within its size.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + kHeaderSize + size_t(i) * kEntrySize;
        const uint64_t offset = be32(e + 4), length = be32(e + 8);
        // Testing the offset first keeps size - offset from wrapping below zero. With size 100 and
        // offset 90, a length of 10 passes and 11 is refused.
        if (offset > size || length > size - offset)
            return false;
        // Empty entries occupy no bytes, so they may share an offset with a neighbour; serialize
        // itself gives an empty entry the offset of the one after it.
        if (length > 0)
            ranges.emplace_back(offset, offset + length);
        slots.push_back({be32(e), offset, length});
    }
    // Once sorted by start, any overlap shows between two neighbours. The ranges 50-82 and 82-200
    // touch and pass; 50-82 and 80-200 do not.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i - 1].second > ranges[i].first) {
            slots.clear();
            return false;
        }
    return true;
}

// Reads the resource fork where it lies in the sidecar, so that a reader takes only the
// bytes it asks for.
class ReadHandle : public ForkHandle {
public:
    // The handle owns the descriptor from here on and closes it in its destructor.
    ReadHandle(int descriptor, uint64_t base, uint64_t length) : fd_(descriptor), base_(base), length_(length) {}
    ~ReadHandle() override { ::close(fd_); }
    int64_t read(void* buffer, int64_t count) override
    {
        const int64_t got = readAt(position_, buffer, count);
        if (got > 0)
            position_ += got;
        return got;
    }
    int64_t write(const void*, int64_t) override { return -1; }
    // Uses pread, so neither the descriptor's offset nor position_ moves; read() advances
    // position_ itself, by the bytes it really got.
    int64_t readAt(int64_t offset, void* buffer, int64_t count) override
    {
        if (offset < 0 || count < 0)
            return -1;
        const int64_t available = size();
        if (available < 0)
            return -1;
        // Cuts the request at the end of the fork: with 100 bytes available, 20 bytes from offset
        // 90 become 10, and an offset of 100 or more gives 0.
        const int64_t n = std::min<int64_t>(count, available - std::min(offset, available));
        int64_t total = 0;
        while (total < n) {
            const ssize_t got = ::pread(fd_, static_cast<uint8_t*>(buffer) + total, size_t(n - total),
                                        off_t(int64_t(base_) + offset + total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            // The file can shrink after size() was taken, so an early end gives a short count
            // instead of looping forever.
            if (got == 0)
                break;
            total += got;
        }
        return total;
    }
    // The entry's length, cut to what the sidecar holds now.
    int64_t size() override
    {
        // Asked afresh on each call, as the sidecar can change under an open handle. With base 82
        // and length 100, a file cut to 120 bytes leaves 120 - 82 = 38.
        struct stat status {};
        if (::fstat(fd_, &status) != 0)
            return -1;
        const uint64_t held = uint64_t(status.st_size) > base_ ? uint64_t(status.st_size) - base_ : 0;
        return int64_t(std::min(length_, held));
    }

private:
    int fd_;
    uint64_t base_, length_;
    int64_t position_ = 0;
};

// The sidecar's fork entry, read through the header and entry records alone; null without
// a sidecar, a readable one or a fork in it.
ReadHandle* openForkEntry(const std::string& path)
{
    // Of this descriptor either a ReadHandle takes ownership or the function closes it; a new
    // return path must do one of the two.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxSidecar) {
        ::close(fd);
        return nullptr;
    }
    const uint64_t size = uint64_t(status.st_size);
    // Room for the largest table accepted: 26 + 64 * 12 = 794 bytes. Fork data is not loaded here,
    // however long the fork is.
    uint8_t head[kHeaderSize + kMaxEntries * kEntrySize];
    size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::pread(fd, head + got, sizeof head - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return nullptr;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    // Some writers keep the bare resource fork in the sidecar.
    if (got < 4 || be32(head) != AppleDoubleForkStore::kMagic)
        return new ReadHandle(fd, 0, size);
    // With the magic present, a bad table means no fork; it is not treated as a bare one. If
    // several records carry the fork's id, the first wins.
    std::vector<Slot> slots;
    if (entryTable(head, got, size, slots))
        for (const Slot& slot : slots)
            if (slot.id == AppleDoubleForkStore::kResourceForkEntry)
                return new ReadHandle(fd, slot.offset, slot.length);
    ::close(fd);
    return nullptr;
}

// Collects the new fork and writes the sidecar when it is closed.
class WriteHandle : public ForkHandle {
public:
    explicit WriteHandle(std::string native) : native_(std::move(native)) {}
    // Nothing reaches the disk until the handle is deleted. A handle deleted without a write
    // stores an empty fork, which is how opening for writing starts the fork afresh.
    ~WriteHandle() override { AppleDoubleForkStore::putEntry(native_.c_str(), AppleDoubleForkStore::kResourceForkEntry, bytes_); }
    int64_t read(void*, int64_t) override { return -1; }
    int64_t readAt(int64_t, void*, int64_t) override { return -1; }
    int64_t size() override { return -1; }
    int64_t write(const void* buffer, int64_t count) override
    {
        // A write is taken whole or refused whole, so a refused one leaves the bytes gathered
        // before it unchanged.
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

// "/a/b.txt" gives "/a/._b.txt", and a bare "b.txt" gives "._b.txt".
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
    std::vector<Slot> slots;
    if (!entryTable(bytes, size, size, slots))
        return false;
    // entryTable has proved that the ranges lie inside the bytes, so these copies need no further
    // check.
    for (const Slot& slot : slots)
        entries.push_back({slot.id, std::vector<uint8_t>(bytes + slot.offset, bytes + slot.offset + slot.length)});
    return true;
}

std::vector<uint8_t> AppleDoubleForkStore::serialize(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> out;
    put32(out, kMagic);
    put32(out, kVersion);
    out.insert(out.end(), 16, 0);
    put16(out, uint32_t(entries.size()));
    // Data starts right after the records. With two entries that is 26 + 24 = 50, so a 32-byte
    // first entry lies at 50 and the second at 82. The data loop below must keep the record loop's
    // order, or the offsets point at the wrong bytes.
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
    // The magic alone decides between the two forms: with it, a wrong version or a bad table fails
    // in parse, and without it the whole content counts as the fork.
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
    // The result is not needed: without a sidecar the list stays empty and the write below creates
    // one.
    readEntries(native, entries);
    auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found != entries.end())
        found->bytes = bytes;
    else
        entries.push_back({id, bytes});
    // Finder information comes first, as other readers expect.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Comparing the two booleans with > puts the Finder entry ahead of the rest, and the
        // stable sort keeps the others in their old order.
        return (a.id == kFinderInfoEntry) > (b.id == kFinderInfoEntry);
    });
    return writeWhole(sidecarPath(native), serialize(entries));
}

int64_t AppleDoubleForkStore::length(const char* native)
{
    std::unique_ptr<ForkHandle> handle(open(native, false));
    // No handle and an unknown size both count as length 0, so this store does not answer -1.
    const int64_t size = handle ? handle->size() : 0;
    return size > 0 ? size : 0;
}

ForkHandle* AppleDoubleForkStore::open(const char* native, bool forWriting)
{
    if (!native || itemKind(native) != ItemKind::file)
        return nullptr;
    if (forWriting)
        return new WriteHandle(native);
    return openForkEntry(sidecarPath(native));
}

bool AppleDoubleForkStore::finderInfo(const char* native, uint32_t& type, uint32_t& creator)
{
    std::vector<Entry> entries;
    if (!readEntries(native, entries))
        return false;
    // Type and creator fill the first 8 bytes, so a shorter entry is passed over. On a false
    // result neither output has been touched.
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
    // Starts from 32 zero bytes and lays the old information over them, so a short old entry is
    // padded and a long one cut. Type and creator then overwrite the first 8 bytes; the other 24
    // survive.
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
