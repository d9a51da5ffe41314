#include "foundation/threads/FThread.h"

#include "foundation/threads/FThreadRegistry.h"
#include "platform/posix/PosixPriorities.h"
#include "platform/posix/PosixScheduler.h"
#include "platform/posix/PosixSemaphore.h"

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <set>

namespace lumetra {

namespace {

constexpr int32_t kDefaultClass = 1;
constexpr int32_t kClassCount = posix::kPriorityClassCount;

thread_local FThread* currentThread = nullptr;

// For sleeps of threads that are not FThreads; nobody signals it.
posix::Semaphore* sleepSemaphore()
{
    static posix::Semaphore* semaphore = posix::createSemaphore(0); // never destroyed
    return semaphore;
}

} // namespace

struct FThread::State {
    std::mutex lock;
    std::condition_variable exited;
    int32_t priorityClass = kDefaultClass;
    bool started = false;
    bool joining = false;
    posix::ThreadHandle handle = nullptr;
    // Signalled by kill so that a sleep of this thread ends at once.
    posix::Semaphore* stopSignal = posix::createSemaphore(0);

    bool applyPriority()
    {
        if (!handle)
            return false;
        const posix::SchedulingParameters wanted = posix::priorityClassFor(priorityClass);
        posix::SchedulerBackend& backend = posix::scheduler();
        posix::SchedulingParameters current;
        if (!backend.getScheduling(handle, current))
            return false;
        if (current == wanted)
            return true;
        return backend.setScheduling(handle, wanted) == posix::SchedulingResult::applied;
    }
};

namespace {

// The threads alive, so that a real-time class follows an audio server that comes or goes.
// Lock order: this lock, then a thread's own.
std::mutex gLiveLock;
std::set<FThread::State*>& liveThreads()
{
    static auto* threads = new std::set<FThread::State*>; // never destroyed
    return *threads;
}

void applyRealTimeClasses(void*)
{
    std::lock_guard<std::mutex> live(gLiveLock);
    for (FThread::State* state : liveThreads()) {
        std::lock_guard<std::mutex> guard(state->lock);
        // The time-sharing classes do not depend on a server, and a thread of such a class
        // may carry a policy of its own (the engine's workers) that this must not undo.
        if (posix::priorityClassParameters(state->priorityClass).policy != posix::SchedulingPolicy::timeSharing)
            state->applyPriority();
    }
}

void track(FThread::State* state)
{
    static const bool listening = posix::addAudioServerListener(&applyRealTimeClasses, nullptr);
    (void)listening;
    std::lock_guard<std::mutex> live(gLiveLock);
    liveThreads().insert(state);
}

void untrack(FThread::State* state)
{
    std::lock_guard<std::mutex> live(gLiveLock);
    liveThreads().erase(state);
}

} // namespace

FThread::FThread() : state_(new State) { track(state_); }

FThread::~FThread()
{
    FThreadRegistry::instance().remove(this);
    untrack(state_);
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->handle) {
            // Owners end the thread before destroying it: the body may still use the object.
            assert(posix::threadHasEnded(state_->handle) && "FThread destroyed while its thread runs");
            posix::detachThread(state_->handle);
            state_->handle = nullptr;
        }
    }
    posix::destroySemaphore(state_->stopSignal);
    delete state_;
}

int32_t FThread::run()
{
    return 0;
}

const char* FThread::getName() const
{
    return nullptr;
}

int32_t FThread::entry(void* self)
{
    auto* thread = static_cast<FThread*>(self);
    currentThread = thread;
    return thread->run();
}

bool FThread::start(void*, const char* name)
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->started)
            return false;
        state_->handle = posix::startThread(&FThread::entry, this, name);
        if (!state_->handle)
            return false;
        state_->started = true;
        state_->applyPriority();
    }
    // Outside the thread's own lock: the registry measures under its lock and then asks
    // each thread for its handle, so its lock comes first.
    FThreadRegistry::instance().add(this);
    return true;
}

bool FThread::setPriority(int32_t priorityClass)
{
    if (priorityClass < 0 || priorityClass >= kClassCount)
        return false;
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->priorityClass = priorityClass;
    return state_->applyPriority();
}

int32_t FThread::getPriority() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->priorityClass;
}

bool FThread::kill()
{
    std::lock_guard<std::mutex> guard(state_->lock);
    if (!state_->handle)
        return false;
    if (!stopRequested_.exchange(true, std::memory_order_acq_rel))
        posix::signalSemaphore(state_->stopSignal);
    return true;
}

posix::ThreadHandle FThread::getHandle() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->handle;
}

bool FThread::waitForExit(int32_t)
{
    // Leaves the registry before the join, so that no clock of a finished thread is read.
    FThreadRegistry::instance().remove(this);
    std::unique_lock<std::mutex> guard(state_->lock);
    if (!state_->handle)
        return true;
    if (state_->joining) {
        state_->exited.wait(guard, [this] { return state_->handle == nullptr; });
        return true;
    }
    state_->joining = true;
    posix::ThreadHandle handle = state_->handle;
    guard.unlock();
    // Unlocked: the body may still call setPriority or kill on itself.
    posix::joinThread(handle);
    guard.lock();
    state_->handle = nullptr;
    state_->joining = false;
    posix::releaseThread(handle);
    state_->exited.notify_all();
    return true;
}

void FThread::sleep(int32_t milliseconds)
{
    if (milliseconds <= 0)
        return;
    if (FThread* self = currentThread) {
        if (!self->isStopRequested())
            posix::waitSemaphore(self->state_->stopSignal, milliseconds);
        return;
    }
    posix::waitSemaphore(sleepSemaphore(), milliseconds);
}

} // namespace lumetra
