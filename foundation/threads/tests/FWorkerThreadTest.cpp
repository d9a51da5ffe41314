#include "foundation/threads/FThreadPool.h"
#include "foundation/threads/FWorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr auto kBound = std::chrono::seconds(30);

// What happened to the jobs, in order, as "<event><id>" (x executed, r released, c
// cancelled); a job may be held inside execute until the test lets it go.
class Journal {
public:
    void note(char event, int id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_ += event;
        events_ += char('0' + id);
        changed_.notify_all();
    }
    std::string events() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Waits until the events contain the text.
    bool waitFor(const std::string& text)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kBound, [&] { return events_.find(text) != std::string::npos; });
    }
    void hold(int id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = id;
    }
    void let(int id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_ == id)
            held_ = 0;
        changed_.notify_all();
    }
    void waitWhileHeld(int id)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, kBound, [&] { return held_ != id; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string events_;
    int held_ = 0;
};

class Job : public FJob {
public:
    Job(Journal& journal, int id) : journal_(journal), id_(id) {}
    void execute(uintptr_t argument) override
    {
        EXPECT_EQ(argument, uintptr_t(id_) * 10);
        journal_.note('s', id_);
        journal_.waitWhileHeld(id_);
        journal_.note('x', id_);
    }
    void release() override { journal_.note('r', id_); }
    void cancel() override
    {
        journal_.note('c', id_);
        journal_.let(id_); // a cancelled running job stops as soon as it can
    }

private:
    Journal& journal_;
    int id_;
};

// The events of one job, in their order, without its id.
std::string eventsOf(const std::string& events, int id)
{
    std::string own;
    for (size_t i = 0; i + 1 < events.size(); i += 2)
        if (events[i + 1] == char('0' + id))
            own += events[i];
    return own;
}

TEST(WorkerThread, AWorkerWithoutJobsHasNoThreadAndEndsAtOnce)
{
    auto* worker = new FWorkerThread;
    EXPECT_FALSE(worker->isStarted());
    EXPECT_EQ(worker->getHandle(), posix::ThreadHandle{});
    EXPECT_STREQ(worker->getName(), "");
    worker->terminate();
}

TEST(WorkerThread, JobsRunInQueueOrderEachReleasedAfterItRan)
{
    Journal journal;
    Job j1(journal, 1), j2(journal, 2), j3(journal, 3);
    auto* worker = new FWorkerThread("jobs");
    EXPECT_STREQ(worker->getName(), "jobs");
    worker->addJob(&j1, 10);
    EXPECT_TRUE(worker->isStarted());
    worker->addJob(&j2, 20);
    worker->addJob(&j3, 30);
    ASSERT_TRUE(journal.waitFor("r3"));
    EXPECT_EQ(journal.events(), "s1x1r1s2x2r2s3x3r3");
    worker->terminate();
}

TEST(WorkerThread, TerminateWhileTheSecondJobRunsCancelsItAndTheQueuedOne)
{
    Journal journal;
    Job j1(journal, 1), j2(journal, 2), j3(journal, 3);
    journal.hold(2);
    auto* worker = new FWorkerThread;
    worker->addJob(&j1, 10);
    worker->addJob(&j2, 20);
    worker->addJob(&j3, 30);
    ASSERT_TRUE(journal.waitFor("s2"));
    worker->terminate();
    // J2 is told to stop and finishes; J3 never runs but is cancelled and released. The
    // worker releases J2 while terminate cancels J3, so only each job's own order is fixed.
    const std::string events = journal.events();
    EXPECT_EQ(events.substr(0, 10), "s1x1r1s2c2") << events;
    EXPECT_EQ(eventsOf(events, 2), "scxr") << events;
    EXPECT_EQ(eventsOf(events, 3), "cr") << events;
    EXPECT_EQ(events.size(), 18u) << events;
}

TEST(WorkerThread, APausedWorkerHoldsItsQueuedJobsUntilResumed)
{
    Journal journal;
    {
        // Paused while a job runs: that job finishes; the one queued meanwhile (whose signal
        // is still pending when the first ends) waits and goes with the terminate.
        Job j1(journal, 1), j2(journal, 2);
        auto* worker = new FWorkerThread;
        journal.hold(1);
        worker->addJob(&j1, 10);
        ASSERT_TRUE(journal.waitFor("s1"));
        worker->pause();
        worker->addJob(&j2, 20);
        journal.let(1);
        ASSERT_TRUE(journal.waitFor("r1"));
        EXPECT_TRUE(worker->isPaused());
        worker->terminate();
        EXPECT_EQ(eventsOf(journal.events(), 2), "cr") << journal.events();
    }
    {
        // Paused before its first job: the thread starts and waits; resume runs them in order.
        Job j3(journal, 3), j4(journal, 4);
        auto* worker = new FWorkerThread;
        worker->pause();
        worker->addJob(&j3, 30);
        worker->addJob(&j4, 40);
        worker->resume();
        EXPECT_FALSE(worker->isPaused());
        ASSERT_TRUE(journal.waitFor("r4"));
        const std::string events = journal.events();
        EXPECT_LT(events.find("r3"), events.find("s4")) << events;
        worker->terminate();
    }
}

TEST(WorkerThread, TheFirstWorkerBecomesTheDefaultUntilItIsGone)
{
    ASSERT_EQ(FWorkerThread::getDefault(), nullptr);
    auto* first = new FWorkerThread;
    auto* second = new FWorkerThread;
    EXPECT_EQ(FWorkerThread::getDefault(), first);
    first->terminate();
    EXPECT_EQ(FWorkerThread::getDefault(), nullptr);
    FWorkerThread::setDefault(second);
    second->terminate();
    EXPECT_EQ(FWorkerThread::getDefault(), nullptr);
}

TEST(ThreadPool, MaximumZeroMeansOneThreadPerProcessorNamedBySerial)
{
    FThreadPool::setProcessorCount(2);
    Journal journal;
    Job j1(journal, 1), j2(journal, 2), j3(journal, 3);
    journal.hold(1);
    auto* pool = new FThreadPool("Audio Slave", 0, 1);
    EXPECT_EQ(pool->getMaximum(), 2);
    pool->addJob(&j1, 10);
    pool->addJob(&j2, 20);
    pool->addJob(&j3, 30);
    EXPECT_EQ(pool->getThreadCount(), 2);
    // J1 is held on one thread; the other runs J2 and then J3.
    ASSERT_TRUE(journal.waitFor("r3"));
    journal.let(1);
    ASSERT_TRUE(journal.waitFor("r1"));
    ASSERT_EQ(pool->getThreadCount(), 2);
    EXPECT_STREQ(pool->getThread(0)->getLabel(), "Audio Slave 1");
    EXPECT_STREQ(pool->getThread(1)->getLabel(), "Audio Slave 2");
    pool->shutdown();
    FThreadPool::setProcessorCount(0);
    EXPECT_GE(FThreadPool::getProcessorCount(), 1);
}

TEST(ThreadPool, ShutdownCancelsQueuedJobsOnceAndRefusesNewOnes)
{
    Journal journal;
    Job j1(journal, 1), j2(journal, 2), j3(journal, 3), j4(journal, 4);
    journal.hold(1);
    FThreadPool* pool = new FThreadPool(nullptr, 1, 1);
    pool->addJob(&j1, 10);
    pool->addJob(&j2, 20);
    pool->addJob(&j3, 30);
    ASSERT_TRUE(journal.waitFor("s1"));
    // Let J1 go only once shutdown has taken the queue: the running job finishes first.
    bool refused = false;
    std::thread letGo([&] {
        journal.waitFor("r3");
        // The pool still waits for J1, but takes no more jobs.
        refused = !pool->addJob(&j4, 40);
        journal.let(1);
    });
    pool->shutdown();
    letGo.join();
    EXPECT_EQ(journal.events(), "s1c2r2c3r3x1r1");
    EXPECT_TRUE(refused);

    auto* other = new FThreadPool("other", 2, 1);
    other->shutdown();
    // A pool that is simply destroyed stops the same way.
    Job j5(journal, 5);
    FThreadPool scoped("scoped", 1, 1);
    scoped.addJob(&j5, 50);
    ASSERT_TRUE(journal.waitFor("r5"));
}

}} // namespace
} // namespace lumetra
