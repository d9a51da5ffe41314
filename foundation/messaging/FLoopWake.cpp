/*
 * Keeps one process-wide hook and the id of the thread that installed it, so that only calls from
 * other threads run the hook.
 */
#include "foundation/messaging/FLoopWake.h"

#include <atomic>
#include <thread>

namespace lumetra {

namespace {

std::atomic<void (*)()> gHook{nullptr};
std::atomic<std::thread::id> gLoopThread{};

} // namespace

void setLoopWakeHook(void (*hook)())
{
    gLoopThread.store(hook ? std::this_thread::get_id() : std::thread::id(), std::memory_order_relaxed);
    // Stored last, with release: a thread that loads this hook also sees the thread id stored
    // above.
    gHook.store(hook, std::memory_order_release);
}

void wakeLoop()
{
    void (*hook)() = gHook.load(std::memory_order_acquire);
    if (hook && std::this_thread::get_id() != gLoopThread.load(std::memory_order_relaxed))
        hook();
}

} // namespace lumetra
