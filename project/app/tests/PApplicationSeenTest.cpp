// The program as a user sees it: the demo project opened in its window, with the program's
// own skin, on the headless window server in test-font mode, the screenshot the program
// writes compared with the checked-in golden (which the SDL2 twin compares the real host
// window with).
#include "project/app/tests/AppFixture.h"

#include "foundation/settings/FDefaultPool.h"
#include "model/MProject.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/window/PArrangeController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using PApplicationSeen = AppTest;

TEST_F(PApplicationSeen, TheDemoProjectOpensInItsWindowAsTheGoldenShowsIt)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::string shot = (folders.root() / "shot.png").string();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    application->setScreenshotPath(shot);
    // A safety net only: the screenshot quits the loop long before.
    runApplication(*application, 600, [&] { ADD_FAILURE() << "no screenshot was taken"; });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    std::optional<raster::PixelMap> image = raster::readPngFile(shot);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width(), 1280);
    ASSERT_EQ(image->height(), 800);
    // Its rows of track controls on their own as well: what else of the window changes
    // leaves them pinned.
    expectGolden(demoTrackRows(*image), LUMETRA_APP_TEST_DATA, "demo-track-rows");
    maskRecordLine(*image);
    expectGolden(*image, LUMETRA_APP_TEST_DATA, "demo-project-window");
}

TEST_F(PApplicationSeen, TheWindowIsTitledAfterTheProjectAndListsEveryTrack)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::vector<std::string> titles, lines;
    runApplication(*application, 5, [&] {
        titles = visibleWindowTitles(host);
        if (GDocument* document = application->getActiveDocument())
            lines = projectWindowRows(dynamic_cast<PArrangement*>(document));
    });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    EXPECT_EQ(titles, std::vector<std::string>{"Lumetra Kiv Project - Demo.lpr"});
    EXPECT_EQ(lines, (std::vector<std::string>{"Track 1: Audio \"Audio 01\"", "Track 2: MIDI \"MIDI 01\"",
                                                "Track 3: MIDI \"Notes\""}));
}

TEST_F(PApplicationSeen, OpeningAProjectWhoseWindowWasClosedShowsItAgain)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::vector<std::string> before, closed, again;
    auto titles = [&] { return visibleWindowTitles(host); };
    runApplication(*application, 5, [&] {
        before = titles();
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        UWindow* window = projectWindowOf(document);
        ASSERT_NE(window, nullptr);
        window->requestClose();
        closed = titles();
        FNPath path(project.c_str(), kPathFile);
        EXPECT_EQ(application->openProject(&path, false), document);
        again = titles();
    });
    application->release();
    const std::vector<std::string> shown{"Lumetra Kiv Project - Demo.lpr"};
    EXPECT_EQ(before, shown);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(again, shown);
}

TEST_F(PApplicationSeen, AProjectThatCannotBeOpenedEndsTheScreenshotRunWithOne)
{
    const std::string missing = (folders.root() / "nowhere.lpr").string();
    auto* application = new PApplication();
    application->setStartupProjects({missing});
    application->setScreenshotPath((folders.root() / "shot.png").string());
    runApplication(*application, 600, [&] { ADD_FAILURE() << "the run did not end by itself"; });
    EXPECT_EQ(application->exitCode(), 1);
    application->release();
    EXPECT_FALSE(std::filesystem::exists(folders.root() / "shot.png"));
}

TEST_F(PApplicationSeen, TheScreenshotReplacesAFileButNeverAFolder)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path folder = folders.root() / "a folder.png";
    std::filesystem::create_directories(folder);
    const std::filesystem::path old = folders.root() / "old.png";
    std::ofstream(old) << "not a picture";
    struct Case {
        std::filesystem::path target;
        int exitCode;
    } cases[] = {{folder, 1}, {folders.root() / "missing" / "shot.png", 1}, {old, 0}};
    for (const Case& c : cases) {
        auto* application = new PApplication();
        application->setStartupProjects({project});
        application->setScreenshotPath(c.target.string());
        runApplication(*application, 600, [&] { ADD_FAILURE() << "no screenshot was attempted"; });
        EXPECT_EQ(application->exitCode(), c.exitCode) << c.target;
        application->release();
        // Each case is a program run of its own: the next one starts without the projects
        // the last one left open (its quit asks to save them, which nobody answers here).
        FDefaultPool::resetForTesting();
        PProjectFiles::resetForTesting();
        MProject::resetForTesting();
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(raster::readPngFile(old.string()).has_value());
    // No temporary file stays beside the targets.
    for (const auto& entry : std::filesystem::directory_iterator(folders.root()))
        EXPECT_EQ(entry.path().extension() == ".tmp", false) << entry.path();
}

// The main thread's processor time in clock ticks and its state letter, from its /proc stat.
std::pair<long long, char> mainThreadTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string stat(std::istreambuf_iterator<char>(in), {});
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {-1, '?'};
    // After the name: the state (field 3), ten fields more, then utime and stime (14, 15).
    std::istringstream fields(stat.substr(close + 2));
    char state = '?';
    fields >> state;
    std::string skipped;
    for (int field = 4; field < 14; ++field)
        fields >> skipped;
    long long utime = -1, stime = 0;
    fields >> utime >> stime;
    return {utime + stime, state};
}

// SIGTERM ends the program without a question: it leaves with 143, its settings saved and
// the project file as it was, also while a dialog holds it (the missing-files panel of a
// project whose audio file is gone, which nobody answers here), and during the splash,
// which then keeps it no longer: its wait sleeps, and the signal ends it.
TEST(ProgramSignals, SigtermQuitsCleanlyAndKeepsTheSettings)
{
    constexpr auto kSplash = std::chrono::milliseconds(8000); // the program's minimum splash
    // Signalled in the splash's wait, only the quit is left: less than a whole splash, so the
    // splash keeps the program no longer. Signalled as soon as it is caught, the rest of the
    // start-up comes first (devices, the project, its dialog cancelled), which on a machine
    // running every test at once takes longer than a splash: those cases check how it ends.
    constexpr auto kPrompt = kSplash;
    enum class When { caught, splashWait };
    const struct Case {
        const char* what;
        bool audioMissing;
        When when;
    } cases[] = {
        {"as soon as it is caught, the project as made", false, When::caught},
        {"as soon as it is caught, the audio file missing", true, When::caught},
        {"in the splash's wait", false, When::splashWait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFolders folders;
        const std::string project = makeDemoProject(folders.root() / "demo");
        ASSERT_FALSE(project.empty());
        if (c.audioMissing) {
            ASSERT_TRUE(std::filesystem::remove(folders.root() / "demo" / "sine.wav"));
        }
        auto bytes = [&] {
            std::ifstream in(project, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string before = bytes();
        const std::filesystem::path config = folders.root() / "config";
        const std::string command = "LUMETRA_UI_BACKEND=headless ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" +
                                    config.string() + "' exec '" + std::string(LUMETRA_PROGRAM) + "' '" + project +
                                    "' >/dev/null 2>&1";
        const auto launched = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until the program has its handler (its /proc status lists SIGTERM as caught).
        auto caught = [child] {
            std::ifstream status("/proc/" + std::to_string(child) + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("SigCgt:", 0) == 0)
                    return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
            return 0ull;
        };
        // Polled, not spun: a spinning wait takes a processor from the program it waits for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!caught() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(caught()) << "the program never caught SIGTERM";
        if (c.when == When::splashWait) {
            // The start-up is done when the main thread sleeps, its processor time still, for
            // a while: in the splash's wait, which a spinning wait never reaches.
            constexpr auto kQuiet = std::chrono::milliseconds(300);
            auto last = mainThreadTime(child);
            auto quietSince = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - quietSince < kQuiet &&
                   std::chrono::steady_clock::now() - launched < kSplash) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const auto now = mainThreadTime(child);
                if (now.first != last.first || now.second != 'S')
                    quietSince = std::chrono::steady_clock::now();
                last = now;
            }
            if (std::chrono::steady_clock::now() - launched >= kSplash) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                FAIL() << "the program's main thread never slept during the splash";
            }
        }
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(child, SIGTERM);
        // A generous bound: a program that does not end is killed and the case fails.
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the program did not end after SIGTERM";
        }
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
        ASSERT_EQ(ended, child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
        EXPECT_TRUE(std::filesystem::exists(config / "Lumetra" / "Lumetra Defaults"));
        EXPECT_EQ(bytes(), before);
        if (c.when == When::splashWait) {
            EXPECT_LT(took, kPrompt) << "the program was kept " << took.count() << " ms after the signal";
        }
    }
}

}} // namespace
} // namespace lumetra::testing
