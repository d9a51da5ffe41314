// The locks and semaphores on their uncontended paths, against the standard library.

#include "foundation/threads/FLock.h"
#include "foundation/threads/FSemaphore.h"
#include "platform/posix/PosixSemaphore.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

template <typename Lock>
void BM_LockUnlock(benchmark::State& state)
{
    Lock lock;
    for (auto _ : state) {
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
    }
}
BENCHMARK_TEMPLATE(BM_LockUnlock, lumetra::FLock);
BENCHMARK_TEMPLATE(BM_LockUnlock, std::recursive_mutex);

// A second level inside a held lock, as the messenger and dependency table nest.
template <typename Lock>
void BM_Nested(benchmark::State& state)
{
    Lock lock;
    lock.lock();
    for (auto _ : state) {
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
    }
    lock.unlock();
}
BENCHMARK_TEMPLATE(BM_Nested, lumetra::FLock);
BENCHMARK_TEMPLATE(BM_Nested, std::recursive_mutex);

// Signal then wait with nobody waiting: the counter alone, no semaphore operation. The
// "semaphore_ops" counter is the number of operations that reached the system semaphore
// per iteration; it must read 0.
void BM_FFastSemaphoreSignalWait(benchmark::State& state)
{
    lumetra::FFastSemaphore semaphore;
    uint64_t before = lumetra::posix::semaphoreOperationCount();
    for (auto _ : state) {
        semaphore.signal(1);
        semaphore.wait(1);
    }
    state.counters["semaphore_ops"] = benchmark::Counter(
        double(lumetra::posix::semaphoreOperationCount() - before),
        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FFastSemaphoreSignalWait);

// The same hand-off through the system semaphore, for comparison.
void BM_FSemaphoreSignalWait(benchmark::State& state)
{
    lumetra::FSemaphore semaphore(0);
    uint64_t before = lumetra::posix::semaphoreOperationCount();
    for (auto _ : state) {
        semaphore.signal(1);
        semaphore.wait(0);
    }
    state.counters["semaphore_ops"] = benchmark::Counter(
        double(lumetra::posix::semaphoreOperationCount() - before),
        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FSemaphoreSignalWait);

} // namespace

// The C library drops the bus lock of its atomic instructions while a process has one
// thread, which would flatter std::recursive_mutex; the program always has several, so one
// idle thread runs beside the measurements.
int main(int argc, char** argv)
{
    std::mutex idleLock;
    std::condition_variable idleWake;
    bool done = false;
    std::thread idle([&] {
        std::unique_lock<std::mutex> guard(idleLock);
        idleWake.wait(guard, [&] { return done; });
    });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    {
        std::lock_guard<std::mutex> guard(idleLock);
        done = true;
    }
    idleWake.notify_one();
    idle.join();
    return 0;
}
