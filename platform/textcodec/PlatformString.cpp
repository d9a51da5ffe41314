/*
 * Both factories start from a null result and clear the flag only once the whole input has passed,
 * so a failure part-way returns a null string that holds no text. Encoding runs the other way and
 * hands over its bytes only when complete.
 */
#include "platform/textcodec/PlatformString.h"

namespace lumetra {

PlatformString PlatformString::fromUtf8(std::string_view utf8)
{
    PlatformString result;
    char32_t c;
    for (size_t pos = 0; pos < utf8.size();)
        if (!textcodec::nextUtf8(utf8, pos, c))
            return result;
    // Empty input gets here too, as the loop never runs: "" gives an empty string that is not
    // null.
    result.null_ = false;
    result.utf8_.assign(utf8);
    return result;
}

PlatformString PlatformString::fromBytes(std::string_view bytes, textcodec::TextEncoding encoding)
{
    PlatformString result;
    if (textcodec::decodeToUtf8(bytes, encoding, result.utf8_))
        result.null_ = false;
    return result;
}

int64_t PlatformString::utf16Length() const
{
    // Lead bytes count one unit; four-byte sequences (beyond the BMP) count two.
    int64_t units = 0;
    for (char ch : utf8_) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

bool PlatformString::toBytes(textcodec::TextEncoding encoding, std::string& out) const
{
    if (null_)
        return false;
    // encodeFromUtf8 appends, so a fresh buffer is what makes the result replace `out`.
    std::string bytes;
    if (!textcodec::encodeFromUtf8(utf8_, encoding, bytes))
        return false;
    out = std::move(bytes);
    return true;
}

} // namespace lumetra
