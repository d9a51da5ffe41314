/*
 * Checks the cache files that store just those sections of the pool whose names begin with a given
 * prefix. Each test applies the settings first, then saves or loads a cache in the temporary
 * folder and compares exact bytes, section counts or the file's identity. The expected files are
 * put together by hand from big-endian numbers and stored texts, so a change of the format shows
 * up here. Loading merges into a pool that may already hold sections, and the tests pin down which
 * side wins.
 */
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/tests/SettingsFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::be32;
using testing::readFile;
using testing::text;
using testing::writeFile;

using SectionCache = testing::SettingsTest;

// The size of the saver block, 4 bytes, then the block itself, which is just a saver count of 0.
const std::string kNoSavers = be32(4) + be32(0);

// Spells out a section with one integer entry: version, name, entry count 1, entry name, type 0,
// value. For "P a", 0, "n", 1 that is 4 + 8 + 4 + 6 + 4 + 4 = 30 bytes.
std::string section(const std::string& name, int32_t version, const std::string& entry, int32_t value)
{
    return be32(uint32_t(version)) + text(name) + be32(1) + text(entry) + be32(0) + be32(uint32_t(value));
}

TEST_F(SectionCache, OnlyTheSectionsOfThePrefixAreWrittenAndTheSettingsOwnSectionWinsOnLoading)
{
    const std::string cache = dir / "cache/Lumetra/ZOV/scan-1";
    ASSERT_TRUE(loadAndApply());
    FDefaultPool::getSection("P a", 0, true)->setInt("n", 1);
    FDefaultPool::getSection("Other", 0, true)->setInt("n", 2);
    FDefaultPool::getSection("P b", 4, true)->setInt("n", 3);
    FDefaultPool::getSection("Pc", 0, true)->setInt("n", 4); // not of the prefix "P "
    ASSERT_TRUE(FDefaultPool::saveSectionCache(cache, "P ")); // its folders made
    // Two of the four sections qualify, in the order they were made, and each keeps its own
    // version.
    EXPECT_EQ(readFile(cache), "DEF2" + be32(1) + be32(2) + section("P a", 0, "n", 1) + section("P b", 4, "n", 3) +
                                   kNoSavers);
    int files = 0;
    // A temporary file left over from the writing would raise the count to 2.
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(dir / "cache/Lumetra/ZOV"))
        ++files;
    EXPECT_EQ(files, 1) << "nothing is left beside it";

    // The settings hold "P a" (in another version): the cache adds only "P b".
    FDefaultPool::resetForTesting();
    writeFile(file(), "DEF2" + be32(1) + be32(1) + section("P a", 7, "n", 9) + kNoSavers);
    ASSERT_TRUE(loadAndApply());
    // The answer is the number of sections added. "P a" is matched by name alone: the cache has it
    // in version 0 and the settings in version 7, yet it is not added a second time.
    EXPECT_EQ(FDefaultPool::loadSectionCache(cache, "P "), 1);
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 2);
    ASSERT_NE(FDefaultPool::getSection("P a", 7, false), nullptr);
    EXPECT_EQ(FDefaultPool::getSection("P a", 7, false)->getInt("n"), 9);
    ASSERT_NE(FDefaultPool::getSection("P b", 4, false), nullptr);
    EXPECT_EQ(FDefaultPool::getSection("P b", 4, false)->getInt("n"), 3);
    // Loading again adds nothing; another prefix takes nothing from this file.
    EXPECT_EQ(FDefaultPool::loadSectionCache(cache, "P "), 0);
    EXPECT_EQ(FDefaultPool::loadSectionCache(cache, "Other"), 0);
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 2);
}

TEST_F(SectionCache, ACacheThatHoldsTheSameSectionsIsNotWrittenAgain)
{
    const std::string cache = dir / "cache/scan";
    ASSERT_TRUE(loadAndApply());
    FDefaultPool::setInt("P a", "n", 1);
    ASSERT_TRUE(FDefaultPool::saveSectionCache(cache, "P "));
    struct stat first {};
    ASSERT_EQ(::stat(cache.c_str(), &first), 0);

    // Saved again unchanged: the same file (a rewrite renames a new one over it).
    ASSERT_TRUE(FDefaultPool::saveSectionCache(cache, "P "));
    struct stat again {};
    ASSERT_EQ(::stat(cache.c_str(), &again), 0);
    // An equal inode number means that no new file was renamed over the old one; comparing the
    // contents could not tell a skipped write from an identical one.
    EXPECT_EQ(again.st_ino, first.st_ino);

    // A change, a file cut short by one byte or one with a byte more is written anew.
    const std::string whole = readFile(cache);
    // With change set, the file stays whole and the pool's value moves from 1 to 2; in the other
    // cases the file itself is altered.
    const struct {
        const char* what;
        std::string bytes;
        bool change;
    } cases[] = {
        {"a changed value", whole, true},
        {"cut short", whole.substr(0, whole.size() - 1), false},
        {"a byte more", whole + "x", false},
    };
    for (const auto& c : cases) {
        writeFile(cache, c.bytes);
        if (c.change)
            FDefaultPool::setInt("P a", "n", 2);
        ASSERT_TRUE(FDefaultPool::saveSectionCache(cache, "P ")) << c.what;
        EXPECT_NE(readFile(cache), c.bytes) << c.what;
        // The size must match even with the value 2 in place of 1, because an integer takes four
        // bytes whatever its value.
        EXPECT_EQ(readFile(cache).size(), whole.size()) << c.what;
    }
}

TEST_F(SectionCache, AMissingRefusedOrDamagedCacheAddsNothing)
{
    const std::string cache = dir / "scan";
    const std::string good = section("P a", 0, "n", 1);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the settings' old magic", "DEF1" + be32(1) + be32(1) + good + kNoSavers},
        {"version 0", "DEF2" + be32(0) + be32(1) + good + kNoSavers},
        {"version 2", "DEF2" + be32(2) + be32(1) + good + kNoSavers},
        {"no saver block", "DEF2" + be32(1) + be32(1) + good},
        {"a second section cut off", "DEF2" + be32(1) + be32(2) + good + be32(0) + text("P b") + be32(1)},
        {"a count beyond the data", "DEF2" + be32(1) + be32(0x7FFFFFFF) + good + kNoSavers},
    };
    ASSERT_TRUE(loadAndApply());
    EXPECT_EQ(FDefaultPool::loadSectionCache(cache, "P "), 0) << "no file";
    for (const auto& c : cases) {
        writeFile(cache, c.bytes);
        EXPECT_EQ(FDefaultPool::loadSectionCache(cache, "P "), 0) << c.what;
        // Nothing is kept from a damaged cache, not even the whole first section in front of one
        // that is cut off. The settings file behaves differently: there, sections read before the
        // damage stay.
        EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 0) << c.what;
    }
    // The same file whole is read.
    writeFile(cache, "DEF2" + be32(1) + be32(1) + good + kNoSavers);
    // Shows that the zeros above came from the damage and not from the section or the prefix.
    EXPECT_EQ(FDefaultPool::loadSectionCache(cache, "P "), 1);
}

TEST_F(SectionCache, ASaveThatCannotBeMadeFailsAndLeavesTheOldCache)
{
    const std::string cache = dir / "cache/scan";
    ASSERT_TRUE(loadAndApply());
    FDefaultPool::setInt("P a", "n", 1);
    ASSERT_TRUE(FDefaultPool::saveSectionCache(cache, "P "));
    const std::string before = readFile(cache);

    // A file where a folder of the path should be.
    writeFile(dir / "blocked", "a file");
    EXPECT_FALSE(FDefaultPool::saveSectionCache(dir / "blocked/scan", "P "));
    EXPECT_FALSE(FDefaultPool::saveSectionCache("", "P "));
    // An empty prefix is refused and does not stand for all sections.
    EXPECT_FALSE(FDefaultPool::saveSectionCache(cache, ""));
    // After close the pool is empty: the old cache stays.
    FDefaultPool::close();
    // Were this save to go through, an empty pool would replace the good cache by one without
    // sections.
    EXPECT_FALSE(FDefaultPool::saveSectionCache(cache, "P "));
    // The file is still whole, but a closed pool takes nothing from it.
    EXPECT_EQ(FDefaultPool::loadSectionCache(cache, "P "), 0);
    EXPECT_EQ(readFile(cache), before);
}

}} // namespace
} // namespace lumetra
