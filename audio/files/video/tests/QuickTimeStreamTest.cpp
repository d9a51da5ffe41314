/*
 * Checks a video stream against a movie of 50 frames, 160 by 120 at 25 frames a second: its
 * timing, pictures, key frames and formats. The fixture opens the file and makes stream 0 before
 * each of its tests, and afterwards releases the stream before closing the file, since the stream
 * holds an open of its own. Pictures are compared with a reference decoder's by signal-to-noise
 * ratio, not byte for byte. The last test stands outside the fixture because it needs a movie with
 * sound alone.
 */
#include "audio/files/video/tests/VideoTestSupport.h"

#include "platform/raster/PixelMap.h"
#include "ui/draw/UBitmap.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using namespace video_testing;

// The bitmap's pixels in the decoder's byte order (RGBA), for comparing with ffmpeg's.
std::vector<uint8_t> rgbaOf(UBitmap* bitmap)
{
    std::vector<uint8_t> out;
    raster::PixelMap* pixels = bitmap->getPixels();
    for (int y = 0; y < bitmap->getHeight(); ++y) {
        const uint8_t* row = pixels->row(y);
        for (int x = 0; x < bitmap->getWidth(); ++x, row += 4) {
            // The bitmap keeps alpha in byte 0, so that byte moves to the end: A R G B becomes R G
            // B A.
            out.insert(out.end(), {row[1], row[2], row[3], row[0]});
        }
    }
    return out;
}

class QuickTimeStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startVideo();
        QuickTimeFileHandler::setPresentForTesting(true);
        ASSERT_FALSE(h264Movie().empty());
        file = videoFileOf(h264Movie());
        ASSERT_TRUE(file->open());
        stream = file->createStream(0);
        ASSERT_NE(stream, nullptr);
    }
    void TearDown() override
    {
        // A failed assertion in SetUp ends it early but TearDown still runs, so either pointer may
        // be null here.
        if (stream)
            stream->release();
        if (file) {
            file->close();
            file->release();
        }
    }

    VideoFile* file = nullptr;
    VideoStream* stream = nullptr;
};

TEST_F(QuickTimeStreamTest, MeasuresTheTrackInMovieTime)
{
    auto* quick = static_cast<QuickTimeVideoStream*>(stream);
    EXPECT_EQ(quick->getFrameCount(), 50);
    ASSERT_GT(quick->getFrameDuration(), 0);
    // Both durations are in the movie's time units, so their quotient is the number of frames.
    EXPECT_EQ(quick->getDuration() / quick->getFrameDuration(), 50);
    // The time scale is units per second: with a scale of 600, for instance, a frame of 24 units
    // means 25 frames a second.
    EXPECT_FLOAT_EQ(float(quick->getTimeScale()) / float(quick->getFrameDuration()), 25.0f);
    EXPECT_EQ(file->getOpenCount(), 2) << "the stream holds the file open";
    // An index without a track still yields a stream object, so the frame count, not the pointer,
    // tells whether there is anything to show.
    VideoStream* missing = file->createStream(5);
    EXPECT_EQ(missing->getIndex(), 5);
    EXPECT_EQ(static_cast<QuickTimeVideoStream*>(missing)->getFrameCount(), 0) << "no such track";
    missing->release();
}

TEST_F(QuickTimeStreamTest, FramesAroundASyncFrameMatchTheReferenceDecoder)
{
    // The frames are asked for backwards across the sync frame at 12: 13 depends on 12, while 11
    // depends on 0. A stream that could only decode onwards from its last position would fail
    // here.
    for (int32_t frame : {49, 13, 12, 11, 0}) {
        UBitmap* bitmap = stream->getFrameBitmap(frame, 160, 120);
        ASSERT_NE(bitmap, nullptr) << "frame " << frame << ": "
                                   << static_cast<QuickTimeVideoStream*>(stream)->getLastError();
        EXPECT_EQ(bitmap->getWidth(), 160);
        EXPECT_EQ(bitmap->getHeight(), 120);
        // The request has the movie's own size, so no scaling blurs the comparison.
        EXPECT_GE(movie::testing::psnr(rgbaOf(bitmap), movie::testing::referenceFrame(h264Movie(), frame)), 35.0)
            << "frame " << frame;
        bitmap->release();
    }
    // Two different frames are told apart: the comparison is not blind.
    UBitmap* a = stream->getFrameBitmap(0, 160, 120);
    ASSERT_NE(a, nullptr);
    EXPECT_LT(movie::testing::psnr(rgbaOf(a), movie::testing::referenceFrame(h264Movie(), 25)), 30.0);
    a->release();
}

TEST_F(QuickTimeStreamTest, FramesAndSizesOutOfRangeGiveNoPicture)
{
    // Valid frames run from 0 to 49 and both sides must be at least 1, so 1 by 1 still gives a
    // picture. A refusal must also leave an error text.
    const struct {
        int32_t frame, width, height;
        bool ok;
    } cases[] = {
        {-1, 64, 48, false}, {0, 64, 48, true},  {49, 64, 48, true}, {50, 64, 48, false},
        {0, 0, 48, false},   {0, 1, 1, true},    {0, 64, 0, false},  {0, 64, -1, false},
    };
    for (const auto& c : cases) {
        UBitmap* bitmap = stream->getFrameBitmap(c.frame, c.width, c.height);
        EXPECT_EQ(bitmap != nullptr, c.ok) << "frame " << c.frame << " " << c.width << " x " << c.height;
        if (bitmap) {
            EXPECT_EQ(bitmap->getWidth(), c.width);
            bitmap->release();
        } else {
            EXPECT_FALSE(static_cast<QuickTimeVideoStream*>(stream)->getLastError().empty());
        }
    }
}

TEST_F(QuickTimeStreamTest, KeyFramesAreTheSyncSamples)
{
    // A frame that is not a key frame answers with the nearest one before it: 11 goes back to 0,
    // 49 to 48; a key frame answers with itself.
    const struct {
        int32_t frame;
        bool key;
        int32_t keyFrame;
    } cases[] = {{0, true, 0}, {1, false, 0}, {11, false, 0}, {12, true, 12}, {13, false, 12}, {49, false, 48}};
    for (const auto& c : cases) {
        EXPECT_EQ(stream->isKeyFrame(c.frame), c.key) << c.frame;
        EXPECT_EQ(stream->getKeyFrame(c.frame), c.keyFrame) << c.frame;
    }
}

TEST_F(QuickTimeStreamTest, FormatsCompareTheirTracksDescription)
{
    VideoFormat* format = stream->createFormat();
    ASSERT_NE(format, nullptr);
    int32_t width = 0;
    int32_t height = 0;
    format->getSize(width, height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    // A second stream on the same track makes its own format object, so equality must come from
    // the description and not from the pointer.
    VideoStream* again = file->createStream(0);
    VideoFormat* same = again->createFormat();
    EXPECT_TRUE(format->isSameFormat(same));

    ASSERT_FALSE(mjpegMovie().empty());
    VideoFile* other = videoFileOf(mjpegMovie());
    ASSERT_TRUE(other->open());
    VideoStream* otherStream = other->createStream(0);
    VideoFormat* different = otherStream->createFormat();
    ASSERT_NE(different, nullptr);
    EXPECT_FALSE(format->isSameFormat(different)) << "another codec at the same size";
    EXPECT_FALSE(format->isSameFormat(nullptr));
    // Formats are deleted by whoever created them, while streams and files are released.
    delete different;
    otherStream->release();
    other->close();
    other->release();
    delete same;
    again->release();
    delete format;
}

TEST(QuickTimeMovieTest, AMovieWithoutVideoSamplesHasNoFrames)
{
    startVideo();
    QuickTimeFileHandler::setPresentForTesting(true);
    const std::string path = movie::testing::makeMovie(movie::testing::movieFolder("audio-video"), "silent.mov",
                                                       "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
    ASSERT_FALSE(path.empty());
    VideoFile* file = videoFileOf(path);
    EXPECT_EQ(file->getFrameCount(), 0);
    ASSERT_TRUE(file->open());
    EXPECT_EQ(file->getHandler()->getVideoTrackCount(), 0);
    EXPECT_EQ(file->getHandler()->getSoundTrackCount(), 1);
    auto* stream = static_cast<QuickTimeVideoStream*>(file->createStream(0));
    EXPECT_EQ(stream->getFrameCount(), 0);
    // Without frames the duration is 0, so code that divides by it must check first.
    EXPECT_EQ(stream->getFrameDuration(), 0);
    UBitmap* none = stream->getFrameBitmap(0, 16, 16);
    EXPECT_EQ(none, nullptr);
    stream->release();
    file->close();
    file->release();
}

} // namespace
} // namespace lumetra
