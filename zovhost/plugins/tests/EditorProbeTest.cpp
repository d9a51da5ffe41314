// The editor probe in the scanner child: editors that crash in opening or drawing, hang,
// or ask for too much are marked bad with the file's date and are not tried again until
// the file changes; a working editor passes once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "zovhost/plugins/AFxEntry.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class EditorProbeTest : public PlugInTest {
protected:
    void TearDown() override
    {
        ::unsetenv("FIXTURE_HOSTILE");
        AFxManager::resetEditorProbesForTesting();
        AFxManager::setEditorProbeTimeout(10000);
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
        PlugInTest::TearDown();
    }
    // The hostile fixture alone, bringing the editor `behaviour` names.
    AFxEntry* hostile(const char* behaviour)
    {
        folder_ = makeTemporaryFolder("editor-probe");
        copyBundle(fixtureBundle("Hostile"), folder_);
        FDefaultPool::resetForTesting();
        AFxManager::resetEditorProbesForTesting();
        ::setenv("FIXTURE_HOSTILE", behaviour, 1);
        build(folder_);
        const int32_t index = indexOf("Fixture Hostile");
        return index >= 0 ? manager().getPlugInEntry(index) : nullptr;
    }
    int32_t mark()
    {
        int32_t bad = 0;
        FDefaults* section = AFxManager::getPlugInSettings("Fixture Hostile", "");
        return section != nullptr && section->lookupInt("Editor Bad", bad) ? bad : 0;
    }
    std::string folder_;
};

TEST_F(EditorProbeTest, FailingEditorsAreMarkedWithTheFileDate)
{
    for (const char* behaviour : {"editor-crash-open", "editor-crash-draw", "editor-hang", "editor-huge"}) {
        SCOPED_TRACE(behaviour);
        AFxManager::setEditorProbeTimeout(300);
        AFxEntry* entry = hostile(behaviour);
        ASSERT_NE(entry, nullptr);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(manager().probeEditor(entry));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("The editor of plug-in \"Fixture Hostile\""), std::string::npos) << printed;
        uint32_t date = 0;
        ASSERT_TRUE(AFxManager::getBundleDate(entry->path, date));
        EXPECT_EQ(uint32_t(mark()), date);
    }
}

TEST_F(EditorProbeTest, TheMarkIsCachedUntilTheFileChanges)
{
    AFxEntry* entry = hostile("editor-crash-open");
    ASSERT_NE(entry, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(manager().probeEditor(entry));
    ::testing::internal::GetCapturedStderr();
    const int32_t first = mark();
    ASSERT_NE(first, 0);

    // Now a working editor in the same file: the cached mark answers without a child.
    ::setenv("FIXTURE_HOSTILE", "editor-good", 1);
    EXPECT_FALSE(manager().probeEditor(entry));
    EXPECT_EQ(mark(), first);

    // A new file date clears the mark and the editor is tried again.
    const std::filesystem::path info = std::filesystem::path(entry->path) / "Contents" / "Info";
    std::filesystem::last_write_time(info, std::filesystem::last_write_time(info) + std::chrono::hours(1));
    EXPECT_TRUE(manager().probeEditor(entry));
    EXPECT_EQ(mark(), 0);
}

TEST_F(EditorProbeTest, AWorkingEditorPassesOncePerProcess)
{
    AFxEntry* entry = hostile("editor-good");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(manager().probeEditor(entry));
    EXPECT_EQ(mark(), 0);
    // Passed once, not tried again: a crashing editor now would not be seen.
    ::setenv("FIXTURE_HOSTILE", "editor-crash-open", 1);
    EXPECT_TRUE(manager().probeEditor(entry));
    EXPECT_FALSE(manager().probeEditor(nullptr));
}

}} // namespace
} // namespace lumetra::testing
