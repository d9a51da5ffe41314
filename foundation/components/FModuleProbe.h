#pragma once
// Examining a module in a child process: the program runs itself in its scanner mode
// ("--module-scan <root> <bundle>"), loads the bundle there and sends its factory and
// class records back through a pipe. A module that crashes, hangs or fails there is
// reported and dropped; it is never loaded into the program by a scan.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/components/FPluginFactory.h"

namespace lumetra {

struct FModuleProbeResult {
    bool examined = false; // the child answered with the module's records
    std::string failure;   // why not: "crashed (signal 11)", "has no \"bundleEntry\"", ...
    FFactoryInfo factoryInfo{};
    std::vector<FClassInfo> classes;
};

class FModuleProbe {
public:
    // More classes than this make the answer unusable.
    static constexpr int32_t kMaxClasses = 4096;

    // Runs the scan program on the bundle (an absolute path inside root).
    static FModuleProbeResult examine(const std::string& bundle, const std::string& root);

    // The program run in scanner mode: the one set (tests run a small program of their own),
    // else the running executable when it has the scanner mode; "" when no scanner may start.
    static void setProgram(const std::string& program);
    static std::string getProgram();
    // How long a child may take before it is stopped and its module reported as hanging.
    static void setTimeout(int32_t milliseconds);
    static int32_t getTimeout();

    // In the child: when the arguments ask for the scanner mode, examines the bundle,
    // writes the answer to descriptor 3 and answers the exit status; otherwise -1.
    static int32_t runScanMode(int argc, char** argv);

    // The answer's bytes: a reader of what the child sent (bounded by what arrived).
    static bool decode(const uint8_t* bytes, size_t size, FModuleProbeResult& out);
    static std::vector<uint8_t> encode(const FModuleProbeResult& result);
};

} // namespace lumetra
