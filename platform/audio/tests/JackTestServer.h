#pragma once
// A JACK server of a test's own: `jackd -n <unique name> -d dummy -r 48000 -p <period>` (no
// sound card needed), started by the constructor, waited for (bounded at 10 s) and stopped by
// its process id. Without jackd the server is absent and says why; a test skips then, and
// fails when LUMETRA_REQUIRE_SMOKE is set (as CI sets it).
//
// `waitMicros` runs the dummy driver faster than real time (its wait between periods), for
// tests that need many periods.

#include <jack/jack.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lumetra::audio::testing {

inline bool jackRequired() {
    const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
    return v && *v && std::string(v) != "0";
}

class JackTestServer {
public:
    explicit JackTestServer(uint32_t period = 256, uint32_t waitMicros = 0) {
        static std::atomic<int> serial{0};
        name_ = "lumetra-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        std::vector<std::string> args = {"jackd", "-n", name_, "-d", "dummy", "-r", "48000", "-p", std::to_string(period)};
        if (waitMicros) {
            args.push_back("-w");
            args.push_back(std::to_string(waitMicros));
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"JACK_NO_AUDIO_RESERVATION=1"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "JACK_NO_AUDIO_RESERVATION=", 26) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int error = posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = 0;
            why_ = std::string("jackd could not be started (") + std::strerror(error) +
                   "): install jackd2 to run the JACK tests";
            return;
        }
        // Ready when a client can open on it; a server that exits meanwhile has failed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                why_ = "jackd exited before it served (status " + std::to_string(status) + ")";
                return;
            }
            jack_status_t answer{};
            if (jack_client_t* probe = jack_client_open(
                    "probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &answer, name_.c_str())) {
                jack_client_close(probe);
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a poll, not a wait
        }
        why_ = "jackd did not serve within 10 s";
        stop();
    }
    ~JackTestServer() { stop(); }
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    bool running() const { return ready_ && pid_ != 0; }
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }

    // SIGTERM, then SIGKILL when it has not gone within 10 s.
    void stop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() >= until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
        ready_ = false;
    }

    // A client of the test's own on this server.
    jack_client_t* openClient(const char* clientName) const {
        jack_status_t answer{};
        return jack_client_open(clientName, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &answer,
                                name_.c_str());
    }

private:
    std::string name_;
    std::string why_;
    pid_t pid_ = 0;
    bool ready_ = false;
};

} // namespace lumetra::audio::testing

// In a test or its SetUp: skips without a server (fails when a server is required).
#define LUMETRA_NEED_JACK(server)                                                              \
    do {                                                                                       \
        if (!(server).running()) {                                                             \
            if (::lumetra::audio::testing::jackRequired()) FAIL() << (server).why();           \
            GTEST_SKIP() << (server).why();                                                    \
        }                                                                                      \
    } while (0)
