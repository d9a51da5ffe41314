#pragma once
// The host-class registry through which plug-in components reach host services: a
// component asks for a new object by interface identifier (createByUID), and the host
// wraps one of its own objects for a component (createForObject) through the first
// converter that accepts it.

#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"
#include "foundation/misc/UniqueID.h"

namespace lumetra {

class CmObject;

class FHostClassEntry {
public:
    // Answers an interface pointer: a new object with one reference for the caller, or a
    // process-wide service object that needs no release; null when it cannot make one.
    using Factory = CmUnknownInterface* (*)();
    // The interface pointer of a new object over the host object, or null when it does
    // not wrap objects of that kind.
    using Converter = CmUnknownInterface* (*)(CmObject* hostObject);

    // Appends the record in registration order. An identifier already listed is not
    // looked for: the earlier record wins in createByUID. True.
    static bool registerClass(const UniqueID& identifier, Factory factory);
    // Appends the converter in registration order. True; false for null.
    static bool registerConverter(Converter converter);

    // What the factory of the first record with these 16 bytes answers; null when no
    // record matches.
    static CmUnknownInterface* createByUID(const UniqueID& identifier);
    static CmUnknownInterface* createByUID(const uint8_t* identifier);
    // The first non-null answer of the converters in registration order; null when all
    // decline or the object is null.
    static CmUnknownInterface* createForObject(CmObject* hostObject);

    static int32_t getClassCount();
    static int32_t getConverterCount();
    // Empties both lists (tests).
    static void resetForTesting();
};

} // namespace lumetra
