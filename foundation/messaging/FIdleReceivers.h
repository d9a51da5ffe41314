#pragma once
// The objects that receive message 1000 on each idle pass. Receivers may join or leave
// from any thread, and from inside a pass: a leaving receiver's slot only empties then,
// so the pass keeps its place. A pass calls each receiver without the list's lock, so a
// thread may join or leave while it holds a lock that a handler waits for; a receiver that
// leaves from another thread while it is being called is waited for, so it may go at once.

#include <condition_variable>
#include <cstdint>
#include <thread>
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
    struct Call {
        CmObject* receiver;
        std::thread::id thread;
        bool operator==(const Call&) const = default;
    };
    mutable FRecursiveLock lock_{"FRecursiveLock"};
    std::vector<CmObject*> receivers_;
    int32_t passes_ = 0;       // passes running, on any thread (under the lock)
    std::vector<Call> calls_;  // the receivers being called now (under the lock)
    std::condition_variable_any called_;
};

} // namespace lumetra
