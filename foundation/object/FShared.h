#pragma once
// Reference-counted objects. A new object starts with one reference, held by its
// creator; retain takes another, release gives one back, and the release that brings
// the count to zero destroys the object.

#include "foundation/object/CmObject.h"

#include <atomic>

namespace lumetra {

// The count is not synchronised: the object is retained and released on one thread at a
// time, or under a lock its users share.
class FShared : public CmObject {
    LUMETRA_DECLARE_CLASS(FShared, CmObject)
public:
    FShared() = default;
    // A copy starts with its own single reference; assignment leaves the count alone.
    FShared(const FShared& other) : CmObject(other) {}
    FShared& operator=(const FShared&) { return *this; }

    CmObject* clone() const override { return new FShared(*this); }

    // A release at a count of 0 or below lowers the count further and destroys nothing.
    void release() override;
    void retain() override { ++count_; }
    int32_t getRetainCount() const override { return count_; }

private:
    int32_t count_ = 1;
};

// The same contract with a count changed atomically from any thread; the release that
// takes the count from 1 destroys the object, on that thread.
class FThreadShared : public CmObject {
    LUMETRA_DECLARE_CLASS(FThreadShared, CmObject)
public:
    FThreadShared() = default;
    FThreadShared(const FThreadShared& other) : CmObject(other) {}
    FThreadShared& operator=(const FThreadShared&) { return *this; }

    CmObject* clone() const override { return new FThreadShared(*this); }

    void release() override;
    void retain() override;
    // A snapshot: other threads may change the count at any moment.
    int32_t getRetainCount() const override;

private:
    std::atomic<int32_t> count_{1};
};

} // namespace lumetra
