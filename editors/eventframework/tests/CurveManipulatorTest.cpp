// The curve drag under a scripted mouse on the headless server: the vertices of one curve,
// the action it sends, the mirrored template, the clamps at the visible edges and at the
// limit, further views with their own starts and offsets, and the XOR feedback that a
// second drawing takes off again.

#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Lines = std::vector<std::string>;

// The caller owns the one reference to the returned curve and gives it back with release(). Points
// are given as fractions from 0 to 1; buildCurve() later sets the curve's maxima to the pixel
// distances. pointsChanged() follows the last addPoint(), so the curve is told once about the
// complete set.
MInterpolator* linearCurve(std::vector<std::pair<double, double>> points)
{
    auto* curve = new MLinearInterpolator();
    for (auto [x, y] : points)
        curve->addPoint(MPoint(x, y));
    curve->pointsChanged();
    return curve;
}

// Copies the vertices into a vector so that one EXPECT_EQ compares count, order and positions
// together.
std::vector<UPoint> verticesOf(const UPolygon& polygon)
{
    std::vector<UPoint> out;
    for (int32_t i = 0; i < polygon.getPointCount(); ++i)
        out.push_back(polygon.getPoint(i));
    return out;
}

// The vertex the formula gives for a column: (x, S.y + s · value(|x − S.x|)), truncated.
UPoint expectedVertex(MInterpolator& curve, const UPoint& s, const UPoint& e, int32_t x)
{
    // The curve's value is a height measured from the start, so the sign decides whether it is
    // added or subtracted. It needs the maxima buildCurve() has just set: from (10, 50) to (30,
    // 10) the bent curve at column 20 gives 0.25 · 40 = 10, hence y = 50 − 10 = 40.
    const int32_t sign = e.y > s.y ? 1 : -1;
    return UPoint(x, int32_t(double(s.y) + sign * curve.getValue(std::abs(x - s.x))));
}

TEST(CurveVertices, OneVertexPerColumnFromTheStartTowardsTheEnd)
{
    // A bent curve (a quarter of the height at the middle) in all four directions.
    MInterpolator* bent = linearCurve({{0.0, 0.0}, {0.5, 0.25}, {1.0, 1.0}});
    // The last case is the narrowest one that still runs through the columns: one pixel wide and
    // three high, so only the two end vertices remain.
    struct Case { UPoint s, e; };
    for (const Case& c : {Case{UPoint(10, 10), UPoint(30, 50)}, Case{UPoint(30, 10), UPoint(10, 50)},
                          Case{UPoint(10, 50), UPoint(30, 10)}, Case{UPoint(30, 50), UPoint(10, 10)},
                          Case{UPoint(10, 10), UPoint(11, 13)}}) {
        UPolygon polygon;
        PCurveManipulator::buildCurve(bent, c.s, c.e, polygon);
        // The same curve object serves every case, so each call has to overwrite the maxima the
        // previous case left behind.
        EXPECT_EQ(bent->getXMax(), std::abs(c.e.x - c.s.x));
        EXPECT_EQ(bent->getYMax(), std::abs(c.e.y - c.s.y));
        const std::vector<UPoint> got = verticesOf(polygon);
        const int32_t step = c.e.x > c.s.x ? 1 : -1;
        std::vector<UPoint> want;
        // The exit test stands after the push so that the end column gets its vertex in both
        // directions: 10 to 30 and 30 to 10 each give 21.
        for (int32_t x = c.s.x;; x += step) {
            want.push_back(expectedVertex(*bent, c.s, c.e, x));
            if (x == c.e.x)
                break;
        }
        EXPECT_EQ(got, want) << describe(c.s) << " to " << describe(c.e);
        EXPECT_EQ(got.back(), c.e); // the curve's end meets the mouse
    }
    // The measure is from the start: at the middle column a quarter of the height.
    UPolygon polygon;
    // Width and height are both 40, so column 20 has the value 0.25 · 40 = 10 and y = 100 − 10 =
    // 90. Measured from the end instead, it would be 60 + 10 = 70.
    PCurveManipulator::buildCurve(bent, UPoint(0, 100), UPoint(40, 60), polygon);
    EXPECT_EQ(polygon.getPoint(20), UPoint(20, 90));
    // Points that share x or y: a straight line of two vertices.
    for (const auto& [s, e] : {std::pair{UPoint(5, 5), UPoint(40, 5)}, std::pair{UPoint(5, 5), UPoint(5, 40)}}) {
        UPolygon line;
        // The level pair spans 36 columns, yet must not produce 36 vertices; the upright pair has
        // a single column, which one vertex per column could not turn into a line.
        PCurveManipulator::buildCurve(bent, s, e, line);
        EXPECT_EQ(verticesOf(line), (std::vector<UPoint>{s, e}));
    }
    bent->release();
}

// Gives the drag tests a shared straight curve and a factory for runWith(). A test scripts the
// mouse on host first, then runWith() plays it with the manipulator the factory makes. A test that
// drags more than once must release and clear kept between runs, because the factory overwrites
// the pointer without releasing it.
class CurveManipulators : public EditorTest {
protected:
    // The manipulator for the next press, kept (retained) for a look after the drag.
    std::function<GManipulator*(GViewer*, const UPoint&)> curveAt(MInterpolator* curveTemplate,
                                                                  std::function<void(PCurveManipulator*)> setUp = {})
    {
        // The captures are copies, since the factory is called after curveAt() has returned. setUp
        // runs before the manipulator is handed over, so a limit set there already holds for the
        // whole drag.
        return [this, curveTemplate, setUp](GViewer* view, const UPoint& where) {
            auto* m = new PCurveManipulator(view, where, curveTemplate);
            if (setUp)
                setUp(m);
            // The reference from new goes to whoever called the factory; this second one belongs
            // to kept and lets a test read the curves once the drag has ended.
            m->retain();
            kept = m;
            return static_cast<GManipulator*>(m);
        };
    }
    ~CurveManipulators() override
    {
        // kept is null when no drag ran or a test has already given the manipulator back.
        if (kept)
            kept->release();
        if (rising)
            rising->release();
    }
    raster::PixelMap capture()
    {
        // Feedback is drawn directly and may still be queued, so the flush has to come before the
        // picture is taken.
        host.server().flush();
        return host.server().captureWindow(window->server());
    }
    static bool samePixels(const raster::PixelMap& a, const raster::PixelMap& b)
    {
        // The sizes are compared first because the loop reads b at coordinates taken from a.
        if (a.width() != b.width() || a.height() != b.height())
            return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.color(x, y).packed() != b.color(x, y).packed())
                    return false;
        return true;
    }

    MInterpolator* rising = linearCurve({{0.0, 0.0}, {1.0, 1.0}});
    PCurveManipulator* kept = nullptr;
};

TEST_F(CurveManipulators, ADragSendsStartEndAndTheCurvesAndAHorizontalDragStillSendsIt)
{
    // The first pass slopes; the second ends at the start's height, where the curve shrinks to two
    // vertices but the action must still go out.
    for (int32_t endY : {150, 100}) {
        // The viewer outlives the pass, so its old action would otherwise be counted again.
        viewer->actions.clear();
        host.press(global(100, 100)).moveTo(global(200, endY), 40).hold(30).release();
        runWith(curveAt(rising));
        ASSERT_EQ(viewer->actions.size(), 1u) << endY;
        const ReceivedAction& a = viewer->actions[0];
        EXPECT_EQ(a.category + "/" + a.name, "Edit/CurveManipulation");
        EXPECT_EQ(a.attributes, (Lines{"Start", "End", "Curves"}));
        ASSERT_EQ(a.points.size(), 2u);
        EXPECT_EQ(describe(a.points[0]), "100,100");
        EXPECT_EQ(describe(a.points[1]), "200," + std::to_string(endY));
        EXPECT_EQ(a.additional, 1); // one curve: the main view's
        kept->release();
        kept = nullptr;
    }
}

TEST_F(CurveManipulators, ADragBackToItsStartSendsNothing)
{
    host.press(global(100, 100)).moveTo(global(150, 150), 30).moveTo(global(100, 100), 30).hold(30).release();
    runWith(curveAt(rising));
    EXPECT_TRUE(viewer->actions.empty());
    // The pointer did travel to (150, 150) in between, so it is the equal end point, not a lack of
    // movement, that suppresses the action.
    const Lines steps = viewer->lines("step");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "step 1 100,100");
    EXPECT_EQ(steps.back(), "step 3 100,100");
}

TEST_F(CurveManipulators, ATemplateRunningRightToLeftIsHandedOnMirrored)
{
    MInterpolator* backwards = linearCurve({{0.0, 0.0}, {0.25, 0.5}, {1.0, 1.0}});
    // getPoint() gives access to the live point. After both edits the x values run 1.0, 0.25, 0.0,
    // while the y values still rise.
    backwards->getPoint(0)->x = 1.0; // edited in place to run right to left
    backwards->getPoint(2)->x = 0.0;
    ASSERT_FALSE(backwards->isAscending());
    host.press(global(100, 100)).moveTo(global(200, 200), 40).hold(30).release();
    runWith(curveAt(backwards));
    ASSERT_NE(kept, nullptr);
    auto* handed = static_cast<MInterpolator*>(kept->getCurves().at(0));
    EXPECT_TRUE(handed->isAscending());
    EXPECT_TRUE(backwards->getPoint(0)->x == 1.0); // the template stays as it was
    // This gives back the test's own reference only; the manipulator in kept goes later, with the
    // fixture.
    backwards->release();
}

TEST_F(CurveManipulators, TheEndStaysInsideTheVisibleRectAndANonEmptyLimit)
{
    struct Case { raster::Point to; URect limit; const char* end; };
    // Each axis is clamped on its own. With the limit (50, 50, 250, 200) the mouse at (300, 250)
    // becomes (250, 200); with the zero-width limit x is pinned to 50 while y = 250 still fits.
    // Only a limit without width and height is ignored.
    const Case cases[] = {
        {global(399, 100), URect(), "399,100"},
        {global(400, 100), URect(), "400,100"}, // edges inclusive
        {global(401, 100), URect(), "400,100"},
        {global(100, 350), URect(), "100,300"},
        {global(300, 250), URect(50, 50, 250, 200), "250,200"},
        {global(300, 250), URect(50, 50, 50, 250), "50,250"},  // no width, but a height
        {global(300, 250), URect(60, 60, 60, 60), "300,250"},  // empty: no limit
    };
    for (const Case& c : cases) {
        viewer->actions.clear();
        host.press(global(100, 100)).moveTo(c.to, 40).hold(30).release();
        runWith(curveAt(rising, [&](PCurveManipulator* m) { m->setLimit(c.limit); }));
        ASSERT_EQ(viewer->actions.size(), 1u) << c.end;
        EXPECT_EQ(describe(viewer->actions[0].points[1]), c.end);
        kept->release();
        kept = nullptr;
    }
}

TEST_F(CurveManipulators, TheFeedbackMovesOnlyWithThePixelAndASecondDrawingTakesItOff)
{
    // Two moves to the same pixel count once.
    host.press(global(100, 100)).moveTo(global(140, 130), 20).moveTo(global(140, 130), 20);
    host.moveTo(global(160, 130), 20).hold(30).release();
    runWith(curveAt(rising));
    // Three moves give two lines: the repeated pixel adds none, and neither does holding the
    // button at (160, 130).
    EXPECT_EQ(viewer->lines("step 2"), (Lines{"step 2 140,130", "step 2 160,130"}));

    // Pending updates are painted first, so that the only difference between the captures is the
    // feedback.
    run();
    const raster::PixelMap before = capture();
    PCurveManipulator m(viewer, UPoint(50, 50), rising);
    m.drawFeedback(UPoint(150, 120));
    const raster::PixelMap shown = capture();
    EXPECT_FALSE(samePixels(before, shown));
    // XOR with the same pixels twice restores them, which works only if the second call gets
    // exactly the same end point.
    m.drawFeedback(UPoint(150, 120));
    EXPECT_TRUE(samePixels(before, capture()));
}

TEST_F(CurveManipulators, FurtherViewsDrawFromTheirOwnStartsShiftedByTheirOffsets)
{
    auto* second = new StubViewer(URect(0, 150, 400, 300), nullptr);
    window->addChild(second);
    run();
    const raster::PixelMap before = capture();
    PCurveManipulator m(viewer, UPoint(50, 20), rising);
    m.addView(second, UPoint(10, 30), UPoint(5, 40), rising);
    m.addView(second, UPoint(200, 10), UPoint(0, 0), nullptr); // no curve: not added
    EXPECT_EQ(m.countFurtherViews(), 1);
    EXPECT_EQ(m.getCurves().getCount(), 2);
    // E = (90, 60): the further view ends at (90 − 50 + 10 + 5, 60 + 40) = (55, 100), in its
    // own coordinates, a line of the main curve's width from its start.
    m.drawFeedback(UPoint(90, 60));
    const raster::PixelMap shown = capture();
    // Maps a view pixel into the capture, whose origin is the window's structure rectangle: first
    // to window content coordinates, then shifted by the distance between content and structure.
    auto pixel = [&](const raster::PixelMap& map, UView* view, int32_t x, int32_t y) {
        UPoint p(x, y);
        view->localToWindow(p);
        const raster::Rect structure = window->server()->structureRect(), content = window->server()->contentRect();
        return map.color(content.left - structure.left + p.x, content.top - structure.top + p.y).packed();
    };
    // Samples one row above the computed end and compares with the earlier picture, so the test
    // needs no knowledge of the line's colour.
    EXPECT_NE(pixel(shown, second, 55, 99), pixel(before, second, 55, 99));
    for (int y = 28; y < 36; ++y) { for (int x = 8; x < 16; ++x) fprintf(stderr, "%c", pixel(shown, second, x, y) != pixel(before, second, x, y) ? '#' : '.'); fprintf(stderr, "\n"); }
    m.drawFeedback(UPoint(90, 60));
    EXPECT_TRUE(samePixels(before, capture()));
    window->removeChild(second);
    second->release();
}

TEST_F(CurveManipulators, WithoutAViewNothingIsTracked)
{
    PCurveManipulator viewless(nullptr, UPoint(1, 1), rising);
    EXPECT_FALSE(viewless.track());
}

TEST_F(CurveManipulators, ADragOutOfAScrollViewScrollsAndTheFeedbackStaysOnItsContent)
{
    // The content becomes twice as wide as the 400 pixel scroll view, which leaves room to scroll
    // when the mouse goes to x = 420.
    viewer->setFrame(URect(0, 0, 800, 300), false);
    window->removeChild(viewer);
    auto* scroller = new lumetra::UScrollView(URect(0, 0, 400, 300), lumetra::UScrollView::kHorizontalBar, viewer, 0);
    window->addChild(scroller);
    run();
    const raster::PixelMap before = capture();
    host.press(global(300, 100)).moveTo(global(420, 150), 30).hold(40).release();
    runWith(curveAt(rising));
    EXPECT_GT(scroller->getHScrollValue()->getValue(), 0);
    ASSERT_EQ(viewer->actions.size(), 1u);
    // The visible rectangle is read after scrolling, in the viewer's coordinates like the action's
    // points. How far it scrolled is left open, so the end is only bounded by the right edge.
    URect visible;
    viewer->getVisibleRect(visible);
    EXPECT_LE(viewer->actions[0].points[1].x, visible.right);
    // Every feedback drawn was taken off again: only the scroll moved the content.
    scroller->getHScrollValue()->setValue(0);
    run();
    viewer->invalidateAll();
    run();
    EXPECT_TRUE(samePixels(before, capture()));
    // This reference keeps the viewer alive while it passes from the scroll view back to the
    // window, where the fixture expects it.
    viewer->retain();
    window->removeChild(scroller);
    scroller->setContentView(nullptr);
    scroller->release();
    window->addChild(viewer);
}

TEST_F(CurveManipulators, ACloneSharesEveryCurveAndReleasesItsOwnReferences)
{
    auto* second = new StubViewer(URect(0, 150, 400, 300), nullptr);
    window->addChild(second);
    auto* m = new PCurveManipulator(viewer, UPoint(50, 20), rising);
    m->addView(second, UPoint(10, 30), UPoint(5, 40), rising);
    ASSERT_EQ(m->getCurves().getCount(), 2);
    CmObject* curves[] = {m->getCurves().at(0), m->getCurves().at(1)};
    // Each count must rise by exactly one. Were both entries the same object, the clone would
    // raise its count by two, so this also shows that the two views hold separate curves although
    // both came from one template.
    const int32_t counts[] = {curves[0]->getRetainCount(), curves[1]->getRetainCount()};

    auto* copy = dynamic_cast<PCurveManipulator*>(m->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PCurveManipulator");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getView(), viewer);
    EXPECT_EQ(copy->countFurtherViews(), 1);
    EXPECT_EQ(copy->getCurrentPoint(), m->getCurrentPoint());
    ASSERT_EQ(copy->getCurves().getCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy->getCurves().at(i), curves[i]);
        EXPECT_EQ(curves[i]->getRetainCount(), counts[i] + 1);
    }
    copy->release();
    // The raw pointers are still valid here because m holds its curves until its own release
    // below.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(curves[i]->getRetainCount(), counts[i]) << i;
    m->release();
    window->removeChild(second);
    second->release();

    // A subclass without a clone() of its own: the inherited one must return null rather than a
    // plain PCurveManipulator that has lost the derived type.
    struct Bent : PCurveManipulator {
        Bent(GViewer* view, MInterpolator* curve) : PCurveManipulator(view, UPoint(0, 0), curve) {}
    };
    auto* bent = new Bent(viewer, rising);
    EXPECT_EQ(bent->clone(), nullptr);
    bent->release();
}

}} // namespace
} // namespace lumetra::testing
