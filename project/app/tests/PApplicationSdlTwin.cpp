// The program on SDL2: `lumetra PROJECT --screenshot FILE` under a display (xvfb-run in CI)
// exits 0 and writes, read back from the host window, the pixels of the headless golden; and
// the host window is titled after the project window.
#include "project/app/tests/AppFixture.h"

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

TEST(PApplicationSdlTwin, TheProgramsHostWindowShowsTheDemoProjectAsTheGolden)
{
    if (!hasDisplay()) {
        if (smokeRequired())
            FAIL() << "the program's SDL2 run must be checked here, but there is no display";
        GTEST_SKIP() << "no display for SDL2: run under xvfb-run; CI requires this test";
    }
    AppFolders folders;
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path shot = folders.root() / "sdl.png";
    const std::string command = "LUMETRA_UI_BACKEND=sdl LUMETRA_TEST_FONT=1 ASAN_OPTIONS=detect_leaks=0 '" +
                                std::string(LUMETRA_PROGRAM) + "' '" + project + "' --screenshot '" + shot.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(runCommand(command), 0);
    std::optional<raster::PixelMap> image = raster::readPngFile(shot.string());
    ASSERT_TRUE(image.has_value());
    maskRecordLine(*image);
    maskAudioEventWaveform(*image);
    expectGolden(*image, LUMETRA_APP_TEST_DATA, "demo-project-window");
}


// The program's application object on the SDL2 backend: the host window takes the title of
// the project window in front.
TEST(PApplicationSdlTwin, TheHostWindowIsTitledAfterTheFrontDocumentWindow)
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
                if (drawn || ++passes_ > 5000) {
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
            int passes_ = 0;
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
