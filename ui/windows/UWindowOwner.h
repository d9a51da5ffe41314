#pragma once
// What a window asks of its owner (a controller or a dialog controller): counting the
// windows that hold it, the object behind it, and the messages the window sends it. A
// message answer of -1 refuses (the close request); 0 leaves a message unhandled.

#include <cstdint>

namespace lumetra {

class CmObject;
class FMessage;

class UWindowOwner {
public:
    virtual ~UWindowOwner() = default;
    // One window more or less holds the owner; nothing by default.
    virtual void addUse() {}
    virtual void removeUse() {}
    // The object behind the owner; its handleMessage then answers the window's messages
    // that the window itself does not take.
    virtual CmObject* getOwnerObject() { return nullptr; }
    virtual int32_t handleOwnerMessage(FMessage* message) = 0;
};

} // namespace lumetra
