// The program on SDL2: `lumetra PROJECT --screenshot FILE` under a display (xvfb-run in CI)
// exits 0 and writes, read back from the host window, the pixels of the headless goldens: the
// demo project's window and its rows of track controls.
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

TEST(PApplicationSdlTwin, TheProgramsHostWindowShowsTheDemoProjectAsTheGolden)
{
    if (!hasDisplay()) {
        if (smokeRequired())
            FAIL() << "the program's SDL2 run must be checked here, but there is no display";
        GTEST_SKIP() << "no display for SDL2: run under xvfb-run; CI requires this test";
    }
    AppFolders folders;
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path shot = folders.root() / "sdl.png";
    const std::string command = "LUMETRA_UI_BACKEND=sdl LUMETRA_TEST_FONT=1 ASAN_OPTIONS=detect_leaks=0 '" +
                                std::string(LUMETRA_PROGRAM) + "' '" + project + "' --screenshot '" + shot.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(runCommand(command), 0);
    std::optional<raster::PixelMap> image = raster::readPngFile(shot.string());
    ASSERT_TRUE(image.has_value());
    expectGolden(demoTrackRows(*image), LUMETRA_APP_TEST_DATA, "demo-track-rows");
    maskRecordLine(*image);
    expectGolden(*image, LUMETRA_APP_TEST_DATA, "demo-project-window");
}

}} // namespace
} // namespace lumetra::testing
