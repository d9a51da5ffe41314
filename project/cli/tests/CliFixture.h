#pragma once
// A test that runs the built lumetra-cli in settings, data and plug-in folders of its own:
// the runs never read the user's settings nor examine the build's bundles, except those a
// test copies in.

#include "project/cli/tests/CliTestSupport.h"
#include "project/cli/DemoInputs.h"

#include "foundation/object/FInitializer.h"

#include <cstdlib>
#include <type_traits>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumetra::test {

// The arguments after the options that point the run at the folder's settings and data.
inline std::vector<std::string> withHomes(const std::filesystem::path& folder, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(),
                     {"--config-home", (folder / "config").string(), "--data-home", (folder / "data").string()});
    return arguments;
}

// Whether the tool is on the path.
inline bool haveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The interleaved samples of a wave file as sox decodes it: 32-bit floats or 16-bit integers.
template <typename Sample>
std::vector<Sample> soxSamples(const std::string& wave)
{
    static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, int16_t>);
    const bool floats = std::is_same_v<Sample, float>;
    const std::string raw = wave + ".raw";
    const CliRun run = runProgram("/usr/bin/sox", {"-V1", wave, "-t", "raw", "-e", floats ? "floating-point" : "signed",
                                                   "-b", floats ? "32" : "16", raw});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string bytes = testing::readFile(raw);
    std::vector<Sample> samples(bytes.size() / sizeof(Sample));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(Sample));
    return samples;
}

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"config", "data", "data/zov"})
            std::filesystem::create_directories(folder / sub);
        ::setenv("LUMETRA_ZOV_PATH", (folder / "data/zov").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("LUMETRA_ZOV_PATH"); }

    // Copies the named bundles (NAME.zov) of the folder into the test's plug-in folder.
    void addBundles(const std::filesystem::path& from, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            const std::string bundle = std::string(name) + ".zov";
            std::filesystem::copy(from / bundle, std::filesystem::path(folder / "data/zov") / bundle,
                                  std::filesystem::copy_options::recursive);
        }
    }
    CliRun cli(const std::vector<std::string>& arguments,
               const std::function<bool(pid_t, const std::string&)>& watch = nullptr,
               const std::function<void(pid_t, const std::atomic<bool>& ended)>& beside = nullptr,
               bool watchOut = false)
    {
        return runProgram(LUMETRA_CLI, withHomes(folder.path(), arguments), watch, beside, watchOut);
    }
    // A run that must succeed.
    void step(const std::vector<std::string>& line)
    {
        const CliRun run = cli(line);
        ASSERT_EQ(run.code, 0) << joined(line) << "\n" << run.err;
    }
    // Runs that must succeed, one after the other.
    void steps(const std::vector<std::vector<std::string>>& lines)
    {
        for (const std::vector<std::string>& line : lines) {
            const CliRun run = cli(line);
            EXPECT_EQ(run.code, 0) << joined(line) << "\n" << run.err;
        }
    }

#ifdef LUMETRA_TEST_SESSION
    // Runs that must succeed, one after the other in one process (runInOneSession): the
    // project a test starts from.
    void stepsInOneSession(const std::vector<std::vector<std::string>>& lines)
    {
        const CliRun run = runInOneSession(LUMETRA_TEST_SESSION, withHomes(folder.path(), {}), lines);
        ASSERT_EQ(run.code, 0) << run.err;
    }
#endif

    testing::TempFolder folder;
};

// A fixture whose runs start from the demo's inputs: a sine wave, a bar of MIDI notes, and
// projects DIR/NAME/NAME.lpr in the test's folder. The audio formats register their file
// types in start-up hooks, run once for the suite.
class CliProjectFixture : public CliFixture {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    std::string sine()
    {
        const std::string path = folder / "sine.wav";
        if (!std::filesystem::exists(path)) {
            std::string error;
            EXPECT_TRUE(cli::writeDemoWave(path, cli::DemoTone{}, error)) << error;
        }
        return path;
    }
    std::string bar()
    {
        const std::string path = folder / "bar.mid";
        if (!std::filesystem::exists(path)) {
            std::string error;
            EXPECT_TRUE(cli::writeDemoMidi(path, error)) << error;
        }
        return path;
    }
    // The file of the project DIR/NAME.
    std::string projectFile(const std::string& name = "Song") const { return folder / (name + "/" + name + ".lpr"); }
    // A new project DIR/Song/Song.lpr.
    std::string newProject(const std::string& name = "Song")
    {
        const CliRun run = cli({"new", folder / name});
        EXPECT_EQ(run.code, 0) << run.err;
        return projectFile(name);
    }
};

} // namespace lumetra::test
