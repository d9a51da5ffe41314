#pragma once
// A JACK server of a test's own: `jackd -n <unique name> -d dummy -r 48000 -p <period>` (no
// sound card needed), started by the constructor, waited for (bounded at 10 s) and stopped by
// its process id. Without jackd the server is absent and says why; a test skips then, and
// fails when LUMETRA_REQUIRE_SMOKE is set (as CI sets it).
//
// `waitMicros` is the dummy driver's wait between periods, from which it makes its period
// (500 µs at 48 kHz is a 24-frame period, whatever `period` says): it does not run the periods
// faster than real time. A test that needs many periods of a given length quickly asks for a
// higher rate ("-r" among `driverArgs`, which come after the server's own "-r 48000").
//
// Servers of different names run side by side, but they share the machine's registry of JACK
// servers: two that start (or one that starts while another stops) at the same moment race in
// it, and one exits before it serves; and it has room for eight. Starting and stopping hold a
// lock of the machine's (JackRegistryLock), and a start waits for room, so that tests may run
// in parallel, each on its own server.

#include <jack/jack.h>
#include <jack/transport.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// An exclusive lock, for as long as it lives, on a file that every test starting a server on
// this machine opens: a fixed path, since tests point TMPDIR at folders of their own and the
// registry is the machine's. Without the file (an unwritable /tmp) it locks nothing.
class JackRegistryLock {
public:
    explicit JackRegistryLock(const char* path = "/tmp/lumetra-jackd.lock") {
        fd_ = open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~JackRegistryLock() { release(); }
    void release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    JackRegistryLock(const JackRegistryLock&) = delete;
    JackRegistryLock& operator=(const JackRegistryLock&) = delete;

private:
    int fd_ = -1;
};

// libjack names a client's notification socket after the client and the user alone
// (/dev/shm/jack_<client>_<uid>_0), not after its server: two clients of one name that open at
// the same moment on two servers take each other's socket, and one open fails ("Cannot connect
// client socket", "NotifyAddClient new_client fails") or a client hears the other's server.
// Tests run side by side with clients of the same names ("probe", "tap", the program's
// "Lumetra"), so every open of theirs, and a fixture's around the program's in its process,
// holds this lock of the machine's.
class JackOpenLock : public JackRegistryLock {
public:
    JackOpenLock() : JackRegistryLock("/tmp/lumetra-jack-open.lock") {}
};

// A test's client closed: under the open lock, since the close removes the socket of the
// client's name, which another test's client of that name may be opening with.
inline void closeTestClient(jack_client_t* client) {
    const JackOpenLock lock;
    jack_client_close(client);
}

class JackTestServer {
public:
    // `driverArgs` go to the dummy driver after the others ("-P", "0": no playback ports);
    // `serverArgs` to the server before the driver ("-P", "70": real time at 70; "-r": none).
    explicit JackTestServer(uint32_t period = 256, uint32_t waitMicros = 0, std::vector<std::string> driverArgs = {},
                            std::vector<std::string> serverArgs = {}) {
        static std::atomic<int> serial{0};
        name_ = "lumetra-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        std::vector<std::string> args;
        // A test that dies (a timeout's SIGKILL) cannot stop its server, which would then hold
        // one of the registry's places for good: the server is told to end with the test.
        if (access(kSetpriv, X_OK) == 0 && onPath("jackd"))
            args = {kSetpriv, "--pdeathsig", "TERM"};
        for (const char* a : {"jackd", "-n"}) args.emplace_back(a);
        args.push_back(name_);
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        for (const char* a : {"-d", "dummy", "-r", "48000", "-p"}) args.emplace_back(a);
        args.push_back(std::to_string(period));
        if (waitMicros) {
            args.push_back("-w");
            args.push_back(std::to_string(waitMicros));
        }
        args.insert(args.end(), driverArgs.begin(), driverArgs.end());
        args_ = std::move(args);
        env_ = {"JACK_NO_AUDIO_RESERVATION=1"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "JACK_NO_AUDIO_RESERVATION=", 26) != 0) env_.emplace_back(*e);
        launch();
    }
    // The server dies at once, as a crash or `kill -9` ends it: its clients are not told.
    void kill9() {
        if (!pid_) return;
        const JackRegistryLock lock;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        ready_ = false;
        killed_ = true;
    }
    // The same server (its name, its arguments) started again after it stopped.
    bool restart() {
        if (pid_) return true;
        launch();
        return running();
    }
    ~JackTestServer() {
        // A killed server leaves its place in the machine's registry (of eight) taken: the
        // registry frees a dead server's place only for a server of the same name, so the
        // same server starts once more and stops as a server should.
        if (killed_ && !pid_) launch();
        killed_ = false;
        stop();
        // Killed after it would not stop (a loaded machine): once more, to give its place back.
        if (killed_) {
            killed_ = false;
            launch();
            stop();
        }
        removeLeftovers();
        if (log_ >= 0) close(log_);
    }
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    bool running() const { return ready_ && pid_ != 0; }
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }

    // SIGTERM, then SIGKILL when it has not gone within 10 s.
    void stop() {
        if (!pid_) return;
        const JackRegistryLock lock;
        kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() >= until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                killed_ = true; // its place is still taken: the destructor frees it
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
        ready_ = false;
    }

    // The cycles the server itself reported as failed so far: jackd logs a line for each cycle
    // whose graph did not finish in time, to every client's cost (it tells the clients too, but
    // through their notification threads, which may not have heard when a test stops).
    size_t failedCycles() const {
        std::string text;
        char buffer[65536];
        for (off_t at = 0; log_ >= 0;) {
            const ssize_t n = pread(log_, buffer, sizeof buffer, at);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
            at += n;
        }
        size_t count = 0;
        for (size_t at = text.find(kFailedCycle); at != std::string::npos; at = text.find(kFailedCycle, at + 1))
            ++count;
        return count;
    }

    // A client of the test's own on this server.
    jack_client_t* openClient(const char* clientName) const {
        jack_status_t answer{};
        const JackOpenLock lock;
        return jack_client_open(clientName, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &answer,
                                name_.c_str());
    }

private:
    void launch() {
        std::vector<char*> argv;
        for (std::string& a : args_) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The registry holds a few servers a machine (eight): one started when it is full says
        // "Too many servers already active" and exits. Other tests' servers (this run's, and on a
        // shared machine others') give their places up within a test's time, so the start waits
        // for one, up to two minutes.
        const auto placeUntil = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool reclaimed = false;
        while (!start(argv, envp) && full_ && std::chrono::steady_clock::now() < placeUntil) {
            // A place may be held by a test server that was killed (its test timed out, or it
            // would not stop): those whose test is gone are freed once, then the start waits.
            if (!reclaimed) {
                reclaimed = true;
                reclaimDeadPlaces();
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a poll: nothing tells of a place
        }
    }

public:
    // The registry keeps a killed server's place until a server of the same name starts, and
    // that only for its own name: each test server's name whose test process has gone is
    // started once more and stopped as a server should, which gives its place back (a name
    // whose place was free takes one and gives it back; one still running refuses to start).
    static void reclaimDeadPlaces() {
        std::string text;
        if (const int fd = open(kRegistry, O_RDONLY | O_CLOEXEC); fd >= 0) {
            char buffer[65536];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
            close(fd);
        }
        std::vector<std::string> dead;
        const std::string prefix = "lumetra-test-";
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            size_t end = at + prefix.size();
            const size_t pidFrom = end;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            if (end == pidFrom || end >= text.size() || text[end] != '-') continue;
            const long pid = std::strtol(text.c_str() + pidFrom, nullptr, 10);
            size_t serial = ++end;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            if (end == serial || end >= text.size() || text[end] != ':') continue;
            if (pid <= 0 || pid == long(getpid()) || kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
            const std::string name = text.substr(at, end - at);
            if (std::find(dead.begin(), dead.end(), name) == dead.end()) dead.push_back(name);
        }
        for (const std::string& name : dead) {
            JackTestServer again(name);
            again.stop();
        }
    }

    // A server of a given name on the default period, as reclaimDeadPlaces starts one.
    explicit JackTestServer(const std::string& name) {
        name_ = name;
        args_ = {"jackd", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"};
        env_ = {"JACK_NO_AUDIO_RESERVATION=1"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "JACK_NO_AUDIO_RESERVATION=", 26) != 0) env_.emplace_back(*e);
        std::vector<char*> argv;
        for (std::string& a : args_) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        start(argv, envp);
    }

private:

    // A server killed under its clients leaves their semaphores in /dev/shm
    // ("jack_sem.<uid>_<server>_<client>"), and its channel ("jack_<server>_<uid>_<n>") when it
    // is not started again; on a machine that runs the tests all day they pile up. Once the
    // server is gone, the files of its own name go; another server's never.
    void removeLeftovers() const {
        if (pid_ || name_.empty()) return;
        DIR* folder = opendir(kShm);
        if (!folder) return;
        while (const dirent* entry = readdir(folder)) {
            const std::string file = entry->d_name;
            if (isServerFile(file, name_)) unlinkat(dirfd(folder), file.c_str(), 0);
        }
        closedir(folder);
    }

public:
    // Whether a file of /dev/shm is one of this server's, by JACK's names for them.
    static bool isServerFile(const std::string& file, const std::string& server) {
        const auto digitsThen = [&](size_t at, char end) {
            size_t i = at;
            while (i < file.size() && file[i] >= '0' && file[i] <= '9') ++i;
            return i > at && i < file.size() && file[i] == end ? i + 1 : std::string::npos;
        };
        // jack_sem.<uid>_<server>_<client>
        if (file.rfind("jack_sem.", 0) == 0) {
            const size_t at = digitsThen(9, '_');
            return at != std::string::npos && file.compare(at, server.size(), server) == 0 &&
                   file.size() > at + server.size() && file[at + server.size()] == '_';
        }
        // jack_<server>_<uid>_<n>: digits and underscores after the name
        const std::string channel = "jack_" + server + "_";
        if (file.rfind(channel, 0) != 0 || file.size() == channel.size()) return false;
        return file.find_first_not_of("0123456789_", channel.size()) == std::string::npos;
    }
    static constexpr const char* kShm = "/dev/shm";

private:
    static constexpr const char* kSetpriv = "/usr/bin/setpriv";
    static constexpr const char* kRegistry = "/dev/shm/jack-shm-registry";
    static constexpr const char* kFailedCycle = "Process error";
    static bool onPath(const char* program) {
        const char* path = std::getenv("PATH");
        std::string folders = path ? path : "/usr/bin:/bin";
        for (size_t from = 0; from <= folders.size();) {
            const size_t end = std::min(folders.find(':', from), folders.size());
            const std::string file = folders.substr(from, end - from) + "/" + program;
            if (end > from && access(file.c_str(), X_OK) == 0) return true;
            from = end + 1;
        }
        return false;
    }
    // One try: whether the server serves. jackd's output goes to a file of its own, read when
    // it exits before it serves and kept for the server's life (failedCycles).
    bool start(std::vector<char*>& argv, std::vector<char*>& envp) {
        full_ = false;
        char path[] = "/tmp/lumetra-jackd-XXXXXX";
        const int complaints = mkostemp(path, O_CLOEXEC);
        if (complaints >= 0) unlink(path);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const int out : {1, 2}) {
            if (complaints >= 0)
                posix_spawn_file_actions_adddup2(&actions, complaints, out);
            else
                posix_spawn_file_actions_addopen(&actions, out, "/dev/null", O_WRONLY, 0);
        }
        JackRegistryLock lock;
        const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        const auto said = [complaints] {
            std::string text;
            char buffer[4096];
            const ssize_t n = complaints >= 0 ? pread(complaints, buffer, sizeof buffer, 0) : 0;
            if (n > 0) text.assign(buffer, size_t(n));
            return text;
        };
        const auto done = [this, complaints](bool served) {
            if (complaints >= 0 && served) {
                if (log_ >= 0) close(log_);
                log_ = complaints;
            } else if (complaints >= 0) {
                close(complaints);
            }
            return served;
        };
        if (error != 0) {
            pid_ = 0;
            why_ = std::string("jackd could not be started (") + std::strerror(error) +
                   "): install jackd2 to run the JACK tests";
            return done(false);
        }
        // Ready when a client can open on it; a server that exits meanwhile has failed. The
        // library's complaints about a server not there yet would only fill the log.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                const std::string text = said();
                full_ = text.find("Too many servers") != std::string::npos;
                why_ = "jackd exited before it served (status " + std::to_string(status) + ")" +
                       (full_ ? ": too many servers already active on this machine" : "");
                return done(false);
            }
            jack_status_t answer{};
            const JackOpenLock opening; // (its close too: a close removes the socket by its name)
            if (jack_client_t* probe = jack_client_open(
                    "probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &answer, name_.c_str())) {
                jack_client_close(probe);
                ready_ = true;
                return done(true);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a poll, not a wait
        }
        why_ = "jackd did not serve within 10 s";
        lock.release();
        stop();
        return done(false);
    }

    std::string name_;
    std::vector<std::string> args_;
    std::vector<std::string> env_;
    std::string why_;
    pid_t pid_ = 0;
    bool ready_ = false;
    bool full_ = false;  // the last try found the machine's registry full
    bool killed_ = false; // kill9 ended it once: its registry place is to be freed
    int log_ = -1;       // the running server's output
};

// The code a player writes for a frame: exact in a float, different in every frame of a run.
inline float frameCode(uint64_t frame) { return static_cast<float>(frame % 65536) / 65536.0f; }

// Counts in `count` (which outlives the client) the xruns the server reports to the client.
inline void countXruns(jack_client_t* client, std::atomic<uint64_t>& count) {
    jack_set_xrun_callback(
        client,
        [](void* arg) {
            static_cast<std::atomic<uint64_t>*>(arg)->fetch_add(1, std::memory_order_acq_rel);
            return 0;
        },
        &count);
}

// A test client: writes frameCode of its frame time to its output ports and records what
// reaches its inputs, with the frame time of each period, into room made beforehand.
class JackTestClient {
public:
    // `physical`: the ports say they are a sound card's, so that a device that connects to the
    // physical ports when it starts (on a server without any of its own) connects to them.
    JackTestClient(const JackTestServer& server, const char* name, int inputs, int outputs, size_t frames,
                   bool physical = false)
        : client_(server.openClient(name)) {
        if (!client_) return;
        const unsigned long card = physical ? (JackPortIsPhysical | JackPortIsTerminal) : 0;
        for (int i = 0; i < inputs; ++i)
            inputs_.push_back(jack_port_register(client_, ("in_" + std::to_string(i + 1)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | card, 0));
        for (int i = 0; i < outputs; ++i)
            outputs_.push_back(jack_port_register(client_, ("out_" + std::to_string(i + 1)).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | card, 0));
        recorded_.assign(inputs_.size(), std::vector<float>(frames, 0.0f));
        frames_.assign(frames, 0);
        jack_set_process_callback(client_, &JackTestClient::process, this);
        countXruns(client_, xruns_);
        jack_activate(client_);
    }
    ~JackTestClient() {
        if (client_) closeTestClient(client_);
    }
    bool ok() const { return client_ != nullptr; }
    std::string port(bool input, int index) const {
        return jack_port_name(input ? inputs_[size_t(index)] : outputs_[size_t(index)]);
    }
    jack_client_t* client() const { return client_; }
    // Records from the next period on.
    void record() { recording_.store(true, std::memory_order_release); }
    size_t recordedFrames() const { return filled_.load(std::memory_order_acquire); }
    // The server's frame time of recorded frame n.
    uint64_t frameOf(size_t n) const { return frames_[n]; }
    const std::vector<float>& recorded(int input) const { return recorded_[size_t(input)]; }
    // Whether the last period's first input held the code of this client's own frame time,
    // as it does behind a device that writes frameCode within the same period.
    bool hearsItsOwnFrames() const { return inSync_.load(std::memory_order_relaxed); }
    // Where the server's frame time leapt more than a period between two recorded periods: a
    // period the server skipped, or one this client ran after its cycle had ended (an xrun
    // whose report may not have reached any client yet).
    size_t leaps(size_t period) const {
        size_t count = 0;
        for (size_t at = period; at + period <= recordedFrames(); at += period)
            count += frames_[at] != frames_[at - period] + period;
        return count;
    }
    // Xruns the server has told this client of since it opened.
    uint64_t xruns() const { return xruns_.load(std::memory_order_relaxed); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* c = static_cast<JackTestClient*>(self);
        const jack_nframes_t start = jack_last_frame_time(c->client_);
        for (jack_port_t* port : c->outputs_) {
            auto* out = static_cast<float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t f = 0; f < frames; ++f) out[f] = frameCode(start + f);
        }
        if (!c->inputs_.empty()) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(c->inputs_[0], frames));
            c->inSync_.store(frames > 0 && in[0] == frameCode(start), std::memory_order_relaxed);
        }
        if (!c->recording_.load(std::memory_order_acquire)) return 0;
        const size_t at = c->filled_.load(std::memory_order_relaxed);
        const size_t room = c->recorded_.empty() ? 0 : c->recorded_[0].size() - at;
        const size_t n = std::min<size_t>(frames, room);
        for (size_t i = 0; i < c->inputs_.size(); ++i)
            std::memcpy(c->recorded_[i].data() + at, jack_port_get_buffer(c->inputs_[i], frames), n * sizeof(float));
        // A period the server skips (an xrun under a slow build) leaves a gap in the frame
        // times, not in the recording.
        for (size_t f = 0; f < n; ++f) c->frames_[at + f] = start + f;
        c->filled_.store(at + n, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> inputs_;
    std::vector<jack_port_t*> outputs_;
    std::vector<std::vector<float>> recorded_;
    std::atomic<bool> recording_{false};
    std::atomic<size_t> filled_{0};
    std::atomic<uint64_t> xruns_{0};
    std::atomic<bool> inSync_{false};
    std::vector<uint64_t> frames_;
};

// A client that sleeps in its process callback once JACK's transport has rolled to each of
// its frames, as one the machine's load holds up does: the server's cycle ends late, and the
// clients miss periods (an xrun).
class JackSleeper {
public:
    struct Sleep {
        jack_nframes_t frame; // of JACK's transport
        std::chrono::microseconds length;
    };
    JackSleeper(const JackTestServer& server, std::vector<Sleep> sleeps)
        : client_(server.openClient("sleeper")), sleeps_(std::move(sleeps)) {
        if (!client_) return;
        jack_set_process_callback(client_, &JackSleeper::process, this);
        jack_activate(client_);
    }
    ~JackSleeper() {
        if (client_) closeTestClient(client_);
    }
    JackSleeper(const JackSleeper&) = delete;
    JackSleeper& operator=(const JackSleeper&) = delete;
    bool ok() const { return client_ != nullptr; }
    // The sleeps taken so far.
    size_t slept() const { return next_.load(std::memory_order_acquire); }

private:
    static int process(jack_nframes_t, void* arg) {
        auto* self = static_cast<JackSleeper*>(arg);
        const size_t next = self->next_.load(std::memory_order_relaxed);
        jack_position_t position{};
        if (next >= self->sleeps_.size() || jack_transport_query(self->client_, &position) != JackTransportRolling ||
            position.frame < self->sleeps_[next].frame)
            return 0;
        self->next_.store(next + 1, std::memory_order_release);
        std::this_thread::sleep_for(self->sleeps_[next].length); // the forced xrun
        return 0;
    }
    jack_client_t* client_;
    const std::vector<Sleep> sleeps_;
    std::atomic<size_t> next_{0};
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
