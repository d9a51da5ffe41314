/*
 * Runs each system thread on a heap record that its handle points to. startThread fills the record
 * and passes it to threadMain, which publishes the kernel id, calls the entry and marks the end
 * under liveLock. That lock also settles who frees the record: threadMain if detachThread came
 * while the thread was alive, otherwise the holder of the handle, after a join.
 */
#include "platform/posix/PosixThreadRecord.h"

#include <unistd.h>

#include <cstring>
#include <ctime>

namespace lumetra::posix {

namespace {

thread_local ThreadRecord* tCurrent = nullptr;

void* threadMain(void* argument)
{
    auto* record = static_cast<ThreadRecord*>(argument);
    tCurrent = record;
    if (record->name[0])
        pthread_setname_np(pthread_self(), record->name);
    record->kernelId.store(gettid());
    record->kernelId.notify_all();
    int32_t result = record->entry(record->context);
    bool detached;
    {
        std::lock_guard<std::mutex> guard(record->liveLock);
        record->alive = false;
        record->ended.store(true);
        // Copied to a local because the record may be deleted only after the guard has released
        // the mutex inside it.
        detached = record->detached;
    }
    if (detached)
        delete record;
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

} // namespace

ThreadHandle startThread(ThreadEntry entry, void* context, const char* name)
{
    auto* record = new ThreadRecord;
    record->entry = entry;
    record->context = context;
    // The name starts zeroed and at most 15 bytes are copied, so the last byte stays the
    // terminator. A null name leaves it empty, and threadMain then sets no label.
    if (name)
        std::strncpy(record->name, name, sizeof record->name - 1);
    if (pthread_create(&record->thread, nullptr, threadMain, record) != 0) {
        delete record;
        return nullptr;
    }
    // The scheduler needs the kernel id right after start; the wait is one hand-off.
    record->kernelId.wait(0);
    return record;
}

int32_t joinThread(ThreadHandle thread)
{
    void* result = nullptr;
    pthread_join(thread->thread, &result);
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(result));
}

void releaseThread(ThreadHandle thread)
{
    delete thread;
}

void detachThread(ThreadHandle thread)
{
    {
        std::lock_guard<std::mutex> guard(thread->liveLock);
        if (thread->alive) {
            thread->detached = true;
            pthread_detach(thread->thread);
            return;
        }
    }
    // Reached when the thread has already cleared alive and read detached as false: it will not
    // free the record, so this call must.
    joinThread(thread);
    releaseThread(thread);
}

bool threadHasEnded(ThreadHandle thread)
{
    return thread->ended.load();
}

bool threadCpuTime(ThreadHandle thread, int64_t& nanoseconds)
{
    if (!thread)
        return false;
    // Under the live lock: the clock id of a thread that has gone must not be read.
    std::lock_guard<std::mutex> guard(thread->liveLock);
    if (!thread->alive)
        return false;
    clockid_t clock;
    if (pthread_getcpuclockid(thread->thread, &clock) != 0)
        return false;
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return false;
    nanoseconds = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

ThreadHandle currentThread()
{
    return tCurrent;
}

uintptr_t currentThreadId()
{
    return static_cast<uintptr_t>(pthread_self());
}

} // namespace lumetra::posix
