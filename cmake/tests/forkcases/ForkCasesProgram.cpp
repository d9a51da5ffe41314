// The cases that cmake/tests/fork_cases_test.py runs through the test main: each says that it ran
// and in which process, and fails if an earlier case ran in its process.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {
int casesInThisProcess = 0;

void ran()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("ran %s.%s in %d\n", info->test_suite_name(), info->name(), static_cast<int>(getpid()));
    std::fflush(stdout); // before a case that aborts
    ++casesInThisProcess;
    if (std::getenv("FORK_CASES_ALONE")) {
        EXPECT_EQ(casesInThisProcess, 1) << "another case ran in this process first";
    }
}
// With FORK_CASES_THREAD a thread runs before main, so the test main must not fork.
const bool threadStarted = [] {
    if (!std::getenv("FORK_CASES_THREAD"))
        return false;
    std::thread([] {
        static std::promise<void> never;
        never.get_future().wait();
    }).detach();
    return true;
}();
// What the watchdog's stacks must name.
[[gnu::noinline]] void hangHere()
{
    for (;;)
        poll(nullptr, 0, -1);
}
} // namespace

TEST(Isolation, First) { ran(); }
TEST(Isolation, Second) { ran(); }
TEST(Isolation, Third) { ran(); }
TEST(Isolation, Fourth) { ran(); }
TEST(Isolation, DISABLED_Fifth) { ran(); }
TEST(Other, Fails)
{
    ran();
    EXPECT_EQ(std::getenv("FORK_CASES_FAIL"), nullptr);
}
TEST(Other, Crashes)
{
    ran();
    if (std::getenv("FORK_CASES_CRASH"))
        std::abort();
}

TEST(Other, Hangs)
{
    ran();
    if (std::getenv("FORK_CASES_HANG"))
        hangHere();
}

class Values : public ::testing::TestWithParam<int> {};
TEST_P(Values, Each) { ran(); }
INSTANTIATE_TEST_SUITE_P(Three, Values, ::testing::Values(1, 2, 3));
