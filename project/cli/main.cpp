// lumetra-cli: one project operation without any window, for scripts and batch jobs.

#include "foundation/components/FChildProcess.h"
#include "foundation/components/FModuleProbe.h"
#include "project/cli/CliCommands.h"
#include "foundation/object/FInitializer.h"
#include "zovhost/plugins/AFxManager.h"

#include <unistd.h>

#include <cstdio>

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
    const int code = runProgram(argc, argv);
    // The process's own shut-down hooks, once its one session is gone.
    lumetra::FTerminator::runAll();
    return code;
}
