// An automation lane's row: the value-to-pixel mapping of every curve kind, the point
// squares, hit tests at the 4-pixel limit, rubber-band collection, the selection's extent
// and the point at or before the mouse.

#include "project/tracks/automation/PAutoTrackView.h"

#include <gtest/gtest.h>

#include <vector>

#include "editors/eventframework/MTimeView.h"
#include "foundation/messaging/FDependencies.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "model/MRoot.h"

#include <cstdio>
#include <string>
#include "model/automation/MAutoListNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/PAutomation.h"
#include "platform/raster/PixelMap.h"
#include "model/automation/tests/AutomationTestSupport.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// One expected mapping: a value drawn in a row of the given height under the given curve kind must
// land on y.
struct MappingCase {
    int32_t kind;
    int32_t height;
    double value;
    int32_t y;
};

TEST(AutoTrackViewMapping, ValuesMapToRowsTwoPixelsInsideTheRow)
{
    using K = MAutomationTrackEvent;
    // The fraction of the inner height is cut to whole pixels first and then counted from one end.
    // For height 17 and value 0.5, 6.5 becomes 6: kCurveLines counts up from 15 and gives 9, while
    // kCurveType4 counts down from 2 and gives 8. For height 100 and value 0.25 the same 24 rows
    // give 98 - 24 = 74 and 2 + 24 = 26.
    const std::vector<MappingCase> cases = {
        // height 10: inner 6
        {K::kCurveLines, 10, 1.0, 2},  {K::kCurveLines, 10, 0.0, 8},  {K::kCurveLines, 10, 0.5, 5},
        {K::kCurveType4, 10, 1.0, 8},  {K::kCurveType4, 10, 0.0, 2},  {K::kCurveType4, 10, 0.5, 5},
        // height 17: inner 13, truncation toward zero
        {K::kCurveLines, 17, 1.0, 2},  {K::kCurveLines, 17, 0.0, 15}, {K::kCurveLines, 17, 0.5, 9},
        {K::kCurveType4, 17, 1.0, 15}, {K::kCurveType4, 17, 0.0, 2},  {K::kCurveType4, 17, 0.5, 8},
        // height 100: inner 96
        {K::kCurveLines, 100, 1.0, 2}, {K::kCurveLines, 100, 0.0, 98}, {K::kCurveLines, 100, 0.25, 74},
        {K::kCurveType4, 100, 1.0, 98}, {K::kCurveType4, 100, 0.0, 2}, {K::kCurveType4, 100, 0.25, 26},
        {K::kCurveSteps, 100, 1.0, 2}, {K::kCurveSteps, 100, 0.0, 98},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(PAutoTrackView::valueToY(c.value, c.height, c.kind), c.y)
            << "kind " << c.kind << " height " << c.height << " value " << c.value;
    // Back from the row: every y of the inner height gives its value again; the rows
    // above and below the inner height clamp.
    for (int32_t height : {10, 17, 100})
        for (int32_t kind : {K::kCurveLines, K::kCurveType4}) {
            // Both ends count as inner rows, so height 17 checks y 2 to 15. The round trip must be
            // exact for each of them: a float slightly below a whole number of pixels, cut by
            // valueToY, would come back one row off.
            for (int32_t y = 2; y <= height - 2; ++y) {
                const float v = PAutoTrackView::yToValue(y, height, kind);
                EXPECT_EQ(PAutoTrackView::valueToY(v, height, kind), y) << height << "/" << kind << "/" << y;
            }
            // kCurveType4 grows downwards, so its clamped ends are swapped: above the inner height
            // it gives 0, below it gives 1.
            const bool down = kind == K::kCurveType4;
            EXPECT_EQ(PAutoTrackView::yToValue(0, height, kind), down ? 0.0f : 1.0f);
            EXPECT_EQ(PAutoTrackView::yToValue(1, height, kind), down ? 0.0f : 1.0f);
            EXPECT_EQ(PAutoTrackView::yToValue(height - 1, height, kind), down ? 1.0f : 0.0f);
            EXPECT_EQ(PAutoTrackView::yToValue(height, height, kind), down ? 1.0f : 0.0f);
        }
}

TEST(AutoTrackViewMapping, OnOffLanesShowOnlyZeroAndOne)
{
    // Height 44: inner 40, y 22 is exactly 0.5, which is off; one row up is on.
    const int32_t steps = MAutomationTrackEvent::kCurveSteps;
    // Row 22 is (42 - 22) / 40 = 0.5, and row 21 is 21 / 40 = 0.525. Only a value above one half
    // counts as on, so the switch happens between these two rows.
    EXPECT_EQ(PAutoTrackView::yToValue(22, 44, steps), 0.0f);
    EXPECT_EQ(PAutoTrackView::yToValue(21, 44, steps), 1.0f);
    EXPECT_EQ(PAutoTrackView::yToValue(23, 44, steps), 0.0f);
    EXPECT_EQ(PAutoTrackView::yToValue(2, 44, steps), 1.0f);
    EXPECT_EQ(PAutoTrackView::yToValue(42, 44, steps), 0.0f);
    // The ends agree with the line mapping at this height, 2 for one and 42 for zero, so the rows
    // tested above are exactly the inner height.
    EXPECT_EQ(PAutoTrackView::valueToY(1.0, 44, MAutomationTrackEvent::kCurveLines), 2);
    EXPECT_EQ(PAutoTrackView::valueToY(0.0, 44, MAutomationTrackEvent::kCurveLines), 42);
}

// A lane of height 44 over a scale of 100 pixels a second, without device or context.
class AutoTrackViewTest : public ::testing::Test {
protected:
    // A resolution of 0.01 seconds per pixel makes x simply the time times 100, so 2 s is x 200.
    // The row height of 44 leaves 40 inner pixels, which puts 0, 0.5 and 1 on the whole rows 42,
    // 22 and 2.
    void SetUp() override
    {
        lane = new MAutomationTrackEvent(nullptr, 7);
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        scale->setResolution(0.01);
        view = new PAutoTrackView(lane, nullptr);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, 1000, 44), false);
    }
    void TearDown() override
    {
        // The view goes before the scale and the lane it was built on, so it never outlives either
        // of them.
        view->release();
        scale->release();
        lane->release();
    }
    // The point is handed to the lane's node and is not released here. The returned pointer is
    // borrowed and is good only as long as the lane keeps the point.
    MParamEvent* addPoint(double start, float value)
    {
        auto* point = new MParamEvent(start, value, false);
        lane->getNode()->addEvent(point);
        return point;
    }
    // Expected positions are taken from the scale the view itself uses, so a test compares with
    // the pixel the view should arrive at and not with a second formula.
    int32_t xOf(double seconds) const
    {
        int32_t x = 0;
        scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    }
    // The event starts as null, so a search that finds nothing and leaves it alone reads as a
    // miss. The context that comes back with it is not looked at.
    MEvent* hitAt(int32_t x, int32_t y)
    {
        MEvent* event = nullptr;
        MEditContext* context = nullptr;
        view->findEventAt(UPoint(x, y), event, context);
        return event;
    }

    MAutomationTrackEvent* lane = nullptr;
    PTimeScale* scale = nullptr;
    PAutoTrackView* view = nullptr;
};

TEST_F(AutoTrackViewTest, APointIsHitFourPixelsAwayButNotFive)
{
    ASSERT_NE(lane->getNode(), nullptr);
    MParamEvent* point = addPoint(2.0, 0.5f); // x 200, y 22
    const int32_t x = xOf(2.0);
    const int32_t y = view->valueToY(0.5);
    ASSERT_EQ(y, 22);
    struct Offset {
        int32_t dx, dy;
        bool hit;
    };
    // The limit holds for each axis by itself and is not a distance: (4, -4) is a hit although it
    // lies more than 5 pixels away in a straight line, and (4, 5) is a miss because of its y
    // alone.
    for (const Offset& o : std::vector<Offset>{{0, 0, true},  {3, 0, true},  {4, 0, true},  {5, 0, false},
                                               {-4, 0, true}, {-5, 0, false}, {0, 4, true},  {0, 5, false},
                                               {0, -4, true}, {0, -5, false}, {4, -4, true}, {4, 5, false}})
        EXPECT_EQ(hitAt(x + o.dx, y + o.dy) == point, o.hit) << o.dx << "," << o.dy;

    // A locked or recording lane is hit nowhere.
    lane->setFlag(MEvent::kOtherLocked, true);
    EXPECT_EQ(hitAt(x, y), nullptr);
    // The lock is taken off before the recording flag is set, so each flag has to stop the hit on
    // its own.
    lane->setFlag(MEvent::kOtherLocked, false);
    lane->setFlag(MEvent::kRecording, true);
    EXPECT_EQ(hitAt(x, y), nullptr);
}

TEST_F(AutoTrackViewTest, SquaresCollectionSelectionExtentAndThePointBefore)
{
    // In pixels the three points are a at (100, 42), b at (200, 2) and c at (300, 22). The bands
    // and extents below are chosen around these places.
    MParamEvent* a = addPoint(1.0, 0.0f);
    MParamEvent* b = addPoint(2.0, 1.0f);
    MParamEvent* c = addPoint(3.0, 0.5f);
    URect square;
    ASSERT_TRUE(view->getEventRect(b, nullptr, square));
    // The point b sits at (200, 2), and the square covers two pixels on each side of it. With
    // right and bottom exclusive that makes 198 to 203 by 0 to 5, five pixels each way.
    EXPECT_EQ(square, URect(xOf(2.0) - 2, 0, xOf(2.0) + 3, 5));
    // Only points have a square. The lane is an event too, but asking for its square fails.
    EXPECT_FALSE(view->getEventRect(lane, nullptr, square));
    int32_t left = 0, right = 0;
    // The margins are the two pixels a square reaches past its point's time on either side.
    ASSERT_TRUE(view->getDrawMargins(left, right));
    EXPECT_EQ(std::pair(left, right), std::pair(2, 2));

    // A rubber band over the upper half from 1.5 s to 3 s: b and c (y 22 is the band's edge).
    CmLinkedList found;
    // The band spans x 150 to 300 and y 0 to 22. The point a at (100, 42) is outside in both
    // directions, b is inside, and c lies exactly on the lower right corner, which still counts.
    EXPECT_TRUE(view->collectObjectsInRect(URect(xOf(1.5), 0, xOf(3.0), 22), found));
    EXPECT_EQ(found.getCount(), 2);
    EXPECT_TRUE(found.contains(b));
    EXPECT_TRUE(found.contains(c));
    CmLinkedList none;
    // The band now ends one row above c. b is still inside, so the call itself may return true;
    // the check fails only if c has been collected as well. The call stands on the left of the &&
    // so that the list is filled before it is searched.
    EXPECT_FALSE(view->collectObjectsInRect(URect(xOf(1.5), 0, xOf(3.0), 21), none) && none.contains(c));
    // Emptying the lists takes nothing from the lane: a and c are used again for the selection
    // below.
    found.removeAll();
    none.removeAll();

    // The selection's extent runs from 2 pixels left of the first to 2 right of the last.
    auto* selection = new GSelectionList(nullptr);
    // The rectangle starts out non-empty so that the next check can tell a failing call that
    // clears it from one that leaves it untouched.
    URect extent(1, 1, 1, 1);
    EXPECT_FALSE(view->getSelectionRect(selection, extent));
    EXPECT_EQ(extent, URect(0, 0, 0, 0));
    selection->add(a);
    selection->add(c);
    ASSERT_TRUE(view->getSelectionRect(selection, extent));
    // With a at x 100 and c at x 300 the extent is 98 to 302. It takes the whole row height,
    // whatever the values of the points.
    EXPECT_EQ(extent, URect(xOf(1.0) - 2, 0, xOf(3.0) + 2, 44));
    selection->release();

    // The last point at or before the mouse; the first when all start later. Without a
    // connected track there is none.
    EXPECT_EQ(view->pointAtOrBefore(UPoint(xOf(2.5), 10)), nullptr);
}

// Lanes of a connected track over a fake device, each drawn alone into a white offscreen
// of 400 x 44 at 100 pixels a second.
class AutoTrackViewDrawingTest : public ::testing::Test, protected test::AutomatedProject {
protected:
    void SetUp() override
    {
        // The transport's state outlives a single test, so it is reset before the project is built
        // and again after it is destroyed. Neither the previous test nor the next one then shares
        // state with this one.
        TGTransport::resetForTesting();
        build();
        automation().setReadEnabled(true);
        // A lane finds its device value only through an active track, and without that connection
        // it draws no curve. A failed activation therefore ends the setup here.
        ASSERT_TRUE(trackEvent->activate());
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        scale->setResolution(0.01);
    }
    void TearDown() override
    {
        scale->release();
        destroy();
        TGTransport::resetForTesting();
    }
    // The caller owns the returned view and either releases it or hands it to a parent. The height
    // of 44 gives the same rows as in the fixture above: one is y 2, one half is y 22 and zero is
    // y 42.
    PAutoTrackView* viewOf(MAutomationTrackEvent* lane)
    {
        auto* view = new PAutoTrackView(lane, nullptr);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, 400, 44), false);
        return view;
    }
    // The view's curve over white; 0xRRGGBB per pixel.
    std::vector<uint32_t> drawn(PAutoTrackView* view)
    {
        auto* bitmap = new UBitmap(UPoint(400, 44));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        // The bitmap is painted white first, so a pixel the view did not touch compares equal to
        // named(kWhite).
        port->setBrush(UBrush(UColor(UColor::kWhite)));
        port->fillRect(URect(0, 0, 400, 44));
        view->drawEvents(*port, URect(0, 0, 400, 44));
        // The port is let go once the drawing is done. The bitmap is still held by the reference
        // taken above, so its pixels can be read afterwards.
        port->release();
        std::vector<uint32_t> pixels;
        // The pixels are stored row by row, which is the order at() relies on: (100, 42) is found
        // at 42 * 400 + 100 = 16900.
        for (int32_t y = 0; y < 44; ++y)
            for (int32_t x = 0; x < 400; ++x)
                pixels.push_back(bitmap->getPixels()->color(x, y).packed());
        bitmap->release();
        return pixels;
    }
    // There is no range check, so x must be from 0 to 399 and y from 0 to 43.
    static uint32_t at(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) { return pixels[y * 400 + x]; }
    // The colour is painted into a single pixel and read back instead of being converted by hand.
    // Expected and drawn colours then go through the same brush, port and packing and can be
    // compared exactly.
    static uint32_t named(int32_t colour)
    {
        auto* bitmap = new UBitmap(UPoint(1, 1));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        port->setBrush(UBrush(UColor(colour)));
        port->fillRect(URect(0, 0, 1, 1));
        port->release();
        const uint32_t seen = bitmap->getPixels()->color(0, 0).packed();
        bitmap->release();
        return seen;
    }
    MEvent* hitAt(PAutoTrackView* view, int32_t x, int32_t y)
    {
        MEvent* event = nullptr;
        MEditContext* context = nullptr;
        view->findEventAt(UPoint(x, y), event, context);
        return event;
    }

    PTimeScale* scale = nullptr;
};

TEST_F(AutoTrackViewDrawingTest, TheCurveItsSquaresAndTheLiveValueWithReadingOff)
{
    MAutomationTrackEvent* lane = node->createTrackEvent(1);
    ASSERT_NE(lane, nullptr);
    test::addPoints(lane->getNode(), {{1.0, 0.0f}, {3.0, 1.0f}}); // (100, 42) and (300, 2)
    PAutoTrackView* view = viewOf(lane);
    // Tag 1 belongs to the fake device's number value. The view has to find that very object
    // through the connected track, and the live value checked further down depends on it.
    ASSERT_EQ(view->getParameterValue(), &device->number);
    ASSERT_NE(view->getReadSwitch(), nullptr);

    const uint32_t blue = named(UColor::kBlue), black = named(UColor::kBlack), white = named(UColor::kWhite);
    const uint32_t gray = named(UColor::kGray40);
    std::vector<uint32_t> on = drawn(view);
    EXPECT_EQ(at(on, 100, 42), black) << "the first point's square";
    // The square around (100, 42) reaches two pixels left and up, so (98, 40) is its outermost
    // corner and away from the curve itself.
    EXPECT_EQ(at(on, 98, 40), black) << "its corner";
    EXPECT_EQ(at(on, 300, 2), black);
    // x 200 is the middle between 100 and 300, where the value is 0.5 and the row is 42 - 20 = 22.
    EXPECT_EQ(at(on, 200, 22), blue) << "half way along the ramp";
    EXPECT_EQ(at(on, 360, 2), blue) << "after the last point the value holds";
    EXPECT_EQ(at(on, 200, 5), white);
    EXPECT_NE(hitAt(view, 100, 42), nullptr);

    // Reading off: the curve turns gray, no squares, nothing is hit, and the live value
    // shows as a black line.
    device->number.setNormalized(0.5f);
    automation().setReadEnabled(false);
    ASSERT_EQ(view->getReadSwitch()->getValue(), 0);
    // The lane still has its points, but none of them is offered for editing while reading is off.
    EXPECT_EQ(view->getPointAccessor(0), nullptr);
    std::vector<uint32_t> off = drawn(view);
    // Both lines pass through this pixel, so black here also means that the live value lies over
    // the gray curve.
    EXPECT_EQ(at(off, 200, 22), black) << "the live value crosses the ramp";
    // x 150 is a quarter of the way from 100 to 300, so the value is 0.25 and the row is 42 - 10 =
    // 32.
    EXPECT_EQ(at(off, 150, 32), gray) << "a quarter along the ramp";
    EXPECT_EQ(at(off, 98, 40), white) << "no square";
    // x 50 lies before the first point, so the live line is not limited to the stretch between the
    // points.
    EXPECT_EQ(at(off, 50, 22), black);
    // This is the same spot that was hit while reading was on.
    EXPECT_EQ(hitAt(view, 100, 42), nullptr);
    view->release();
}

TEST_F(AutoTrackViewDrawingTest, PanDrawsGreenStepsDrawSquareCornersAndNoTrackDrawsNothing)
{
    MAutomationTrackEvent* steps = node->createTrackEvent(2); // the on/off value
    ASSERT_EQ(steps->getCurveKind(), MAutomationTrackEvent::kCurveSteps);
    test::addPoints(steps->getNode(), {{1.0, 0.0f}, {3.0, 1.0f}});
    PAutoTrackView* view = viewOf(steps);
    std::vector<uint32_t> pixels = drawn(view);
    const uint32_t blue = named(UColor::kBlue), white = named(UColor::kWhite);
    // The first point's zero is held from x 100 up to x 300, so at x 200 the line is still on the
    // bottom row. A ramp would have passed row 22 there, which the last of these checks rules out.
    EXPECT_EQ(at(pixels, 200, 42), blue) << "held low until the next point";
    EXPECT_EQ(at(pixels, 300, 22), blue) << "then a vertical step";
    EXPECT_EQ(at(pixels, 200, 22), white) << "no ramp";
    // The point at or before the mouse: the first point when all start later.
    EXPECT_EQ(view->pointAtOrBefore(UPoint(50, 0)), test::pointAt(steps->getNode(), 0));
    // One pixel before the second point still gives the first one, and x 300, its own pixel,
    // already gives the second.
    EXPECT_EQ(view->pointAtOrBefore(UPoint(299, 0)), test::pointAt(steps->getNode(), 0));
    EXPECT_EQ(view->pointAtOrBefore(UPoint(300, 0)), test::pointAt(steps->getNode(), 1));
    EXPECT_EQ(view->pointAtOrBefore(UPoint(399, 0)), test::pointAt(steps->getNode(), 1));
    view->release();

    MAutomationTrackEvent* pan = node->createTrackEvent(PAutoTrackView::kPanTag);
    // A single point is enough, because its value holds after it. The line therefore runs along
    // row 22 at x 200, where its colour is read.
    test::addPoints(pan->getNode(), {{1.0, 0.5f}});
    view = viewOf(pan);
    pixels = drawn(view);
    EXPECT_EQ(at(pixels, 200, 22), named(UColor::kGreen));
    // Disconnected, the lane draws no curve.
    trackEvent->deactivate();
    // The same view with the same point is drawn again, so the missing line can only come from the
    // lost connection.
    pixels = drawn(view);
    EXPECT_EQ(at(pixels, 200, 22), white);
    view->release();
}

TEST_F(AutoTrackViewDrawingTest, ALineReplacesThePointsBetweenItsEndsInEitherDirectionAsOneStep)
{
    MAutomationTrackEvent* lane = node->createTrackEvent(1);
    const std::string before = "1:0.1 2:0.2 3:0.3 3.5:0.35 4:0.4";
    test::addPoints(lane->getNode(), {{1.0, 0.1f}, {2.0, 0.2f}, {3.0, 0.3f}, {3.5, 0.35f}, {4.0, 0.4f}});
    PAutoTrackView* view = viewOf(lane);
    GActionProcessor* undo = root->getActionProcessor();
    ASSERT_NE(undo, nullptr);
    // Writes the lane's points in node order as "start:value", so one comparison covers count,
    // order, times and values. The %g format rounds to six digits, which is why 0.35f reads as
    // 0.35.
    auto shown = [&] {
        std::string out;
        for (int32_t i = 0; i < lane->getNode()->getEventCount(); ++i) {
            MParamEvent* p = test::pointAt(lane->getNode(), i);
            char text[64];
            std::snprintf(text, sizeof text, "%s%g:%g", out.empty() ? "" : " ", p->getStart(), p->getValue());
            out += text;
        }
        return out;
    };
    ASSERT_EQ(shown(), before);
    // From 3.5 s at the top back to 2 s at the bottom: 2, 3 and 3.5 go, both ends come.
    ASSERT_TRUE(view->replaceWithLine(UPoint(350, 2), UPoint(200, 42)));
    // The two clicks become the points 2:0 and 3.5:1, in time order although the line was drawn
    // from right to left. The points at 1 s and 4 s lie outside the stretch and stay.
    EXPECT_EQ(shown(), "1:0.1 2:0 3.5:1 4:0.4");
    // Taking out three points and putting in two makes a single step, so the one undo below brings
    // back the whole list.
    ASSERT_EQ(undo->countUndoActions(), 1);
    EXPECT_STREQ(undo->getUndoAction()->getDescription().text(), "Edit Automation");
    undo->undo();
    EXPECT_EQ(shown(), before);
    // Left to right over the same stretch does the same.
    ASSERT_TRUE(view->replaceWithLine(UPoint(200, 42), UPoint(350, 2)));
    EXPECT_EQ(shown(), "1:0.1 2:0 3.5:1 4:0.4");
    undo->undo();
    EXPECT_EQ(shown(), before);
    // A line without width changes nothing and leaves no step.
    const int32_t steps = undo->countUndoActions();
    // Both ends are at x 200. The call still returns true, so its result does not tell whether the
    // points were changed.
    ASSERT_TRUE(view->replaceWithLine(UPoint(200, 42), UPoint(200, 2)));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(undo->countUndoActions(), steps);
    view->release();

    // On/off lanes take no lines.
    MAutomationTrackEvent* onOff = node->createTrackEvent(2);
    test::addPoints(onOff->getNode(), {{2.0, 1.0f}});
    view = viewOf(onOff);
    // The line would span 1 s to 3 s and so replace the point at 2 s with two new ones. The count
    // of one below shows that neither happened, although the call again returns true.
    ASSERT_TRUE(view->replaceWithLine(UPoint(100, 42), UPoint(300, 2)));
    EXPECT_EQ(onOff->getNode()->getEventCount(), 1);
    view->release();
}

TEST_F(AutoTrackViewDrawingTest, TurningReadingOffTakesTheLanesPointsOutOfTheSelection)
{
    MAutomationTrackEvent* lane = node->createTrackEvent(1);
    test::addPoints(lane->getNode(), {{1.0, 0.2f}, {2.0, 0.8f}});
    MAutomationTrackEvent* other = node->createTrackEvent(2);
    test::addPoints(other->getNode(), {{1.0, 1.0f}});
    // A row shares its parent's selection.
    auto* parent = new MTimeView(URect(0, 0, 400, 100), nullptr, nullptr);
    PAutoTrackView* view = viewOf(lane);
    // The parent takes over the view's reference, so this test releases only the parent and not
    // the view.
    parent->addChild(view);
    auto* selection = new GSelectionList(nullptr);
    // The parent takes over the selection's reference as well. Nothing in this test releases the
    // selection directly.
    parent->setSelection(selection);
    ASSERT_EQ(view->getSelection(), selection);
    selection->add(test::pointAt(lane->getNode(), 0));
    selection->add(test::pointAt(lane->getNode(), 1));
    selection->add(test::pointAt(other->getNode(), 0));
    automation().setReadEnabled(false);
    // The change of the read switch reaches the view through deferred notifications, so they have
    // to be delivered before the selection is counted.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(selection->getCount(), 1);
    EXPECT_TRUE(selection->contains(test::pointAt(other->getNode(), 0))) << "another lane's point stays";
    // This is the last use of the selection. After the parent has let go of it in the next line,
    // the pointer must not be used again.
    selection->removeAll();
    parent->setSelection(nullptr); // the viewer's reference was the selection's last
    parent->release();
}

}} // namespace
} // namespace lumetra
