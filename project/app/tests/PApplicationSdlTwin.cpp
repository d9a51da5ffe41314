// The program on SDL2: `lumetra PROJECT --screenshot FILE` under a display (xvfb-run in CI)
// exits 0 and writes, read back from the host window, the pixels of the headless goldens: the
// demo project's window, its rows of track controls and its tool bar; and the host window is
// titled after the project window.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"

#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "foundation/messaging/FMessage.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <memory>
#include <string>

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
    // The demo project in the program on SDL2, as its screenshot shows it; none (and a
    // failure) when it could not be taken.
    std::optional<raster::PixelMap> screenshot()
    {
        const std::filesystem::path shot = folders.root() / "sdl.png";
        // A generous bound: a run that hangs ends with the bound's 124 instead of holding the test.
        const std::string command = "LUMETRA_UI_BACKEND=sdl LUMETRA_TEST_FONT=1 ASAN_OPTIONS=detect_leaks=0 timeout 120 '" +
                                    std::string(LUMETRA_PROGRAM) + "' '" + project + "' --screenshot '" +
                                    shot.string() + "' >/dev/null 2>&1";
        if (runCommand(command) != 0) {
            ADD_FAILURE() << "the program did not end with 0";
            return std::nullopt;
        }
        std::optional<raster::PixelMap> image = raster::readPngFile(shot.string());
        if (!image)
            ADD_FAILURE() << "no screenshot was written";
        return image;
    }
    AppFolders folders;
    std::string project;
};

TEST_F(PApplicationSdlTwin, TheProgramsHostWindowShowsTheDemoProjectAsTheGolden)
{
    std::optional<raster::PixelMap> image = screenshot();
    ASSERT_TRUE(image.has_value());
    expectGolden(demoTrackRows(*image), LUMETRA_APP_TEST_DATA, "demo-track-rows");
    maskRecordLine(*image);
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
TEST_F(PApplicationSdlTwin, TheProgramsHostWindowShowsTheToolBarAsTheGolden)
{
    std::optional<raster::PixelMap> image = screenshot();
    ASSERT_TRUE(image.has_value());
    std::optional<raster::PixelMap> golden =
        raster::readPngFile(std::string(LUMETRA_APP_TEST_DATA) + "/project-window-tool-bar.png");
    ASSERT_TRUE(golden.has_value());
    EXPECT_TRUE(findPicture(*image, *golden).has_value()) << "the host window shows no tool bar as the golden's";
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

// The program's application object on the SDL2 backend: the host window takes the title of
// the project window in front.
TEST(PApplicationSdlTitle, TheHostWindowIsTitledAfterTheFrontDocumentWindow)
{
    std::string error;
    std::unique_ptr<ui::SdlBackend> sdl = ui::SdlBackend::create(1280, 800, &error);
    if (!sdl) {
        if (smokeRequired())
            FAIL() << "the program's SDL2 run must be checked here, but SDL2 found no display: " << error;
        GTEST_SKIP() << "no display for SDL2 (" << error << "): run under xvfb-run; CI requires this test";
    }
    AppFolders folders;
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    ui::SdlBackend* host = sdl.get();
    std::string before, shown;
    {
        ui::WindowServer server(std::move(sdl));
        ui::WindowServer::setInstance(&server);
        before = host->title();
        UApplication::setMinimumSplashTime(0);
        auto* application = new PApplication();
        application->setStartupProjects({project});
        // On an idle pass once the project window is drawn: the title, then quit.
        class Watch : public CmObject {
        public:
            Watch(PApplication& application, ui::SdlBackend& host, std::string& title)
                : application_(application), host_(host), title_(title)
            {
            }
            bool handleMessage(FMessage* message) override
            {
                if (!message || !message->isID(UController::kIdleMessage) || done_)
                    return false;
                auto* document = dynamic_cast<PArrangement*>(application_.getActiveDocument());
                UWindow* window = projectWindowOf(document);
                const bool drawn = window && window->isShown() && window->getInvalidArea().isEmpty();
                if (drawn || wait_.gaveUp("the project window to draw")) {
                    title_ = host_.title();
                    done_ = true;
                    UController::getController()->quit();
                }
                return false;
            }

        private:
            PApplication& application_;
            ui::SdlBackend& host_;
            std::string& title_;
            TwinWait wait_;
            bool done_ = false;
        };
        auto* watch = new Watch(*application, *host, shown);
        application->getController()->addIdleReceiver(watch);
        application->run();
        if (UController* controller = application->getController())
            controller->removeIdleReceiver(watch);
        watch->release();
        application->release();
        UApplication::setMinimumSplashTime(8000);
        ui::WindowServer::setInstance(nullptr);
    }
    EXPECT_EQ(before, "Lumetra");
    EXPECT_EQ(shown, "Lumetra Kiv Project - Demo.lpr");
}

}} // namespace
} // namespace lumetra::testing
