// An http URL opened off the main thread while the program runs on the demo project: the
// server answers 401 with a Basic challenge, the "Authentication needed" dialog appears, a
// name and a password are typed and OK pressed; the server then sees the credentials and
// the body arrives.
#include "project/app/tests/AppFixture.h"

#include "network/FUrlHttpHandler.h"
#include "network/NMessenger.h"
#include "network/tests/TestServer.h"
#include "persistence/streams/FStream.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The skin is installed while the fixture is constructed, so it is in place before a test body
// starts the program.
class HttpAuthentication : public AppTest {
protected:
    HttpAuthentication() { folders.installProgramSkin(); }
};

TEST_F(HttpAuthentication, TheDialogsAnswerGoesToTheServer)
{
    // One scripted reply per request: the first refuses with the challenge and no body, the second
    // carries 11 bytes, the length of "secret body".
    TestServer server({{"HTTP/1.0 401 Who\r\nWWW-Authenticate: Basic realm=\"demo\"\r\n\r\n"},
                       {"HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nsecret body"}});
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    bool messengerMade = false;

    // Made once the program's start-up hooks registered the handlers.
    FUrl* url = nullptr;
    // Stays -1 while the thread works, then becomes 1 if open() succeeded or 0 if it failed. The
    // last step polls it while the thread may still run, hence the atomic; body is a plain string
    // because it is read only after the join.
    std::atomic<int> opened{-1};
    std::string body;
    std::thread opener;
    UWindow* dialog = nullptr;
    std::string title;
    raster::PixelMap picture;
    runSteps(*application,
             {[&] {
                  messengerMade = NMessenger::getMessenger() != nullptr;
                  url = new FUrl(("http://127.0.0.1:" + std::to_string(server.port()) + "/private.txt").c_str());
                  // Without a handler no thread starts, so opener stays unjoinable, the join below
                  // is skipped and the assertion on getHandler() reports the cause.
                  if (!url->findHandler())
                      return true;
                  // The thread holds references to this function's locals, so it has to be joined
                  // before they go out of scope.
                  opener = std::thread([&] {
                      FUrlHandler& handler = *url->getHandler();
                      const bool ok = handler.open();
                      char buffer[64];
                      // A failed open() ends the loop before any read, as ok is tested first;
                      // otherwise reading goes on until read() returns zero or less.
                      for (int64_t n; ok && (n = handler.getStream()->read(buffer, sizeof buffer)) > 0;)
                          body.append(buffer, size_t(n));
                      handler.close();
                      opened = ok ? 1 : 0;
                  });
                  return true;
              },
              [&] {
                  dialog = UDesktop::getDesktop()->getModalDialog();
                  // An empty invalid area means no repaint is pending, so the picture shows the
                  // finished dialog. It is taken before the typing below, with both fields still
                  // unanswered.
                  if (!dialog || !dialog->isShown() || !dialog->getInvalidArea().isEmpty())
                      return false;
                  title = dialog->getName().text();
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(dialog->getWindowRef()));
                  // The name field has the focus; Tab goes on to the password.
                  host.type("ada\tpw1").hold(100);
                  host.key(ui::kKeyReturn).hold(100);
                  return true;
              },
              [&] { return UDesktop::getDesktop()->getModalDialog() == nullptr && opened.load() >= 0; }});
    if (opener.joinable()) {
        // If the steps ended with the thread still busy, the handler is aborted first; a bare join
        // could wait on it without end.
        if (opened.load() < 0)
            url->getHandler()->abort();
        opener.join();
    }
    application->release();

    EXPECT_TRUE(messengerMade) << "the program's start-up makes the messenger";
    EXPECT_EQ(title, "Authentication needed");
    // An ASSERT leaves the function at once, which is harmless to the thread here because it was
    // joined above.
    ASSERT_NE(url, nullptr);
    ASSERT_NE(url->getHandler(), nullptr) << "no handler for http";
    EXPECT_EQ(opened.load(), 1) << url->getHandler()->getErrorText();
    url->release();
    EXPECT_EQ(body, "secret body");
    ASSERT_TRUE(server.waitForDone());
    ASSERT_EQ(server.requests().size(), 2u);
    // "ada:pw1"
    EXPECT_NE(server.requests()[1].find("\r\nAuthorization: Basic YWRhOnB3MQ==\r\n"), std::string::npos)
        << server.requests()[1];
    // The picture keeps its default, empty state if the second step never reached the capture.
    ASSERT_GT(picture.width(), 0) << "the dialog was never drawn";
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "http-authentication-dialog");
}

}} // namespace
} // namespace lumetra::testing
