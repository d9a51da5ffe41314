#pragma once
// Registered allocator classes without behaviour of their own.

#include "foundation/object/CmObject.h"

namespace lumetra {

class FAllocator : public CmObject {
    LUMETRA_DECLARE_CLASS(FAllocator, CmObject)
public:
    CmObject* clone() const override { return new FAllocator(*this); }
};

class FSharedAllocator : public FAllocator {
    LUMETRA_DECLARE_CLASS(FSharedAllocator, FAllocator)
public:
    CmObject* clone() const override { return new FSharedAllocator(*this); }
};

class FLockedAllocator : public FAllocator {
    LUMETRA_DECLARE_CLASS(FLockedAllocator, FAllocator)
public:
    CmObject* clone() const override { return new FLockedAllocator(*this); }
};

} // namespace lumetra
