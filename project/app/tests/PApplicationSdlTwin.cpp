// The program on SDL2: `lumetra PROJECT --screenshot FILE` under a display (xvfb-run in CI)
// exits 0 and writes, read back from the host window, the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"

#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

bool hasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The demo project in the program on SDL2, with the bundle's skin, as its screenshot shows
// it; none (and a failure) when it could not be taken.
std::optional<raster::PixelMap> sdlScreenshotOfTheDemo(const AppFolders& folders)
{
    if (!installProgramSkin(folders)) {
        ADD_FAILURE() << "the build made no skin archive";
        return std::nullopt;
    }
    const std::string project = makeDemoProject(folders.root() / "demo");
    if (project.empty()) {
        ADD_FAILURE() << "the demo project was not made";
        return std::nullopt;
    }
    const std::filesystem::path shot = folders.root() / "sdl.png";
    const std::string command = "LUMETRA_UI_BACKEND=sdl LUMETRA_TEST_FONT=1 ASAN_OPTIONS=detect_leaks=0 '" +
                                std::string(LUMETRA_PROGRAM) + "' '" + project + "' --screenshot '" + shot.string() +
                                "' >/dev/null 2>&1";
    if (runCommand(command) != 0) {
        ADD_FAILURE() << "the program did not end with 0";
        return std::nullopt;
    }
    std::optional<raster::PixelMap> image = raster::readPngFile(shot.string());
    if (!image)
        ADD_FAILURE() << "no screenshot was written";
    return image;
}

#define LUMETRA_SKIP_WITHOUT_DISPLAY()                                                                   \
    if (!hasDisplay()) {                                                                                 \
        if (smokeRequired())                                                                             \
            FAIL() << "the program's SDL2 run must be checked here, but there is no display";            \
        GTEST_SKIP() << "no display for SDL2: run under xvfb-run; CI requires this test";                \
    }

TEST(PApplicationSdlTwin, TheProgramsHostWindowShowsTheDemoProjectAsTheGolden)
{
    LUMETRA_SKIP_WITHOUT_DISPLAY();
    AppFolders folders;
    std::optional<raster::PixelMap> image = sdlScreenshotOfTheDemo(folders);
    ASSERT_TRUE(image.has_value());
    maskRecordLine(*image);
    maskAudioEventWaveform(*image);
    expectGolden(*image, LUMETRA_APP_TEST_DATA, "demo-project-window");
}

// Where the picture shows inside the shot, pixel for pixel; none when it does not.
std::optional<raster::Point> findPicture(const raster::PixelMap& shot, const raster::PixelMap& picture)
{
    for (int top = 0; top + picture.height() <= shot.height(); ++top)
        for (int left = 0; left + picture.width() <= shot.width(); ++left) {
            bool same = true;
            for (int y = 0; y < picture.height() && same; ++y)
                for (int x = 0; x < picture.width() && same; ++x)
                    same = shot.color(left + x, top + y).packed() == picture.color(x, y).packed();
            if (same)
                return raster::pt(left, top);
        }
    return std::nullopt;
}

// The tool bar with the arrow active, as the headless golden shows it, in the host window
// (wherever the window stands).
TEST(PApplicationSdlTwin, TheProgramsHostWindowShowsTheToolBarAsTheGolden)
{
    LUMETRA_SKIP_WITHOUT_DISPLAY();
    AppFolders folders;
    std::optional<raster::PixelMap> image = sdlScreenshotOfTheDemo(folders);
    ASSERT_TRUE(image.has_value());
    std::optional<raster::PixelMap> golden =
        raster::readPngFile(std::string(LUMETRA_APP_TEST_DATA) + "/project-window-tool-bar.png");
    ASSERT_TRUE(golden.has_value());
    EXPECT_TRUE(findPicture(*image, *golden).has_value()) << "the host window shows no tool bar as the golden's";
}

}} // namespace
} // namespace lumetra::testing
