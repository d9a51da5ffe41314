// The audio part editor window as the headless window server shows it: the window's parts
// each drawn alone where the layout puts them, and in the lanes the lines between the lanes,
// the events in their lanes and the sync handle of the selected one where the geometry says.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/editing/views/PAudioPartViewer.h"
#include "audio/editing/views/tests/AudioPartEditorScene.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

UView* findChild(UView* parent, const char* className)
{
    std::vector<UView*> children;
    parent->getChildren(children);
    for (UView* child : children)
        if (child->isA(className))
            return child;
    return nullptr;
}

// A view's frame in its window's content.
URect inWindow(UView* view)
{
    URect r = view->getFrame();
    for (UView* up = view->getParent(); up && !up->isA("UWindow"); up = up->getParent())
        r.offset(up->getFrame().left, up->getFrame().top);
    return r;
}

class AudioPartEditorSeen : public WindowTest {
protected:
    AudioPartEditorSeen() { TGTransport::resetForTesting(); }
    ~AudioPartEditorSeen() override
    {
        UWindowManager::setLayoutInProgress(false);
        MModelServices::resetForTesting();
    }
};

TEST_F(AudioPartEditorSeen, LanesEventsAndTheSyncHandleSitWhereTheGeometryPutsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    auto scene = std::make_unique<AudioPartEditorScene>();
    UWindow* window = scene->window();
    ASSERT_NE(window, nullptr);
    PAudioPartViewer* viewer = scene->viewer();
    ASSERT_NE(viewer, nullptr);
    run();
    const raster::PixelMap shown = windowContentOf(host, window);

    // The viewer's place in the window: its rows start at the top of its scroll view.
    UView* scroll = viewer->getParent();
    ASSERT_NE(scroll, nullptr);
    const URect area = inWindow(scroll);
    // The viewer's own coordinates in the window's content (the scroll view insets it).
    auto pixel = [&](int32_t x, int32_t y) {
        UPoint p(x, y);
        viewer->localToWindow(p);
        return shown.color(p.x, p.y).packed();
    };
    auto xOf = [&](double seconds) {
        int32_t x = 0;
        viewer->getTimeScale()->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    };
    const uint32_t backdrop = viewer->getBackdropBrush().color.getRGB();
    const uint32_t line = PAudioPartViewer::kLaneLineColor;
    // Lanes of 35 pixels: a line on top of lanes 1 and 2, right of every event.
    const int32_t free = xOf(14.0);
    ASSERT_LT(free, area.getWidth() - 20);
    for (int32_t lane = 1; lane <= 2; ++lane) {
        SCOPED_TRACE(lane);
        EXPECT_EQ(pixel(free, 35 * lane), line);
        EXPECT_EQ(pixel(free, 35 * lane + 1), backdrop);
        EXPECT_EQ(pixel(free, 35 * lane - 1), backdrop);
    }
    // Each event fills its own lane from its start to its end, the others' lanes stay empty
    // at its time.
    const double starts[3] = {1.0, 3.0, 6.0};
    for (int32_t lane = 0; lane < 3; ++lane) {
        SCOPED_TRACE(lane);
        const int32_t middle = xOf(starts[lane] + 0.5);
        EXPECT_NE(pixel(middle, 35 * lane + 30), backdrop) << "the event shows in its lane";
        EXPECT_EQ(pixel(xOf(starts[lane]) - 2, 35 * lane + 30), backdrop) << "nothing before it";
        EXPECT_EQ(pixel(xOf(starts[lane] + 4.0) + 2, 35 * lane + 30), backdrop) << "nothing after it";
    }
    // The selected event's sync handle: 12 x 12 from the sync point's x, centred in lane 1.
    const int32_t hx = xOf(3.0 + 1.0), hy = 35 + (35 - 12) / 2;
    const uint32_t handle = PAudioPartViewer::kSyncHandleColor;
    EXPECT_EQ(pixel(hx, hy), handle);
    EXPECT_EQ(pixel(hx + 11, hy + 11), handle);
    EXPECT_NE(pixel(hx + 12, hy + 5), handle);
    EXPECT_NE(pixel(hx + 5, hy - 1), handle);
    EXPECT_NE(pixel(hx + 5, hy + 12), handle);
    // The unselected events show none.
    EXPECT_NE(pixel(xOf(1.0 + 0.0) + 3, 0 + (35 - 12) / 2 + 3), handle);

    // The whole window: the editor's own parts and the lanes' scroll view, each alone at its
    // rect.
    UView* content = findChild(window, "UBaseView");
    ASSERT_NE(content, nullptr);
    UView* lanes = findChild(content, "PTimeEditFrame");
    ASSERT_NE(lanes, nullptr);
    std::vector<Piece> pieces;
    std::vector<UView*> parts;
    content->getChildren(parts);
    for (UView* part : parts)
        if (part != lanes)
            pieces.push_back({part, inWindow(part)});
    std::vector<UView*> inLanes;
    lanes->getChildren(inLanes);
    const URect frame = inWindow(lanes);
    for (UView* part : inLanes) {
        URect r = part->getFrame();
        r.offset(frame.left, frame.top);
        pieces.push_back({part, r});
    }
    UDocWindow* scratch = open<UDocWindow>(window->getFrame(), "alone", window->getStyle());
    raster::PixelMap blank(1, 1, 32);
    // A viewer taken out of its window drops its selection; alone it shows the same one.
    AudioPartEditorScene* shownScene = scene.get();
    const raster::PixelMap expected = paintPiecesAlone(
        host, scratch,
        [&] {
            if (viewer->getWindow() == scratch) {
                viewer->selectEvent(shownScene->events[1], true);
                scratch->invalidateAll();
            }
            run();
        },
        pieces, &blank);
    EXPECT_GT(compareImages(shown, blank, 0).count, 20000) << "the parts show";
    expectGolden(shown, expected, "audio-part-editor-seen");
    scratch->close();
    scene.reset();
    run();
}

}} // namespace
} // namespace lumetra::testing
