#include "foundation/components/FChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace lumetra {

bool FChildResult::succeeded() const
{
    return started && !timedOut && !overflow && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FChildResult::describe() const
{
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
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, copies[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return result;
    }
    result.started = true;

    // Read until the child closes its end, the time is up or the answer is too long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 1);
    bool stop = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            result.timedOut = ready == 0;
            stop = ready < 0;
            break;
        }
        uint8_t buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (result.output.size() + size_t(n) > maxBytes) {
            result.output.clear();
            result.overflow = true;
            break;
        }
        result.output.insert(result.output.end(), buffer, buffer + n);
    }
    ::close(fds[0]);
    if (result.timedOut || result.overflow || stop)
        ::kill(child, SIGKILL);
    while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

} // namespace lumetra
