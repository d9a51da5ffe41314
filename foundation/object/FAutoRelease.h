#pragma once
// Gives back one object reference on every path out of a scope, and keeps counted
// references in slots.

#include "foundation/object/CmObject.h"

#include <memory>
#include <type_traits>

namespace lumetra {

class FAutoRelease {
public:
    // Takes over the reference the caller holds (null holds nothing).
    explicit FAutoRelease(CmObject* object) : object_(object) {}
    ~FAutoRelease()
    {
        if (object_)
            object_->release();
    }
    // One holder per reference: a copy would release it twice.
    FAutoRelease(const FAutoRelease&) = delete;
    FAutoRelease& operator=(const FAutoRelease&) = delete;

    CmObject* get() const { return object_; }
    CmObject* operator->() const { return object_; }

private:
    CmObject* object_;
};

// Releases the reference it is handed: the deleter of an owner that keeps the object's type
// and can move (FReleasedPtr<T>).
struct FReleaser {
    void operator()(CmObject* object) const
    {
        if (object)
            object->release();
    }
};
template <class T>
using FReleasedPtr = std::unique_ptr<T, FReleaser>;

// Puts a counted reference into a slot that holds one: the new object is retained before the
// old one is released, so storing the object the slot already holds keeps it alive.
template <class T>
void retainInto(T*& slot, std::type_identity_t<T>* object)
{
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

} // namespace lumetra
