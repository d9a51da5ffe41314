// The marker track's row over a project's own marker track: where each kind of
// marker lies and is hit (every edge at the limit, one inside and one outside),
// the later of two overlapping markers winning, the selection's extent, and the
// drawn bars, colours and handles of selected and unselected markers.

#include "project/tracks/markers/PMarkerTrackView.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/tracks/markers/tests/MarkerTestSupport.h"
#include "platform/raster/PixelMap.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UOffscreen.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Width of the view and of each bitmap. The pixel helpers use it as the row stride, so the frame,
// the bitmap and the index in at() must all keep this one value.
constexpr int32_t kWidth = 800;

// A project whose marker track holds markers 3 at 1 s and 4 at 1.05 s (5 pixels
// apart), cycle marker 1 from 2 s to 4 s, and the locators at 5 s and 6 s; 100
// pixels a second.
class MarkerTrackViewTest : public ::testing::Test {
protected:
    // Builds outwards from the model: project and markers first, then the edit contexts, the time
    // scale and at last the view, because each step is handed objects made in the one before.
    void SetUp() override
    {
        TGTransport::resetForTesting();
        // The two locator markers get the same 5 s and 6 s further down, so the transport and the
        // marker track agree whichever of them is read.
        TGTransport::instance().setLocators(TTime(gSecondsDomain, 5.0), TTime(gSecondsDomain, 6.0));
        root = new MRoot(nullptr, "Tracks");
        root->setLength(600.0);
        device = root->getMarkerDevice();
        track = device->getTrack();
        node = track->getNode();
        verse = addMarker(1.0, 3, "Verse");
        bridge = addMarker(1.05, 4, "Bridge");
        chorus = addCycle(2.0, 2.0, 1, "Chorus");
        left = device->findPositionMarker(MCycleEvent::kLeftLocator);
        right = device->findPositionMarker(MCycleEvent::kRightLocator);
        // On failure ASSERT_TRUE leaves SetUp and GoogleTest skips the test body, so the setStart
        // calls below never run on a null marker.
        ASSERT_TRUE(left && right);
        left->setStart(local(5.0));
        right->setStart(local(6.0));

        rootContext = new MEditContext(root);
        // The track's context sits inside the root's. Hit tests have to answer exactly this
        // object, so the tests compare the pointer and not just its contents.
        context = new MEditContext(rootContext, track);
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        // Seconds per pixel. With 0.01 the 0.05 s between the first two markers become 5 pixels
        // and the 2 s cycle 200, and the 800 pixel row spans 8 s, enough for the right locator at
        // 6 s.
        scale->setResolution(0.01);
        parent = new MTimeView(URect(0, 0, kWidth, 100), context, node);
        view = new PMarkerTrackView(track, context);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, kWidth, 30), false);
        parent->addChild(view);
    }
    void TearDown() override
    {
        // Everything is let go in the reverse order of its making. The view leaves its parent
        // before either is released, and the root goes last because the contexts and the view were
        // built over its track.
        parent->removeChild(view);
        view->release();
        parent->release();
        scale->release();
        context->release();
        rootContext->release();
        MProject::resetForTesting();
        root->release();
        TGTransport::resetForTesting();
    }

    // Marker starts and lengths are kept in the track's own time domain, not in seconds. Tests
    // write seconds, and whatever goes straight into setStart has to pass through here first.
    double local(double seconds) const { return testing::localTime(track, seconds); }
    MMarkerEvent* addMarker(double at, int32_t id, const char* name) { return testing::addMarker(track, at, id, name); }
    MRangeMarkerEvent* addCycle(double at, double length, int32_t id, const char* name)
    {
        return testing::addCycle(track, at, length, id, name);
    }
    int32_t xOf(double seconds) const { return view->xOfGlobal(seconds); }
    // Adds to the selection without clearing it, so calls in one test accumulate. A test that
    // needs exactly one marker selected has to call removeAll itself. The return type must stay
    // void for the ASSERT inside to compile.
    void select(std::initializer_list<MMarkerEvent*> markers)
    {
        GSelection* selection = view->getSelection();
        ASSERT_NE(selection, nullptr);
        for (MMarkerEvent* marker : markers)
            selection->add(marker);
    }

    // The row drawn over white at the view's height; 0xRRGGBB per pixel.
    std::vector<uint32_t> drawn(int32_t height = 30)
    {
        // The view keeps this height after the call. A later drawn() without an argument puts it
        // back to 30.
        view->setFrame(URect(0, 0, kWidth, height), false);
        auto* bitmap = new UBitmap(UPoint(kWidth, height));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        // White goes down first so that pixels the view leaves alone have a known colour and two
        // drawings can be compared as a whole.
        port->setBrush(UBrush(UColor(UColor::kWhite)));
        port->fillRect(URect(0, 0, kWidth, height));
        view->drawEvents(*port, URect(0, 0, kWidth, height));
        // The port is released before any pixel is read, so drawing is finished by the time the
        // bitmap is copied out.
        port->release();
        std::vector<uint32_t> pixels;
        // Rows outside, columns inside: this order gives the layout that at() indexes.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                pixels.push_back(bitmap->getPixels()->color(x, y).packed());
        bitmap->release();
        height_ = height;
        return pixels;
    }
    // Index into a drawing from drawn(): pixel (10, 2) is element 2 * 800 + 10 = 1610. x must lie
    // in 0 to 799 and y below the height that was drawn.
    uint32_t at(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) const
    {
        return pixels[size_t(y * kWidth + x)];
    }
    // Right and bottom are exclusive, so a rectangle from 2 to 28 that is 2 pixels wide counts at
    // most 2 * 26 = 52 pixels.
    int32_t count(const std::vector<uint32_t>& pixels, const URect& rect, uint32_t colour) const
    {
        int32_t n = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                n += at(pixels, x, y) == colour ? 1 : 0;
        return n;
    }
    // Turns a colour constant into the packed value a drawing holds by painting one pixel with it
    // and reading that back. Expected and drawn colours thus go through the same conversion, and
    // no test has to spell out a colour value.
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

    MRoot* root = nullptr;
    PMarkerDevice* device = nullptr;
    MMarkerTrackEvent* track = nullptr;
    MDataNode* node = nullptr;
    // These pointers are borrowed from the track's node and TearDown does not release them. A test
    // that takes a marker out of the node releases it itself, as the handle test does with the
    // cycle marker.
    MMarkerEvent* verse = nullptr;
    MMarkerEvent* bridge = nullptr;
    MRangeMarkerEvent* chorus = nullptr;
    MMarkerEvent* left = nullptr;
    MMarkerEvent* right = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    MTimeView* parent = nullptr;
    PMarkerTrackView* view = nullptr;
    int32_t height_ = 30;
};

TEST_F(MarkerTrackViewTest, EachMarkerIsHitOverItsSpanAndTheLaterOfTwoWins)
{
    const int32_t v = xOf(1.0), b = xOf(1.05), c = xOf(2.0), ce = xOf(4.0), l = xOf(5.0), r = xOf(6.0);
    // The cases rest on this distance: v + 4 is still left of the second marker, which starts at v
    // + 5, while v + 7 lies in the spans of both.
    ASSERT_EQ(b - v, 5);
    struct Case {
        const char* what;
        int32_t x;
        MMarkerEvent* hit;
    };
    // Both ends of a span count as hits. A position marker or locator answers from its start to
    // start + kPointWidth, a cycle marker from its start to its end pixel: with 200 pixels between
    // them, offsets 0 to 200 hit and 201 does not.
    const std::vector<Case> cases = {
        {"left of the first marker", v - 1, nullptr},
        {"the first marker's start", v, verse},
        {"inside the first, left of the second", v + 4, verse},
        {"7 px right of the first: the later marker", v + 7, bridge},
        {"the second's last pixel", b + PMarkerTrackView::kPointWidth, bridge},
        {"one past the second", b + PMarkerTrackView::kPointWidth + 1, nullptr},
        {"the cycle's start", c, chorus},
        {"one before the cycle", c - 1, nullptr},
        {"the cycle's end", ce, chorus},
        {"one past the cycle's end", ce + 1, nullptr},
        {"the left locator", l, left},
        {"the left locator's last pixel", l + PMarkerTrackView::kPointWidth, left},
        {"between the locators", l + PMarkerTrackView::kPointWidth + 1, nullptr},
        {"the right locator", r, right},
    };
    // The top, middle and bottom pixel of the 30 pixel row. Height plays no part in a hit,
    // although the bars themselves are drawn only from 2 to 27.
    for (const Case& t : cases)
        for (int32_t y : {0, 15, 29}) {
            EXPECT_EQ(view->eventAt(UPoint(t.x, y)), t.hit) << t.what << " at y " << y;
            // Both results start as null, and after a miss they must be null as well, along with
            // the false return.
            MEvent* event = nullptr;
            MEditContext* found = nullptr;
            EXPECT_EQ(view->findEventAt(UPoint(t.x, y), event, found), t.hit != nullptr) << t.what;
            EXPECT_EQ(event, t.hit) << t.what;
            EXPECT_EQ(found, t.hit ? context : nullptr) << t.what;
        }
}

TEST_F(MarkerTrackViewTest, MarkerRectanglesAndTheSelectionsExtent)
{
    struct Case {
        MMarkerEvent* marker;
        URect rect;
    };
    // Rectangles keep 2 pixels clear above and below, so 30 becomes 2 to 28. A position marker is
    // 10 wide. A cycle marker ends 2 pixels past its end position, which makes room for the end
    // bar: 200 + 2 = 202 wide.
    const std::vector<Case> cases = {
        {verse, URect(xOf(1.0), 2, xOf(1.0) + 10, 28)},
        {chorus, URect(xOf(2.0), 2, xOf(4.0) + 2, 28)},
        {left, URect(xOf(5.0), 2, xOf(5.0) + 10, 28)},
    };
    for (const Case& t : cases) {
        URect rect;
        ASSERT_TRUE(view->getEventRect(t.marker, context, rect)) << t.marker->getName();
        EXPECT_EQ(rect, t.rect) << t.marker->getName();
    }

    // Starts out as a non-empty rectangle on purpose: it can only be empty afterwards if the call
    // cleared it, even though it answers false.
    URect extent(1, 2, 3, 4);
    EXPECT_FALSE(view->getSelectionRect(nullptr, extent)) << "nothing selected";
    EXPECT_TRUE(extent.isEmpty());

    // A position marker alone: its 10 pixels.
    select({bridge});
    ASSERT_TRUE(view->getSelectionRect(nullptr, extent));
    // The extent covers the full height of the row, 0 to 30, unlike a marker's own rectangle with
    // its inset of 2.
    EXPECT_EQ(extent, URect(xOf(1.05), 0, xOf(1.05) + 10, 30));
    // With the cycle marker: from the first start to the cycle's end + 2.
    select({verse, chorus});
    ASSERT_TRUE(view->getSelectionRect(nullptr, extent));
    // The second position marker is still selected from the step above but lies inside the extent
    // and changes nothing. From 1 s to 4 s is 300 pixels, so the extent is 302 wide.
    EXPECT_EQ(extent, URect(xOf(1.0), 0, xOf(4.0) + 2, 30));
    // A locator after the cycle's end reaches further.
    select({right});
    ASSERT_TRUE(view->getSelectionRect(nullptr, extent));
    // All four markers are selected by now. The left edge stays at 1 s and the right edge moves to
    // 6 s + 10 pixels, 510 in all.
    EXPECT_EQ(extent, URect(xOf(1.0), 0, xOf(6.0) + 10, 30));
}

TEST_F(MarkerTrackViewTest, BarsInEachKindsColourAndTheSelectionOnlyWhileTheRowShowsIt)
{
    const uint32_t blue = named(PMarkerEventImage::kPositionColour), green = named(PMarkerEventImage::kLocatorColour),
                   gray = named(PMarkerEventImage::kCycleColour), red = named(PMarkerEventImage::kSelectedColour);
    const int32_t v = xOf(1.0), c = xOf(2.0), ce = xOf(4.0), l = xOf(5.0);
    // Half of the 30 pixel height. The cycle's line takes rows 14 and 15, so 13 and 16 are checked
    // for being free of it.
    const int32_t middle = 15;
    struct Bar {
        const char* what;
        int32_t x;
        uint32_t colour;
    };
    // Counting every pixel of the bar proves it is solid in one colour. The single pixels tested
    // at 1 and 28 are the first rows outside the inset.
    auto checkBars = [&](const std::vector<uint32_t>& pixels, const std::vector<Bar>& bars) {
        for (const Bar& bar : bars) {
            // 2 pixels wide from 2 to the height - 2.
            EXPECT_EQ(count(pixels, URect(bar.x, 2, bar.x + 2, 28), bar.colour), 2 * 26) << bar.what;
            EXPECT_NE(at(pixels, bar.x, 1), bar.colour) << bar.what << " above the row's inset";
            EXPECT_NE(at(pixels, bar.x, 28), bar.colour) << bar.what << " below the row's inset";
        }
    };
    std::vector<uint32_t> pixels = drawn();
    checkBars(pixels,
              {{"position", v, blue}, {"cycle start", c, gray}, {"cycle end", ce, gray}, {"locator", l, green}});
    // The cycle's line across the middle, 2 pixels high.
    EXPECT_EQ(at(pixels, (c + ce) / 2, middle - 1), gray);
    // Sampled at 3 s, 100 pixels from either end bar, so gray found here can only belong to the
    // line.
    EXPECT_EQ(at(pixels, (c + ce) / 2, middle), gray);
    EXPECT_NE(at(pixels, (c + ce) / 2, middle - 2), gray);
    EXPECT_NE(at(pixels, (c + ce) / 2, middle + 1), gray);
    EXPECT_EQ(count(pixels, URect(0, 0, kWidth, 30), red), 0);

    // Selected while the row does not show the selection: the normal colours.
    select({verse, chorus});
    view->setViewerFlag(PTimeView::kSelectionShown, false);
    // The drawing made before the selection is still in pixels, so the whole picture is compared
    // and not just the bars.
    EXPECT_EQ(drawn(), pixels);
    view->setViewerFlag(PTimeView::kSelectionShown, true);
    pixels = drawn();
    // The left locator was never selected and stays green beside the red bars, which shows that
    // the colour is chosen for each marker.
    checkBars(pixels, {{"position", v, red}, {"cycle start", c, red}, {"cycle end", ce, red}, {"locator", l, green}});
}

TEST_F(MarkerTrackViewTest, HandlesShowOnlyWithSixteenPixelsOfHeightAndMoreThanSixteenOfWidth)
{
    const uint32_t red = named(PMarkerEventImage::kSelectedColour);
    // A cycle 17, 16 and 15 pixels wide at 3 s, with only it selected.
    node->removeEvent(chorus);
    // Once removed from the node the marker is the test's to release. It has to go so that the
    // cycle added in each round is the only one in the row.
    chorus->release();
    struct Case {
        int32_t width;
        int32_t height;
        bool handles;
    };
    // The two limits differ in kind: a height of 16 is enough, a width of 16 is not. 17 x 16 has
    // handles, 17 x 15 fails on height and 16 x 16 on width.
    const std::vector<Case> cases = {
        {17, 16, true}, {17, 17, true}, {17, 15, false}, {16, 16, false},
        {18, 16, true}, {40, 30, true}, {40, 14, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.width) + " x " + std::to_string(t.height));
        // At 0.01 s per pixel a length of 0.01 * 17 s is 17 pixels. The width is asserted below,
        // so a rounding slip shows up there and not as a wrong handle.
        MRangeMarkerEvent* cycle = addCycle(3.0, 0.01 * t.width, 7, "");
        GSelection* selection = view->getSelection();
        selection->removeAll();
        selection->add(cycle);
        const int32_t x = xOf(3.0);
        URect rect(x, 2, xOf(3.0 + 0.01 * t.width), t.height - 2);
        ASSERT_EQ(rect.getWidth(), t.width);
        EXPECT_EQ(PMarkerEventImage::hasRoomForHandles(URect(0, 0, t.width, t.height)), t.height >= 16 && t.width > 16);
        // The row's rectangle is 4 pixels lower than the row.
        const std::vector<uint32_t> pixels = drawn(t.height + 4);
        // Red beyond the bars and the middle line: only a handle draws there, in
        // the bottom 8 pixels of the rectangle.
        const int32_t bottom = t.height + 2;
        // For 17 x 16 the row is 20 high, the rectangle runs from 2 to 18 and the middle is 10.
        // The scan visits rows 10 to 17, skips row 10 as part of the line, and starts at x + 2 and
        // stops before the right edge to leave out both bars.
        int32_t beyond = 0;
        for (int32_t y = bottom - PMarkerEventImage::kHandleSize; y < bottom; ++y)
            for (int32_t px = x + 2; px < rect.right; ++px) {
                const int32_t middle = (2 + bottom) / 2;
                if (y == middle - 1 || y == middle)
                    continue;
                beyond += at(pixels, px, y) == red ? 1 : 0;
            }
        EXPECT_EQ(beyond > 0, t.handles);
        node->removeEvent(cycle);
        cycle->release();
    }
    // The marker was released at the top of the test, so the fixture must not keep pointing at it.
    chorus = nullptr;
}

TEST(MarkerIdText, TheNumberIsTheWholeInt32)
{
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "0"}, {1, "1"}, {10000, "10000"}, {-1, "-1"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& [id, text] : cases) {
        // The longest text is the smallest int32, 11 characters with its sign, so 16 bytes hold
        // every case and its terminator.
        char out[16];
        PMarkerEventImage::formatId(id, out, sizeof out);
        EXPECT_EQ(std::string(out), text);
    }
}

}} // namespace
} // namespace lumetra
