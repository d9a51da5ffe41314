#pragma once
// Registered allocator classes without behaviour of their own.

#include "foundation/object/CmObject.h"

#include <span>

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

// The one instance of each allocator class that registration makes, in the order FAllocator,
// FSharedAllocator, FLockedAllocator (empty before it ran). They live until exit.
std::span<FAllocator* const> startupAllocators();

} // namespace lumetra
