// The bar range control: its range lengths, the drawing of the bar, its ticks and its
// colours in a window and in a list cell's rectangle, the click and the drag with and
// without a second value, the range menu and the defaults of a control made by name.

#include "editors/eventframework/PBarRange.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

uint32_t rgb(int named) { return UColor(named).getRGB(); }

TEST(BarRangeTicks, FollowTheRangeIndexAndTheSignature)
{
    struct Case { int32_t index, numerator, denominator, ticks; };
    // Indices 0 to 3 give fixed lengths here from a quarter bar to four bars, while index 4 takes
    // its length from the signature at 1920 ticks to a whole note: 6/8 gives 6 * 1920 / 8 = 1440
    // and 7/16 gives 7 * 120 = 840. A zero denominator, a negative numerator and an index outside
    // 0 to 4 must all answer 0.
    const Case cases[] = {
        {0, 4, 4, 480},  {1, 4, 4, 1920},   {2, 4, 4, 3840},      {3, 4, 4, 7680},
        {4, 6, 8, 1440}, {4, 7, 16, 840},   {4, 1, 3, 640},       {4, 4, 0, 0},  // no denominator
        {4, -3, 4, 0},   {4, INT_MAX, 1, INT_MAX},                                 // saturated
        {5, 4, 4, 0},    {-1, 4, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PBarRange::rangeTicks(c.index, c.numerator, c.denominator), c.ticks)
            << c.index << " " << c.numerator << "/" << c.denominator;
}

// The graphic in a list cell's rectangle, probed pixel by pixel.
class BarRangeCells : public TestFontEnvironment {};

// Columns of the row whose colour is the given one.
std::vector<int> columnsOf(Canvas& canvas, int y, uint32_t color, int from, int to)
{
    std::vector<int> out;
    // The end column is exclusive. Callers pass limits just inside the frame, such as 1 and 95 for
    // a graphic 96 wide, because the frame's own columns have the same colour as some of the
    // lines.
    for (int x = from; x < to; ++x)
        if (canvas.at(x, y) == color)
            out.push_back(x);
    return out;
}

TEST_F(BarRangeCells, ABarOfOneQuarterWithFifteenLinesEveryFourthBlack)
{
    Canvas canvas(120, 20);
    UIntValue value(0, 100);
    const URect q(10, 2, 106, 18); // 96 wide
    value.setValue(0);
    // This first draw is there for its side effect: it raises the value's maximum from 100 to the
    // 1920 ticks of a 4/4 bar, so that the 480 set next lies within the limits.
    PBarRange::drawBarRange(q, *canvas.device, &value, nullptr, 4, 4);
    EXPECT_EQ(value.getMax(), 1920);
    value.setValue(480);
    PBarRange::drawBarRange(q, *canvas.device, &value, nullptr, 4, 4);
    // Blue from the left edge to a quarter of the width, then Gray 20; frame in black.
    EXPECT_EQ(canvas.at(11, 10), rgb(UColor::kBlue));
    // The bar ends at 480 * 96 / 1920 = 24 pixels from the left edge. A black line stands on that
    // very column, so the probes take the columns on either side of it, 23 and 25.
    EXPECT_EQ(canvas.at(10 + 23, 10), rgb(UColor::kBlue));
    EXPECT_EQ(canvas.at(10 + 25, 10), rgb(UColor::kGray20));
    EXPECT_EQ(canvas.at(10, 10), rgb(UColor::kBlack));
    EXPECT_EQ(canvas.at(60, 2), rgb(UColor::kBlack));
    // 16 divisions of 6 pixels: 15 lines, black at 4, 8 and 12.
    std::vector<int> lines, black;
    // The 96 pixels hold 16 divisions, so the lines fall on columns 16, 22 and so on up to 100, of
    // which 34, 58 and 82 are the black ones.
    for (int i = 1; i < 16; ++i)
        lines.push_back(10 + 6 * i);
    for (int i : {4, 8, 12})
        black.push_back(10 + 6 * i);
    std::vector<int> grey;
    for (int x : lines)
        if (x != black[0] && x != black[1] && x != black[2])
            grey.push_back(x);
    // Comparing whole column lists also catches a line too many or one shifted by a pixel, which
    // single probes would miss. The scan from 11 to 104 leaves out the frame at columns 10 and
    // 105.
    EXPECT_EQ(columnsOf(canvas, 12, rgb(UColor::kBlack), 11, 105), black);
    EXPECT_EQ(columnsOf(canvas, 12, rgb(UColor::kGray70), 11, 105), grey);
    // The lines leave the frame's top and bottom rows alone: from top + 1 to bottom - 1.
    EXPECT_EQ(canvas.at(10 + 6, 2), rgb(UColor::kBlack));
    EXPECT_EQ(canvas.at(10 + 6, 3), rgb(UColor::kGray70));
}

TEST_F(BarRangeCells, SixEighthsAreHalvedToTwentyFourWithEveryFourthBlack)
{
    Canvas canvas(100, 12);
    UIntValue value(0, 1440);
    value.setValue(0);
    PBarRange::drawBarRange(URect(0, 0, 96, 12), *canvas.device, &value, nullptr, 6, 8);
    EXPECT_EQ(value.getMax(), 1440);
    std::vector<int> black, grey;
    // The conditional picks one of the two vectors itself, so each column lands in exactly one
    // list. With 24 divisions of 4 pixels the black lines are at 16, 32, 48, 64 and 80, and the
    // other 18 are grey.
    for (int i = 1; i < 24; ++i)
        (i % 4 == 0 ? black : grey).push_back(4 * i);
    EXPECT_EQ(columnsOf(canvas, 6, rgb(UColor::kBlack), 1, 95), black);
    EXPECT_EQ(columnsOf(canvas, 6, rgb(UColor::kGray70), 1, 95), grey);
}

TEST_F(BarRangeCells, ARangeRunsFromItsStartAndADisabledOneIsGrey)
{
    Canvas canvas(100, 12);
    UIntValue value(0, 1920), start(0, 1920);
    value.setValue(960);
    start.setValue(240);
    const URect q(0, 0, 96, 12);
    PBarRange::drawBarRange(q, *canvas.device, &value, &start, 1, 1); // one division: no lines
    // Start 240 falls on column 240 * 96 / 1920 = 12 and value 960 on column 48. The start column
    // belongs to the bar and the end column does not, so blue covers 12 to 47 and both edges are
    // probed.
    EXPECT_EQ(canvas.at(5, 6), rgb(UColor::kGray20));
    EXPECT_EQ(canvas.at(12, 6), rgb(UColor::kBlue));
    EXPECT_EQ(canvas.at(47, 6), rgb(UColor::kBlue));
    EXPECT_EQ(canvas.at(48, 6), rgb(UColor::kGray20));
    EXPECT_EQ(canvas.at(90, 6), rgb(UColor::kGray20));

    value.setEnabled(false);
    PBarRange::drawBarRange(q, *canvas.device, &value, &start, 4, 4);
    // Column 33 lies inside the bar and is no multiple of 6, so no line covers it. In the disabled
    // state the frame and all 15 lines share one grey, which is why no black may be left anywhere
    // in the row.
    EXPECT_EQ(canvas.at(33, 6), rgb(UColor::kGray50));
    EXPECT_EQ(canvas.at(0, 6), rgb(UColor::kGray70));
    EXPECT_TRUE(columnsOf(canvas, 6, rgb(UColor::kBlack), 0, 100).empty());
    EXPECT_EQ(columnsOf(canvas, 6, rgb(UColor::kGray70), 1, 95).size(), 15u);
}

TEST_F(BarRangeCells, ASignatureWithoutBeatsDrawsNoLinesAndNoBar)
{
    // The first three signatures have a range of 0 ticks: one has no denominator, the others have
    // a numerator of 0 or below. Only 200/1 is a real range, of 200 * 1920 = 384000 ticks, and
    // takes the first branch below.
    for (auto [numerator, denominator] : {std::pair{4, 0}, std::pair{0, 4}, std::pair{-4, 4}, std::pair{200, 1}}) {
        Canvas canvas(100, 12);
        UIntValue value(0, 1920);
        value.setValue(960);
        PBarRange::drawBarRange(URect(0, 0, 96, 12), *canvas.device, &value, nullptr, numerator, denominator);
        const auto blackLines = columnsOf(canvas, 6, rgb(UColor::kBlack), 1, 95);
        if (denominator > 0 && numerator > 0) {
            // 200 divisions halve to 12 while the strong step goes to 0: none is black.
            EXPECT_TRUE(blackLines.empty());
            // Twelve divisions over 96 pixels are 8 pixels apart, which leaves 11 lines between
            // the frame's sides.
            EXPECT_EQ(columnsOf(canvas, 6, rgb(UColor::kGray70), 1, 95).size(), 11u);
        } else {
            EXPECT_EQ(value.getMax(), 0) << numerator << "/" << denominator;
            EXPECT_TRUE(blackLines.empty());
            EXPECT_TRUE(columnsOf(canvas, 6, rgb(UColor::kGray70), 1, 95).empty());
        }
    }
}

class BarRanges : public GestureTest {};

TEST_F(BarRanges, InitialisationSetsColoursLimitsBoundsAndTheMenu)
{
    UIntValue value(0, 100), start(0, 100);
    value.setValue(50);
    auto* bar = place(new PBarRange(URect(10, 10, 210, 30), PBarRange::kFramed | PBarRange::kRangeMenu, &value,
                                    PBarRange::kTwoBars, &start));
    EXPECT_EQ(bar->getBarColor().getRGB(), rgb(UColor::kBlue));
    EXPECT_EQ(bar->getBarBackgroundColor().getRGB(), rgb(UColor::kGray20));
    EXPECT_EQ(value.getMin(), 0);
    EXPECT_EQ(value.getMax(), 3840);
    EXPECT_EQ(start.getMax(), 3840);
    // The framed option insets the 200 by 20 control by 2 pixels on every side. The menu then ends
    // another 2 pixels inside that, at 198 - 2 = 196, and grows to the left by its own width.
    EXPECT_EQ(bar->getBounds(), URect(2, 2, 198, 18));
    ASSERT_NE(bar->getMenu(), nullptr);
    EXPECT_GE(bar->getMenuWidth(), PBarRange::kMinMenuWidth);
    EXPECT_EQ(bar->getMenu()->getFrame().right, 196);
    EXPECT_EQ(bar->getMenu()->getFrame().left, 196 - bar->getMenuWidth());
    EXPECT_EQ(bar->getMenu()->getIntValue(), PBarRange::kTwoBars);
    EXPECT_EQ(bar->getMenu()->getValue()->getTag(), PBarRange::kMenuTag);

    // The menu's choice comes back as the range: both maxima follow.
    bar->getMenu()->getValue()->changeValue(PBarRange::kQuarterBar);
    EXPECT_EQ(bar->getRangeIndex(), PBarRange::kQuarterBar);
    EXPECT_EQ(value.getMax(), 480);
    EXPECT_EQ(start.getMax(), 480);

    // Without the options: no inset, no menu.
    auto* plain = place(new PBarRange(URect(10, 40, 110, 60), 0, nullptr, PBarRange::kBar, nullptr));
    EXPECT_EQ(plain->getBounds(), URect(0, 0, 100, 20));
    EXPECT_EQ(plain->getMenu(), nullptr);
    // No value was passed in, yet the control still answers the maximum of its range.
    EXPECT_EQ(plain->getMax(), 1920);
}

TEST_F(BarRanges, SetRangeWithTheCurrentIndexChangesNothing)
{
    UIntValue value(0, 100);
    auto* bar = place(new PBarRange(URect(10, 10, 110, 30), 0, &value, PBarRange::kCustom, nullptr));
    EXPECT_EQ(value.getMax(), 1920); // 4/4
    // The index is already kCustom, so the call is dropped together with its new signature, and
    // the 4/4 stays.
    bar->setRange(PBarRange::kCustom, 3, 4);
    EXPECT_EQ(bar->getNumerator(), 4);
    EXPECT_EQ(value.getMax(), 1920);
    // Going through kBar first makes the index differ, so the next call does take the 3/4: 3 *
    // 1920 / 4 = 1440 ticks.
    bar->setRange(PBarRange::kBar, 3, 4);
    bar->setRange(PBarRange::kCustom, 3, 4);
    EXPECT_EQ(bar->getNumerator(), 3);
    EXPECT_EQ(value.getMax(), 1440);
}

TEST_F(BarRanges, TheWindowShowsTheBarOverTheFirstQuarter)
{
    UIntValue value(0, 1920);
    auto* bar = place(new PBarRange(URect(10, 10, 106, 30), 0, &value, PBarRange::kBar, nullptr));
    run();
    value.setValue(480); // the change redraws the bar
    deliver();
    run();
    EXPECT_EQ(shownAt(bar, 13, 10), rgb(UColor::kBlue));
    EXPECT_EQ(shownAt(bar, 23, 10), rgb(UColor::kBlue));
    EXPECT_EQ(shownAt(bar, 25, 10), rgb(UColor::kGray20));
    EXPECT_EQ(shownAt(bar, 0, 10), rgb(UColor::kBlack));
    EXPECT_EQ(shownAt(bar, 24, 10), rgb(UColor::kBlack));  // line 4 of 16
    EXPECT_EQ(shownAt(bar, 6, 10), rgb(UColor::kGray70));  // line 1
}

TEST_F(BarRanges, AClickSetsBothValuesAndADragLeftMovesOnlyTheStart)
{
    UIntValue value(0, 1920), start(0, 1920);
    auto* bar = place(new PBarRange(URect(10, 10, 106, 30), 0, &value, PBarRange::kBar, &start));
    run();
    // The press at column 48 sets both values to 48 * 1920 / 96 = 960. Moving left to column 24
    // then takes only the start along, to 480.
    host.hold(50).press(global(bar, 48, 10)).moveTo(global(bar, 24, 10), 60).hold(60).release();
    take(bar, 48, 10);
    EXPECT_EQ(value.getValue(), 960);
    EXPECT_EQ(start.getValue(), 480);

    // This press first sets both values to 480, so the start reads 480 again afterwards. The drag
    // to the right moves the value alone, and column 300 is far beyond the control's 96 pixels.
    host.hold(50).press(global(bar, 24, 10)).moveTo(global(bar, 300, 10), 60).hold(60).release();
    take(bar, 24, 10);
    EXPECT_EQ(start.getValue(), 480);
    EXPECT_EQ(value.getValue(), 1920); // clamped to the bar's right end

    // Without a second value a drag to the left sets the value itself.
    UIntValue lone(0, 1920);
    auto* single = place(new PBarRange(URect(10, 40, 106, 60), 0, &lone, PBarRange::kBar, nullptr));
    // Column -40 lies left of the bar, so the result is held at the minimum and does not go
    // negative.
    host.hold(50).press(global(single, 48, 10)).moveTo(global(single, -40, 10), 60).hold(60).release();
    take(single, 48, 10);
    EXPECT_EQ(lone.getValue(), 0);
}

TEST_F(BarRanges, ADisabledControlIgnoresClicks)
{
    UIntValue value(0, 1920);
    auto* bar = place(new PBarRange(URect(10, 10, 106, 30), 0, &value, PBarRange::kBar, nullptr));
    value.setValue(240);
    value.setEnabled(false);
    // A disabled control still reports the click as handled; only the value stays as it was.
    EXPECT_TRUE(click(bar, 48, 10));
    EXPECT_EQ(value.getValue(), 240);
    bar->invalidateAll();
    run();
    EXPECT_EQ(shownAt(bar, 10, 10), rgb(UColor::kGray50));
    EXPECT_EQ(shownAt(bar, 0, 10), rgb(UColor::kGray70));
    EXPECT_EQ(shownAt(bar, 24, 10), rgb(UColor::kGray70));
}

TEST_F(BarRanges, TheMenuIsAsWideAsItsWidestTextPlusSixAndNoBarIgnoresClicks)
{
    UIntValue value(0, 100);
    auto* bar = place(new PBarRange(URect(10, 10, 210, 30), PBarRange::kRangeMenu, &value, PBarRange::kBar, nullptr));
    const UFont font = controlScheme(*bar).getFont(2);
    // The search starts from the minimum width, so short texts cannot make the expected menu
    // narrower than that. The four texts must match the menu's entries, or the expected width is
    // wrong.
    int32_t widest = PBarRange::kMinMenuWidth;
    for (const char* text : {"1/4 Bar", "Bar", "2 Bars", "4 Bars"})
        widest = std::max(widest, measureTextWidth(font, text) + 6);
    EXPECT_EQ(bar->getMenuWidth(), widest);
    // A control no wider than its menu has no bar: a click there changes nothing.
    UIntValue narrowValue(0, 100);
    // The frame is exactly as wide as the menu, which leaves 0 pixels for the bar.
    auto* narrow = place(new PBarRange(URect(10, 40, 10 + widest, 60), PBarRange::kRangeMenu, &narrowValue,
                                       PBarRange::kBar, nullptr));
    // Set after construction, when the maximum has gone from 100 to 1920, so 300 is a legal value.
    // A click at column 0 of a real bar would turn it into 0.
    narrowValue.setValue(300);
    EXPECT_TRUE(narrow->onMouseDown(UPoint(0, 5)));
    EXPECT_EQ(narrowValue.getValue(), 300);
}

TEST_F(BarRanges, OneMadeByNameHasDefinedDefaults)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PBarRange");
    ASSERT_NE(made, nullptr);
    auto* bar = static_cast<PBarRange*>(made);
    // These are the values before any frame, value or option is given. The menu width is 40
    // although there is no menu, and the bar colour is black, where the constructor with arguments
    // starts with blue.
    EXPECT_EQ(bar->getOptions(), 0);
    EXPECT_EQ(bar->getRangeIndex(), PBarRange::kBar);
    EXPECT_EQ(bar->getNumerator(), 4);
    EXPECT_EQ(bar->getDenominator(), 4);
    EXPECT_EQ(bar->getMenuWidth(), 40);
    EXPECT_EQ(bar->getSecondValue(), nullptr);
    EXPECT_EQ(bar->getBarColor().getRGB(), rgb(UColor::kBlack));
    made->release();
}

}} // namespace
} // namespace lumetra::testing
