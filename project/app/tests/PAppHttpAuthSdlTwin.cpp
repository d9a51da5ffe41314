// The "Authentication needed" dialog of an http URL that asks for a name and password, on
// SDL2: it shows in the host window as the headless server shows it, and as the headless
// program test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "network/FUrlHttpHandler.h"
#include "network/tests/TestServer.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Opens a URL on a second thread against a local server that answers 401, while this thread runs
// the application through three stages: start the open, picture the dialog and close it, then
// finish. The stages and the readiness check share `phase`, and the opener thread reports back
// only through the atomic `opened`: -1 while running, then 0 or 1. The opener has to be joined
// before the URL is released.
raster::PixelMap showTheDialog(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                               const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    TestServer http({{"HTTP/1.0 401 Who\r\nWWW-Authenticate: Basic realm=\"demo\"\r\n\r\n"}});
    auto* application = new PApplication();
    application->setStartupProjects({project});
    FUrl* url = nullptr;
    std::thread opener;
    std::atomic<int> opened{-1};
    int phase = 0;
    std::optional<raster::PixelMap> shown;
    TwinWait wait;
    const auto dialog = [] { return UDesktop::getDesktop()->getModalDialog(); };
    // Phase 1 waits until the dialog is shown with nothing left to redraw, so a half-painted one
    // isn't captured. Both waits can give up, so a dialog that never comes doesn't stall the run.
    auto ready = [&] {
        if (phase == 1)
            return (dialog() && dialog()->isShown() && dialog()->getInvalidArea().isEmpty()) ||
                   wait.gaveUp("the authentication dialog");
        if (phase == 2)
            return opened.load() >= 0 || wait.gaveUp("the open to end");
        return true;
    };
    runStages(*application, ready,
              {[&] {
                   url = new FUrl(("http://127.0.0.1:" + std::to_string(http.port()) + "/private.txt").c_str());
                   // Leaving here keeps `phase` at 0, so the later stages run without waiting.
                   if (!url->findHandler())
                       return;
                   opener = std::thread([&] { opened = url->getHandler()->open() ? 1 : 0; });
                   wait.restart();
                   phase = 1;
               },
               [&] {
                   UWindow* shownDialog = dialog();
                   if (!shownDialog)
                       return;
                   // Pending drawing has to reach the screen before its pixels are read.
                   server.flush();
                   const auto* window = static_cast<const ui::Window*>(shownDialog->getWindowRef());
                   const raster::Rect frame = window->structureRect();
                   shown = croppedPicture(screen(), frame.left, frame.top, frame.width(), frame.height());
                   // Closed without an answer: the open gives up.
                   shownDialog->close();
                   wait.restart();
                   phase = 2;
               },
               [&] { phase = 3; }});
    // Destroying a joinable std::thread ends the process. An open still at -1 is aborted first, so
    // the join needn't wait for an answer.
    if (opener.joinable()) {
        if (opened.load() < 0)
            url->getHandler()->abort();
        opener.join();
    }
    if (url)
        url->release();
    application->release();
    endProgramState();
    // With no dialog captured, a 1 by 1 picture is returned.
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppHttpAuthSdlTwin, TheAuthenticationDialogShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTheDialog, "http-authentication-dialog");
}

}} // namespace
} // namespace lumetra::testing
