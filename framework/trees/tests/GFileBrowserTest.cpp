// The native file browser's informer over a temporary folder: titles, folders that
// expand, the depth limit at 0, 1 and none, and an excluded file type.
#include "framework/trees/GFileBrowser.h"
#include "framework/trees/GTree.h"
#include "persistence/files/FFileType.h"
#include "foundation/containers/CmLinkedList.h"
#include "persistence/files/FPath.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

class FileBrowser : public ::testing::Test {
protected:
    FileBrowser()
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests within one process reuse the name, so leftovers are removed first.
        root = fs::temp_directory_path() / ("lumetra-browser-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Sub" / "Deeper");
        std::ofstream(root / "a.wav") << "a";
        std::ofstream(root / "b.txt") << "b";
        std::ofstream(root / "Sub" / "c.wav") << "c";
        makeTree();
    }
    ~FileBrowser() override
    {
        tree->release();
        fs::remove_all(root);
    }

    // The tree of the browser: the root folder with "Sub" below it, holding its paths.
    void makeTree()
    {
        rootPath = new FNPath(root.c_str(), kPathFolder);
        // With kReleaseData the tree takes over the paths; the fixture keeps plain pointers and
        // releases only the tree.
        tree = new GFileBrowserTree("Root", rootPath, GTree::kReleaseData);
        subPath = new FNPath((root / "Sub").c_str(), kPathFolder);
        tree->insertEntry(tree->getRoot(), subPath, nullptr);
    }
    // The names the informer lists for the root folder or for "Sub" (folders with "/").
    std::set<std::string> list(GNFileInformer* informer, bool sub)
    {
        CmLinkedList children;
        // The list frees the children it was given when it goes out of scope, so their titles are
        // copied into strings first.
        children.setOwnershipMode(CmContainer::kModeOwned);
        // An arbitrary value: the check after the call shows that getChildren leaves the caller's
        // flags alone.
        int32_t flags = 7;
        std::set<std::string> names;
        EXPECT_TRUE(informer->getChildren(sub ? subPath : rootPath, children, flags));
        EXPECT_EQ(flags, 7);
        CmIterator* it = children.newIterator();
        while (CmObject* child = it->next()) {
            CmStr title;
            EXPECT_TRUE(informer->getTitle(child, title));
            // The empty Deeper still gets its "/", so hasChildren tells folders from files without
            // regard to content. The set makes the result independent of directory order.
            names.insert(std::string(title.text()) + (informer->hasChildren(child) ? "/" : ""));
        }
        delete it;
        return names;
    }

    GFileBrowserTree* tree = nullptr;
    FNPath* rootPath = nullptr;
    FNPath* subPath = nullptr;
    fs::path root;
};

TEST_F(FileBrowser, ListsEveryItemWithoutALimit)
{
    auto* informer = new GNFileInformer(tree);
    EXPECT_EQ(informer->getOptions(), 3);
    EXPECT_EQ(list(informer, false), (std::set<std::string>{"a.wav", "b.txt", "Sub/"}));
    EXPECT_EQ(list(informer, true), (std::set<std::string>{"c.wav", "Deeper/"}));
    informer->release();
}

TEST_F(FileBrowser, DepthLimitKeepsFoldersBelowIt)
{
    // A limit of 0 hides even the files directly in the root.
    auto* none = new GNFileInformer(tree, 3, 0);
    EXPECT_EQ(list(none, false), (std::set<std::string>{}));
    none->release();
    // With 1 the root's files appear, but Sub is left out because its content would lie past the
    // limit.
    auto* one = new GNFileInformer(tree, 3, 1);
    EXPECT_EQ(list(one, false), (std::set<std::string>{"a.wav", "b.txt"}));
    EXPECT_EQ(list(one, true), (std::set<std::string>{}));
    one->release();
    // With 2 the same cut falls one level lower: Sub and c.wav appear, Deeper does not.
    auto* two = new GNFileInformer(tree, 3, 2);
    EXPECT_EQ(list(two, false), (std::set<std::string>{"a.wav", "b.txt", "Sub/"}));
    EXPECT_EQ(list(two, true), (std::set<std::string>{"c.wav"}));
    two->release();
}

TEST_F(FileBrowser, ExcludedTypeIsLeftOutAndClonedOwnCopy)
{
    const FFileType wave("Wave File", "WAVE", "wav", "wav");
    auto* informer = new GNFileInformer(tree, 3, GNFileInformer::kNoLimit, &wave);
    EXPECT_EQ(list(informer, false), (std::set<std::string>{"b.txt", "Sub/"}));
    auto* copy = static_cast<GNFileInformer*>(informer->clone());
    // The original goes first, so the copy has to filter with a type of its own; c.wav missing
    // from its list proves it does.
    informer->release();
    ASSERT_NE(copy->getExcludedType(), nullptr);
    EXPECT_EQ(list(copy, true), (std::set<std::string>{"Deeper/"}));
    copy->release();
}

TEST_F(FileBrowser, OnlyPathsHaveTitlesAndChildren)
{
    GNFileInformer informer(tree);
    FFileType notAPath("x", "TEXT", "txt");
    CmStr title;
    EXPECT_FALSE(informer.getTitle(&notAPath, title));
    EXPECT_FALSE(informer.hasChildren(&notAPath));
    CmLinkedList children;
    int32_t flags = 0;
    EXPECT_FALSE(informer.getChildren(&notAPath, children, flags));
}

}} // namespace
} // namespace lumetra
