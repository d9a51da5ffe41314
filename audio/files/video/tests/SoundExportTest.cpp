/*
 * Exports a movie's sound track into an AIFF file and compares the result, sample for sample, with
 * what ffmpeg decodes from the same movie. A progress object records each position reported and
 * can raise the abort flag partway, which shows both the chunk size and what a cancelled export
 * leaves behind. The movies are made once for the whole suite and only read, while each target has
 * its own file name, so the tests don't disturb one another.
 */
#include "audio/files/video/tests/VideoTestSupport.h"

#include "audio/files/streams/AudioFile.h"
#include "persistence/files/ProgressForwarder.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace {

using namespace video_testing;
using movie::testing::capture;
using movie::testing::quoted;

// Counts the chunks by the positions reported; cancels after `cancelAfter` of them.
class ChunkCounter : public ProgressForwarder {
public:
    void setAbortFlag(uint8_t* flag) override
    {
        // The flag belongs to whoever runs the export; the pointer is kept so that setPosition can
        // raise it later.
        flag_ = flag;
        ProgressForwarder::setAbortFlag(flag);
    }
    void setPosition(int32_t value) override
    {
        // A report of 0 marks no finished chunk and is left out of the count.
        if (value > 0) {
            positions.push_back(value);
            // With cancelAfter at 0 nothing is cancelled; the flag may also be null if none was
            // ever handed over.
            if (cancelAfter > 0 && int(positions.size()) >= cancelAfter && flag_)
                *flag_ = 1;
        }
        ProgressForwarder::setPosition(value);
    }
    std::vector<int32_t> positions;
    int cancelAfter = 0;
    int32_t maximum() const { return maximum_; }
    void setMaximum(int32_t value) override
    {
        maximum_ = value;
        ProgressForwarder::setMaximum(value);
    }

private:
    uint8_t* flag_ = nullptr;
    int32_t maximum_ = 0;
};

class SoundExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = movie::testing::movieFolder("audio-video-sound");
        // The channels differ in pitch and loudness (440 Hz at 0.5, 660 Hz at 0.25), so swapped or
        // mixed channels would show in the comparison.
        const std::string stereo = "-f lavfi -i testsrc2=size=64x48:rate=25:duration=10 -f lavfi -i "
                                   "'aevalsrc=0.5*sin(440*2*PI*t)|0.25*sin(660*2*PI*t):s=44100:d=10' ";
        pcm = movie::testing::makeMovie(folder, "pcm.mov", stereo + "-c:v mjpeg -c:a pcm_s16le");
        aac = movie::testing::makeMovie(folder, "aac.mov", stereo + "-c:v mjpeg -c:a aac");
    }
    void SetUp() override
    {
        startVideo();
        QuickTimeFileHandler::setPresentForTesting(true);
    }
    static AudioFile* aiffTarget(const char* name)
    {
        FNPath* path = pathOf((folder / name).string());
        auto* target = new AudioFile(path);
        path->release();
        target->setSampleRate(44100.0);
        target->setBitsPerSample(16);
        target->setNumChannels(1); // the export sets the track's channels
        return target;
    }
    static std::string samplesOf(const std::string& path, const char* map)
    {
        // Raw 16-bit big-endian samples come back without any header, so the byte count gives the
        // length directly: a stereo frame takes 4 bytes.
        return capture("ffmpeg -v error -nostdin -i " + quoted(path) + " -map " + map + " -f s16be -");
    }

    static inline std::filesystem::path folder;
    static inline std::string pcm;
    static inline std::string aac;
};

TEST_F(SoundExportTest, TenSecondsOfStereoGoOutInTenChunksSampleForSample)
{
    ASSERT_FALSE(pcm.empty());
    VideoFile* file = videoFileOf(pcm);
    AudioFile* target = aiffTarget("pcm.aif");
    ChunkCounter progress;
    ASSERT_TRUE(file->getHandler()->exportSoundTrack(0, target, &progress));
    // Ten seconds at 44100 frames a second.
    EXPECT_EQ(progress.maximum(), 441000);
    // Uncompressed sound goes out one second at a time, and the positions are running totals in
    // sample frames, not chunk sizes.
    const std::vector<int32_t> chunks{44100, 88200, 132300, 176400, 220500, 264600, 308700, 352800, 396900, 441000};
    EXPECT_EQ(progress.positions, chunks);
    EXPECT_EQ(target->getNumChannels(), 2);
    // The handler opened the movie for the export and must have closed it again.
    EXPECT_EQ(file->getOpenCount(), 0);
    const std::string expected = samplesOf(pcm, "0:a");
    ASSERT_EQ(expected.size(), size_t(441000) * 4);
    EXPECT_TRUE(samplesOf((folder / "pcm.aif").string(), "0:a") == expected) << "sample-equal";
    target->release();
    file->release();
}

TEST_F(SoundExportTest, CompressedSoundIsDecodedAsTheReferenceDecoderDoes)
{
    ASSERT_FALSE(aac.empty());
    VideoFile* file = videoFileOf(aac);
    AudioFile* target = aiffTarget("aac.aif");
    ChunkCounter progress;
    ASSERT_TRUE(file->getHandler()->exportSoundTrack(0, target, &progress));
    ASSERT_FALSE(progress.positions.empty());
    // Whole packets of 1024 frames: 43 of them make the chunk.
    EXPECT_EQ(progress.positions.front(), 44032);
    const std::string expected = samplesOf(aac, "0:a");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(samplesOf((folder / "aac.aif").string(), "0:a") == expected) << "sample-equal";
    target->release();
    file->release();
}

TEST_F(SoundExportTest, ACancelledExportFailsAndKeepsWhatWasWritten)
{
    ASSERT_FALSE(pcm.empty());
    VideoFile* file = videoFileOf(pcm);
    AudioFile* target = aiffTarget("cancelled.aif");
    ChunkCounter progress;
    // The flag goes up during the second report, when 88200 frames are already written. The export
    // stops before a third chunk and returns false, but the file keeps those two seconds.
    progress.cancelAfter = 2;
    EXPECT_FALSE(file->getHandler()->exportSoundTrack(0, target, &progress));
    EXPECT_EQ(progress.positions, (std::vector<int32_t>{44100, 88200}));
    EXPECT_EQ(samplesOf((folder / "cancelled.aif").string(), "0:a").size(), size_t(88200) * 4);
    target->release();
    file->release();
}

TEST_F(SoundExportTest, NoSuchSoundTrackExportsNothing)
{
    ASSERT_FALSE(pcm.empty());
    VideoFile* file = videoFileOf(pcm);
    AudioFile* target = aiffTarget("none.aif");
    // The index counts from 0, so 1 is the first value past the end of a movie with one sound
    // track.
    EXPECT_FALSE(file->getHandler()->exportSoundTrack(1, target, nullptr)) << "one sound track only";
    EXPECT_FALSE(file->getHandler()->exportSoundTrack(-1, target, nullptr));
    // The track exists here, so it is the null target alone that makes the export fail.
    EXPECT_FALSE(file->getHandler()->exportSoundTrack(0, nullptr, nullptr));
    EXPECT_EQ(file->getOpenCount(), 0);
    target->release();
    ASSERT_FALSE(h264Movie().empty());
    VideoFile* silent = videoFileOf(h264Movie());
    AudioFile* other = aiffTarget("silent.aif");
    // This movie has pictures only, so even index 0 is out of range.
    EXPECT_FALSE(silent->getHandler()->exportSoundTrack(0, other, nullptr));
    other->release();
    silent->release();
    file->release();
}

} // namespace
} // namespace lumetra
