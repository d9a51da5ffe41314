#pragma once
// jack_midi_dump, the JACK example tools' MIDI monitor, run as a child on a test's server:
// an outside reader of what reaches a JACK MIDI port.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/tests/JackTestServer.h"

extern char** environ;

namespace lumetra::midi::testing {

// jack_midi_dump as a child on the test's server, its output read line by line through a
// pipe. It prints each event as "<time>: <bytes in hex> <description>" and flushes; with
// `absolute` the time is the server frame counted from the dump's own start ("-a").
class MidiDump {
public:
    struct Line {
        int64_t frame = 0;
        std::vector<uint8_t> bytes;
    };
    MidiDump(const audio::testing::JackTestServer& server, std::string clientName, bool absolute = false)
        : server_(server.name()), name_(std::move(clientName)), absolute_(absolute)
    {
    }
    ~MidiDump()
    {
        stop();
        if (read_ >= 0)
            close(read_);
    }
    MidiDump(const MidiDump&) = delete;
    MidiDump& operator=(const MidiDump&) = delete;

    // Starts it (again, after it exited); false when it cannot be run.
    bool start()
    {
        stop();
        if (read_ >= 0)
            close(read_);
        read_ = -1;
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return false;
        read_ = pipeEnds[0];
        std::vector<std::string> env = {"JACK_DEFAULT_SERVER=" + server_, "JACK_NO_AUDIO_RESERVATION=1"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "JACK_DEFAULT_SERVER=", 20) != 0 && std::strncmp(*e, "JACK_NO_AUDIO_RESERVATION=", 26) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = "jack_midi_dump", flag = "-a";
        char* plain[] = {program.data(), name_.data(), nullptr};
        char* withTimes[] = {program.data(), flag.data(), name_.data(), nullptr};
        char** argv = absolute_ ? withTimes : plain;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        return pid_ != 0;
    }
    // Whether it has exited (as it does when its client cannot open on a loaded server).
    bool exited()
    {
        int status = 0;
        if (pid_ && waitpid(pid_, &status, WNOHANG) == pid_)
            pid_ = 0;
        return pid_ == 0;
    }

    // The hex bytes of every event line printed so far ("99 26 64"), reading for at most
    // `bound` until one of them satisfies `done`.
    template <class Done>
    bool readUntil(Done done, std::chrono::milliseconds bound)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done(events_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{read_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = ::read(read_, chunk, sizeof chunk);
            if (n <= 0)
                return false; // the dump went away
            pending_.append(chunk, size_t(n));
            for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
                if (const std::string bytes = hexBytes(pending_.substr(0, end)); !bytes.empty()) {
                    events_.push_back(bytes);
                    lines_.push_back(lineOf(pending_.substr(0, end), bytes));
                }
        }
        return true;
    }
    const std::vector<std::string>& events() const { return events_; }
    // The same events with their times and bytes.
    const std::vector<Line>& lines() const { return lines_; }
    void stop()
    {
        if (!pid_)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    // "  123: 99 26 64 note on ..." -> "99 26 64"; nothing for a line that is not an event.
    static std::string hexBytes(const std::string& line)
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return {};
        std::string bytes;
        std::istringstream words(line.substr(colon + 1));
        for (std::string word; words >> word && word.size() == 2 && std::isxdigit(uint8_t(word[0])) &&
                               std::isxdigit(uint8_t(word[1]));)
            bytes += (bytes.empty() ? "" : " ") + word;
        return bytes;
    }

    static Line lineOf(const std::string& text, const std::string& hex)
    {
        Line line;
        line.frame = std::strtoll(text.c_str(), nullptr, 10);
        std::istringstream words(hex);
        for (std::string word; words >> word;)
            line.bytes.push_back(uint8_t(std::strtoul(word.c_str(), nullptr, 16)));
        return line;
    }

    std::string server_;
    std::string name_;
    bool absolute_ = false;
    pid_t pid_ = 0;
    int read_ = -1;
    std::string pending_;
    std::vector<std::string> events_;
    std::vector<Line> lines_;
};

} // namespace lumetra::midi::testing
