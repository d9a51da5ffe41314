// The depth-first walk: filters that skip without pruning, staying out of collapsed
// entries, depths, walking backwards, and the queries built on the walk.
#include "framework/trees/tests/TreeTestSupport.h"

#include "framework/trees/GTreeIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Models;

// "name@depth" of every entry the walk answers, forwards.
std::string walk(GTree* tree, GTreeEntry* start, int32_t filter)
{
    auto it = start ? std::make_unique<GTreeIterator>(tree, start, filter) : std::make_unique<GTreeIterator>(tree, filter);
    std::string out;
    while (!it->isDone()) {
        const int32_t depth = it->getDepth();
        GTreeEntry* e = it->next();
        CmStr name;
        tree->getEntryName(e, name);
        if (!out.empty())
            out += ' ';
        out += std::string(name.text()) + "@" + std::to_string(depth);
    }
    EXPECT_EQ(it->next(), nullptr); // stays done
    EXPECT_TRUE(it->isDone());
    return out;
}

// The same walk backwards from the last entry, names only.
std::string walkBack(GTree* tree, GTreeEntry* start, int32_t filter)
{
    auto it = start ? std::make_unique<GTreeIterator>(tree, start, filter) : std::make_unique<GTreeIterator>(tree, filter);
    it->last();
    std::string out;
    while (GTreeEntry* e = it->previous()) {
        CmStr name;
        tree->getEntryName(e, name);
        out = out.empty() ? std::string(name.text()) : std::string(name.text()) + " " + out;
    }
    return out;
}

std::string namesOnly(const std::string& walked)
{
    std::string out;
    for (size_t i = 0; i < walked.size(); ++i) {
        if (walked[i] == '@') {
            while (i < walked.size() && walked[i] != ' ')
                ++i;
            if (i < walked.size())
                out += ' ';
        } else {
            out += walked[i];
        }
    }
    return out;
}

class GTreeIteratorTest : public ::testing::Test {
protected:
    // root
    //   open (expanded folder): data1, closed (collapsed folder): data2
    //   data3 (no children, cleared folder bit)
    //   hidden (named folder the informer hides): data4
    void SetUp() override
    {
        tree = new GTree("root");
        informer = new Hiding(tree);
        root = tree->getRoot();
        open = tree->addEntry(root, "open");
        tree->insertEntry(open, models.make("data1"), nullptr);
        closed = tree->addEntry(open, "closed");
        tree->insertEntry(closed, models.make("data2"), nullptr);
        tree->setExpanded(open, true);
        tree->setExpanded(root, true);
        tree->insertEntry(root, models.make("data3"), nullptr);
        GTreeEntry* hidden = tree->addEntry(root, "hidden");
        tree->insertEntry(hidden, models.make("data4"), nullptr);
        informer->hidden = hidden;
    }
    void TearDown() override
    {
        informer->release();
        tree->release();
    }
    class Hiding : public GTreeInformer {
    public:
        using GTreeInformer::GTreeInformer;
        bool isVisible(GTreeEntry* entry) override { return entry != hidden; }
        GTreeEntry* hidden = nullptr;
    };
    Models models;
    GTree* tree = nullptr;
    Hiding* informer = nullptr;
    GTreeEntry* root = nullptr;
    GTreeEntry* open = nullptr;
    GTreeEntry* closed = nullptr;
};

TEST_F(GTreeIteratorTest, FilterTable)
{
    struct Case {
        int32_t filter;
        bool below;
        const char* expected;
    } cases[] = {
        {0x9, false, "root@0 open@1 data1@2 closed@2 data2@3 data3@1 hidden@1 data4@2"},
        {0x1, false, "root@0"}, // bit 0x1 does nothing; without 0x8 no descent
        {0x8, true, "open@0 data1@1 closed@1 data2@2 data3@0 hidden@0 data4@1"},
        {0x0, true, "open@0 data3@0 hidden@0"},
        // only expanded entries are entered: closed is returned, its children are not
        {0x8 | 0x10, true, "open@0 data1@1 closed@1 data3@0 hidden@0"},
        // data only: folders are skipped, their children still come at their depth
        {0x8 | 0x4, true, "data1@1 data2@2 data3@0 data4@1"},
        // folders only on the first level
        {0x2, true, "open@0 hidden@0"},
        {0x8 | 0x2, true, "open@0 closed@1 hidden@0"},
        // the informer hides an entry but not its children
        {0x8 | 0x20, true, "open@0 data1@1 closed@1 data2@2 data3@0 data4@1"},
    };
    // The data entries are no folders: the informer says their objects have no children.
    for (const Case& c : cases) {
        const std::string walked = walk(tree, c.below ? root : nullptr, c.filter);
        EXPECT_EQ(walked, c.expected) << "filter " << c.filter;
        EXPECT_EQ(walkBack(tree, c.below ? root : nullptr, c.filter), namesOnly(c.expected)) << "filter " << c.filter;
    }
}

TEST_F(GTreeIteratorTest, Edges)
{
    // A root without children: exactly the root at depth 0.
    GTree lone("lone");
    EXPECT_EQ(walk(&lone, nullptr, GTreeIterator::kAll), "lone@0");
    // Below an entry without children: done at once.
    GTreeEntry* data3 = open->getNextSibling();
    GTreeIterator below(tree, data3, GTreeIterator::kAll);
    EXPECT_TRUE(below.isDone());
    below.last();
    EXPECT_TRUE(below.isDone());
    // The walk below an entry never leaves its subtree.
    EXPECT_EQ(walk(tree, open, GTreeIterator::kAll), "data1@0 closed@0 data2@1");
    EXPECT_EQ(walkBack(tree, open, GTreeIterator::kAll), "data1 closed data2");
    // previous from the first entry answers it and then stands on nothing.
    GTreeIterator it(tree, GTreeIterator::kAll);
    EXPECT_EQ(it.previous(), root);
    EXPECT_TRUE(it.isDone());
    EXPECT_EQ(it.previous(), nullptr);
    it.first();
    EXPECT_EQ(it.current(), root);
    it.last();
    EXPECT_EQ(it.getDepth(), 2);
    CmStr name;
    tree->getEntryName(it.current(), name);
    EXPECT_STREQ(name.text(), "data4");
}

TEST_F(GTreeIteratorTest, Queries)
{
    GTreeEntry* data2 = closed->getFirstChild();
    EXPECT_EQ(tree->countEntries(GTreeIterator::kAll), 8);
    EXPECT_EQ(tree->countEntries(0x8 | 0x10), 6);
    EXPECT_EQ(tree->indexOfEntry(data2, GTreeIterator::kAll), 4);
    EXPECT_EQ(tree->indexOfEntry(data2, 0x8 | 0x10), -1); // skipped by the filter
    EXPECT_EQ(tree->indexOfEntry(root, GTreeIterator::kAll), 0);
    CmStr path;
    EXPECT_TRUE(tree->getPath(data2, path, '/'));
    EXPECT_STREQ(path.text(), "root/open/closed/data2");
    EXPECT_TRUE(tree->getPath(root, path, '/'));
    EXPECT_STREQ(path.text(), "root");
    struct Data : GTreeEntryPredicate {
        bool accept(GTreeEntry* e) override { return e->getDataObject() != nullptr; }
    } data;
    CmLinkedList found;
    EXPECT_TRUE(tree->collectMatching(data, found));
    EXPECT_EQ(found.getCount(), 4);
    struct Nothing : GTreeEntryPredicate {
        bool accept(GTreeEntry*) override { return false; }
    } nothing;
    EXPECT_FALSE(tree->collectMatching(nothing, found));

    // A path stops at a name that is missing, keeping what was built.
    informer->release();
    informer = new Hiding(tree);
    auto* untitled = new GTreeEntry(tree, nullptr, nullptr, new FShared);
    untitled->setFlags(GTreeEntry::kHoldsData);
    ASSERT_TRUE(tree->attachEntry(closed, untitled));
    EXPECT_FALSE(tree->getPath(untitled, path, ':'));
    EXPECT_STREQ(path.text(), "root:open:closed");
    // With every entry expanded and collapsed again (the root stays expanded).
    tree->setAllExpanded(true);
    EXPECT_EQ(tree->countEntries(0x8 | 0x10), 9);
    tree->setAllExpanded(false);
    EXPECT_TRUE(root->hasFlag(GTreeEntry::kExpanded));
    EXPECT_EQ(tree->countEntries(0x8 | 0x10), 4);
}

}} // namespace
} // namespace lumetra
