#pragma once
// What a plug-in module's factory offers the host: its own description, the number of its
// classes, a description of each, and new instances by class identifier. A module's
// "GetPluginFactory" entry answers the factory with one reference for the host. Modules
// compile against this header alone.
//
// Texts are zero-terminated 8-bit strings in fixed fields; values are in the host's byte
// order. Results: 0 success, 1 failure, 2 invalid argument.

#include <cstddef>
#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"

namespace lumetra {

struct FFactoryInfo {
    enum : int32_t {
        // The classes must be examined at every start: nothing of them is cached.
        kClassesDiscardable = 1,
    };
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
static_assert(sizeof(FFactoryInfo) == 452);
static_assert(offsetof(FFactoryInfo, url) == 64);
static_assert(offsetof(FFactoryInfo, email) == 320);
static_assert(offsetof(FFactoryInfo, flags) == 448);

struct FClassInfo {
    // The number of instances a class allows: kOneInstance, or any other value for many.
    enum : int32_t { kOneInstance = 1, kManyInstances = 0x7FFFFFFF };
    uint8_t cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
};
static_assert(sizeof(FClassInfo) == 116);
static_assert(offsetof(FClassInfo, cardinality) == 16);
static_assert(offsetof(FClassInfo, category) == 20);
static_assert(offsetof(FClassInfo, name) == 52);

// The factory's table: the unknown interface, then these four in this order.
class FPluginFactoryInterface : public CmUnknownInterface {
public:
    virtual int32_t getFactoryInfo(FFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual int32_t getClassInfo(int32_t index, FClassInfo* info) = 0;
    // A new instance of the class cid answering the interface iid, with one reference for
    // the caller, in *object; 0, or nonzero with null.
    virtual int32_t createInstance(const uint8_t* cid, const uint8_t* iid, void** object) = 0;

protected:
    ~FPluginFactoryInterface() = default;
};

// The module's "GetPluginFactory" entry.
using FGetPluginFactoryFunction = FPluginFactoryInterface* (*)();

} // namespace lumetra
