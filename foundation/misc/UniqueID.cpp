#include "foundation/misc/UniqueID.h"

#include "foundation/object/ByteOrder.h"
#include "foundation/text/HexDigits.h"

#include <cstring>

namespace lumetra {

void UniqueID::fromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    storeBE32(bytes_, w0);
    storeBE32(bytes_ + 4, w1);
    storeBE32(bytes_ + 8, w2);
    storeBE32(bytes_ + 12, w3);
}

void UniqueID::fromBytes(const uint8_t (&bytes)[16]) { std::memcpy(bytes_, bytes, 16); }

bool UniqueID::fromString(const char* text)
{
    if (!text || std::strlen(text) != 32)
        return false;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        const int hi = hexDigitValue(text[2 * i]), lo = hexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = uint8_t(hi * 16 + lo);
    }
    std::memcpy(bytes_, bytes, 16);
    return true;
}

void UniqueID::toString(char* buffer) const
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        buffer[2 * i] = digits[bytes_[i] >> 4];
        buffer[2 * i + 1] = digits[bytes_[i] & 15];
    }
    buffer[32] = 0;
}

bool operator==(const UniqueID& a, const UniqueID& b)
{
    return std::memcmp(a.bytes_, b.bytes_, 16) == 0;
}

const UniqueID& unknownInterfaceID()
{
    static const UniqueID id = [] {
        UniqueID u;
        u.fromWords(0, 0, 0xC0000000u, 0x00000046u);
        return u;
    }();
    return id;
}

} // namespace lumetra
