#include "foundation/threads/FRwLock.h"

#include "platform/posix/PosixThread.h"

#include <cassert>
#include <condition_variable>
#include <mutex>

namespace lumetra {

namespace {
// Read sections this thread holds on any FRwLock. A thread holding one passes waiting
// writers, or a nested read section would wait for a writer that waits for it.
thread_local int32_t readSectionsHeld = 0;
} // namespace

struct FRwLock::State {
    std::mutex mutex;
    std::condition_variable readersMayEnter;
    std::condition_variable writerMayEnter;
    int32_t readers = 0;
    int32_t writersWaiting = 0;
    uintptr_t writer = 0;    // thread id of the write side's holder, 0 when none
    int32_t writeLevels = 0; // sections the writer holds (write and nested read)
};

FRwLock::FRwLock(const char*) : state_(new State) {}

FRwLock::~FRwLock()
{
    assert(state_->readers == 0 && state_->writer == 0 && "FRwLock destroyed while held");
    delete state_;
}

void FRwLock::lockRead()
{
    uintptr_t self = posix::currentThreadId();
    std::unique_lock<std::mutex> guard(state_->mutex);
    if (state_->writer == self) {
        ++state_->writeLevels;
        return;
    }
    state_->readersMayEnter.wait(guard, [&] {
        return state_->writer == 0 && (state_->writersWaiting == 0 || readSectionsHeld > 0);
    });
    ++state_->readers;
    ++readSectionsHeld;
}

void FRwLock::unlockRead()
{
    uintptr_t self = posix::currentThreadId();
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (state_->writer == self) {
        if (--state_->writeLevels == 0) {
            state_->writer = 0;
            state_->writerMayEnter.notify_one();
            state_->readersMayEnter.notify_all();
        }
        return;
    }
    if (state_->readers == 0 || readSectionsHeld == 0)
        return; // not in a read section: nothing to leave
    --readSectionsHeld;
    if (--state_->readers == 0 && state_->writersWaiting > 0)
        state_->writerMayEnter.notify_one();
}

void FRwLock::lockWrite()
{
    uintptr_t self = posix::currentThreadId();
    std::unique_lock<std::mutex> guard(state_->mutex);
    if (state_->writer == self) {
        ++state_->writeLevels;
        return;
    }
    ++state_->writersWaiting;
    state_->writerMayEnter.wait(guard, [&] { return state_->writer == 0 && state_->readers == 0; });
    --state_->writersWaiting;
    state_->writer = self;
    state_->writeLevels = 1;
}

void FRwLock::unlockWrite()
{
    uintptr_t self = posix::currentThreadId();
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (state_->writer != self)
        return; // not the writer: nothing to leave
    if (--state_->writeLevels > 0)
        return;
    state_->writer = 0;
    if (state_->writersWaiting > 0)
        state_->writerMayEnter.notify_one();
    state_->readersMayEnter.notify_all();
}

int32_t FRwLock::getWaitingWriterCount() const
{
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->writersWaiting;
}

} // namespace lumetra
