// The application's start-up and shut-down on the headless window server: the splash's
// status lines, the device list and the Shift key, the "DockIcon" setting, the skin files,
// the preferences and undo limit, the creator of created files, the about texts.
#include "project/app/tests/AppFixture.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GActionProcessor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/files/FFinderStamp.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/LinkOpener.h"
#include "midi/devicemanager/PSoundScript.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "ui/controls/UOnlineHelp.h"
#include "ui/skin/UIDescription.h"
#include "mixer/ui/AOpSurroundView.h"
#include "ui/controls/UJoyPad.h"
#include "ui/windows/UWindowManager.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppStartup = AppTest;

// Matches whole strings only, so a step such as "Initializing: Help System" has to be given with
// its prefix.
bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Device panels make the audio device's icon view by its class name alone.
TEST(AppRegistration, TheProgramMakesTheAudioIconViewByItsClassName)
{
    // No application is started in this test, so the class has to be in the registry without one.
    // The made object belongs to the caller, which is why it is released at the end.
    CmObject* made = FClassRegistry::getRegistry().createObject("PAudioIconView");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->getClassInfo()->inheritsFrom("UIconView"));
    made->release();
}

// The pitch shift setup views make their chord namer, tone generator and key converter by
// name.
TEST(AppRegistration, TheProgramKnowsTheChordNamerTheToneGeneratorAndTheKeyConverter)
{
    // Looks up the class record without making an object. PGeneratorPlayer is checked in this way
    // alone and is left out of the loop below, which makes instances.
    for (const char* name : {"PChordDetection", "PGeneratorPlayer", "PConvert"}) {
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_TRUE(record->inheritsFrom("CmObject")) << name;
    }
    for (const char* name : {"PChordDetection", "PConvert"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isTypeOf(name));
        made->release();
    }
}

TEST_F(AppStartup, TheSplashNamesEachStepAndTheAboutBoxTheBuild)
{
    auto* application = new PApplication();
    std::vector<std::string> splashLines;
    runApplication(*application, 2);
    // This is a reference into the application, so the application has to stay alive until the
    // last check on the steps.
    const std::vector<std::string>& steps = application->getStartupHistory();
    const std::vector<std::string> expected = {"Initializing: Resources", "Initializing: Default Values",
                                               "Initializing: Help System", "Initializing: Components",
                                               "Initializing: Devices"};
    // Guards the slice below: with fewer than five steps, begin() + 5 would run past the end of
    // the list.
    ASSERT_GE(steps.size(), expected.size());
    // Only the first five lines are compared exactly and in order. The lines after them depend on
    // the devices, so the loop checks just their prefix: rfind from position 0 gives 0 only when
    // the line starts with it.
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 5), expected);
    // Then one line per device of the studio, "Initializing: " and its name.
    for (size_t i = 5; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].rfind("Initializing: ", 0), 0u) << steps[i];

    // With true the call returns and leaves the window open, so its name and lines can be read
    // here. With false, further down, it returns only once the window has closed.
    application->showAbout(true);
    ASSERT_NE(application->getAboutWindow(), nullptr);
    EXPECT_STREQ(application->getAboutWindow()->getName().text(), "Initializing Lumetra Kiv...");
    EXPECT_EQ(application->getAboutLines(),
              (std::vector<std::string>{"Version 1.0.10 - Built on Feb 20 2006", "Initializing: "}));
    // A message replaces the text after the prefix in the last line and adds no new line.
    // "Devices" gives "Initializing: Devices", and an empty message leaves the bare prefix again.
    application->showStartupMessage("Devices");
    EXPECT_EQ(application->getAboutLines().back(), "Initializing: Devices");
    application->showStartupMessage("");
    EXPECT_EQ(application->getAboutLines().back(), "Initializing: ");
    // The about box (its texts: PAppFitTest) runs modally until Esc closes it.
    application->hideAbout();
    EXPECT_EQ(application->getAboutWindow(), nullptr);
    // The Esc press has to be queued, 100 ms ahead, before the box opens: showAbout(false) does
    // not return while the box is up, so a key sent after it would come too late.
    host.hold(100).key(ui::kKeyEscape);
    application->showAbout(false);
    EXPECT_EQ(application->getAboutWindow(), nullptr);
    application->release();
}

// The splash stays its minimum after the start-up unless a click or a key ends it sooner;
// the loop (the first idle pass) starts when it goes. One program run per case.
struct SplashPress {
    // Serves as the label in failure messages and as the source of the case's test name, so its
    // letters and digits must differ from those of the other cases.
    const char* what;
    int pressAtMs; // -1: nothing pressed
    bool key;
    // The range includes atLeast and excludes below: in the first case 8000 ms passes and 8100 ms
    // fails.
    int32_t atLeast, below; // from before the run to the first idle pass, ms
};

// Joins the application fixture with gtest's parameter interface, so that each SplashPress gets a
// fixture of its own.
class AppSplash : public AppTest, public ::testing::WithParamInterface<SplashPress> {};

// The input is queued first, then the clock is read, then the program runs. The time from that
// reading to the first idle pass shows how long the splash held the loop back.
TEST_P(AppSplash, TheSplashStaysItsMinimumUnlessAClickOrAKeyEndsIt)
{
    const SplashPress& c = GetParam();
    // A static setting, not one of the instance, so it can be put in place before the application
    // is made.
    UApplication::setMinimumSplashTime(8000);
    auto* application = new PApplication();
    // A press is queued before the run because runApplication returns only when the run is over. A
    // value of -1 queues nothing and leaves the splash to its minimum.
    if (c.pressAtMs >= 0) {
        host.hold(c.pressAtMs);
        if (c.key)
            host.key(ui::kKeySpace);
        else
            host.click(raster::pt(40, 700));
    }
    // Read after the application is made and the input is queued, so neither counts towards the
    // measured time.
    const int32_t start = UController::getMilliseconds();
    int32_t loopAt = -1;
    bool splashGone = false;
    // The callback runs inside the loop and copies what it sees into locals, since the checks come
    // after the application has been released. If it never ran, loopAt would stay -1 and the lower
    // bound would fail.
    runApplication(*application, 1, [&] {
        loopAt = UController::getMilliseconds();
        splashGone = application->getSplash() == nullptr && application->getAboutWindow() == nullptr;
    });
    application->release();
    EXPECT_GE(loopAt - start, c.atLeast) << c.what;
    EXPECT_LT(loopAt - start, c.below) << c.what;
    EXPECT_TRUE(splashGone) << c.what;
}

// The last case tells a click from the timeout: a press at 7900 ms must end the splash before 8000
// ms, so a splash that ignored the click and ran its full minimum would fail on the upper bound.
INSTANTIATE_TEST_SUITE_P(Presses, AppSplash,
                         ::testing::Values(SplashPress{"nothing", -1, false, 8000, 8000 + 100},
                                           SplashPress{"a click", 1000, false, 1000, 1000 + 100},
                                           SplashPress{"a key", 1000, true, 1000, 1000 + 100},
                                           SplashPress{"a click just before the minimum", 7900, false, 7900, 8000}),
                         [](const ::testing::TestParamInfo<SplashPress>& info) {
                             // Test names in gtest may not hold spaces, so only letters and digits
                             // are kept: "a click" becomes "aclick". The cast to unsigned char is
                             // needed because isalnum is undefined for negative values.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST_F(AppStartup, ShiftAloneSkipsTheStoredDeviceListShiftWithOptionDoesNot)
{
    // All four combinations of the two keys. Only Shift without Option gives false; adding Option
    // to it brings the stored list back.
    struct Case {
        std::vector<uint8_t> keys;
        bool loaded;
    } cases[] = {{{}, true}, {{ui::kKeyShift}, false}, {{ui::kKeyShift, ui::kKeyOption}, true}, {{ui::kKeyOption}, true}};
    for (const Case& c : cases) {
        // The keys go down before the application is made, so they are already held when the
        // start-up looks at them.
        for (uint8_t key : c.keys)
            host.keyDown(key);
        host.runTicks(2);
        auto* application = new PApplication();
        runApplication(*application, 2);
        EXPECT_EQ(application->loadedDeviceList(), c.loaded) << c.keys.size() << " keys";
        application->release();
        // The keys are let go again, so that the next case starts with only its own keys held.
        for (uint8_t key : c.keys)
            host.keyUp(key);
        host.runTicks(2);
        // The settings pool is shared by the whole process, so it is reset between the programs
        // this loop starts.
        FDefaultPool::resetForTesting();
    }
}

TEST_F(AppStartup, DockIconIsStoredOnceAndNothingIsAsked)
{
    auto* application = new PApplication();
    // The setting is looked up while the program runs. The value starts at 0, so the check for 1
    // cannot pass on a leftover.
    runApplication(*application, 2, [] {
        int32_t value = 0;
        EXPECT_TRUE(FDefaultPool::lookupInt("Application", "DockIcon", value));
        EXPECT_EQ(value, 1);
    });
    application->release();
    for (const auto& record : host.alerts().records())
        EXPECT_EQ(record.request.message.find("Dock"), std::string::npos) << record.request.message;
    // The second start finds the setting the first one saved.
    FDefaultPool::resetForTesting();
    auto* again = new PApplication();
    runApplication(*again, 2, [] {
        int32_t value = 0;
        EXPECT_TRUE(FDefaultPool::lookupInt("Application", "DockIcon", value));
        EXPECT_EQ(value, 1);
    });
    again->release();
    // Covers both starts: no alert may have come up that the test had not provided an answer for.
    EXPECT_TRUE(host.alerts().unscripted().empty());
}

// Earlier builds kept the program's files under its window name, apart from the command line's.
TEST_F(AppStartup, AnEarlierBuildsFoldersMoveIntoTheOnesTheCommandLineShares)
{
    namespace fs = std::filesystem;
    const fs::path config = folders.root() / "config", data = folders.root() / "data";
    // Makes the missing parent folders first. The stream is a temporary, so the file is closed and
    // complete on disk when the call returns.
    const auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty text
    // also proves that the file exists.
    const auto read = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Two cases in one folder: Synth.txt exists only in the earlier folder and must move, while
    // Both.txt also has a shared copy, which must win without being overwritten.
    write(data / "Lumetra Kiv/Scripts/Patchnames/Synth.txt", "old synth");
    write(data / "Lumetra Kiv/Scripts/Patchnames/Both.txt", "the earlier one");
    write(data / "Lumetra/Scripts/Patchnames/Both.txt", "the shared one");
    write(config / "Lumetra Kiv/Key Commands.xml", "keys");
    write(config / "Lumetra/Lumetra Kiv Defaults", "");
    auto* application = new PApplication();
    std::string scripts;
    runApplication(*application, 2,
                   [&] { scripts = PSoundScriptManager::getScriptFolder().nativePath(); });
    application->release();
    // Compared as paths, element by element, so a doubled separator in the native path would not
    // matter.
    EXPECT_EQ(fs::path(scripts), data / "Lumetra/Scripts/Patchnames");
    EXPECT_EQ(read(data / "Lumetra/Scripts/Patchnames/Synth.txt"), "old synth");
    EXPECT_EQ(read(data / "Lumetra/Scripts/Patchnames/Both.txt"), "the shared one");
    // What both hold stays where it was, so nothing is lost, and keeps its folder.
    EXPECT_EQ(read(data / "Lumetra Kiv/Scripts/Patchnames/Both.txt"), "the earlier one");
    EXPECT_FALSE(fs::exists(data / "Lumetra Kiv/Scripts/Patchnames/Synth.txt"));
    EXPECT_EQ(read(config / "Lumetra/Key Commands.xml"), "keys");
    // Key Commands.xml was the only file in the earlier config folder, so the folder goes once it
    // has moved. The earlier data folder stays, because Both.txt is still in it.
    EXPECT_FALSE(fs::exists(config / "Lumetra Kiv"));
    // The settings are the file lumetra-cli reads.
    EXPECT_FALSE(fs::exists(config / "Lumetra/Lumetra Kiv Defaults"));
    EXPECT_TRUE(fs::exists(config / "Lumetra/Lumetra Defaults"));
}

TEST_F(AppStartup, ACorruptSkinArchiveEndsTheStart)
{
    // Replaces the archive with plain text before the start. The temporary stream closes the file
    // at the end of the statement.
    std::ofstream(folders.contents() / "Resources" / "skin.brf") << "not a skin";
    auto* application = new PApplication();
    runApplication(*application, 2);
    EXPECT_TRUE(application->skinFailed());
    EXPECT_EQ(application->exitCode(), 1);
    // The help system step comes after the resources in a normal start, so its absence shows that
    // the start stopped early and did not merely report an error.
    EXPECT_FALSE(contains(application->getStartupHistory(), "Initializing: Help System"));
    application->release();
}

TEST_F(AppStartup, WithoutASkinArchiveTheDevelopmentSkinFiveLevelsUpIsLoaded)
{
    // Contents five levels below a source tree with resource/lumetra/skin.xml.
    const std::filesystem::path source = folders.root() / "source";
    // Counting up from Contents: lumetra, share, release, build, source. The fifth step lands on
    // the source folder, where resource/lumetra/skin.xml is looked for.
    const std::filesystem::path contents = source / "build/release/share/lumetra/Contents";
    // Resources is made but gets no skin.brf, which is what sends the start to the development
    // skin.
    std::filesystem::create_directories(contents / "Resources");
    std::filesystem::create_directories(source / "resource/lumetra");
    std::ofstream(source / "resource/lumetra/skin.xml") << "<skin/>";
    ::setenv("LUMETRA_CONTENTS", contents.c_str(), 1);
    // LUMETRA_CONTENTS has to be set before this point, and the 1 passed to setenv makes it
    // replace a value that is already there.
    auto* application = new PApplication();
    runApplication(*application, 2);
    EXPECT_FALSE(application->skinFailed());
    EXPECT_EQ(application->getSkinPath().nativePath(), (source / "resource/lumetra/skin.xml").string());
    EXPECT_TRUE(contains(application->getStartupHistory(), "Initializing: Help System"));
    application->release();
}

TEST_F(AppStartup, TheProgramsOwnSkinArchiveIsLoaded)
{
    folders.installProgramSkin();
    auto* application = new PApplication();
    runApplication(*application, 2);
    EXPECT_FALSE(application->skinFailed());
    EXPECT_NE(UIWizard::instance().getDescription()->findViewDescription("Demo"), nullptr);
    EXPECT_NE(UIWizard::instance().getDescription()->findViewDescription("PopupSliderVertical"), nullptr);
    EXPECT_TRUE(contains(application->getStartupHistory(), "Initializing: Help System"));
    // The surround panner's pictures come from it, and its window factory is registered.
    for (const bool small : {false, true}) {
        // The view is given an empty rectangle, so the width of 322, or 60 for the small form,
        // cannot come from the caller.
        auto* view = new AOpSurroundView(URect(0, 0, 0, 0), nullptr, small, nullptr, nullptr);
        ASSERT_NE(view->getBitmap(), nullptr) << small;
        EXPECT_EQ(view->getWidth(), small ? 60 : 322);
        EXPECT_EQ(view->getPad()->getHandleSize(), small ? 4 : 12);
        view->release();
    }
    // Checked before the application is released, while its registrations are still in place.
    EXPECT_NE(UWindowManager::getInstance()->findFactoryById("AOpSurround"), nullptr);
    application->release();
}

// Programs one after the other, each over a window manager of its own (as a case that makes
// the window layouts anew leaves one): each program's start lists the surround panner's
// window factory in the manager it works with.
TEST_F(AppStartup, EachProgramsWindowManagerListsTheSurroundPannersFactory)
{
    folders.installProgramSkin();
    // The second pass is the one that matters: a factory registered only once per process would be
    // in the first manager and missing from the second.
    for (int program = 0; program < 2; ++program) {
        SCOPED_TRACE(program);
        UWindowManager::destroyInstance();
        auto* application = new PApplication();
        bool listed = false;
        runApplication(*application, 2,
                       [&] { listed = UWindowManager::getInstance()->findFactoryById("AOpSurround") != nullptr; });
        application->release();
        EXPECT_TRUE(listed);
    }
}

// The program itself, as a user starts it: its own skin archive in the bundle, a relative
// screenshot name (the start-up changes the working folder), the headless server.
TEST_F(AppStartup, TheProgramStartsWithItsOwnSkinAndWritesARelativeScreenshotWhereItWasStarted)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path started = folders.root() / "started here";
    std::filesystem::create_directories(started);
    // The shell changes folder, not the test process, and && keeps the program from running if
    // that fails. The quotes are needed because the folder name has a space. Leak detection is off
    // because a leak report would change the exit code checked below.
    const std::string command = "cd '" + started.string() +
                                "' && LUMETRA_UI_BACKEND=headless ASAN_OPTIONS=detect_leaks=0 '" +
                                std::string(LUMETRA_PROGRAM) + "' '" + project + "' --screenshot shot.png >/dev/null 2>&1";
    ASSERT_EQ(runCommand(command), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(started / "shot.png"));
    EXPECT_FALSE(std::filesystem::exists(folders.contents() / "shot.png"));

    // A skin archive the program cannot read ends it as failed, not as done.
    std::filesystem::remove(folders.contents() / "Resources" / "skin.brf");
    std::ofstream(folders.contents() / "Resources" / "skin.brf") << "not a skin";
    // The same command as before, so the skin is the only difference. The status matches the
    // exitCode() of 1 that a corrupt archive gives inside the process.
    EXPECT_EQ(runCommand(command), 1);
}

TEST_F(AppStartup, ThePreferencesOfferNoMaximumUndoAndUndoKeepsTenSteps)
{
    auto* application = new PApplication();
    // Both start at the value that fails. The ASSERT in the callback leaves only the callback, so
    // if the manager were null the checks after the run would still fail.
    bool maximumUndo = true, showTips = false;
    runApplication(*application, 2, [&] {
        GPreferenceManager* manager = GPreferenceManager::getInstance();
        ASSERT_NE(manager, nullptr);
        // A preference is addressed by its group and then its name, and the list has to end with a
        // null pointer.
        const char* const undo[] = {"User Interface", "Maximum Undo", nullptr};
        const char* const tips[] = {"User Interface", "Show Tips", nullptr};
        maximumUndo = manager->getPreference(undo) != nullptr;
        showTips = manager->getPreference(tips) != nullptr;
    });
    EXPECT_FALSE(maximumUndo);
    EXPECT_TRUE(showTips);
    EXPECT_EQ(GActionProcessor::getMaxUndo(), 10);
    application->release();
}

// The help system's start-up step reads the bundle's map, so that F1 and the help buttons
// open pages of the book beside it; a start without a map still makes the online help.
TEST_F(AppStartup, TheHelpSystemStepLoadsTheBundlesHelpMap)
{
    for (const bool withMap : {true, false}) {
        SCOPED_TRACE(withMap ? "map" : "no map");
        const std::filesystem::path help = folders.contents() / "Help";
        // Clears what the first pass wrote, so that the second pass really has no map.
        std::filesystem::remove_all(help);
        if (withMap) {
            std::filesystem::create_directories(help / "Lumetra Help" / "pgs");
            // Lines in the map end in a carriage return, and binary mode writes them as they are.
            // The spaces around the key and the page name are not part of them: the entry is found
            // as "mixer window" and its page ends in "mixer.html".
            std::ofstream(help / "help map.txt", std::ios::binary) << "// pages\r<Mixer>\r  mixer window : mixer.html \r";
            std::ofstream(help / "Lumetra Help" / "pgs" / "mixer.html") << "<html></html>";
        }
        ui::clearOpenedHelp();
        auto* application = new PApplication();
        bool shown = false;
        runApplication(*application, 2, [&] {
            UOnlineHelp* online = UOnlineHelp::get();
            ASSERT_NE(online, nullptr);
            const std::string* page = online->findPage("mixer window");
            EXPECT_EQ(page != nullptr, withMap);
            if (page) {
                EXPECT_EQ(*page, "[0]mixer.html");
            }
            // The result tells whether a page was opened: true with the map, false without it,
            // when nothing may be added to the opened pages either.
            shown = online->showHelp("mixer window");
        });
        application->release();
        EXPECT_EQ(shown, withMap);
        // An ASSERT, because the element read below exists only if the count is right.
        ASSERT_EQ(ui::openedHelpPages().size(), withMap ? 1u : 0u);
        if (withMap) {
            EXPECT_EQ(ui::openedHelpPages()[0].page, "pgs/mixer.html");
        }
        ui::clearOpenedHelp();
        // The online help is shared by the process, so it is shut down here to keep the first
        // pass's map out of the second.
        UOnlineHelp::shutDown();
    }
}

TEST_F(AppStartup, FilesTheProgramCreatesCarryItsCreator)
{
    // Stamps from earlier tests are dropped, so that the one found below comes from this run.
    clearFinderStampsForTesting();
    auto* application = new PApplication();
    const std::filesystem::path plain = folders.root() / "created.txt";
    runApplication(*application, 2, [&] {
        FNPath path(plain.c_str(), kPathFile);
        FNFileSystem& files = FNFileSystem::getNativeFileSystem();
        // The file is created while the program runs, through the ordinary file system call and
        // with no creator passed in. If creation fails there is no stream to close, and the
        // missing stamp fails the test below.
        if (FStream* stream = files.createFile(&path, 0, nullptr, nullptr))
            files.closeFile(stream);
    });
    application->release();
    FFinderStamp stamp;
    ASSERT_TRUE(findFinderStamp(plain.string(), stamp));
    EXPECT_EQ(stamp.creator, 0x42724C75u); // 'BrLu'
    FFinderStamp stored;
    // The attribute on the file itself is checked only where it can be read back; otherwise the
    // stamp found above is the whole check.
    if (readFinderStampAttribute(plain.string(), stored)) {
        EXPECT_EQ(stored.creator, 0x42724C75u);
    }
}

TEST_F(AppStartup, ASavedProjectCarriesTheCreatorAndTheProjectType)
{
    clearFinderStampsForTesting();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    // Has to be given before the run, since the project is opened as part of it and is the active
    // document when the callback saves it.
    application->setStartupProjects({project});
    bool saved = false;
    runApplication(*application, 3, [&] {
        // The cast also gives null when no document is active or it is of another kind. The ASSERT
        // then leaves the callback and saved stays false.
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        saved = application->saveProject(document, nullptr);
    });
    application->release();
    EXPECT_TRUE(saved);
    FFinderStamp stamp;
    ASSERT_TRUE(findFinderStamp(project, stamp));
    EXPECT_EQ(stamp.creator, 0x42724C75u);
    EXPECT_EQ(stamp.type, 0x53765052u); // 'SvPR'
}

}} // namespace
} // namespace lumetra::testing
