/*
 * Replaces a 7-bit text by its Base64 form in a newly allocated buffer. Input is checked first,
 * then whole groups of three bytes go through a table of character pairs, and one or two left-over
 * bytes are padded.
 */
#include "foundation/text/Base64.h"

#include "foundation/text/CmStr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace lumetra {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit group: each three bytes are two lookups.
struct PairTable {
    char pairs[4096][2];
    constexpr PairTable() : pairs()
    {
        for (int i = 0; i < 4096; ++i) {
            // Index 65 has 1 in both halves and gives "BB".
            pairs[i][0] = kAlphabet[i >> 6];
            pairs[i][1] = kAlphabet[i & 63];
        }
    }
};
constexpr PairTable kPairs;

} // namespace

bool encodeBase64(CmStr& text)
{
    const int32_t length = text.length();
    if (length <= 0)
        return false;
    // Unsigned, so that bytes from 128 up are not seen as negative.
    const auto* in = reinterpret_cast<const unsigned char*>(text.text());
    for (int32_t i = 0; i < length; ++i)
        if (in[i] >= 128)
            return false;
    const size_t outLength = base64Length(size_t(length));
    // A CmStr length is 32-bit signed: a result past that cannot be held.
    if (outLength > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    char* out = static_cast<char*>(std::malloc(outLength + 1));
    if (!out)
        return false;
    char* o = out;
    int32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // "Man" is 0x4D616E: 0x4D6 gives "TW" and 0x16E gives "Fu".
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(o, kPairs.pairs[v >> 12], 2);
        std::memcpy(o + 2, kPairs.pairs[v & 4095], 2);
        o += 4;
    }
    const int32_t rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero: "A" becomes 0x410000 and gives "QQ==".
        const uint32_t v = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0u);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
        o += 4;
    }
    *o = 0;
    // The text changes only here, after the last way to fail; it takes over the buffer.
    text.adopt(out);
    return true;
}

} // namespace lumetra
