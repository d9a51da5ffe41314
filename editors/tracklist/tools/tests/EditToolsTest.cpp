// The erase, mute and split tools on the project window's track view list, driven by the
// mouse and keys of the headless window server: one undo step per erase gesture, the row
// erase, muting by click, drag and band, the objects and point a split sends, the split
// feedback, and the modifier groups the tools' start-up hooks file.

#include <algorithm>

#include "editors/tracklist/tools/PEraseTool.h"
#include "editors/tracklist/tools/PMuteTool.h"
#include "editors/tracklist/tools/PSplitTool.h"
#include "editors/eventframework/tests/SeenCapture.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint32_t kShift = UKeyCode::kShift;
constexpr uint32_t kOption = UKeyCode::kOption;
constexpr uint32_t kCommand = UKeyCode::kCommand;

class EditToolsTest : public EditToolTest {
protected:
    // The pool is emptied before the start-up calls so the modifier groups are the ones just
    // filed, not keys left by an earlier test. Positions follow from the times: a starts at 5 s,
    // which is pixel 40, and lasts 5 s, so it ends at pixel 80.
    void SetUp() override
    {
        EditToolTest::SetUp();
        GEditModifierPool::resetForTesting();
        startEraseTool();
        startMuteTool();
        startSplitTool();
        // 0.125 s a pixel: row 0 holds a 40..80, b 120..160, c 200..240; row 1 d 32..96
        // and e 160..200; row 2 f 48..72 and g 0..56.
        addRowsAndSelection(3);
        a = addEvent(tracks[0], 5.0, 5.0);
        b = addEvent(tracks[0], 15.0, 5.0);
        c = addEvent(tracks[0], 25.0, 5.0);
        d = addEvent(tracks[1], 4.0, 8.0);
        e = addEvent(tracks[1], 20.0, 5.0);
        f = addEvent(tracks[2], 6.0, 3.0);
        g = addEvent(tracks[2], 0.0, 7.0);
        rebuild();
        run();
    }
    // The base takes the tool off the list first, so the modifier pool is not reset while a tool
    // is still in use there.
    void TearDown() override
    {
        EditToolTest::TearDown();
        GEditModifierPool::resetForTesting();
    }
    // Looks through the events directly in each track's node and compares addresses only, so an
    // event that an erase has taken out can be asked about too.
    bool inProject(MEvent* event) const
    {
        for (MTrackEvent* track : tracks)
            for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i)
                if (track->getNode()->getEvent(i) == event)
                    return true;
        return false;
    }
    // Answers in the order of the arguments, so a failed comparison shows by position which event
    // is wrong.
    std::vector<bool> present(std::initializer_list<MEvent*> events) const
    {
        std::vector<bool> out;
        for (MEvent* event : events)
            out.push_back(inProject(event));
        return out;
    }
    std::vector<bool> muted(std::initializer_list<MEvent*> events) const
    {
        std::vector<bool> out;
        for (MEvent* event : events)
            out.push_back(event->isMuted());
        return out;
    }
    // Keeps the selection's own order. Tests that compare it directly also check that order; the
    // band tests sort both sides first.
    std::vector<CmObject*> selected() const
    {
        std::vector<CmObject*> out;
        for (int32_t i = 0; i < selection->getCount(); ++i)
            out.push_back(selection->at(i));
        return out;
    }

    // What the window shows now, without a redraw first (feedback is drawn straight on it).
    raster::PixelMap shot() { return windowAsItStands(host, window); }
    // 0xRRGGBB at a point of the list.
    uint32_t pixel(const raster::PixelMap& shot, int32_t x, int32_t y) const
    {
        // The picture covers the whole window while x and y are list coordinates, so a one-pixel
        // rectangle is converted to find the spot.
        const URect at = viewRectInWindow(view, window, URect(x, y, x + 1, y + 1));
        return shot.color(at.left, at.top).packed();
    }

    TestEvent *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr, *g = nullptr;
};

// --- Erase ---------------------------------------------------------------------------------

TEST_F(EditToolsTest, AnEraseDragOverThreeEventsIsOneUndoStep)
{
    useTool<PEraseTool>();
    const int32_t before = processor->countUndoActions();
    // The stops at 60, 140 and 220 lie on a, b and c, while 100 and 180 fall in the gaps between
    // them. Passing empty space must neither end the gesture nor start a second undo step.
    gesture(0, inRow(0, 60), {inRow(0, 100), inRow(0, 140), inRow(0, 180), inRow(0, 220)});
    EXPECT_EQ(present({a, b, c, d, e}), (std::vector<bool>{false, false, false, true, true}));
    ASSERT_EQ(processor->countUndoActions(), before + 1);
    GAction* step = processor->getUndoAction();
    EXPECT_STREQ(step->getName().text(), "Delete");
    EXPECT_STREQ(step->getDescription().text(), "Delete");
    // The single step holds one sub-action for each erased event, which is why one undo below
    // brings all three back.
    EXPECT_EQ(step->countSubActions(false), 3);

    processor->undo();
    EXPECT_EQ(present({a, b, c, d, e}), (std::vector<bool>{true, true, true, true, true}));
    processor->redo();
    EXPECT_EQ(present({a, b, c}), (std::vector<bool>{false, false, false}));
}

TEST_F(EditToolsTest, AnEraseDragAcrossRowsTakesWhatItPasses)
{
    useTool<PEraseTool>();
    // From a down through d to f, then out past the list's visible bottom (clipped).
    gesture(0, inRow(0, 60), {inRow(1, 60), inRow(2, 60), UPoint(60, 1000)});
    // At x 60 the pointer is past the end of g at 56, so g stays although f on the same row goes;
    // b and e start further right.
    EXPECT_EQ(present({a, d, f, b, e, g}), (std::vector<bool>{false, false, false, true, true, true}));
    EXPECT_EQ(processor->countUndoActions(), 1);
    processor->undo();
    EXPECT_EQ(present({a, d, f}), (std::vector<bool>{true, true, true}));
}

TEST_F(EditToolsTest, OptionErasesTheEventAndEveryLaterOneOnItsRow)
{
    useTool<PEraseTool>();
    // The press at 130 is inside b (120..160). On that row c starts later and goes too, while a
    // ends at 80 and stays. On row 1, e also starts later but is not touched, as only the pressed
    // row counts.
    gesture(kOption, inRow(0, 130));
    EXPECT_EQ(present({a, b, c, d, e}), (std::vector<bool>{true, false, false, true, true}));
    ASSERT_EQ(processor->countUndoActions(), 1);
    EXPECT_EQ(processor->getUndoAction()->countSubActions(false), 2);
    processor->undo();
    EXPECT_EQ(present({b, c}), (std::vector<bool>{true, true}));
}

TEST_F(EditToolsTest, AnEraseOnEmptySpaceOrWithoutADeleteHandlerLeavesNoStep)
{
    useTool<PEraseTool>();
    // x 100 lies between a, which ends at 80, and b, which starts at 120, so the gesture finds
    // nothing and files no action.
    gesture(0, inRow(0, 100));
    EXPECT_EQ(processor->countUndoActions(), 0);
    // A modifier set other than the row erase's own: the plain erase of one event.
    gesture(kOption | kShift, inRow(0, 130));
    // Option alone would have taken c as well. The added Shift no longer matches the row erase, so
    // only b goes, and the count of 1 also shows the first gesture added nothing.
    EXPECT_EQ(present({b, c}), (std::vector<bool>{false, true}));
    EXPECT_EQ(processor->countUndoActions(), 1);
}

// --- Mute ----------------------------------------------------------------------------------

TEST_F(EditToolsTest, AMuteClickAndDragMuteWhatTheyPassAndSelectIt)
{
    useTool<PMuteTool>();
    // e is selected beforehand to show that the press replaces the selection instead of adding to
    // it.
    selection->add(e);
    gesture(0, inRow(0, 60), {inRow(0, 100), inRow(0, 140)});
    EXPECT_EQ(muted({a, b, c, d, e}), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, b}));

    // A press on a muted event unmutes it and what the drag passes.
    gesture(0, inRow(0, 140), {inRow(0, 220)});
    // The press on the muted b sets the whole drag to unmute. c was not muted, so toggling each
    // event in turn would have muted it; it stays unmuted but still joins the selection.
    EXPECT_EQ(muted({a, b, c}), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{b, c}));
    gesture(0, inRow(0, 60));
    EXPECT_EQ(muted({a}), (std::vector<bool>{false}));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a}));
}

TEST_F(EditToolsTest, AMuteBandTogglesOrMutesOrUnmutesItsObjects)
{
    useTool<PMuteTool>();
    // The expected values are listed as a, b, d, c, the order used in the check below, not the
    // order on the rows.
    struct Case {
        uint32_t modifiers;
        std::vector<bool> after; // a, b, d, c
    };
    // a and d start muted, b not; c lies outside the band.
    const Case cases[] = {
        {0, {false, true, false, false}},
        {kShift, {true, true, true, false}}, // and e
        {kCommand, {false, false, false, false}},
        {kShift | kCommand, {false, true, false, false}},
    };
    for (const Case& k : cases) {
        // The flags are set again in each round because the previous band changed them. e keeps
        // the mute from the Shift round, which does no harm since the later bands end at 150,
        // short of its start at 160.
        a->setFlag(MEvent::kMuted, true);
        d->setFlag(MEvent::kMuted, true);
        b->setFlag(MEvent::kMuted, false);
        selection->removeAll();
        // From empty space left of the events over a, b and d; with the band keys the
        // press may start on an event, here on e, and the band then takes e too.
        if (k.modifiers == kShift)
            gesture(k.modifiers, inRow(1, 170), {inRow(1, 100), UPoint(20, 1)});
        else
            gesture(k.modifiers, UPoint(20, 1), {inRow(1, 120), inRow(1, 150)});
        // b counts as inside although the plain band ends at 150 and b runs to 160: touching an
        // object is enough. c starts at 200 and is out of reach in every round.
        EXPECT_EQ(muted({a, b, d, c}), k.after) << k.modifiers;
        std::vector<CmObject*> inBand = selected();
        // Sorted by address, since this test is about which objects the band takes and not about
        // the order in which it takes them.
        std::sort(inBand.begin(), inBand.end());
        std::vector<CmObject*> expected{a, b, d};
        if (k.modifiers == kShift)
            expected.push_back(e);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(inBand, expected) << k.modifiers;
    }
}

TEST_F(EditToolsTest, AMuteBandOverNothingChangesNothing)
{
    useTool<PMuteTool>();
    selection->add(c);
    // Row 2 has nothing beyond f's end at 72, so a band from 300 to 380 stays empty.
    gesture(0, inRow(2, 300), {inRow(2, 380)});
    EXPECT_EQ(muted({a, b, c, d, e, f, g}), std::vector<bool>(7, false));
    EXPECT_TRUE(selection->isEmpty()) << "the band emptied the selection first";
}

// --- Split ---------------------------------------------------------------------------------

TEST_F(EditToolsTest, ASplitOfASelectedEventTakesTheSelectedEventsItsXLiesInside)
{
    useTool<PSplitTool>();
    for (MEvent* event : {a, d, f, g, c})
        selection->add(event);
    // x 56: a, d and f hold it strictly inside; g ends exactly there; c lies elsewhere.
    gesture(0, inRow(0, 56));
    // Three objects are split through one action, not one action each. The list keeps the action
    // without carrying it out, so the events are still whole and the attributes can be read.
    ASSERT_EQ(tools->splits.size(), 1u);
    GAction* split = tools->splits[0].get();
    auto* objects = dynamic_cast<CmContainer*>(split->getAttribute("Objects"));
    ASSERT_NE(objects, nullptr);
    std::vector<CmObject*> list;
    for (int32_t i = 0; i < objects->getCount(); ++i)
        list.push_back(objects->at(i));
    EXPECT_EQ(list, (std::vector<CmObject*>{a, d, f}));
    auto* point = dynamic_cast<UPoint*>(split->getAttribute("Point"));
    ASSERT_NE(point, nullptr);
    // The point is expected in view coordinates, so the pressed position is moved by the visible
    // part's corner, as the gesture itself does.
    EXPECT_EQ(*point, shown(56, rowTop(0) + 5));
    // The attribute must be absent, not merely zero; reading an absent one as a number gives 0,
    // which the next line relies on.
    EXPECT_EQ(split->getAttribute("Equal Parts"), nullptr);
    EXPECT_EQ(split->getIntAttribute("Equal Parts"), 0);
}

TEST_F(EditToolsTest, OptionAsksForEqualPartsOfOneObjectOnly)
{
    useTool<PSplitTool>();
    struct Case {
        uint32_t modifiers;
        bool selectMore;
        int32_t equalParts;
    };
    // x 60 lies inside both a (40..80) and d (32..96), so selecting the two makes it a split of
    // two objects, and Option then asks for no equal parts. Option with Shift is a different
    // modifier set and counts as a plain split.
    const Case cases[] = {{kOption, false, 1}, {kOption, true, 0}, {0, false, 0}, {kOption | kShift, false, 0}};
    for (const Case& k : cases) {
        selection->removeAll();
        if (k.selectMore) {
            selection->add(a);
            selection->add(d);
        }
        // Emptied in each round so that the size check proves this gesture sent exactly one
        // action.
        tools->splits.clear();
        gesture(k.modifiers, inRow(0, 60));
        ASSERT_EQ(tools->splits.size(), 1u);
        EXPECT_EQ(tools->splits[0]->getIntAttribute("Equal Parts"), k.equalParts) << k.modifiers << k.selectMore;
    }
}

TEST_F(EditToolsTest, ASplitPressOnEmptySpaceSelectsWithABand)
{
    useTool<PSplitTool>();
    selection->add(a);
    // Between a and b: the band from 100 to 170 takes b alone.
    gesture(0, inRow(0, 100), {UPoint(170, rowTop(0) + 12)});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{b}));
    EXPECT_TRUE(tools->splits.empty());
    // With Shift the selection stays and grows.
    gesture(kShift, inRow(0, 180), {UPoint(230, rowTop(0) + 12)});
    std::vector<CmObject*> both = selected();
    std::sort(both.begin(), both.end());
    std::vector<CmObject*> expected{b, c};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(both, expected);
}

TEST_F(EditToolsTest, TheSplitFeedbackMarksTheSplitAndFollowsThePointer)
{
    auto* tool = useTool<PSplitTool>();
    // With snapping off the split time is the one under the pointer, so the line can be expected
    // at exactly the pointer's x.
    editor->getSnapValue()->setValue(0);
    ASSERT_FALSE(editor->isSnapOn());
    URect row;
    ASSERT_TRUE(view->getObjectRect(a, row));
    struct Case {
        int32_t x;
        bool line;
    };
    // a spans 40..80: only a position strictly inside gets a line.
    const Case cases[] = {{39, false}, {40, false}, {41, true}, {60, true}, {79, true}, {80, false}};
    for (const Case& k : cases) {
        const UPoint at(k.x, row.top + 3);
        tool->mouseMoved(at, true);
        EXPECT_EQ(!tool->getLineRect().isEmpty(), k.line) << k.x;
        if (k.line) {
            // The line is one pixel wide and as high as the object's row rectangle, whatever the
            // pointer's y is.
            EXPECT_EQ(tool->getLineRect(), URect(k.x, row.top, k.x + 1, row.bottom)) << k.x;
        }
        const URect label = tool->getLabelRect();
        // The label appears at every position in the table, including 39, 40 and 80 where no line
        // is drawn.
        ASSERT_FALSE(label.isEmpty()) << k.x;
        // At x 60 the label starts at 75. Its top lies the offset plus the label's own height
        // below the pointer, so the check needs no fixed text height.
        EXPECT_EQ(label.left, k.x + PSplitTool::kLabelOffsetX) << k.x;
        EXPECT_EQ(label.top, at.y + PSplitTool::kLabelOffsetY + label.getHeight()) << k.x;
    }
    // A move reported as outside clears both rectangles, even though the point itself would still
    // get a line.
    tool->mouseMoved(UPoint(60, row.top + 3), false);
    EXPECT_TRUE(tool->getLineRect().isEmpty());
    EXPECT_TRUE(tool->getLabelRect().isEmpty());
    // Taken off the view, the tool drops what it drew.
    tool->mouseMoved(UPoint(60, row.top + 3), true);
    tool->setView(nullptr);
    EXPECT_TRUE(tool->getLineRect().isEmpty());
    EXPECT_TRUE(tool->getLabelRect().isEmpty());
}

TEST_F(EditToolsTest, TheSplitFeedbackIsSeenAndGoesAgain)
{
    auto* tool = useTool<PSplitTool>();
    editor->getSnapValue()->setValue(0);
    URect row;
    ASSERT_TRUE(view->getObjectRect(a, row));
    const UPoint at(60, row.top + 3);
    const UPoint onLine(60, row.bottom - 2); // below the label's reach
    // Taken before the first move, as it is the reference for both the inverted line and the
    // clean-up check at the end.
    const raster::PixelMap before = shot();
    tool->mouseMoved(at, true);
    const raster::PixelMap during = shot();
    const URect label = tool->getLabelRect();
    ASSERT_FALSE(label.isEmpty());
    EXPECT_EQ(pixel(during, label.left, label.top), 0x000000u) << "the label's frame";
    // Two pixels in from the corner is less than the margin of five, so no text can cover the
    // point and the plain background shows.
    EXPECT_EQ(pixel(during, label.left + 2, label.top + 2), 0xFFFFFFu) << "inside the margin";
    // The line inverts what is under it: a pixel of 0x336699 would show as 0xCC9966. The expected
    // colour is therefore worked out from the earlier picture and does not depend on the event's
    // colour.
    EXPECT_EQ(pixel(during, onLine.x, onLine.y), pixel(before, onLine.x, onLine.y) ^ 0xFFFFFFu) << "the line";
    // The next pixel to the right is unchanged, which shows that the line is only one pixel wide
    // on screen too.
    EXPECT_EQ(pixel(during, onLine.x + 1, onLine.y), pixel(before, onLine.x + 1, onLine.y));

    tool->mouseMoved(at, false);
    const raster::PixelMap after = shot();
    for (const UPoint& p : {onLine, UPoint(label.left, label.top), UPoint(label.left + 2, label.top + 2)})
        EXPECT_EQ(pixel(after, p.x, p.y), pixel(before, p.x, p.y)) << p.x << "," << p.y;
}

// --- What the tools are ------------------------------------------------------------------

TEST_F(EditToolsTest, TheToolsAreMadeByNameAndDescribeThemselves)
{
    struct Case {
        const char* className;
        const char* identifier;
        const char* title;
        int32_t kinds;
        int32_t cursor;
    };
    const Case cases[] = {
        {"PEraseTool", "Delete Tool", "Erase", 1, 12},
        {"PMuteTool", "Mute Tool", "Mute", 0, 17},
        {"PSplitTool", "Split Tool", "Split", 1, 13},
        {"PZoomTool", "Zoom Tool", "Zoom", 0, 15},
        {"PSpeakerTool", "Play Tool", "Play", 0, 18},
    };
    for (const Case& k : cases) {
        // The tools are created through the class registry without a view, so everything asked of
        // them below has to work on a tool that is not attached.
        CmObject* made = FClassRegistry::getRegistry().createObject(k.className);
        ASSERT_NE(made, nullptr) << k.className;
        ASSERT_TRUE(made->isA("GTool")) << k.className;
        auto* tool = static_cast<GTool*>(made);
        EXPECT_STREQ(tool->getIdentifier(), k.identifier);
        EXPECT_STREQ(tool->getTitle(), k.title);
        EXPECT_EQ(tool->getSelectionKinds(), k.kinds) << k.className;
        UCursor* cursor = tool->getCursor(UPoint());
        UCursor* expected = UCursor::getThemeCursor(k.cursor);
        ASSERT_NE(cursor, nullptr) << k.className;
        // Compares addresses: the tool must hand out the same shared theme cursor, not one that
        // looks alike. Both references are released afterwards.
        EXPECT_EQ(cursor, expected) << k.className;
        cursor->release();
        expected->release();
        made->release();
    }
}

TEST_F(EditToolsTest, TheStartUpHooksFileTheModifierGroupsOnce)
{
    struct Entry {
        const char* group;
        const char* entry;
        int32_t bits;
    };
    const Entry entries[] = {
        {"Erase Tool", "Delete later events", 2},
        {"Mute Tool", "Rubberband Mute", 1},
        {"Mute Tool", "Rubberband Unmute", 4},
        {"Split Tool", "Split repeated", 2},
    };
    // SetUp has just emptied this pool and run the start-up calls, so what is found here was filed
    // by them.
    GEditModifierPool& pool = GEditModifierPool::getGlobal();
    for (const Entry& k : entries) {
        GEditModifiers* group = pool.findGroup(k.group);
        ASSERT_NE(group, nullptr) << k.group;
        EXPECT_EQ(group->getEntry(k.entry), k.bits) << k.entry;
    }
    EXPECT_EQ(pool.findGroup("Mute Tool")->getCount(), 2);
    // A reassigned key survives the hooks running again.
    pool.findGroup("Erase Tool")->addEntry("Delete later events", 8);
    // Running the start-up call again must leave the key at 8 instead of putting back 2, and must
    // not add a second entry, hence the count of 1.
    startEraseTool();
    EXPECT_EQ(pool.findGroup("Erase Tool")->getEntry("Delete later events"), 8);
    EXPECT_EQ(pool.findGroup("Erase Tool")->getCount(), 1);

    std::vector<std::string> hooks;
    // A hook may have no name, and building a string from null is not allowed, so those are passed
    // over.
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (const char* name = FInitializer::getHook(i)->getName())
            hooks.push_back(name);
    // The names are matched exactly as the hooks carry them, so PEarseTool has to keep this
    // spelling for as long as the hook does.
    for (const char* name : {"PEarseTool", "PMuteTool", "PSplitTool", "PNudgePalette"})
        EXPECT_NE(std::find(hooks.begin(), hooks.end(), name), hooks.end()) << name;
}

}} // namespace
} // namespace lumetra::testing
