#pragma once
// The interface objects handed to and received from plug-in components: the three-
// operation unknown interface (query an interface by a 16-byte identifier, add a
// reference, release one), the object that offers it, the object that forwards it to
// another and keeps the module loaded, and a shared 16-byte identifier.
//
// An interface object has two faces: the interface face, which components see, and its
// FShared face, which the class registry and the rest of the program use.

#include <cstdint>
#include <cstring>

#include "foundation/misc/CmUnknownInterface.h"
#include "foundation/misc/UniqueID.h"
#include "foundation/object/FShared.h"

namespace lumetra {

class FModuleUses;

// Whether `iid` points to the 16 bytes of `own`; a null `iid` matches nothing.
inline bool sameInterfaceID(const uint8_t* iid, const uint8_t* own)
{
    return iid && std::memcmp(iid, own, 16) == 0;
}

// The process-wide identifier of an interface, made once from the bytes it declares.
template <class Interface>
const UniqueID& interfaceIdentifier()
{
    static const UniqueID id = [] {
        UniqueID u;
        u.fromBytes(Interface::iidBytes);
        return u;
    }();
    return id;
}

// queryInterface of an object whose one face answers both the unknown identifier and
// that of its interface: the face after an addRef, or null and -1.
template <class Interface>
int32_t querySingleFace(Interface* face, const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultInvalidArgument;
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, Interface::iidBytes)) {
        face->addRef();
        *object = face;
        return kCmResultOk;
    }
    *object = nullptr;
    return kCmResultNoInterface;
}

// Joins an interface face to the object behind it. The interface's release answers a
// count while the object's release answers nothing, so one class cannot override both:
// the face's operations call these three instead. An object with several faces derives
// from one face per interface and overrides the three once for all of them.
template <class Interface>
class CmInterfaceFaceOf : public Interface {
public:
    int32_t queryInterface(const uint8_t* iid, void** object) final { return faceQuery(iid, object); }
    uint32_t addRef() final { return faceAddRef(); }
    uint32_t release() final { return faceRelease(); }

protected:
    ~CmInterfaceFaceOf() = default;
    virtual int32_t faceQuery(const uint8_t* iid, void** object) = 0;
    virtual uint32_t faceAddRef() = 0;
    virtual uint32_t faceRelease() = 0;
};

using CmInterfaceFace = CmInterfaceFaceOf<CmUnknownInterface>;

class CmUnknown : public CmInterfaceFace, public FShared {
    LUMETRA_DECLARE_CLASS(CmUnknown, FShared)
public:
    CmUnknown() = default;
    CmUnknown(const CmUnknown& other) : CmInterfaceFace(), FShared(other) {}
    CmObject* clone() const override { return new CmUnknown(*this); }

    CmUnknownInterface* getUnknown() { return this; }

protected:
    // Subclasses compare their own identifiers first (answering their other faces after
    // faceAddRef) and fall back to this.
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    // Retains the object; answers the new count.
    uint32_t faceAddRef() override;
    // Releases the object (the last release deletes it); answers the remaining count,
    // 0 when the object was deleted.
    uint32_t faceRelease() override;
};

// The second interface face of a delegating object; it forwards the same way.
class CmDelegatingFace : public CmInterfaceFace {
protected:
    ~CmDelegatingFace() = default;
};

// Forwards the unknown interface to an outer object and keeps its module loaded while
// it lives.
class CmDelegatingUnknown : public CmUnknown, public CmDelegatingFace {
    LUMETRA_DECLARE_CLASS(CmDelegatingUnknown, CmUnknown)
public:
    // Made by class name: nothing to forward to.
    CmDelegatingUnknown() = default;
    // Takes over the caller's reference to `outer`; raises the module's use count.
    CmDelegatingUnknown(CmUnknownInterface* outer, FModuleUses* module);
    // A copy counts what it holds: a reference of its own to the outer object and a use
    // of the module.
    CmDelegatingUnknown(const CmDelegatingUnknown& other);
    // Releases the outer object, then lowers the module's use count.
    ~CmDelegatingUnknown() override;
    CmObject* clone() const override { return new CmDelegatingUnknown(*this); }

    CmUnknownInterface* getSecondFace() { return static_cast<CmDelegatingFace*>(this); }
    CmUnknownInterface* getOuter() const { return outer_; }
    FModuleUses* getModule() const { return module_; }

    // Two delegating objects are equal when they have the same module.
    bool isEqual(const CmObject* other) const override;

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override;
    uint32_t faceRelease() override;

private:
    CmUnknownInterface* outer_ = nullptr;
    FModuleUses* module_ = nullptr;
};

// One 16-byte identifier as a shared object.
class CmUID : public FShared, public UniqueID {
    LUMETRA_DECLARE_CLASS(CmUID, FShared)
public:
    CmUID() = default;
    CmUID(const CmUID& other) = default;
    CmObject* clone() const override { return new CmUID(*this); }
};

} // namespace lumetra
