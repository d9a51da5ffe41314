#pragma once
// Runs a helper program in a child process and collects what it writes to one descriptor,
// within a byte limit and a time limit. The scanners run the program itself in a scanner
// mode this way, so that code that crashes or hangs while it is examined never takes the
// program with it.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

struct FChildResult {
    bool started = false;  // the program could be started
    bool refused = false;  // not started: this process is itself a scanner
    bool timedOut = false; // it was stopped when the time was up
    bool overflow = false; // it wrote more than the limit and was stopped
    int status = 0;        // the wait status (WIFEXITED, WIFSIGNALED, ...)
    std::vector<uint8_t> output;

    // Exited by itself with status 0.
    bool succeeded() const;
    // "crashed (signal 11)", "stopped the scan (exit status 1)", "did not answer in time", ...
    std::string describe() const;
};

class FChildProcess {
public:
    // Runs arguments[0] with these arguments; standard input and the other standard
    // descriptors read from and write to /dev/null, except `answerDescriptor` (1 or 3, say),
    // which is a pipe whose bytes are collected. The answer is complete when the child has
    // ended, whether or not the pipe was closed. The child leads its own process group: the
    // group is killed when the child writes more than maxBytes or is still running after
    // timeoutMs, and what the child left running is killed when it ends.
    // Every child is marked as a scanner (kScannerMark in its environment), and a process so
    // marked starts no child: a scanner never starts scanners, whatever program it runs.
    static FChildResult run(const std::vector<std::string>& arguments, int answerDescriptor, size_t maxBytes,
                            int32_t timeoutMs);

    // ---- which program may be a scanner ----
    static constexpr const char* kScannerMark = "LUMETRA_SCANNER_CHILD";
    // A program whose main answers the scanner modes says so before anything else; only such
    // a program is run as its own scanner.
    static void declareScanMode();
    static bool hasScanMode();
    // This process was started as a scanner.
    static bool isScannerChild();
    // The program to start as a scanner: `chosen` when set, else this program when it has
    // the scanner mode; "" when no scanner may start here, which is said once on stderr.
    static std::string scannerProgram(const std::string& chosen);
    // The children started by this process so far.
    static int64_t startedCount();
    static void resetScanModeForTesting();
};

} // namespace lumetra
