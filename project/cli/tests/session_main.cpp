// lumetra-test-session: lumetra-cli's own commands (`parseCommandLine`, `runCommand`) run one
// after another in one session of one process, for the projects tests start from. A sanitized
// start of the tool costs about half a CPU second, so a fixture of a dozen command lines cost a
// test several seconds before it began; the runs a test checks still start the tool itself.
//
//   lumetra-test-session demo DIR
//       the program tests' demo project, DIR/Demo/Demo.lpr, over the settings DIR/config and
//       the data DIR/data, from the demo job's inputs, which it writes (DIR/sine.wav, DIR/bar.mid)
//   lumetra-test-session [OPTION...] --then COMMAND... [--then COMMAND...]...
//       each command line, the options before it (the session takes the first line's); the run
//       stops at the first line that fails and leaves with its exit code
// It is built beside lumetra-cli, and examines the plug-ins and modules it meets in the tool's
// own scanner modes, so that a line runs here as it runs in the tool.

#include "foundation/components/FChildProcess.h"
#include "foundation/components/FModuleProbe.h"
#include "project/cli/CliCommands.h"
#include "project/cli/CliOptions.h"
#include "project/cli/CliSession.h"
#include "project/cli/DemoInputs.h"
#include "zovhost/plugins/AFxManager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace lumetra::cli;

// The options of one command line of the tool (argv[0] first).
bool parsed(const std::vector<std::string>& line, CliOptions& options, std::string& error)
{
    std::vector<const char*> argv = {"lumetra-cli"};
    for (const std::string& argument : line)
        argv.push_back(argument.c_str());
    return parseCommandLine(int(argv.size()), argv.data(), options, error);
}

std::string joined(const std::vector<std::string>& line)
{
    std::string text;
    for (const std::string& argument : line)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

// The commands after the options, in one session; `started` runs once the session has
// registered the audio formats, before the first command.
int runLines(const std::vector<std::string>& options, const std::vector<std::vector<std::string>>& commands,
             const std::function<bool(std::string& error)>& started)
{
    if (commands.empty()) {
        std::fprintf(stderr, "lumetra-test-session: no command\n");
        return kExitUsage;
    }
    std::vector<CliOptions> lines(commands.size());
    std::string error;
    for (size_t n = 0; n < commands.size(); ++n) {
        std::vector<std::string> line = options;
        line.insert(line.end(), commands[n].begin(), commands[n].end());
        if (!parsed(line, lines[n], error)) {
            std::fprintf(stderr, "lumetra-test-session: %s: %s\n", joined(commands[n]).c_str(), error.c_str());
            return kExitUsage;
        }
    }
    int code = kExitDone;
    {
        CliSession session(lines.front());
        session.setStartsEngine(std::any_of(lines.begin(), lines.end(), &CliSession::commandStartsEngine));
        if (!session.start(error, code)) {
            std::fprintf(stderr, "lumetra-test-session: %s\n", error.c_str());
            return code;
        }
        if (started && !started(error)) {
            std::fprintf(stderr, "lumetra-test-session: %s\n", error.c_str());
            return 1;
        }
        for (size_t n = 0; n < lines.size() && code == kExitDone; ++n) {
            code = runCommand(lines[n], session);
            if (code != kExitDone)
                std::fprintf(stderr, "lumetra-test-session: %s: exit code %d\n", joined(commands[n]).c_str(), code);
        }
    }
    std::fflush(nullptr);
    return code;
}

int usage()
{
    std::fprintf(stderr, "usage: lumetra-test-session demo DIR\n"
                         "       lumetra-test-session [OPTION...] --then COMMAND... [--then COMMAND...]...\n");
    return kExitUsage;
}

int demo(const std::string& folder)
{
    const std::string project = folder + "/Demo/Demo.lpr";
    const std::vector<std::vector<std::string>> commands = {
        {"new", folder + "/Demo"},
        {"add-track", project, "--kind", "Audio"},
        {"import-audio", project, folder + "/sine.wav", "--track", "1", "--at", "1.0"},
        {"add-track", project, "--kind", "MIDI"},
        {"import-midi", project, folder + "/bar.mid"},
    };
    // The inputs as the demo job's own program writes them.
    return runLines({"--config-home", folder + "/config", "--data-home", folder + "/data"}, commands,
                    [&](std::string& error) {
                        return writeDemoWave(folder + "/sine.wav", DemoTone{}, error) &&
                               writeDemoMidi(folder + "/bar.mid", error);
                    });
}

} // namespace

int main(int argc, char** argv)
{
    lumetra::FChildProcess::declareScanMode();
    for (auto* scanMode : {&lumetra::FModuleProbe::runScanMode, &lumetra::AFxManager::runScanMode})
        if (const int32_t status = scanMode(argc, argv); status >= 0) {
            std::fflush(nullptr);
            ::_exit(int(status));
        }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == "demo")
        return arguments.size() == 2 ? demo(arguments[1]) : usage();
    std::vector<std::string> options;
    std::vector<std::vector<std::string>> commands;
    for (const std::string& argument : arguments) {
        if (argument == "--then")
            commands.emplace_back();
        else if (commands.empty())
            options.push_back(argument);
        else
            commands.back().push_back(argument);
    }
    for (const std::vector<std::string>& command : commands)
        if (command.empty())
            return usage();
    return commands.empty() ? usage() : runLines(options, commands, nullptr);
}
