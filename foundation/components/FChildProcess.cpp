#include "foundation/components/FChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace lumetra {

namespace {

std::atomic<bool> scanModeDeclared{false};
std::atomic<bool> noScannerSaid{false};
std::atomic<int64_t> childrenStarted{0};

std::string ownPath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// This process's own name, for the one line that says why nothing is examined.
std::string ownName()
{
    const std::string path = ownPath();
    return path.empty() ? std::string("this program") : path.substr(path.find_last_of('/') + 1);
}

} // namespace

void FChildProcess::declareScanMode() { scanModeDeclared.store(true); }

bool FChildProcess::hasScanMode() { return scanModeDeclared.load(); }

bool FChildProcess::isScannerChild()
{
    const char* mark = std::getenv(kScannerMark);
    return mark != nullptr && *mark != 0;
}

std::string FChildProcess::scannerProgram(const std::string& chosen)
{
    const bool child = isScannerChild();
    if (!child && !chosen.empty())
        return chosen;
    if (!child && hasScanMode())
        return ownPath();
    if (!noScannerSaid.exchange(true))
        std::fprintf(stderr,
                     child ? "%s: a scanner starts no scanner: plug-ins and modules are not examined here\n"
                           : "%s: this program has no scanner mode: plug-ins and modules are not examined\n",
                     ownName().c_str());
    return std::string();
}

int64_t FChildProcess::startedCount() { return childrenStarted.load(); }

void FChildProcess::resetScanModeForTesting()
{
    scanModeDeclared.store(false);
    noScannerSaid.store(false);
}

bool FChildResult::succeeded() const
{
    return started && !timedOut && !overflow && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FChildResult::describe() const
{
    if (refused)
        return "could not be examined (a scanner starts no scanner)";
    if (!started)
        return "could not be examined (the scan program did not start)";
    if (timedOut)
        return "did not answer in time";
    if (overflow)
        return "sent too long an answer";
    if (WIFSIGNALED(status))
        return "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    if (WIFEXITED(status))
        return "stopped the scan (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "stopped the scan";
}

FChildResult FChildProcess::run(const std::vector<std::string>& arguments, int answerDescriptor, size_t maxBytes,
                                int32_t timeoutMs)
{
    FChildResult result;
    if (arguments.empty() || arguments[0].empty())
        return result;
    if (isScannerChild()) {
        result.refused = true;
        return result;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (answerDescriptor != 1)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], answerDescriptor);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child leads a process group of its own, so that helpers it starts go with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The child's environment is this one with the mark, set once whatever it held.
    std::string mark = std::string(kScannerMark) + "=1";
    std::vector<char*> environment;
    const size_t markLength = std::strlen(kScannerMark);
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, kScannerMark, markLength) != 0 || (*e)[markLength] != '=')
            environment.push_back(*e);
    environment.push_back(mark.data());
    environment.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, copies[0].c_str(), &actions, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return result;
    }
    result.started = true;
    childrenStarted.fetch_add(1);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // Wakes the wait when the child ends; without it the wait looks in every few milliseconds.
    const int exitDescriptor = int(::syscall(SYS_pidfd_open, child, 0));

    // Read until the child has ended, the time is up or the answer is too long. The end of
    // the pipe alone ends nothing: a child may close it and go on, and a helper it started
    // may hold a copy after the child ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 1);
    bool pipeOpen = true;
    bool ended = false;
    const auto drain = [&] {
        for (;;) {
            uint8_t buffer[4096];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                pipeOpen = pipeOpen && n < 0 && errno == EAGAIN;
                return true;
            }
            if (result.output.size() + size_t(n) > maxBytes) {
                result.output.clear();
                result.overflow = true;
                return false;
            }
            result.output.insert(result.output.end(), buffer, buffer + n);
        }
    };
    for (;;) {
        // Looked at without reaping: the group's id stays the child's until it is reaped.
        siginfo_t info{};
        if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
            if (pipeOpen)
                drain();
            ended = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd p[2] = {{pipeOpen ? fds[0] : -1, POLLIN, 0}, {exitDescriptor, POLLIN, 0}};
        const int slice = exitDescriptor >= 0 ? int(left.count()) : std::min(int(left.count()), 10);
        const int ready = ::poll(p, 2, slice);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !drain())
            break;
    }
    ::close(fds[0]);
    if (exitDescriptor >= 0)
        ::close(exitDescriptor);
    // Whatever is left of the group goes: the child when it was stopped, else what it left behind.
    ::kill(-child, SIGKILL);
    if (!ended)
        ::kill(child, SIGKILL);
    while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

} // namespace lumetra
