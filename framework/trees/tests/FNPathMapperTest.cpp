// Path mappers: what they learn from one located file, how they translate other paths,
// where they look in their search folders, and how deep they list folders.
#include "framework/trees/FNPathMapper.h"

#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::TempFolder;

// The mapper hands out paths that the caller must release; holding them in PathPtr does so even
// when an assertion leaves the test early.
struct Released {
    void operator()(CmObject* object) const
    {
        if (object)
            object->release();
    }
};
using PathPtr = std::unique_ptr<FNPath, Released>;

FNPath file(const std::string& text) { return FNPath(text.c_str(), kPathFile); }
FNPath folder(const std::string& text) { return FNPath(text.c_str(), kPathFolder); }
// A missing path gets a text of its own, so a table row can expect "no result" and a failure
// message stays readable.
std::string textOf(const FNPath* path) { return path ? path->fullPath().text() : std::string("(none)"); }

// The mapper compares both paths from the end and cuts off the tail they share; what is left in
// front becomes the old and the new prefix. In the first row the tail is "/Song/Audio/kick.wav",
// which leaves "/Volumes/A" and "/Volumes/B".
TEST(FNPathMapperTest, LearnsTheDifferingHeadsFromTheEnd)
{
    struct Case {
        const char* from;
        const char* to;
        bool mapped;
        const char* oldPrefix;
        const char* newPrefix;
    };
    // For f.wav and f.aif the last letters v and f differ, so "/a/x" and "/b/x" are compared and
    // share "/x". For take1 and take2 the folders end in x and y, so nothing is learned. When one
    // path is used up by the shared tail, as "/x/f.wav" is, there is no head to replace and the
    // pair stays unmapped.
    const Case cases[] = {
        {"/Volumes/A/Song/Audio/kick.wav", "/Volumes/B/Song/Audio/kick.wav", true, "/Volumes/A", "/Volumes/B"},
        {"/a/x/f.wav", "/b/x/f.wav", true, "/a", "/b"},
        // The last characters differ: the folders are compared instead, once.
        {"/a/x/f.wav", "/b/x/f.aif", true, "/a", "/b"},
        {"/a/x/take1", "/b/y/take2", false, "", ""},
        // By characters, not components: the shared tail is ".wav".
        {"/a/x/f.wav", "/b/y/g.wav", true, "/a/x/f", "/b/y/g"},
        {"/a/x/f.wav", "/a/x/f.wav", false, "", ""},
        // One a tail of the other.
        {"/x/f.wav", "/long/x/f.wav", false, "", ""},
        // Case is ignored.
        {"/A/X/F.WAV", "/b/x/f.wav", true, "/A", "/b"},
    };
    for (const Case& c : cases) {
        const FNPath from = file(c.from), to = file(c.to);
        FNPathMapper mapper(&from, &to);
        EXPECT_EQ(mapper.isMapped(), c.mapped) << c.from << " -> " << c.to;
        EXPECT_STREQ(mapper.getOldPrefix().text(), c.oldPrefix) << c.from;
        EXPECT_STREQ(mapper.getNewPrefix().text(), c.newPrefix) << c.to;
        // The new path's folder becomes a search folder even when no prefix was learned.
        ASSERT_EQ(mapper.getSearchFolderCount(), 1);
        FNPath expected = file(c.to);
        expected.ascend();
        EXPECT_EQ(textOf(mapper.getSearchFolder(0)), textOf(&expected)) << "the new path's folder";
    }
    // Folders are not retried as their parents.
    const FNPath from = folder("/a/x/take1"), to = folder("/b/y/take2");
    EXPECT_FALSE(FNPathMapper(&from, &to).isMapped());
}

TEST(FNPathMapperTest, MapsPathsThatBeginWithTheOldPrefix)
{
    // The pair teaches "/a" to "/b", and the rows below follow from that.
    const FNPath from = file("/a/x/f.wav"), to = file("/b/x/f.wav");
    const FNPathMapper mapper(&from, &to);
    struct Case {
        FNPath path;
        const char* mapped;
    };
    // The prefix is matched without regard to case, but the rest keeps its own letters:
    // "/A/X/g.wav" becomes "/b" plus "/X/g.wav". In "/ab/g.wav" the match ends inside a name,
    // leaving "b/g.wav" to follow "/b".
    const Case cases[] = {
        {file("/a/x/g.wav"), "/b/x/g.wav"},
        {file("/A/X/g.wav"), "/b/X/g.wav"},
        {folder("/a/x/Audio"), "/b/x/Audio"},
        // No component boundary is tested.
        {file("/ab/g.wav"), "/bb/g.wav"},
        {file("/c/x/g.wav"), "(none)"},
        {file("/"), "(none)"},
    };
    for (const Case& c : cases) {
        PathPtr mapped(mapper.map(&c.path));
        EXPECT_EQ(textOf(mapped.get()), c.mapped) << textOf(&c.path);
        if (mapped) {
            // A mapped folder must stay a folder, as the kind decides how the path is looked up
            // later.
            EXPECT_EQ(mapped->getKind(), c.path.getKind());
        }
    }
    FNPath relative(kPathFile);
    relative.setFolder("a/x");
    relative.setName("g.wav");
    EXPECT_EQ(PathPtr(mapper.map(&relative)), nullptr) << "only absolute paths";
    // A mapper that has learned nothing must give no path, rather than treat its empty prefix as
    // matching everything.
    EXPECT_EQ(PathPtr(FNPathMapper().map(&cases[0].path)), nullptr) << "nothing learned";
}

TEST(FNPathMapperTest, CandidatesInDeeperFoldersKeepTheParentName)
{
    TempFolder temp;
    std::filesystem::create_directories(temp / "top/Audio");
    std::filesystem::create_directories(temp / "top/Other");
    const FNPath top = folder(temp / "top");
    FNPathMapper mapper(&top);
    // With null, the folders below the one already held are added: top, then Audio and Other,
    // makes three.
    ASSERT_TRUE(mapper.addSearchFolders(nullptr));
    ASSERT_EQ(mapper.getSearchFolderCount(), 3);
    // No kick.wav is created in this test: a candidate is only a composed path, and whether it
    // exists is not checked.
    const FNPath lost = file("/old/Audio/kick.wav");
    PathPtr first(mapper.getCandidate(&lost, 0, false));
    EXPECT_EQ(textOf(first.get()), (temp / "top/kick.wav")) << "index 0 has no parent rule";
    // The order of Audio and Other depends on how the disk lists them, so each is asked for its
    // name. The strict form accepts only the folder named like the lost file's parent, Audio; the
    // other form accepts both.
    for (int32_t i = 1; i < 3; ++i) {
        const std::string name = mapper.getSearchFolder(i)->getName();
        PathPtr strict(mapper.getCandidate(&lost, i, false));
        PathPtr any(mapper.getCandidate(&lost, i, true));
        EXPECT_EQ(textOf(any.get()), temp / ("top/" + name + "/kick.wav"));
        EXPECT_EQ(strict != nullptr, name == "Audio") << name;
    }
    EXPECT_EQ(PathPtr(mapper.getCandidate(&lost, 3, true)), nullptr) << "past the folders";
    // A folder looked for by its own name is the search folder itself.
    const FNPath sought = folder("/old/top");
    // The name sought equals that of the search folder, so the result is "top" and not "top/top".
    EXPECT_EQ(textOf(PathPtr(mapper.getCandidate(&sought, 0, false)).get()), temp / "top");
}

TEST(FNPathMapperTest, ResolvesTheMappedPathFirstThenTheSearchFolders)
{
    TempFolder temp;
    testing::writeFile(temp / "new/x/g.wav", "g");
    testing::writeFile(temp / "new/x/f.wav", "f");
    testing::writeFile(temp / "elsewhere/Audio/h.wav", "h");
    std::filesystem::create_directories(temp / "new/x/Edits");
    // The old paths are not written to disk: learning compares text only, and the file to be found
    // is the new one.
    const FNPath from = file(temp / "old/x/f.wav"), to = file(temp / "new/x/f.wav");
    FNPathMapper mapper(&from, &to);
    ASSERT_TRUE(mapper.isMapped());
    const FNPath elsewhere = folder(temp / "elsewhere");
    // The search list now holds new/x from the learned pair, then elsewhere and elsewhere/Audio.
    ASSERT_TRUE(mapper.addSearchFolders(&elsewhere));

    const FNPath g = file(temp / "old/x/g.wav");
    EXPECT_EQ(textOf(PathPtr(mapper.resolve(&g, false)).get()), temp / "new/x/g.wav");
    // Not under the old prefix: by name in the search folders; the parent rule holds
    // without "any folder".
    const FNPath h = file("/gone/Audio/h.wav");
    EXPECT_EQ(textOf(PathPtr(mapper.resolve(&h, false)).get()), temp / "elsewhere/Audio/h.wav");
    const FNPath hOther = file("/gone/Takes/h.wav");
    // The file's parent was Takes but it now lies in Audio, so the strict search gives nothing and
    // only "any folder" finds it.
    EXPECT_EQ(PathPtr(mapper.resolve(&hOther, false)), nullptr);
    EXPECT_EQ(textOf(PathPtr(mapper.resolve(&hOther, true)).get()), temp / "elsewhere/Audio/h.wav");
    // A folder is looked up as a folder.
    const FNPath edits = folder(temp / "old/x/Edits");
    PathPtr found(mapper.resolve(&edits, false));
    EXPECT_EQ(textOf(found.get()), temp / "new/x/Edits");
    EXPECT_TRUE(found && found->isFolder());
    const FNPath nowhere = file("/gone/none.wav");
    // Unlike a candidate, a resolved path must exist, so a name found nowhere gives null even with
    // "any folder".
    EXPECT_EQ(PathPtr(mapper.resolve(&nowhere, true)), nullptr);
}

TEST(FNPathMapperTest, SearchFoldersReachFourLevelsWithoutLinks)
{
    TempFolder temp;
    // One level more than the mapper goes down: d4 is the fourth below top and must be listed, d5
    // must not.
    std::filesystem::create_directories(temp / "top/d1/d2/d3/d4/d5");
    std::filesystem::create_directories(temp / "target");
    // Following links could list folders outside the top one, or run in circles.
    std::filesystem::create_directory_symlink(temp / "target", temp / "top/link");
    const FNPath top = folder(temp / "top");
    FNPathMapper mapper;
    ASSERT_TRUE(mapper.addSearchFolders(&top));
    std::vector<std::string> names;
    for (int32_t i = 0; i < mapper.getSearchFolderCount(); ++i)
        names.push_back(textOf(mapper.getSearchFolder(i)));
    const std::vector<std::string> expected = {temp / "top", temp / "top/d1", temp / "top/d1/d2",
                                               temp / "top/d1/d2/d3", temp / "top/d1/d2/d3/d4"};
    EXPECT_EQ(names, expected) << "breadth first, four levels, no link";
    // Each folder once.
    ASSERT_TRUE(mapper.addSearchFolders(&top));
    // Adding the same top folder again succeeds but leaves the count at five.
    EXPECT_EQ(mapper.getSearchFolderCount(), 5);
    const FNPath missing = folder(temp / "none");
    // A folder that does not exist is reported as a failure, while null on an empty mapper is a
    // success with nothing to do.
    EXPECT_FALSE(mapper.addSearchFolders(&missing));
    EXPECT_TRUE(FNPathMapper().addSearchFolders(nullptr)) << "nothing to list";
}

}} // namespace
} // namespace lumetra
