#pragma once
// What the video import's app test and its SDL2 twin share: the movie the file dialog
// answers (2 s of 160 x 120 pictures at 25 fps, made by ffmpeg) and the project window's
// picture after the import.
#include "project/app/tests/AppFixture.h"

#include "platform/raster/PixelMap.h"

#include <filesystem>
#include <string>

namespace lumetra::testing {

inline constexpr const char* kImportedMovieInfo = "25 fps   50 Frames   2.000 s   160 x 120";
inline constexpr const char* kVideoImportGolden = "video-imported-onto-a-new-video-track";

// The movie in `folder`; empty when ffmpeg failed.
inline std::string makeImportMovie(const std::filesystem::path& folder)
{
    const std::filesystem::path movie = folder / "Clouds.mov";
    const int status = runCommand("ffmpeg -v error -y -nostdin -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 "
                                  "-c:v libx264 -g 12 -pix_fmt yuv420p " + quoted(movie) + " >/dev/null 2>&1");
    return status == 0 ? movie.string() : std::string();
}

// The demo window below its info line (which follows the pointer): the rows, the ruler and
// the lanes, with the record line (it shows the disk's free space) painted over.
inline raster::PixelMap importedWindowShot(const raster::PixelMap& desktop)
{
    constexpr int kBelowInfoLine = 100;
    raster::PixelMap whole = croppedPicture(desktop, 0, 0, desktop.width(), desktop.height());
    maskRecordLine(whole);
    return croppedPicture(whole, 0, kBelowInfoLine, whole.width(), whole.height() - kBelowInfoLine);
}

} // namespace lumetra::testing
