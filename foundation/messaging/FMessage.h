#pragma once
// A message: a small counted object that names what is to be done, by a number the
// sender picks or by the hash of a name. Objects receive one through
// CmObject::handleMessage; the messenger delivers posted ones later on the main thread.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class FMessage : public FShared {
    LUMETRA_DECLARE_CLASS(FMessage, FShared)
public:
    // The hash of message and attribute names: h = h * 4 + c + 5000 for each character c
    // taken as a signed byte, wrapping in 32 bits. The empty name (and null) is 0.
    static constexpr uint32_t hashName(const char* name)
    {
        uint32_t h = 0;
        if (name)
            for (; *name; ++name)
                h = h * 4u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*name))) + 5000u;
        return h;
    }

    // Identifier 0.
    FMessage() = default;
    // Identifier = the hash of the name.
    explicit FMessage(const char* name) : identifier_(hashName(name)) {}
    explicit FMessage(uint32_t identifier) : identifier_(identifier) {}
    // Its own single reference and the other's identifier.
    FMessage(const FMessage& other);
    FMessage& operator=(const FMessage&) = delete;
    ~FMessage() override;

    CmObject* clone() const override { return new FMessage(*this); }

    uint32_t getID() const { return identifier_; }
    bool is(const char* name) const { return identifier_ == hashName(name); }
    bool isID(uint32_t identifier) const { return identifier_ == identifier; }

private:
    uint32_t identifier_ = 0;
};

} // namespace lumetra
