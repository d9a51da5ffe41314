#pragma once
// The demo job's project for the benchmarks that time whole program runs, made once per
// process in a temporary folder with lumetra-cli (its steps that this build can perform),
// and lumetra-cli runs with that folder's own settings and data.

#include "project/cli/DemoInputs.h"

#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"

#include "bench/project/RunProgram.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::bench {

inline std::string benchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// lumetra-cli with the bench folder's own settings and data folders.
inline int runCli(const std::string& cli, std::vector<std::string> arguments)
{
    const std::string folder = benchFolder();
    arguments.insert(arguments.begin(), {"--config-home", folder + "/config", "--data-home", folder + "/data"});
    return runProgram(cli, std::move(arguments));
}

inline const std::string& demoProject(const std::string& cli)
{
    static const std::string project = [&cli] {
        const std::string folder = benchFolder();
        std::filesystem::create_directories(folder + "/config");
        std::filesystem::create_directories(folder + "/data");
        registerAudio();
        FInitializer::runAll();
        std::string error;
        cli::writeDemoWave(folder + "/sine.wav", cli::DemoTone{}, error);
        cli::writeDemoMidi(folder + "/bar.mid", error);
        const std::string file = folder + "/Demo/Demo.lpr";
        runCli(cli, {"new", folder + "/Demo"});
        if (runCli(cli, {"add-track", file, "--kind", "Audio"}) == 0)
            runCli(cli, {"import-audio", file, folder + "/sine.wav", "--track", "1", "--at", "1.0"});
        runCli(cli, {"add-track", file, "--kind", "MIDI"});
        runCli(cli, {"import-midi", file, folder + "/bar.mid"});
        return file;
    }();
    return project;
}

} // namespace lumetra::bench
