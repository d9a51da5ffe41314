#pragma once
// UniqueID: the 16-byte identifier of interfaces and component classes, compared as raw
// bytes.

#include <cstdint>

namespace lumetra {

class UniqueID {
public:
    // All 16 bytes zero.
    UniqueID() = default;
    UniqueID(const UniqueID&) = default;
    UniqueID& operator=(const UniqueID&) = default;
    virtual ~UniqueID() = default;

    // Four words in order, each most significant byte first.
    void fromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
    void fromBytes(const uint8_t (&bytes)[16]);
    // The 16 bytes at the pointer; nothing for none.
    void assignBytes(const uint8_t* bytes);
    // False unless the text is exactly 32 hexadecimal digits (two per byte, in byte
    // order); the identifier is unchanged then.
    bool fromString(const char* text);
    // 32 upper-case hexadecimal digits and a terminating zero: buffer holds 33 bytes.
    // Nothing for a null buffer.
    void toString(char* buffer) const;

    // The text of bytes[first, end): two upper-case digits per byte and a terminating
    // zero, so buffer holds 2 * (end - first) + 1 bytes. Nothing for a null buffer or
    // bytes, or an empty or reversed range.
    static void bytesToHex(char* buffer, const uint8_t* bytes, int32_t first, int32_t end);
    // The reverse: bytes[first, end) from the first 2 * (end - first) characters of the
    // text, either case. False, and the bytes unchanged, when a character is not a
    // hexadecimal digit or the text is shorter (a damaged identifier never passes as
    // another).
    static bool hexToBytes(const char* text, uint8_t* bytes, int32_t first, int32_t end);

    const uint8_t* getBytes() const { return bytes_; }
    friend bool operator==(const UniqueID& a, const UniqueID& b);

private:
    uint8_t bytes_[16] = {};
};

// The identifier of the unknown interface: 00000000-0000-0000-C000-000000000046.
const UniqueID& unknownInterfaceID();

} // namespace lumetra
