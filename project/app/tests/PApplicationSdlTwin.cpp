// The program on SDL2: `lumetra PROJECT --screenshot FILE` under a display (xvfb-run in CI)
// exits 0 and writes, read back from the host window, the pixels of the headless goldens: the
// demo project's window and its rows of track controls.
#include "project/app/tests/AppFixture.h"

#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

bool hasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The program on the display there is, over the demo project.
class PApplicationSdlTwin : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hasDisplay()) {
            if (smokeRequired())
                FAIL() << "the program's SDL2 run must be checked here, but there is no display";
            GTEST_SKIP() << "no display for SDL2: run under xvfb-run; CI requires this test";
        }
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
        ASSERT_FALSE(project.empty());
    }
    AppFolders folders;
    std::string project;
};

TEST_F(PApplicationSdlTwin, TheProgramsHostWindowShowsTheDemoProjectAsTheGolden)
{
    const std::filesystem::path shot = folders.root() / "sdl.png";
    // A generous bound: a run that hangs ends with the bound's 124 instead of holding the test.
    const std::string command = "LUMETRA_UI_BACKEND=sdl LUMETRA_TEST_FONT=1 ASAN_OPTIONS=detect_leaks=0 timeout 120 '" +
                                std::string(LUMETRA_PROGRAM) + "' '" + project + "' --screenshot '" + shot.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(runCommand(command), 0);
    std::optional<raster::PixelMap> image = raster::readPngFile(shot.string());
    ASSERT_TRUE(image.has_value());
    expectGolden(demoTrackRows(*image), LUMETRA_APP_TEST_DATA, "demo-track-rows");
    maskRecordLine(*image);
    expectGolden(*image, LUMETRA_APP_TEST_DATA, "demo-project-window");
}

// A screenshot run takes no input: a question at the start (here whether to use the folder a
// moved project now lies in) gets the safe answer, said on stderr, instead of an alert box
// that waits for ever; the project then stays closed and the run ends with 1.
TEST_F(PApplicationSdlTwin, AQuestionDuringAScreenshotRunGetsTheSafeAnswerInsteadOfWaiting)
{
    const std::filesystem::path moved = folders.root() / "Moved";
    std::filesystem::copy(std::filesystem::path(project).parent_path(), moved, std::filesystem::copy_options::recursive);
    const std::filesystem::path shot = folders.root() / "sdl.png", errors = folders.root() / "errors.txt";
    const std::string command = "LUMETRA_UI_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0 timeout 120 '" +
                                std::string(LUMETRA_PROGRAM) + "' '" + (moved / "Demo.lpr").string() +
                                "' --screenshot '" + shot.string() + "' >/dev/null 2>'" + errors.string() + "'";
    EXPECT_EQ(runCommand(command), 1);
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(said.find("could not be opened: The project's folder was not confirmed."), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}} // namespace
} // namespace lumetra::testing
