// The track view list's object selection: membership by the events' own flag, a lazy
// count, the cache and virtual groups selected with their members.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "model/MVirtualGroup.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each test starts with two rows, A holding events at 1 s and 3 s and B holding one at 2 s, and
// with a selection attached to the view. The tests select events either through the selection or
// by setting the event's own flag, then compare the count, the stale mark and the iteration order.
// Asking a stale selection for its size recounts and clears the mark, so isStale has to be checked
// before getSize.
class TrackListSelectionTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        a = addTrack("A");
        b = addTrack("B");
        a1 = addEvent(a, 1.0, 1.0);
        a2 = addEvent(a, 3.0, 1.0);
        b1 = addEvent(b, 2.0, 1.0);
        selection = new PTrackListSelection(view, root);
        view->setSelection(selection);
    }
    std::vector<CmObject*> iterated() const
    {
        std::vector<CmObject*> out;
        // The caller owns the iterator, so it is deleted once the walk is done.
        CmIterator* it = selection->newIterator();
        for (it->first(); !it->isDone(); it->next())
            out.push_back(it->current());
        delete it;
        return out;
    }
    TestTrack* a = nullptr;
    TestTrack* b = nullptr;
    TestEvent* a1 = nullptr;
    TestEvent* a2 = nullptr;
    TestEvent* b1 = nullptr;
};

TEST_F(TrackListSelectionTest, CountsLazilyAndKeepsTheCountWithoutAWalk)
{
    EXPECT_EQ(selection->getKind(), 1);
    EXPECT_TRUE(selection->isStale()); // made by the list
    EXPECT_EQ(selection->getCacheGrowth(), PTrackListSelection::kListGrowth);
    // The flag is set without telling the selection. It is still stale here, so the first getSize
    // below walks the rows and finds this one event.
    a2->setSelected(true); // another editor selected it
    EXPECT_TRUE(selection->contains(a2));
    EXPECT_EQ(selection->getSize(), 1);
    EXPECT_FALSE(selection->isStale());

    // The count is fresh now, so each newly selected event just raises it: 1, then 2, then 3. b1
    // goes in before a1, which lets the iteration below show that the order of adding does not
    // matter.
    selection->add(b1);
    selection->add(a1);
    EXPECT_FALSE(selection->isStale());
    EXPECT_EQ(selection->getCount(), 3);
    // Iteration is in row order, then event order.
    EXPECT_EQ(iterated(), (std::vector<CmObject*>{a1, a2, b1}));

    // Re-adding a selected event keeps the count and asks for a recount.
    selection->add(a1);
    EXPECT_TRUE(selection->isStale());
    EXPECT_EQ(selection->getSize(), 3);
    selection->remove(a2);
    EXPECT_FALSE(a2->isSelected());
    EXPECT_EQ(selection->getSize(), 2);
    EXPECT_EQ(iterated(), (std::vector<CmObject*>{a1, b1}));
    // Removing an unselected event marks stale.
    selection->remove(a2);
    // The recount that follows still gives 2, because a1 and b1 keep their flags.
    EXPECT_TRUE(selection->isStale());
    EXPECT_EQ(selection->getSize(), 2);
}

TEST_F(TrackListSelectionTest, ChangesBehindItsBackAreCountedAfterARootChange)
{
    selection->add(a1);
    EXPECT_EQ(selection->getSize(), 1);
    b1->setSelected(true);
    EXPECT_EQ(selection->getSize(), 1); // the count is kept until told
    selection->update(root, 2);
    EXPECT_EQ(selection->getSize(), 1); // only hint 1 counts
    // Hint 1 from the root makes the kept count invalid, so the next getSize finds both a1 and b1.
    selection->update(root, 1);
    EXPECT_EQ(selection->getSize(), 2);
    EXPECT_EQ(iterated(), (std::vector<CmObject*>{a1, b1}));
}

TEST_F(TrackListSelectionTest, RemoveAllDeselectsEveryShownEventWithoutAWalk)
{
    selection->add(a1);
    selection->add(b1);
    int32_t changes = 0;
    // Counts only the messages with hint 1. It lives on the stack, so it must be removed as a
    // dependent before the test ends.
    struct Counter : CmObject {
        int32_t* count;
        explicit Counter(int32_t* c) : count(c) {}
        void update(CmObject*, int32_t hint) override { *count += hint == 1 ? 1 : 0; }
    } counter(&changes);
    selection->addDependent(&counter);
    selection->removeAll();
    selection->removeDependent(&counter);
    // Two events were deselected, but dependents hear of it once.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(a1->isSelected());
    EXPECT_FALSE(b1->isSelected());
    EXPECT_FALSE(selection->isStale());
    EXPECT_EQ(selection->getSize(), 0);
    EXPECT_EQ(selection->getCacheCount(), 0);
}

TEST_F(TrackListSelectionTest, AGroupMemberSelectsItsGroupsEvent)
{
    MVirtualGroupEvent* group = root->createVirtualGroup("G");
    group->getNode()->addEvent(a1);
    root->addVirtualGroup(group);
    // The rest relies on this flag: a1 is what gets added and removed, while the selected state is
    // read from the group's event.
    ASSERT_TRUE(a1->hasFlag(MEvent::kGroupMember));
    selection->add(a1);
    EXPECT_TRUE(group->isSelected());
    EXPECT_TRUE(selection->isStale());
    selection->remove(a1);
    EXPECT_FALSE(group->isSelected());
    EXPECT_TRUE(selection->isStale());
}

TEST_F(TrackListSelectionTest, AFactorySelectionHasNoViewerAndCountsNothing)
{
    a1->setSelected(true);
    // Built without a view or root, it has no rows to walk, so the selected a1 is not counted and
    // the iterator is done at once.
    PTrackListSelection made;
    EXPECT_FALSE(made.isStale());
    EXPECT_EQ(made.getSize(), 0);
    EXPECT_EQ(made.getCacheGrowth(), PTrackListSelection::kFactoryGrowth);
    CmIterator* it = made.newIterator();
    it->first();
    EXPECT_TRUE(it->isDone());
    delete it;
}

TEST_F(TrackListSelectionTest, TheListMakesAnObjectSelectionForObjectToolsAndARangeForTheRangeTool)
{
    // With no selection set, getSelection makes one to suit the current tool, here an object
    // selection.
    view->setSelection(nullptr);
    GSelection* made = view->getSelection();
    EXPECT_TRUE(made->isA("PTrackListSelection"));
    EXPECT_FALSE(view->hasViewerFlag(PTrackViewList::kSplitRange));
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
    auto* tool = new PRangeSelectTool();
    view->setTool(tool);
    EXPECT_TRUE(tool->getToolFlags() & PRangeSelectTool::kDragAndDrop);
    // No selection was cleared by hand this time: after the tool change alone, the view answers
    // with a range instead of the object selection made above.
    GSelection* range = view->getSelection();
    ASSERT_TRUE(range->isA("PRangeSelection"));
    EXPECT_TRUE(static_cast<PRangeSelection*>(range)->hasFlag(PRangeSelection::kCollectObjects));
    EXPECT_EQ(static_cast<PRangeSelection*>(range)->getRowScale(), list->getScale());
    view->setTool(nullptr);
}

}} // namespace
} // namespace lumetra::testing
