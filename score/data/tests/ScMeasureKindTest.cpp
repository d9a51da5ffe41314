// The bar kinds kept on the project root: the stored record against its fixture, and the
// command that sets, changes and clears a bar's kind and undoes by running again.
#include "foundation/containers/CmLinkedList.h"
#include "model/MArchiveClasses.h"
#include "model/MProject.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "model/MRoot.h"
#include "score/data/ScMeasureKind.h"
#include "score/data/tests/ScoreDataTestSupport.h"
#include "transport/TSignatureMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

TEST(ScMeasureKindTest, TheStoredFormIsThreeBigEndianWordsAndACutRecordIsRefused)
{
    ScMeasureKind record(7, 6, 1);
    Bytes b;
    put16(b, 7);
    put16(b, 6);
    put16(b, 1);
    EXPECT_EQ(contentsOf(record), b);
    ScMeasureKind back;
    ASSERT_TRUE(readContents(back, b));
    EXPECT_EQ(back.bar, 7);
    EXPECT_EQ(back.kind, 6);
    EXPECT_EQ(back.flags, 1);
    // A kind outside the twelve is kept as stored.
    ScMeasureKind odd(-1, 300, -2);
    Bytes o;
    put16(o, 0xFFFF);
    put16(o, 300);
    put16(o, 0xFFFE);
    EXPECT_EQ(contentsOf(odd), o);
    // The starting values 1, 2, 3 differ from the stored 7, 6, 1. The five bytes left still hold a
    // whole bar and a whole kind, so a reader that assigned each word as it came would leave 7 and
    // 6 behind.
    ScMeasureKind cut(1, 2, 3);
    EXPECT_FALSE(readContents(cut, Bytes(b.begin(), b.end() - 1)));
    EXPECT_EQ(cut.bar, 1);
    EXPECT_EQ(cut.kind, 2);
    EXPECT_EQ(cut.flags, 3) << "a record cut short changes nothing";
}

// Gives each test its own root, and resets the project state through MProject once that root is
// released.
class EditMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new MRoot(nullptr, "Bars");
        root->setFlag(MRoot::kUnattached, false);
    }
    void TearDown() override
    {
        root->release();
        MProject::resetForTesting();
    }
    // (bar, kind, flags) of the root's records in order.
    std::vector<std::vector<int16_t>> records()
    {
        std::vector<std::vector<int16_t>> out;
        // The list may be null, and the loop then yields no rows, so a root without a list
        // compares equal to an empty table.
        CmLinkedList* list = ScMeasureKind::listOf(root, false);
        for (int32_t i = 0; list && i < list->getCount(); ++i) {
            auto* r = static_cast<ScMeasureKind*>(list->at(i));
            out.push_back({r->bar, r->kind, r->flags});
        }
        return out;
    }
    // A new project's bars are 4/4 from bar 0.
    static int32_t barStart(int32_t bar) { return bar * 1920; }
    MRoot* root = nullptr;
};

TEST_F(EditMeasureTest, EditingABarTwiceThenUndoingOnceRestoresTheFirstKind)
{
    using Rows = std::vector<std::vector<int16_t>>;
    TBarPosition position;
    // Bar 3 begins at 3 * 1920 = 5760, so tick 5860 lies inside it. The first edit uses this
    // position and the second the exact start of the bar, and both must reach the same record.
    ASSERT_TRUE(root->getSignatureMap()->getBarPosition(barStart(3) + 100, position));
    ASSERT_EQ(position.bar, 3);
    ScoreViewListener view;
    auto* first = new EditMeasure(root, barStart(3) + 100, 4, 0);
    first->execute();
    EXPECT_EQ(records(), (Rows{{3, 4, 0}}));
    EXPECT_EQ(view.heard, (std::vector<std::string>{"saved restored"})) << "every run tells the open views";
    auto* second = new EditMeasure(root, barStart(3), 6, 1);
    second->execute();
    EXPECT_EQ(records(), (Rows{{3, 6, 1}}));
    auto* earlier = new EditMeasure(root, barStart(1), 2, 0);
    earlier->execute();
    auto* later = new EditMeasure(root, barStart(5), 9, 0);
    later->execute();
    EXPECT_EQ(records(), (Rows{{1, 2, 0}, {3, 6, 1}, {5, 9, 0}})) << "sorted by bar";
    // A command swaps its kind and flags with the bar's, so after a run it holds what it replaced.
    // second now holds 4, 0 and first holds kind 0, so undoing second brings back 4, 0 and undoing
    // first then removes the record. Commands on one bar must be undone newest first; the edits of
    // bars 1 and 5 do not interfere.
    second->undo();
    EXPECT_EQ(records(), (Rows{{1, 2, 0}, {3, 4, 0}, {5, 9, 0}}));
    first->undo();
    EXPECT_EQ(records(), (Rows{{1, 2, 0}, {5, 9, 0}}));
    first->execute();
    EXPECT_EQ(records(), (Rows{{1, 2, 0}, {3, 4, 0}, {5, 9, 0}})) << "redo";
    // Kind 0 on a bar that has a record clears it, and running again puts it back.
    auto* clear = new EditMeasure(root, barStart(5), 0, 0);
    clear->execute();
    EXPECT_EQ(records(), (Rows{{1, 2, 0}, {3, 4, 0}}));
    // The command now carries the 9 it removed, which is what the next run writes back.
    EXPECT_EQ(clear->getKind(), 9);
    clear->undo();
    EXPECT_EQ(records(), (Rows{{1, 2, 0}, {3, 4, 0}, {5, 9, 0}}));
    EXPECT_EQ(view.heard.size(), 9u) << "four edits, two undos, a redo, a clear and its undo";
    // A bar the signature map cannot place changes nothing and tells nobody.
    auto* nowhere = new EditMeasure(root, -1, 4, 0);
    nowhere->execute();
    EXPECT_EQ(view.heard.size(), 9u);
    nowhere->release();
    // Running a command does not use up the test's reference, so each one is released here.
    for (EditMeasure* c : {first, second, earlier, later, clear})
        c->release();
}

TEST_F(EditMeasureTest, AProjectsBarKindsReadBackThroughItsClassFilter)
{
    auto* set = new EditMeasure(root, barStart(2), 7, 1);
    set->execute();
    // The record stays in the root's list after the command that made it is released.
    set->release();
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(ScMeasureKind::listOf(root, false), false));
    }
    stream.rewind();
    FBinaryArchive in(&stream, false);
    // The filter has to be set before the read and must let through both CmLinkedList and
    // ScMeasureKind, or the list or its record would not come back.
    in.setClassFilter(&modelArchiveClasses());
    CmObject* read = in.readObject("CmLinkedList", false);
    auto* list = dynamic_cast<CmLinkedList*>(read);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 1);
    auto* record = dynamic_cast<ScMeasureKind*>(list->at(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bar, 2);
    EXPECT_EQ(record->kind, 7);
    EXPECT_EQ(record->flags, 1);
    read->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra
