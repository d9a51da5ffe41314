// Three selected events of two rows dragged one row down and 40 pixels right, in test-font
// mode on the headless server: the list's move feedback draws each event where it would
// land, over the whole height of its target row, compared with the list drawn without the
// drag, each event's box painted over it at its rectangle moved by the drag, and the
// position's label drawn alone over them.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/tracklist/PTrackListDragFeedback.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "framework/editors/EditorDrawing.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UDragPack.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class DropOutlineSeen : public TrackViewListTest {
protected:
    raster::PixelMap capture() { return captureShown(host, window); }
};

TEST_F(DropOutlineSeen, EachDraggedEventIsDrawnInTheRowWhereItWouldLand)
{
    ASSERT_TRUE(raster::testFontMode());
    addRowsAndSelection(3);
    editor->getSnapValue()->setValue(0);
    std::vector<MEvent*> events{addEvent(tracks[0], 2.0, 3.0), addEvent(tracks[1], 8.0, 2.0),
                                addEvent(tracks[0], 12.0, 4.0)};
    for (MEvent* e : events)
        selection->add(e);
    rebuild();
    view->showSelection(selection);
    window->invalidateAll();
    run();

    auto* pack = new UDragPack(selection, view, 0);
    UPoint start(pixelOf(3.0), rowTop(0) + 5);
    UPoint startGlobal = start;
    view->localToGlobal(startGlobal);
    pack->setStartPoint(startGlobal);
    URect outline;
    ASSERT_TRUE(view->getSelectionRect(selection, outline));
    pack->setDragRect(outline);
    ASSERT_TRUE(view->onDragEnter(start, pack));
    auto* feedback = dynamic_cast<PTrackListDragFeedback*>(pack->getFeedback());
    ASSERT_NE(feedback, nullptr);
    ASSERT_EQ(feedback->getKind(), PTrackListDragFeedback::Kind::Outline);
    UPoint mouse(start.x + 40, rowTop(1) + 5);
    view->localToGlobal(mouse);
    feedback->move(pack, mouse);
    const raster::PixelMap seen = capture();
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(seen, std::string(dump) + "-drop-outline.png");

    const URect label = feedback->getLabelRect();
    const std::string text = feedback->getLabelText().text();
    ASSERT_FALSE(label.isEmpty());

    // Without the drag, then the boxes: each event's columns 40 pixels right, over the
    // whole row below its own, in the colour its box has where it stands; over them the
    // label, taken from the list drawn with it alone.
    pack->clearFeedback();
    pack->release();
    view->onDragLeave(start, nullptr);
    window->invalidateAll();
    run();
    raster::PixelMap expected = capture();
    const auto* shown = static_cast<ui::Window*>(window->getWindowRef());
    UPoint origin(0, 0);
    view->localToWindow(origin);
    origin.x += shown->contentRect().left - shown->structureRect().left;
    origin.y += shown->contentRect().top - shown->structureRect().top;
    URect visible;
    view->getVisibleRect(visible);
    const std::vector<int32_t> rows{0, 1, 0};
    std::vector<raster::Rgb> boxColours;
    for (MEvent* e : events) {
        URect r;
        ASSERT_TRUE(view->getObjectRect(e, r));
        boxColours.push_back(expected.color(origin.x + (r.left + r.right) / 2, origin.y + (r.top + r.bottom) / 2));
    }
    for (size_t i = 0; i < events.size(); ++i) {
        URect r;
        ASSERT_TRUE(view->getObjectRect(events[i], r));
        r = URect(r.left + 40, rowTop(rows[i] + 1), r.right + 40, rowTop(rows[i] + 2));
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (visible.pointInside(UPoint(x, y)))
                    expected.setColor(origin.x + x, origin.y + y, boxColours[i]);
    }
    {
        UDrawPort port(view);
        drawFeedbackLabel(port, label, text.c_str(), feedbackFont(*view));
    }
    const raster::PixelMap labelled = capture();
    for (int32_t y = label.top; y < label.bottom; ++y)
        for (int32_t x = label.left; x < label.right; ++x)
            if (visible.pointInside(UPoint(x, y)))
                expected.setColor(origin.x + x, origin.y + y, labelled.color(origin.x + x, origin.y + y));
    expectGolden(seen, expected, "drop-outline");
}

}} // namespace
} // namespace lumetra::testing
