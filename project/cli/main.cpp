// lumetra-cli: one project operation without any window, for scripts and batch jobs.

#include "foundation/components/FChildProcess.h"
#include "foundation/components/FModuleProbe.h"
#include "project/cli/CliCommands.h"
#include "project/cli/CliOptions.h"
#include "project/cli/CliSession.h"
#include "zovhost/plugins/AFxManager.h"

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    using namespace lumetra::cli;
    lumetra::FChildProcess::declareScanMode();
    // The scans run this program as their child, as they run the main program: examining a
    // module or a ZOV plug-in starts nothing else and leaves without the exit handlers the
    // plug-in's code may have added.
    for (auto* scanMode : {&lumetra::FModuleProbe::runScanMode, &lumetra::AFxManager::runScanMode})
        if (const int32_t status = scanMode(argc, argv); status >= 0) {
            std::fflush(nullptr);
            ::_exit(int(status));
        }
    CliSession::catchInterrupts();
    CliOptions options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "lumetra-cli: %s\n%s", error.c_str(), usageText());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return kExitDone;
    }
    if (options.command.empty()) {
        std::fputs(usageText(), stderr);
        return kExitUsage;
    }
    int code = kExitDone;
    {
        CliSession session(options);
        if (!session.start(error, code)) {
            std::fprintf(stderr, "lumetra-cli: %s\n", error.c_str());
        } else {
            code = runCommand(options, session);
        }
    }
    std::fflush(nullptr);
    // Interrupted, a command that wrote nothing ends as interrupted, whatever the call the
    // signal broke off made of it (an open that gave up with EINTR, a listing that could
    // not be written). What its output could not take is dropped: exit's own flush would
    // wait on it again.
    if (CliSession::interrupted()) {
        if (!CliSession::wroteFiles())
            code = CliSession::interruptExitCode();
        ::_exit(code);
    }
    return code;
}
