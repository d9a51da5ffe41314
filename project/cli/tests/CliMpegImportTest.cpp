// lumetra-cli import-audio with MPEG audio files on a project of several tracks: the file is
// read as audio (its rate and channels found) and refused as compressed, since the pool does
// not convert yet; a file that only bears the extension is refused as no audio. Either way
// the project is left as it was.
#include "project/cli/tests/CliFixture.h"

#include "foundation/object/FInitializer.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CliRun;

using test::haveTool;

class CliMpegImportTest : public test::CliFixture {
protected:
    void SetUp() override
    {
        if (!haveTool("sox") || !haveTool("lame"))
            GTEST_SKIP() << "sox or lame is not installed";
        CliFixture::SetUp();
    }
};

TEST_F(CliMpegImportTest, MpegFilesAreReadAndRefusedAsCompressedLeavingTheProject)
{
    const std::string tone = folder / "tone.wav";
    const std::string mp3 = folder / "Übung.mp3";
    const std::string mp2 = folder / "chor.mp2";
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 1 sine 440 gain -12 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("lame --quiet -b 128 '" + tone + "' '" + mp3 + "'").c_str()), 0);
    if (haveTool("ffmpeg")) {
        ASSERT_EQ(std::system(("ffmpeg -nostdin -y -loglevel error -i '" + tone + "' -c:a mp2 '" + mp2 + "'").c_str()), 0);
    }
    const std::string fake = folder / "notes.mp3";
    std::ofstream(fake) << std::string(4000, 'a');

    const std::string file = folder / "Job/Job.lpr";
    stepsInOneSession({{"new", folder / "Job", "--rate", "44100"},
                       {"add-track", file, "--kind", "Audio"},
                       {"add-track", file, "--kind", "Audio"},
                       {"add-track", file, "--kind", "MIDI"},
                       {"import-audio", file, tone, "--track", "1", "--at", "0"}});
    ASSERT_FALSE(HasFailure());
    const CliRun before = cli({"info", file});
    ASSERT_EQ(before.code, 0) << before.err;

    std::vector<std::string> compressed = {mp3};
    if (haveTool("ffmpeg"))
        compressed.push_back(mp2);
    for (const std::string& path : compressed) {
        SCOPED_TRACE(path);
        const CliRun run = cli({"import-audio", file, path, "--track", "2", "--at", "0.5"});
        EXPECT_EQ(run.code, 4) << run.err;
        EXPECT_NE(run.err.find("is compressed audio"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    }
    const CliRun noAudio = cli({"import-audio", file, fake, "--track", "2", "--at", "0"});
    EXPECT_EQ(noAudio.code, 2) << noAudio.err;
    EXPECT_NE(noAudio.err.find("is not an audio file that can be read"), std::string::npos) << noAudio.err;

    const CliRun after = cli({"info", file});
    EXPECT_EQ(after.out, before.out);
}

}} // namespace
} // namespace lumetra
