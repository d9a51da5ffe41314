/*
 * Converts the 16 raw bytes of an identifier to and from words, byte arrays and hexadecimal text.
 * One byte order serves all forms: byte 0 is the top byte of the first word and the first digit
 * pair of the text. The whole-identifier text calls pass the range 0 to 16 to the static
 * converters.
 */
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

void UniqueID::assignBytes(const uint8_t* bytes)
{
    if (bytes)
        std::memcpy(bytes_, bytes, 16);
}

bool UniqueID::fromString(const char* text)
{
    // hexToBytes looks at the first 32 characters only, so a longer text has to be refused here.
    if (!text || std::strlen(text) != 32)
        return false;
    return hexToBytes(text, bytes_, 0, 16);
}

void UniqueID::toString(char* buffer) const { bytesToHex(buffer, bytes_, 0, 16); }

void UniqueID::bytesToHex(char* buffer, const uint8_t* bytes, int32_t first, int32_t end)
{
    static const char digits[] = "0123456789ABCDEF";
    if (!buffer || !bytes || first < 0 || end <= first)
        return;
    char* out = buffer;
    for (int32_t i = first; i < end; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 15];
    }
    *out = 0;
}

bool UniqueID::hexToBytes(const char* text, uint8_t* bytes, int32_t first, int32_t end)
{
    if (!text || !bytes || first < 0 || end <= first)
        return false;
    // A shorter text is refused at its terminating zero, which is no digit, so the scan does not
    // run past it.
    const int32_t count = end - first;
    // Checked whole first, so that a refused text leaves every byte as it was.
    for (int32_t i = 0; i < 2 * count; ++i)
        if (hexDigitValue(text[i]) < 0)
            return false;
    // The range shifts only the destination: for [4, 6), text[0] and text[1] fill bytes[4].
    for (int32_t i = 0; i < count; ++i)
        bytes[first + i] = uint8_t(hexDigitValue(text[2 * i]) * 16 + hexDigitValue(text[2 * i + 1]));
    return true;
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
