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

#include <algorithm>
#include <fstream>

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

// A song or an arrangement opened as a file goes the way of the menu command, through the
// filter the converter lists for its type; a part file has no filter yet.
TEST_F(OldSongImport, OpeningSongsAndArrangementsImportsThem)
{
    const std::string song = writeOldSong(folders.root());
    oldtest::ArrangementLayout arrangement;
    oldtest::RecordLayout track;
    track.name = "Alone";
    arrangement.records.push_back(track);
    const oldtest::Bytes bytes = arrangement.build();
    const fs::path arr = folders.root() / "Single.arr";
    std::ofstream(arr, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data.data()), std::streamsize(bytes.size()));
    const fs::path part = folders.root() / "Piece.prt";
    std::ofstream(part, std::ios::binary).write("x", 1);
    for (const char* sub : {"One", "Two"})
        fs::create_directories(folders.root() / sub);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    std::vector<bool> can;
    std::vector<std::string> titles;
    std::vector<std::string> arrangementRows;
    runApplication(*application, 3, [&] {
        for (const fs::path& path : {fs::path(song), arr, part})
            can.push_back(application->canOpenFile(FNPath(path.c_str(), kPathFile)));
        files.choose({(folders.root() / "One").string()});
        FNPath songPath(song.c_str(), kPathFile);
        EXPECT_TRUE(application->openFile(songPath));
        files.choose({(folders.root() / "Two").string()});
        FNPath arrangementPath(arr.c_str(), kPathFile);
        EXPECT_TRUE(application->openFile(arrangementPath));
        if (auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument()))
            arrangementRows = projectWindowRows(document);
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible)
                titles.push_back(info.title);
    });
    application->release();
    dialogs::setBackend(nullptr);
    EXPECT_EQ(can, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(arrangementRows, std::vector<std::string>{"Track 1: MIDI \"Alone\""});
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Lumetra Kiv Project - Old Song", "Lumetra Kiv Project - Single"}));
}

}} // namespace
} // namespace lumetra::testing
