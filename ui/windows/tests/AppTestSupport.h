#pragma once
// Fixtures of the application and controller tests: the UI test host over the headless
// window server with its virtual clock, the user's folders and the bundle in a temporary
// folder, a test application that records what reaches it, windows that may refuse to
// close, and idle receivers that act on chosen passes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra::testing {

// The user's folders (XDG), the temporary folder and the bundle's "Contents" point into
// a fresh folder; the working folder is restored afterwards.
class UserFolders {
public:
    UserFolders();
    ~UserFolders();
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path cwd_;
};

// A window of the desktop that may refuse to close; it counts the questions.
class ClosingWindow : public TestWindow {
public:
    explicit ClosingWindow(const URect& frame) : TestWindow(frame) {}
    bool requestClose() override
    {
        ++asked;
        return refuse ? false : UWindow::requestClose();
    }
    bool refuse = false;
    int asked = 0;
};

// Calls `act` with the pass number (from 1) on every idle pass.
class PassReceiver : public CmObject {
public:
    explicit PassReceiver(std::function<void(int)> act) : act_(std::move(act)) {}
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage))
            return false;
        act_(++passes);
        return true;
    }
    int passes = 0;

private:
    std::function<void(int)> act_;
};

class TestApplication : public UApplication {
public:
    explicit TestApplication(const char* name = "Lumetra") : UApplication(0, name) {}

    bool canQuit() override
    {
        ++quitQuestions;
        if (quitAnswers.empty())
            return true;
        const bool answer = quitAnswers.front();
        quitAnswers.erase(quitAnswers.begin());
        return answer;
    }
    bool initialize() override
    {
        initialized = true;
        if (abortStart)
            setStartupAborted(true);
        return UApplication::initialize();
    }
    void showAbout(bool splash) override
    {
        if (splash && withSplash) {
            splashShownAt = UController::getMilliseconds();
            setSplash(new ClosingWindow(URect(100, 100, 300, 200)));
            return;
        }
        UApplication::showAbout(splash);
    }
    // From terminateAtMs after the splash was shown on.
    bool terminationPending() const override
    {
        return terminateAtMs >= 0 && splashShownAt >= 0 &&
               UController::getMilliseconds() - splashShownAt >= terminateAtMs;
    }
    void hideAbout() override
    {
        if (getSplash())
            splashHiddenAt = UController::getMilliseconds();
        ++hides;
        UApplication::hideAbout();
    }
    void processStartupEvents() override
    {
        loopStartedAt = UController::getMilliseconds();
        ++startupEvents;
        UApplication::processStartupEvents();
    }
    bool openFile(FNPath& path) override
    {
        opened.push_back(path.nativePath());
        openedInLoop.push_back(getController()->getApplication() != nullptr);
        return true;
    }
    bool handleMessage(FMessage* message) override
    {
        if (message && message->isID(UController::kMenuEnableMessage) && enabledTags.count(message->getInt("Tag")))
            return true;
        if (message && message->isID(UController::kMenuCommandMessage))
            commands.push_back(message->getInt("Tag"));
        return UApplication::handleMessage(message);
    }

    std::vector<bool> quitAnswers;
    std::set<int32_t> enabledTags;
    std::vector<int32_t> commands;
    std::vector<std::string> opened;
    std::vector<bool> openedInLoop;
    int quitQuestions = 0;
    int hides = 0;
    int startupEvents = 0;
    bool initialized = false;
    bool abortStart = false;
    bool withSplash = false;
    int32_t splashShownAt = -1;
    int32_t splashHiddenAt = -1;
    int32_t loopStartedAt = -1;
    int32_t terminateAtMs = -1;
};

// The test host, the folders and a splash minimum of 0; the messenger back after the
// application cleared it.
class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    UserFolders folders;
    ui::UiTestHost host;
};

} // namespace lumetra::testing
