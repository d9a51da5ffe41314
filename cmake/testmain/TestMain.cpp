// The main of every test program: the program's generated list registers the libraries it links
// before the first test runs.
//
// With LUMETRA_TEST_FORK_CASES=1 in its environment (ctest sets it for the programs whose cases
// each need a process of their own, cmake/LumetraTargets.cmake) the process runs each case of its
// shard in a child forked before any case or registration ran, one after another. A child starts
// as a fresh process would, but a sanitized program's own start (its shared libraries relocated,
// their globals registered with the sanitizer: about a CPU second) is paid once a shard instead of
// once a case.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

void lumetraRegisterLibraries();
void lumetraUseTestHome();

namespace {
class RegistrationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { lumetraRegisterLibraries(); }
};

int runHere()
{
    ::testing::AddGlobalTestEnvironment(new RegistrationEnvironment);
    return RUN_ALL_TESTS();
}

// GoogleTest's wildcard match: '*' any run of characters, '?' any one.
bool wildcardMatches(const char* pattern, const char* text)
{
    for (;; ++pattern, ++text) {
        switch (*pattern) {
        case '\0':
            return *text == '\0';
        case '?':
            if (*text == '\0')
                return false;
            break;
        case '*':
            return wildcardMatches(pattern + 1, text) || (*text != '\0' && wildcardMatches(pattern, text + 1));
        default:
            if (*pattern != *text)
                return false;
        }
    }
}

bool anyMatches(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(':', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (end > start && wildcardMatches(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

// The filter's rule: positive patterns, then after a '-' the negative ones.
bool filterMatches(const std::string& filter, const std::string& name)
{
    const size_t dash = filter.find('-');
    const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    return (positive.empty() ? true : anyMatches(positive, name)) && !anyMatches(negative, name);
}

bool isDisabled(const char* name)
{
    return std::strncmp(name, "DISABLED_", 9) == 0;
}

long environmentNumber(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The cases GoogleTest itself would run in this shard: those the filter selects, dealt out to the
// shards in order (its sharding rule: the i-th runnable case to shard i mod total).
std::vector<std::string> casesOfThisShard()
{
    const long total = environmentNumber("GTEST_TOTAL_SHARDS", 1);
    const long index = environmentNumber("GTEST_SHARD_INDEX", 0);
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool alsoDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> cases;
    long runnable = 0;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            const std::string name = std::string(suite.name()) + "." + info.name();
            const bool disabled = isDisabled(suite.name()) || isDisabled(info.name());
            if ((disabled && !alsoDisabled) || !filterMatches(filter, name))
                continue;
            if (total <= 1 || runnable % total == index)
                cases.push_back(name);
            ++runnable;
        }
    }
    return cases;
}

// A fork taken while another thread runs could copy a lock that thread holds; then each case
// starts this program afresh instead.
bool onlyThread()
{
    std::error_code error;
    auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
    if (error)
        return false;
    int count = 0;
    for (const auto& task : tasks) {
        (void)task;
        ++count;
    }
    return count == 1;
}

int forkEachCase(char* program)
{
    const std::vector<std::string> cases = casesOfThisShard();
    const bool fork_only = onlyThread();
    // The children run their one case as an ordinary process does (no sharding, no forking).
    unsetenv("LUMETRA_TEST_FORK_CASES");
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    std::vector<std::string> failed;
    for (const std::string& name : cases) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("test main: fork");
            return 1;
        }
        if (child == 0) {
            GTEST_FLAG_SET(filter, name);
            if (fork_only)
                return runHere();
            const std::string flag = "--gtest_filter=" + name;
            char* arguments[] = {program, const_cast<char*>(flag.c_str()), nullptr};
            execv("/proc/self/exe", arguments);
            std::perror("test main: exec");
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) {
                std::perror("test main: waitpid");
                return 1;
            }
        }
        if (WIFSIGNALED(status)) {
            std::printf("test main: %s ended by signal %d\n", name.c_str(), WTERMSIG(status));
            failed.push_back(name);
        } else if (WEXITSTATUS(status) != 0) {
            failed.push_back(name);
        }
    }
    std::printf("test main: %zu case(s), each in a process %s; %zu failed\n", cases.size(),
                fork_only ? "forked from this one" : "started afresh", failed.size());
    for (const std::string& name : failed)
        std::printf("test main: FAILED %s\n", name.c_str());
    return failed.empty() ? 0 : 1;
}

bool forkRequested()
{
    const char* fork = std::getenv("LUMETRA_TEST_FORK_CASES");
    if (!fork || std::strcmp(fork, "1") != 0)
        return false;
    // Listing the cases, or a death test's own child, runs as the program always does.
    return !GTEST_FLAG_GET(list_tests) && GTEST_FLAG_GET(internal_run_death_test).empty();
}
} // namespace

int main(int argc, char** argv)
{
    lumetraUseTestHome();
    ::testing::InitGoogleTest(&argc, argv);
    if (forkRequested())
        return forkEachCase(argv[0]);
    return runHere();
}
