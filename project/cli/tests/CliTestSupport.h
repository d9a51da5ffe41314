#pragma once
// Runs the built lumetra-cli in a private settings and data folder and reads what it
// wrote: its exit code, stdout and stderr, project files' bytes and times, and the notes
// of a Standard MIDI File.

#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lumetra::test {

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Reads both pipes to their ends; `onOutput` sees stderr (stdout with `watchOut`) as it grows
// and may act on the child (true stops watching).
inline void drain(int outFd, int errFd, CliRun& run, const std::function<bool(const std::string&)>& onOutput,
                  bool watchOut = false)
{
    bool watching = bool(onOutput);
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0)
            break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t got = ::read(p.fd, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(p.fd);
                p.fd = -1;
                --open;
                continue;
            }
            (p.fd == outFd ? run.out : run.err).append(buffer, size_t(got));
            if (watching && p.fd == (watchOut ? outFd : errFd) && onOutput(watchOut ? run.out : run.err))
                watching = false;
        }
    }
}

// The program with these arguments; `watch`, when given, is called with the child's pid
// and its stderr so far each time stderr grows; `beside`, when given, runs on a thread of
// its own with the child's pid while the program runs (`ended` is set once its output
// closed).
inline CliRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<bool(pid_t, const std::string&)>& watch = nullptr,
                         const std::function<void(pid_t, const std::atomic<bool>& ended)>& beside = nullptr,
                         bool watchOut = false)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2], err[2];
    CliRun run;
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    std::function<bool(const std::string&)> onOutput;
    if (watch)
        onOutput = [&](const std::string& text) { return watch(child, text); };
    std::thread helper;
    std::atomic<bool> ended{false};
    if (beside)
        helper = std::thread([&] { beside(child, ended); });
    drain(out[0], err[0], run, onOutput, watchOut);
    ended.store(true);
    if (helper.joinable())
        helper.join();
    int status = 0;
    ::waitpid(child, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The command lines run one after another in one process of the tests' session tool
// (lumetra-test-session), each after the options: for the project a test starts from, where
// each line's own start of the tool is not what the test checks. The run stops at the first
// line that fails, and names it on stderr.
inline CliRun runInOneSession(const std::string& tool, std::vector<std::string> options,
                              const std::vector<std::vector<std::string>>& lines)
{
    for (const std::vector<std::string>& line : lines) {
        options.push_back("--then");
        options.insert(options.end(), line.begin(), line.end());
    }
    return runProgram(tool, options);
}

// A command line for a failure message: the arguments, each followed by a space.
inline std::string joined(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& a : arguments)
        line += a + " ";
    return line;
}

struct FileState {
    std::string bytes;
    timespec mtime{};
    bool exists = false;
    bool operator==(const FileState& other) const
    {
        return exists == other.exists && bytes == other.bytes && mtime.tv_sec == other.mtime.tv_sec &&
               mtime.tv_nsec == other.mtime.tv_nsec;
    }
};

inline FileState fileState(const std::string& path)
{
    FileState state;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return state;
    state.exists = true;
    state.mtime = status.st_mtim;
    state.bytes = testing::readFile(path);
    return state;
}

inline std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct SmfNote {
    int64_t tick = 0;
    int key = 0;
    int velocity = 0;
    int64_t length = 0;
    bool operator==(const SmfNote&) const = default;
};

inline uint32_t be(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// The notes of every track of a Standard MIDI File, in file order per track, with their
// lengths in ticks; the division comes back in `division`. Empty for a malformed file.
inline std::vector<SmfNote> smfNotes(const std::string& bytes, int& division, int& format)
{
    std::vector<SmfNote> notes;
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0)
        return notes;
    format = int(be(bytes, 8, 2));
    division = int(be(bytes, 12, 2));
    size_t at = 8 + be(bytes, 4, 4);
    while (at + 8 <= bytes.size()) {
        const size_t end = at + 8 + be(bytes, at + 4, 4);
        if (bytes.compare(at, 4, "MTrk") != 0 || end > bytes.size())
            return {};
        size_t p = at + 8;
        int64_t tick = 0;
        uint8_t status = 0;
        std::vector<size_t> open;
        auto varLen = [&] {
            uint32_t value = 0;
            while (p < end) {
                const uint8_t byte = uint8_t(bytes[p++]);
                value = value << 7 | (byte & 0x7f);
                if (!(byte & 0x80))
                    break;
            }
            return value;
        };
        while (p < end) {
            tick += varLen();
            uint8_t byte = uint8_t(bytes[p]);
            if (byte & 0x80) {
                status = byte;
                ++p;
            }
            if (status == 0xff) {
                p += 1;
                p += varLen();
                status = 0;
                continue;
            }
            if (status == 0xf0 || status == 0xf7) {
                p += varLen();
                status = 0;
                continue;
            }
            const int kind = status & 0xf0;
            const int size = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
            const int a = uint8_t(bytes[p]);
            const int b = size == 2 ? uint8_t(bytes[p + 1]) : 0;
            p += size_t(size);
            if (kind == 0x90 && b > 0) {
                open.push_back(notes.size());
                notes.push_back({tick, a, b, 0});
            } else if (kind == 0x80 || (kind == 0x90 && b == 0)) {
                for (size_t i = 0; i < open.size(); ++i)
                    if (notes[open[i]].key == a) {
                        notes[open[i]].length = tick - notes[open[i]].tick;
                        open.erase(open.begin() + long(i));
                        break;
                    }
            }
        }
        at = end;
    }
    return notes;
}

} // namespace lumetra::test
