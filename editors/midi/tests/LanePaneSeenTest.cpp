// The key editor's pane with a Velocity and a controller 7 lane in a window, against a map
// painted from the geometry: every view of the pane drawn alone, at its own rectangle, over
// the pane without it.
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/PMidiControllerSelectView.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/midi/tests/LanePaneScene.h"
#include "mixer/ui/tests/WindowContent.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class LanePaneSeen : public WindowTest {};

TEST_F(LanePaneSeen, EveryViewOfThePaneShowsAtItsOwnRectangle)
{
    LanePaneScene scene;
    UDocWindow* seen = open<UDocWindow>(kLanePaneWindowFrame, "pane");
    scene.show(seen);
    const auto capture = [&] {
        seen->invalidateAll();
        run();
        return windowContent(host, seen);
    };
    const raster::PixelMap shown = capture();
    // Two lanes under the note display, the controller lane's bars in view.
    const std::vector<PMidiControllerView*> lanes = scene.display()->getLanes();
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[1]->getLaneKind(), PMidiControllerView::kController);
    EXPECT_EQ(lanes[1]->getNumber(), 7);
    std::vector<UView*> children;
    scene.frame()->getChildren(children);
    int32_t columns = 0;
    for (UView* child : children)
        columns += dynamic_cast<PMidiControllerSelectView*>(child) ? 1 : 0;
    EXPECT_EQ(columns, 2);

    const raster::PixelMap expected = paintChildrenAlone(scene.frame(), capture);
    scene.frame()->hide();
    EXPECT_GT(compareImages(shown, capture(), 0).count, 1000) << "the pane shows";
    scene.frame()->show();
    expectGolden(shown, expected, "lane-pane-seen", 0);
    seen->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
