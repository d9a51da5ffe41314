// The operator graph's views on the real root graph in a window of the headless server:
// box geometry, moving a box, pins that connect and disconnect, drops and selection.
#include "devices/audio/AGainOp.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/ABusOps.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "foundation/threads/FThreadPool.h"
#include "mixer/ui/AOperatorViews.h"
#include "mixer/ui/AOperatorWindow.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class OperatorViews : public WindowTest {
protected:
    OperatorViews()
    {
        FThreadPool::setProcessorCount(1);
        engine.blockSize = 64;
        createOperatorGraph();
        root = rootContainer();
        window = open<UDocWindow>(URect(20, 40, 620, 440), "graph");
        graph = new AOperatorContainerView(URect(0, 0, 600, 400), root);
        window->addChild(graph);
        run();
    }
    ~OperatorViews() override
    {
        window->removeChild(graph);
        graph->release();
        destroyOperatorGraph();
        // Instances are released through their templates: these go last.
        for (AOperator* op : templates)
            op->release();
        AOpXYZ::instance().clear();
        AudioGraph::resetInstance();
        AOperatorList::resetListIndex();
        AOpVirtualBus::resetBusNumbers();
        FThreadPool::setProcessorCount(0);
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // The graph takes the script's next press at the view's local point, then the rest plays.
    bool take(UView* view, int32_t x, int32_t y)
    {
        ui::EventRecord down;
        EXPECT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
        UController::getEventRecord() = down;
        controller->setClickButton(1);
        UPoint p(x, y);
        view->localToGlobal(p);
        graph->globalToLocal(p);
        const bool handled = graph->onMouseDown(p);
        run();
        return handled;
    }
    AOperator* addSurround(const char* name, int32_t x, int32_t y)
    {
        auto* panner = keep(new AOpSurround(name));
        AOperator* added = root->addOperator(panner, nullptr);
        added->setViewPosition(x, y);
        graph->rebuild();
        return added;
    }

    AOperator* keep(AOperator* op)
    {
        templates.push_back(op);
        return op;
    }

    std::vector<AOperator*> templates;
    FakeEngine engine;
    FakeHostBusses busses;
    AOperatorContainer* root = nullptr;
    UDocWindow* window = nullptr;
    AOperatorContainerView* graph = nullptr;
};

TEST_F(OperatorViews, ATenCharacterNameWithTwoInputsAndFiveOutputsMakesA77By63Box)
{
    AOperator* op = addSurround("Surround10", 30, 40);
    EXPECT_EQ(graph->getOperatorCount(), root->getOperatorCount() + root->getGroupCount());
    AOperatorView* box = graph->findBox(op);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getFrame(), URect(30, 40, 107, 103));
    ASSERT_EQ(box->getPinCount(), 7);
    // Inputs on the left first, then the outputs on the right, 11 pixels apart.
    ANodeView* pin = box->getFirstPin();
    for (int32_t i = 0; i < 7; ++i, pin = pin->getNextPin()) {
        ASSERT_NE(pin, nullptr);
        const bool input = i < 2;
        const int32_t row = input ? i : i - 2;
        EXPECT_EQ(pin->getFrame(), input ? URect(0, 3 + 11 * row, 8, 11 + 11 * row) : URect(69, 3 + 11 * row, 77, 11 + 11 * row)) << i;
        EXPECT_EQ(pin->getNode()->isInputNode(), input);
    }
    EXPECT_EQ(pin, nullptr);
    // A short name still gets the narrowest box; no pins make it 8 high.
    AOperator plain("ab", nullptr);
    EXPECT_EQ(AOperatorView::boxSize(&plain), URect(32, 8));
}

TEST_F(OperatorViews, DraggingABoxPastTheCornerStopsItAtZero)
{
    AOperator* op = addSurround("Panner", 40, 30);
    AOperatorView* box = graph->findBox(op);
    host.press(global(box, 20, 5)).moveTo(global(box, 0, 0), 30).moveTo(global(graph, -50, -80), 60).hold(30).release();
    EXPECT_TRUE(take(box, 20, 5));
    box = graph->findBox(op);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getFrame().left, 0);
    EXPECT_EQ(box->getFrame().top, 0);
    EXPECT_EQ(op->getViewX(), 0);
    EXPECT_EQ(op->getViewY(), 0);
    EXPECT_TRUE(op->isSelected());
}

TEST_F(OperatorViews, AConnectedPinDisconnectsAnUnconnectedOneReleasedElsewhereChangesNothing)
{
    AOperator* a = addSurround("A", 20, 20);
    AOperator* b = addSurround("B", 200, 20);
    ASSERT_TRUE(root->connectNodes(a, 0, b, 0));
    root->orderChain();
    graph->rebuild();
    ANodeView* out = graph->findPin(a->getOutputNode(1));
    ASSERT_NE(out, nullptr);
    // An unconnected pin dragged to empty space.
    host.press(global(out, 4, 4)).moveTo(global(graph, 400, 300), 40).hold(20).release();
    EXPECT_TRUE(take(out, 4, 4));
    EXPECT_FALSE(a->getOutputNode(1)->isConnected());
    EXPECT_TRUE(a->getOutputNode(0)->isConnected());
    // Dragged onto B's second input, it connects.
    out = graph->findPin(a->getOutputNode(1)); // the boxes are rebuilt after every change
    ANodeView* in = graph->findPin(b->getInputNode(1));
    host.press(global(out, 4, 4)).moveTo(global(in, 4, 4), 40).hold(20).release();
    EXPECT_TRUE(take(out, 4, 4));
    EXPECT_EQ(a->getOutputNode(1)->getConnection(0), b->getInputNode(1));
    // A press on a connected pin disconnects it.
    ANodeView* connected = graph->findPin(a->getOutputNode(0));
    host.click(global(connected, 4, 4));
    EXPECT_TRUE(take(connected, 4, 4));
    EXPECT_FALSE(a->getOutputNode(0)->isConnected());
    EXPECT_FALSE(b->getInputNode(0)->isConnected());
    EXPECT_TRUE(a->getOutputNode(1)->isConnected());
}

TEST_F(OperatorViews, ADroppedOperatorStandsAtTheDropPointAcrossRebuilds)
{
    AOperator* panner = keep(new AOpSurround("Dropped"));
    UDragPack wrong(nullptr, nullptr, 0);
    EXPECT_FALSE(graph->onDragEnter(UPoint(10, 10), &wrong));
    EXPECT_FALSE(graph->onDrop(UPoint(10, 10), &wrong));
    EXPECT_EQ(graph->getDropResult(), 0);
    UDragPack drag(panner, nullptr, 0);
    EXPECT_TRUE(graph->onDragEnter(UPoint(150, 90), &drag));
    EXPECT_TRUE(graph->onDragOver(UPoint(150, 90), &drag));
    ASSERT_TRUE(graph->onDrop(UPoint(150, 90), &drag));
    EXPECT_EQ(graph->getDropResult(), 2);
    AOperator* added = root->findOperator("Dropped");
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, panner) << "an initialised instance is appended";
    ASSERT_NE(graph->findBox(added), nullptr);
    EXPECT_EQ(graph->findBox(added)->getFrame().left, 150);
    graph->rebuild();
    ASSERT_NE(graph->findBox(added), nullptr);
    EXPECT_EQ(graph->findBox(added)->getFrame().left, 150);
    EXPECT_EQ(graph->findBox(added)->getFrame().top, 90);
}

TEST_F(OperatorViews, SelectingOneBoxDeselectsTheOthers)
{
    AOperator* a = addSurround("A", 20, 20);
    AOperator* b = addSurround("B", 200, 20);
    AOperatorView* boxA = graph->findBox(a);
    AOperatorView* boxB = graph->findBox(b);
    const int32_t unselected = boxA->bodyColour();
    host.click(global(boxA, 20, 5));
    EXPECT_TRUE(take(boxA, 20, 5));
    EXPECT_TRUE(a->isSelected());
    EXPECT_NE(boxA->bodyColour(), unselected);
    host.click(global(boxB, 20, 5));
    EXPECT_TRUE(take(boxB, 20, 5));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(boxA->bodyColour(), unselected);
    // Body colours by state: not scheduled 1/4, scheduled and inactive 15/17, active 24/26.
    a->setScheduled(false);
    EXPECT_EQ(boxA->bodyColour(), 1);
    b->setScheduled(false);
    EXPECT_EQ(boxB->bodyColour(), 4);
    b->setScheduled(true);
    b->setActive(false);
    EXPECT_EQ(boxB->bodyColour(), 17);
    b->setActive(true);
    EXPECT_EQ(boxB->bodyColour(), 26);
}

TEST_F(OperatorViews, AChangedGraphIsRedrawnWithNewBoxes)
{
    const int32_t before = graph->getOperatorCount();
    AOperator* added = root->addOperator(keep(new AOpSurround("Late")), nullptr);
    root->orderChain(); // marks the root changed
    graph->invalidateFrame();
    run();
    EXPECT_EQ(graph->getOperatorCount(), before + 1);
    EXPECT_NE(graph->findBox(added), nullptr);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A row of the operator list dragged onto the graph adds an instance of its operator where it
// was dropped.
TEST_F(OperatorViews, AListRowDraggedOntoTheGraphAddsItsOperatorThere)
{
    AOperatorList list;
    auto* panner = keep(new AOpSurround("Listed"));
    list.add(panner);
    AOperatorListView rows(&list);
    EXPECT_STREQ(rows.getRowText(0), "Listed");
    EXPECT_EQ(rows.getRowText(1), nullptr);
    EXPECT_FALSE(rows.editCell(URect(0, 0, 100, 16), 0, 0, true)) << "not from the keyboard";

    host.press(global(graph, 500, 350)).moveTo(global(graph, 520, 360), 40).moveTo(global(graph, 240, 130), 80).hold(40).release();
    ui::EventRecord down;
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
    UController::getEventRecord() = down;
    controller->mouseDown(UPoint(down.where.h, down.where.v)); // on empty graph: it only notes the press
    EXPECT_TRUE(rows.editCell(URect(0, 0, 100, 16), 0, 0, false));
    run();
    AOperator* added = root->findOperator("Listed");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(graph->getDropResult(), 2);
    EXPECT_NE(graph->findBox(added), nullptr);
    list.remove(panner);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The graph's window shows the root graph beside the native operators; a row of the list
// dragged onto the graph adds that operator.
TEST_F(OperatorViews, TheOperatorWindowShowsTheRootGraphBesideTheNativeList)
{
    AOperator* native = keep(new AOpSurround("Native"));
    nativeOperatorList()->add(native);
    auto* shown = new AOperatorWindow(URect(40, 480, 640, 780), UWindow::kStyleCloseBox);
    registerWindow(shown);
    shown->show();
    run();
    ASSERT_NE(shown->getGraphView(), nullptr);
    EXPECT_EQ(shown->getGraphView()->getContainer(), rootContainer());
    EXPECT_EQ(shown->getGraphView()->getOperatorCount(), root->getOperatorCount() + root->getGroupCount());
    ASSERT_NE(shown->getListView(), nullptr);
    EXPECT_EQ(shown->getListView()->getRowCount(), nativeOperatorList()->count());
    EXPECT_EQ(shown->getListView()->getFrame().getWidth(), AOperatorWindow::kListWidth);
    nativeOperatorList()->remove(native);
    shown->close();
    run();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::vector<int32_t> gRequests;

// A double click on the box of an operator in a send or insert slot asks for the mixer's
// effects window; one without a slot and without an editor opens nothing.
TEST_F(OperatorViews, ADoubleClickOnASlotsBoxAsksForTheEffectsWindow)
{
    gRequests.clear();
    setOperatorEffectsWindowOpener([](int32_t request) { gRequests.push_back(request); });
    auto* plain = keep(new AGainOp(2)); // no editor of its own
    AOperator* op = root->addOperator(plain, nullptr);
    ASSERT_NE(op, nullptr);
    op->setViewPosition(40, 200);
    graph->rebuild();
    AOperatorView* box = graph->findBox(op);
    ASSERT_NE(box, nullptr);
    // The clicks go the whole way: the controller hands them to the box under the mouse.
    host.doubleClick(global(box, 12, 4));
    run();
    EXPECT_TRUE(gRequests.empty()) << "no slot: nothing";
    op->setSlotIndex(1);
    box = graph->findBox(op);
    host.hold(1000).doubleClick(global(box, 12, 4));
    run();
    EXPECT_EQ(gRequests, std::vector<int32_t>{1001});
    setOperatorEffectsWindowOpener(nullptr);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A double click on a plug-in operator without a slot opens a display of its effect's
// controls, sized to them; without a maker of controls nothing opens.
TEST_F(OperatorViews, ADoubleClickOnAPlugInWithoutASlotOpensItsDisplay)
{
    auto* plain = keep(new AGainOp(2));
    AOperator* op = root->addOperator(plain, nullptr);
    op->setViewPosition(40, 200);
    op->setPlugIn(true);
    FakeProcessor processor(2, 2);
    FakeEffect effect(processor);
    op->setEffect(&effect, true);
    graph->rebuild();
    const size_t before = desktop->getWindows(UDesktop::kDocumentPlane).size();
    host.doubleClick(global(graph->findBox(op), 12, 4));
    run();
    EXPECT_EQ(desktop->getWindows(UDesktop::kDocumentPlane).size(), before) << "no controls to show";

    AOperatorDisplay::setControlsMaker([](ANEffectInterface*) -> UView* { return new UView(URect(0, 0, 150, 90), "controls"); });
    host.hold(1000).doubleClick(global(graph->findBox(op), 12, 4));
    run();
    AOperatorDisplay* display = nullptr;
    for (UWindow* w : desktop->getWindows(UDesktop::kDocumentPlane))
        if (auto* d = dynamic_cast<AOperatorDisplay*>(w))
            display = d;
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getWidth(), 150);
    EXPECT_EQ(display->getHeight(), 90);
    EXPECT_EQ(display->getStyle(), AOperatorDisplay::kStyle);
    EXPECT_EQ(op->getEditor(), nullptr) << "not the operator's editor";
    AOperatorDisplay::setControlsMaker(nullptr);
    display->close();
    run();
    op->setEffect(nullptr, true);
}

}} // namespace
} // namespace lumetra::testing
