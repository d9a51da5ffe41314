#include "foundation/object/FShared.h"

#include "foundation/object/FAllocator.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/Atomic.h"

#include <array>

namespace lumetra {

namespace {
// Held here, not only made, so that they stay reachable until exit: an instance that nothing
// holds is a leak to the leak check.
std::array<FAllocator*, 3> startupInstances{};
} // namespace

std::span<FAllocator* const> startupAllocators()
{
    if (!startupInstances[0])
        return {};
    return startupInstances;
}

void FShared::release()
{
    if (--count_ == 0)
        delete this;
}

void FThreadShared::release()
{
    // The decrement is sequentially consistent: every write a holder made before its
    // release is seen by the thread that destroys the object.
    if (atomicDecrement(count_) == 1)
        delete this;
}

void FThreadShared::retain() { atomicIncrement(count_); }

int32_t FThreadShared::getRetainCount() const { return count_.load(std::memory_order_relaxed); }

void registerSharedClasses()
{
    const FClass* object = CmObject::classRecord();
    registerClass<FShared>(object, &createDefaultInstance<FShared>);
    registerClass<FThreadShared>(object, &createDefaultInstance<FThreadShared>);

    const FClass& allocator = registerClass<FAllocator>(object, &createDefaultInstance<FAllocator>);
    registerClass<FSharedAllocator>(&allocator, &createDefaultInstance<FSharedAllocator>);
    registerClass<FLockedAllocator>(&allocator, &createDefaultInstance<FLockedAllocator>);
    startupInstances = {new FAllocator, new FSharedAllocator, new FLockedAllocator};
}

} // namespace lumetra
