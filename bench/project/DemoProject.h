#pragma once
// The demo job's project for the benchmarks that time whole program runs, made once per
// process in a temporary folder with lumetra-cli (its steps that this build can perform),
// and lumetra-cli runs with that folder's own settings and data.

#include "project/cli/DemoInputs.h"

#include "audio/AudioRegistration.h"
#include "foundation/object/FInitializer.h"

#include "bench/project/RunProgram.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::bench {

// A temporary folder of this process's own, removed when the process ends (the name is never
// destroyed, so the exit handler can still read it).
inline const std::string& benchFolder()
{
    static const std::string* const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        const auto* made = new std::string(::mkdtemp(pattern.data()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(benchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// lumetra-cli with the bench folder's own settings and data folders.
inline int runCli(const std::string& cli, std::vector<std::string> arguments)
{
    const std::string folder = benchFolder();
    arguments.insert(arguments.begin(), {"--config-home", folder + "/config", "--data-home", folder + "/data"});
    return runProgram(cli, std::move(arguments));
}

// lumetra-cli's command lines one after another in one session of one process
// (lumetra-test-session, built beside the tool so that it finds what the tool finds), with the
// bench folder's own settings and data: a set-up of many lines starts one program, not one a
// line. Answers the session's exit code, which is the first failed line's.
inline int runCliLines(const std::string& session, const std::vector<std::vector<std::string>>& lines)
{
    const std::string folder = benchFolder();
    std::vector<std::string> arguments = {"--config-home", folder + "/config", "--data-home", folder + "/data"};
    for (const std::vector<std::string>& line : lines) {
        arguments.push_back("--then");
        arguments.insert(arguments.end(), line.begin(), line.end());
    }
    return runProgram(session, std::move(arguments));
}

// Copies a plug-in bundle into the bench folder's own plug-in folder, the only one the runs
// search (LUMETRA_ZOV_PATH), so what is timed loads exactly the bundles a benchmark names.
inline void installBundle(const std::string& bundle)
{
    const std::string folder = benchFolder();
    for (const char* sub : {"/config", "/data", "/data/zov"})
        std::filesystem::create_directories(folder + sub);
    const std::filesystem::path from(bundle);
    std::filesystem::copy(from, folder + "/data/zov/" + from.filename().string(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    ::setenv("LUMETRA_ZOV_PATH", (folder + "/data/zov").c_str(), 1);
}

// The demo tone (stereo) lasting the given seconds, written once per process.
inline const std::string& benchTone(double seconds)
{
    static const std::string path = [seconds] {
        registerAudio();
        FInitializer::runAll();
        cli::DemoTone tone;
        tone.seconds = seconds;
        std::string error;
        const std::string file = benchFolder() + "/tone.wav";
        cli::writeDemoWave(file, tone, error);
        return file;
    }();
    return path;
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
