#pragma once
// A message: a small counted object that names what is to be done, by a number the
// sender picks or by the hash of a name, and carries named, typed attributes. Objects
// receive one through CmObject::handleMessage; the messenger delivers posted ones later
// on the main thread.

#include "foundation/object/FShared.h"
#include "persistence/attributes/FAttributeList.h"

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
    // Its own single reference, the other's identifier and clones of its attributes.
    FMessage(const FMessage& other);
    FMessage& operator=(const FMessage&) = delete;
    // Releases the objects the attributes hold as their ownership says.
    ~FMessage() override;

    CmObject* clone() const override { return new FMessage(*this); }

    uint32_t getID() const { return identifier_; }
    bool is(const char* name) const { return identifier_ == hashName(name); }
    bool isID(uint32_t identifier) const { return identifier_ == identifier; }

    // Attributes, keyed by the hash of their names; each holds a 64-bit integer, a double
    // or an object, and a set replaces any attribute of the name. The getters answer 0,
    // 0.0 or null for a missing attribute or one of another kind.
    // Stored sign-extended to 64 bits.
    bool setInt(const char* name, int32_t value);
    // The low 32 bits of the integer.
    int32_t getInt(const char* name) const;
    bool setDouble(const char* name, double value);
    // The double rounded to single precision.
    float getFloat(const char* name) const;
    // Mode 0: the message only points to the object; 1: it takes over the caller's
    // reference; 2: it takes a reference of its own. A null object removes the attribute.
    bool setObject(const char* name, CmObject* object, int32_t mode);
    // Lent: no reference is added.
    CmObject* getObject(const char* name) const;
    bool removeAttribute(const char* name);
    // The list itself, for code that walks or copies every attribute.
    FAttributeList& getAttributes() { return attributes_; }
    const FAttributeList& getAttributes() const { return attributes_; }

private:
    uint32_t identifier_ = 0;
    FAttributeList attributes_;
};

// A receiver's integer answer to a message: handleMessage answers a bool, so a receiver
// that needs another value than 1 (2 items added, -1 refused) writes it into the message
// with setMessageAnswer; offerMessage reads it back.
void setMessageAnswer(FMessage* message, int32_t answer);
// Takes the answer a receiver wrote out of the message; false when it wrote none.
bool takeMessageAnswer(FMessage* message, int32_t& answer);
// Offers the message to the receiver and answers its integer answer: the value it set
// with setMessageAnswer, else 1 when it handled the message and 0 when not. Null
// receivers answer 0.
int32_t offerMessage(CmObject* receiver, FMessage* message);

} // namespace lumetra
