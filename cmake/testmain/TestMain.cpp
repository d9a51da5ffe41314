// The main of every test program: the program's generated list registers the libraries it links
// before the first test runs.
//
// With LUMETRA_TEST_FORK_CASES=1 in its environment (ctest sets it for the programs whose cases
// each need a process of their own, cmake/LumetraTargets.cmake) the process runs each case of its
// shard in a child forked before any case or registration ran, one after another. A child starts
// as a fresh process would, but a sanitized program's own start (its shared libraries relocated,
// their globals registered with the sanitizer: about a CPU second) is paid once a shard instead of
// once a case.
//
// With LUMETRA_TEST_WATCHDOG=<seconds> (scripts/test sets it below ctest's timeout) a process
// still running after that long prints the stacks of its threads (and of the case's child it
// waits for), then ends with SIGABRT: a hang then says where it hangs instead of being killed
// without a word.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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
// The case's child forkEachCase waits for, which the watchdog looks at instead of the parent.
volatile sig_atomic_t gChild = 0;

void writeText(const char* text)
{
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = write(STDOUT_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// A signal handler: only async-signal-safe calls (the number is formatted by hand).
void printStacks(pid_t pid)
{
    char number[24];
    char* end = number + sizeof number;
    *--end = '\0';
    for (unsigned long v = static_cast<unsigned long>(pid);;) {
        *--end = char('0' + v % 10);
        v /= 10;
        if (v == 0)
            break;
    }
    // gdb attaches from a child of this process: allowed where the kernel limits ptrace to
    // descendants only once this process says so.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const pid_t gdb = fork();
    if (gdb == 0) {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        char* arguments[] = {const_cast<char*>("gdb"), const_cast<char*>("-batch"), const_cast<char*>("-nx"),
                             const_cast<char*>("-p"), end, const_cast<char*>("-ex"),
                             const_cast<char*>("thread apply all backtrace"), nullptr};
        char* environment[] = {nullptr};
        execve("/usr/bin/gdb", arguments, environment);
        writeText("test main: no /usr/bin/gdb to print the stacks with\n");
        _exit(127);
    }
    if (gdb > 0) {
        int status = 0;
        while (waitpid(gdb, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void onWatchdog(int)
{
    const pid_t child = gChild;
    writeText(child ? "test main: the watchdog's time is up; the stacks of the case's process:\n"
                    : "test main: the watchdog's time is up; the stacks of this process:\n");
    printStacks(child ? child : getpid());
    if (child) {
        kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    signal(SIGABRT, SIG_DFL);
    abort();
}

void armWatchdog()
{
    const char* text = std::getenv("LUMETRA_TEST_WATCHDOG");
    const long seconds = text && *text ? std::strtol(text, nullptr, 10) : 0;
    if (seconds <= 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onWatchdog;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
    alarm(static_cast<unsigned>(seconds));
}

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
            // The parent's watchdog watches the child: it has none of its own.
            alarm(0);
            unsetenv("LUMETRA_TEST_WATCHDOG");
            GTEST_FLAG_SET(filter, name);
            if (fork_only)
                return runHere();
            const std::string flag = "--gtest_filter=" + name;
            char* arguments[] = {program, const_cast<char*>(flag.c_str()), nullptr};
            execv("/proc/self/exe", arguments);
            std::perror("test main: exec");
            _exit(127);
        }
        gChild = child;
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) {
                std::perror("test main: waitpid");
                return 1;
            }
        }
        gChild = 0;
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
    armWatchdog();
    if (forkRequested())
        return forkEachCase(argv[0]);
    return runHere();
}
