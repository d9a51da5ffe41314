#pragma once
// The objects that receive message 1000 on each idle pass. Receivers may join or leave
// from any thread, and from inside a pass: a leaving receiver's slot only empties then,
// so the pass keeps its place. A pass holds the list's lock while it sends; the lock is
// recursive, so a receiver may join or leave from its own handler.

#include <cstdint>
#include <vector>

#include "foundation/threads/FLock.h"

namespace lumetra {

class CmObject;

class FIdleReceivers {
public:
    static constexpr uint32_t kIdleMessage = 1000;

    // Once each: a receiver already in the list stays where it is. None is ignored.
    void add(CmObject* receiver);
    void remove(CmObject* receiver);
    int32_t count() const;
    // One pass: message 1000 to each receiver, in the order they came. A handler that
    // throws ends the pass and leaves the list as it should be.
    void serve();

private:
    mutable FRecursiveLock lock_{"FRecursiveLock"};
    std::vector<CmObject*> receivers_;
    int32_t passes_ = 0; // nesting of passes (under the lock)
};

} // namespace lumetra
