// lumetra-cli: one project operation without any window, for scripts and batch jobs.

#include "project/cli/CliCommands.h"
#include "project/cli/CliOptions.h"
#include "project/cli/CliSession.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    using namespace lumetra::cli;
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
    return code;
}
