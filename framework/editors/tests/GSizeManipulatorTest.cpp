// The size manipulator on the headless server: the action it sends, snapping and its
// modifier, the bands of a selection, both edges, the cancel distance and vertical resizes.
#include <gtest/gtest.h>

#include "framework/GSelection.h"
#include "framework/editors/GSizeManipulator.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/draw/URubberBand.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Lines = std::vector<std::string>;

// Each test scripts the pointer and keys on `host` first and then calls runWith() with the factory
// from sizer(), which plays the script against a GSizeManipulator. Afterwards it reads the actions
// the viewer received and, if watchBands() was called before the run, the bands recorded at each
// step.
class SizeManipulator : public EditorTest {
protected:
    SizeManipulator()
    {
        // Files the "Size Objects" group, which the Command test needs: without that group a held
        // key does not turn snapping off. Tests that need an empty pool reset it again themselves.
        GSizeManipulator::fileModifierGroup();
        grabbed = viewer->addObject("grabbed", URect(100, 100, 200, 120));
    }
    // A resize of the grabbed object; `setup` adjusts the manipulator before tracking.
    auto sizer(uint32_t flags, URect limit = URect(), std::function<void(GSizeManipulator*)> setup = nullptr)
    {
        // Captures the arguments by value, because the lambda runs long after sizer() has
        // returned. The object's rectangle is the exception: it is read through `this` when
        // tracking starts.
        return [=, this](GViewer* view, const UPoint& where) {
            auto* m = new GSizeManipulator(view, where, flags, grabbed->rect, limit, grabbed);
            // Runs before the manipulator is handed to tracking, so objects added here already
            // belong to the first step.
            if (setup)
                setup(m);
            return static_cast<GManipulator*>(m);
        };
    }
    // Each step's band rectangles.
    void watchBands()
    {
        // One entry is appended to `bands` and to `bandsShown` per step, so the same index in both
        // means the same step. The cast holds only for runs whose factory makes a
        // GSizeManipulator.
        viewer->onStep = [this](GManipulator* m, const UPoint&) {
            auto* size = static_cast<GSizeManipulator*>(m);
            std::vector<URect> rects;
            std::vector<bool> shown;
            for (int32_t i = 0; i < size->countBands(); ++i) {
                URect r;
                size->getBand(i)->getRect(r);
                rects.push_back(r);
                shown.push_back(size->getBand(i)->isShown());
            }
            bands.push_back(rects);
            bandsShown.push_back(shown);
            // Band 0 may only be asked for when there is one; -1 marks a step without bands.
            bandFlags = size->countBands() ? size->getBand(0)->getFlags() : -1;
        };
    }
    StubObject* grabbed = nullptr;
    std::vector<std::vector<URect>> bands;
    std::vector<std::vector<bool>> bandsShown;
    int32_t bandFlags = -1;
};

TEST_F(SizeManipulator, ADragThatEndsWhereItStartedSendsNoAction)
{
    // The edge goes 40 pixels out and returns to x = 200, so at release the new size equals the
    // old one and there is nothing to apply.
    host.press(global(200, 110)).moveTo(global(240, 110), 30).moveTo(global(200, 110), 30).hold(30).release();
    runWith(sizer(GSizeManipulator::kRightEdge));
    EXPECT_TRUE(viewer->actions.empty());
}

TEST_F(SizeManipulator, TheActionCarriesItsAttributesInOrder)
{
    StubObject* other = viewer->addObject("other", URect(100, 130, 230, 150));
    viewer->getSelection()->add(grabbed);
    viewer->getSelection()->add(other);
    host.press(global(200, 110)).moveTo(global(260, 110), 40).hold(30).release();
    // The grabbed object travels through the constructor and `other` through addObject(), which is
    // why the action names one object and counts one additional one.
    runWith(sizer(GSizeManipulator::kRightEdge | GSizeManipulator::kSizeSelection | GSizeManipulator::kAlternative,
                  URect(0, 0, 300, 300), [&](GSizeManipulator* m) { m->addObject(other); }));
    ASSERT_EQ(viewer->actions.size(), 1u);
    const ReceivedAction& a = viewer->actions[0];
    EXPECT_EQ(a.category + "/" + a.name, "Edit/Size");
    EXPECT_EQ(a.attributes,
              (Lines{"NewSize", "OldSize", "Alternative", "Object", "Additional Objects", "SizeSelection", "MaxSize"}));
    // The rectangles are collected in attribute order: NewSize, OldSize, MaxSize. The press on the
    // right edge at 200 and the release at 260 give the first its right edge of 260.
    ASSERT_EQ(a.rects.size(), 3u);
    EXPECT_EQ(a.rects[0], URect(100, 100, 260, 120));
    EXPECT_EQ(a.rects[1], URect(100, 100, 200, 120));
    EXPECT_EQ(a.rects[2], URect(0, 0, 300, 300));
    EXPECT_EQ(a.object, grabbed);
    EXPECT_EQ(a.additional, 1);
}

TEST_F(SizeManipulator, TheBandsShowTheSnappedLimitedEdgeWhileTheNewSizeKeepsTheMouse)
{
    viewer->grid = 10;
    watchBands();
    // The limit's right edge at the bound, one below and one above.
    struct Case {
        // `x` is where the mouse is released and `band` the right edge the rubber band then shows.
        // 299 snaps up to 300 and 244 down to 240, while 347 lies past the limit and is held at
        // 300.
        int32_t x;
        int32_t band;
    } cases[] = {{299, 300}, {300, 300}, {301, 300}, {347, 300}, {244, 240}};
    for (const Case& c : cases) {
        // The viewer and the recordings live through all the cases, so each pass has to start
        // empty for the size checks and `back()` to speak of its own drag.
        viewer->actions.clear();
        bands.clear();
        host.press(global(200, 110)).moveTo(global(c.x, 110), 40).hold(30).release();
        runWith(sizer(GSizeManipulator::kRightEdge, URect(0, 0, 300, 300)));
        ASSERT_FALSE(bands.empty()) << c.x;
        EXPECT_EQ(bands.back().at(0).right, c.band) << c.x;
        ASSERT_EQ(viewer->actions.size(), 1u) << c.x;
        // The action carries the raw mouse position, not the band's: released at 347 it says 347,
        // although the band stopped at 300.
        EXPECT_EQ(viewer->actions[0].rects[0].right, c.x);
        EXPECT_TRUE(viewer->actions[0].integers.empty()) << "no \"No Snapping\" while snapping";
    }
    EXPECT_EQ(bandFlags, URubberBand::kRight);
}

TEST_F(SizeManipulator, CommandTurnsSnappingOffAndTheActionSaysSo)
{
    viewer->grid = 10;
    // Command goes down before the press and stays down through the release. 247 is no multiple of
    // the grid, so snapping would have shown.
    host.keyDown(ui::kKeyCommand).press(global(200, 110)).moveTo(global(247, 110), 40).hold(30).release();
    runWith(sizer(GSizeManipulator::kRightEdge));
    host.keyUp(ui::kKeyCommand);
    run();
    // An empty list means the viewer was not asked to snap at all, not merely that its answer was
    // dropped.
    EXPECT_TRUE(viewer->lines("snap").empty());
    ASSERT_EQ(viewer->actions.size(), 1u);
    EXPECT_EQ(viewer->actions[0].attributes, (Lines{"NewSize", "OldSize", "No Snapping", "Object"}));
    EXPECT_EQ(viewer->actions[0].integers, (std::vector<int32_t>{1}));
    // Another key assigned in the pool disables snapping instead; "never snap" wins anyway.
    GEditModifiers* group = GEditModifierPool::getGlobal().findGroup("Size Objects");
    ASSERT_NE(group, nullptr);
    // Entry 0 is "Disable Snapping". Its bits change from 4, which is Command, to 2, which is
    // Option.
    group->setEntryBits(0, 2);
    GSizeManipulator never(viewer, UPoint(), GSizeManipulator::kNeverSnap, URect(), URect(), nullptr);
    GSizeManipulator normal(viewer, UPoint(), 0, URect(), URect(), nullptr);
    // No key is held by now, so this answer comes from kNeverSnap alone; the manipulator without
    // the flag still snaps.
    EXPECT_FALSE(never.isSnapping());
    EXPECT_TRUE(normal.isSnapping());
    EXPECT_TRUE(normal.isSnapAllowed());
}

TEST_F(SizeManipulator, TheStartUpHookFilesTheGroupOnce)
{
    // The pool is global and the fixture's constructor has already filed the group, so it is
    // emptied to watch the first filing.
    GEditModifierPool::resetForTesting();
    ASSERT_TRUE(GSizeManipulator::fileModifierGroup());
    // A repeated call also reports success but adds nothing: the pool still holds one group with
    // one entry.
    ASSERT_TRUE(GSizeManipulator::fileModifierGroup());
    const GEditModifiers* group = GEditModifierPool::getGlobal().findGroup("Size Objects");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getCount(), 1);
    EXPECT_EQ(group->getEntry("Disable Snapping"), 4);
    EXPECT_EQ(GEditModifierPool::getGlobal().getCount(), 1);
}

TEST_F(SizeManipulator, WithoutTheGroupSnappingStaysOn)
{
    GEditModifierPool::resetForTesting();
    host.keyDown(ui::kKeyCommand);
    // Lets the key press arrive before the manipulator is built, so that Command really is held
    // when isSnapping() is asked.
    run();
    GSizeManipulator m(viewer, UPoint(), 0, URect(), URect(), nullptr);
    // With no group there are no bits to compare the held Command key with, so the key has no
    // effect.
    EXPECT_TRUE(m.isSnapping());
    host.keyUp(ui::kKeyCommand);
    run();
}

TEST_F(SizeManipulator, ASelectedObjectKeepsItsDistanceToTheDraggedEdge)
{
    StubObject* other = viewer->addObject("other", URect(150, 130, 230, 150)); // right edge 30 further
    viewer->getSelection()->add(grabbed);
    viewer->getSelection()->add(other);
    watchBands();
    host.press(global(200, 110)).moveTo(global(250, 110), 40).hold(30).release();
    // kSizeSelection gives every selected object a band of its own, here the grabbed one first and
    // then `other`.
    runWith(sizer(GSizeManipulator::kRightEdge | GSizeManipulator::kSizeSelection));
    ASSERT_FALSE(bands.empty());
    ASSERT_EQ(bands.back().size(), 2u);
    EXPECT_EQ(bands.back()[0], URect(100, 100, 250, 120));
    // The objects share the distance moved, not the edge: the mouse goes from 200 to 250, so 230
    // becomes 280 and the lead of 30 is kept.
    EXPECT_EQ(bands.back()[1], URect(150, 130, 280, 150));
}

TEST_F(SizeManipulator, WithNoSelectionAResizeOfTheSelectionShowsNothing)
{
    watchBands();
    host.press(global(200, 110)).moveTo(global(250, 110), 40).hold(30).release();
    // sizer() passes the grabbed object every time, so this case needs a factory of its own with a
    // null object.
    auto noSelection = [](GViewer* view, const UPoint& where) {
        return static_cast<GManipulator*>(new GSizeManipulator(view, where, GSizeManipulator::kRightEdge |
                                                                                 GSizeManipulator::kSizeSelection,
                                                               URect(100, 100, 200, 120), URect(), nullptr));
    };
    runWith(noSelection);
    // Steps still take place and are recorded, each with an empty list of bands. Checking for
    // steps first keeps the next line from passing because nothing ran.
    ASSERT_FALSE(bands.empty());
    EXPECT_TRUE(bands.back().empty());
}

TEST_F(SizeManipulator, WithBothEdgeFlagsTheLeftEdgeFollows)
{
    watchBands();
    host.press(global(100, 110)).moveTo(global(60, 110), 40).hold(30).release();
    // The press is at the left edge. If the right edge followed instead, the move of -40 would
    // give 160 on the right, not 60 on the left.
    runWith(sizer(GSizeManipulator::kLeftEdge | GSizeManipulator::kRightEdge));
    EXPECT_EQ(bandFlags, URubberBand::kLeft);
    ASSERT_EQ(viewer->actions.size(), 1u);
    EXPECT_EQ(viewer->actions[0].rects[0], URect(60, 100, 200, 120));
}

TEST_F(SizeManipulator, FiftyOnePixelsAcrossCancelsAndComingBackRedrawsAtOnce)
{
    watchBands();
    // The old size's bottom is 120: 170 is at the distance, 171 beyond it.
    host.press(global(200, 110)).moveTo(global(230, 110), 30).hold(20);
    // 170 is 50 pixels below the old bottom and still counts as inside; 171 is 51 below and
    // cancels until the mouse comes back.
    host.moveTo(global(230, 170), 30).hold(30).moveTo(global(230, 171), 30).hold(30);
    host.moveTo(global(230, 169), 30).hold(30).release();
    runWith(sizer(GSizeManipulator::kRightEdge | GSizeManipulator::kCancelOutside));
    ASSERT_EQ(viewer->actions.size(), 1u) << "released inside: applied";
    // The step after coming back redraws although the point did not change.
    ASSERT_GE(bandsShown.size(), 3u);
    // The last entry is the step that ends tracking, when the band has been taken away again.
    EXPECT_TRUE(bandsShown.back().empty() || bandsShown.back()[0] == false);

    viewer->actions.clear();
    host.press(global(200, 110)).moveTo(global(230, 110), 30).hold(20).moveTo(global(230, 171), 30).hold(30).release();
    // The same move of 30 pixels to the right as above, but the release comes at y = 171, so the
    // changed width is dropped.
    runWith(sizer(GSizeManipulator::kRightEdge | GSizeManipulator::kCancelOutside));
    EXPECT_TRUE(viewer->actions.empty()) << "released outside: nothing applied";
}

TEST_F(SizeManipulator, ComingBackInsideRedrawsWithoutAMove)
{
    std::vector<std::string> steps;
    viewer->onStep = [&](GManipulator* m, const UPoint& p) {
        auto* size = static_cast<GSizeManipulator*>(m);
        // One line per step: state, point and whether the band shows, as in "2 230,110 shown". An
        // object is passed to the manipulator, so band 0 exists in every step.
        steps.push_back(std::to_string(m->getState()) + " " + describe(p) + (size->getBand(0)->isShown() ? " shown" : " hidden"));
    };
    host.press(global(200, 110)).moveTo(global(230, 110), 30).hold(20).moveTo(global(230, 180), 30).hold(30);
    host.moveTo(global(230, 110), 30).hold(30).release();
    runWith(sizer(GSizeManipulator::kRightEdge | GSizeManipulator::kCancelOutside));
    // Outside nothing steps; the first pass back inside steps at the same point as before.
    EXPECT_EQ(steps, (Lines{"1 200,110 shown", "2 230,110 shown", "2 230,110 shown", "3 230,110 hidden"}));
}

TEST_F(SizeManipulator, AVerticalResizeMovesTheBottomEdgeWithY)
{
    watchBands();
    // The mouse also drifts 20 pixels sideways, from 150 to 170. With only the bottom edge
    // dragged, neither the left nor the right edge may take that up.
    host.press(global(150, 120)).moveTo(global(170, 160), 40).hold(30).release();
    runWith(sizer(GSizeManipulator::kBottomEdge));
    EXPECT_EQ(bandFlags, URubberBand::kBottom);
    ASSERT_EQ(viewer->actions.size(), 1u);
    EXPECT_EQ(viewer->actions[0].rects[0], URect(100, 100, 200, 160));
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.back()[0], URect(100, 100, 200, 160));
    // The x is pinned to the press: the snapping saw x = 150 only.
    for (const std::string& line : viewer->lines("snap"))
        EXPECT_NE(line.find(" 150,"), std::string::npos) << line;
}

}} // namespace
} // namespace lumetra::testing
