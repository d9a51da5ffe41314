#pragma once
// A shared object that also offers an interface face of its own, so that the host-class
// registry can make it and hand it over by class id: the face answers the unknown
// identifier and the object's own, and counts through the object's references.

#include "foundation/misc/CmUnknown.h"

namespace lumetra {

// The face operations of an object whose one face answers the unknown identifier and
// that of its interface, all counting through the object's own references.
template <class Interface, class Object>
int32_t queryObjectFace(Interface* face, Object& object, const uint8_t* iid, void** out)
{
    if (!out)
        return kCmResultInvalidArgument;
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, Interface::iidBytes)) {
        object.retain();
        *out = static_cast<CmInterfaceFace*>(face);
        return kCmResultOk;
    }
    *out = nullptr;
    return kCmResultNoInterface;
}

template <class Object>
uint32_t addObjectFaceRef(Object& object)
{
    object.retain();
    return static_cast<uint32_t>(object.getRetainCount());
}

// The remaining count, 0 when the release destroyed the object.
template <class Object>
uint32_t releaseObjectFace(Object& object)
{
    const int32_t remaining = object.getRetainCount() - 1;
    object.release();
    return remaining > 0 ? static_cast<uint32_t>(remaining) : 0;
}

template <class Shared>
class TInterfaceObject : public CmInterfaceFace, public Shared {
public:
    // addRef takes a reference through the face; release is the object's.
    using CmInterfaceFace::addRef;
    using Shared::release;

    CmUnknownInterface* getFace() { return static_cast<CmInterfaceFace*>(this); }

    // The object behind a face that a query answered.
    template <class T>
    static T* fromFace(void* face)
    {
        return static_cast<T*>(static_cast<CmInterfaceFace*>(face));
    }

protected:
    // The identifier the face answers besides the unknown one.
    virtual const uint8_t* faceIdentifier() const = 0;

    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        if (!object)
            return kCmResultInvalidArgument;
        if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, faceIdentifier())) {
            Shared::retain();
            *object = static_cast<CmInterfaceFace*>(this);
            return kCmResultOk;
        }
        *object = nullptr;
        return kCmResultNoInterface;
    }
    uint32_t faceAddRef() override { return addObjectFaceRef(static_cast<Shared&>(*this)); }
    uint32_t faceRelease() override { return releaseObjectFace(static_cast<Shared&>(*this)); }
};

// The object of class T that the unknown interface answers for T's identifier, with one
// reference for the caller; the unknown interface's own reference is given back. Null
// for a null interface or one that is not a T.
template <class T>
T* takeInterfaceObject(CmUnknownInterface* unknown)
{
    if (!unknown)
        return nullptr;
    void* face = nullptr;
    unknown->queryInterface(T::iidBytes, &face);
    unknown->release();
    return face ? T::template fromFace<T>(face) : nullptr;
}

} // namespace lumetra
