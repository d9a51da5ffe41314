// The program's event look: the data area by event height and option, the body, shadow and
// name bar by state, transparent events, the white handles, the options' callback and one
// picture of every height, option and state.
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/PLumetraEventImageScheme.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "editors/timeview/PRangeSelection.h"
#include "framework/GPreference.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

#include <algorithm>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Gives the RGB a canvas pixel is compared with; in these tests 0 is the black of frames and
// shadows and 1 the white that also stands where nothing was drawn.
uint32_t named(int n) { return UColor::getNamedRGB(n); }
// Differs from both black and white, so one pixel tells whether the event's colour, a frame or the
// bare canvas is there.
constexpr uint32_t kOwnColour = 0x2080C0;

// Draws one event through the installed scheme and reads single pixels back. The two options are
// static flags of the scheme class, so they outlive a test unless TearDown clears them.
class LumetraEventImageSchemeTest : public EventViewTest {
protected:
    void SetUp() override
    {
        // The base comes first because the view and the event built below depend on it.
        EventViewTest::SetUp();
        MEventImageScheme::setScheme(new PLumetraEventImageScheme());
        image = new MEventImage(view);
        event = add("Lead", 1.0, 1.0);
        event->getAttributes().setInt64(MEventImage::kColorAttribute, kOwnColour);
        auto* node = new MListNode("Lead"); // the event's name
        event->setNode(node);
        // The test gives up its own reference once the event has the node, and must not use the
        // pointer after this.
        node->release();
    }
    void TearDown() override
    {
        // The image was built on the fixture's view, so it goes before the base tears that down.
        image->release();
        PLumetraEventImageScheme::setTransparent(false);
        PLumetraEventImageScheme::setShowsDataOnSmall(false);
        MEventImageScheme::setScheme(nullptr);
        PRangeSelection::resetColorsForTesting();
        EventViewTest::TearDown();
    }
    // Sets both properties from scratch, so a case does not depend on the state an earlier one
    // left: the selection is emptied first, and muted is written even when false.
    void state(bool selected, bool muted)
    {
        view->getSelection()->removeAll();
        if (selected)
            view->getSelection()->add(event);
        event->setMuted(muted);
    }
    void drawAt(const URect& rect)
    {
        // A fresh canvas for each drawing keeps pixels of an earlier case from satisfying a later
        // check.
        canvas = std::make_unique<Canvas>(200, 100);
        image->drawEvent(event, context, *canvas->device, rect, URect(0, 0, 200, 100), URect(0, 0, 200, 100));
    }
    MEventImageScheme& scheme() { return MEventImageScheme::getScheme(); }

    MEventImage* image = nullptr;
    TestEvent* event = nullptr;
    std::unique_ptr<Canvas> canvas;
};

TEST_F(LumetraEventImageSchemeTest, TheDataAreaNeedsElevenRowsAboveTheNameBarUnlessSmallEventsShowData)
{
    // Top is the first data row and bottom one past the last. At height 40 the 15-pixel bar leaves
    // 40 - 15 = 25 as bottom, so rows 1 .. 24 hold data; at 27 the bottom is 12 and eleven rows
    // remain; at 26 only ten would, which is too few.
    const struct {
        int32_t height;
        bool showData;
        bool has;
        int32_t top, bottom; // from the event's top
    } cases[] = {
        {40, false, true, 1, 25},  // a 15-pixel bar under rows 1 .. 24
        {28, false, true, 1, 13},
        {27, false, true, 1, 12},  // eleven rows: the least
        {26, false, false, 0, 0},  // ten rows: none, the bar takes the event
        {26, true, true, 1, 25},   // the data under the name, to one above the bottom
        {10, false, false, 0, 0},
        {10, true, true, 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << (c.showData ? " showing data" : ""));
        PLumetraEventImageScheme::setShowsDataOnSmall(c.showData);
        URect data;
        // The event lies away from the origin, so a result that ignored its left or top would not
        // match.
        const URect rect(10, 20, 60, 20 + c.height);
        EXPECT_EQ(scheme().getContentRect(rect, data), c.has);
        // The rectangle is compared only when an area is reported; what it holds after a false
        // answer is left open.
        if (c.has) {
            EXPECT_EQ(data, URect(10, 20 + c.top, 60, 20 + c.bottom));
        }
    }
}

TEST_F(LumetraEventImageSchemeTest, TheBodyShowsTheStateAndTheNameBarSitsAtTheBottom)
{
    // Muting changes the body and the bar's lines but not the bar's inside, while selecting
    // changes the bar's inside but not the body. Selected and muted together is not covered here.
    const struct {
        bool selected, muted;
        uint32_t body;
        uint32_t barInside; // two pixels inside the bar, right of the name
        uint32_t line;      // the bar's top line
    } cases[] = {
        {false, false, kOwnColour, kOwnColour, named(0)},
        {false, true, named(6), kOwnColour, named(6)},
        {true, false, kOwnColour, named(0), named(0)}, // a selected bar is black inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << c.muted);
        state(c.selected, c.muted);
        drawAt(URect(10, 10, 70, 50)); // 40 high: data rows 11 .. 34, bar rows 35 .. 49
        // The left frame column is checked for unselected events only; the selected look is told
        // by the black inside the bar.
        if (!c.selected) {
            EXPECT_EQ(canvas->at(10, 20), named(0)) << "the frame";
        }
        EXPECT_EQ(canvas->at(30, 20), c.body);
        // Row 36 lies just below the bar's top line and keeps the event's colour in all three
        // states, so a selected bar has a coloured rim around its black.
        EXPECT_EQ(canvas->at(55, 36), kOwnColour) << "one inside the bar";
        EXPECT_EQ(canvas->at(55, 45), c.barInside);
        EXPECT_EQ(canvas->at(30, 35), c.line) << "the bar's top line";
        EXPECT_EQ(canvas->at(71, 30), named(0)) << "the shadow right of the frame";
        EXPECT_EQ(canvas->at(30, 50), named(0)) << "the shadow below";
        // The rectangle's last column is 69 and the shadow still covers 71; white at 72 shows that
        // it reaches no further.
        EXPECT_EQ(canvas->at(72, 30), named(1));
    }
}

TEST_F(LumetraEventImageSchemeTest, TransparentEventsShowOnlyAFramedNameBar)
{
    PLumetraEventImageScheme::setTransparent(true);
    state(false, false);
    // The same rectangle as in the body test, so the probes compare directly: (30, 20) holds the
    // event's colour there and bare canvas here.
    drawAt(URect(10, 10, 70, 50));
    EXPECT_EQ(canvas->at(30, 20), named(1)) << "no body";
    EXPECT_EQ(canvas->at(10, 20), named(1)) << "no frame above the bar";
    EXPECT_EQ(canvas->at(71, 30), named(1)) << "no shadow";
    EXPECT_EQ(canvas->at(10, 40), named(0)) << "the bar is framed";
    EXPECT_EQ(canvas->at(12, 45), kOwnColour);
}

TEST_F(LumetraEventImageSchemeTest, HandlesAreWhiteFramedInGray80WhateverTheState)
{
    for (bool muted : {false, true}) {
        canvas = std::make_unique<Canvas>(40, 40);
        // The handle is drawn straight through the scheme, without event or image. Its right and
        // bottom bounds of 18 are themselves painted by the frame, so it reaches one pixel beyond
        // the usual exclusive bounds.
        scheme().drawHandle(*canvas->device, URect(10, 10, 18, 18), 1, muted);
        EXPECT_EQ(canvas->at(12, 12), named(1));
        EXPECT_EQ(canvas->at(18, 14), named(10)) << "the frame one past the right";
        EXPECT_EQ(canvas->at(14, 18), named(10)) << "and the bottom";
    }
}

TEST_F(LumetraEventImageSchemeTest, AnOptionChangesItsFlagOnlyWhenTheValueDiffersAndFillShowsIt)
{
    UIntValue value(0, 1);
    // The tag selects which flag optionChanged works on; the value carries the setting.
    value.setTag(PLumetraEventImageScheme::kTransparentTag);
    // The editor window is redrawn only by a real change.
    const struct {
        int32_t taken;
        // The flag starts false, so taking 0 changes nothing, 1 redraws, a second 1 does not, and
        // then 0 and 1 each redraw again.
        bool redrawn;
    } changes[] = {{0, false}, {1, true}, {1, false}, {0, true}, {1, true}};
    for (const auto& c : changes) {
        SCOPED_TRACE(::testing::Message() << "take " << c.taken);
        // Pending redraws are worked off first, and the assertion confirms it, so an invalid area
        // found later comes from optionChanged alone.
        run();
        ASSERT_TRUE(window->getInvalidArea().isEmpty());
        value.setValue(c.taken);
        PLumetraEventImageScheme::optionChanged(&value, GPreferenceValue::kTake);
        EXPECT_EQ(PLumetraEventImageScheme::isTransparent(), c.taken != 0);
        EXPECT_EQ(!window->getInvalidArea().isEmpty(), c.redrawn);
    }
    // Taking the transparent option five times must have left the other flag alone.
    EXPECT_FALSE(PLumetraEventImageScheme::showsDataOnSmall());
    value.setTag(PLumetraEventImageScheme::kShowDataTag);
    PLumetraEventImageScheme::optionChanged(&value, GPreferenceValue::kTake);
    EXPECT_TRUE(PLumetraEventImageScheme::showsDataOnSmall());
    // The value is set to 0 while the flag is true, so reading 1 afterwards proves that the fill
    // copies from the flag to the value and not the other way.
    value.setValue(0);
    PLumetraEventImageScheme::optionChanged(&value, GPreferenceValue::kFill);
    EXPECT_EQ(value.getValue(), 1) << "the fill shows the flag";
    value.setTag(999);
    // With 0 in the value, a call that disregarded the unknown tag would clear the flag, which the
    // check below would notice.
    value.setValue(0);
    PLumetraEventImageScheme::optionChanged(&value, GPreferenceValue::kTake);
    EXPECT_TRUE(PLumetraEventImageScheme::showsDataOnSmall()) << "another tag is not an option";
}

TEST_F(LumetraEventImageSchemeTest, EveryHeightOptionAndStateAsTheGoldenShowsIt)
{
    // Columns: plain, transparent, small events with data; in each, normal, selected, muted.
    // Rows: 40, 26 and 10 pixels high.
    constexpr int32_t kCell = 72, kRow = 48;
    auto sheet = std::make_unique<Canvas>(9 * kCell, 3 * kRow);
    const int32_t heights[] = {40, 26, 10};
    for (int32_t option = 0; option < 3; ++option)
        for (int32_t s = 0; s < 3; ++s)
            for (int32_t h = 0; h < 3; ++h) {
                // Both flags are written for every cell, so the transparent columns do not leak
                // into those that show data.
                PLumetraEventImageScheme::setTransparent(option == 1);
                PLumetraEventImageScheme::setShowsDataOnSmall(option == 2);
                state(s == 1, s == 2);
                // Each event sits 4 pixels inside its cell. Option 2, state 1 and height index 2
                // give left = 7 * 72 + 4 = 508 and top = 2 * 48 + 4 = 100; the 60 by 40 maximum
                // leaves room for the shadow.
                const int32_t left = (option * 3 + s) * kCell + 4, top = h * kRow + 4;
                image->drawEvent(event, context, *sheet->device, URect(left, top, left + 60, top + heights[h]),
                                 URect(0, 0, 9 * kCell, 3 * kRow), URect(0, 0, 9 * kCell, 3 * kRow));
            }
    expectGolden(sheet->pixels(), LUMETRA_EVENTFRAMEWORK_TEST_DATA, "lumetra-event-scheme");
}

TEST_F(LumetraEventImageSchemeTest, ANameIsWhiteOnABarDarkerThanLightness110AndBlackFromThere)
{
    // Greys around the bound; the lightness each has is read back, so that the table holds
    // the bound itself, one below and one above.
    std::vector<int32_t> seen;
    // These are the greys 106 to 114. None is pure black or white, so the bar's own fill adds to
    // neither count below.
    for (uint32_t grey = 0x6A; grey <= 0x72; ++grey) {
        const uint32_t rgb = grey << 16 | grey << 8 | grey;
        int32_t h = 0, l = 0, sat = 0;
        UColor(rgb).getHLS(h, l, sat);
        seen.push_back(l);
        SCOPED_TRACE(::testing::Message() << "lightness " << l);
        event->getAttributes().setInt64(MEventImage::kColorAttribute, rgb);
        state(false, false);
        drawAt(URect(10, 10, 110, 50)); // the bar: rows 35 .. 49
        int32_t white = 0, black = 0;
        // The scan stays inside the bar, clear of its black top line and frame, which would
        // otherwise be counted as black text.
        for (int32_t y = 38; y < 47; ++y)
            for (int32_t x = 13; x < 100; ++x) {
                white += canvas->at(x, y) == named(1);
                black += canvas->at(x, y) == named(0);
            }
        const bool light = l < PLumetraEventImageScheme::kLightTextBelow;
        // One pure pixel of the expected colour is enough, and the opposite colour must be absent
        // altogether; blended edge pixels count for neither.
        EXPECT_EQ(white > 0, light);
        EXPECT_EQ(black > 0, !light);
    }
    // Without these three lightness values the loop could pass while missing the switch-over
    // itself.
    for (int32_t bound : {109, 110, 111})
        EXPECT_NE(std::find(seen.begin(), seen.end(), bound), seen.end()) << bound;
}

// A view whose range selection covers a fixed band.
class RangeLaneView : public LaneView {
public:
    using LaneView::LaneView;
    // Fills the rectangle even when the band is hidden; the returned flag tells the caller whether
    // it counts.
    bool getRangeSelectionRect(URect& rect) override
    {
        rect = range;
        return shown;
    }
    URect range;
    bool shown = true;
};

TEST_F(LumetraEventImageSchemeTest, ARangeSelectionTintsTheNameBarAsItTintsTheBodyAndOnlyInsideIt)
{
    auto* ranged = new RangeLaneView(URect(0, 0, 200, 100), nullptr, nullptr);
    ranged->range = URect(84, 0, 100, 100); // right of the name
    auto* rangedImage = new MEventImage(ranged);
    const uint32_t tint = PRangeSelection::getRangeObjectColor().getRGB();
    // If the tint equalled the event's colour, the tinted and untinted cases could not be told
    // apart.
    ASSERT_NE(tint, kOwnColour);
    const struct {
        bool shown, selected;
        uint32_t bodyIn, barIn; // at x 90 in the body and in the bar
    } cases[] = {
        {true, false, tint, tint},
        {true, true, tint, tint}, // over the selected bar's black too
        {false, false, kOwnColour, kOwnColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.shown ? "shown" : "hidden") << (c.selected ? " selected" : ""));
        ranged->shown = c.shown;
        // The selection used here belongs to the ranged view, so the fixture's state() helper,
        // which works on its own view, does not serve.
        ranged->getSelection()->removeAll();
        if (c.selected)
            ranged->getSelection()->add(event);
        ranged->setViewerFlag(PTimeView::kSelectionShown, true);
        canvas = std::make_unique<Canvas>(200, 100);
        // 40 high: data rows 11 .. 34, bar rows 35 .. 49.
        rangedImage->drawEvent(event, context, *canvas->device, URect(10, 10, 110, 50), URect(0, 0, 200, 100),
                               URect(0, 0, 200, 100));
        EXPECT_EQ(canvas->at(90, 20), c.bodyIn);
        EXPECT_EQ(canvas->at(90, 45), c.barIn);
        // The band runs from 84 up to but not including 100, so 83 and 100 must stay untinted
        // while 84 and 99 below are its outermost columns.
        for (int32_t x : {83, 100}) // one outside either edge of the band
            EXPECT_NE(canvas->at(x, 45), tint) << x;
        EXPECT_EQ(canvas->at(84, 45), c.barIn) << "the band's first column";
        EXPECT_EQ(canvas->at(99, 45), c.barIn) << "and its last";
    }
    // The image goes before the view it was built on.
    rangedImage->release();
    ranged->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
