#include "project/cli/CliCommands.h"
#include "project/cli/CliOptions.h"
#include "project/cli/CliSession.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace lumetra::cli {

int runProgram(int argc, char** argv)
{
    CliSession::catchInterrupts();
    CliOptions options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        // What was wrong and where the usage is: the whole usage would bury the line.
        std::fprintf(stderr, "lumetra-cli: %s\n%s\n", error.c_str(), kUsageHint);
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

} // namespace lumetra::cli
