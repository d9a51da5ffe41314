/*
 * Sets, copies and compares connection endpoints. Each init method except initCopy starts from
 * initDefault, which releases the bound object and blanks the other fields, so nothing of the
 * former endpoint remains when the kind changes. The bound object is given up only through
 * releaseObject, by the destructor too.
 */
#include "devices/core/PortReference.h"

#include "foundation/object/CmObject.h"

namespace lumetra {

PortReference& PortReference::operator=(const PortReference& other)
{
    if (this != &other)
        initCopy(other);
    return *this;
}

PortReference::~PortReference() { releaseObject(); }

void PortReference::releaseObject()
{
    if (boundObject) {
        boundObject->release();
        boundObject = nullptr;
    }
}

void PortReference::initDefault()
{
    releaseObject();
    kind = kNone;
    index = 0;
    deviceName = "";
    portName = "";
}

void PortReference::initNamed(const char* name)
{
    initDefault();
    kind = kDevice;
    deviceName = name;
}

void PortReference::initNamedIndex(const char* name, int32_t channel)
{
    initDefault();
    kind = kDeviceIndex;
    deviceName = name;
    index = channel;
}

void PortReference::initDevicePort(const char* device, const char* port)
{
    initDefault();
    kind = kDevicePort;
    deviceName = device;
    portName = port;
}

void PortReference::initWithObject(const CmObject* object)
{
    initDefault();
    // The kind is kObject even for a null object, so it does not prove that boundObject is set.
    kind = kObject;
    boundObject = object ? object->clone() : nullptr;
}

void PortReference::initCopy(const PortReference& other)
{
    // Clone first: the other may be reached through this reference's own object.
    CmObject* copy = other.boundObject ? other.boundObject->clone() : nullptr;
    // The other fields go into locals for the same reason: releaseObject may end whatever holds
    // the other reference, and nothing of it is read afterwards.
    const int32_t otherKind = other.kind;
    const int32_t otherIndex = other.index;
    CmStr device(other.deviceName);
    CmStr port(other.portName);
    releaseObject();
    kind = otherKind;
    index = otherIndex;
    deviceName = device;
    portName = port;
    boundObject = copy;
}

bool PortReference::isSameDevicePort(const PortReference& other) const
{
    return deviceName.compare(other.deviceName) == 0 && portName.compare(other.portName) == 0;
}

} // namespace lumetra
