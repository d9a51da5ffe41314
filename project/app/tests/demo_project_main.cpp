// lumetra-test-demo DIR: the program tests' demo project, DIR/Demo/Demo.lpr, over the settings
// DIR/config and the data DIR/data. Its inputs are the demo job's (DIR/sine.wav, DIR/bar.mid),
// and it is made by lumetra-cli's own commands (new, add-track, import-audio, add-track,
// import-midi) in one session of the tool: run as six processes, the demo cost each program
// test about two CPU seconds of sanitized starts before the test began.

#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"
#include "project/cli/CliCommands.h"
#include "project/cli/CliOptions.h"
#include "project/cli/CliSession.h"
#include "project/cli/DemoInputs.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The options of one command line of the tool (argv[0] first).
bool parsed(const std::vector<std::string>& line, lumetra::cli::CliOptions& options, std::string& error)
{
    std::vector<const char*> argv = {"lumetra-cli"};
    for (const std::string& argument : line)
        argv.push_back(argument.c_str());
    return lumetra::cli::parseCommandLine(int(argv.size()), argv.data(), options, error);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace lumetra::cli;
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumetra-test-demo DIR\n");
        return 1;
    }
    const std::string folder = argv[1];
    const std::string project = folder + "/Demo/Demo.lpr";
    const std::vector<std::string> homes = {"--config-home", folder + "/config", "--data-home", folder + "/data"};
    const std::vector<std::vector<std::string>> commands = {
        {"new", folder + "/Demo"},
        {"add-track", project, "--kind", "Audio"},
        {"import-audio", project, folder + "/sine.wav", "--track", "1", "--at", "1.0"},
        {"add-track", project, "--kind", "MIDI"},
        {"import-midi", project, folder + "/bar.mid"},
    };
    std::vector<CliOptions> lines(commands.size());
    std::string error;
    for (size_t n = 0; n < commands.size(); ++n) {
        std::vector<std::string> line = homes;
        line.insert(line.end(), commands[n].begin(), commands[n].end());
        if (!parsed(line, lines[n], error)) {
            std::fprintf(stderr, "lumetra-test-demo: %s\n", error.c_str());
            return 1;
        }
    }
    int code = kExitDone;
    {
        CliSession session(lines.front());
        if (!session.start(error, code)) {
            std::fprintf(stderr, "lumetra-test-demo: %s\n", error.c_str());
            return code;
        }
        // The inputs once the session has registered the audio formats, as the demo job's
        // own program writes them.
        if (!writeDemoWave(folder + "/sine.wav", DemoTone{}, error) || !writeDemoMidi(folder + "/bar.mid", error)) {
            std::fprintf(stderr, "lumetra-test-demo: %s\n", error.c_str());
            return 1;
        }
        for (size_t n = 0; n < lines.size() && code == kExitDone; ++n)
            code = runCommand(lines[n], session);
    }
    std::fflush(nullptr);
    return code;
}
