#pragma once
// Gives back one object reference on every path out of a scope.

#include "foundation/object/CmObject.h"

#include <memory>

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

} // namespace lumetra
