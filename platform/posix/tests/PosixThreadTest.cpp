/*
 * Checks the thread functions with a probe that the body fills in and then holds at a gate, so a
 * test decides when the entry returns; the processor count is checked against the system's own.
 */
#include "platform/posix/PosixProcessors.h"
#include "platform/posix/PosixThread.h"
#include "platform/posix/tests/Eventually.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace lumetra::posix {
namespace { namespace LUMETRA_UNIT {

using lumetra::testing::eventually;
using lumetra::testing::Gate;

struct Probe {
    Gate release;
    std::atomic<uintptr_t> id{0};
    char name[16] = {};
};

int32_t probeBody(void* context)
{
    auto* probe = static_cast<Probe*>(context);
    pthread_getname_np(pthread_self(), probe->name, sizeof probe->name);
    // Stored after the name has been read: whoever sees a nonzero id may also read name.
    probe->id.store(currentThreadId());
    return probe->release.pass() ? 42 : -1;
}

TEST(PosixThread, RunsTheEntryAndAnswersItsResult)
{
    Probe probe;
    ThreadHandle thread = startThread(probeBody, &probe, "Audio Process Preview");
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(eventually([&] { return probe.id.load() != 0; }));
    EXPECT_NE(probe.id.load(), currentThreadId());
    EXPECT_NE(currentThreadId(), 0u);
    EXPECT_STREQ(probe.name, "Audio Process P"); // the system keeps 15 bytes
    EXPECT_FALSE(threadHasEnded(thread));

    probe.release.open();
    EXPECT_EQ(joinThread(thread), 42);
    EXPECT_TRUE(threadHasEnded(thread));
    releaseThread(thread);
}

TEST(PosixThread, DetachedThreadsFreeThemselves)
{
    // Ended before detaching, and still running when detached: LeakSanitizer checks both.
    Probe ended;
    ended.release.open();
    ThreadHandle first = startThread(probeBody, &ended, nullptr);
    ASSERT_TRUE(eventually([&] { return threadHasEnded(first); }));
    // The end is marked under liveLock after alive is cleared, so this call joins, and the local
    // probe is out of use before the test returns.
    detachThread(first);

    static Probe running; // a detached thread may outlive the test
    ThreadHandle second = startThread(probeBody, &running, nullptr);
    // The gate is still shut, so the thread is alive and will delete its own record. The handle is
    // dead from here on, which is why the wait below watches the probe.
    detachThread(second);
    running.release.open();
    ASSERT_TRUE(eventually([&] { return running.id.load() != 0; }));
}

TEST(PosixProcessors, CountsUsableProcessors)
{
    int32_t count = processorCount();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, sysconf(_SC_NPROCESSORS_CONF));
}

}} // namespace
} // namespace lumetra::posix
