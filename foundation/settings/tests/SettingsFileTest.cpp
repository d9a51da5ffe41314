/*
 * Checks the settings file from end to end: its exact bytes, the older form, damaged and refused
 * files, and failures while saving or applying. Loading runs in two steps, first load, which reads
 * the sections, then applyLoaded, which hands stored data to the registered savers and runs the
 * load hooks. Saving depends on the second step having succeeded. Tests imitate a new program
 * start by resetting the pool between a save and the next load, so what comes back can only have
 * come from the file.
 */
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/tests/SettingsFixture.h"
#include "foundation/text/CmString.h"
#include "platform/fsmeta/FsMeta.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::be16;
using testing::be32;
using testing::readFile;
using testing::text;
using testing::TSavedValue;
using testing::writeFile;

using SettingsFile = testing::SettingsTest;

// An empty saver block: its size, then a saver count of 0.
const std::string kNoSavers = be32(4) + be32(0);

// The record of a CmString as the first object of an archive: base definitions nearest
// first, the class definition, the body size and the text.
std::string firstStringRecord(const std::string& value)
{
    // The body size counts the text in its stored form: four length bytes, the characters and a
    // zero. For "ab" that is 2 + 5 = 7.
    return be32(uint32_t(-2)) + text("FShared") + be16(0) + be32(uint32_t(-2)) + text("CmObject") + be16(0) +
           be32(uint32_t(-1)) + text("CmString") + be16(0) + be32(uint32_t(value.size() + 5)) + text(value);
}

// Global because the hook is a plain function without arguments; a test sets it to 0 before
// counting.
int hooksRun = 0;
void countHook() { ++hooksRun; }

TEST_F(SettingsFile, WrittenBytes)
{
    ASSERT_TRUE(loadAndApply()); // no file: nothing read, settings applied
    FDefaults* section = FDefaultPool::getSection("S", 3, true);
    section->setInt("i", 7);
    section->setDouble("d", 0.5);
    section->setString("s", "ab");
    TSavedValue saved;
    saved.value = 9;
    // The saver's version 2 goes into the file next to its name, so that a later program can tell
    // whether the data still fits.
    FDefaultPool::addAutoSaver(&saved, 2, 1, "T");
    ASSERT_TRUE(FDefaultPool::save());

    // Saver count, then name, version, body size and body of the one saver: 4 + 6 + 4 + 4 + 4 = 22
    // bytes, the size written in front of the block below.
    const std::string savers = be32(1) + text("T") + be32(2) + be32(4) + be32(9);
    // Each entry is its name, a type number and the value. The double is stored high word first:
    // 0.5 is 3FE00000 00000000 in IEEE form.
    const std::string expected = "DEF2" + be32(1) +                  // magic, version
                                 be32(1) +                           // one section
                                 be32(3) + text("S") + be32(3) +     // version, name, entries
                                 text("i") + be32(0) + be32(7) +     // integer
                                 text("d") + be32(2) + be32(0x3FE00000) + be32(0) + // double
                                 text("s") + be32(3) + firstStringRecord("ab") +    // string
                                 be32(uint32_t(savers.size())) + savers;
    EXPECT_EQ(readFile(file()), expected);
    // Nothing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsFile, AnOldFileIsReadWithTheComplementRuleAndWrittenBackAsTheNewForm)
{
    // 'DEF1' has no version; the section's stored version -2 stands for 1.
    writeFile(file(), "DEF1" + be32(1) + be32(uint32_t(-2)) + text("Old") + be32(2) + text("a") + be32(0) +
                          be32(5) + text("b") + be32(3) + firstStringRecord("hi") + kNoSavers);
    EXPECT_TRUE(FDefaultPool::load("Defaults", "Test", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    // The stored number is the bitwise complement of the version, ~(-2) = 1, so the section is
    // found under version 1.
    FDefaults* old = FDefaultPool::getSection("Old", 1, false);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getInt("a"), 5);
    EXPECT_STREQ(old->getString("b"), "hi");

    ASSERT_TRUE(FDefaultPool::save());
    // The new form adds the file version after the magic and stores the section's version as a
    // plain 1.
    EXPECT_EQ(readFile(file()), "DEF2" + be32(1) + be32(1) + be32(1) + text("Old") + be32(2) + text("a") + be32(0) +
                                    be32(5) + text("b") + be32(3) + firstStringRecord("hi") + kNoSavers);
}

TEST_F(SettingsFile, RoundTripWithSaversAndAnObjectOfAnUnknownClass)
{
    // An object entry whose class this program does not know, between two entries.
    const std::string unknownBody = be32(0xDEADBEEF);
    // The entry "gone" has type 1, an object. Its stored body size of 4 lets the reader step over
    // bytes it cannot interpret and go on with "after", the double 2.0.
    writeFile(file(), "DEF2" + be32(1) + be32(1) + be32(0) + text("Mixed") + be32(3) + text("before") + be32(0) +
                          be32(1) + text("gone") + be32(1) + be32(uint32_t(-1)) + text("NoSuchClass") + be16(0) +
                          be32(uint32_t(unknownBody.size())) + unknownBody + text("after") + be32(2) +
                          be32(0x40000000) + be32(0) + kNoSavers);
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Test", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    FDefaults* mixed = FDefaultPool::getSection("Mixed", 0, false);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getInt("before"), 1);
    // The entry itself survives without its object, so it still counts: three entries here, four
    // once "text" is added below.
    ASSERT_NE(mixed->findEntry("gone"), nullptr);
    EXPECT_EQ(mixed->getObject("gone", nullptr), nullptr); // an entry without an object
    EXPECT_EQ(mixed->getDouble("after"), 2.0);

    // Savers: one restored, one whose version changed (skipped, then dropped), and one
    // with no saved data (keeps its value, then saved).
    TSavedValue kept, changed, fresh;
    kept.value = 11;
    changed.value = 22;
    fresh.value = 33;
    FDefaultPool::addAutoSaver(&kept, 1, 0, "Kept");
    FDefaultPool::addAutoSaver(&changed, 1, 0, "Changed");
    auto* stored = new CmString("shared");
    // The section takes over the new object, so the test does not release it.
    mixed->setObject("text", stored);
    ASSERT_TRUE(FDefaultPool::save());

    // From here on the pool knows neither the sections nor the savers; the file is all that is
    // left.
    FDefaultPool::resetForTesting();
    TSavedValue keptAgain, changedAgain;
    FDefaultPool::addAutoSaver(&keptAgain, 1, 0, "Kept");
    // Registered as version 2 while the file holds version 1: the stored 22 must not be read into
    // an object that may expect another layout, so the value stays 0.
    FDefaultPool::addAutoSaver(&changedAgain, 2, 0, "Changed");
    FDefaultPool::addAutoSaver(&fresh, 1, 0, nullptr); // named by its class
    FDefaultPool::addLoadHook(&countHook);
    hooksRun = 0;
    ASSERT_TRUE(loadAndApply());
    EXPECT_EQ(hooksRun, 1);
    EXPECT_EQ(keptAgain.value, 11);
    EXPECT_EQ(changedAgain.value, 0);
    // The file has no record for this saver, so applying leaves its value as the program set it.
    EXPECT_EQ(fresh.value, 33);
    mixed = FDefaultPool::getSection("Mixed", 0, false);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getEntryCount(), 4);
    auto* text = static_cast<CmString*>(mixed->getObject("text", "CmString"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text(), "shared");

    ASSERT_TRUE(FDefaultPool::save());
    FDefaultPool::resetForTesting();
    TSavedValue changedLast, freshLast;
    // Had the skipped record of version 1 been carried along, 22 would come back here.
    FDefaultPool::addAutoSaver(&changedLast, 1, 0, "Changed"); // its old data went at the last save
    // Naming the class outright finds the data of the saver that was registered without a name.
    FDefaultPool::addAutoSaver(&freshLast, 1, 0, "TSavedValue");
    ASSERT_TRUE(loadAndApply());
    EXPECT_EQ(changedLast.value, 0);
    EXPECT_EQ(freshLast.value, 33);
}

TEST_F(SettingsFile, AFailingSaverStopsApplyingWhichBlocksSaving)
{
    TSavedValue first, failing, last;
    first.value = 1;
    failing.value = 2;
    last.value = 3;
    ASSERT_TRUE(loadAndApply());
    // The order matters: the failing saver stands between the others, so one record is applied
    // before the failure and one is left behind it.
    FDefaultPool::addAutoSaver(&first, 0, 0, "First");
    FDefaultPool::addAutoSaver(&failing, 0, 0, "Failing");
    FDefaultPool::addAutoSaver(&last, 0, 0, "Last");
    ASSERT_TRUE(FDefaultPool::save());
    const std::string before = readFile(file());

    FDefaultPool::resetForTesting();
    TSavedValue firstAgain, failingAgain, lastAgain;
    // The read then answers false without taking its value from the stream.
    failingAgain.failRead = true;
    FDefaultPool::addAutoSaver(&firstAgain, 0, 0, "First");
    FDefaultPool::addAutoSaver(&failingAgain, 0, 0, "Failing");
    FDefaultPool::addAutoSaver(&lastAgain, 0, 0, "Last");
    FDefaultPool::addLoadHook(&countHook);
    hooksRun = 0;
    // Loading succeeds because savers are not read yet; the failure shows only when the settings
    // are applied.
    EXPECT_TRUE(FDefaultPool::load("Defaults", "Test", 1));
    EXPECT_FALSE(FDefaultPool::applyLoaded());
    EXPECT_EQ(firstAgain.value, 1);
    EXPECT_EQ(lastAgain.value, 0); // records behind the failure stay undone
    EXPECT_EQ(hooksRun, 0);
    EXPECT_FALSE(FDefaultPool::isLoaded());
    EXPECT_FALSE(FDefaultPool::applyLoaded()); // applying again fails at the same record
    EXPECT_EQ(lastAgain.value, 0);
    EXPECT_EQ(hooksRun, 0);
    EXPECT_FALSE(FDefaultPool::isLoaded());
    FDefaultPool::setInt("New", "x", 1);
    // The saver "Last" still holds 0. A save now would write that over the 3 in the file, so the
    // pool refuses until applying has succeeded.
    EXPECT_FALSE(FDefaultPool::save());
    EXPECT_EQ(readFile(file()), before);
}

TEST_F(SettingsFile, RefusedFilesAreSetAsideNotRemoved)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a newer version", "DEF2" + be32(2) + be32(0) + kNoSavers},
        {"another magic", "DEF3" + be32(1)},
        {"shorter than a magic", "DEF"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file set aside by the previous case, so the bytes compared below belong to
        // this one.
        std::filesystem::remove(file() + ".refused");
        writeFile(file(), c.bytes);
        EXPECT_FALSE(FDefaultPool::load("Defaults", "Test", 1));
        // The file leaves its own name entirely, so a later save cannot overwrite what this
        // program was unable to read.
        EXPECT_FALSE(std::filesystem::exists(file()));
        EXPECT_EQ(readFile(file() + ".refused"), c.bytes);
    }
    // The next save writes a fresh file and leaves the refused one alone.
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    ASSERT_TRUE(FDefaultPool::save());
    EXPECT_TRUE(std::filesystem::exists(file()));
    EXPECT_TRUE(std::filesystem::exists(file() + ".refused"));
}

TEST_F(SettingsFile, AFileEndingAfterItsHeaderIsAnEmptyStoreAndADamagedBodyKeepsWhatWasRead)
{
    // Only the four bytes of the magic, without even a version. This counts as an empty store,
    // while the three bytes "DEF" are refused.
    writeFile(file(), "DEF2");
    EXPECT_TRUE(FDefaultPool::load("Defaults", "Test", 1));
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 0);

    // A section count far beyond the data, a section cut off inside its second entry.
    FDefaultPool::resetForTesting();
    // Both counts claim 0x7FFFFFFF items, so the reader has to stop at the end of the data and
    // cannot rely on the counts. Entry "b" has its type but no value.
    writeFile(file(), "DEF2" + be32(1) + be32(0x7FFFFFFF) + be32(0) + text("Cut") + be32(0x7FFFFFFF) + text("a") +
                          be32(0) + be32(8) + text("b") + be32(0));
    // False reports the damage, yet the section with its complete entry "a" is already in the
    // pool.
    EXPECT_FALSE(FDefaultPool::load("Defaults", "Test", 1));
    FDefaults* cut = FDefaultPool::getSection("Cut", 0, false);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getInt("a"), 8);
    // Applied all the same; the next save rewrites the file from what the program holds.
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    ASSERT_TRUE(FDefaultPool::save());
    FDefaultPool::resetForTesting();
    // The rewritten file carries true counts, so the same load now succeeds.
    EXPECT_TRUE(FDefaultPool::load("Defaults", "Test", 1));
    ASSERT_NE(FDefaultPool::getSection("Cut", 0, false), nullptr);
    EXPECT_EQ(FDefaultPool::getSection("Cut", 0, false)->getInt("a"), 8);
}

TEST_F(SettingsFile, AFailedSaveReportsItselfAndLeavesTheOldFile)
{
    ASSERT_TRUE(loadAndApply());
    FDefaultPool::setInt("A", "x", 1);
    ASSERT_TRUE(FDefaultPool::save());
    const std::string before = readFile(file());

    // The written file cannot take the old one's place (as across volumes).
    fsmeta::setRenameErrorForTesting(EXDEV);
    // A new value makes the bytes differ, so an old file that was replaced after all would be
    // noticed.
    FDefaultPool::setInt("A", "x", 2);
    EXPECT_FALSE(FDefaultPool::save());
    EXPECT_EQ(readFile(file()), before);
    // Set back so that the next failure comes from the folder alone.
    fsmeta::setRenameErrorForTesting(0);

    // No preferences folder can be made.
    std::filesystem::remove_all(folder());
    // A plain file now has the folder's name, so the folder cannot be created.
    writeFile(dir / "config/Lumetra", "a file where the folder should be");
    EXPECT_FALSE(FDefaultPool::save());
}

TEST_F(SettingsFile, ASavedObjectThatFailsToWriteFailsTheSaveAndLeavesTheOldFile)
{
    TSavedValue saved;
    saved.value = 4;
    ASSERT_TRUE(loadAndApply());
    FDefaultPool::addAutoSaver(&saved, 0, 0, "Saved");
    ASSERT_TRUE(FDefaultPool::save());
    const std::string before = readFile(file());

    saved.value = 5;
    // The object fails in the middle of the writing; the half-made result must not replace the
    // stored 4.
    saved.failWrite = true;
    EXPECT_FALSE(FDefaultPool::save());
    EXPECT_EQ(readFile(file()), before);
    saved.failWrite = false;
    // A failed save leaves the pool usable: the same call succeeds once the object can write, and
    // 5 replaces 4.
    EXPECT_TRUE(FDefaultPool::save());
    EXPECT_NE(readFile(file()), before);
}

TEST_F(SettingsFile, WithoutAPreferencesFolderNothingIsReadOrWrittenInTheCurrentFolder)
{
    const char* home = std::getenv("HOME");
    // Copied because the pointer from getenv need not stay valid once the variable is removed;
    // later the pointer is only tested for null.
    const std::string savedHome = home ? home : "";
    const std::filesystem::path savedFolder = std::filesystem::current_path();
    // A file name joined to an empty folder path would resolve in the current folder, so the test
    // moves there and lays out a file to be found.
    std::filesystem::current_path(dir.path());
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // A complete settings file without sections. If it were read, load would answer true, so the
    // false below means that it was left alone.
    const std::string stray = "DEF2" + be32(1) + be32(0) + kNoSavers;
    writeFile(dir / "Test Defaults", stray);

    EXPECT_FALSE(FDefaultPool::load("Defaults", "Test", 1));
    EXPECT_TRUE(FDefaultPool::applyLoaded());
    FDefaultPool::setInt("A", "x", 1);
    EXPECT_FALSE(FDefaultPool::save());
    EXPECT_EQ(readFile(dir / "Test Defaults"), stray);

    // The current folder and HOME belong to the whole process, so tests that run later would
    // inherit them.
    std::filesystem::current_path(savedFolder);
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SettingsFile, ObjectsAreMadeOnlyForAllowedClasses)
{
    ASSERT_TRUE(loadAndApply());
    auto* value = new TSavedValue;
    value->value = 5;
    FDefaultPool::setObject("Objects", "value", value, 0);
    FDefaultPool::setString("Objects", "after", "still read");
    ASSERT_TRUE(FDefaultPool::save());

    FDefaultPool::resetForTesting();
    FDefaultPool::load("Defaults", "Test", 1);
    FDefaults* objects = FDefaultPool::getSection("Objects", 0, false);
    ASSERT_NE(objects, nullptr);
    // The class is registered by the fixture, but registration alone is not enough: a class must
    // also be allowed before the file may create its objects.
    EXPECT_EQ(objects->getObject("value", nullptr), nullptr);
    // The refused object's body was skipped, and the entry stored after it is intact.
    EXPECT_STREQ(objects->getString("after"), "still read");

    FDefaultPool::resetForTesting();
    // Has to come after the reset and before the load, because objects are made while the file is
    // read.
    FDefaultPool::allowObjectClass("TSavedValue");
    EXPECT_TRUE(FDefaultPool::load("Defaults", "Test", 1));
    auto* back = static_cast<TSavedValue*>(FDefaultPool::getObject("Objects", "value", "TSavedValue", 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value, 5);
}

TEST_F(SettingsFile, SectionsMadeBeforeTheLoadHideLoadedOnes)
{
    ASSERT_TRUE(loadAndApply());
    FDefaultPool::setInt("Early", "x", 1);
    ASSERT_TRUE(FDefaultPool::save());
    FDefaultPool::resetForTesting();
    // Made before the load, as by code that asks for a setting early in the program's start.
    FDefaultPool::setInt("Early", "x", 2);
    FDefaultPool::load("Defaults", "Test", 1);
    int32_t x = 0;
    EXPECT_TRUE(FDefaultPool::lookupInt("Early", "x", x));
    EXPECT_EQ(x, 2);
    // The loaded "Early" with the value 1 is in the pool as well, but a lookup by name stops at
    // the one made first.
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 2);
}

}} // namespace
} // namespace lumetra
