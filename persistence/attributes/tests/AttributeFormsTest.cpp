// The attribute forms of the classes that store themselves as attribute trees: times,
// dates and bit sets (whose layer reaches trees through the installed access), file
// types, paths and relative paths.

#include "foundation/containers/CmBitSet.h"
#include "foundation/misc/CmDate.h"
#include "foundation/misc/CmTime.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// One tree per test, released at the end.
class AttributeForms : public ::testing::Test {
protected:
    // The filters are static state, so a home folder set by one test would steer how the next one
    // loads paths. They are reset on both sides of every test.
    void SetUp() override { FRelativePath::resetFiltersForTesting(); }
    void TearDown() override
    {
        tree->release();
        // One test points the static base folder at a local path. Clearing it here also covers a
        // test that an ASSERT ends early.
        FNPath::setRelativeBaseFolder(nullptr);
        FRelativePath::resetFiltersForTesting();
    }
    FAttributes* tree = new FAttributes;
};

TEST_F(AttributeForms, TimesAndDatesAreOneUnsignedInteger)
{
    // The top bit is set on purpose: taken as a signed 32-bit number this value is -16, and
    // widening that to 64 bits would store -16 instead of 4294967280.
    CmTime time(0xFFFFFFF0u);
    ASSERT_TRUE(time.saveAttributes(*tree));
    int64_t stored = 0;
    ASSERT_TRUE(tree->getInt64("Seconds", stored));
    EXPECT_EQ(stored, 0xFFFFFFF0ll); // not sign-extended
    CmTime back;
    ASSERT_TRUE(back.loadAttributes(*tree));
    EXPECT_EQ(back.getValue(), 0xFFFFFFF0u);

    CmDate date(1, 1, 2000);
    ASSERT_TRUE(date.saveAttributes(*tree));
    // 2451545 is the Julian day number of 1 January 2000, so the date is stored as a plain day
    // count.
    EXPECT_EQ(tree->getInt("Julian"), 2451545);
    CmDate day;
    ASSERT_TRUE(day.loadAttributes(*tree));
    EXPECT_EQ(day.getJulian(), 2451545u);

    // Without their member both loads fail and must leave the old value alone, which is why the
    // two objects start with values other than a default.
    FAttributes* empty = new FAttributes;
    CmTime kept(3661);
    CmDate keptDay(7);
    EXPECT_FALSE(kept.loadAttributes(*empty));
    EXPECT_FALSE(keptDay.loadAttributes(*empty));
    EXPECT_EQ(kept.getValue(), 3661u);
    EXPECT_EQ(keptDay.getJulian(), 7u);
    empty->release();
}

TEST_F(AttributeForms, BitSetWordsAreLittleEndianBytes)
{
    CmBitSet bits(33);
    bits.set(0);
    bits.set(32);
    ASSERT_TRUE(bits.saveAttributes(*tree));
    EXPECT_EQ(tree->getInt("Bitsize"), 33);
    // 33 bits take two 32-bit words, so 8 bytes. Bit 0 is the lowest bit of the first word and bit
    // 32 the lowest of the second; with the low byte first, the ones land in bytes 0 and 4.
    const uint8_t expected[] = {1, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(tree->getBinarySize("Bits"), 8);
    uint8_t stored[8];
    ASSERT_TRUE(tree->getBinary("Bits", stored, 8));
    EXPECT_EQ(std::memcmp(stored, expected, 8), 0);

    CmBitSet back;
    ASSERT_TRUE(back.loadAttributes(*tree));
    EXPECT_TRUE(back == bits);
}

TEST_F(AttributeForms, BitSetLoadingRules)
{
    CmBitSet bits(8);
    bits.setAll();
    EXPECT_FALSE(bits.loadAttributes(*tree)); // no "Bitsize"
    EXPECT_EQ(bits.getSize(), 8);

    // The count grows from 8 to 12 while the eight set bits stay, so the four new ones must come
    // up clear for the count of 8 below.
    tree->setInt("Bitsize", 12); // no "Bits": the bits stay within the new count
    ASSERT_TRUE(bits.loadAttributes(*tree));
    EXPECT_EQ(bits.getSize(), 12);
    EXPECT_EQ(bits.countSet(), 8);

    // 0x05 is binary 101, so bits 0 and 2 are set. The byte replaces the eight bits set before,
    // and bits 8 to 11, which it does not reach, are clear: two set bits in all.
    const uint8_t oneByte[] = {0x05};
    tree->setBinary("Bits", oneByte, 1, true); // shorter than a word: fills what it covers
    ASSERT_TRUE(bits.loadAttributes(*tree));
    EXPECT_TRUE(bits.test(0));
    EXPECT_FALSE(bits.test(1));
    EXPECT_TRUE(bits.test(2));
    EXPECT_EQ(bits.countSet(), 2);

    // "Bits" still holds a byte here, but a stored size of 0 is valid and empties the set.
    tree->setInt("Bitsize", 0);
    ASSERT_TRUE(bits.loadAttributes(*tree));
    EXPECT_EQ(bits.getSize(), 0);
}

TEST_F(AttributeForms, FileTypes)
{
    FFileType wave("Wave File", "WAVE", "wav", "wave");
    ASSERT_TRUE(wave.saveAttributes(*tree));
    // The code goes through a signed 32-bit value before it is widened, the same way it is stored;
    // the next case shows the effect with 0xFFFFFFFF, which is stored as -1.
    EXPECT_EQ(tree->getInt("MacType"), int64_t(int32_t(FFileType::macTypeOf("WAVE"))));
    EXPECT_STREQ(tree->getCString("DosType"), "wav");
    EXPECT_STREQ(tree->getCString("UnixType"), "wave");
    EXPECT_STREQ(tree->getCString("Name"), "Wave File");

    FFileType high(0xFFFFFFFFu); // sign-extended when stored, whole when read back
    FAttributes* other = new FAttributes;
    high.saveAttributes(*other);
    EXPECT_EQ(other->getInt("MacType"), -1);
    FFileType highBack;
    highBack.loadAttributes(*other);
    EXPECT_EQ(highBack.getMacType(), 0xFFFFFFFFu);
    other->release();

    FAttributes* partial = new FAttributes;
    partial->setCString("DosType", "AIF"); // taken as stored, not lower-cased
    // Starting from a copy of a filled type shows that members missing from the tree keep their
    // old values, while "DosType" alone is replaced.
    FFileType back(wave);
    back.setDescription("kept");
    ASSERT_TRUE(back.loadAttributes(*partial));
    EXPECT_EQ(back.getMacType(), FFileType::macTypeOf("WAVE"));
    EXPECT_STREQ(back.getExtension(), "AIF");
    EXPECT_STREQ(back.getAltExtension(), "wave");
    EXPECT_STREQ(back.getDescription(), "kept");
    partial->release();

    FFileType loaded;
    ASSERT_TRUE(loaded.loadAttributes(*tree));
    EXPECT_TRUE(loaded.matches(wave));
    EXPECT_STREQ(loaded.getDescription(), "Wave File");
}

TEST_F(AttributeForms, PathsRoundTripWithTheirFileType)
{
    FNPath take("/music/Song/Take 1.wav", kPathFile);
    take.setFileType(FFileType("Wave File", "WAVE", "wav"));
    ASSERT_TRUE(take.saveAttributes(*tree));
    EXPECT_STREQ(tree->getCString("Name"), "Take 1.wav");
    EXPECT_STREQ(tree->getCString("Path"), "/music/Song/");
    // Format 2 marks a folder text that is used as it stands when loaded; the table in
    // PathFormatsWhenLoading covers the other values.
    EXPECT_EQ(tree->getInt("PathType"), 2);
    EXPECT_EQ(tree->getInt("Type"), kPathFile);
    EXPECT_FALSE(tree->contains("UnixPath")); // no relative base folder
    ASSERT_NE(tree->getAttributes("FileType"), nullptr);

    // It starts as a folder, so isFile() below can only hold if the stored "Type" replaced the
    // kind given here.
    FNPath back(kPathFolder);
    ASSERT_TRUE(back.loadAttributes(*tree));
    EXPECT_TRUE(back.isSamePath(take));
    EXPECT_TRUE(back.isFile());
    EXPECT_STREQ(back.FPath::getFileType().getDescription(), "Wave File");
}

TEST_F(AttributeForms, PathFormatsWhenLoading)
{
    struct Case {
        const char* what;
        int64_t format; // -1: no "PathType"
        const char* path;
        const char* folder;
    };
    // Format 1 turns backslashes into slashes, and a missing closing slash is added, as "/a/b"
    // becomes "/a/b/". With formats 0 and 7 the stored text is not used and the folder ends up
    // empty, yet the load still succeeds.
    const Case cases[] = {
        {"as it is", 2, "/a/b", "/a/b/"},
        {"backslashes", 1, "\\a\\b\\", "/a/b/"},
        {"no format", -1, "/c/", "/c/"},
        {"a location record", 0, "/ignored/", ""},
        {"unknown", 7, "/ignored/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FAttributes* stored = new FAttributes;
        stored->setCString("Name", "x.wav");
        stored->setInt("Type", kPathFile);
        stored->setCString("Path", c.path);
        if (c.format >= 0)
            stored->setInt("PathType", c.format);
        // The path starts with a folder of its own, so an empty folder afterwards means that
        // loading cleared it.
        FNPath path("/old/folder/y", kPathFile);
        EXPECT_TRUE(path.loadAttributes(*stored));
        EXPECT_STREQ(path.getName(), "x.wav");
        EXPECT_STREQ(path.getFolder(), c.folder);
        stored->release();
    }

    // The loop used trees of its own, so the fixture's tree is still empty here.
    FNPath unnamed("/keep/name", kPathFile);
    EXPECT_TRUE(unnamed.loadAttributes(*tree)); // no "Name": the name stays, the folder goes
    EXPECT_STREQ(unnamed.getName(), "name");
    EXPECT_STREQ(unnamed.getFolder(), "");
}

TEST_F(AttributeForms, APathBelowTheRelativeBaseFollowsItsFilterFolder)
{
    // With a base folder set, saving adds a "UnixPath" sub-tree holding the path relative to that
    // base, next to the absolute "Path".
    FNPath base("/old/project/", kPathFolder);
    FNPath::setRelativeBaseFolder(&base);
    FNPath take("/old/project/Audio/take.wav", kPathFile);
    ASSERT_TRUE(take.saveAttributes(*tree));
    FAttributes* unix = tree->getAttributes("UnixPath");
    ASSERT_NE(unix, nullptr);
    EXPECT_STREQ(unix->getCString("RelPath"), "Audio/take.wav");
    EXPECT_EQ(unix->getInt("IsFolder"), 0);

    // The project moved: the home filter now names its new folder.
    FNPath::setRelativeBaseFolder(nullptr);
    // The test gives up its reference before loading, so the filter cannot depend on it. The
    // stored "Audio/take.wav" is then resolved below this folder, and the result wins over the
    // absolute "/old/project/Audio/" in the same tree.
    auto* moved = new FNPath("/new/place/project/", kPathFolder);
    FRelativePath::setHomeFolder(moved);
    moved->release();
    FNPath back;
    ASSERT_TRUE(back.loadAttributes(*tree));
    EXPECT_STREQ(back.getName(), "take.wav");
    EXPECT_STREQ(back.getFolder(), "/new/place/project/Audio/");
    EXPECT_TRUE(back.isFile());

    // Without a fitting filter the stored folder serves.
    FRelativePath::setHomeFolder(nullptr);
    FNPath plain;
    ASSERT_TRUE(plain.loadAttributes(*tree));
    EXPECT_STREQ(plain.getFolder(), "/old/project/Audio/");
}

TEST_F(AttributeForms, RelativePaths)
{
    FNPath base("/a/b/", kPathFolder);
    FNPath song("/a/c/My Song.wav", kPathFile);
    // From /a/b/ the song is one folder up and then down into c, hence "../c/". The space is
    // stored as %20 and comes back as a space from toString.
    FRelativePath relative(&base, &song);
    ASSERT_TRUE(relative.saveAttributes(*tree));
    EXPECT_STREQ(tree->getCString("RelPath"), "../c/My%20Song.wav");
    EXPECT_EQ(tree->getInt("IsFolder"), 0);

    // Any nonzero number is meant to count as a folder, so the test uses 3 rather than 1.
    tree->setInt("IsFolder", 3);
    FRelativePath back;
    ASSERT_TRUE(back.loadAttributes(*tree));
    EXPECT_TRUE(back.isFolder());
    CmStr text;
    back.toString(text);
    EXPECT_STREQ(text.text(), "../c/My Song.wav");

    // An empty relative path is refused, even though "IsFolder" is still there.
    tree->setCString("RelPath", "");
    EXPECT_FALSE(back.loadAttributes(*tree));
}

}} // namespace
} // namespace lumetra
