// Event images on a white bitmap: the body's frame, bevel and fill at the narrow widths
// where each step gives up, the frame and fill colours by state, the handles by size and
// visibility, overlap shading, marks and names, and the colour precedence of the attributes.

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "ui/draw/UColorSet.h"
#include "ui/skin/UIDescription.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Turns a colour number into the packed RGB value that canvas pixels are compared with.
uint32_t named(int n) { return UColor::getNamedRGB(n); }

// A test event that reports itself as a part, which gets its name drawn on an opaque label.
// clone() is overridden so that a copy is still a part.
class NamedPart : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new NamedPart(*this); }
    bool isPartEvent() const override { return true; }
};

// Holds an image bound to the view and one event with a colour of its own, 0x2080C0, by which the
// tests recognise the fill. drawAt() renders into canvas, and the tests then read single pixels
// back.
class EventImageTest : public EventViewTest {
protected:
    void SetUp() override
    {
        EventViewTest::SetUp();
        image = new MEventImage(view);
        event = add("e", 1.0, 1.0);
        event->getAttributes().setInt64(MEventImage::kColorAttribute, 0x2080C0);
    }
    void TearDown() override
    {
        image->release();
        // The names switch is static and some tests leave it off, so it is turned on again here
        // for the tests that follow.
        MEventImageScheme::setShowsNames(true);
        EventViewTest::TearDown();
    }
    // Draws the event into a fresh canvas with everything visible.
    void drawAt(const URect& rect, MEvent* which = nullptr, URect visible = URect(0, 0, 200, 100))
    {
        // A new canvas for each call keeps pixels of an earlier drawing out of the next check.
        canvas = std::make_unique<Canvas>(200, 100);
        image->drawEvent(which ? which : event, context, *canvas->device, rect, URect(0, 0, 200, 100), visible);
    }
    void select(MEvent* which) { view->getSelection()->add(which); }

    MEventImage* image = nullptr;
    TestEvent* event = nullptr;
    std::unique_ptr<Canvas> canvas;
};

// At width 4 the frame takes columns 10 and 13 and the bevel 11 and 12, which leaves nothing to
// fill. At width 5 the bevel takes 11 and 13, and the single column 12 between them stays white.
// At width 6 the bevel takes 11 and 14, and columns 12 and 13 are filled.
TEST_F(EventImageTest, EachInsetGivesUpBelowTwoPixels)
{
    // Frame at columns 10 .. w + 9, the bevel one pixel inside once 2 pixels remain there, the
    // fill two pixels inside once 2 remain there.
    const uint32_t white = named(1), fill = 0x2080C0;
    const struct {
        int32_t width;
        uint32_t at11, at12;
    } cases[] = {
        {-3, white, white}, // drawn one pixel wide: its frame only
        {0, white, white},
        {1, white, white},
        {3, white, named(0)},    // 1 px inside the frame: no bevel
        {4, named(3), named(9)}, // the bevel's two edges, too narrow to fill
        {5, named(3), white},
        {6, named(3), fill},     // 2 px left for the fill
        {17, named(3), fill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Row 20 is halfway down the body, away from the horizontal edges, so each pixel read
        // there belongs to a vertical edge, the fill or the background.
        drawAt(URect(10, 10, 10 + c.width, 30));
        EXPECT_EQ(canvas->at(10, 20), named(0)) << "the frame's left column";
        EXPECT_EQ(canvas->at(11, 20), c.at11);
        EXPECT_EQ(canvas->at(12, 20), c.at12);
    }
    drawAt(URect(10, 10, 16, 30));
    EXPECT_EQ(canvas->at(13, 20), fill) << "the fill's last column";
    EXPECT_EQ(canvas->at(14, 20), named(9));
    EXPECT_EQ(canvas->at(15, 20), named(0));
}

TEST_F(EventImageTest, BevelIsLightLeftAndTopDarkBottomAndRight)
{
    // The right and bottom of a rectangle are exclusive: the frame runs through 10 and 29, the
    // bevel through 11 and 28, and the fill covers 12 to 27.
    drawAt(URect(10, 10, 30, 30));
    // The bevel runs one pixel inside the frame: (11, 11) .. (28, 28).
    EXPECT_EQ(canvas->at(11, 20), named(3));
    EXPECT_EQ(canvas->at(20, 11), named(3));
    EXPECT_EQ(canvas->at(27, 11), named(3)) << "the top ends one short of the right edge";
    EXPECT_EQ(canvas->at(28, 11), named(9)) << "where the right edge rises";
    EXPECT_EQ(canvas->at(28, 20), named(9));
    EXPECT_EQ(canvas->at(20, 28), named(9));
    EXPECT_EQ(canvas->at(11, 28), named(3)) << "the light edge starts at the bottom";
    EXPECT_EQ(canvas->at(12, 12), 0x2080C0u) << "the fill starts two pixels in";
    EXPECT_EQ(canvas->at(27, 27), 0x2080C0u);
}

// Selection changes the frame alone, while muting changes both frame and fill. An event that is
// both has a frame colour of its own, 13, and not that of either single state.
TEST_F(EventImageTest, FrameAndFillFollowTheState)
{
    const struct {
        bool selected, muted;
        int frame;
        uint32_t fill;
    } cases[] = {
        {false, false, 0, 0x2080C0}, {true, false, 12, 0x2080C0}, {false, true, 7, named(6)}, {true, true, 13, named(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << c.muted);
        // The selection outlasts a pass, so without this the third case would still be drawn as
        // selected.
        view->getSelection()->removeAll();
        if (c.selected)
            select(event);
        event->setMuted(c.muted);
        // Ten pixels high is too low for handles, so the selected cases still show plain fill at
        // (15, 15).
        drawAt(URect(10, 10, 30, 20));
        EXPECT_EQ(canvas->at(10, 15), named(c.frame));
        EXPECT_EQ(canvas->at(15, 15), c.fill);
    }

    // Shown muted for display only: the event keeps its own state.
    event->setMuted(false);
    view->getSelection()->removeAll();
    canvas = std::make_unique<Canvas>(200, 100);
    // The override travels with the one draw call, which is why the event can look muted while
    // isMuted() stays false.
    MEventDisplay display;
    display.muted = true;
    image->drawEvent(event, context, *canvas->device, URect(10, 10, 30, 20), URect(0, 0, 200, 100),
                     URect(0, 0, 200, 100), &display);
    EXPECT_EQ(canvas->at(10, 15), named(7));
    EXPECT_FALSE(event->isMuted());

    // No selection is shown under the drag-feedback flag.
    select(event);
    view->setViewerFlag(MEventImage::kNoSelectionDisplay, true);
    // At 30 by 20 the body is large enough for handles, so plain fill near the bottom left corner
    // shows that the flag suppresses them and not the size.
    drawAt(URect(10, 10, 40, 30));
    EXPECT_EQ(canvas->at(10, 15), named(0));
    EXPECT_EQ(canvas->at(13, 26), 0x2080C0u) << "no handle";
}

TEST_F(EventImageTest, HandlesNeedSixteenPixelsHighAndSeventeenWideAndTouchTheVisibleArea)
{
    select(event);
    const struct {
        int32_t width, height;
        bool handles;
    } cases[] = {{17, 16, true}, {16, 16, false}, {17, 15, false}, {40, 30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const URect rect(10, 10, 10 + c.width, 10 + c.height);
        drawAt(rect);
        // Both samples lie four pixels in from their side and four up from the bottom, inside a
        // handle if there is one. For 17 by 16 they are (14, 22) and (23, 22).
        const uint32_t start = canvas->at(rect.left + 4, rect.bottom - 4);
        const uint32_t end = canvas->at(rect.right - 4, rect.bottom - 4);
        EXPECT_EQ(start == named(12), c.handles);
        EXPECT_EQ(end == named(12), c.handles);
    }

    // The end handle of (10, 10, 50, 40) covers columns 42..50: a visible area ending at
    // 42 touches it, one ending at 41 does not; the start handle is visible either way.
    for (const int32_t right : {42, 41}) {
        SCOPED_TRACE(right);
        drawAt(URect(10, 10, 50, 40), nullptr, URect(0, 0, right, 100));
        // Column 46 lies beyond the visible area in both passes, yet the handle is expected there
        // when the area ends at 42. The visible area decides whether a handle is drawn at all; it
        // does not clip it.
        EXPECT_EQ(canvas->at(46, 36) == named(12), right == 42);
        EXPECT_EQ(canvas->at(14, 36), named(12));
    }

    // Muted handles are light red; a size lock or a refused side shows none.
    event->setMuted(true);
    drawAt(URect(10, 10, 50, 40));
    EXPECT_EQ(canvas->at(14, 36), named(13));
    event->setMuted(false);
    // The event is still selected and no longer muted, so the lock alone accounts for the missing
    // handles.
    event->setFlag(MEvent::kSizeLocked, true);
    drawAt(URect(10, 10, 50, 40));
    EXPECT_NE(canvas->at(14, 36), named(12));
    EXPECT_NE(canvas->at(46, 36), named(12));
}

TEST_F(EventImageTest, OverlapsShadeWhereEarlierEventsLieInsideTheInnerArea)
{
    view->ownedObjects();
    // The drawn rectangles stand for events painted earlier. This one meets the inner area,
    // columns 12 to 27, in columns 12 to 19, so column 15 is shaded and column 20 is the first to
    // keep the fill.
    view->getDrawnRects()->add(new URect(0, 0, 20, 100)); // reaches into the event at 10..30
    drawAt(URect(10, 10, 30, 30));
    EXPECT_EQ(canvas->at(15, 20), named(9)) << "inside both and the inner area";
    EXPECT_EQ(canvas->at(20, 20), 0x2080C0u) << "right of the earlier rectangle";
    EXPECT_EQ(canvas->at(12, 12), named(9));
    EXPECT_EQ(canvas->at(11, 20), named(3)) << "the bevel is not shaded";
    view->getDrawnRects()->removeAll();
}

TEST_F(EventImageTest, NamesAndMarks)
{
    // A named part: opaque on gray 30 from the inner edge; the switch off hides it.
    auto* part = new NamedPart(3.0, 5.0);
    auto* node = new MListNode("Verse");
    part->setNode(node);
    node->release();
    rootNode->addEvent(part);
    // Counts the pixels of exactly this colour, with right and bottom exclusive. Text is checked
    // by such counts, so the tests do not depend on the shapes of the letters.
    auto count = [&](uint32_t colour, const URect& area) {
        int n = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                n += canvas->at(x, y) == colour;
        return n;
    };
    // The body (10, 10, 120, 40) less two pixels on each side for frame and bevel.
    const URect inner(12, 12, 118, 38);
    drawAt(URect(10, 10, 120, 40), part);
    EXPECT_EQ(canvas->at(13, 13), named(5)) << "the label's background starts at the inner edge, past the clip";
    EXPECT_GT(count(named(0), inner), 0) << "the part's name in black";
    MEventImageScheme::setShowsNames(false);
    drawAt(URect(10, 10, 120, 40), part);
    EXPECT_EQ(count(named(5), inner), 0);
    MEventImageScheme::setShowsNames(true);

    // An event's name is white, two pixels in, without a background.
    auto* named_node = new MListNode("Kick");
    // The event holds the node from here on, so named_node can still be used after the release
    // below.
    event->setNode(named_node);
    named_node->release();
    drawAt(URect(10, 10, 120, 40));
    // The canvas is white as well, but the fill covers the inner area, so white pixels in here
    // come from the name.
    EXPECT_GT(count(named(1), URect(14, 12, 60, 38)), 0);
    EXPECT_EQ(count(named(5), inner), 0);
    EXPECT_EQ(count(named(1), URect(12, 12, 14, 38)), 0) << "nothing in the first two columns";

    // Shared and grouped: marks in gray 10 at the top right, also with names off.
    MEventImageScheme::setShowsNames(false);
    // Two users make the node count as shared; they are taken off again at the end to keep the
    // count balanced.
    named_node->addUser(nullptr);
    named_node->addUser(nullptr); // shown by two events
    event->setFlag(MEvent::kGroupMember, true);
    drawAt(URect(10, 10, 120, 40));
    // The bevel has this colour too, but it runs along row 11 and column 118, just outside the
    // area, so what is counted are the marks.
    EXPECT_GT(count(named(3), URect(90, 12, 118, 25)), 0);
    named_node->removeUser(nullptr);
    named_node->removeUser(nullptr);
}

TEST_F(EventImageTest, ALockedEventShowsTheLockAtTheInnerBottomRight)
{
    auto* skin = new UIDescription();
    auto* lock = new UBitmap(UPoint(5, 4));
    lock->fillColor(UColor(uint32_t(0x00FF00)));
    skin->addBitmap("bmEventLock", lock);
    lock->release();
    // The lock picture comes from the current skin, so the skin has to be in place before the
    // first drawing.
    UIDescription::setCurrent(skin);
    MEventImageScheme::setShowsNames(false);
    // Inner area of (10, 10, 50, 30): (12, 12, 48, 28); the lock covers 43..47 x 24..27.
    drawAt(URect(10, 10, 50, 30));
    EXPECT_EQ(canvas->at(45, 26), 0x2080C0u) << "unlocked";
    // Each flag is set by itself and cleared at the end of its pass, which shows that any one of
    // the three is enough to bring up the lock.
    for (const uint16_t flag : {MEvent::kPositionLocked, MEvent::kSizeLocked, MEvent::kOtherLocked}) {
        SCOPED_TRACE(flag);
        event->setFlag(flag, true);
        drawAt(URect(10, 10, 50, 30));
        EXPECT_EQ(canvas->at(43, 24), 0x00FF00u);
        EXPECT_EQ(canvas->at(47, 27), 0x00FF00u);
        EXPECT_EQ(canvas->at(42, 24), 0x2080C0u);
        EXPECT_EQ(canvas->at(47, 23), 0x2080C0u);
        // Row 28 belongs to the bevel and not to the fill, so this checks only that the lock does
        // not reach it.
        EXPECT_NE(canvas->at(47, 28), 0x00FF00u);
        event->setFlag(flag, false);
    }
    // The current skin is global, so it is withdrawn before the reference to it is given up and
    // before another test draws.
    UIDescription::setCurrent(nullptr);
    skin->release();
}

// The event's own colour comes first, then its own index into the colour set kept on root, and
// after that the colour of the track around it. An index outside the set still counts as found and
// gives black.
TEST_F(EventImageTest, ColourPrecedence)
{
    auto* colours = new UColorSet();
    colours->setColor("one", UColor(uint32_t(0x112233)), 0);
    colours->setColor("two", UColor(uint32_t(0x445566)), 1);
    ASSERT_EQ(colours->getCount(), 2);
    root->getAttributes().setObject(MEventImage::kEventColorsAttribute, colours, 1);

    auto* track = new TestEvent(0.0, 600.0);
    auto* trackNode = new MListNode("track");
    track->setNode(trackNode);
    trackNode->release();
    rootNode->addEvent(track);
    auto* trackContext = new MEditContext(context, track);
    auto* inTrack = new TestEvent(1.0, 1.0);
    trackNode->addEvent(inTrack);

    // A value of -1 leaves the attribute unset. The negative index is therefore written as
    // 0xFFFFFFFF, which is positive in 64 bits and passes the checks below, but is -1 when read as
    // 32 bits. Of a colour just the low 24 bits count: 0x7F00ABCDEF gives 0xABCDEF.
    const struct {
        const char* what;
        int64_t colr, farb, trackColr;
        uint32_t expected;
        bool found;
    } cases[] = {
        {"nothing", -1, -1, -1, 0, false},
        {"Colr", 0x00ABCDEF, -1, -1, 0xABCDEF, true},
        {"high bits ignored", int64_t(0x7F00ABCDEF), -1, -1, 0xABCDEF, true},
        {"Colr before Farb", 0x00ABCDEF, 1, -1, 0xABCDEF, true},
        {"Farb", -1, 1, -1, 0x445566, true},
        {"Farb at 0", -1, 0, -1, 0x112233, true},
        {"Farb past the set", -1, 2, -1, named(0), true},
        {"negative Farb", -1, 0xFFFFFFFF, -1, named(0), true},
        {"the track's", -1, -1, 0x00FEDCBA, 0xFEDCBA, true},
        {"own before the track's", -1, 0, 0x00FEDCBA, 0x112233, true},
    };
    for (const auto& c : cases) {
        // Attributes of the case before would otherwise take part in the lookup, since a case sets
        // only the ones it names.
        SCOPED_TRACE(c.what);
        inTrack->getAttributes().removeAll();
        track->getAttributes().removeAll();
        if (c.colr >= 0)
            inTrack->getAttributes().setInt64(MEventImage::kColorAttribute, c.colr);
        if (c.farb >= 0)
            inTrack->getAttributes().setInt64(MEventImage::kColorIndexAttribute, c.farb);
        if (c.trackColr >= 0)
            track->getAttributes().setInt64(MEventImage::kColorAttribute, c.trackColr);
        UColor out;
        EXPECT_EQ(MEventImage::lookupEventColor(out, inTrack, trackContext), c.found);
        if (c.found) {
            EXPECT_EQ(out.getRGB(), c.expected);
        }
    }
    UColor out;
    // The last case left index 0 on the event itself, but without a context even that own entry
    // yields no colour.
    EXPECT_FALSE(MEventImage::lookupEventColor(out, inTrack, nullptr)) << "no context";
    inTrack->getAttributes().removeAll();
    // With the track's colour gone as well, nothing further out can hide the rejected string.
    track->getAttributes().removeAll();
    inTrack->getAttributes().setString(MEventImage::kColorAttribute, "red", false);
    EXPECT_FALSE(MEventImage::lookupEventColor(out, inTrack, trackContext)) << "not an integer: absent";

    // Black falls back to the default fill; with backgrounds not colourised the found colour
    // goes to the content instead.
    track->getAttributes().removeAll();
    inTrack->getAttributes().removeAll();
    inTrack->getAttributes().setInt64(MEventImage::kColorAttribute, 0);
    // A colour of 0 is found by the lookup but not used as a fill, so the body gets the default 7
    // and the content stays black.
    EXPECT_EQ(image->getEventColor(inTrack, trackContext).getRGB(), named(7));
    EXPECT_EQ(image->getContentColor(inTrack, trackContext).getRGB(), named(0));
    inTrack->getAttributes().setInt64(MEventImage::kColorAttribute, 0x123456);
    EXPECT_EQ(image->getEventColor(inTrack, trackContext).getRGB(), 0x123456u);
    EXPECT_EQ(image->getContentColor(inTrack, trackContext).getRGB(), named(0));
    // Swaps the two roles: the body falls back to the default 7 and 0x123456 moves to the content.
    PTimeEditController::setColorizeEventBackground(false);
    EXPECT_EQ(image->getEventColor(inTrack, trackContext).getRGB(), named(7));
    EXPECT_EQ(image->getContentColor(inTrack, trackContext).getRGB(), 0x123456u);
    // The switch is static, so it is turned on again before the test ends.
    PTimeEditController::setColorizeEventBackground(true);
    trackContext->release();
}

// Without a view the draw call answers false and leaves the canvas alone; row 10 crosses the
// rectangle that would have been painted, so any output would show there.
TEST_F(EventImageTest, AnImageWithoutAViewerDrawsNothing)
{
    auto* bare = new MEventImage();
    Canvas white(40, 40);
    EXPECT_FALSE(bare->drawEvent(event, context, *white.device, URect(5, 5, 30, 30), URect(0, 0, 40, 40),
                                 URect(0, 0, 40, 40)));
    EXPECT_TRUE(white.setInRow(10).empty());
    bare->release();
}

}} // namespace
} // namespace lumetra::testing
