#pragma once
// What the host's interface objects for components share: the identifiers of the host
// interfaces, the register of live host-made objects, and the base of the wrapping
// classes, which show one host object through one interface. A wrapping object has three
// faces: the unknown face (CmUnknown's), the FShared face with the count, and the
// interface face, which is what factories and converters hand out.

#include <cstdint>

#include "foundation/misc/CmUnknown.h"
#include "persistence/host/FHostInterfaces.h"

namespace lumetra {

// The process-wide identifiers of the host interfaces.
const UniqueID& streamInterfaceID();
const UniqueID& pathInterfaceID();
const UniqueID& attributeListInterfaceID();
const UniqueID& xmlReaderInterfaceID();
const UniqueID& xmlWriterInterfaceID();
const UniqueID& fileSystemInterfaceID();
const UniqueID& translatorInterfaceID();

// The interface faces of the host objects that are alive, each with the identifier of
// its interface, so that a pointer a component hands back is used only when the host
// made it, it is still alive and it shows the interface the operation expects.
namespace hostFaces {
void add(const void* face, const uint8_t* kind);
void remove(const void* face);
bool isLive(const void* face, const uint8_t* kind);
int32_t getLiveCount();
} // namespace hostFaces

template <class Derived, class Interface>
class FHostObject : public CmUnknown, public CmInterfaceFaceOf<Interface> {
public:
    FHostObject() { hostFaces::add(getInterface(), Interface::iidBytes); }
    FHostObject(const FHostObject&) = delete;
    FHostObject& operator=(const FHostObject&) = delete;
    ~FHostObject() override { hostFaces::remove(getInterface()); }
    // Interface objects are not copied.
    CmObject* clone() const override { return nullptr; }

    Interface* getInterface() { return this; }

    // The live host object behind an interface pointer from a component, or null when
    // the host did not make it or it is gone.
    static Derived* fromInterface(Interface* face)
    {
        if (!face || !hostFaces::isLive(face, Interface::iidBytes))
            return nullptr;
        return static_cast<Derived*>(static_cast<CmInterfaceFaceOf<Interface>*>(face));
    }

protected:
    // Its own identifier answers the interface face; the rest is CmUnknown's.
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        if (object && sameInterfaceID(iid, Interface::iidBytes)) {
            CmUnknown::faceAddRef();
            *object = getInterface();
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }
};

// The base of the two service objects: nothing but the interface face, never counted
// and never destroyed.
template <class Interface>
class FHostService : public Interface {
public:
    // Itself for both identifiers; the addRef it calls changes nothing.
    int32_t queryInterface(const uint8_t* iid, void** object) final
    {
        return querySingleFace<Interface>(this, iid, object);
    }
    uint32_t addRef() final { return 1; }
    uint32_t release() final { return 1; }

protected:
    ~FHostService() = default;
};

} // namespace lumetra
