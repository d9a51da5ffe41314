#pragma once
// The platform's string type: an immutable Unicode text held as UTF-8, or null.
// Platform calls (file names, window titles, clipboard, fonts) take and give these; the
// application's 8-bit texts convert to and from them through an encoding.

#include "platform/textcodec/TextCodec.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra {

class PlatformString {
public:
    // The null string: what a failed conversion or a missing platform text gives.
    PlatformString() = default;

    // Null when `utf8` is not well-formed UTF-8.
    static PlatformString fromUtf8(std::string_view utf8);
    // Decodes 8-bit text; null when the bytes are not a text of the encoding.
    static PlatformString fromBytes(std::string_view bytes, textcodec::TextEncoding encoding);

    bool isNull() const { return null_; }
    std::string_view utf8() const { return utf8_; }
    // The length in UTF-16 code units, the unit in which the platform measures strings.
    int64_t utf16Length() const;

    // Encodes into `encoding`, replacing `out`; false (and `out` untouched) when the string
    // is null or holds a character the encoding cannot hold.
    bool toBytes(textcodec::TextEncoding encoding, std::string& out) const;

    friend bool operator==(const PlatformString&, const PlatformString&) = default;

private:
    bool null_ = true;
    std::string utf8_;
};

} // namespace lumetra
