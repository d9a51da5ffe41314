// File > Import > "Lumetra Song...": an older generation's song opens as a new project
// named after it, in the project folder the user chooses, with its tracks, folder and
// markers as the project window's rows.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/OldSongImportScenes.h"
#include "project/app/tests/VideoImportScenes.h"

#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

class OldSongImport : public AppTest {
protected:
    OldSongImport() { folders.installProgramSkin(); }
};

TEST_F(OldSongImport, TheMenuOpensASongAsANewProjectNamedAfterIt)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::string song = writeOldSong(folders.root());
    const fs::path projectFolder = folders.root() / "Imported";
    fs::create_directories(projectFolder);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    startOwnDeck();
    stepThroughTheProgramsLoop();
    std::vector<std::string> rows;
    std::string name;
    runApplication(*application, 5, [&] {
        ASSERT_TRUE(host.runUntilIdle());
        files.choose({song});
        files.choose({projectFolder.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Lumetra Song..."}));
        ASSERT_TRUE(host.runUntilIdle());
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        name = document->getName().text();
        rows = projectWindowRows(document);
        host.moveTo(raster::pt(1200, 780)); // no help tag over the window
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        expectGolden(importedWindowShot(host.server().composite()), LUMETRA_APP_TEST_DATA, kOldSongGolden);
    });
    host.setStep([] {});
    application->release();
    dialogs::setBackend(nullptr);

    ASSERT_GE(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].title, "Import Lumetra Song");
    ASSERT_FALSE(files.requests()[0].filters.empty());
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"all"});
    EXPECT_EQ(name, "Old Song");
    EXPECT_EQ(rows, (std::vector<std::string>{"Track 1: Marker \"Marker\"", "Track 2: MIDI \"Piano\"",
                                              "Track 3: MIDI \"Bass\"", "Track 4: Folder \"Recordings\"",
                                              "Track 5: Audio \"Vocals\""}));
}

}} // namespace
} // namespace lumetra::testing
