#include "foundation/messaging/FIdleReceivers.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/CmObject.h"

#include <algorithm>
#include <mutex>

namespace lumetra {

void FIdleReceivers::add(CmObject* receiver)
{
    if (!receiver)
        return;
    std::lock_guard<FLock> lock(lock_);
    if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end())
        receivers_.push_back(receiver);
}

void FIdleReceivers::remove(CmObject* receiver)
{
    if (!receiver)
        return;
    std::unique_lock<FLock> lock(lock_);
    auto at = std::find(receivers_.begin(), receivers_.end(), receiver);
    if (at != receivers_.end()) {
        // During a pass the slot only empties, so that the pass's index keeps its place.
        if (passes_ > 0)
            *at = nullptr;
        else
            receivers_.erase(at);
    }
    // A receiver another thread is calling may be gone once this returns: wait for that
    // call to end. Its own thread (a receiver leaving from its handler) does not wait.
    const std::thread::id self = std::this_thread::get_id();
    called_.wait(lock, [&] {
        return std::none_of(calls_.begin(), calls_.end(),
                            [&](const Call& call) { return call.receiver == receiver && call.thread != self; });
    });
}

int32_t FIdleReceivers::count() const
{
    std::lock_guard<FLock> lock(lock_);
    return int32_t(std::count_if(receivers_.begin(), receivers_.end(), [](CmObject* r) { return r != nullptr; }));
}

void FIdleReceivers::serve()
{
    std::unique_lock<FLock> lock(lock_);
    if (receivers_.empty())
        return;
    struct Pass {
        FIdleReceivers& list;
        FMessage* message = new FMessage(kIdleMessage);
        explicit Pass(FIdleReceivers& l) : list(l) { ++list.passes_; }
        ~Pass() // under the lock
        {
            message->release();
            if (--list.passes_ == 0)
                list.receivers_.erase(std::remove(list.receivers_.begin(), list.receivers_.end(), nullptr),
                                      list.receivers_.end());
        }
    } pass(*this);
    // Each call runs without the lock, which a receiver's handler may wait behind (a
    // thread adding a receiver while it holds a lock the handler takes). The lock is taken
    // again after the call, also when the handler throws.
    struct Calling {
        FIdleReceivers& list;
        std::unique_lock<FLock>& lock;
        Call call;
        Calling(FIdleReceivers& l, std::unique_lock<FLock>& held, CmObject* receiver)
            : list(l), lock(held), call{receiver, std::this_thread::get_id()}
        {
            list.calls_.push_back(call);
            lock.unlock();
        }
        ~Calling()
        {
            lock.lock();
            // Passes on other threads keep calls of their own in the list.
            auto at = std::find(list.calls_.rbegin(), list.calls_.rend(), call);
            list.calls_.erase(std::next(at).base());
            list.called_.notify_all();
        }
    };
    // The size is read again after every call: receivers come and go meanwhile.
    for (size_t i = 0; i < receivers_.size(); ++i)
        if (CmObject* receiver = receivers_[i]) {
            Calling calling(*this, lock, receiver);
            receiver->handleMessage(pass.message);
        }
}

} // namespace lumetra
