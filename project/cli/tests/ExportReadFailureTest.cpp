// `export-mixdown` run in this process, where the engine's disk can be made to fail: a clip's
// file that stops reading while the mixdown renders ends the command with the export's exit
// code, a message naming the file, and no file in the output's place.
#include "project/cli/tests/CliFixture.h"

#include "engine/channels/ChannelPool.h"
#include "engine/streaming/tests/FailingReads.h"
#include "project/cli/CliCommands.h"
#include "project/cli/CliOptions.h"
#include "project/cli/CliSession.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

class ExportReadFailureTest : public test::CliFixture {
protected:
    // The command's exit code; what it printed on stderr in `err`.
    int run(cli::CliSession& session, const std::vector<std::string>& line, std::string& err)
    {
        cli::CliOptions options;
        std::string error;
        if (!parse(line, options, error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        ::testing::internal::CaptureStderr();
        const int code = cli::runCommand(options, session);
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }
    bool parse(const std::vector<std::string>& line, cli::CliOptions& options, std::string& error)
    {
        const std::vector<std::string> arguments = test::withHomes(folder.path(), line);
        std::vector<const char*> argv = {"lumetra-cli"};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        return cli::parseCommandLine(int(argv.size()), argv.data(), options, error);
    }
};

// The clip is ten seconds, more than the disk cache holds, so it is read as the mixdown
// renders: its first reads go through, the later ones fail. The same command without the
// fault writes the mixdown, so the fault is what ends it.
TEST_F(ExportReadFailureTest, AClipFileThatStopsReadingDuringTheMixdownFailsItAndLeavesNoFile)
{
    const std::string tone = folder / "tone.wav";
    ASSERT_EQ(test::runProgram("/usr/bin/sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", tone, "synth", "10",
                                                "sine", "440", "vol", "0.1"})
                  .code,
              0);
    const std::string dir = folder / "Tone", project = dir + "/Tone.lpr";
    stepsInOneSession({{"new", dir},
                       {"add-track", project, "--kind", "Audio"},
                       {"import-audio", project, tone, "--track", "1", "--at", "0"}});
    ASSERT_FALSE(HasFailure());
    const std::string mix = folder / "mix.wav";
    const std::vector<std::string> line = {"export-mixdown", project, mix, "--to", "10"};

    cli::CliOptions options;
    std::string error;
    ASSERT_TRUE(parse(line, options, error)) << error;
    cli::CliSession session(options);
    session.setStartsEngine(true);
    int code = 0;
    ASSERT_TRUE(session.start(error, code)) << error;
    ASSERT_NE(channelPool(), nullptr);
    testing::FailingReads disk("tone.wav", 2);
    disk.armed.store(false);
    channelPool()->clusters().setDiskIo(&disk);

    std::string err;
    ASSERT_EQ(run(session, line, err), 0) << err;
    ASSERT_TRUE(disk.opened()) << "the engine read the clip through another disk";
    ASSERT_TRUE(fs::exists(mix));
    fs::remove(mix);

    disk.armed.store(true);
    EXPECT_EQ(run(session, line, err), 5) << err;
    channelPool()->clusters().setDiskIo(&engineDiskIo());
    // The file the pool plays, wherever the import put it.
    const size_t named = err.find("The audio file \"");
    ASSERT_NE(named, std::string::npos) << err;
    const size_t end = err.find('"', named + 16);
    ASSERT_NE(end, std::string::npos) << err;
    const fs::path file = err.substr(named + 16, end - named - 16);
    EXPECT_EQ(file.filename(), "tone.wav") << err;
    EXPECT_TRUE(fs::exists(file)) << err;
    std::string reason = "\" could not be read (";
    reason += std::strerror(EIO);
    reason += "): the mixdown was not written.";
    EXPECT_NE(err.find(reason), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(mix));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("mix.wav"), std::string::npos)
            << entry.path() << " was left beside the output";
}

}} // namespace
} // namespace lumetra
