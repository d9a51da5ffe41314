// Every 7-bit text must encode to the padded alphabet and decode back to itself; a text with
// an 8-bit byte (or none at all) must be refused and left as it was.
#include "foundation/text/Base64.h"
#include "foundation/text/CmStr.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string decode(const std::string& text)
{
    if (text.size() % 4 != 0)
        std::abort();
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = valueOf(text[i + size_t(k)]);
            if (v[k] < 0 && !(last && k >= 2 && text[i + size_t(k)] == '='))
                std::abort();
        }
        if (v[2] < 0 && v[3] >= 0)
            std::abort();
        out += char(v[0] << 2 | v[1] >> 4);
        if (v[2] >= 0)
            out += char((v[1] & 15) << 4 | v[2] >> 2);
        if (v[3] >= 0)
            out += char((v[2] & 3) << 6 | v[3]);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    // A CmStr ends at its first zero.
    const std::string in = size == 0 ? std::string()
                                     : std::string(reinterpret_cast<const char*>(data),
                                                   strnlen(reinterpret_cast<const char*>(data), size));
    CmStr text(in.c_str(), int32_t(in.size()));
    bool eightBit = false;
    for (unsigned char c : in)
        eightBit |= c >= 128;
    const bool done = encodeBase64(text);
    if (in.empty() || eightBit) {
        if (done || std::string(text.text()) != in)
            std::abort();
        return 0;
    }
    if (!done || size_t(text.length()) != base64Length(in.size()) || decode(text.text()) != in)
        std::abort();
    return 0;
}
