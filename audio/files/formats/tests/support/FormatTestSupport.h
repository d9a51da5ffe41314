/*
 * Builds file images byte by byte in a chosen byte order, writes them to disk, opens them as audio
 * files and reads files back for checking. A test fills a Bytes through chained calls, then gives
 * its data to writeFileBytes and the same path to audioFileAt. The le and be readers fix their
 * order by name, independent of any builder.
 */
#pragma once
// Helpers for the format handler tests: byte builders for hand-made headers, files in a
// temporary folder, and the start-up hooks run once.
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {

// Runs the start-up hooks (which register the format handlers) once per process.
inline void startFormats()
{
    // The static's initialiser runs on the first call alone, so every test may call this.
    static const bool started = FInitializer::runAll();
    (void)started;
}

class Bytes {
public:
    explicit Bytes(bool bigEndian) : big_(bigEndian) {}
    Bytes& id(const char* text)
    {
        // Takes exactly four characters, without the terminator; text must have that many
        // readable.
        data.insert(data.end(), text, text + 4);
        return *this;
    }
    Bytes& u8(uint32_t v)
    {
        data.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return put(v, 2); }
    Bytes& u32(uint32_t v) { return put(v, 4); }
    Bytes& zeros(size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Writes a 32-bit value at an offset.
    void patch32(size_t at, uint32_t v)
    {
        // Overwrites four bytes already appended, so at + 4 must not pass size(); suits a length
        // known only after its contents.
        for (int i = 0; i < 4; ++i)
            data[at + size_t(i)] = uint8_t(big_ ? v >> (24 - 8 * i) : v >> (8 * i));
    }
    size_t size() const { return data.size(); }
    std::vector<uint8_t> data;

private:
    Bytes& put(uint32_t v, int n)
    {
        // For u16(0x1234), big-endian shifts by 8 then 0, giving 12 34; little-endian gives 34 12.
        // Higher bits are dropped.
        for (int i = 0; i < n; ++i)
            data.push_back(uint8_t(big_ ? v >> (8 * (n - 1 - i)) : v >> (8 * i)));
        return *this;
    }
    bool big_;
};

inline void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes; a file that cannot be opened gives an empty
    // vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
inline uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}
inline uint32_t be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | uint32_t(b[at + 1]); }
inline std::string idAt(const std::vector<uint8_t>& b, size_t at)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// An AudioFile over a path (one reference).
inline AudioFile* audioFileAt(const std::string& path)
{
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    p->release();
    return file;
}

} // namespace lumetra::testing
