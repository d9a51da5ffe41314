// The child runner the scanners use, with shell scripts as children that misbehave.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/components/FChildProcess.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

FChildResult runScript(const std::string& script, int32_t timeoutMs, size_t maxBytes = 4096)
{
    return FChildProcess::run({"/bin/sh", "-c", script}, 3, maxBytes, timeoutMs);
}

std::string text(const FChildResult& r) { return std::string(r.output.begin(), r.output.end()); }

// Gone or a zombie waiting for whoever adopted it; bounded by a generous time.
bool ends(pid_t pid)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string ignored, state;
        if (!(stat >> ignored) || !std::getline(stat, ignored, ')') || !(stat >> state) || state == "Z")
            return true;
        std::this_thread::yield();
    }
    return false;
}

TEST(ChildProcess, AnAnswerWithinTheLimitsIsCollected)
{
    const FChildResult ok = runScript("printf 'one two' >&3", 20000);
    EXPECT_TRUE(ok.succeeded()) << ok.describe();
    EXPECT_EQ(text(ok), "one two");

    const FChildResult failed = runScript("printf 'x' >&3; exit 4", 20000);
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(failed.describe(), "stopped the scan (exit status 4)");

    // The byte limit at the limit, one below and one above.
    for (const auto& [bytes, overflow] : {std::pair{4095, false}, {4096, false}, {4097, true}}) {
        const FChildResult r = runScript("head -c " + std::to_string(bytes) + " /dev/zero >&3", 20000);
        EXPECT_EQ(r.overflow, overflow) << bytes;
        EXPECT_EQ(r.output.size(), overflow ? 0u : size_t(bytes)) << bytes;
    }
}

// Closing the pipe ends nothing: the time-out still stops a child that goes on.
TEST(ChildProcess, AChildThatClosesItsAnswerAndSleepsIsKilledAtTheTimeOut)
{
    const FChildResult r = runScript("printf 'part' >&3; exec 3>&-; exec /bin/sleep 30", 200);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.describe(), "did not answer in time");
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGKILL);
}

// A helper the child started holds a copy of the pipe after the child ended: the answer
// is complete when the child ends, and the helper goes with it. A child that hangs takes
// its helpers with it at the time-out.
TEST(ChildProcess, HelpersOfTheChildNeitherDelayItsAnswerNorOutliveIt)
{
    const FChildResult r = runScript("/bin/sleep 30 & printf $! >&3; exit 0", 20000);
    ASSERT_TRUE(r.succeeded()) << r.describe();
    const pid_t helper = pid_t(std::stoi(text(r)));
    EXPECT_TRUE(ends(helper));

    const FChildResult hung = runScript("/bin/sleep 30 & printf $! >&3; exec 3>&-; wait", 200);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_TRUE(ends(pid_t(std::stoi(text(hung)))));
}

}} // namespace
} // namespace lumetra
