// File > Export and File > Import list the project filters the Components folder holds:
// the text project filter writes the demo project as its text description and reads it
// back as a new project in the working folder the user chooses, which shows the demo's
// tracks as the demo's window does.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ProjectFilterScenes.h"
#include "project/app/tests/VideoImportScenes.h"

#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/projectfilter/PFilterTimes.h"
#include "project/projectfilter/PProjectFilterHandler.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

class ProjectFilterMenus : public AppTest {
protected:
    ProjectFilterMenus()
    {
        folders.installProgramSkin();
        installed = installTextProjectFilter(folders.contents());
        dialogs::setBackend(&files);
        dialogs::setAlertBackend(&alerts);
    }
    ~ProjectFilterMenus() override
    {
        dialogs::setBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        removeTextProjectFilter();
    }
    // The program on the demo project, with the text project filter in its Components
    // folder; none when the demo could not be made.
    PApplication* startWithTheFilter()
    {
        const std::string project = makeDemoProject(folders.root() / "demo");
        if (!installed || project.empty())
            return nullptr;
        auto* application = new PApplication();
        application->setStartupProjects({project});
        startOwnDeck();
        stepThroughTheProgramsLoop();
        return application;
    }
    bool installed = false;
    dialogs::ScriptedDialogs files;
    dialogs::ScriptedAlerts alerts;
};

TEST_F(ProjectFilterMenus, TheDemoExportsAsTextAndComesBackAsANewProject)
{
    PApplication* application = startWithTheFilter();
    ASSERT_NE(application, nullptr);
    const fs::path described = folders.root() / "Demo.ltp";
    const fs::path again = folders.root() / "Again.ltp";
    const fs::path projectFolder = folders.root() / "Imported";
    fs::create_directories(projectFolder);
    std::vector<std::string> demoRows, importedRows;
    std::string name;
    bool newDocument = false;
    int32_t liveAfterExport = -1;
    runApplication(*application, 5, [&] {
        ASSERT_TRUE(host.runUntilIdle());
        PArrangement* demo = activeProjectOf(*application);
        ASSERT_NE(demo, nullptr);
        demoRows = projectWindowRows(demo);
        files.choose({described.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Export", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        liveAfterExport = filterInterfaces::liveCount();
        files.choose({described.string()});
        files.choose({projectFolder.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        PArrangement* document = activeProjectOf(*application);
        ASSERT_NE(document, nullptr);
        newDocument = document != demo;
        name = document->getName().text();
        importedRows = projectWindowRows(document);
        host.moveTo(raster::pt(1200, 780)); // no help tag over the window
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        expectGolden(demoTrackRows(host.server().composite()), LUMETRA_APP_TEST_DATA, "demo-track-rows");
        // The new project exported again describes what the demo's description does.
        files.choose({again.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Export", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
    });
    host.setStep([] {});
    application->release();

    EXPECT_EQ(liveAfterExport, 0) << "the export left a cursor alive";
    EXPECT_EQ(filterInterfaces::liveCount(), 0) << "the import left a cursor alive";
    EXPECT_TRUE(alerts.records().empty());
    ASSERT_EQ(files.requests().size(), 4u);
    EXPECT_EQ(files.requests()[0].title, "Export Text Project Description");
    EXPECT_EQ(files.requests()[0].mode, dialogs::DialogMode::saveFile);
    ASSERT_FALSE(files.requests()[0].filters.empty());
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"ltp"});
    EXPECT_EQ(files.requests()[1].title, "Import Text Project");
    EXPECT_EQ(files.requests()[1].mode, dialogs::DialogMode::openFile);

    const std::string text = readWithPlaceholder(described, folders.root().string());
    std::ifstream golden(fs::path(LUMETRA_APP_TEST_DATA) / kTextProjectGolden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);

    // Only the name differs: the demo's is its file's, the new project has none yet.
    std::string second = readWithPlaceholder(again, folders.root().string());
    const std::string demoName = "name \"Demo.lpr\"\n", newName = "name \"Demo\"\n";
    ASSERT_NE(second.find(newName), std::string::npos) << second;
    second.replace(second.find(newName), newName.size(), demoName);
    EXPECT_EQ(second, text);

    EXPECT_TRUE(newDocument);
    EXPECT_EQ(name, "Demo");
    EXPECT_EQ(importedRows, demoRows);
}

// A cancelled working-folder choice makes no project and says nothing; the filter's
// file type opens through the first matching filter.
TEST_F(ProjectFilterMenus, ACancelledWorkingFolderLeavesNoProjectAndOpeningTheTypeImports)
{
    PApplication* application = startWithTheFilter();
    ASSERT_NE(application, nullptr);
    const fs::path described = folders.root() / "Demo.ltp";
    PArrangement* demo = nullptr;
    PArrangement* afterCancel = nullptr;
    PArrangement* opened = nullptr;
    bool canOpen = false;
    runApplication(*application, 5, [&] {
        ASSERT_TRUE(host.runUntilIdle());
        demo = activeProjectOf(*application);
        files.choose({described.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Export", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        files.choose({described.string()});
        files.cancel();
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        afterCancel = activeProjectOf(*application);
        FNPath path(described.c_str(), kPathFile);
        canOpen = application->canOpenFile(path);
        const fs::path folder = folders.root() / "Opened";
        fs::create_directories(folder);
        files.choose({folder.string()});
        EXPECT_TRUE(application->openFile(path));
        opened = activeProjectOf(*application);
    });
    host.setStep([] {});
    application->release();
    EXPECT_EQ(afterCancel, demo) << "the cancelled import made a project";
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(canOpen);
    EXPECT_NE(opened, demo);
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
}

}} // namespace
} // namespace lumetra::testing
