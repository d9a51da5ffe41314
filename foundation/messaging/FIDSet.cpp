/*
 * Issues identifiers from a shared atomic counter that wraps within its range, and numbers each
 * receiver record from one process-wide set when it is built. Those numbers then decide how
 * receivers compare.
 */
#include "foundation/messaging/FIDSet.h"

#include "foundation/object/FClass.h"

namespace lumetra {

FIDSet::FIDSet(int32_t lowest, int32_t highest) : lowest_(lowest), highest_(highest), current_(lowest) {}

// The copy continues from the same position, so both sets go on to answer the same identifiers.
FIDSet::FIDSet(const FIDSet& other)
    : CmObject(other), lowest_(other.lowest_), highest_(other.highest_),
      current_(other.current_.load(std::memory_order_relaxed))
{
}

int32_t FIDSet::nextID()
{
    int32_t current = current_.load(std::memory_order_relaxed);
    int32_t next;
    do {
        // In 64 bits, so that a set whose lowest is the largest value does not overflow.
        const int64_t candidate = int64_t(current) + 1;
        // With 0 and 3 the answers run 1, 2, 0, 1: reaching highest wraps to lowest. A failed
        // exchange reloads current, and the step is worked out again.
        next = candidate >= highest_ ? lowest_ : static_cast<int32_t>(candidate);
    } while (!current_.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

void FIDSet::releaseID(int32_t) {}

FIDSet& FIDSet::getReceiverIDs()
{
    static FIDSet* const receivers = new FIDSet(1000, 0x7FFFFFFF);
    return *receivers;
}

FReceiver::FReceiver(CmObject* target) : identifier_(FIDSet::getReceiverIDs().nextID()), target_(target) {}

FReceiver::~FReceiver() { FIDSet::getReceiverIDs().releaseID(identifier_); }

int32_t FReceiver::compare(const CmObject* other) const
{
    if (!other || !other->isA("FReceiver"))
        return CmObject::compare(other);
    const int32_t theirs = static_cast<const FReceiver*>(other)->identifier_;
    if (identifier_ == theirs)
        return 0;
    // Compares rather than subtracts, as a difference could overflow.
    return identifier_ < theirs ? -1 : 1;
}

namespace {
CmObject* createIDSet() { return new FIDSet(0, INT32_MAX); }
} // namespace

void registerIDSetClasses()
{
    registerClass<FIDSet>(CmObject::classRecord(), &createIDSet);
    registerClass<FReceiver>(CmObject::classRecord(), &createDefaultInstance<FReceiver>);
}

} // namespace lumetra
