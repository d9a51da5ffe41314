// The region resource of a file's resource fork: the origin time and the named regions
// that the header readers of forked formats take into the file's attributes.
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "persistence/files/FPath.h"
#include "platform/resfork/ResourceFile.h"

#include <cstring>

namespace lumetra {

namespace {

constexpr uint32_t kRegionType = resfork::resourceType("ddRL");
constexpr int16_t kRegionId = 1000;
// The name's length byte is at +24 and up to 31 characters follow, which fills the entry: 24 + 1 +
// 31 = 56.
constexpr size_t kEntrySize = 56;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

void readRegionResource(AudioFile& file, const std::vector<uint8_t>& bytes)
{
    // The table's offset at +2; its count at table + 2; entries from table + 6.
    if (bytes.size() < 6)
        return;
    const uint64_t table = be32(bytes.data() + 2);
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (table > bytes.size() || bytes.size() - table < 6)
        return;
    const uint64_t stored = be32(bytes.data() + table + 2);
    // The stored count is cut to the entries really present: 120 bytes after the table's header
    // hold 2 entries, whatever the count says.
    const uint64_t count = std::min<uint64_t>(stored, (bytes.size() - table - 6) / kEntrySize);
    if (count == 0)
        return;
    const uint8_t* entries = bytes.data() + table + 6;
    const double rate = file.getStoredSampleRate();
    // Entry 0 gives the file's origin in frames: 88200 at 44100 Hz becomes 2.0 seconds. Regions
    // start at entry 1.
    if (rate > 0)
        file.setFloatAttribute("Origin Time Attribute", double(float(double(int32_t(be32(entries + 16))) / rate)));
    if (stored <= 1)
        return;
    auto* list = new AudioRegionList();
    for (uint64_t i = 1; i < count; ++i) {
        const uint8_t* entry = entries + i * kEntrySize;
        const auto nameLength = int8_t(entry[24]);
        // Length bytes above 127 turn negative and fail too. The first bad length ends the list,
        // and later entries are not read.
        if (nameLength < 1 || nameLength > 31)
            break;
        const auto start = int32_t(be32(entry + 4));
        const auto end = int32_t(be32(entry + 8));
        AudioRegion region;
        region.start = start;
        // Unsigned subtraction cannot overflow; a start of 100 and an end of 40 give -60.
        region.length = int32_t(uint32_t(end) - uint32_t(start));
        region.origin = int32_t(be32(entry + 16));
        region.name = CmStr(reinterpret_cast<const char*>(entry + 25), nameLength);
        list->add(std::move(region));
    }
    // Stored even when no entry names a region.
    file.setObjectAttribute("RegionList", list);
}

void AudioFileHandler::readRegionResource()
{
    FPath* path = file_ ? file_->getPath() : nullptr;
    // Only an FNPath has a native path, and the cast below relies on this test.
    if (!path || !path->isA("FNPath"))
        return;
    const std::string native = static_cast<FNPath*>(path)->nativePath();
    std::unique_ptr<resfork::ResourceFile> resources = resfork::ResourceFile::open(native.c_str(), false);
    if (!resources)
        return;
    const resfork::Resource* region = resources->get(kRegionType, kRegionId);
    // The qualifier is needed because the member function of the same name hides the free one.
    if (region)
        lumetra::readRegionResource(*file_, region->data);
}

} // namespace lumetra
