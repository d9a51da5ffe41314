// Lines, rectangles, beams and curves as the device sees them: thick lines as parallel
// one-pixel lines on the side asked for, dashes of twice the dash with gaps of four times it,
// slanted dashed lines the same either way round, beams as rectangles or polygons, and
// curves flattened into the points that differ in both directions.
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreCurves.h"
#include "score/draw/ScoreLines.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Keeps each stroke (moveTo then lineTo) and every point of a filled polygon.
class StrokeDevice : public testing::RecordingDevice {
public:
    struct Stroke {
        // Ends are stored sorted by lineTo(), not in drawing order: `from` is the left end, or the
        // upper one when the stroke is vertical. Expected values in the tests must be written the
        // same way.
        UPoint from, to;
        // Orders strokes by all four coordinates so that a std::set can hold them; the dashed line
        // test compares sets, where the order of drawing does not count.
        bool operator<(const Stroke& o) const
        {
            return std::tie(from.x, from.y, to.x, to.y) < std::tie(o.from.x, o.from.y, o.to.x, o.to.y);
        }
        bool operator==(const Stroke& o) const { return from == o.from && to == o.to; }
    };
    void moveTo(const UPoint& p) override
    {
        // Only moveTo() sets `at`; lineTo() leaves it. A stroke therefore runs from the last
        // moveTo, and a chain of lineTo calls has to be checked through the recorded calls
        // instead.
        at = p;
        RecordingDevice::moveTo(p);
    }
    void lineTo(const UPoint& p) override
    {
        // Either direction is the same pixels.
        strokes.push_back(at.x < p.x || (at.x == p.x && at.y <= p.y) ? Stroke{at, p} : Stroke{p, at});
        RecordingDevice::lineTo(p);
    }
    void fillPolygon(const UPolygon& p) override
    {
        // Points are appended, never replaced, so a test that draws more than once clears
        // `polygon` between the draws.
        for (int32_t i = 0; i < p.getPointCount(); ++i)
            polygon.push_back(p.getPoint(i));
        RecordingDevice::fillPolygon(p);
    }
    UPoint at;
    std::vector<Stroke> strokes;
    std::vector<UPoint> polygon;
};

struct ScoreLinesTest : ::testing::Test {
    // The transform state is shared by the whole program. It is reset before and after each test
    // so that a zoom, line width or drag state left by one cannot shift the next one's numbers.
    ScoreLinesTest() { ScoreTransform::state() = ScoreDrawState(); }
    ~ScoreLinesTest() override
    {
        ScoreTransform::state() = ScoreDrawState();
        device->release();
    }
    // A pen `pixels` wide at 5/96, where one point is one pixel.
    void penOf(int pixels)
    {
        // At this zoom 960 score units are 960 · 5 / 96 = 50 pixels and 192 are 10, which gives
        // the device coordinates expected below.
        ScoreTransform::setZoom({5, 96});
        ScoreTransform::state().lineWidth = float(pixels);
    }
    // Must stay declared before `ctx`: members are initialised in the order of their declaration,
    // and `ctx` is built from this pointer.
    StrokeDevice* device = new StrokeDevice();
    ScoreGraphics ctx{nullptr, device};
};

TEST_F(ScoreLinesTest, ThickLinesAreParallelPixelLinesOnTheSideAsked)
{
    penOf(3);
    drawHLine(ctx, 0, 192, 960, true); // device row 10
    drawHLine(ctx, 0, 192, 960, false);
    drawVLine(ctx, 192, 0, 96, 0, true);
    drawLine(ctx, 0, 0, 192, 192);
    // Compared by index, so the order counts too: the parallel lines come from top to bottom or
    // left to right, even where the line grows upward or leftward from the coordinate given.
    const std::vector<StrokeDevice::Stroke> expected = {
        {{0, 8}, {50, 8}},   {{0, 9}, {50, 9}},   {{0, 10}, {50, 10}}, // upward: y − 2 ... y
        {{0, 10}, {50, 10}}, {{0, 11}, {50, 11}}, {{0, 12}, {50, 12}}, // downward
        {{8, 0}, {8, 5}},    {{9, 0}, {9, 5}},    {{10, 0}, {10, 5}},  // leftward
        {{0, 0}, {10, 10}},  {{0, 1}, {10, 11}},  {{0, 2}, {10, 12}},  // the extra pixels below
    };
    // An assertion rather than an expectation, because the loop indexes both vectors by the
    // expected size.
    ASSERT_EQ(device->strokes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(device->strokes[i].from, expected[i].from) << i;
        EXPECT_EQ(device->strokes[i].to, expected[i].to) << i;
    }
}

TEST_F(ScoreLinesTest, AFramedRectangleKeepsItsThicknessInside)
{
    penOf(2);
    const URect rect(0, 0, 960, 480); // device (0, 0, 50, 25)
    frameRect(ctx, rect);
    // Four sides of two parallel lines each. Their ends may lie on 50 and 25 themselves, but a
    // side that grew outward would pass these limits or go below 0.
    ASSERT_EQ(device->strokes.size(), 8u);
    for (const auto& s : device->strokes)
        for (const UPoint& p : {s.from, s.to}) {
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 50);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.y, 25);
        }
}

TEST_F(ScoreLinesTest, DashesAreTwiceTheDashWithGapsOfFourTimesIt)
{
    drawDashedHLine(ctx, 0, 7, 100, 5);
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const auto& s : device->strokes) {
        EXPECT_EQ(s.from.y, 7);
        spans.push_back({s.from.x, s.to.x});
    }
    // With a dash of 5 each stroke is 10 long and the gap 20, so strokes start every 30 units: 0,
    // 30, 60 and 90.
    EXPECT_EQ(spans, (std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {30, 40}, {60, 70}, {90, 100}}));
    // The last dash is cut at the end.
    device->strokes.clear();
    drawDashedHLine(ctx, 0, 7, 95, 5);
    EXPECT_EQ(device->strokes.back().to.x, 95);
    // Dashes of 0 draw nothing rather than loop.
    device->strokes.clear();
    drawDashedHLine(ctx, 0, 7, 95, 0);
    drawDashedLine(ctx, 0, 0, 95, 20, 0);
    EXPECT_TRUE(device->strokes.empty());
}

TEST_F(ScoreLinesTest, ADashedLineIsTheSameDrawnEitherWayRound)
{
    drawDashedLine(ctx, 5, 0, 5, 100, 4);
    // A copy, since the device's own list is cleared before the second drawing.
    const auto vertical = device->strokes;
    device->strokes.clear();
    drawDashedVLine(ctx, 5, 0, 100, 4);
    ASSERT_EQ(device->strokes.size(), vertical.size());
    for (size_t i = 0; i < vertical.size(); ++i) {
        EXPECT_EQ(device->strokes[i].from, vertical[i].from);
        EXPECT_EQ(device->strokes[i].to, vertical[i].to);
    }
    // One line is flatter and one steeper than a diagonal, so both the case where x leads and the
    // case where y leads are covered.
    for (const auto& [a, b] : std::vector<std::pair<UPoint, UPoint>>{{{0, 0}, {200, 37}}, {{0, 0}, {31, 150}}}) {
        device->strokes.clear();
        drawDashedLine(ctx, a.x, a.y, b.x, b.y, 3);
        const std::set<StrokeDevice::Stroke> forward(device->strokes.begin(), device->strokes.end());
        device->strokes.clear();
        drawDashedLine(ctx, b.x, b.y, a.x, a.y, 3);
        const std::set<StrokeDevice::Stroke> backward(device->strokes.begin(), device->strokes.end());
        // Without this, two drawings that produced nothing would count as equal.
        EXPECT_FALSE(forward.empty());
        EXPECT_EQ(forward.size(), backward.size()) << b.x << "," << b.y;
        EXPECT_TRUE(forward == backward) << b.x << "," << b.y;
    }
}

TEST_F(ScoreLinesTest, ABeamIsARectangleWhenLevelAndAPolygonOtherwise)
{
    const UPoint level[2] = {UPoint(10, 100), UPoint(90, 100)};
    drawBeam(ctx, level, -48, true);
    // A negative thickness goes up from the segment: 100 − 48 = 52 is the top. The right and
    // bottom edges are one past the segment, 90 + 1 and 100 + 1.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"setBrush", "fillRect 10,52,91,101"}));
    device->calls.clear();
    // While something is dragged, the same beam is a polygon.
    ScoreTransform::state().dragState = 1;
    drawBeam(ctx, level, -48, true);
    // The two ends, the two ends moved by the thickness, and the first point again to close the
    // outline. Point 2 is the right end moved up by 48 and one more.
    ASSERT_EQ(device->polygon.size(), 5u);
    EXPECT_EQ(device->polygon[2], UPoint(90, 100 - 48 - 1));
    // Put back so that the next beam becomes a polygon because of its slant and not because of the
    // drag.
    ScoreTransform::state().dragState = 0;
    device->polygon.clear();

    // Slanted, with the transform active: 48 + unit below the segment, in score units.
    ScoreTransform::setZoom({1, 4});
    const UPoint slanted[2] = {UPoint(0, 0), UPoint(400, 80)};
    drawBeam(ctx, slanted, 48, true);
    // The end (400, 80) becomes (100, 20) at a quarter. The thickness is 48 + 16 = 64 score units,
    // or 16 pixels, so the lower edge runs from (0, 16) to (100, 36).
    const std::vector<UPoint> expected = {UPoint(0, 0), UPoint(100, 20), UPoint(100, 36), UPoint(0, 16), UPoint(0, 0)};
    EXPECT_EQ(device->polygon, expected);
}

TEST_F(ScoreLinesTest, RectanglesCoverTheirRightAndBottomEdges)
{
    ScoreTransform::setZoom({1, 2});
    ScoreTransform::state().currentColor = UColor(14);
    fillRect(ctx, URect(0, 0, 20, 10));
    eraseRect(ctx, URect(0, 0, 20, 10));
    invertRect(ctx, URect(2, 2, 4, 4));
    // Halved, the rectangle ends at 10,5 and is widened by one to 11,6; the inverted one goes from
    // 1,1,2,2 to 1,1,3,3. The record holds no colour for setBrush, so filling and erasing look
    // alike here.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"setBrush", "fillRect 0,0,11,6", "setBrush",
                                                       "fillRect 0,0,11,6", "invertRect 1,1,3,3"}));
    UPolygon line;
    line.moveTo(UPoint(4, 4));
    line.lineTo(UPoint(40, 8));
    drawPolyline(ctx, line);
    EXPECT_EQ(device->calls.back(), "drawPolyline 2,2");
    // The points are scaled for the device only. If the call changed the caller's polygon, drawing
    // it again would scale it twice.
    EXPECT_EQ(line.getPoint(0), UPoint(4, 4)) << "the caller's polygon stays";
}

TEST_F(ScoreLinesTest, AFlatCurveKeepsOnlyPointsThatMoveBothWays)
{
    CurveBuffer buffer;
    buffer.segments = 8;
    // A curve is given as its start, its end, then the two shaping points, as in all the curves of
    // these tests.
    const UPoint same[4] = {UPoint(5, 5), UPoint(5, 5), UPoint(5, 5), UPoint(5, 5)};
    EXPECT_EQ(flattenCurve(buffer, same), 3);
    // flattenCurve() appends at pointCount, so the count goes back to 0 for the next curve's
    // points to start at index 0.
    buffer.pointCount = 0;
    const UPoint level[4] = {UPoint(0, 0), UPoint(80, 0), UPoint(20, 0), UPoint(60, 0)};
    EXPECT_EQ(flattenCurve(buffer, level), 3);
    EXPECT_EQ(buffer.points[1].y, 0);
    EXPECT_EQ(buffer.points[2], UPoint(80, 0));
    // A diagonal keeps every step: n + 1 points, appended after what was there.
    const UPoint diagonal[4] = {UPoint(0, 0), UPoint(640, 640), UPoint(213, 213), UPoint(426, 426)};
    EXPECT_EQ(flattenCurve(buffer, diagonal), 9);
    // The return value counts the points of one curve and pointCount the total: 3 of the level
    // curve and 9 of the diagonal.
    EXPECT_EQ(buffer.pointCount, 12);
}

TEST_F(ScoreLinesTest, TheCrescentMovesTheShapingPointAcrossByTwiceTheThickness)
{
    CurveBuffer buffer;
    buffer.segments = 8;
    buffer.thickness = UPoint(2, 2);
    const UPoint level[4] = {UPoint(0, 100), UPoint(1000, 100), UPoint(500, 0), UPoint(1000, 100)};
    std::copy(std::begin(level), std::end(level), buffer.curves);
    ASSERT_TRUE(outlineThickCurve(buffer));
    // The return curve runs from the end back to the start, so the two together enclose an area.
    // Reversing also swaps the shaping points: curves[2] comes back, moved, as returnCurve[3].
    EXPECT_EQ(buffer.returnCurve[0], UPoint(1000, 100));
    EXPECT_EQ(buffer.returnCurve[1], UPoint(0, 100));
    EXPECT_EQ(buffer.returnCurve[3], UPoint(500, 4)) << "4 pixels down";
    // Rising and falling chords move it to opposite sides.
    struct Case {
        UPoint end;
        int32_t sx, sy; // signs of the move
    };
    for (const Case& c : {Case{UPoint(100, 100), 1, -1}, Case{UPoint(100, -100), -1, 1}}) {
        const UPoint curve[4] = {UPoint(0, 0), c.end, UPoint(50, 0), c.end};
        std::copy(std::begin(curve), std::end(curve), buffer.curves);
        ASSERT_TRUE(outlineThickCurve(buffer));
        // On a diagonal chord the move is shared between the axes: with a thickness of 2 the point
        // (50, 0) goes to (52, −2) or (48, 2), where the level chord moved it by 4 in y alone.
        EXPECT_EQ(buffer.returnCurve[3], UPoint(50 + c.sx * 2, c.sy * 2)) << c.end.y;
    }
    // No chord, or no thickness: nothing to fill.
    const UPoint closed[4] = {UPoint(7, 7), UPoint(7, 7), UPoint(50, 0), UPoint(7, 7)};
    std::copy(std::begin(closed), std::end(closed), buffer.curves);
    EXPECT_FALSE(outlineThickCurve(buffer));
    buffer.thickness = UPoint(0, 0);
    // The level curve, which has a chord, is put back so that the zero thickness alone makes the
    // call fail.
    std::copy(std::begin(level), std::end(level), buffer.curves);
    EXPECT_FALSE(outlineThickCurve(buffer));
}

TEST_F(ScoreLinesTest, ASlurHasEightToSixtyThreeStepsByItsThickness)
{
    // A diagonal curve keeps every step: the crescent has 2 (n + 1) points.
    const UPoint diagonal[4] = {UPoint(0, 0), UPoint(6400, 6400), UPoint(2133, 2133), UPoint(4266, 4266)};
    struct Case {
        int16_t thickness;
        size_t points;
    };
    // With 2 (n + 1) points, these counts mean 8, 20, 45, 63 and 63 steps. They match 5 ·
    // thickness² held between 8 and 63: 5 is raised to 8, and 80 is cut to 63.
    for (const Case& c : {Case{1, 18}, Case{2, 42}, Case{3, 92}, Case{4, 128}, Case{9, 128}}) {
        device->polygon.clear();
        drawSlur(ctx, diagonal, c.thickness);
        EXPECT_EQ(device->polygon.size(), c.points) << c.thickness;
    }
    // A hairline: eight steps, stroked.
    device->calls.clear();
    device->polygon.clear();
    drawSlur(ctx, diagonal, 0);
    EXPECT_TRUE(device->polygon.empty());
    // rfind() at position 0 tests for a prefix, so each recorded lineTo counts whatever its
    // coordinates.
    EXPECT_EQ(std::count_if(device->calls.begin(), device->calls.end(),
                            [](const std::string& s) { return s.rfind("lineTo", 0) == 0; }),
              8);
    // A thickness that scales to nothing falls back to the hairline.
    ScoreTransform::setZoom({1, 4});
    device->calls.clear();
    drawSlur(ctx, diagonal, 1);
    EXPECT_TRUE(device->polygon.empty());
    EXPECT_EQ(device->calls.back().rfind("lineTo", 0), 0u);
    // Outside the clip nothing is drawn.
    ScoreTransform::setZoom(ScoreTransform::kIdentityZoom);
    // The curve reaches no further than 6400, well short of this clip. The thickness of 2 drew 42
    // points above, so only the clip can keep the record empty.
    device->clip = URect(10000, 10000, 10100, 10100);
    device->calls.clear();
    drawSlur(ctx, diagonal, 2);
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(ScoreLinesTest, ABraceFillsBetweenItsTwoCurvesWithAtLeastOneStep)
{
    const UPoint brace[8] = {UPoint(0, 0),  UPoint(0, 640), UPoint(160, 213), UPoint(160, 426),
                             UPoint(0, 640), UPoint(0, 0),   UPoint(120, 426), UPoint(120, 213)};
    ScoreTransform::setZoom({1, 1024}); // 256 units scale to no step
    fillCurvePair(ctx, brace);
    // The step count of 0 is raised to 1, so each of the two curves still gives its start and its
    // end.
    EXPECT_EQ(device->polygon.size(), 4u) << "each curve its two ends";
    device->polygon.clear();
    ScoreTransform::setZoom(ScoreTransform::kIdentityZoom);
    fillCurvePair(ctx, brace);
    EXPECT_GT(device->polygon.size(), 4u);
    EXPECT_LE(device->polygon.size(), size_t(CurveBuffer::kMaxPoints));
}

TEST(ScoreLineInterpolation, AnswersTheStartWithoutExtent)
{
    const ScLineSegment s{0.0f, 10.0f, 100.0f, 60.0f};
    // Half way along x, y is half way from 10 to 60: 10 + 0.5 · 50 = 35. The next line asks the
    // inverse.
    EXPECT_FLOAT_EQ(lineYAt(s, 50.0f), 35.0f);
    EXPECT_FLOAT_EQ(lineXAt(s, 35.0f), 50.0f);
    const ScLineSegment point{3.0f, 4.0f, 3.0f, 4.0f};
    // A segment without extent would divide by zero; the start's own coordinate comes back
    // whatever position is asked for.
    EXPECT_FLOAT_EQ(lineYAt(point, 9.0f), 4.0f);
    EXPECT_FLOAT_EQ(lineXAt(point, 9.0f), 3.0f);
}

}} // namespace
} // namespace lumetra
