#pragma once
// The start-up the video tests need and the ffmpeg-made movies they read.

#include "audio/files/video/QuickTimeFileHandler.h"
#include "audio/files/video/VideoFile.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "platform/movie/tests/MovieFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::video_testing {

inline void startVideo()
{
    static const bool started = FInitializer::runAll();
    (void)started;
}

// Made once per test program: 2 s at 25 fps, H.264 with a sync frame every 12 frames.
inline const std::string& h264Movie()
{
    static const std::string path = movie::testing::makeMovie(
        movie::testing::movieFolder("audio-video"), "h264.mov",
        "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -c:v libx264 -g 12 -sc_threshold 0 -bf 2 "
        "-pix_fmt yuv420p");
    return path;
}

// 1 s at 29.97 fps, every frame a sync frame.
inline const std::string& mjpegMovie()
{
    static const std::string path = movie::testing::makeMovie(
        movie::testing::movieFolder("audio-video"), "mjpeg.avi",
        "-f lavfi -i testsrc2=size=160x120:rate=30000/1001:duration=1 -c:v mjpeg -q:v 2");
    return path;
}

// A path object (one reference for the caller).
inline FNPath* pathOf(const std::string& native) { return new FNPath(native.c_str(), kPathFile); }

// A video file on the path (one reference for the caller).
inline VideoFile* videoFileOf(const std::string& native)
{
    FNPath* path = pathOf(native);
    auto* file = new VideoFile(path);
    path->release();
    return file;
}

} // namespace lumetra::video_testing
