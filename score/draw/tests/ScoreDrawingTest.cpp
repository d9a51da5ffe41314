// The score's picture on a device: the staves of an imported project drawn line by line at two
// zooms, nothing for a rectangle beside the view, lines broken where the bars ask, no lines
// for a further voice, and elements left out, dimmed or drawn as their state says.
#include "score/draw/ScoreDrawing.h"
#include "score/draw/tests/ScoreDrawFixture.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/draw/ScoreGeometry.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Voice.h"
#include "score/model/tests/ImportedProject.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST_F(ScoreDrawing, EachStaffDrawsItsFiveLinesAndTheCurrentOneItsMarker)
{
    ASSERT_EQ(score->firstStaff->numLines, 5);
    ASSERT_EQ(score->firstStaff->lineDist(), 24) << "a line space of 3 units of 4";
    struct Case {
        int16_t num, den;
        int32_t left, right;
        std::vector<int32_t> lines; // the five lines of the first staff
        int32_t nextStaff;           // how far the next staff's lines lie below
        const char* marker;
    } cases[] = {
        {1, 4, 10, 509, {50, 56, 62, 68, 74}, 75, "invertRect 11,48,15,77"},
        // 48 × 5/96 + 0.4999999 is 3 in single precision.
        {5, 96, 2, 106, {10, 11, 13, 14, 15}, 16, "invertRect 2,10,4,16"},
    };
    for (const Case& c : cases) {
        zoom(c.num, c.den);
        device->calls.clear();
        drawRect(*score, device, URect(0, 0, 800, 600));
        std::vector<std::string> expected;
        for (int32_t staff = 0; staff < 3; ++staff)
            for (int32_t y : c.lines) {
                expected.push_back("moveTo " + std::to_string(c.left) + "," + std::to_string(y + staff * c.nextStaff));
                expected.push_back("lineTo " + std::to_string(c.right) + "," + std::to_string(y + staff * c.nextStaff));
            }
        expected.push_back(c.marker);
        EXPECT_EQ(drawn(*device), expected) << c.num << "/" << c.den;
    }
}

// The imported project's system on a page at 1/4: three staves with the marker at the first,
// each opened by its clef on the line the clef names, and heads on lines and in spaces.
TEST_F(ScoreDrawing, TheSystemOnAPage)
{
    zoom(1, 4);
    auto* bitmap = new UBitmap(UPoint(540, 250));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* page = new UOffscreen(bitmap);
    drawRect(*score, page, URect(0, 0, 540, 250));
    {
        ScoreGraphics ctx(score, page);
        const ScoreZoom quarter{1, 4};
        ScoreTransformSaver saver(&quarter);
        // Treble, bass and alto clef; their origins 6, 6 and 4 steps of 12 below the top line.
        const int16_t clefs[3][2] = {{187, 72}, {188, 72}, {189, 48}};
        int row = 0;
        for (Voice* s = score->firstStaff; s; s = s->nextStaff, ++row) {
            const int32_t x = int32_t(s->x), y = int32_t(s->y);
            drawSymbol(ctx, clefs[row][0], x + 16, y + clefs[row][1]);
            const int16_t heads[] = {ScoreSymbols::kBlackHead, ScoreSymbols::kHalfHead, ScoreSymbols::kWholeHead, ScoreSymbols::kBlackHead};
            for (int i = 0; i < 4; ++i)
                drawSymbol(ctx, heads[i], x + 200 + 120 * i, y + 12 * (i + row));
            drawSymbol(ctx, 4, x + 660, y + 36);
            drawSymbol(ctx, ScoreSymbols::kBlackHead, x + 700, y + 36);
            drawSymbol(ctx, 13, x + 860, y + 48);
            drawSymbol(ctx, 14, x + 980, y + 36);
        }
    }
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-staff-system");
    page->release();
    bitmap->release();
}

TEST_F(ScoreDrawing, OnlyARectangleMeetingTheViewDrawsAnything)
{
    zoom(1, 4);
    struct Case {
        URect rect;
        bool draws;
    } cases[] = {
        {URect(800, 0, 900, 100), true}, // touching the view's right edge
        {URect(801, 0, 900, 100), false},
        {URect(0, 600, 100, 700), true},
        {URect(0, 601, 100, 700), false},
        {URect(-100, -100, -1, -1), false},
    };
    for (const Case& c : cases) {
        device->calls.clear();
        drawRect(*score, device, c.rect);
        EXPECT_EQ(!drawn(*device).empty(), c.draws) << c.rect.left << "," << c.rect.top;
    }
    device->calls.clear();
    drawRect(*score, device, URect(0, 0, 800, 600), ScoreDrawOptions{false});
    EXPECT_EQ(drawn(*device).size(), 30u) << "the lines without the marker";
}

// In page mode only what lies on the page draws, and the page's frame only on screen: the A4
// page of no printer is 11424 units wide, 714 pixels at 1/16.
TEST_F(ScoreDrawing, InPageModeOnlyThePageDrawsAndItsFrameOnlyOnScreen)
{
    frame.viewFlags |= ScoreFrameState::kPageMode;
    ASSERT_TRUE(setUnit(16));
    zoom(1, 16);
    updatePageGeometry(*score);
    struct Case {
        URect rect;
        bool draws;
    } cases[] = {
        {URect(713, 0, 800, 100), true},
        {URect(714, 0, 800, 100), false},
        {URect(715, 0, 800, 100), false},
    };
    for (const Case& c : cases) {
        device->calls.clear();
        drawRect(*score, device, c.rect);
        EXPECT_EQ(!drawn(*device).empty(), c.draws) << c.rect.left;
    }
    device->calls.clear();
    drawRect(*score, device, URect(0, 0, 800, 600));
    const size_t onScreen = drawn(*device).size();
    frame.viewFlags |= ScoreFrameState::kPrinting;
    device->calls.clear();
    drawRect(*score, device, URect(0, 0, 800, 600));
    // The frame is four lines of one pixel.
    EXPECT_EQ(drawn(*device).size() + 8, onScreen);
    frame.viewFlags &= ~(ScoreFrameState::kPageMode | ScoreFrameState::kPrinting);
    setUnit(4);
}

// A bar of the staff's list at `x`, 96 units wide, with the flags that break the lines.
Probe* bar(float x, uint32_t barFlags)
{
    auto* probe = new Probe(kElMeasure);
    probe->x = x;
    probe->flags |= barFlags;
    probe->bounds = ScRect{int32_t(x), 0, int32_t(x) + 96, 96};
    return probe;
}

TEST_F(ScoreDrawing, InterruptedLinesBreakAtTheBarsThatSaySo)
{
    zoom(1, 1);
    Voice* staff = score->firstStaff;
    staff->flags |= Voice::kInterruptedLines;
    Probe* ends = bar(1000, 0x0400);
    Probe* starts = bar(1500, 0x0200);
    Probe* plain = bar(1200, 0x0400 | 0x0200);
    ends->insertAfter(staff->firstElement());
    plain->insertAfter(ends);
    starts->insertAfter(plain);
    lumetra::testing::RecordingDevice lines;
    {
        ScoreGraphics ctx(score, &lines);
        ScoreTransformSaver saver(&ScoreTransform::kIdentityZoom);
        drawStaffLines(ctx, *staff);
    }
    // From 0 to the first bar's centre, then from the last bar's centre (a bar with both
    // flags starts the next run) to the end; x is offset by the staff's 40.
    const std::vector<std::string> first{"moveTo 40,200", "lineTo 1088,200", "moveTo 1588,200", "lineTo 2036,200"};
    std::vector<std::string> got = drawn(lines);
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4), first);
    for (Probe* b : {ends, plain, starts}) {
        b->unlink();
        delete b;
    }
}

TEST_F(ScoreDrawing, AFurtherVoiceOrAStaffWithoutLinesDrawsNoLines)
{
    zoom(1, 1);
    Voice* staff = score->firstStaff;
    struct Case {
        uint8_t voiceFlags;
        int16_t numLines;
        size_t calls;
    } cases[] = {{Voice::kFurtherVoice, 5, 0}, {0, 0, 0}, {0, 1, 2}, {0, 5, 10}};
    for (const Case& c : cases) {
        staff->voiceFlags = c.voiceFlags;
        staff->numLines = c.numLines;
        lumetra::testing::RecordingDevice lines;
        {
            ScoreGraphics ctx(score, &lines);
            ScoreTransformSaver saver(&ScoreTransform::kIdentityZoom);
            drawStaffLines(ctx, *staff);
        }
        EXPECT_EQ(drawn(lines).size(), c.calls) << int(c.voiceFlags) << " " << c.numLines;
    }
}

// An element that notes the colour it is drawn in.
class ColourProbe : public Probe {
public:
    ColourProbe() : Probe(kElClist) { bounds = ScRect{0, 0, 100, 100}; }
    bool isVisible() const override { return visible; }
    void draw(const ScRect&) override { colours.push_back(ScoreTransform::state().currentColor.getRGB()); }
    bool visible = true;
    std::vector<uint32_t> colours;
};

TEST_F(ScoreDrawing, ElementsAreLeftOutDimmedOrDrawnAsTheirStateSays)
{
    ScoreTransform::state().currentColor = UColor(UColor::kBlack);
    const uint32_t black = UColor(UColor::kBlack).getRGB(), dimmed = UColor(UColor::kGray50).getRGB();
    struct Case {
        bool visible, hidden, selected;
        int16_t dragState;
        std::vector<uint32_t> colours;
    } cases[] = {
        {true, false, false, 0, {black}},
        {false, false, false, 0, {dimmed}},
        {true, true, false, 0, {}},
        {true, false, true, 0, {black}},
        {true, false, true, 1, {}},
        {true, false, false, 1, {black}},
    };
    ScoreGraphics ctx(score, device);
    for (const Case& c : cases) {
        ColourProbe probe;
        probe.visible = c.visible;
        if (c.hidden)
            probe.flags |= El::kHidden;
        if (c.selected)
            probe.flags |= El::kSelected;
        ScoreTransform::state().dragState = c.dragState;
        drawElement(ctx, &probe);
        EXPECT_EQ(probe.colours, c.colours) << c.visible << c.hidden << c.selected << c.dragState;
        EXPECT_EQ(ScoreTransform::state().currentColor.getRGB(), black) << "the colour comes back";
    }
    ScoreTransform::state().dragState = 0;
}

}} // namespace
} // namespace lumetra::test
