// Quitting and closing on the real application with real keys and clicks: Ctrl+Q asks
// each modified project as File > Close does and Cancel keeps the program running; the
// close box asks the same; a project opened, saved and opened again asks nothing; a
// termination signal drops unsaved edits and leaves the project file as it was.
#include "project/app/tests/AppFixture.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MProject.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "ui/controls/UAlertDialog.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// Plays one step every few idle passes (a step puts input on the host's timeline, which
// the passes after it take); the program is to end by itself after the last one.
class Steps : public CmObject {
public:
    Steps(PApplication& application, std::vector<std::function<void()>> steps)
        : application_(application), steps_(std::move(steps))
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage))
            return false;
        ++passes_;
        if (passes_ % kGap == 0 && next_ < steps_.size()) {
            steps_[next_++]();
        } else if (passes_ > int(steps_.size() + 10) * kGap && !gaveUp_) {
            gaveUp_ = true;
            ADD_FAILURE() << "the program did not end by itself";
            application_.quitWithoutAsking();
        }
        return false;
    }

private:
    static constexpr int kGap = 10;
    PApplication& application_;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    int passes_ = 0;
    bool gaveUp_ = false;
};

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What lumetra-cli reads from the project file: its tracks and events, one per line.
std::string projectInfo(const fs::path& project)
{
    return demoProjectInfo(project.parent_path().parent_path(), project);
}

constexpr const char* kDemoAtItsPlace = "Event 1: \"sine\" at 1.000 s";
constexpr const char* kDemoMoved = "Event 1: \"sine\" at 0.000 s";

class AppQuit : public AppTest {
protected:
    AppQuit() { dialogs::setBackend(&files); }
    ~AppQuit() override { dialogs::setBackend(nullptr); }

    // A demo project of its own, its file named after it in its project folder.
    fs::path demo(const std::string& name = "Demo")
    {
        const fs::path made = makeDemoProject(folders.root() / name);
        EXPECT_FALSE(made.empty());
        if (made.empty() || name == "Demo")
            return made;
        const fs::path named = made.parent_path() / (name + ".lpr");
        fs::rename(made, named);
        return named;
    }

    // Keys as the user presses them: Ctrl and a letter.
    void commandKey(char letter)
    {
        uint8_t code = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter(uint8_t(letter), code, shift));
        host.key(code, UKeyCode::kCommand);
    }
    // Edit > Select All, then Move to Cursor: the sine moves from 1.0 s to the cursor at 0.
    std::vector<std::function<void()>> moveEverything()
    {
        return {[this] { commandKey('a'); }, [this] { commandKey('l'); }};
    }

    void play(PApplication& application, std::vector<std::function<void()>> steps)
    {
        auto* player = new Steps(application, std::move(steps));
        application.getController()->addIdleReceiver(player);
        application.run();
        if (UController* controller = application.getController())
            controller->removeIdleReceiver(player);
        player->release();
    }

    PArrangement* documentOf(PApplication& application)
    {
        return dynamic_cast<PArrangement*>(application.getActiveDocument());
    }
    std::vector<std::string> alertMessages()
    {
        std::vector<std::string> out;
        for (const dialogs::AlertRecord& record : host.alerts().records())
            out.push_back(record.request.message);
        return out;
    }

    dialogs::ScriptedDialogs files;
};

template <typename... Lists>
std::vector<std::function<void()>> join(Lists... lists)
{
    std::vector<std::function<void()>> out;
    (out.insert(out.end(), lists.begin(), lists.end()), ...);
    return out;
}

// Each answer is a program run of its own, as a user meets it.
struct QuitAnswer {
    const char* answer;
    bool quits;
    const char* fileHolds;
};

class AppQuitAnswer : public AppQuit, public ::testing::WithParamInterface<QuitAnswer> {};

TEST_P(AppQuitAnswer, CtrlQAsksAboutTheMovedEventAndDoesWhatTheAnswerSays)
{
    const QuitAnswer& c = GetParam();
    const fs::path project = demo();
    const std::string before = bytesOf(project);
    ASSERT_NE(projectInfo(project).find(kDemoAtItsPlace), std::string::npos);
    auto* application = new PApplication();
    application->setStartupProjects({project.string()});
    bool openedClean = false, stillRunning = false, stillModified = false;
    play(*application, join(std::vector<std::function<void()>>{[&] {
                                PArrangement* document = documentOf(*application);
                                openedClean = document && !document->needsSave();
                            }},
                            moveEverything(),
                            std::vector<std::function<void()>>{
                                [&] {
                                    host.answerNextAlert(c.answer);
                                    commandKey('q');
                                },
                                [&] {
                                    // Only a Cancel gets here: the others have quit.
                                    stillRunning = true;
                                    PArrangement* document = documentOf(*application);
                                    stillModified = document && projectWindowOf(document) && document->needsSave();
                                    // The next Ctrl+Q asks again; this time the edit goes.
                                    host.answerNextAlert("Don't Save");
                                    commandKey('q');
                                }}));
    application->release();
    EXPECT_TRUE(openedClean);
    EXPECT_EQ(stillRunning, !c.quits);
    EXPECT_EQ(stillModified, !c.quits);
    const std::string message = "Do you want to save the project \"Demo.lpr\"?";
    EXPECT_EQ(alertMessages(), std::vector<std::string>(c.quits ? 1 : 2, message));
    ASSERT_FALSE(host.alerts().records().empty());
    EXPECT_EQ(host.alerts().records()[0].request.buttons, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    EXPECT_TRUE(host.alerts().unscripted().empty());
    EXPECT_NE(projectInfo(project).find(c.fileHolds), std::string::npos) << projectInfo(project);
    if (std::string(c.fileHolds) == kDemoAtItsPlace) {
        EXPECT_EQ(bytesOf(project), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, AppQuitAnswer,
                         ::testing::Values(QuitAnswer{"Cancel", false, kDemoAtItsPlace},
                                           QuitAnswer{"Don't Save", true, kDemoAtItsPlace},
                                           QuitAnswer{"Save", true, kDemoMoved}),
                         [](const ::testing::TestParamInfo<QuitAnswer>& info) {
                             return std::string(info.param.answer[0] == 'D' ? "DontSave" : info.param.answer);
                         });

TEST_F(AppQuit, TwoModifiedProjectsAreAskedInTurnAndACancelAtTheSecondStopsTheQuit)
{
    const fs::path first = demo("First"), second = demo("Second");
    const std::string firstBytes = bytesOf(first), secondBytes = bytesOf(second);
    auto* application = new PApplication();
    application->setStartupProjects({first.string(), second.string()});
    PArrangement* firstDocument = nullptr;
    PArrangement* secondDocument = nullptr;
    bool stillRunning = false, firstWindowOpen = true, secondWindowOpen = false, secondModified = false;
    auto bringFirstToFront = [&] {
        // The second opened last and is in front: the first is edited after it.
        secondDocument = documentOf(*application);
        ASSERT_NE(secondDocument, nullptr);
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.title.find("First.lpr") != std::string::npos)
                if (UWindow* window = UController::getController()->getDesktop()->findWindowByRef(info.window))
                    window->bringToFront();
    };
    play(*application, join(moveEverything(), std::vector<std::function<void()>>{bringFirstToFront}, moveEverything(),
                            std::vector<std::function<void()>>{
                                [&] {
                                    firstDocument = documentOf(*application);
                                    host.answerNextAlert("Don't Save");
                                    host.answerNextAlert("Cancel");
                                    commandKey('q');
                                },
                                [&] {
                                    stillRunning = true;
                                    firstWindowOpen = projectWindowOf(firstDocument) != nullptr;
                                    secondWindowOpen = projectWindowOf(secondDocument) != nullptr;
                                    secondModified = secondDocument->needsSave();
                                    host.answerNextAlert("Don't Save");
                                    commandKey('q');
                                }}));
    application->release();
    ASSERT_NE(firstDocument, secondDocument);
    EXPECT_TRUE(stillRunning);
    // The first was answered and closed; the second, cancelled, stayed with its edit.
    EXPECT_FALSE(firstWindowOpen);
    EXPECT_TRUE(secondWindowOpen);
    EXPECT_TRUE(secondModified);
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"Do you want to save the project \"First.lpr\"?",
                                                          "Do you want to save the project \"Second.lpr\"?",
                                                          "Do you want to save the project \"Second.lpr\"?"}));
    EXPECT_TRUE(host.alerts().unscripted().empty());
    EXPECT_EQ(bytesOf(first), firstBytes);
    EXPECT_EQ(bytesOf(second), secondBytes);
}

// The title bar's close box asks what File > Close (Ctrl+W) asks; Cancel keeps the window.
class AppCloseWay : public AppQuit, public ::testing::WithParamInterface<bool> {};

TEST_P(AppCloseWay, TheCloseBoxAsksAsFileCloseDoes)
{
    const bool closeBox = GetParam();
    auto* application = new PApplication();
    application->setStartupProjects({demo().string()});
    bool windowStayed = false;
    auto close = [&] {
        host.answerNextAlert("Cancel");
        if (!closeBox) {
            commandKey('w');
            return;
        }
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible) {
                const raster::Rect box = info.window->closeBoxRect();
                host.click(raster::pt(box.left + box.width() / 2, box.top + box.height() / 2));
                return;
            }
    };
    play(*application, join(moveEverything(), std::vector<std::function<void()>>{close, [&] {
                                                  windowStayed = projectWindowOf(documentOf(*application)) != nullptr;
                                                  host.answerNextAlert("Don't Save");
                                                  commandKey('q');
                                              }}));
    application->release();
    EXPECT_TRUE(windowStayed);
    EXPECT_EQ(alertMessages(), std::vector<std::string>(2, "Do you want to save the project \"Demo.lpr\"?"));
    EXPECT_TRUE(host.alerts().unscripted().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AppCloseWay, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "CloseBox" : "CtrlW");
});

// The project file as it was saved, opened and left alone: Ctrl+W closes it without a
// question, and so it does after File > Open brings it back and Ctrl+S saves it.
TEST_F(AppQuit, AProjectOpenedAndLeftAloneClosesWithoutAQuestion)
{
    const fs::path project = demo();
    auto* application = new PApplication();
    application->setStartupProjects({project.string()});
    std::vector<bool> windowOpen;
    auto note = [&] { windowOpen.push_back(documentOf(*application) && projectWindowOf(documentOf(*application))); };
    play(*application, {note,
                        [&] { commandKey('w'); },
                        note,
                        [&] {
                            files.choose({project.string()});
                            commandKey('o');
                        },
                        note,
                        [&] { commandKey('s'); },
                        [&] { commandKey('w'); },
                        note,
                        [&] { commandKey('q'); }});
    application->release();
    EXPECT_EQ(windowOpen, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(alertMessages().empty()) << alertMessages().front();
    EXPECT_EQ(files.pending(), 0u);
}

// A termination signal quits at once with nothing asked and nothing saved; the signal is
// what the program leaves with (main makes it 128 + the signal).
TEST_F(AppQuit, SigtermDropsTheUnsavedEditAndLeavesTheFileAsItWas)
{
    const fs::path project = demo();
    const std::string before = bytesOf(project);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[3] {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::sigaction(signals[i], nullptr, &previous[i]), 0);
    PApplication::catchTerminationSignals();
    auto* application = new PApplication();
    application->setStartupProjects({project.string()});
    bool moved = false;
    play(*application, join(moveEverything(), std::vector<std::function<void()>>{[&] {
                                                  moved = documentOf(*application)->needsSave();
                                                  ::raise(SIGTERM);
                                              }}));
    application->release();
    const int signal = PApplication::terminationSignal();
    PApplication::resetTerminationSignal();
    for (int i = 0; i < 3; ++i)
        ::sigaction(signals[i], &previous[i], nullptr);
    EXPECT_TRUE(moved);
    EXPECT_EQ(signal, SIGTERM);
    EXPECT_TRUE(alertMessages().empty()) << alertMessages().front();
    EXPECT_EQ(bytesOf(project), before);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// The program's handlers of SIGINT, SIGTERM and SIGHUP for the case, the test's own after it.
class CaughtSignals {
public:
    CaughtSignals()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], nullptr, &previous_[i]);
        PApplication::catchTerminationSignals();
    }
    ~CaughtSignals()
    {
        PApplication::resetTerminationSignal();
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

private:
    struct sigaction previous_[std::size(kSignals)] {};
};

// Ctrl+Q pressed, or a signal raised, as the splash shows a step of the start-up.
class InterruptedAtStep : public PApplication {
public:
    InterruptedAtStep(ui::UiTestHost& host, std::string step, int signal)
        : host_(host), step_(std::move(step)), signal_(signal)
    {
    }
    void showStartupMessage(const char* text) override
    {
        if (!done_ && text && step_ == text) {
            done_ = true;
            if (signal_)
                ::raise(signal_);
            else
                host_.key(keyOf('q'), UKeyCode::kCommand);
        }
        PApplication::showStartupMessage(text);
    }
    bool done_ = false;

private:
    ui::UiTestHost& host_;
    std::string step_;
    int signal_;
};

struct StartupInterrupt {
    const char* step; // the splash's step, or "" for the splash's wait after the start-up
    int signal;       // 0: Ctrl+Q
    int atMs;         // in the splash's wait: when Ctrl+Q is pressed
    // Whether the program ends before its loop starts; else the key found no menu yet (or
    // ended the splash's wait) and the program runs on until a Ctrl+Q in its loop.
    bool endsAtOnce;
};

class AppQuitDuringStartup : public AppQuit, public ::testing::WithParamInterface<StartupInterrupt> {};

TEST_P(AppQuitDuringStartup, TheProgramEndsCleanly)
{
    const StartupInterrupt& c = GetParam();
    CaughtSignals caught;
    UApplication::setMinimumSplashTime(8000);
    const fs::path project = demo();
    const std::string before = bytesOf(project);
    auto* application = new InterruptedAtStep(host, c.step, c.signal);
    application->setStartupProjects({project.string()});
    if (!*c.step)
        host.hold(c.atMs).key(keyOf('q'), UKeyCode::kCommand);
    bool ranOn = false;
    play(*application, {[&] {
             ranOn = true;
             commandKey('q');
         }});
    const bool interrupted = application->done_ || !*c.step;
    application->release();
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(ranOn, !c.endsAtOnce);
    EXPECT_EQ(PApplication::terminationSignal(), c.signal);
    EXPECT_TRUE(alertMessages().empty()) << alertMessages().front();
    EXPECT_EQ(bytesOf(project), before);
}

std::vector<StartupInterrupt> startupInterrupts()
{
    std::vector<StartupInterrupt> out;
    // The menu bar is made after "Default Values": a key before it quits nothing.
    for (const char* step : {"Resources", "Default Values", "Help System", "Components", "Devices"})
        for (const int signal : {0, SIGINT, SIGTERM, SIGHUP}) {
            const bool beforeMenus = std::string(step) == "Resources" || std::string(step) == "Default Values";
            out.push_back({step, signal, 0, signal != 0 || !beforeMenus});
        }
    for (const int atMs : {1000, 4000, 7000})
        out.push_back({"", 0, atMs, false});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Steps, AppQuitDuringStartup, ::testing::ValuesIn(startupInterrupts()),
                         [](const ::testing::TestParamInfo<StartupInterrupt>& info) {
                             const StartupInterrupt& c = info.param;
                             std::string name = *c.step ? c.step : "SplashWaitAt" + std::to_string(c.atMs);
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name + (c.signal == 0        ? "CtrlQ"
                                            : c.signal == SIGINT  ? "Sigint"
                                            : c.signal == SIGTERM ? "Sigterm"
                                                                  : "Sighup");
                         });

// The toolkit's own alert, as on a display, with a signal that arrives as it opens; the
// alert's modal run blocks the idle passes. An Esc scripted far behind ends a run that
// would otherwise wait for ever, and is seen by the time it took.
class SignalledAlerts : public dialogs::AlertBackend {
public:
    SignalledAlerts(ui::UiTestHost& host, int signal) : host_(host), signal_(signal) {}
    dialogs::AlertAnswer run(const dialogs::AlertRequest& request) override
    {
        messages.push_back(request.message);
        const int32_t start = UController::getMilliseconds();
        host_.hold(kLongAfterMs).key(ui::kKeyEscape);
        if (signal_)
            ::raise(signal_);
        const dialogs::AlertAnswer answer = toolkit_.run(request);
        answers.push_back(answer.button);
        heldMs.push_back(UController::getMilliseconds() - start);
        return answer;
    }
    static constexpr int32_t kLongAfterMs = 60000;
    std::vector<std::string> messages;
    std::vector<int32_t> answers;
    std::vector<int32_t> heldMs;

private:
    ui::UiTestHost& host_;
    ToolkitAlerts toolkit_;
    int signal_;
};

struct ModalRun {
    const char* what;
    std::vector<std::vector<std::string>> menus; // chosen in turn, the last opens the alert
    bool modified;                               // an edit first, so that Revert asks
    int32_t safeButton;                          // the alert's Cancel, No or lone button
    const char* says = nullptr;                  // the alert's words, where the run's menu item opens others too
};

class AppSignalInModalRun : public AppQuit, public ::testing::WithParamInterface<std::tuple<ModalRun, int>> {};

TEST_P(AppSignalInModalRun, TheSignalEndsTheRunAndTheProgram)
{
    const auto& [c, signal] = GetParam();
    CaughtSignals caught;
    const fs::path project = demo();
    const std::string before = bytesOf(project);
    SignalledAlerts alerts(host, signal);
    dialogs::setAlertBackend(&alerts);
    auto* application = new PApplication();
    application->setStartupProjects({project.string()});
    std::vector<std::function<void()>> steps;
    if (c.modified)
        steps = moveEverything();
    for (const std::vector<std::string>& path : c.menus)
        steps.push_back([this, path] { EXPECT_TRUE(host.scriptMenuChoice(path)) << path.back(); });
    play(*application, steps);
    application->release();
    dialogs::setAlertBackend(nullptr);
    EXPECT_EQ(PApplication::terminationSignal(), signal);
    ASSERT_EQ(alerts.messages.size(), 1u) << c.what;
    EXPECT_EQ(alerts.answers[0], c.safeButton) << alerts.messages[0];
    EXPECT_LT(alerts.heldMs[0], 1000) << alerts.messages[0];
    if (c.says) {
        EXPECT_EQ(alerts.messages[0], c.says);
    }
    EXPECT_EQ(bytesOf(project), before);
}

const ModalRun kModalRuns[] = {
    {"Revert", {{"File", "Revert"}}, true, 2},
    {"Cleanup", {{"File", "Cleanup..."}}, false, 2},
    {"ImportMidi", {{"File", "Import", "MIDI File..."}}, false, 3},
    {"ConformFiles", {{"Project", "Pool"}, {"Pool", "Conform Files..."}}, false, 1},
    {"PrepareArchive", {{"Project", "Pool"}, {"Pool", "Prepare Archive..."}}, false, 2},
    // The demo's locators stand together: the export says they must be set.
    {"ExportWithoutLocators", {{"File", "Export", "Audio Mixdown..."}}, false, 1,
     "The left and right locators must be set!"},
};

INSTANTIATE_TEST_SUITE_P(Runs, AppSignalInModalRun,
                         ::testing::Combine(::testing::ValuesIn(kModalRuns),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<ModalRun, int>>& info) {
                             const int signal = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).what) +
                                    (signal == SIGINT ? "Sigint" : signal == SIGTERM ? "Sigterm" : "Sighup");
                         });

}} // namespace
} // namespace lumetra::testing
