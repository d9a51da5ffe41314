// The locks and semaphores against the standard library: uncontended, nested, and one
// lock shared by 1, 2, 4 and 8 threads with and without work of their own between locks.

#include "foundation/threads/FLock.h"
#include "foundation/threads/FSemaphore.h"
#include "platform/posix/PosixSemaphore.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

// Every thread takes and gives back the one shared lock; the time is per lock/unlock pair
// of one thread. The argument is the number of steps of the thread's own work between
// pairs (about 120 ns at 200 steps); the "pairs" counter checks that every pair was made.
template <typename Lock>
void BM_Contended(benchmark::State& state)
{
    static Lock lock;
    static int64_t guarded = 0; // changed only under the lock
    static std::atomic<int64_t> pairs{0};
    if (state.thread_index() == 0) {
        guarded = 0;
        pairs = 0;
    }
    const int64_t work = state.range(0);
    int64_t own = 0;
    for (auto _ : state) {
        lock.lock();
        ++guarded;
        lock.unlock();
        for (int64_t step = 0; step < work; ++step)
            benchmark::DoNotOptimize(own += step);
    }
    pairs.fetch_add(static_cast<int64_t>(state.iterations()));
    // The last thread to leave checks the sum once all have added their pairs.
    static std::atomic<int> left{0};
    if (left.fetch_add(1) + 1 == state.threads()) {
        left = 0;
        std::lock_guard<Lock> guard(lock);
        if (guarded != pairs.load())
            state.SkipWithError("the lock let two threads in");
    }
    state.counters["pairs"] = benchmark::Counter(double(state.iterations()),
                                                 benchmark::Counter::kAvgThreads);
}
#define LUMETRA_CONTENDED(Lock)                                                            \
    BENCHMARK_TEMPLATE(BM_Contended, Lock)                                                 \
        ->ArgName("work")                                                                  \
        ->Arg(0)                                                                           \
        ->Arg(200)                                                                         \
        ->Threads(1)                                                                       \
        ->Threads(2)                                                                       \
        ->Threads(4)                                                                       \
        ->Threads(8)                                                                       \
        ->UseRealTime()
LUMETRA_CONTENDED(lumetra::FLock);
LUMETRA_CONTENDED(std::recursive_mutex);
LUMETRA_CONTENDED(std::mutex);

// Signal then wait with nobody waiting: the counter alone, no semaphore operation. The
// "posix_semaphore_calls" counter is the number of waits and signals per iteration that
// reached our POSIX semaphore layer (not system calls: that layer may make none); it must
// read 0.
void BM_FFastSemaphoreSignalWait(benchmark::State& state)
{
    lumetra::FFastSemaphore semaphore;
    uint64_t before = lumetra::posix::semaphoreOperationCount();
    for (auto _ : state) {
        semaphore.signal(1);
        semaphore.wait(1);
    }
    state.counters["posix_semaphore_calls"] = benchmark::Counter(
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
    state.counters["posix_semaphore_calls"] = benchmark::Counter(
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
