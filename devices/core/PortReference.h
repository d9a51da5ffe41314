#pragma once
// The value that names the endpoint something is connected to: a device by name (kind 0),
// a device and an index (1), nothing (2, the default), a port of a device (3) or an object
// of the reference's own (5). Copied by value; a copy owns a clone of the bound object.

#include <cstdint>

#include "foundation/text/CmStr.h"

namespace lumetra {

class CmObject;

class PortReference {
public:
    static constexpr int32_t kDevice = 0;
    static constexpr int32_t kDeviceIndex = 1;
    static constexpr int32_t kNone = 2;
    static constexpr int32_t kDevicePort = 3;
    static constexpr int32_t kObject = 5;

    PortReference() { initDefault(); }
    PortReference(const PortReference& other) { initCopy(other); }
    PortReference& operator=(const PortReference& other);
    ~PortReference();

    void initDefault();
    void initNamed(const char* name);
    void initNamedIndex(const char* name, int32_t index);
    void initDevicePort(const char* deviceName, const char* portName);
    // The reference owns a clone of the object (none for a null object).
    void initWithObject(const CmObject* object);
    void initCopy(const PortReference& other);

    // Both device names and both port names equal; kind, index and object are not asked.
    bool isSameDevicePort(const PortReference& other) const;

    int32_t kind = kNone;
    int32_t index = 0;
    CmStr deviceName;
    CmStr portName;
    CmObject* boundObject = nullptr; // owned

private:
    void releaseObject();
};

} // namespace lumetra
