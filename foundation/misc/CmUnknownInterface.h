#pragma once
// The unknown interface that every interface handed to or received from a plug-in
// component begins with: query an interface by a 16-byte identifier, add a reference,
// release one. Components compile against this header and the host interface header
// alone, so it needs nothing else of the program.

#include <cstdint>

namespace lumetra {

// Result codes of interface operations.
enum : int32_t {
    kCmResultOk = 0,
    kCmResultFalse = 1,
    kCmResultInvalidArgument = 2,
    kCmResultNotImplemented = 5,
    kCmResultNoInterface = -1,
};

// Its table holds queryInterface, addRef and release, in this order.
class CmUnknownInterface {
public:
    // 00000000-0000-0000-C000-000000000046.
    static constexpr uint8_t iidBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

    // `iid` points to 16 identifier bytes. On success the object is stored with a
    // reference for the caller and the answer is 0; otherwise null and -1.
    virtual int32_t queryInterface(const uint8_t* iid, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    ~CmUnknownInterface() = default;
};

} // namespace lumetra
