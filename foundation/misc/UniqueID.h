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
    // False unless the text is exactly 32 hexadecimal digits (two per byte, in byte
    // order); the identifier is unchanged then.
    bool fromString(const char* text);
    // 32 upper-case hexadecimal digits and a terminating zero: buffer holds 33 bytes.
    void toString(char* buffer) const;

    const uint8_t* getBytes() const { return bytes_; }
    friend bool operator==(const UniqueID& a, const UniqueID& b);

private:
    uint8_t bytes_[16] = {};
};

// The identifier of the unknown interface: 00000000-0000-0000-C000-000000000046.
const UniqueID& unknownInterfaceID();

} // namespace lumetra
