/*
 * Checks that a path can be stored as text in the "Default Paths" section and loaded back, and
 * that the file system's default folder survives a save and a reload. The first two tests work on
 * the pool in memory. The last runs the file system's own start-up hook and goes through the
 * settings file.
 */
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/tests/SettingsFixture.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using DefaultPaths = testing::SettingsTest;

TEST_F(DefaultPaths, APathRememberedUnderAKeyComesBackWithItsOwnKindAndFlags)
{
    FNPath take("/home/me/Audio/Take 1.wav", kPathFile);
    take.storeAsDefault("Default Path for \".wav\" Files");
    EXPECT_STREQ(FDefaultPool::getString("Default Paths", "Default Path for \".wav\" Files"), "/home/me/Audio/Take 1.wav");

    // Differs from the stored path in kind, flags and file type, which shows what loading
    // replaces: the text changes, the kind and flags stay, and the file type is cleared.
    FNPath folder("/elsewhere/", kPathFolder);
    folder.setFlags(1);
    folder.setFileType(FFileType("Wave File", "WAVE", "wav"));
    ASSERT_TRUE(folder.loadDefault("Default Path for \".wav\" Files"));
    EXPECT_STREQ(folder.getName(), "Take 1.wav");
    EXPECT_STREQ(folder.getFolder(), "/home/me/Audio/");
    EXPECT_TRUE(folder.isFolder());
    EXPECT_EQ(folder.getFlags(), 1);
    EXPECT_FALSE(folder.isTextUtf8());
    EXPECT_STREQ(folder.FPath::getFileType().getDescription(), ""); // emptied, found again lazily
}

TEST_F(DefaultPaths, NothingRememberedForAMissingKey)
{
    FNPath path("/a/b", kPathFile);
    // Neither a null nor an empty key may create an entry, so the section checked below is still
    // empty.
    path.storeAsDefault(nullptr);
    path.storeAsDefault("");
    EXPECT_TRUE(FDefaultPool::getSection("Default Paths", 0, true)->isEmpty());
    EXPECT_FALSE(path.loadDefault("never stored"));
    EXPECT_FALSE(path.loadDefault(nullptr));
    EXPECT_STREQ(path.getFolder(), "/a/");
    EXPECT_STREQ(path.getName(), "b");
}

TEST_F(DefaultPaths, TheFileSystemsDefaultFolderIsRememberedAcrossRuns)
{
    // The hook is looked up by name so that the test can call it at a chosen moment.
    const FInitializer* hook = nullptr;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (std::strcmp(FInitializer::getHook(i)->getName(), "FNFileSystem") == 0)
            hook = FInitializer::getHook(i);
    ASSERT_NE(hook, nullptr);
    FNFileSystem::resetNativeFileSystemForTesting();
    FNPath& start = FNFileSystem::getNativeFileSystem().getDefaultFolder();

    ASSERT_TRUE(hook->getFunction()()); // registers the load and save hooks
    ASSERT_TRUE(loadAndApply());
    start = FNPath("/music/projects/", kPathFolder);
    ASSERT_TRUE(FDefaultPool::save());

    // Resetting both the pool and the file system imitates a new process, so the folder can come
    // back just from the saved file. The hook must run again before the load.
    FDefaultPool::resetForTesting();
    FNFileSystem::resetNativeFileSystemForTesting();
    ASSERT_TRUE(hook->getFunction()());
    ASSERT_TRUE(loadAndApply());
    FNPath& again = FNFileSystem::getNativeFileSystem().getDefaultFolder();
    EXPECT_STREQ(again.fullPath().text(), "/music/projects");
    FNFileSystem::resetNativeFileSystemForTesting();
}

}} // namespace
} // namespace lumetra
