#include "platform/movie/Movie.h"
#include "platform/movie/tests/MovieFixtures.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/version.h>
#include <libavutil/cpu.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace lumetra::movie {
namespace {

using namespace lumetra::movie::testing;

struct Fixture {
    const char* file;
    const char* arguments;
    int32_t width;
    int32_t height;
    double rate;
    int32_t sound; // sound tracks
};

// 25 and 29.97 frames a second; H.264 with a sync frame every 12 frames and reordered
// frames, MJPEG (every frame a sync frame), MPEG-2 in a program stream, DV, and one movie
// with stereo AAC sound.
const Fixture kFixtures[] = {
    {"h264.mov", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -c:v libx264 -g 12 -sc_threshold 0 -bf 2 -pix_fmt yuv420p", 160, 120, 25.0, 0},
    {"mjpeg.avi", "-f lavfi -i testsrc2=size=160x120:rate=30000/1001:duration=1 -c:v mjpeg -q:v 2", 160, 120, 29.97, 0},
    {"mpeg2.mpg", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -c:v mpeg2video -g 12 -q:v 2", 160, 120, 25.0, 0},
    {"pal.dv", "-f lavfi -i testsrc2=size=720x576:rate=25:duration=1 -c:v dvvideo -pix_fmt yuv420p", 720, 576, 25.0, 0},
    {"sound.mov",
     "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
     "-ac 2 -c:v libx264 -g 12 -sc_threshold 0 -pix_fmt yuv420p -c:a aac -shortest",
     160, 120, 25.0, 1},
};

class MovieTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = movieFolder("platform-movie");
        for (const Fixture& fixture : kFixtures)
            paths.push_back(makeMovie(folder, fixture.file, fixture.arguments));
    }
    static std::unique_ptr<Movie> openOrFail(const std::string& path)
    {
        std::string error;
        auto movie = Movie::open(path, error);
        EXPECT_TRUE(movie) << path << ": " << error;
        return movie;
    }

    static inline std::filesystem::path folder;
    static inline std::vector<std::string> paths;
};

// A machine without the media libraries: opening a movie says which are missing and crashes
// nothing. In a fresh process, since this one has loaded them by now.
TEST(MovieLibrariesDeathTest, AMachineWithoutThemIsToldSoWhenAMovieIsOpened)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool named = setLibraryNamesForTesting(
                {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "lumetra-no-codec.so.1",
                 "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "lumetra-no-scale.so.1"});
            std::string error;
            const bool opened = Movie::open("/nonexistent/movie.mov", error) != nullptr;
            std::string again;
            const bool usable = startMovies(&again);
            std::fprintf(stderr, "named %d opened %d usable %d same %d [%s]\n", named, opened, usable,
                         again == error, error.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "named 1 opened 0 usable 0 same 1 \\[the media libraries are not installed \\(lumetra-no-codec.so.1, "
        "lumetra-no-scale.so.1 not found\\)\\]");
    // Here they are loaded: the names no longer change.
    ASSERT_TRUE(startMovies());
    EXPECT_FALSE(setLibraryNamesForTesting({"a", "b", "c", "d"}));
    std::string error;
    EXPECT_TRUE(startMovies(&error));
    EXPECT_EQ(error, "");
}

TEST_F(MovieTest, CountRateSizeAndSyncFramesAgreeWithTheProbe)
{
    ASSERT_TRUE(startMovies());
    for (size_t i = 0; i < std::size(kFixtures); ++i) {
        const Fixture& fixture = kFixtures[i];
        SCOPED_TRACE(fixture.file);
        ASSERT_FALSE(paths[i].empty()) << "ffmpeg could not make the movie";
        auto movie = openOrFail(paths[i]);
        ASSERT_TRUE(movie);
        ASSERT_EQ(movie->videoTrackCount(), 1);
        EXPECT_EQ(movie->soundTrackCount(), fixture.sound);
        const VideoTrackInfo* track = movie->videoTrack(0);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->width, fixture.width);
        EXPECT_EQ(track->height, fixture.height);
        ASSERT_GT(track->frameDuration, 0);
        EXPECT_NEAR(float(track->timeScale) / float(track->frameDuration), fixture.rate, 0.005);

        const std::vector<std::string> frames = probeFrames(paths[i]);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(movie->frameCount(0), int64_t(frames.size()));
        for (size_t n = 0; n < frames.size(); ++n) {
            const bool key = frames[n].rfind("1,", 0) == 0;
            EXPECT_EQ(movie->isKeyFrame(0, int64_t(n)), key) << "frame " << n;
        }
    }
}

TEST_F(MovieTest, KeyFrameIsTheSyncFrameAtOrBefore)
{
    ASSERT_FALSE(paths[0].empty());
    auto movie = openOrFail(paths[0]); // sync frames 0, 12, 24, 36, 48
    ASSERT_TRUE(movie);
    const struct {
        int64_t frame, key;
    } cases[] = {{-1, 0}, {0, 0}, {11, 0}, {12, 12}, {13, 12}, {49, 48}, {50, 48}, {1000, 48}};
    for (const auto& c : cases)
        EXPECT_EQ(movie->keyFrame(0, c.frame), c.key) << "frame " << c.frame;
    EXPECT_TRUE(movie->isKeyFrame(0, 0));
    EXPECT_FALSE(movie->isKeyFrame(0, 50)) << "past the last frame";
    EXPECT_FALSE(movie->isKeyFrame(1, 0)) << "no second video track";
}

TEST_F(MovieTest, DecodedFramesMatchTheReferenceDecoder)
{
    for (size_t i = 0; i < std::size(kFixtures); ++i) {
        SCOPED_TRACE(kFixtures[i].file);
        ASSERT_FALSE(paths[i].empty());
        auto movie = openOrFail(paths[i]);
        ASSERT_TRUE(movie);
        const VideoTrackInfo* track = movie->videoTrack(0);
        const int64_t last = movie->frameCount(0) - 1;
        // Around the sync frame at 12 and the last frame; backwards too, so that each frame
        // is decoded from its own sync frame and not from where the last decode stopped.
        for (int64_t frame : {last, int64_t(13), int64_t(12), int64_t(11), int64_t(0)}) {
            if (frame > last)
                continue;
            Picture picture;
            std::string error;
            ASSERT_TRUE(movie->decodeFrame(0, frame, track->width, track->height, picture, error))
                << "frame " << frame << ": " << error;
            EXPECT_EQ(picture.width, track->width);
            EXPECT_EQ(picture.height, track->height);
            const std::vector<uint8_t> reference = referenceFrame(paths[i], frame);
            EXPECT_GE(psnr(picture.rgba, reference), 35.0) << "frame " << frame;
        }
    }
}

// A thumbnail is the same on every processor: the decoders and the scaler take their exact
// paths, so the pictures decoded with the library's vector code turned off, with only the
// oldest vector set, and with everything this processor has are equal to the byte, at the
// movie's size and scaled down (odd sizes, so both of the scaler's filters act).
TEST_F(MovieTest, PicturesAreTheSameWhateverVectorCodeTheProcessorOffers)
{
    const int detected = av_get_cpu_flags();
    const int sse2 = detected & (AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2);
    struct Features {
        const char* name;
        int flags;
    };
    const Features kFeatures[] = {{"no vector code", 0}, {"SSE2 at most", sse2}, {"every feature", -1}};
    for (size_t i = 0; i < std::size(kFixtures); ++i) {
        SCOPED_TRACE(kFixtures[i].file);
        ASSERT_FALSE(paths[i].empty());
        auto movie = openOrFail(paths[i]);
        ASSERT_TRUE(movie);
        const VideoTrackInfo* track = movie->videoTrack(0);
        const int32_t sizes[][2] = {{track->width, track->height}, {track->width / 3 + 1, track->height / 3 + 1}};
        for (const auto& size : sizes) {
            for (int64_t frame : {int64_t(0), movie->frameCount(0) - 1}) {
                std::vector<uint8_t> first;
                for (const Features& features : kFeatures) {
                    SCOPED_TRACE(features.name);
                    av_force_cpu_flags(features.flags);
                    Picture picture;
                    std::string error;
                    ASSERT_TRUE(movie->decodeFrame(0, frame, size[0], size[1], picture, error))
                        << "frame " << frame << ": " << error;
                    if (first.empty())
                        first = picture.rgba;
                    else
                        EXPECT_TRUE(picture.rgba == first)
                            << "frame " << frame << " at " << size[0] << " x " << size[1] << " differs";
                }
            }
        }
    }
    av_force_cpu_flags(-1);
}

// The program tests' goldens show frames of a movie the encoder makes at test time: it is the
// same whether or not the encoder uses the processor's vector code.
TEST_F(MovieTest, TheTestMoviesEncoderGivesTheSamePicturesWithoutVectorCode)
{
    const std::string common = "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -g 12 -pix_fmt yuv420p " +
                               std::string(kProcessorIndependentH264);
    const std::string plain = makeMovie(folder, "encoded-plain.mov", common + ":asm=0");
    const std::string vector = makeMovie(folder, "encoded-vector.mov", common);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(vector.empty());
    auto a = openOrFail(plain);
    auto b = openOrFail(vector);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->frameCount(0), b->frameCount(0));
    for (int64_t frame = 0; frame < a->frameCount(0); ++frame) {
        Picture pa, pb;
        std::string error;
        ASSERT_TRUE(a->decodeFrame(0, frame, 160, 120, pa, error)) << error;
        ASSERT_TRUE(b->decodeFrame(0, frame, 160, 120, pb, error)) << error;
        EXPECT_TRUE(pa.rgba == pb.rgba) << "frame " << frame;
    }
}

// Two threads decoding one movie (the frame cache's worker and the video player on the main
// thread do) each get their own frames, the same as decoded one after the other.
TEST_F(MovieTest, TwoThreadsDecodingOneMovieEachGetTheirFrames)
{
    ASSERT_FALSE(paths[0].empty());
    auto movie = openOrFail(paths[0]);
    ASSERT_TRUE(movie);
    const VideoTrackInfo* track = movie->videoTrack(0);
    const int64_t count = movie->frameCount(0);
    auto decodeAll = [&](int64_t from, int64_t step, std::vector<std::vector<uint8_t>>& out) {
        for (int64_t frame = from; frame >= 0 && frame < count; frame += step) {
            Picture picture;
            std::string error;
            if (!movie->decodeFrame(0, frame, track->width, track->height, picture, error))
                return false;
            out.push_back(std::move(picture.rgba));
        }
        return true;
    };
    std::vector<std::vector<uint8_t>> forward, backward, forwardAlone, backwardAlone;
    ASSERT_TRUE(decodeAll(0, 1, forwardAlone));
    ASSERT_TRUE(decodeAll(count - 1, -1, backwardAlone));
    bool backwardOk = false;
    std::thread other([&] { backwardOk = decodeAll(count - 1, -1, backward); });
    const bool forwardOk = decodeAll(0, 1, forward);
    other.join();
    EXPECT_TRUE(forwardOk);
    EXPECT_TRUE(backwardOk);
    EXPECT_TRUE(forward == forwardAlone) << "the forward thread's frames";
    EXPECT_TRUE(backward == backwardAlone) << "the backward thread's frames";
}

TEST_F(MovieTest, DecodeRefusesFramesAndSizesOutOfRange)
{
    ASSERT_FALSE(paths[0].empty());
    auto movie = openOrFail(paths[0]);
    ASSERT_TRUE(movie);
    const int64_t count = movie->frameCount(0);
    ASSERT_EQ(count, 50);
    const struct {
        int32_t track;
        int64_t frame;
        int32_t width, height;
        bool ok;
    } cases[] = {
        {0, -1, 16, 16, false},       {0, 0, 16, 16, true},           {0, count - 1, 16, 16, true},
        {0, count, 16, 16, false},    {1, 0, 16, 16, false},          {-1, 0, 16, 16, false},
        {0, 0, 0, 16, false},         {0, 0, 1, 1, true},             {0, 0, 16, 0, false},
        {0, 0, kMaxSide, 1, true},    {0, 0, kMaxSide + 1, 1, false}, {0, 0, 1, kMaxSide + 1, false},
        {0, 0, kMaxSide - 1, 1, true},
    };
    for (const auto& c : cases) {
        Picture picture;
        std::string error;
        const bool ok = movie->decodeFrame(c.track, c.frame, c.width, c.height, picture, error);
        EXPECT_EQ(ok, c.ok) << "track " << c.track << " frame " << c.frame << " " << c.width << " x " << c.height;
        if (ok) {
            EXPECT_EQ(picture.rgba.size(), size_t(c.width) * size_t(c.height) * 4);
        } else {
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(picture.rgba.empty());
        }
    }
}

TEST_F(MovieTest, PictureSidesFromTheFileAreChecked)
{
    const struct {
        int32_t width;
        bool ok;
    } cases[] = {{kMaxSide - 1, true}, {kMaxSide, true}, {kMaxSide + 1, false}};
    for (const auto& c : cases) {
        const std::string file = "wide-" + std::to_string(c.width) + ".mov";
        const std::string path = makeMovie(folder, file,
                                           "-f lavfi -i nullsrc=size=" + std::to_string(c.width) +
                                               "x2:rate=25:duration=0.04 -c:v rawvideo -pix_fmt gray");
        ASSERT_FALSE(path.empty()) << file;
        std::string error;
        auto movie = Movie::open(path, error);
        EXPECT_EQ(bool(movie), c.ok) << file << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find("16384"), std::string::npos) << error;
        }
    }
}

TEST_F(MovieTest, DamagedAndForeignFilesGiveAReasonNotACrash)
{
    ASSERT_FALSE(paths[0].empty());
    const auto write = [](const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    std::ifstream in(paths[0], std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string scrambled = whole;
    for (size_t i = scrambled.size() / 3; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    const std::string cases[] = {
        write("empty.mov", ""),
        write("text.mov", "this is not a movie at all\n"),
        write("head.mov", whole.substr(0, 64)),
        (folder / "missing.mov").string(),
    };
    for (const std::string& path : cases) {
        std::string error;
        EXPECT_FALSE(Movie::open(path, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    // A movie cut short or scrambled may still open; every frame then decodes or fails
    // with a reason.
    for (const std::string& path : {write("half.mov", whole.substr(0, whole.size() / 2)),
                                    write("scrambled.mov", scrambled)}) {
        std::string error;
        auto movie = Movie::open(path, error);
        if (!movie) {
            EXPECT_FALSE(error.empty()) << path;
            continue;
        }
        for (int64_t frame = 0; frame < movie->frameCount(0); ++frame) {
            Picture picture;
            std::string why;
            if (!movie->decodeFrame(0, frame, 32, 24, picture, why)) {
                EXPECT_FALSE(why.empty()) << path << " frame " << frame;
            }
        }
    }
}

// A transport stream that goes on with streams its tables never announced: they appear
// while the packets are indexed, after the streams were counted at open, and are passed
// over; the pictures of the stream known at open are all counted.
TEST_F(MovieTest, StreamsThatAppearWhileIndexingArePassedOver)
{
    const std::string first = makeMovie(folder, "first.ts",
                                        "-f lavfi -i testsrc2=size=64x48:rate=25:duration=2 -c:v mpeg2video -q:v 20 "
                                        "-f mpegts");
    const std::string second = makeMovie(folder, "second.ts",
                                         "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.4 -f lavfi "
                                         "-i sine=duration=0.4 -c:v mpeg2video -q:v 2 -c:a mp2 "
                                         "-mpegts_start_pid 0x200 -f mpegts");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The second part without its tables (programme association 0, service 0x11, programme
    // map 0x1000): its streams are found only when their packets come.
    std::string joined = bytesOf(first);
    const std::string rest = bytesOf(second);
    for (size_t at = 0; at + 188 <= rest.size(); at += 188) {
        const int pid = ((uint8_t(rest[at + 1]) & 0x1f) << 8) | uint8_t(rest[at + 2]);
        if (pid != 0 && pid != 0x11 && pid != 0x1000)
            joined += rest.substr(at, 188);
    }
    const std::string path = (folder / "late.mpg").string();
    std::ofstream(path, std::ios::binary) << joined;
    auto movie = openOrFail(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->videoTrackCount(), 1);
    EXPECT_EQ(movie->soundTrackCount(), 0);
    EXPECT_EQ(movie->frameCount(0), 50);

    // Copied with a new sound, the late streams are passed over too.
    const std::string copy = (folder / "late-with-sound.mov").string();
    std::string error;
    const auto silence = [](void*, int16_t* buffer, int64_t frames) -> int64_t {
        static int64_t left = 8000;
        const int64_t n = std::min(frames, left);
        std::fill(buffer, buffer + n, int16_t(0));
        left -= n;
        return n;
    };
    ASSERT_TRUE(movie->writeWithSound(copy, -1, 1, 8000, 8000, silence, nullptr, nullptr, error)) << error;
    auto written = openOrFail(copy);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->frameCount(0), 50);
    EXPECT_EQ(written->soundTrackCount(), 1);
}

// A movie cut short (its index at the front, part of its pictures gone): it counts the
// frames whose pictures decode, and each of them does.
TEST_F(MovieTest, AMovieCutShortCountsTheFramesThatDecode)
{
    const std::string whole = makeMovie(folder, "front-index.mov",
                                        "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -c:v libx264 -g 12 "
                                        "-pix_fmt yuv420p -movflags +faststart");
    ASSERT_FALSE(whole.empty());
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = (folder / "cut.mov").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
    auto movie = openOrFail(cut);
    ASSERT_TRUE(movie);
    const int64_t count = movie->frameCount(0);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 50);
    for (int64_t frame = 0; frame < count; ++frame) {
        Picture picture;
        std::string why;
        EXPECT_TRUE(movie->decodeFrame(0, frame, 160, 120, picture, why)) << "frame " << frame << ": " << why;
    }
}

TEST_F(MovieTest, AMovieWithoutVideoSamplesHasNoFrames)
{
    const std::string path = makeMovie(folder, "silent.mov",
                                       "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a aac");
    ASSERT_FALSE(path.empty());
    auto movie = openOrFail(path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->videoTrackCount(), 0);
    EXPECT_EQ(movie->soundTrackCount(), 1);
    EXPECT_EQ(movie->frameCount(0), 0);
}

TEST_F(MovieTest, OnlyLocalFilesAndPlainContainersAreRead)
{
    // A playlist naming a real movie: the reader must not follow it.
    ASSERT_FALSE(paths[0].empty());
    const std::string list = (folder / "list.mov").string();
    std::ofstream(list) << "ffconcat version 1.0\nfile '" << paths[0] << "'\n";
    const std::string m3u = (folder / "list.m3u8.mov").string();
    std::ofstream(m3u) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" << paths[0] << "\n#EXT-X-ENDLIST\n";
    for (const std::string& path : {list, m3u}) {
        std::string error;
        EXPECT_FALSE(Movie::open(path, error)) << path;
    }
    std::string error;
    EXPECT_FALSE(Movie::open("http://127.0.0.1:9/movie.mov", error));
}

} // namespace
} // namespace lumetra::movie
