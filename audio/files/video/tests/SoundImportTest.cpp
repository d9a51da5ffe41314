/*
 * Imports an audio file as a movie's sound track and checks that the pictures, the file's
 * permissions and the samples survive. Each test works on a fresh copy of the shared movie,
 * because a successful import changes the file on disk. Refused and cancelled imports must leave
 * the movie byte for byte as it was, with no partial file beside it. Alerts go to a scripted
 * backend that records them for the test to inspect.
 */
#include "audio/files/video/tests/VideoTestSupport.h"

#include "audio/files/streams/AudioFile.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumetra {
namespace {

using namespace video_testing;
using movie::testing::capture;

std::string bytesOf(const std::string& path)
{
    // Binary mode and stream iterators keep each byte, line ends and blanks included, so two
    // results can be compared as whole files.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SoundImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startVideo();
        QuickTimeFileHandler::setPresentForTesting(true);
        // The backend is a member of the fixture, so TearDown must unset it before the fixture is
        // destroyed, or the global pointer would dangle.
        dialogs::setAlertBackend(&alerts);
        folder = movie::testing::movieFolder("audio-video-import");
        ASSERT_FALSE(h264Movie().empty());
        moviePath = (folder / "movie.mov").string();
        // Overwriting matters: the previous test may have left a movie with imported sound under
        // this name.
        std::filesystem::copy_file(h264Movie(), moviePath, std::filesystem::copy_options::overwrite_existing);
        const std::string tone = "-f lavfi -i 'aevalsrc=0.5*sin(440*2*PI*t)|0.25*sin(660*2*PI*t):s=44100:d=2' ";
        // The same tone is written to both files, so the wave file is refused for its type and not
        // for its sound.
        aiff = movie::testing::makeMovie(folder, "tone.aif", tone + "-c:a pcm_s16be");
        wave = movie::testing::makeMovie(folder, "tone.wav", tone + "-c:a pcm_s16le");
        ASSERT_FALSE(aiff.empty());
        ASSERT_FALSE(wave.empty());
    }
    void TearDown() override { dialogs::setAlertBackend(nullptr); }
    static AudioFile* audioOf(const std::string& native)
    {
        FNPath* path = pathOf(native);
        auto* file = new AudioFile(path);
        path->release();
        return file;
    }

    dialogs::ScriptedAlerts alerts;
    std::filesystem::path folder;
    std::string moviePath;
    std::string aiff;
    std::string wave;
};

TEST_F(SoundImportTest, AnAiffBecomesTheMoviesSoundAndThePicturesStay)
{
    // A known mode is set beforehand, so an import that wrote a new file without carrying the mode
    // over would be noticed.
    std::filesystem::permissions(moviePath, std::filesystem::perms(0640));
    VideoFile* file = videoFileOf(moviePath);
    AudioFile* source = audioOf(aiff);
    ASSERT_TRUE(file->getHandler()->importSoundTrack(0, source, nullptr))
        << static_cast<QuickTimeFileHandler*>(file->getHandler())->getLastError();
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(file->getOpenCount(), 0);
    EXPECT_EQ(std::filesystem::status(moviePath).permissions(), std::filesystem::perms(0640)) << "kept";
    // ffprobe prints one line per stream, such as "pcm_s16be,audio,44100,2", in which the searches
    // below look for the codec, kind, rate and channels.
    const std::string streams =
        capture("ffprobe -v error -show_entries stream=codec_type,codec_name,channels,sample_rate -of csv=p=0 " +
                movie::testing::quoted(moviePath));
    EXPECT_NE(streams.find("h264,video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("pcm_s16be,audio,44100,2"), std::string::npos) << streams;
    EXPECT_EQ(movie::testing::probeFrames(moviePath).size(), 50u) << "every picture is kept";
    const std::string imported = capture("ffmpeg -v error -nostdin -i " + movie::testing::quoted(moviePath) + " -map 0:a -f s16be -");
    const std::string original = capture("ffmpeg -v error -nostdin -i " + movie::testing::quoted(aiff) + " -f s16be -");
    // Two seconds at 44100 make 88200 frames of 4 bytes; checking the reference first keeps two
    // empty outputs from passing as equal.
    ASSERT_EQ(original.size(), size_t(88200) * 4);
    EXPECT_TRUE(imported == original) << "sample-equal";
    // Nothing is left beside the movie.
    int siblings = 0;
    // Searching backwards from position 0 is a starts-with test: a name like "movie.mov.x" counts,
    // while "movie.mov" itself lacks the last dot and does not.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        siblings += entry.path().filename().string().rfind("movie.mov.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(siblings, 0);

    // A second import replaces the sound track rather than adding one.
    ASSERT_TRUE(file->getHandler()->importSoundTrack(0, source, nullptr));
    // The import has closed the movie again, so it must be opened before its tracks can be
    // counted.
    ASSERT_TRUE(file->open());
    EXPECT_EQ(file->getHandler()->getSoundTrackCount(), 1);
    file->close();
    source->release();
    file->release();
}

TEST_F(SoundImportTest, AWaveFileIsRefusedWithANoteAndChangesNothing)
{
    const std::string before = bytesOf(moviePath);
    VideoFile* file = videoFileOf(moviePath);
    AudioFile* source = audioOf(wave);
    EXPECT_FALSE(file->getHandler()->importSoundTrack(0, source, nullptr));
    // Exactly one note is expected; the assertion also protects the access to record 0 below.
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    EXPECT_EQ(alerts.records()[0].request.message, "You can only import AIFF audiofiles into a Quicktime movie.");
    EXPECT_TRUE(bytesOf(moviePath) == before);
    source->release();
    file->release();
}

// Cancels at the first report.
class Canceller : public ProgressForwarder {
public:
    void setAbortFlag(uint8_t* flag) override
    {
        flag_ = flag;
        ProgressForwarder::setAbortFlag(flag);
    }
    void setPosition(int32_t value) override
    {
        // The first position above 0 raises the flag, so the import is stopped while it is under
        // way and not before it starts.
        if (value > 0 && flag_)
            *flag_ = 1;
        ProgressForwarder::setPosition(value);
    }

private:
    uint8_t* flag_ = nullptr;
};

TEST_F(SoundImportTest, ACancelledImportLeavesTheMovieAsItWas)
{
    const std::string before = bytesOf(moviePath);
    VideoFile* file = videoFileOf(moviePath);
    AudioFile* source = audioOf(aiff);
    Canceller progress;
    EXPECT_FALSE(file->getHandler()->importSoundTrack(0, source, &progress));
    // The movie has to keep its old bytes even though sound had already been processed when the
    // flag went up.
    EXPECT_TRUE(bytesOf(moviePath) == before);
    int siblings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        siblings += entry.path().filename().string().rfind("movie.mov.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(siblings, 0) << "the unfinished movie is removed";
    source->release();
    file->release();
}

} // namespace
} // namespace lumetra
