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

// Every child carries the scanner mark, once, whatever this process's environment held; a
// process that carries it starts no child at all, so no scanner can start scanners.
TEST(ChildProcess, ChildrenAreMarkedAndAMarkedProcessStartsNone)
{
    ::setenv(FChildProcess::kScannerMark, "", 1); // present but empty: not a scanner
    const FChildResult marked =
        runScript("env | grep -c '^LUMETRA_SCANNER_CHILD=' >&3; printf \"[$LUMETRA_SCANNER_CHILD]\" >&3", 20000);
    ASSERT_TRUE(marked.succeeded()) << marked.describe();
    EXPECT_EQ(text(marked), "1\n[1]");

    ::setenv(FChildProcess::kScannerMark, "1", 1);
    const int64_t before = FChildProcess::startedCount();
    const FChildResult refused = runScript("printf 'ran' >&3", 20000);
    ::unsetenv(FChildProcess::kScannerMark);
    EXPECT_TRUE(refused.refused);
    EXPECT_FALSE(refused.started);
    EXPECT_TRUE(refused.output.empty());
    EXPECT_EQ(FChildProcess::startedCount(), before);
    EXPECT_EQ(refused.describe(), "could not be examined (a scanner starts no scanner)");
}

// The scanner is the program chosen, or this one when its main has the mode; never a
// program that does not answer the mode, and nothing inside a scanner child.
TEST(ChildProcess, OnlyAProgramWithTheScannerModeIsAScanner)
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    const std::string self(buffer, size_t(n));
    struct Case {
        const char* chosen;
        bool declared;
        bool marked;
        std::string program;
    };
    const Case cases[] = {
        {"/opt/scanner", false, false, "/opt/scanner"},
        {"/opt/scanner", true, false, "/opt/scanner"},
        {"", true, false, self},
        {"", false, false, ""},
        {"/opt/scanner", true, true, ""},
        {"", true, true, ""},
    };
    for (const Case& c : cases) {
        FChildProcess::resetScanModeForTesting();
        if (c.declared)
            FChildProcess::declareScanMode();
        if (c.marked)
            ::setenv(FChildProcess::kScannerMark, "1", 1);
        ::testing::internal::CaptureStderr();
        const std::string first = FChildProcess::scannerProgram(c.chosen);
        const std::string second = FChildProcess::scannerProgram(c.chosen);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ::unsetenv(FChildProcess::kScannerMark);
        EXPECT_EQ(first, c.program) << c.chosen << " " << c.declared << c.marked;
        EXPECT_EQ(second, c.program);
        // Why nothing is examined is said once, and only then.
        const std::string why = c.marked ? "a scanner starts no scanner" : "has no scanner mode";
        size_t times = 0;
        for (size_t at = said.find(why); at != std::string::npos; at = said.find(why, at + 1))
            ++times;
        EXPECT_EQ(times, c.program.empty() ? 1u : 0u) << said;
    }
    FChildProcess::resetScanModeForTesting();
}

}} // namespace
} // namespace lumetra
