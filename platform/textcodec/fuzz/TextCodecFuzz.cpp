// Texts arriving from the platform (file names, clipboard) and stored 8-bit texts in
// either encoding: conversion must refuse bad input cleanly and round-trip what it accepts.
#include "platform/textcodec/PlatformString.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size == 0)
        return 0;
    const textcodec::TextEncoding encoding =
        (data[0] & 1) ? textcodec::kShiftJisX0213 : textcodec::kMacRoman;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const PlatformString fromPlatform = PlatformString::fromUtf8(bytes);
    std::string encoded;
    if (fromPlatform.toBytes(encoding, encoded)) {
        const PlatformString back = PlatformString::fromBytes(encoded, encoding);
        if (back.isNull())
            std::abort();
    }
    const PlatformString decoded = PlatformString::fromBytes(bytes, encoding);
    if (!decoded.isNull() && PlatformString::fromUtf8(decoded.utf8()).isNull())
        std::abort(); // decoding must give well-formed UTF-8
    if (encoding == textcodec::kMacRoman) {
        std::string again;
        if (decoded.isNull() || !decoded.toBytes(encoding, again) || again != bytes)
            std::abort(); // every Mac Roman text round-trips exactly
    }
    return 0;
}
