// Lines, rectangles and beams as the device sees them: thick lines as parallel one-pixel
// lines on the side asked for, dashes of twice the dash with gaps of four times it, slanted
// dashed lines the same either way round, and beams as rectangles or polygons.
#include "score/draw/ScoreGraphics.h"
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
        UPoint from, to;
        bool operator<(const Stroke& o) const
        {
            return std::tie(from.x, from.y, to.x, to.y) < std::tie(o.from.x, o.from.y, o.to.x, o.to.y);
        }
        bool operator==(const Stroke& o) const { return from == o.from && to == o.to; }
    };
    void moveTo(const UPoint& p) override
    {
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
        for (int32_t i = 0; i < p.getPointCount(); ++i)
            polygon.push_back(p.getPoint(i));
        RecordingDevice::fillPolygon(p);
    }
    UPoint at;
    std::vector<Stroke> strokes;
    std::vector<UPoint> polygon;
};

struct ScoreLinesTest : ::testing::Test {
    ScoreLinesTest() { ScoreTransform::state() = ScoreDrawState(); }
    ~ScoreLinesTest() override
    {
        ScoreTransform::state() = ScoreDrawState();
        device->release();
    }
    // A pen `pixels` wide at 5/96, where one point is one pixel.
    void penOf(int pixels)
    {
        ScoreTransform::setZoom({5, 96});
        ScoreTransform::state().lineWidth = float(pixels);
    }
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
    const std::vector<StrokeDevice::Stroke> expected = {
        {{0, 8}, {50, 8}},   {{0, 9}, {50, 9}},   {{0, 10}, {50, 10}}, // upward: y − 2 ... y
        {{0, 10}, {50, 10}}, {{0, 11}, {50, 11}}, {{0, 12}, {50, 12}}, // downward
        {{8, 0}, {8, 5}},    {{9, 0}, {9, 5}},    {{10, 0}, {10, 5}},  // leftward
        {{0, 0}, {10, 10}},  {{0, 1}, {10, 11}},  {{0, 2}, {10, 12}},  // the extra pixels below
    };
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
    const auto vertical = device->strokes;
    device->strokes.clear();
    drawDashedVLine(ctx, 5, 0, 100, 4);
    ASSERT_EQ(device->strokes.size(), vertical.size());
    for (size_t i = 0; i < vertical.size(); ++i) {
        EXPECT_EQ(device->strokes[i].from, vertical[i].from);
        EXPECT_EQ(device->strokes[i].to, vertical[i].to);
    }
    for (const auto& [a, b] : std::vector<std::pair<UPoint, UPoint>>{{{0, 0}, {200, 37}}, {{0, 0}, {31, 150}}}) {
        device->strokes.clear();
        drawDashedLine(ctx, a.x, a.y, b.x, b.y, 3);
        const std::set<StrokeDevice::Stroke> forward(device->strokes.begin(), device->strokes.end());
        device->strokes.clear();
        drawDashedLine(ctx, b.x, b.y, a.x, a.y, 3);
        const std::set<StrokeDevice::Stroke> backward(device->strokes.begin(), device->strokes.end());
        EXPECT_FALSE(forward.empty());
        EXPECT_EQ(forward.size(), backward.size()) << b.x << "," << b.y;
        EXPECT_TRUE(forward == backward) << b.x << "," << b.y;
    }
}

TEST_F(ScoreLinesTest, ABeamIsARectangleWhenLevelAndAPolygonOtherwise)
{
    const UPoint level[2] = {UPoint(10, 100), UPoint(90, 100)};
    drawBeam(ctx, level, -48, true);
    EXPECT_EQ(device->calls, (std::vector<std::string>{"setBrush", "fillRect 10,52,91,101"}));
    device->calls.clear();
    // While something is dragged, the same beam is a polygon.
    ScoreTransform::state().dragState = 1;
    drawBeam(ctx, level, -48, true);
    ASSERT_EQ(device->polygon.size(), 5u);
    EXPECT_EQ(device->polygon[2], UPoint(90, 100 - 48 - 1));
    ScoreTransform::state().dragState = 0;
    device->polygon.clear();

    // Slanted, with the transform active: 48 + unit below the segment, in score units.
    ScoreTransform::setZoom({1, 4});
    const UPoint slanted[2] = {UPoint(0, 0), UPoint(400, 80)};
    drawBeam(ctx, slanted, 48, true);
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
    EXPECT_EQ(device->calls, (std::vector<std::string>{"setBrush", "fillRect 0,0,11,6", "setBrush",
                                                       "fillRect 0,0,11,6", "invertRect 1,1,3,3"}));
    UPolygon line;
    line.moveTo(UPoint(4, 4));
    line.lineTo(UPoint(40, 8));
    drawPolyline(ctx, line);
    EXPECT_EQ(device->calls.back(), "drawPolyline 2,2");
    EXPECT_EQ(line.getPoint(0), UPoint(4, 4)) << "the caller's polygon stays";
}

TEST(ScoreLineInterpolation, AnswersTheStartWithoutExtent)
{
    const ScLineSegment s{0.0f, 10.0f, 100.0f, 60.0f};
    EXPECT_FLOAT_EQ(lineYAt(s, 50.0f), 35.0f);
    EXPECT_FLOAT_EQ(lineXAt(s, 35.0f), 50.0f);
    const ScLineSegment point{3.0f, 4.0f, 3.0f, 4.0f};
    EXPECT_FLOAT_EQ(lineYAt(point, 9.0f), 4.0f);
    EXPECT_FLOAT_EQ(lineXAt(point, 9.0f), 3.0f);
}

}} // namespace
} // namespace lumetra
