// The score transform's arithmetic, exact to the pixel: scaling with its fixed rounding, the
// device mapping with offset and origin, the saver, the unit conversion, pen thickness, the
// colour modes and the visibility test.
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreTransform.h"
#include "score/elements/Chord.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/tests/ScoreTestSupport.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Each case starts from the state the program starts with.
struct ScoreTransformTest : ::testing::Test {
    // The transform state is one object shared by the whole program, so it is put back on both
    // sides of a case: here against whatever ran before, and in the destructor so that a case's
    // zoom, unit or line width does not reach later tests.
    ScoreTransformTest() { ScoreTransform::state() = ScoreDrawState(); }
    ~ScoreTransformTest() override { ScoreTransform::state() = ScoreDrawState(); }
};

// Each row also checks the way back, which multiplies by den/num instead of num/den. At 5/96 a
// length of 192 becomes 192 × 5 / 96 = 10 pixels, while 192 pixels become 192 × 96 / 5 = 3686.4,
// kept as 3686 units.
TEST_F(ScoreTransformTest, ScalingRoundsHalvesAsEveryPrimitiveDoes)
{
    struct Case {
        ScoreZoom zoom;
        int32_t in;
        int32_t out;
        int32_t inverse;
    };
    const Case cases[] = {
        // Halves go down below 2.5 and up from there; negatives round down after the addition,
        // so a whole negative value stays whole and -1.5 goes down as 0.5 does.
        {{1, 2}, 1, 0, 2},    {{1, 2}, 3, 1, 6},        {{1, 2}, 5, 3, 10},    {{1, 2}, -3, -2, -6},
        {{1, 2}, -2, -1, -4}, {{1, 10}, -20, -2, -200}, {{1, 10}, 15, 1, 150}, {{1, 10}, 25, 3, 250},
        {{1, 10}, -13, -1, -130}, {{1, 10}, -7, -1, -70}, {{1, 10}, -5, -1, -50}, {{1, 10}, -4, 0, -40},
        {{1, 1}, -2, -2, -2}, {{1, 1}, -1, -1, -1}, {{1, 1}, 0, 0, 0},
        {{5, 96}, 192, 10, 3686}, {{1, 1}, 7, 7, 7},
    };
    for (const Case& c : cases) {
        ScoreTransform::setZoom(c.zoom);
        EXPECT_EQ(ScoreTransform::scale(c.in), c.out) << c.zoom.num << "/" << c.zoom.den << " of " << c.in;
        EXPECT_EQ(ScoreTransform::toScoreLength(c.in), c.inverse) << c.zoom.num << "/" << c.zoom.den;
    }
}

TEST_F(ScoreTransformTest, TheDeviceMappingAddsOriginAndOffsetOnlyWhileActive)
{
    ScoreDrawState& s = ScoreTransform::state();
    s.origin = UPoint(10, 20);
    // The origin was written straight into the state, so the flag has to be worked out by hand
    // here. setZoom, moveOffset and setOffset need no such call, as the checks further down show.
    ScoreTransform::updateTransformActive();
    EXPECT_FALSE(s.transformActive) << "the origin alone does not make it active";
    // While the transform is off the second argument is simply added, 7 + 5 = 12, and the origin
    // of 10 stays out of the result.
    EXPECT_EQ(ScoreTransform::toDeviceX(7, 5), 12);
    EXPECT_EQ(ScoreTransform::toDeviceY(7), 7);
    EXPECT_EQ(ScoreTransform::scaleLength(7), 7);

    ScoreTransform::setZoom({5, 96});
    EXPECT_TRUE(s.transformActive);
    // 192 × 5 / 96 = 10 pixels, plus the origin's 10. The origin set earlier takes effect only now
    // that the zoom has made the transform active.
    EXPECT_EQ(ScoreTransform::toDeviceX(192), 20);
    EXPECT_EQ(ScoreTransform::toDeviceY(0), 20);
    // dx is scaled on its own: 10 + 10 + 0 rather than 10 + T(193).
    EXPECT_EQ(ScoreTransform::toDeviceX(192, 9), 20);
    // 10 × 5 / 96 is about 0.52 and rounds to one pixel, where 9 gave about 0.47 and rounded to
    // none.
    EXPECT_EQ(ScoreTransform::toDeviceX(192, 10), 21);
    // The move is given in score units but the offset is kept in pixels: 96 × 5 / 96 = 5. That is
    // added after scaling, so 192 now lands on 10 + 10 + 5 = 25.
    ScoreTransform::moveOffset(96, 0);
    EXPECT_EQ(s.offset, UPoint(5, 0));
    EXPECT_EQ(ScoreTransform::toDeviceX(192), 25);

    UPolygon polygon;
    polygon.moveTo(UPoint(0, 0));
    polygon.lineTo(UPoint(192, 96));
    // The points are changed in place with the same mapping as single coordinates: (192, 96)
    // scales to (10, 5), then gains the origin (10, 20) and the offset (5, 0), giving (25, 25).
    ScoreTransform::transformPolygon(polygon);
    EXPECT_EQ(polygon.getPoint(0), UPoint(15, 20));
    EXPECT_EQ(polygon.getPoint(1), UPoint(25, 25));

    // Back at 1/1 with an offset the transform stays active; without one it is off.
    ScoreTransform::setZoom(ScoreTransform::kIdentityZoom);
    EXPECT_TRUE(s.transformActive);
    ScoreTransform::setOffset(UPoint(0, 0));
    EXPECT_FALSE(s.transformActive);
}

// The outer zoom and offset differ from both the saver's values and the identity, so a part that
// was not restored would show.
TEST_F(ScoreTransformTest, ASaverGivesBackOffsetAndZoom)
{
    ScoreTransform::setZoom({1, 4});
    ScoreTransform::setOffset(UPoint(3, 4));
    {
        const ScoreZoom zoom{5, 96};
        const UPoint offset(0, 0);
        ScoreTransformSaver saver(&zoom, &offset);
        EXPECT_EQ(ScoreTransform::state().zoomNum, 5);
        EXPECT_EQ(ScoreTransform::state().offset, UPoint(0, 0));
        // A change made after the saver was built must be undone as well. With a zero offset this
        // also turns the active flag off, so the flag has to come back true together with the old
        // zoom and offset.
        ScoreTransform::setZoom(ScoreTransform::kIdentityZoom);
        EXPECT_FALSE(ScoreTransform::state().transformActive);
    }
    EXPECT_EQ(ScoreTransform::state().zoomNum, 1);
    EXPECT_EQ(ScoreTransform::state().zoomDen, 4);
    EXPECT_EQ(ScoreTransform::state().offset, UPoint(3, 4));
    EXPECT_TRUE(ScoreTransform::state().transformActive);
}

// Both values are converted in place, and the second is twice the first so that a mix-up between
// them shows. Kinds 0 to 5 are known; -1 and 6 lie just outside that range and leave both values
// as they were.
TEST_F(ScoreTransformTest, UnitsConvertToPixelsAtTheFineUnit)
{
    struct Case {
        int16_t kind;
        float in;
        float out;
    };
    // At 5/96 one point is one pixel.
    const Case cases[] = {
        {kMeasureInch, 1.0f, 72.0f},         {kMeasureCentimetre, 1.0f, 28.346457f},
        {kMeasureMillimetre, 10.0f, 28.346457f}, {kMeasurePoint, 3.0f, 3.0f},
        {kMeasureTenPoints, 1.0f, 10.0f},    {kMeasureTenthInch, 1.0f, 7.2f},
        {-1, 3.0f, 3.0f},                    {6, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        float a = c.in, b = 2.0f * c.in;
        convertUnits({5, 96}, c.kind, a, b);
        EXPECT_NEAR(a, c.out, 1e-4) << c.kind;
        EXPECT_NEAR(b, c.kind >= 0 && c.kind <= 5 ? 2.0f * c.out : 2.0f * c.in, 2e-4) << c.kind;
    }
    // The factor does not follow the drawing unit.
    ScoreTransform::state().unit = 4;
    // At 1/1 the bare factor shows: a point is 19.2 fine units, which 5/96 turns into exactly one
    // pixel. If the factor followed the unit of 4 set above, the result would be a quarter of
    // that, 4.8.
    float a = 1.0f, b = 0.0f;
    convertUnits({1, 1}, kMeasurePoint, a, b);
    EXPECT_FLOAT_EQ(a, 19.2f);
}

// The width is scaled by the size percent and the zoom before it is rounded. At 5/96 a width of 1
// is one pixel, so 2.0 at 150 % gives 3 and 1.6 gives 2, while a width of 0 still gives a pen of
// one pixel.
TEST_F(ScoreTransformTest, PenThicknessIsWholePixelsAndAtLeastOne)
{
    ScoreGraphics graphics(nullptr, nullptr);
    const ScoreZoom zoom{5, 96};
    struct Case {
        float width;
        int16_t percent;
        int16_t pixels;
    };
    // A half pixel rounds down: the constant is 0.499999.
    const Case cases[] = {{0.0f, 100, 1}, {0.5f, 100, 1}, {1.0f, 100, 1}, {1.5f, 100, 1}, {1.6f, 100, 2},
                          {2.0f, 100, 2}, {2.0f, 150, 3}, {2.0f, 50, 1},  {3.4f, 100, 3}};
    for (const Case& c : cases) {
        ScoreTransform::state().lineWidth = c.width;
        graphics.setSizePercent(c.percent);
        EXPECT_EQ(graphics.penThickness(&zoom), c.pixels) << c.width << " at " << c.percent;
    }
    graphics.setSizePercent(100);
    ScoreTransform::state().lineWidth = 0.0f;
    ScoreTransform::setZoom(zoom);
    // A null zoom stands for the one in force. The width passed in replaces the state's width only
    // during the call, which the next check confirms.
    EXPECT_EQ(graphics.penThicknessFor(nullptr, 2.0f), 2) << "the current zoom";
    EXPECT_EQ(ScoreTransform::state().lineWidth, 0.0f) << "the width is given back";
}

TEST_F(ScoreTransformTest, ALineWidthIsSetOnlyWhenForcedOrInPageMode)
{
    test::RecordingFrame frame;
    Score score(&frame, nullptr);
    ScoreGraphics graphics(&score, nullptr);
    graphics.setLineWidth(false, 2.0f);
    EXPECT_EQ(ScoreTransform::state().lineWidth, 0.0f);
    graphics.setLineWidth(true, 0.0f);
    EXPECT_EQ(ScoreTransform::state().lineWidth, 0.0f);
    graphics.setLineWidth(true, 2.0f);
    EXPECT_EQ(ScoreTransform::state().lineWidth, 2.0f);
    // Page mode is read from the score's frame at the time of the call, so the same context that
    // ignored an unforced width above accepts one now.
    frame.viewFlags |= ScoreFrameState::kPageMode;
    graphics.setLineWidth(false, 3.0f);
    EXPECT_EQ(ScoreTransform::state().lineWidth, 3.0f);
}

// Percent, line width and colour live in the shared state, not in the context. Each context puts
// back what it found when it was built, so nested contexts have to end in reverse order: the inner
// one returns 75 % and width 1, the outer one 100 %.
TEST_F(ScoreTransformTest, AContextGivesBackPercentWidthAndColour)
{
    ScoreTransform::state().lineWidth = 1.0f;
    {
        ScoreGraphics outer(nullptr, nullptr);
        outer.setSizePercent(75);
        {
            ScoreGraphics inner(nullptr, nullptr);
            inner.setSizePercent(50);
            inner.setColorMode(1, 0);
            ScoreTransform::state().lineWidth = 4.0f;
        }
        EXPECT_EQ(outer.getSizePercent(), 75);
        EXPECT_EQ(ScoreTransform::state().currentColor, UColor(int(UColor::kBlack)));
        EXPECT_EQ(ScoreTransform::state().lineWidth, 1.0f);
    }
    EXPECT_EQ(ScoreTransform::state().sizePercent, 100);
}

// Mode 4 maps values 1 to 6 to fixed colours, and mode 2 takes the value itself as the colour, up
// to 32. Both need the colour option on and no printing. Mode 3 leaves the colour alone, and modes
// 0, -1 and 5 set black whatever the options are.
TEST_F(ScoreTransformTest, ColourModesFollowTheSetupOnScreenOnly)
{
    test::RecordingFrame frame;
    Score score(&frame, nullptr);
    ScoreGraphics graphics(&score, nullptr);
    const UColor white(static_cast<int>(UColor::kWhite)), black(static_cast<int>(UColor::kBlack));
    struct Case {
        bool colours;
        bool printing;
        int16_t mode;
        int16_t value;
        UColor expected; // from white
    };
    const Case cases[] = {
        {true, false, 4, 1, UColor(20)}, {true, false, 4, 2, UColor(14)}, {true, false, 4, 6, UColor(16)},
        {true, false, 4, 0, white},      {true, false, 4, 7, white},      {false, false, 4, 2, white},
        {true, true, 4, 2, white},       {true, false, 2, 5, UColor(5)},  {true, false, 2, 32, UColor(32)},
        {true, false, 2, 33, white},     {true, false, 2, -1, white},     {false, false, 2, 5, white},
        {true, true, 2, 5, white},       {true, false, 3, 5, white},      {true, false, 0, 5, black},
        {true, false, -1, 5, black},     {true, false, 5, 5, black},      {true, true, 0, 0, black},
    };
    for (const Case& c : cases) {
        ScoreSetup::global().options = c.colours ? ScoreSetup::kColorOption : 0;
        frame.viewFlags = c.printing ? uint32_t(ScoreFrameState::kPrinting) : 0u;
        // Starting from white separates a mode that changes nothing from one that sets black.
        ScoreTransform::state().currentColor = white;
        graphics.setColorMode(c.mode, c.value);
        EXPECT_EQ(ScoreTransform::state().currentColor, c.expected)
            << c.mode << "," << c.value << " colours " << c.colours << " printing " << c.printing;
    }
    // The setup is global and the fixture does not reset it, so without this line the colour
    // option would stay changed for later tests.
    ScoreSetup::global().initDefaults();
}

// The clip is mapped back through offset and zoom: x runs from (0 + 10) × 4 = 40 to (100 + 10) × 4
// = 440, y from 0 to 50 × 4 = 200. With the last unit taken off, 439 and 199 still touch, but 440
// and 200 do not.
TEST_F(ScoreTransformTest, ARectangleIsVisibleWhenItTouchesTheMappedClip)
{
    test::RecordingFrame frame;
    Score score(&frame, nullptr);
    auto* device = new testing::RecordingDevice();
    device->clip = URect(0, 0, 100, 50);
    ScoreGraphics graphics(&score, device);
    ScoreTransform::setZoom({1, 4});
    ScoreTransform::setOffset(UPoint(-10, 0));
    // The clip in score units: (40, 0, 440, 200), then right and bottom less 1.
    struct Case {
        URect rect;
        bool visible;
    };
    const Case cases[] = {
        {URect(0, 0, 39, 10), false},     {URect(0, 0, 40, 10), true},    {URect(439, 0, 500, 10), true},
        {URect(440, 0, 500, 10), false},  {URect(100, 199, 120, 300), true}, {URect(100, 200, 120, 300), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphics.isRectVisible(c.rect), c.visible)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    frame.viewFlags |= ScoreFrameState::kPrinting;
    // While printing, the clip is not consulted: a rectangle far outside it counts as visible.
    EXPECT_TRUE(graphics.isRectVisible(URect(5000, 5000, 5001, 5001)));
    // This gives up only the test's own reference. The context is still alive here and holds
    // another until the end of the scope.
    device->release();
}

TEST_F(ScoreTransformTest, ThePenIsOnePixelOfTheCurrentColourWithABlackBrush)
{
    auto* device = new testing::RecordingDevice();
    {
        ScoreGraphics graphics(nullptr, device);
        // One reference belongs to the creator and one to the context, so the device outlives
        // whichever lets go first.
        EXPECT_EQ(device->getRetainCount(), 2);
        ScoreTransform::state().currentColor = UColor(14);
        graphics.applyPen(true, 2.0f);
        EXPECT_EQ(ScoreTransform::state().lineWidth, 2.0f);
        EXPECT_EQ(device->calls, (std::vector<std::string>{"setPen", "setBrush"}));
    }
    EXPECT_EQ(device->getRetainCount(), 1) << "the context gives its reference back";
    device->release();
}

// The two scores make the route visible: the list's header belongs to the first, while the staff
// of both chords belongs to the second. The answer therefore tells whether the staff was used or
// the back links were followed.
TEST_F(ScoreTransformTest, AContextFromAnElementFindsTheScoreBackAlongItsList)
{
    test::RecordingFrame frame;
    Score first(&frame, nullptr), second(&frame, nullptr);
    Voice header(&first), otherStaff(&second);
    Chord marked, chord;
    marked.flags = 0x8000; // knows no score of its own
    // The mark has to win over this staff. If the flag were ignored, the lookup would return the
    // second score instead of walking back to the header.
    marked.staff = &otherStaff;
    chord.staff = &otherStaff;
    InsertList list;
    // header - marked - chord, each linked back.
    marked.prev = &header;
    chord.prev = &marked;
    EXPECT_EQ(ScoreGraphics::scoreOf(&marked), &first) << "past the marked chord to the header";
    EXPECT_EQ(ScoreGraphics::scoreOf(&chord), &second) << "a chord gives its staff's score";
    // An insert list has no score until it has an owner; the result is then null, and callers must
    // expect that.
    EXPECT_EQ(ScoreGraphics::scoreOf(&list), nullptr);
    list.owner = &otherStaff;
    EXPECT_EQ(ScoreGraphics::scoreOf(&list), &second);
    ScoreGraphics fromStaff = ScoreGraphics::ofStaff(&header, nullptr);
    EXPECT_EQ(fromStaff.getScore(), &first);
    ScoreGraphics fromElement = ScoreGraphics::ofElement(&chord, nullptr);
    EXPECT_EQ(fromElement.getScore(), &second);
}

}} // namespace
} // namespace lumetra
