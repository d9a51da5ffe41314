/*
 * Turns a plug-in's saved state into one block of bytes and back. writeChunk appends the fields in
 * a fixed order; readChunk takes them in the same order through a bounded cursor and stops at the
 * first field that does not fit. A change to one side's order or widths must be made on the other
 * too, together with a new format number, or chunks already stored would be misread.
 */
#include "zovhost/lv2/Lv2Chunk.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace lumetra::lv2 {

namespace {

// Highest byte first, whatever the machine's own order: 1 becomes 00 00 00 01.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// Text beyond kMaxChunkText is cut, so the length always fits its two bytes and the reader's
// limit; 300 bytes are announced as 01 2C.
void putText(std::vector<uint8_t>& out, const std::string& text)
{
    const size_t n = std::min(text.size(), kMaxChunkText);
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
}

// A cursor over bytes it does not own. Each read checks left() before it moves, so at_ never
// passes end_. A failed read may already have consumed bytes, so the caller must give up, not
// retry.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

    size_t left() const { return size_t(end_ - at_); }
    bool u32(uint32_t& v)
    {
        if (left() < 4)
            return false;
        // Widened before the shift: a byte of 0x80 or more, promoted to a signed int, would not
        // fit when shifted by 24.
        v = uint32_t(at_[0]) << 24 | uint32_t(at_[1]) << 16 | uint32_t(at_[2]) << 8 | uint32_t(at_[3]);
        at_ += 4;
        return true;
    }
    bool text(std::string& out)
    {
        if (left() < 2)
            return false;
        const size_t n = size_t(at_[0]) << 8 | size_t(at_[1]);
        at_ += 2;
        if (n > kMaxChunkText || n > left())
            return false;
        out.assign(reinterpret_cast<const char*>(at_), n);
        at_ += n;
        // Texts are URIs and port symbols: printable, no terminator inside.
        for (const char c : out)
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
        return true;
    }
    bool bytes(std::vector<uint8_t>& out, size_t n)
    {
        // Compared as a size before any pointer is formed, so a huge stored length is refused
        // without allocating for it.
        if (n > left())
            return false;
        out.assign(at_, at_ + n);
        at_ += n;
        return true;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

// Always returns false, so a caller can set the reason and leave in one statement.
bool fail(std::string* reason, const char* text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

std::vector<uint8_t> writeChunk(const Chunk& chunk)
{
    std::vector<uint8_t> out;
    put32(out, kChunkMagic);
    put32(out, kChunkFormat);
    putText(out, chunk.uri);
    put32(out, chunk.minorVersion);
    put32(out, chunk.microVersion);
    put32(out, uint32_t(chunk.controls.size()));
    for (const auto& [symbol, value] : chunk.controls) {
        putText(out, symbol);
        // Stored as the float's bit pattern, so the value comes back exactly: 1.0 is 3F 80 00 00.
        put32(out, std::bit_cast<uint32_t>(value));
    }
    put32(out, uint32_t(chunk.properties.size()));
    for (const ChunkProperty& p : chunk.properties) {
        putText(out, p.key);
        putText(out, p.type);
        put32(out, p.flags);
        put32(out, uint32_t(p.value.size()));
        out.insert(out.end(), p.value.begin(), p.value.end());
    }
    return out;
}

bool readChunk(const uint8_t* data, size_t size, Chunk& out, std::string* reason)
{
    if (data == nullptr || size > kMaxChunkBytes)
        return fail(reason, "no chunk, or one too large");
    Reader in(data, size);
    uint32_t magic = 0, format = 0, count = 0;
    if (!in.u32(magic) || magic != kChunkMagic)
        return fail(reason, "not an LV2 state chunk");
    if (!in.u32(format) || format != kChunkFormat)
        return fail(reason, "a chunk format this version does not know");
    // Filled locally and moved to out only at the very end, so a refused chunk leaves the caller's
    // state untouched.
    Chunk chunk;
    if (!in.text(chunk.uri) || chunk.uri.empty() || !in.u32(chunk.minorVersion) || !in.u32(chunk.microVersion))
        return fail(reason, "a damaged chunk header");
    // Each control takes at least 6 bytes, each property at least 12.
    if (!in.u32(count) || count > kMaxChunkControls || size_t(count) * 6 > in.left())
        return fail(reason, "a damaged control count");
    chunk.controls.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string symbol;
        uint32_t bits = 0;
        if (!in.text(symbol) || symbol.empty() || !in.u32(bits))
            return fail(reason, "a damaged control");
        const float value = std::bit_cast<float>(bits);
        // Refuses infinities as well as NaN.
        if (!std::isfinite(value))
            return fail(reason, "a control value that is not a number");
        chunk.controls.emplace_back(std::move(symbol), value);
    }
    // Two text lengths, flags and size make the 12 bytes: 2 + 2 + 4 + 4. A value of length 0 is
    // accepted; an empty key or type is not.
    if (!in.u32(count) || count > kMaxChunkProperties || size_t(count) * 12 > in.left())
        return fail(reason, "a damaged property count");
    chunk.properties.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ChunkProperty p;
        uint32_t length = 0;
        if (!in.text(p.key) || p.key.empty() || !in.text(p.type) || p.type.empty() || !in.u32(p.flags) ||
            !in.u32(length) || !in.bytes(p.value, length))
            return fail(reason, "a damaged property");
        chunk.properties.push_back(std::move(p));
    }
    if (in.left() != 0)
        return fail(reason, "bytes after the chunk's end");
    out = std::move(chunk);
    return true;
}

} // namespace lumetra::lv2
