// The operator graph as a window shows it: three boxes and two wires, against a map the test
// paints from the rules: each box drawn alone at the rect its operator's position and size
// give, and a line from the centre of each connected output pin to the centre of its input
// pin, pins at (0, 3 + 11i) and (w - 8, 3 + 11i), 8 pixels square.
#include "devices/audio/ANode.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/ABusOps.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "foundation/threads/FThreadPool.h"
#include "mixer/ui/AOperatorViews.h"
#include "mixer/ui/tests/OperatorGraphScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UDrawPort.h"
#include "mixer/ui/tests/WindowContent.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Lines between points given in its own coordinates, drawn with pen colour 0.
class WireRule : public UView {
public:
    WireRule(const URect& frame, std::vector<std::pair<UPoint, UPoint>> wires) : UView(frame, nullptr), wires_(std::move(wires)) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        port.setPenColor(0);
        for (const auto& [from, to] : wires_) {
            port.moveTo(from);
            port.lineTo(to);
        }
    }

private:
    std::vector<std::pair<UPoint, UPoint>> wires_;
};

class OperatorGraphSeen : public WindowTest {
protected:
    OperatorGraphSeen()
    {
        FThreadPool::setProcessorCount(1);
        createOperatorGraph();
    }
    ~OperatorGraphSeen() override
    {
        destroyOperatorGraph();
        AOpXYZ::instance().clear();
        AudioGraph::resetInstance();
        AOperatorList::resetListIndex();
        AOpVirtualBus::resetBusNumbers();
        FThreadPool::setProcessorCount(0);
    }
    raster::PixelMap contentOf(UDocWindow* window) { return windowContent(host, window); }

    FakeEngine engine;
    FakeHostBusses busses;
};

TEST_F(OperatorGraphSeen, ThreeBoxesAndTwoWiresAsTheRulesPaintThem)
{
    OperatorGraphScene scene;
    AOperator* const* ops = scene.ops;
    const UPoint* places = scene.places;
    const URect frame = kOperatorGraphWindowFrame;
    UDocWindow* seen = open<UDocWindow>(frame, "graph");
    scene.show(seen);
    UDocWindow* rule = open<UDocWindow>(frame, "rule");
    std::vector<std::pair<UPoint, UPoint>> wires;
    auto pinCentre = [&](int box, bool output, int i) {
        const URect size = AOperatorView::boxSize(ops[box]);
        return UPoint(places[box].x + (output ? size.getWidth() - 8 : 0) + 4, places[box].y + 3 + 11 * i + 4);
    };
    for (int i = 0; i < 3; ++i) {
        URect r = AOperatorView::boxSize(ops[i]);
        r.offset(places[i].x, places[i].y);
        rule->addChild(new AOperatorView(r, ops[i]));
    }
    wires.emplace_back(pinCentre(0, true, 0), pinCentre(1, false, 0));
    wires.emplace_back(pinCentre(1, true, 3), pinCentre(2, false, 1));
    rule->addChild(new WireRule(URect(0, 0, frame.getWidth(), frame.getHeight()), wires));

    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(seen);
    const raster::PixelMap expected = contentOf(rule);
    // The wires are there: a pixel of the first wire's middle is the pen's, not the background.
    const UPoint mid((wires[0].first.x + wires[0].second.x) / 2, (wires[0].first.y + wires[0].second.y) / 2);
    EXPECT_NE(expected.color(mid.x, mid.y).packed(), expected.color(mid.x, 215).packed());
    expectGolden(shown, expected, "operator-graph-rule", 0);

    seen->close();
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
