#include "foundation/threads/FCondition.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumetra {

struct FCondition::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool signalled = false;
    int32_t waiters = 0; // threads inside wait (not waitTimeout)
};

FCondition::FCondition(const char*) : state_(new State) {}

FCondition::~FCondition()
{
    delete state_;
}

void FCondition::signal()
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->signalled = true;
    state_->wake.notify_one();
}

void FCondition::signalAll()
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->signalled = true;
    state_->wake.notify_all();
}

void FCondition::wait()
{
    std::unique_lock<std::mutex> guard(state_->mutex);
    ++state_->waiters;
    state_->wake.wait(guard, [this] { return state_->signalled; });
    if (--state_->waiters == 0)
        state_->signalled = false;
}

bool FCondition::waitTimeout(int32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(state_->mutex);
    // One deadline for the whole wait: a spurious wake-up does not start the time again.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // A signal that arrives together with the end of the time still counts.
    bool signalled = state_->wake.wait_until(guard, deadline, [this] { return state_->signalled; });
    state_->signalled = false;
    return signalled;
}

void FCondition::reset()
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->signalled = false;
}

int32_t FCondition::getWaiterCount() const
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->waiters;
}

} // namespace lumetra
