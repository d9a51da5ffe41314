// The twin-tap delay's tap display: the shapes of both taps, their pixels, and the drag mapping.

#include <gtest/gtest.h>

#include "effects/twindelay/TapDisplay.h"

namespace { namespace LUMETRA_UNIT {

using namespace twindelay;

constexpr int kWidth = 182;  // the display's size in the editor
constexpr int kHeight = 83;
constexpr float kEchoY[2] = {0.8f, 0.3f};

bool lit(const COffscreenContext& c, int x, int y, CColor colour) {
    return const_cast<COffscreenContext&>(c).getBitmap()->color(x, y).packed() ==
           CColor2RGBColor(colour).packed();
}

// Pixels of one column in a colour, from row `from` to row `to` (both included).
int litRun(const COffscreenContext& c, int x, int from, int to, CColor colour) {
    int n = 0;
    for (int y = std::min(from, to); y <= std::max(from, to); ++y) n += lit(c, x, y, colour);
    return n;
}

TEST(TapDisplay, PanSetsTheBarLengthAndTheMultiplierThePlace) {
    const struct { float pan1, pan2, multi1, multi2; int l1, l2, x1, x2; } rows[] = {
        {0, 0, 1, 1, 32, 33, -1, -1},
        {-100, -100, 2, 3, 10, 55, 17, 35},
        {100, 100, 10, 1, 55, 10, 161, -1},
        {50, -50, 4, 2, 43, 44, 53, 17},
    };
    for (const auto& r : rows) {
        const TapPicture p = tapPicture(50, r.multi1, r.multi2, r.pan1, r.pan2);
        EXPECT_EQ(p.tap1.bar, CRect(r.x1, 9, r.x1 + 4, r.l1 + 9)) << r.pan1;
        EXPECT_EQ(p.tap1.cap, CRect(r.x1 - 3, r.l1 + 6, r.x1 + 7, r.l1 + 9)) << r.pan1;
        EXPECT_EQ(p.tap2.bar, CRect(r.x2, 74 - r.l2, r.x2 + 4, 74)) << r.pan2;
        EXPECT_EQ(p.tap2.cap, CRect(r.x2 - 3, 74 - r.l2, r.x2 + 7, 77 - r.l2)) << r.pan2;
    }
}

TEST(TapDisplay, FeedbackSetsHowManyRepeatsAndHowTheyShrink) {
    // Full feedback: 20 repeats per tap, all of the tap's full length.
    TapPicture full = tapPicture(100, 1, 1, 0, 0);
    ASSERT_EQ(full.tap1.repeats, 20);
    ASSERT_EQ(full.tap2.repeats, 20);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(full.tap1.from[k - 1], CPoint(9 * k, 9));
        EXPECT_EQ(full.tap1.to[k - 1], CPoint(9 * k, 32 + 9));
        EXPECT_EQ(full.tap2.from[k - 1], CPoint(9 * k, 73));
        EXPECT_EQ(full.tap2.to[k - 1], CPoint(9 * k, 74 - 33));
    }
    // No feedback: one repeat line.
    TapPicture none = tapPicture(0, 1, 1, 0, 0);
    EXPECT_EQ(none.tap1.repeats, 1);
    EXPECT_EQ(none.tap2.repeats, 1);
    EXPECT_EQ(none.tap1.to[0], CPoint(9, 41));
    // Half: n = 10 fade, 10 repeats of 32 x (1 - 0.125 (k - 1)); the ninth on is none long.
    TapPicture half = tapPicture(50, 1, 1, 0, 0);
    EXPECT_EQ(half.tap1.repeats, 8);
    const int lengths[] = {32, 28, 24, 20, 16, 12, 8, 4};
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(half.tap1.to[k - 1].v - 9, lengths[k - 1]) << k;
}

TEST(TapDisplay, DrawsFullRepeatsAtFullFeedback) {
    COffscreenContext c(nullptr, kWidth, kHeight);
    drawTaps(&c, tapPicture(100, 1, 1, 0, 0));
    for (int k = 1; k <= 20; ++k) {
        // A line spares its end pixel: tap 1 covers rows 9..40, tap 2 rows 73 down to 42.
        EXPECT_EQ(litRun(c, 9 * k, 9, 40, kTap1Color), 32) << k;
        EXPECT_FALSE(lit(c, 9 * k, 41, kTap1Color)) << k;
        EXPECT_EQ(litRun(c, 9 * k, 42, 73, kTap2Color), 32) << k;
    }
    EXPECT_FALSE(lit(c, 9 * 21, 20, kTap1Color));
    // The bars fill inside their rectangles (the context's fill keeps the frame's edge free).
    EXPECT_TRUE(lit(c, 1, 10, kTap1Color));
    EXPECT_TRUE(lit(c, 2, 40, kTap1Color));
    EXPECT_TRUE(lit(c, 5, 39, kTap1Color));   // the cap
    EXPECT_TRUE(lit(c, 1, 73, kTap2Color));
    EXPECT_TRUE(lit(c, 5, 42, kTap2Color));   // the cap
}

TEST(TapDisplay, TempoMultiplierOfAFreeTimeCountsStartedSeconds) {
    EXPECT_EQ(tempoMulti(false, 7, 1000.0f), 1.0f);
    EXPECT_EQ(tempoMulti(false, 7, 1010.0f), 2.0f);
    EXPECT_EQ(tempoMulti(false, 7, 0.001f), 1.0f);
    EXPECT_EQ(tempoMulti(false, 7, 9999.0f), 10.0f);
    EXPECT_EQ(tempoMulti(true, 3.7f, 1010.0f), 3.0f);
}

TEST(TapDisplay, TimeOfADisplayX) {
    const struct { float x, t; } rows[] = {{0, 0}, {0.025f, 0.05f}, {0.05f, 0.1f}, {0.5f, 0.55f}, {0.95f, 1}, {1, 1}};
    for (const auto& r : rows) EXPECT_NEAR(tapTime(r.x), r.t, 1e-6) << r.x;
}

TEST(TapDisplay, ADragKeepsTheHalfItStartedIn) {
    // From the upper half down across the middle: y is held at 0.501.
    TapDrag upper;
    float x = 0, y = 0;
    EXPECT_EQ(upper.read(91, 20, kWidth, kHeight, false, false, kEchoY, x, y), TapDrag::kMovedX | TapDrag::kMovedY);
    EXPECT_TRUE(upper.upperHalf());
    EXPECT_NEAR(x, 0.5f, 1e-6);
    EXPECT_NEAR(y, 1 - 20.0f / kHeight, 1e-6);
    upper.read(91, 70, kWidth, kHeight, false, false, kEchoY, x, y);
    EXPECT_FLOAT_EQ(y, 0.501f);
    upper.read(400, -30, kWidth, kHeight, false, false, kEchoY, x, y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    // From the lower half up: held at 0.5.
    TapDrag lower;
    lower.read(0, 60, kWidth, kHeight, false, false, kEchoY, x, y);
    EXPECT_FALSE(lower.upperHalf());
    lower.read(0, 0, kWidth, kHeight, false, false, kEchoY, x, y);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_EQ(lower.read(0, 0, kWidth, kHeight, false, false, kEchoY, x, y), 0);  // nothing moved
}

TEST(TapDisplay, AltKeepsTheTimeAndControlThePan) {
    TapDrag alt;
    float x = 0.25f, y = 0.1f;
    EXPECT_EQ(alt.read(150, 10, kWidth, kHeight, true, false, kEchoY, x, y), TapDrag::kMovedY);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_NEAR(y, 1 - 10.0f / kHeight, 1e-6);
    // Control held from the press: y is the pressed echo's, and no move of the pan.
    TapDrag control;
    x = 0.25f, y = 0.1f;
    EXPECT_EQ(control.read(150, 10, kWidth, kHeight, false, true, kEchoY, x, y), TapDrag::kMovedX);
    EXPECT_NEAR(x, 150.0f / kWidth, 1e-6);
    EXPECT_FLOAT_EQ(y, 0.8f);
    EXPECT_TRUE(control.upperHalf());
    control.read(150, 80, kWidth, kHeight, false, false, kEchoY, x, y);
    EXPECT_FLOAT_EQ(y, 0.501f);
    TapDrag lowerControl;
    lowerControl.read(10, 70, kWidth, kHeight, false, true, kEchoY, x, y);
    EXPECT_FLOAT_EQ(y, 0.3f);
}

TEST(TapDisplay, PanYIsTheInverseOfTheDisplaysPanMapping) {
    for (float pan : {-100.0f, -40.0f, 0.0f, 60.0f, 99.0f}) {
        const float host = (pan + 100) / 200;
        EXPECT_NEAR(2 - 2 * panY(0, pan), host, 1e-6) << pan;
        EXPECT_NEAR(1 - 2 * panY(1, pan), host, 1e-6) << pan;
    }
    EXPECT_FLOAT_EQ(panY(0, 100), 0.501f);   // held inside the upper half
    EXPECT_FLOAT_EQ(panY(1, 100), 0.0f);
}

}}  // namespace
