// The tempo ruler: its step follows the height against the label height, its lines take
// the major colour on multiples of 10, its labels show only where they fit between ticks,
// and its framed view holds it in a scroll view below the insets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/mastertrack/PTempoScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Notes pens by their named colour, lines by their rows and texts by their place, and
// measures text the given height.
class RulerDevice : public RecordingDevice {
public:
    explicit RulerDevice(int32_t textHeight) : textHeight_(textHeight) {}
    void setPen(const UPen& pen) override
    {
        int32_t named = -1;
        for (int32_t n = 0; n < UColor::kNamedColorCount && named < 0; ++n)
            if (pen.color == UColor(n))
                named = n;
        pens.push_back(named);
    }
    void lineTo(const UPoint& p) override { rows.push_back(p.y); }
    void drawTextInRect(const char* text, const URect& r, int32_t, int32_t) override
    {
        texts.push_back(std::string(text) + "@" + describe(r));
    }
    void getTextBounds(const char*, URect& r) override { r = URect(0, 0, 7, textHeight_); }
    std::vector<int32_t> pens, rows;
    std::vector<std::string> texts;

private:
    int32_t textHeight_;
};

TEST(TempoScaleTest, TheStepIsTheFirstWhoseTickDistanceClearsTheLabel)
{
    // A 12-pixel label needs more than 17 pixels between ticks.
    struct Case {
        int32_t height;
        int32_t step;
    } cases[] = {
        {300, 30},  {3000, 2},  {0, 30},
        // 10 p against 17: at the limit and one either side.
        {509, 30},  {510, 30},  {511, 10},
        // 5 p.
        {1019, 10}, {1020, 10}, {1021, 5},
        // 2 p.
        {2549, 5},  {2550, 5},  {2551, 2},
        // p.
        {5099, 2},  {5100, 2},  {5101, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PTempoScale::stepFor(c.height, 12), c.step) << c.height;
}

TEST(TempoScaleTest, AStepOf30DrawsTenMajorLinesWithLabelsThatFit)
{
    PTempoScale scale(URect(0, 0, 25, 300));
    RulerDevice device(12);
    scale.drawScale(device, URect(0, 0, 25, 300));
    EXPECT_EQ(device.rows, (std::vector<int32_t>{0, 30, 60, 90, 120, 150, 180, 210, 240, 270}));
    EXPECT_EQ(device.pens, std::vector<int32_t>(10, PTempoScale::kMajorLineColor));
    // Each label twice: the shadow 1 right and 3 down, then the text 1 left and 1 up of it.
    ASSERT_EQ(device.texts.size(), 20u);
    EXPECT_EQ(device.texts[0], "300@" + describe(URect(3, 3, 26, 15)));
    EXPECT_EQ(device.texts[1], "300@" + describe(URect(2, 2, 25, 14)));
    EXPECT_EQ(device.texts[19], "30@" + describe(URect(2, 272, 25, 284)));
}

TEST(TempoScaleTest, AStepOf5AlternatesMajorAndMinorLines)
{
    // p = 5 with a 15-pixel label (t = 20): 2 p = 10, 5 p = 25 > 20: step 5.
    PTempoScale scale(URect(0, 0, 25, 1500));
    RulerDevice device(15);
    scale.drawScale(device, URect(0, 0, 25, 1500));
    ASSERT_EQ(device.rows.size(), 60u);
    EXPECT_EQ(device.rows[1], 25);
    for (size_t i = 0; i < device.pens.size(); ++i)
        EXPECT_EQ(device.pens[i], i % 2 == 0 ? PTempoScale::kMajorLineColor : PTempoScale::kMinorLineColor) << i;
}

TEST(TempoScaleTest, LabelsNeedTheirHeightBetweenTicksAndLinesTheUpdateArea)
{
    // 300 pixels at step 30: 30 pixels between ticks. A 30-pixel label fits, a 31-pixel
    // label does not (its step stays 30).
    struct Case {
        int32_t labelHeight;
        size_t texts;
    } cases[] = {{29, 20}, {30, 20}, {31, 0}};
    for (const Case& c : cases) {
        PTempoScale scale(URect(0, 0, 25, 300));
        RulerDevice device(c.labelHeight);
        scale.drawScale(device, URect(0, 0, 25, 300));
        EXPECT_EQ(device.texts.size(), c.texts) << c.labelHeight;
    }
    // Only the rows inside the area (both edges included) get lines, and only labels that
    // reach into it (270's, 33 .. 45) are drawn.
    PTempoScale scale(URect(0, 0, 25, 300));
    RulerDevice device(12);
    scale.drawScale(device, URect(0, 30, 25, 60));
    EXPECT_EQ(device.rows, (std::vector<int32_t>{30, 60}));
    ASSERT_EQ(device.texts.size(), 2u);
    EXPECT_EQ(device.texts[0], "270@" + describe(URect(3, 33, 26, 45)));
}

TEST(TempoScaleTest, TheViewHoldsTheScaleBelowItsInsetsInsideATwoPixelBorder)
{
    PTempoScaleView view(URect(0, 0, 25, 300), 20, 0);
    EXPECT_EQ(view.getBounds(), URect(2, 2, 23, 298));
    lumetra::UScrollView* scroll = view.getScrollView();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getFrame(), URect(0, 20, 25, 300));
    PTempoScale* scale = view.getTempoScale();
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getFrame().getHeight(), 280);
    EXPECT_EQ(scale->getFrame().getWidth(), 25);

    PTempoScaleView bare;
    EXPECT_EQ(bare.getScrollView(), nullptr);
    EXPECT_EQ(bare.getTempoScale(), nullptr);
}

TEST(TempoScaleTest, ClonesCopyTheViewPartAloneWithTextsOfTheirOwn)
{
    PTempoScaleView view(URect(0, 0, 25, 300), 20, 0);
    view.setName("Tempo Ruler \xc3\xa9");
    view.setToolTip("BPM");
    auto* scaleCopy = dynamic_cast<PTempoScale*>(view.getTempoScale()->clone());
    ASSERT_NE(scaleCopy, nullptr);
    EXPECT_EQ(scaleCopy->getRetainCount(), 1);
    EXPECT_EQ(scaleCopy->getFrame(), view.getTempoScale()->getFrame());
    EXPECT_EQ(scaleCopy->getParent(), nullptr);
    scaleCopy->release();

    auto* copy = dynamic_cast<PTempoScaleView*>(view.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PTempoScaleView");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getFrame(), view.getFrame());
    EXPECT_EQ(copy->getBounds(), view.getBounds());
    EXPECT_STREQ(copy->getName().text(), "Tempo Ruler \xc3\xa9");
    EXPECT_NE(copy->getName().text(), view.getName().text());
    EXPECT_STREQ(copy->getToolTip().text(), "BPM");
    // The source keeps its scroll view and scale; the copy holds none.
    EXPECT_EQ(copy->getScrollView(), nullptr);
    EXPECT_NE(view.getScrollView(), nullptr);
    copy->release();

    struct Wider : PTempoScale {};
    Wider wider;
    EXPECT_EQ(wider.clone(), nullptr);
}

}} // namespace
} // namespace lumetra::testing
