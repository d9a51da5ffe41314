// The track view list's insert marker (marker widths 1 to 3) and its shuffle row markers,
// in test-font mode on the headless server, each compared with the list drawn without the
// drag and the bars painted over it from the row layout: the insert marker filled with
// named colour 18 over one row, the row markers inverting what lies beneath them.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/tracklist/PTrackListDragFeedback.h"
#include "framework/editors/EditorDrawing.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UDragPack.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class FeedbackMarkersSeen : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
        editor->getSnapValue()->setValue(0);
    }
    void TearDown() override
    {
        PTrackViewInsertMarker::setMarkerWidthSetting(PTrackViewInsertMarker::kMinWidth);
        TrackViewListTest::TearDown();
    }
    raster::PixelMap capture() { return captureShown(host, window); }
    void redraw()
    {
        window->invalidateAll();
        run();
    }
    UPoint origin() const
    {
        const auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        UPoint o(0, 0);
        view->localToWindow(o);
        o.x += shown->contentRect().left - shown->structureRect().left;
        o.y += shown->contentRect().top - shown->structureRect().top;
        return o;
    }
    // The feedback moved to the list point, the capture taken, the drag ended; then the
    // expected map: the list without the drag, `paint` over it, and the label (if any)
    // drawn alone over that.
    // `paint` gets the map, the list's origin in it, the visible part and where the drag
    // tracker put the dragged outline.
    void compare(UDragPack* pack, const UPoint& start, const UPoint& to, const char* name,
                 const std::function<void(raster::PixelMap&, const UPoint&, const URect&, const URect&)>& paint)
    {
        ASSERT_TRUE(view->onDragEnter(start, pack));
        auto* feedback = dynamic_cast<PTrackListDragFeedback*>(pack->getFeedback());
        ASSERT_NE(feedback, nullptr);
        UPoint mouse = to;
        view->localToGlobal(mouse);
        feedback->move(pack, mouse);
        URect outline;
        feedback->GDropFeedback::drawOutline(pack, outline, false);
        const raster::PixelMap seen = capture();
        if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
            raster::writePng(seen, std::string(dump) + "-" + name + ".png");
        const URect label = feedback->getLabelRect();
        const std::string text = feedback->getLabelText().text();
        pack->clearFeedback();
        pack->release();
        view->onDragLeave(start, nullptr);
        redraw();
        raster::PixelMap expected = capture();
        URect visible;
        view->getVisibleRect(visible);
        const UPoint o = origin();
        paint(expected, o, visible, outline);
        if (!label.isEmpty()) {
            {
                UDrawPort port(view);
                drawFeedbackLabel(port, label, text.c_str(), feedbackFont(*view));
            }
            const raster::PixelMap labelled = capture();
            for (int32_t y = label.top; y < label.bottom; ++y)
                for (int32_t x = label.left; x < label.right; ++x)
                    if (visible.pointInside(UPoint(x, y)))
                        expected.setColor(o.x + x, o.y + y, labelled.color(o.x + x, o.y + y));
            redraw();
        }
        expectGolden(seen, expected, name);
    }
};

TEST_F(FeedbackMarkersSeen, TheInsertMarkerFillsOneRowAtEachWidth)
{
    ASSERT_TRUE(raster::testFontMode());
    addEvent(tracks[1], 2.0, 3.0);
    rebuild();
    redraw();
    const raster::Rgb fill = raster::Rgb::fromPacked(UColor::getNamedRGB(PTrackViewInsertMarker::kColor));
    for (int32_t width = 1; width <= 3; ++width) {
        SCOPED_TRACE(width);
        PTrackViewInsertMarker::setMarkerWidthSetting(width);
        auto* pack = new UDragPack(nullptr, nullptr, 0);
        auto* dropped = new TestEvent(0.0, 1.0);
        pack->addItem(dropped);
        dropped->release();
        const UPoint where(pixelOf(6.0), rowTop(1) + 5);
        const int32_t w = std::max(width, 2);
        const URect bar(where.x - w / 2, rowTop(1), where.x + (w + 1) / 2, rowTop(2));
        compare(pack, where, where, ("insert-marker-" + std::to_string(width)).c_str(),
                [&](raster::PixelMap& map, const UPoint& o, const URect& visible, const URect&) {
                    for (int32_t y = bar.top; y < bar.bottom; ++y)
                        for (int32_t x = bar.left; x < bar.right; ++x)
                            if (visible.pointInside(UPoint(x, y)))
                                map.setColor(o.x + x, o.y + y, fill);
                });
    }
}

TEST_F(FeedbackMarkersSeen, RowMarkersInvertABarInEachTargetRow)
{
    ASSERT_TRUE(raster::testFontMode());
    editor->getSnapValue()->setValue(1);
    snapper->setMode(PSnapper::kShuffle);
    // The events of rows 0 and 1 are dragged one row down; rows 1 and 2 hold the events
    // the shuffle lines them up against.
    std::vector<MEvent*> dragged{addEvent(tracks[0], 2.0, 1.0), addEvent(tracks[1], 3.0, 1.0)};
    addEvent(tracks[1], 6.0, 1.0);
    addEvent(tracks[2], 1.5, 1.0);
    for (MEvent* e : dragged)
        selection->add(e);
    rebuild();
    view->showSelection(selection);
    redraw();

    auto* pack = new UDragPack(selection, view, 0);
    const UPoint start(pixelOf(2.5), rowTop(0) + 5);
    UPoint global = start;
    view->localToGlobal(global);
    pack->setStartPoint(global);
    URect outline;
    ASSERT_TRUE(view->getSelectionRect(selection, outline));
    pack->setDragRect(outline);
    // One row down: row 0's bar stands where the drag put the outline, in row 1; row 1's
    // events, moved by as much, go to the nearer edge of row 2's event at 1.5 .. 2.5 s.
    compare(pack, start, UPoint(start.x + pixelOf(7.0) - pixelOf(2.0), rowTop(1) + 5), "row-markers",
            [&](raster::PixelMap& map, const UPoint& o, const URect& visible, const URect& outline) {
                const int32_t x0 = outline.left;
                TTime moved;
                ASSERT_TRUE(view->pixelToTime(x0, moved));
                const double t1 = 3.0 + moved.convertInto(gSecondsDomain) - 2.0;
                ASSERT_GT(t1, 1.5);
                ASSERT_LT(t1, 2.5);
                const int32_t x1 = pixelOf(t1 - 1.5 <= 2.5 - t1 ? 1.5 : 2.5);
                const std::vector<URect> bars{URect(x0 - 1, rowTop(1), x0 + 1, rowTop(2)),
                                              URect(x1 - 1, rowTop(2), x1 + 1, rowTop(3))};
                for (const URect& bar : bars)
                    for (int32_t y = bar.top; y < bar.bottom; ++y)
                        for (int32_t x = bar.left; x < bar.right; ++x)
                            if (visible.pointInside(UPoint(x, y))) {
                                const raster::Rgb c = map.color(o.x + x, o.y + y);
                                map.setColor(o.x + x, o.y + y,
                                             raster::Rgb{uint16_t(0xffff - c.red), uint16_t(0xffff - c.green),
                                                         uint16_t(0xffff - c.blue)});
                            }
            });
}

}} // namespace
} // namespace lumetra::testing
