#pragma once
// One run of lumetra-cli around its command: the registration tables, the headless host's
// start-up hooks, the settings (loaded, never written), the studio with its device list,
// the transport, the default worker, the audio device the run chose, and the alerts on
// stderr; at the end the shut-down hooks and everything taken down in reverse order.

#include "project/cli/CliAlerts.h"
#include "project/cli/CliOptions.h"

#include <atomic>
#include <memory>
#include <string>

namespace lumetra {
class FHeadlessHost;
class FWorkerThread;
class PStudio;
} // namespace lumetra

namespace lumetra::cli {

class CliSession {
public:
    explicit CliSession(const CliOptions& options);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // False with `error` set and the exit code to leave with.
    bool start(std::string& error, int& exitCode);
    // Whether start() starts the audio engine: not for a command that only lists a project
    // (info), which needs nothing of it, nor the plug-ins until the project names one. A session that runs several commands decides for
    // them all, before start().
    void setStartsEngine(bool on) { startsEngine_ = on; }
    static bool commandStartsEngine(const CliOptions& options) { return options.command != "info"; }

    CliAlerts& alerts() { return alerts_; }
    // One step of the run's main loop, as a window's event loop takes it: posted messages,
    // deferred changes and MIDI notifications, then the headless idle pass.
    void serve();
    // --answer (0 when not given).
    int32_t answer() const { return options_.answer; }

    // SIGINT, SIGTERM or SIGHUP arrived: the command stops before it saves, a render aborts.
    static bool interrupted();
    // The flag a render polls; set by those signals.
    static const std::atomic<bool>* interruptFlag();
    // 128 plus the first of those signals (130, 143, 129).
    static int interruptExitCode();
    // A save or export of the command took its place: an interrupt after it no longer
    // decides the exit code.
    static void noteWritten();
    static bool wroteFiles();
    // Catches SIGINT, SIGTERM and SIGHUP (and only sets the flag).
    static void catchInterrupts();

private:
    bool chooseAudio(std::string& error);

    CliOptions options_;
    CliAlerts alerts_;
    std::unique_ptr<FHeadlessHost> host_;
    PStudio* studio_ = nullptr;
    FWorkerThread* worker_ = nullptr;
    // Where the plug-in scan is kept between runs, for the folders of this run.
    std::string scanCache_;
    bool started_ = false;
    bool startsEngine_ = true;
    bool systemAudio_ = false;
    bool virtualClocked_ = false;
};

} // namespace lumetra::cli
