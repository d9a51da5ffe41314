#pragma once
// Composes resource archive files byte by byte, so that tests and the fuzz corpus can
// state exactly what a reader meets.

#include "foundation/object/ByteOrder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra::testing {

struct ArchiveRecord {
    int32_t flags;
    int32_t offset;
    int32_t stored;
    int32_t expanded; // written only with flag 4
    std::string name;
};

inline void appendLE32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t b[4];
    storeLE32(b, value);
    out.insert(out.end(), b, b + 4);
}

// Header, data, the records, and a 16-byte trailer; a record count below 0 counts the
// records given.
inline std::vector<uint8_t> composeArchive(const std::string& data, const std::vector<ArchiveRecord>& records,
                                           int32_t recordCount = -1, const char* magic = "FFRB")
{
    std::vector<uint8_t> out;
    const char header[] = "Brevant Resource File\r\n";
    // A false -Wstringop-overflow of GCC 12 where an inlined std::vector grows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    out.insert(out.end(), header, header + 23);
#pragma GCC diagnostic pop
    out.insert(out.end(), data.begin(), data.end());
    std::vector<uint8_t> directory;
    for (const ArchiveRecord& r : records) {
        appendLE32(directory, uint32_t(r.flags));
        appendLE32(directory, uint32_t(r.offset));
        appendLE32(directory, uint32_t(r.stored));
        if (r.flags & 4)
            appendLE32(directory, uint32_t(r.expanded));
        directory.insert(directory.end(), r.name.begin(), r.name.end());
        directory.push_back(0);
    }
    out.insert(out.end(), directory.begin(), directory.end());
    appendLE32(out, uint32_t(directory.size()));
    appendLE32(out, uint32_t(recordCount < 0 ? int32_t(records.size()) : recordCount));
    appendLE32(out, 16);
    appendLE32(out, (uint32_t(uint8_t(magic[0])) << 24) | (uint32_t(uint8_t(magic[1])) << 16) |
                        (uint32_t(uint8_t(magic[2])) << 8) | uint32_t(uint8_t(magic[3])));
    return out;
}

} // namespace lumetra::testing
