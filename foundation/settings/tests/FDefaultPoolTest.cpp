/*
 * Exercises the pool through its static functions: how sections are found, created, dropped and
 * removed, and when the store may be saved. A section is identified by name, and its version
 * decides whether the stored content is still usable. Saving depends on the order of calls: load,
 * then applyLoaded, then save, with close ending the cycle until the next load.
 */
#include "foundation/messaging/FDependencies.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/settings/tests/SettingsFixture.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Pool = testing::SettingsTest;

TEST_F(Pool, ASectionAskedForWithAnotherVersionStartsEmpty)
{
    FDefaults* v1 = FDefaultPool::getSection("Mixer", 1, true);
    ASSERT_NE(v1, nullptr);
    v1->setInt("width", 3);
    EXPECT_EQ(FDefaultPool::getSection("Mixer", 1, false), v1);

    EXPECT_EQ(FDefaultPool::getSection("Mixer", 2, false), nullptr); // the stored one is dropped
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 0);
    FDefaults* v2 = FDefaultPool::getSection("Mixer", 2, true);
    ASSERT_NE(v2, nullptr);
    EXPECT_TRUE(v2->isEmpty());
    EXPECT_EQ(v2->getVersion(), 2);

    // Going back to version 1 does not bring back the width of 3, since that section was dropped
    // when version 2 was asked for. The count of 1 shows that two versions of a name do not exist
    // side by side.
    FDefaults* again = FDefaultPool::getSection("Mixer", 1, true);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isEmpty());
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 1);
}

TEST_F(Pool, ADroppedSectionLeavesNoDependentsOrQueuedChangeBehind)
{
    struct Watcher : CmObject {
        void update(CmObject*, int32_t) override { ++heard; }
        int32_t heard = 0;
    } watcher;
    FDefaults* old = FDefaultPool::getSection("Watched", 1, true);
    old->addDependent(&watcher);
    // Queues a change instead of delivering it. If it outlived the section, the flush below would
    // still reach the watcher on behalf of an object that is gone.
    old->deferChanged(1);
    FDefaultPool::getSection("Watched", 2, true); // drops the old one
    EXPECT_EQ(FDependencies::getTable().countDependents(old), 0);
    EXPECT_FALSE(FDependencies::getTable().isDeferred(old));
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(watcher.heard, 0);
}

TEST_F(Pool, NoSectionForANullOrEmptyNameOrAfterClose)
{
    EXPECT_EQ(FDefaultPool::getSection(nullptr, 0, true), nullptr);
    EXPECT_EQ(FDefaultPool::getSection("", 0, true), nullptr);
    // Gives close a section to drop. Afterwards even a request that may create a section returns
    // null.
    FDefaultPool::setInt("Kept", "a", 1);
    FDefaultPool::close();
    EXPECT_TRUE(FDefaultPool::isClosed());
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 0);
    EXPECT_EQ(FDefaultPool::getSection("Kept", 0, true), nullptr);
    EXPECT_FALSE(FDefaultPool::setInt("Kept", "a", 1));
    int32_t out = 5;
    EXPECT_FALSE(FDefaultPool::lookupInt("Kept", "a", out));
    EXPECT_EQ(FDefaultPool::getString("Kept", "a"), nullptr);
}

TEST_F(Pool, ShortcutsCreateTheirSectionOfVersionZero)
{
    // The query finds no title but leaves an empty section behind, which the next call finds
    // without being allowed to create it.
    EXPECT_EQ(FDefaultPool::getString("Window", "title"), nullptr);
    FDefaults* made = FDefaultPool::getSection("Window", 0, false);
    ASSERT_NE(made, nullptr); // a query made it, empty
    EXPECT_TRUE(made->isEmpty());

    EXPECT_TRUE(FDefaultPool::setInt("Window", "x", 10));
    EXPECT_TRUE(FDefaultPool::setDouble("Window", "zoom", 1.25));
    EXPECT_TRUE(FDefaultPool::setString("Window", "title", "Mix"));
    int32_t x = 0;
    double zoom = 0;
    EXPECT_TRUE(FDefaultPool::lookupInt("Window", "x", x));
    EXPECT_TRUE(FDefaultPool::lookupDouble("Window", "zoom", zoom));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(zoom, 1.25);
    EXPECT_STREQ(FDefaultPool::getString("Window", "title"), "Mix");

    // Not released here, because setObject takes over the reference. The lookup returns the same
    // pointer, so the pool holds the object itself and not a copy.
    auto* object = new testing::TSavedValue;
    EXPECT_TRUE(FDefaultPool::setObject("Layouts", "main", object, 4));
    EXPECT_EQ(FDefaultPool::getObject("Layouts", "main", "TSavedValue", 4), object);
    EXPECT_EQ(FDefaultPool::getSection("Layouts", 4, false)->getVersion(), 4);
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 2);
}

TEST_F(Pool, RemoveSectionNeedsNameAndVersion)
{
    FDefaultPool::getSection("A", 1, true);
    // A wrong version removes nothing here, whereas getSection with a wrong version drops the
    // stored section.
    FDefaultPool::removeSection("A", 2);
    FDefaultPool::removeSection("", 1);
    EXPECT_NE(FDefaultPool::getSection("A", 1, false), nullptr);
    FDefaultPool::removeSection("A", 1);
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 0);
}

TEST_F(Pool, SavingBeforeTheSettingsWereAppliedOrAfterCloseWritesNothingUntilTheNextLoad)
{
    // Loading alone does not permit a save, even with no file to read. Saving starts to work once
    // applyLoaded has run.
    FDefaultPool::load("Defaults", "Test", 1); // no file yet
    EXPECT_FALSE(FDefaultPool::save());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(FDefaultPool::applyLoaded());
    FDefaultPool::setInt("Kept", "x", 1);
    EXPECT_TRUE(FDefaultPool::save());
    const std::string saved = testing::readFile(file());

    FDefaultPool::close(); // a save after close would write an empty store
    EXPECT_FALSE(FDefaultPool::save());
    EXPECT_EQ(testing::readFile(file()), saved);

    // The next program in the process loads what the first saved, and saves again.
    FDefaultPool::load("Defaults", "Test", 1);
    EXPECT_TRUE(FDefaultPool::applyLoaded());
    int32_t kept = 0;
    EXPECT_TRUE(FDefaultPool::lookupInt("Kept", "x", kept));
    EXPECT_EQ(kept, 1);
    FDefaultPool::setInt("Kept", "x", 2);
    EXPECT_TRUE(FDefaultPool::save());
    EXPECT_NE(testing::readFile(file()), saved);
}

TEST_F(Pool, TheSettingsFileIsReadableByItsUserAlone)
{
    // It may hold a proxy's password ("HttpHandlerDefaults", "Proxy Passwd").
    FDefaultPool::load("Defaults", "Test", 1);
    EXPECT_TRUE(FDefaultPool::applyLoaded());
    FDefaults* section = FDefaultPool::getSection("HttpHandlerDefaults", 0, true);
    ASSERT_NE(section, nullptr);
    section->setString("Proxy Passwd", "secret");
    ASSERT_TRUE(FDefaultPool::save());
    EXPECT_EQ(std::filesystem::status(file()).permissions(), std::filesystem::perms(0600));
    // Widens the mode by hand to show that a later save sets 0600 again and does not keep the mode
    // it finds on the file.
    std::filesystem::permissions(file(), std::filesystem::perms(0644));
    ASSERT_TRUE(FDefaultPool::save());
    EXPECT_EQ(std::filesystem::status(file()).permissions(), std::filesystem::perms(0600));
}

}} // namespace
} // namespace lumetra
