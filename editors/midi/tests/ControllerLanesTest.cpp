// The controller lanes of a MIDI editor's pane in a real editor window: lanes inserted
// under the note display with their selector columns and separators, removed again,
// collected into the part and into a window layout, and restored from both.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "editors/midi/MMidiEditController.h"
#include "editors/midi/PMidiControllerSelectView.h"
#include "editors/midi/tests/LanePaneScene.h"
#include "editors/midi/tests/MidiEditPaneFixture.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "midi/data/TControllerLaneDef.h"
#include "midi/setup/PControllerValue.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/USeparatorView.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ControllerLanesTest = MidiEditPaneTest;

TEST_F(ControllerLanesTest, TheFirstLaneTakesAQuarterOfTheNoteDisplayAndIsAVelocityLane)
{
    open(false);
    const int32_t before = displayHeight();
    const int32_t frameBottom = frame()->getBounds().bottom;
    ASSERT_GT(before, 4 * 44);
    unit->insertLanes(nullptr);
    const int32_t total = before / 4;
    ASSERT_EQ(lanes().size(), 1u);
    PMidiControllerView* lane = lanes()[0];
    lumetra::UScrollView* laneScroll = MMidiEditController::scrollViewOf(lane);
    ASSERT_NE(laneScroll, nullptr);
    // The separator's 4 pixels come half from each side.
    EXPECT_EQ(displayHeight(), before - total - 2);
    EXPECT_EQ(laneScroll->getFrame().getHeight(), total - 2);
    EXPECT_EQ(laneScroll->getFrame().bottom, frameBottom);
    EXPECT_EQ(lane->getLaneKind(), PMidiControllerView::kVelocity);
    EXPECT_EQ(lane->getSizeMode(), MMidiEditController::kLaneViewSizeMode);
    EXPECT_EQ(laneScroll->getSizeMode(), MMidiEditController::kLaneSizeMode);
    EXPECT_EQ(unit->scroll->getSizeMode(), MMidiEditController::kDisplaySizeMode);
    // The selector column, 50 wide, left of the vertical separator's line.
    const std::vector<PMidiControllerSelectView*> columns = childrenOfKind<PMidiControllerSelectView>();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0]->getLane(), lane);
    EXPECT_EQ(columns[0]->getFrame().getWidth(), 50);
    EXPECT_EQ(columns[0]->getFrame().right, laneScroll->getFrame().left - USeparatorView::getThickness());
    EXPECT_EQ(columns[0]->getSizeMode(), MMidiEditController::kSelectorSizeMode);
    // The separator between them keeps 84 for the note display and 42 for the lane.
    ASSERT_EQ(horizontalSeparators(), 1);
    for (USeparatorView* s : childrenOfKind<USeparatorView>())
        if (s->isHorizontal()) {
            EXPECT_EQ(s->getFirstMinimum(), 84);
            EXPECT_EQ(s->getSecondMinimum(), 42);
            EXPECT_EQ(s->getFirstView(0), unit->scroll);
            EXPECT_EQ(s->getSecondView(0), laneScroll);
        }
    EXPECT_EQ(unit->left->getFrame().bottom, before - total - 2);
}

TEST_F(ControllerLanesTest, AShortNoteDisplayStillGivesTheFirstLaneFortyFourPixels)
{
    open(false);
    // Heights around four times 44: a quarter below 44 is raised to it.
    for (int32_t height : {172, 176, 180}) {
        URect f = unit->scroll->getFrame();
        f.bottom = f.top + height;
        unit->scroll->setFrame(f, false);
        const int32_t frameBottom = frame()->getBounds().bottom;
        // The display must end at the pane's bottom to be the bottom pane.
        f.offset(0, frameBottom - f.bottom);
        unit->scroll->setFrame(f, false);
        unit->insertLanes(nullptr);
        ASSERT_EQ(lanes().size(), 1u) << height;
        EXPECT_EQ(displayHeight(), height - std::max(height / 4, 44) - 2) << height;
        unit->removeLane(lanes()[0]);
        EXPECT_EQ(displayHeight(), height) << height;
    }
}

TEST_F(ControllerLanesTest, DefinitionsInsertTheirLanesTopToBottomAndAreCollectedBack)
{
    open(false);
    const int32_t before = displayHeight();
    CmLinkedList* list = definitions({{60, 0, 0}, {80, 6, 7}, {100, 3, 61}});
    unit->insertLanes(list);
    list->release();
    EXPECT_EQ(displayHeight(), before - 240 - 2);
    // Each lane's pane is its height; its separator takes its share from the pane above.
    const std::vector<Lane> panes = shown();
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(std::get<1>(panes[0]), 0);
    EXPECT_EQ(std::get<1>(panes[1]), 6);
    EXPECT_EQ(std::get<2>(panes[1]), 7);
    EXPECT_EQ(std::get<1>(panes[2]), 3);
    EXPECT_EQ(std::get<2>(panes[2]), 61);
    EXPECT_EQ(horizontalSeparators(), 3);
    // Each definition's height holds its lane's share of the separators: half of the one
    // above, half of the one below (the last lane has none below).
    EXPECT_EQ(std::get<0>(panes[0]), 56);
    EXPECT_EQ(std::get<0>(panes[1]), 76);
    EXPECT_EQ(std::get<0>(panes[2]), 98);
    // Collected back, they are the definitions again.
    CmLinkedList* collected = newLaneList();
    unit->storeLanes(collected, false);
    EXPECT_EQ(stored(collected), (std::vector<Lane>{{60, 0, 0}, {80, 6, 7}, {100, 3, 61}}));
    collected->release();
}

TEST_F(ControllerLanesTest, RemovingTheKeyEditorsOnlyLaneGivesItsHeightBack)
{
    open(false);
    const int32_t before = displayHeight();
    unit->insertLanes(nullptr);
    unit->removeLane(lanes()[0]);
    EXPECT_TRUE(lanes().empty());
    EXPECT_EQ(displayHeight(), before);
    EXPECT_EQ(horizontalSeparators(), 0);
    EXPECT_TRUE(childrenOfKind<PMidiControllerSelectView>().empty());
}

TEST_F(ControllerLanesTest, RemovingAMiddleLaneLetsThePaneAboveGainItsHeight)
{
    open(false);
    CmLinkedList* list = definitions({{60, 1, 0}, {80, 2, 0}, {100, 4, 0}});
    unit->insertLanes(list);
    list->release();
    const std::vector<Lane> before = shown();
    const int32_t display = displayHeight();
    PMidiControllerView* middle = nullptr;
    for (PMidiControllerView* lane : lanes())
        if (lane->getLaneKind() == 2)
            middle = lane;
    ASSERT_NE(middle, nullptr);
    unit->removeLane(middle);
    const std::vector<Lane> after = shown();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(horizontalSeparators(), 2);
    // The lane above slides down, keeping its height; the note display gains the space.
    EXPECT_EQ(std::get<0>(after[0]), std::get<0>(before[0]));
    EXPECT_EQ(std::get<0>(after[1]), std::get<0>(before[2]));
    EXPECT_EQ(displayHeight(), display + std::get<0>(before[1]) + 4);
}

TEST_F(ControllerLanesTest, TheDrumEditorsOnlyLaneStays)
{
    open(true);
    unit->insertLanes(nullptr);
    ASSERT_EQ(lanes().size(), 1u);
    unit->removeLane(lanes()[0]);
    EXPECT_EQ(lanes().size(), 1u);
    CmLinkedList* second = definitions({{60, 1, 0}});
    unit->insertLanes(second);
    second->release();
    ASSERT_EQ(lanes().size(), 2u);
    unit->removeLane(lanes()[1]);
    EXPECT_EQ(lanes().size(), 1u);
}

TEST_F(ControllerLanesTest, ATwoLaneLayoutRoundTripsAndIsKeptWhenTheEditorRestores)
{
    open(false);
    CmLinkedList* list = definitions({{70, 1, 0}, {90, 6, 7}});
    unit->insertLanes(list);
    list->release();
    FAttributes layout;
    EXPECT_TRUE(unit->saveAttributes(layout));
    EXPECT_EQ(layout.getInt(TControllerLaneDef::kCountKey), 2);
    std::vector<int64_t> modes;
    for (int64_t v = 0; layout.getNextInt(TControllerLaneDef::kViewModeKey, v);)
        modes.push_back(v);
    EXPECT_EQ(modes, (std::vector<int64_t>{1, 6}));

    const std::vector<PMidiControllerView*> old = lanes();
    for (PMidiControllerView* lane : old)
        unit->removeLane(lane);
    ASSERT_TRUE(lanes().empty());
    EXPECT_TRUE(unit->loadAttributes(layout));
    EXPECT_TRUE(unit->getLaneFlags() & MMidiEditController::kLanesRestored);
    const std::vector<Lane> back = shown();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(std::get<1>(back[0]), 1);
    EXPECT_EQ(std::get<1>(back[1]), 6);
    EXPECT_EQ(std::get<2>(back[1]), 7);
}

TEST_F(ControllerLanesTest, APartWithoutLanesGetsOneVelocityLaneAndStoredLanesComeBack)
{
    open(false);
    unit->restoreLanes(false);
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(std::get<1>(shown()[0]), 0);
    setPartLanes(parts[0], definitions({{60, 4, 0}, {80, 6, 64}}));
    unit->restoreLanes(true);
    const std::vector<Lane> back = shown();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(std::get<1>(back[0]), 4);
    EXPECT_EQ(std::get<2>(back[1]), 64);
    // An empty stored list gives no lane.
    setPartLanes(parts[0], newLaneList());
    unit->restoreLanes(false);
    EXPECT_TRUE(lanes().empty());
}

TEST_F(ControllerLanesTest, StoringLanesIntoThePartHonoursLockLanes)
{
    open(false);
    CmLinkedList* list = definitions({{60, 2, 0}});
    unit->insertLanes(list);
    list->release();
    auto* lock = new UIntValue(0, 1);
    unit->setLockLanesValue(lock);
    lock->setValue(1);
    unit->storeLanes(nullptr, false);
    EXPECT_EQ(getPartLanes(parts[0]), nullptr) << "locked: nothing stored";
    unit->storeLanes(nullptr, true);
    CmLinkedList* kept = getPartLanes(parts[0]);
    EXPECT_EQ(stored(kept).size(), 1u);
    kept->release();
    unit->setLockLanesValue(nullptr);
    lock->release();
}

TEST_F(ControllerLanesTest, ApplyLanesCarriesTheLanesToTheNextPart)
{
    open(false);
    CmLinkedList* list = definitions({{60, 1, 0}, {80, 6, 10}});
    unit->insertLanes(list);
    list->release();
    auto* apply = new UIntValue(0, 1);
    apply->setValue(1);
    unit->setApplyLanesValue(apply);
    apply->release();
    unit->view->addContext(partContexts[1]);
    // The note display's own change of part stores the lanes into the part it leaves.
    unit->view->setCurrentContext(partContexts[1]);
    CmLinkedList* left = getPartLanes(parts[0]);
    EXPECT_EQ(stored(left).size(), 2u);
    if (left)
        left->release();
    run(); // the display's posted update arrives
    EXPECT_EQ(shown().size(), 2u) << "the lanes stay";
    CmLinkedList* carried = getPartLanes(parts[1]);
    const std::vector<Lane> lanesOfNext = stored(carried);
    ASSERT_EQ(lanesOfNext.size(), 2u);
    EXPECT_EQ(std::get<1>(lanesOfNext[1]), 6);
    EXPECT_EQ(std::get<2>(lanesOfNext[1]), 10);
    carried->release();
    // Without it, the next part's own lanes (none: one Velocity lane) replace them.
    unit->setApplyLanesValue(nullptr);
    setPartLanes(parts[0], nullptr);
    unit->view->setCurrentContext(partContexts[0]);
    setPartLanes(parts[0], nullptr); // what the switch stored into it goes again
    FMessage update(MMidiEditController::kUpdateLanesMessage);
    unit->handleMessage(&update);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(std::get<1>(shown()[0]), 0);
    unit->view->removeContext(partContexts[1]);
}

// The key editor's pane with a Velocity and a controller 7 lane as the window shows it,
// against a map painted from the geometry: every view of the pane drawn alone at its own
// rectangle over the pane without it.
TEST_F(ControllerLanesTest, SeenAKeyEditorPaneWithAVelocityAndAControllerSevenLane)
{
    open(false);
    PMidiSetup::get().getControllerSet().set(7);
    note(1.0, 2.0, 60);
    note(4.0, 1.0, 64, 40);
    place(new MMidiController(7, 100), 2.0);
    place(new MMidiController(7, 20), 6.0);
    CmLinkedList* list = definitions({{90, 0, 0}, {90, 6, 7}});
    unit->insertLanes(list);
    list->release();
    ASSERT_EQ(shown().size(), 2u);
    std::vector<PMidiControllerSelectView*> columns = childrenOfKind<PMidiControllerSelectView>();
    ASSERT_EQ(columns.size(), 2u);
    for (PMidiControllerSelectView* c : columns)
        if (c->getLane()->getLaneKind() == PMidiControllerView::kController) {
            CmStr text;
            PControllerValue::textFor(7, text);
            EXPECT_STREQ(c->getMenuValue()->getStringAt(c->getMenuValue()->getValue()), (std::string(text.text()) + " *").c_str());
        }
    const auto capture = [&] {
        window->invalidateAll();
        run();
        host.server().flush();
        return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
    };
    const raster::PixelMap seen = capture();
    const raster::PixelMap expected = paintChildrenAlone(frame(), capture);
    frame()->hide();
    EXPECT_GT(compareImages(seen, capture(), 0).count, 1000) << "the pane shows";
    frame()->show();
    expectGolden(seen, expected, "controller-lanes-pane-seen", 0);
}

// A lane shows the position cursor where the editor's cursors are, and the step line only
// while step input has the insert position on.
TEST_F(ControllerLanesTest, ALaneShowsTheCursorAndTheStepLineOnlyWithStepInput)
{
    open(false);
    unit->insertLanes(nullptr);
    PMidiControllerView* plain = lanes()[0];
    EXPECT_TRUE(plain->hasViewerFlag(PTimeView::kCursorVisible));
    EXPECT_FALSE(plain->hasViewerFlag(PTimeView::kMouseLineVisible));
    EXPECT_EQ(plain->getCursorX(), editor->getTransportCursorPixel());
    editor->setInsertPositionEnabled(true);
    CmLinkedList* list = definitions({{60, 1, 0}});
    unit->insertLanes(list);
    list->release();
    ASSERT_EQ(lanes().size(), 2u);
    PMidiControllerView* stepped = lanes()[1] == plain ? lanes()[0] : lanes()[1];
    EXPECT_TRUE(stepped->hasViewerFlag(PTimeView::kMouseLineVisible));
    EXPECT_EQ(stepped->getMouseLineX(), editor->getInsertCursorPixel());
}

}} // namespace
} // namespace lumetra::testing
