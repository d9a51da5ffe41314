/*
 * Checks the recent documents list from the container up to the application. Two tests work on
 * lists of their own, for the order and limit of the paths and for a round trip through a binary
 * archive. The other two use the shared instance, which feeds the Recent menu, receives its
 * commands and is stored with the default settings. The paths are built with file(), and a real
 * file is written wherever reading the list back depends on it.
 */
#include "framework/application/tests/ApplicationTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using RecentDocumentsTest = ApplicationTest;

std::vector<std::string> namesOf(const GRecentDocumentPaths& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.count(); ++i)
        names.push_back(list.at(i)->getName());
    return names;
}

TEST_F(RecentDocumentsTest, TheListKeepsNinePathsNewestFirst)
{
    GRecentDocumentPaths list;
    for (int i = 1; i <= 10; ++i) {
        FNPath path(file("song" + std::to_string(i) + ".tdoc").c_str(), kPathFile);
        EXPECT_TRUE(list.add(&path));
        // The count grows with each path and then stops: after the ninth it is 9, and after the
        // tenth still 9, because song1 has dropped off the end.
        EXPECT_EQ(list.count(), std::min(i, 9)) << i;
    }
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"song10.tdoc", "song9.tdoc", "song8.tdoc", "song7.tdoc",
                                                       "song6.tdoc", "song5.tdoc", "song4.tdoc", "song3.tdoc",
                                                       "song2.tdoc"}));

    // The newest again: nothing changes, and the oldest keeps its place.
    FNPath newest(file("song10.tdoc").c_str(), kPathFile);
    // The result tells whether the list changed, so a path that is already at the front gives
    // false.
    EXPECT_FALSE(list.add(&newest));
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(list.at(8)->getName(), std::string("song2.tdoc"));
    // An older one moves to the front without losing the oldest.
    FNPath older(file("song5.tdoc").c_str(), kPathFile);
    // The list now runs 5, 10, 9, 8, 7, 6, 4, 3, 2: the path was taken out of its old place before
    // going to the front, so nothing was pushed off.
    EXPECT_TRUE(list.add(&older));
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(list.at(0)->getName(), std::string("song5.tdoc"));
    EXPECT_EQ(list.at(8)->getName(), std::string("song2.tdoc"));
    EXPECT_FALSE(list.add(nullptr));
}

TEST_F(RecentDocumentsTest, MenusShowTheListAndRebuildOnlyWhenItChanged)
{
    UMenuBar* bar = app->createMenuBar();
    UMenu* menu = app->createRecentMenu("Recent");
    UMenuItem* holder = nullptr;
    UMenu* fileMenu = app->getFirstStandardMenu();
    // Menu items are numbered from 1, so the loop includes countItems() itself. The item wanted is
    // the one in the first standard menu that has the Recent menu as its submenu.
    for (int32_t n = 1; n <= fileMenu->countItems(); ++n)
        if (fileMenu->getItemByNumber(n)->getSubMenu() == menu)
            holder = fileMenu->getItemByNumber(n);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(menu->countItems(), 0);
    EXPECT_FALSE(holder->isEnabled()) << "an empty recent menu is disabled";

    savedDocument(file("a.tdoc"), "a")->release();
    savedDocument(file("b.tdoc"), "b")->release();
    ASSERT_EQ(menu->countItems(), 2);
    EXPECT_TRUE(holder->isEnabled());
    EXPECT_EQ(menu->getItemByNumber(1)->getTitle(), "1 b.tdoc");
    // The title counts from 1 but the tag from 0; the tag is the path's index in the list.
    EXPECT_EQ(menu->getItemByNumber(1)->getTag(), 0);
    EXPECT_EQ(menu->getItemByNumber(2)->getTitle(), "2 a.tdoc");
    EXPECT_EQ(menu->getItemByNumber(2)->getTag(), 1);
    EXPECT_EQ(menu->getItemByNumber(1)->getTarget(), &GRecentDocumentPaths::instance());

    // Reopening the newest keeps the very same items.
    UMenuItem* first = menu->getItemByNumber(1);
    FNPath b(file("b.tdoc").c_str(), kPathFile);
    EXPECT_TRUE(app->addRecentDocument(&b));
    EXPECT_EQ(menu->getItemByNumber(1), first);

    // Choosing an item opens its document.
    app->opened.clear();
    auto* choice = new FMessage(UController::kMenuCommandMessage);
    choice->setInt("Tag", 1);
    // Tag 1 is the second item, a.tdoc. Opening it also makes it the newest, which is why it has
    // the title "1 a.tdoc" afterwards.
    EXPECT_TRUE(GRecentDocumentPaths::instance().handleMessage(choice));
    choice->release();
    ASSERT_EQ(app->opened.size(), 1u);
    EXPECT_EQ(app->opened[0], file("a.tdoc"));
    EXPECT_EQ(menu->getItemByNumber(1)->getTitle(), "1 a.tdoc");
    bar->release();
}

TEST_F(RecentDocumentsTest, PathsWhoseFilesAreGoneAreDroppedWhenRead)
{
    GRecentDocumentPaths list;
    for (const char* name : {"kept.tdoc", "deleted.tdoc", "also-kept.tdoc"}) {
        writeFile(file(name), "x");
        FNPath path(file(name).c_str(), kPathFile);
        list.add(&path);
    }
    FMemoryStream stream;
    {
        // The writing archive is confined to this block, so it is gone before the same stream is
        // read.
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(list.write(archive));
    }
    // The file goes after the list was written, so the stream still holds three paths and it is
    // the reading that leaves one out.
    std::filesystem::remove(file("deleted.tdoc"));
    // Writing left the stream at its end; reading has to begin at the start.
    stream.rewind();
    GRecentDocumentPaths restored;
    FBinaryArchive archive(&stream, false);
    ASSERT_TRUE(restored.read(archive));
    EXPECT_EQ(namesOf(restored), (std::vector<std::string>{"also-kept.tdoc", "kept.tdoc"}));
}

TEST_F(RecentDocumentsTest, TheListSurvivesARunThroughTheSettingsFile)
{
    writeFile(file("song.tdoc"), "x");
    FNPath path(file("song.tdoc").c_str(), kPathFile);
    GRecentDocumentPaths::instance().add(&path);
    // No settings file yet: the first load names it and finds nothing.
    EXPECT_FALSE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    ASSERT_TRUE(FDefaultPool::save());

    // Emptying the shared list first means that the path found below can have come from the
    // settings file alone.
    GRecentDocumentPaths::instance().clear();
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    EXPECT_EQ(namesOf(GRecentDocumentPaths::instance()), (std::vector<std::string>{"song.tdoc"}));
}

}} // namespace
} // namespace lumetra::testing
