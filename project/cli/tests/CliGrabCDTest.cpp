// grab-cd: a disc's tracks grabbed from a BIN/CUE image into the project's audio folder and
// pool, sample for sample; what cannot be grabbed leaves the project as it was.
#include "audio/clips/PAudioClip.h"
#include "audio/files/cd/tests/CDImageFixture.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/ProjectInSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

using namespace cd_testing;

class CliGrabCDTest : public CliFixture {
protected:
    std::string newProject()
    {
        const CliRun run = cli({"new", folder / "Disc"});
        EXPECT_EQ(run.code, 0) << run.err;
        return folder / "Disc/Disc.lpr";
    }
};

// The left channel of a grabbed file, as the disc held it.
std::vector<int16_t> leftChannel(const std::string& path)
{
    FNPath native(path.c_str(), kPathFile);
    auto* file = new AudioFile(&native);
    std::vector<int16_t> frames;
    {
        AudioAccessor reader(file, 0, 0);
        EXPECT_TRUE(reader.isOpen()) << path;
        reader.setBigEndian(0);
        std::vector<int16_t> both(size_t(file->getLength()) * 2);
        EXPECT_EQ(reader.readFrames(file->getLength(), both.data()), file->getLength());
        for (size_t f = 0; f < both.size() / 2; ++f)
            frames.push_back(both[f * 2]);
    }
    file->release();
    return frames;
}

TEST_F(CliGrabCDTest, TheChosenTracksBecomeWaveFilesInThePoolSampleForSample)
{
    const std::string project = newProject();
    const std::string image = writeImage(folder.path());
    const CliRun run = cli({"grab-cd", project, "--drive", image, "--tracks", "1,3"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string audio = folder / "Disc/Audio";
    EXPECT_EQ(run.out, "Grabbed \"Track 01\" (" + audio + "/Track 01.wav)\nGrabbed \"Track 03\" (" + audio +
                           "/Track 03.wav)\n");
    // Again: the files are made unique, and the pool holds all four.
    const CliRun again = cli({"grab-cd", project, "--drive", image, "--tracks", "1,3", "--json"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("Track 01-01.wav"), std::string::npos) << again.out;
    // Opened here, which also starts what reads the files.
    ProjectInSession opened(folder.path(), project);
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    // Tracks run up to the next one's first sector: every sector of theirs.
    const struct {
        const char* file;
        double frequency;
        int64_t frames;
    } grabbed[] = {{"Track 01.wav", 440.0, 150 * 588}, {"Track 03.wav", 880.0, 75 * 588}};
    for (const auto& g : grabbed) {
        SCOPED_TRACE(g.file);
        const std::vector<int16_t> left = leftChannel(audio + "/" + g.file);
        ASSERT_EQ(int64_t(left.size()), g.frames);
        int64_t wrong = 0;
        for (int64_t f = 0; f < g.frames; ++f)
            wrong += left[size_t(f)] != imageSample(g.frequency, f, 0);
        EXPECT_EQ(wrong, 0);
    }

    PPool* pool = opened.document()->getRoot()->getPool();
    ASSERT_EQ(pool->countMedia("PAudioClip"), 4);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 4; ++i)
        names.push_back(pool->getMediaAt(i, "PAudioClip")->getName().text());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Track 01", "Track 01-01", "Track 03", "Track 03-01"}));
}

TEST_F(CliGrabCDTest, WhatCannotBeGrabbedIsSaidAndTheProjectStaysAsItWas)
{
    const std::string project = newProject();
    const std::string image = writeImage(folder.path());
    const std::string empty = folder / "empty.cue";
    std::ofstream(empty) << "";
    std::filesystem::create_directories(folder / "Elsewhere");
    const struct {
        std::vector<std::string> extra;
        int code;
        const char* said;
    } cases[] = {
        {{"--drive", image, "--tracks", "4"}, 4, "track 4 of the disc holds data, not audio"},
        {{"--drive", image, "--tracks", "5"}, 1, "the disc has 4 tracks, not 5"},
        {{"--drive", image, "--tracks", "0"}, 1, "--tracks takes track numbers counted from 1"},
        {{"--drive", folder / "none.cue", "--tracks", "1"}, 2, "there is no drive or image"},
        {{"--drive", empty, "--tracks", "1"}, 2, "holds no disc whose tracks can be read"},
        {{"--drive", image, "--tracks", "1", "--folder", folder / "missing"}, 2,
         "is not a folder the files can go to"},
        {{"--tracks", "1"}, 1, "grab-cd needs --drive and --tracks"},
        {{"--drive", image}, 1, "grab-cd needs --drive and --tracks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const FileState before = fileState(project);
        std::vector<std::string> arguments = {"grab-cd", project};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_TRUE(fileState(project) == before) << "the project file changed";
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "Disc/Audio/Track 01.wav"));

    // A folder of the user's: the file goes there.
    const CliRun run = cli({"grab-cd", project, "--drive", image, "--tracks", "2", "--folder",
                            folder / "Elsewhere"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "Elsewhere/Track 02.wav"));
}

// A disc that stops reading inside a chosen track (an image cut off in track 3): the track
// is named, exit 5, and no file of the run stays; pipes and devices that are no CD drive are
// refused before anything reads them; a sheet named otherwise than its image reads the
// image its FILE line names.
TEST_F(CliGrabCDTest, AFailedReadIsNeverGrabbedAndOnlyDiscsAreRead)
{
    const std::string project = newProject();
    const std::string image = writeImage(folder.path());
    std::filesystem::create_directories(folder / "cut");
    std::filesystem::resize_file(folder / "image.bin", 1000000);
    std::filesystem::rename(folder / "image.bin", folder / "cut/image.bin");
    std::filesystem::rename(image, folder / "cut/image.cue");
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::vector<std::string> extra;
        int code;
        const char* said;
    } cases[] = {
        {{"--drive", folder / "cut/image.cue", "--tracks", "1,2,3"}, 5,
         "track 3 could not be read to the end; nothing was grabbed"},
        {{"--drive", fifo, "--tracks", "1"}, 2, "is a pipe, not a CD drive or a disc image"},
        {{"--drive", "/dev/null", "--tracks", "1"}, 2, "is a device that is not a CD drive"},
        {{"--drive", folder.path(), "--tracks", "1"}, 2, "is a folder, not a CD drive or a disc image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const FileState before = fileState(project);
        std::vector<std::string> arguments = {"grab-cd", project};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Grabbed"), std::string::npos) << run.out;
        EXPECT_TRUE(fileState(project) == before) << "the project file changed";
        EXPECT_TRUE(std::filesystem::is_empty(folder / "Disc/Audio")) << "a file of the run stayed";
    }

    // The whole image under a sheet of another name.
    const std::string whole = writeImage(folder.path());
    std::filesystem::rename(whole, folder / "Other Name.cue");
    const CliRun run = cli({"grab-cd", project, "--drive", folder / "Other Name.cue", "--tracks", "2"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Opened here, which also starts what reads the files.
    ProjectInSession opened(folder.path(), project);
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    EXPECT_EQ(int64_t(leftChannel(folder / "Disc/Audio/Track 02.wav").size()), 225 * 588);
}

} // namespace
} // namespace lumetra::test
