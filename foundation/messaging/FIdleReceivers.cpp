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
    std::lock_guard<FLock> lock(lock_);
    auto at = std::find(receivers_.begin(), receivers_.end(), receiver);
    if (at == receivers_.end())
        return;
    // During a pass the slot only empties, so that the pass's index keeps its place.
    if (passes_ > 0)
        *at = nullptr;
    else
        receivers_.erase(at);
}

int32_t FIdleReceivers::count() const
{
    std::lock_guard<FLock> lock(lock_);
    return int32_t(std::count_if(receivers_.begin(), receivers_.end(), [](CmObject* r) { return r != nullptr; }));
}

void FIdleReceivers::serve()
{
    std::lock_guard<FLock> lock(lock_);
    if (receivers_.empty())
        return;
    struct Pass {
        FIdleReceivers& list;
        FMessage* message = new FMessage(kIdleMessage);
        explicit Pass(FIdleReceivers& l) : list(l) { ++list.passes_; }
        ~Pass()
        {
            message->release();
            if (--list.passes_ == 0)
                list.receivers_.erase(std::remove(list.receivers_.begin(), list.receivers_.end(), nullptr),
                                      list.receivers_.end());
        }
    } pass(*this);
    // The size is read again after every call: receivers come and go meanwhile.
    for (size_t i = 0; i < receivers_.size(); ++i)
        if (CmObject* receiver = receivers_[i])
            receiver->handleMessage(pass.message);
}

} // namespace lumetra
