// The editor window as the time edit controller builds it from its edit units: the root,
// the ruler container, the lanes with their headers and separators, the bottom bar, and
// the lane actions (spreading a height change, cutting, moving, inserting, replacing).

#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PLaneControlView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "editors/timeview/PTimeView.h"
#include "editors/timeview/tests/LaneEditorScene.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "editors/timeview/PZoomMemory.h"
#include "ui/windows/UMenu.h"
#include "framework/GAction.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GViewer.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/USlider.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The height below comes to 736: the ruler container takes 0 to 20, the lane container 20 to 720
// and the bottom bar 720 to 736. The lane frames in the expectations are relative to the lane
// container, so they run from 0 to 700.
constexpr int32_t kWidth = 600;
// 700 pixels of lanes: the ruler's 20 above, the bar's 16 below.
constexpr int32_t kHeight = 700 + 20 + kBarWidth;

// The fixture holds one scene and a borrowed pointer to its editor. That pointer is valid only
// while the scene lives, so a test that resets the scene must call open again before it uses the
// editor.
class EditorLayoutTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The spread index is static and would otherwise carry over from the previous test, which
        // would move the spare pixels that the expected spans count on. The transport is reset for
        // the same reason.
        TGTransport::resetForTesting();
        PTimeEditController::resetSpreadIndexForTesting();
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        // Gives up the reference that came with new, once the scheme has been handed over for its
        // three roles.
        scheme->release();
    }
    void TearDown() override
    {
        // The scene goes first, so that its window and views are gone before the schemes and the
        // model services they were built with are reset.
        scene.reset();
        UScheme::resetSchemes();
        MModelServices::resetForTesting();
    }
    void open(int32_t height, const std::vector<int32_t>& extents, uint32_t options = 0)
    {
        // The assignment builds the new scene before it destroys the old one. Tests that open
        // twice therefore reset the scene themselves first, so that two editors do not exist at
        // once.
        scene = std::make_unique<LaneEditorScene>(kWidth, height, extents, options);
        editor = scene->editor();
        run();
    }
    // Null in single-unit mode, where the remaining unit's content sits directly in the root view.
    // The helpers below then return empty lists.
    UView* container() const { return editor->getLaneContainer(); }
    // The lane frames top to bottom, leaving the separators where they are.
    std::vector<UView*> lanes() const
    {
        std::vector<UView*> out;
        std::vector<UView*> children;
        if (UView* c = container())
            c->getChildren(children);
        for (UView* child : children)
            if (!child->isA("USeparatorView"))
                out.push_back(child);
        // Sorted by top edge, so index 0 is the topmost lane whatever order the children were
        // added in.
        std::sort(out.begin(), out.end(), [](UView* a, UView* b) { return a->getFrame().top < b->getFrame().top; });
        return out;
    }
    std::vector<USeparatorView*> separators() const
    {
        std::vector<USeparatorView*> out;
        std::vector<UView*> children;
        if (UView* c = container())
            c->getChildren(children);
        for (UView* child : children)
            if (child->isA("USeparatorView"))
                out.push_back(static_cast<USeparatorView*>(child));
        std::sort(out.begin(), out.end(), [](UView* a, UView* b) { return a->getFrame().top < b->getFrame().top; });
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> spans() const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (UView* lane : lanes())
            out.emplace_back(lane->getFrame().top, lane->getFrame().bottom);
        return out;
    }
    // Completes the message with an "Edit" action of the given name and hands it straight to the
    // editor, without posting it. The result is the editor's answer: the tests expect 1 for an
    // action carried out and -1 for one refused.
    int32_t lanePerform(const char* name, FMessage& message)
    {
        message.setObject("Action", new GAction("Edit", name), 1);
        return offerMessage(editor, &message);
    }
    // A point of a view in global coordinates.
    static raster::Point global(UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        // raster::Point takes the vertical coordinate first, UPoint the horizontal one, hence the
        // swap. The casts are needed because braces do not allow the narrowing to 16 bits.
        return raster::Point{int16_t(p.y), int16_t(p.x)};
    }

    std::unique_ptr<LaneEditorScene> scene;
    PTimeEditController* editor = nullptr;
};

using Spans = std::vector<std::pair<int32_t, int32_t>>;

// Two lanes are the smallest number that keeps the editor out of single-unit mode, so this layout
// has lane headers and a separator as well as the ruler and the bar.
TEST_F(EditorLayoutTest, TheWindowIsBuiltFromTheUnitsWithRulerLanesAndBottomBar)
{
    open(kHeight, {300, 300});
    UView* root = editor->getRootView();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->isA("UBaseView"));
    EXPECT_EQ(static_cast<lumetra::UBaseView*>(root)->getWindowStyle(), 12799u);
    EXPECT_FALSE(editor->getState() & PTimeEditController::kSingleUnit);

    // The ruler: in its container (L, 0, W - R, 20), 16 high, in a scroll view narrower by
    // the scroll bar's width and one pixel; the format button beside it.
    PTimeScaleView* ruler = editor->getTimeScaleView();
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->getHeight(), 16);
    EXPECT_EQ(ruler->getOptions(), 4);
    // Climbs from the ruler to the view named "TimeScale", since the scroll view lies between
    // them. The loop also ends at the top of the tree with null, which the assertion after it
    // catches.
    UView* box = ruler->getParent();
    while (box && box->getName().compare("TimeScale") != 0)
        box = box->getParent();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getFrame(), URect(0, 0, kWidth, 20));
    EXPECT_EQ(box->getSizeMode(), 0x500u);
    auto* scroll = editor->getScrollView();
    ASSERT_NE(scroll, nullptr);
    // With a bar width of 16 the scroll view ends at 583 and the format button starts at 584,
    // which leaves one free pixel column between them.
    EXPECT_EQ(scroll->getFrame(), URect(0, 0, kWidth - (kBarWidth + 1), 20));
    std::vector<UView*> inBox;
    box->getChildren(inBox);
    ASSERT_EQ(inBox.size(), 2u);
    ASSERT_TRUE(inBox[1]->isA("PTimeScaleMenu"));
    EXPECT_EQ(inBox[1]->getFrame(), URect(kWidth - kBarWidth, 0, kWidth, 20));
    // The ruler's own unit: an extra one that has it as its sub-controller.
    ASSERT_EQ(editor->countUnits(), 3);
    // Searches the units instead of testing a fixed index, because the position of the ruler's
    // unit is not part of what is checked.
    bool owned = false;
    for (int32_t u = 0; u < editor->countUnits(); ++u)
        owned = owned || editor->getUnit(u)->getSubController(0) == ruler;
    EXPECT_TRUE(owned);

    // The bottom bar along the bottom: (L, H - m, W - R - m, H), its slider the last 80.
    UView* bar = editor->getBottomBar();
    ASSERT_NE(bar, nullptr);
    // In numbers (0, 720, 584, 736). The children's frames below are relative to the bar: the
    // first part runs from 0 to 504, the slider from 504 to 584.
    EXPECT_EQ(bar->getFrame(), URect(0, kHeight - kBarWidth, kWidth - kBarWidth, kHeight));
    EXPECT_EQ(bar->getSizeMode(), 0xD00u);
    std::vector<UView*> inBar;
    bar->getChildren(inBar);
    ASSERT_EQ(inBar.size(), 2u);
    EXPECT_EQ(inBar[0]->getFrame(), URect(0, 0, kWidth - kBarWidth - 80, kBarWidth));
    ASSERT_TRUE(inBar[1]->isA("USlider"));
    EXPECT_EQ(static_cast<USlider*>(inBar[1])->getStyle(), 0x110u);
    EXPECT_EQ(inBar[1]->getFrame(), URect(kWidth - kBarWidth - 80, 0, kWidth - kBarWidth, kBarWidth));

    // Each lane: its content from 24 down, its header above.
    ASSERT_EQ(container()->getFrame(), URect(0, 20, kWidth, kHeight - kBarWidth));
    // The content is the first child and the header the second, although the header lies above it
    // on screen. The frames are relative to the lane, so both lanes give the same numbers.
    for (UView* lane : lanes()) {
        std::vector<UView*> parts;
        lane->getChildren(parts);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_TRUE(parts[0]->isA("PTimeEditFrame"));
        EXPECT_EQ(parts[0]->getFrame().top, 24);
        EXPECT_EQ(parts[0]->getSizeMode(), 0xF00u);
        ASSERT_TRUE(parts[1]->isA("PLaneControlView"));
        EXPECT_EQ(parts[1]->getFrame(), URect(0, 0, kWidth, 24));
        EXPECT_EQ(parts[1]->getSizeMode(), 0x700u);
    }
    // "Before Open" put one 4-pixel separator between the two, flags 1.
    ASSERT_EQ(separators().size(), 1u);
    EXPECT_EQ(separators()[0]->getSeparatorFlags(), 1u);
    EXPECT_EQ(separators()[0]->getFrame().getHeight(), 4);
}

TEST_F(EditorLayoutTest, TheLaneHeadersAsSeen)
{
    open(kHeight, {300, 300});
    // Brings pending drawing to the server, so that the capture shows the finished headers.
    host.server().flush();
    const auto* shown = static_cast<ui::Window*>(scene->window()->getWindowRef());
    const raster::PixelMap shot = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    // Each header: filled with named colour 0; the active unit's framed by a 5-pixel pen
    // in named colour 12. The separator between the lanes lies 4 pixels below the first.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        PLaneControlView* header = scene->unit(i)->getLaneHeader();
        ASSERT_NE(header, nullptr);
        // The first unit is the active one after opening, so a single capture shows both looks of
        // a header.
        EXPECT_EQ(header->isActive(), i == 0);
        const int32_t w = header->getWidth(), h = header->getHeight();
        ASSERT_EQ(h, 24);
        raster::PixelMap seen(w, h, 32), expected(w, h, 32);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                UPoint at(x, y);
                header->localToWindow(at);
                seen.setColor(x, y, shot.color(content.left - structure.left + at.x, content.top - structure.top + at.y));
                // With a height of 24 the rim is rows 0 to 4 and 19 to 23, leaving 14 rows inside.
                // For the inactive header the rim test has no effect and the whole area is colour
                // 0.
                const bool rim = x < 5 || y < 5 || x >= w - 5 || y >= h - 5;
                expected.setColor(x, y, raster::Rgb::fromPacked(UColor::getNamedRGB(header->isActive() && rim ? 12 : 0)));
            }
        expectGolden(seen, expected, i == 0 ? "lane-header-active" : "lane-header");
    }
}

// The spans are checked first with the separator in place and then without it, since the
// separator's 4 pixels hide how the space itself was divided.
TEST_F(EditorLayoutTest, TheSpaceOfTheContainerIsSharedWithTheSparePixelOnTheFirstLane)
{
    // 700 = 2 × 300 + 100: 50 each; 701: the first takes the odd pixel. A separator then
    // takes 2 pixels from each side.
    const struct {
        int32_t lanesHeight;
        // For 701 the lanes are 351 and 350 high and meet at 351. The separator covers 349 to 353,
        // so the first lane ends at 349 and the second starts at 353.
        Spans expected;
    } cases[] = {{700, {{0, 348}, {352, 700}}}, {701, {{0, 349}, {353, 701}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lanesHeight);
        // Adds the ruler's 20 and the bar's 16, so that the lane container gets exactly the height
        // of the case.
        open(c.lanesHeight + 20 + kBarWidth, {300, 300});
        EXPECT_EQ(spans(), c.expected);
        // Without separators the lanes are the layout's own: 350 + 350, or 351 + 350.
        std::vector<UView*> collected;
        // Collecting also takes the separators out and gives their pixels back to the lanes. The
        // spans above must therefore be read before this call.
        PTimeEditController::collectLanes(container(), collected);
        EXPECT_TRUE(separators().empty());
        // The second lane stays at 350, so this is 350 for the even case and 351 for the odd one.
        EXPECT_EQ(collected[0]->getFrame().getHeight(), c.lanesHeight - 350);
        EXPECT_EQ(collected[1]->getFrame().getHeight(), 350);
        scene.reset();
    }
}

// Follows the static spread index through a full round and one step more, then checks the same
// division on a real window resize.
TEST_F(EditorLayoutTest, AHeightChangeIsSpreadWithTheSparePixelRotatingOverTheLanes)
{
    open(kHeight, {200, 200, 200});
    // 700 = 600 + 100: 33 each and the first one more, then the separators' 4 pixels.
    ASSERT_EQ(spans(), (Spans{{0, 232}, {236, 465}, {469, 700}}));
    // Reads the frames anew at each call, so the loop sees the heights after the latest change.
    auto heights = [&] {
        std::vector<int32_t> out;
        for (auto [top, bottom] : spans())
            out.push_back(bottom - top);
        return out;
    };
    // One pixel at a time (the window itself not grown, so the last lane gives it): the
    // spare pixel goes to the first lane, then the second, then to none of the separators
    // (the last lane, which a real resize grows), and round again.
    const std::vector<std::vector<int32_t>> expected = {
        {233, 229, 230}, {233, 230, 229}, {233, 230, 229}, {234, 230, 228}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // Read before the change, this is the lane about to get the spare pixel: 0, 1, 2 and then
        // 0 again.
        EXPECT_EQ(PTimeEditController::getSpreadIndex(), int32_t(i % 3));
        editor->spreadHeightChange(1);
        EXPECT_EQ(heights(), expected[i]);
    }

    // Through the window: a resize between the sizing messages spreads its change.
    scene.reset();
    // Four steps leave the index at 1. The resize below expects its spare pixel on the first lane,
    // so the index has to start at 0 again.
    PTimeEditController::resetSpreadIndexForTesting();
    open(kHeight, {300, 300});
    // Message 3 goes to the editor before the window's frame changes and message 4 after it. The
    // expected spans are read only once both have been handled.
    FMessage begin(3), end(4);
    editor->handleOwnerMessage(&begin);
    URect frame = scene->window()->getFrame();
    frame.bottom += 3;
    scene->window()->setFrame(frame, true);
    editor->handleOwnerMessage(&end);
    // 3 over two lanes: 1 each, the spare one on the first.
    EXPECT_EQ(spans(), (Spans{{0, 350}, {354, 703}}));
}

// Cuts three lanes one after another, each step reaching a different state: several lanes,
// single-unit mode, and the request to close the window.
TEST_F(EditorLayoutTest, CuttingALaneMovesTheOnesBelowUpAndSpreadsTheSpaceAgain)
{
    open(kHeight, {200, 200, 200});
    LaneUnit* middle = scene->unit(1);
    // A snapper of the unit cut goes with it; one of a unit left stays (set again below).
    auto* cutUnitsSnapper = new PTimeSnapper(middle);
    editor->setSnapper(cutUnitsSnapper);
    cutUnitsSnapper->release();
    FMessage cut(kActionPerform);
    cut.setObject("Controller", middle, 2);
    EXPECT_EQ(lanePerform("Cut EditLane", cut), 1);
    // The unit object outlives the cut; what it loses is its link to the editor and its frame.
    EXPECT_EQ(middle->getController(), nullptr);
    EXPECT_EQ(middle->getFrame(), nullptr);
    EXPECT_EQ(editor->countLanes(), 2);
    // Without separators: 0..234 and 467..700 with the middle's 233 cut: the third moves up
    // to 234..467, and the 233 free pixels go 117 to the first, 116 to the other.
    EXPECT_EQ(spans(), (Spans{{0, 349}, {353, 700}}));
    EXPECT_EQ(separators().size(), 1u);
    EXPECT_EQ(editor->getSnapper(), nullptr);

    // Down to one lane: single-unit mode, the content where the lane container was.
    auto* keptSnapper = new PTimeSnapper(scene->unit(0));
    editor->setSnapper(keptSnapper);
    keptSnapper->release();
    FMessage again(kActionPerform);
    again.setObject("Controller", scene->unit(2), 2);
    EXPECT_EQ(lanePerform("Cut EditLane", again), 1);
    EXPECT_EQ(editor->getSnapper(), keptSnapper);
    EXPECT_TRUE(editor->getState() & PTimeEditController::kSingleUnit);
    // Code that asks for the lane container or a lane header must cope with null from here on, as
    // the checks below show for the one unit left.
    EXPECT_EQ(editor->getLaneContainer(), nullptr);
    UView* content = scene->unit(0)->getFrame();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getFrame(), URect(0, 20, kWidth, kHeight - kBarWidth));
    EXPECT_EQ(content->getParent(), editor->getRootView());
    EXPECT_EQ(scene->unit(0)->getLaneHeader(), nullptr);

    // The last lane closes the window rather than leaving it empty.
    FMessenger* messenger = FMessenger::getMessenger();
    // The count is taken before the cut and compared afterwards, so posts already waiting do not
    // disturb the check.
    const int32_t posted = messenger->getPostedCount();
    FMessage last(kActionPerform);
    last.setObject("Controller", scene->unit(0), 2);
    EXPECT_EQ(lanePerform("Cut EditLane", last), 1);
    EXPECT_EQ(messenger->getPostedCount(), posted + 1);
    EXPECT_TRUE(messenger->isPosted(scene->window()));
    // Takes the pending message back, since this test wants only to see it posted, not to have the
    // window close under the fixture.
    messenger->cancelPosted(scene->window(), nullptr);
}

// Inserts a lane between two others, then exchanges it for a new unit. Both steps must leave the
// neighbours' order alone.
TEST_F(EditorLayoutTest, LanesAreInsertedAndReplacedInPlace)
{
    open(kHeight, {300, 300});
    // The active unit's current view, with a tool.
    scene->unit(0)->view->setWantsFocus(true);
    GViewer* current = editor->getActiveUnit()->getFocusView();
    ASSERT_EQ(current, scene->unit(0)->view);
    current->setTool(new GTool());
    auto* fresh = new LaneUnit(100);
    auto* list = new CmLinkedList();
    list->add(fresh);
    FMessage insert(kActionPerform);
    // Index 1 places the new lane between the two present ones, so the former second lane moves on
    // to index 2.
    insert.setInt("Index", 1);
    insert.setObject("Controllers", list, 1);
    EXPECT_EQ(lanePerform("Insert EditLanes", insert), 1);
    ASSERT_EQ(editor->countLanes(), 3);
    EXPECT_EQ(editor->laneIndexOf(fresh), 1);
    EXPECT_EQ(editor->laneIndexOf(scene->unit(1)), 2);
    // Preferred heights 300, 100, 300 in 700: the spare 0 pixels, then the separators.
    EXPECT_EQ(spans(), (Spans{{0, 298}, {302, 398}, {402, 700}}));
    EXPECT_NE(fresh->getLaneHeader(), nullptr);

    // The active unit's current tool went to the new unit's views.
    EXPECT_NE(fresh->view->getTool(), nullptr);
    EXPECT_NE(fresh->view->getTool(), current->getTool()) << "a copy of its own";

    // Without the list it is refused.
    FMessage refused(kActionPerform);
    EXPECT_EQ(lanePerform("Insert EditLanes", refused), -1);

    // Prefers 300, unlike the 100 of the lane it replaces. Unchanged spans below therefore prove
    // that a replacement takes over the old height and is not laid out afresh.
    auto* replacement = new LaneUnit(300);
    FMessage replace(kActionPerform);
    replace.setObject("OldController", fresh, 0);
    replace.setObject("NewController", replacement, 0);
    EXPECT_EQ(lanePerform("Replace EditLane", replace), 1);
    EXPECT_EQ(fresh->getController(), nullptr);
    EXPECT_EQ(replacement->getController(), editor);
    EXPECT_EQ(editor->laneIndexOf(replacement), 1);
    EXPECT_EQ(spans(), (Spans{{0, 298}, {302, 398}, {402, 700}})) << "the new lane takes the old one's place";
    // This message names a unit that is no longer a lane and brings no new controller, so there is
    // nothing to exchange.
    FMessage missing(kActionPerform);
    missing.setObject("OldController", fresh, 0);
    EXPECT_EQ(lanePerform("Replace EditLane", missing), -1);
    // The test still holds the references it got from new, for the unit taken out as well as for
    // the one now in the editor.
    fresh->release();
    replacement->release();
}

// One unit without the option is enough to withdraw the offer for the whole editor. The scale's
// flag has to be worked out again both when lanes are added and when they are cut.
TEST_F(EditorLayoutTest, TheBarsLinearRulerIsOfferedOnlyWhileEveryUnitAllowsIt)
{
    open(kHeight, {300, 300}, PEditUnitController::kAllowsBarsBeatsRuler);
    PTimeScale* scale = editor->getTimeScale();
    EXPECT_TRUE(scale->getFlags() & PTimeScale::kOffersLinearMode);
    EXPECT_TRUE(scale->isTimeLinear()) << "opened linear in time";
    // Created without options, so it does not allow the ruler.
    auto* plain = new LaneUnit(100);
    FMessage insert(kActionPerform);
    auto* list = new CmLinkedList();
    list->add(plain);
    insert.setObject("Controllers", list, 1);
    // An index equal to the present number of lanes adds the new one at the end.
    insert.setInt("Index", 2);
    EXPECT_EQ(lanePerform("Insert EditLanes", insert), 1);
    EXPECT_FALSE(scale->getFlags() & PTimeScale::kOffersLinearMode);
    FMessage cut(kActionPerform);
    cut.setObject("Controller", plain, 2);
    EXPECT_EQ(lanePerform("Cut EditLane", cut), 1);
    EXPECT_TRUE(scale->getFlags() & PTimeScale::kOffersLinearMode) << "the remaining units allow it again";
    plain->release();
}

TEST_F(EditorLayoutTest, LanesMoveByIndexAndAHeaderDragPostsTheMove)
{
    open(kHeight, {300, 300, 300});
    LaneUnit* first = scene->unit(0);
    // With three lanes the valid targets are 0 to 2, so the count itself is already outside. A
    // refused move leaves the order as it was.
    EXPECT_FALSE(editor->moveLane(first, 3)) << "outside [0, count)";
    EXPECT_FALSE(editor->moveLane(first, -1));
    EXPECT_EQ(editor->laneIndexOf(first), 0);
    // Moving a lane to the place it already has counts as success, not as a refusal.
    EXPECT_TRUE(editor->moveLane(first, 0));
    EXPECT_TRUE(editor->moveLane(first, 2));
    // The others close up: the order is now the second unit, the third, then the first.
    EXPECT_EQ(editor->laneIndexOf(first), 2);
    EXPECT_EQ(editor->laneIndexOf(scene->unit(1)), 0);
    EXPECT_EQ(editor->laneIndexOf(scene->unit(2)), 1);

    // A drag that ends on its own lane posts nothing.
    FMessenger* messenger = FMessenger::getMessenger();
    PLaneControlView* header = first->getLaneHeader();
    ASSERT_NE(header, nullptr);
    // Row 60 lies below the 24-pixel header but still in the same lane, so this checks that the
    // whole lane counts as the drop target and not just its header.
    host.drag(global(header, 100, 10), global(header, 100, 60), 5, 200).release();
    run();
    EXPECT_EQ(editor->laneIndexOf(first), 2);
    // Order alone would not show a needless post, since moving a lane onto itself changes nothing.
    // Hence the look at the messenger.
    EXPECT_FALSE(messenger->isPosted(editor));

    // Onto the first lane: "Move EditLane" arrives on a later pass and moves it there.
    UView* top = lanes()[0];
    // Released deep inside the top lane, well away from its edges. The run that follows handles
    // the drag and delivers the posted move, so the new order can be read right after it.
    host.drag(global(header, 100, 10), global(top, 100, 150), 5, 200).release();
    run();
    EXPECT_EQ(editor->laneIndexOf(first), 0);
    EXPECT_EQ(editor->laneIndexOf(scene->unit(1)), 1);
}

// The cut removes the lane whose header is being clicked. Posting it lets the mouse handling
// finish before the header goes.
TEST_F(EditorLayoutTest, AnOptionDoubleClickOnTheHeaderPostsTheCutForALaterPass)
{
    open(kHeight, {300, 300});
    LaneUnit* second = scene->unit(1);
    PLaneControlView* header = second->getLaneHeader();
    // The option key is held down over both clicks and let go only afterwards.
    host.keyDown(ui::kKeyOption).doubleClick(global(header, 50, 10)).keyUp(ui::kKeyOption);
    run();
    EXPECT_EQ(second->getController(), nullptr);
    EXPECT_TRUE(editor->getState() & PTimeEditController::kSingleUnit);
    EXPECT_EQ(editor->countLanes(), 1);
}

// A message left in the queue would later be delivered to a destroyed controller, so destroying
// the editor has to withdraw it.
TEST_F(EditorLayoutTest, APostPendingForAControllerThatGoesIsCancelled)
{
    open(kHeight, {300, 300});
    FMessenger* messenger = FMessenger::getMessenger();
    auto* message = new FMessage(kActionPerform);
    message->setObject("Action", new GAction("Edit", "Cut EditLane"), 1);
    message->setObject("Controller", scene->unit(1), 2);
    messenger->post(editor, message);
    ASSERT_TRUE(messenger->isPosted(editor));
    // Kept only as an address to look up in the messenger. After the reset it must not be
    // dereferenced.
    PTimeEditController* gone = editor;
    scene.reset();
    EXPECT_FALSE(messenger->isPosted(gone));
}

// The answer 2 differs from the 1 of an action carried out, so a sender can tell the two apart.
TEST_F(EditorLayoutTest, EveryUnitAnswersTheBroadcastWithTwoAndReportsTheBaseRange)
{
    open(kHeight, {300, 300});
    for (size_t i = 0; i < 2; ++i) {
        FMessage broadcast("Editor Broadcast");
        EXPECT_EQ(offerMessage(scene->unit(i), &broadcast), 2);
    }
    // Belongs to no editor, so these are the values a unit reports when nothing has been
    // overridden or set.
    PEditUnitController base;
    EXPECT_EQ(base.getLeftInset(), 0);
    EXPECT_EQ(base.getRightInset(), 0);
    EXPECT_EQ(base.getLaneProperty(), 100);
    EXPECT_EQ(base.getOptions(), 0u);
    TTime start, end;
    base.getStart(start);
    base.getEnd(end);
    EXPECT_EQ(start.convertInto(gSecondsDomain), 0.0);
    EXPECT_EQ(end.convertInto(gSecondsDomain), 10.0);
    // Units that do not override their range make an editor range of 0 to 10 s.
    TTime from, to;
    // The editor's range is taken over its units; as both report 0 to 10 seconds, so does the
    // editor.
    editor->getUnitsStart(from);
    editor->getUnitsEnd(to);
    EXPECT_EQ(from.convertInto(gSecondsDomain), 0.0);
    EXPECT_EQ(to.convertInto(gSecondsDomain), 10.0);
}

// Each case builds a scroll frame of its own in a loose container, so the options cannot influence
// one another or the editor's layout.
TEST_F(EditorLayoutTest, ScrollFramesFollowTheirOptions)
{
    open(kHeight, {300, 300});
    LaneUnit* unit = scene->unit(0);
    const URect rect(0, 0, 400, 200);
    struct Case {
        int32_t options;
        int32_t style;
        uint32_t sizeMode;
        bool sliderBeside;
    } cases[] = {{0, 0x50, 0xF00, false},
                 {PTimeEditController::kKeepHeight, 0x50, 0x500, false},
                 {PTimeEditController::kVerticalScrollBar, 0x52, 0xF00, false},
                 {PTimeEditController::kVerticalZoomSlider, 0x50, 0xF00, true},
                 {PTimeEditController::kVerticalScrollBar | PTimeEditController::kVerticalZoomSlider, 0x52, 0xF00,
                  false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto* container = new UView(URect(0, 0, 500, 300), "box");
        auto* view = new PTimeView(URect(0, 0, 10, 10), "content");
        ASSERT_TRUE(PTimeEditController::createScrollFrame(unit, container, view, rect, c.options));
        std::vector<UView*> children;
        container->getChildren(children);
        ASSERT_EQ(children.size(), c.sliderBeside ? 2u : 1u);
        // The scroll view is the last child in each case, whether or not a slider comes before it.
        auto* scroll = static_cast<lumetra::UScrollView*>(children.back());
        ASSERT_TRUE(scroll->isA("UScrollView"));
        EXPECT_EQ(scroll->getStyle(), c.style);
        EXPECT_EQ(scroll->getSizeMode(), c.sizeMode);
        EXPECT_EQ(view->getTimeScale(), editor->getTimeScale());
        EXPECT_EQ(scroll->getHScrollValue(), static_cast<UValue*>(editor->getScrollValue())) << "every lane scrolls together";
        // The view starts only 10 pixels wide, so this shows that it was widened to fill the
        // visible part.
        EXPECT_GE(view->getWidth(), scroll->getClientRect().getWidth());
        if (c.sliderBeside) {
            ASSERT_TRUE(children[0]->isA("USlider"));
            EXPECT_EQ(static_cast<USlider*>(children[0])->getStyle(), 0x101u);
            // The slider takes the lowest 80 pixels of the 200 at the right edge, from 384 to 400,
            // and the scroll view gives up that full strip.
            EXPECT_EQ(children[0]->getFrame(), URect(400 - kBarWidth, 120, 400, 200));
            EXPECT_EQ(scroll->getFrame(), URect(0, 0, 400 - kBarWidth, 200));
        }
        if (c.options == (PTimeEditController::kVerticalScrollBar | PTimeEditController::kVerticalZoomSlider)) {
            // Here the slider is a child of the scroll view, so the search is made there and goes
            // by the height of 80.
            std::vector<UView*> inside;
            scroll->getChildren(inside);
            bool slider = false;
            for (UView* v : inside)
                slider = slider || (v->isA("USlider") && v->getFrame().getHeight() == 80);
            EXPECT_TRUE(slider) << "the slider under the shortened vertical bar";
        }
        // The unit got the view as a sub-controller. It is taken out before the container goes, so
        // the unit is not left pointing at a view that was destroyed.
        unit->removeSubController(view);
        container->release();
    }
}

TEST_F(EditorLayoutTest, TheUnitsShowTheCursorsOnEveryLanesTimeView)
{
    open(kHeight, {300, 300});
    editor->setInsertPositionEnabled(true);
    editor->moveInsertPosition(TTime(gSecondsDomain, 3.0));
    const int32_t px = editor->getInsertCursorPixel();
    // A position of 0 could match a view that was never told anything, so the comparison below
    // needs a pixel further right.
    ASSERT_GT(px, 0);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        PTimeView* view = scene->unit(i)->view;
        // The mouse line shows the insert position, while the cursor checked after it follows the
        // transport. The two are separate lines with separate pixels.
        EXPECT_TRUE(view->hasViewerFlag(PTimeView::kMouseLineVisible));
        EXPECT_EQ(view->getMouseLineX(), px);
        EXPECT_TRUE(view->hasViewerFlag(PTimeView::kCursorVisible)) << "made visible when added";
        EXPECT_EQ(view->getCursorX(), editor->getTransportCursorPixel());
    }
}

TEST_F(EditorLayoutTest, InsetChangesMoveTheViewsBesideTheScrollViewAndTheRulerContainer)
{
    open(kHeight, {300, 300});
    LaneUnit* unit = scene->unit(0);
    UView* frame = unit->getFrame();
    ASSERT_NE(frame, nullptr);
    // The three views have no width and lie on the frame's edges, as views beside the scroll view
    // do while both insets are 0. Their size modes alone decide which edges follow the insets.
    auto* leftKeeping = new UView(URect(0, 0, 0, 50), "keeps");
    leftKeeping->setSizeMode(0x100);
    auto* leftMoving = new UView(URect(0, 60, 0, 90), "moves");
    auto* rightFollowing = new UView(URect(kWidth, 0, kWidth, 50), "follows");
    rightFollowing->setSizeMode(0x400);
    for (UView* v : {leftKeeping, leftMoving, rightFollowing})
        frame->addChild(v);
    lumetra::UScrollView* lane = nullptr;
    std::vector<UView*> children;
    frame->getChildren(children);
    for (UView* child : children)
        if (child->isA("UScrollView"))
            lane = static_cast<lumetra::UScrollView*>(child);
    ASSERT_NE(lane, nullptr);
    const URect laneBefore = lane->getFrame();

    // Applied to the unit directly, this does not pass through the editor: the other unit is still
    // moved by the full 40 further down.
    unit->applyInsets(30, 20);
    EXPECT_EQ(leftKeeping->getFrame(), URect(0, 0, 30, 50)) << "right edge only";
    EXPECT_EQ(leftMoving->getFrame(), URect(30, 60, 30, 90)) << "both edges";
    EXPECT_EQ(rightFollowing->getFrame(), URect(kWidth - 20, 0, kWidth, 50)) << "left edge only";
    EXPECT_EQ(lane->getFrame(), URect(laneBefore.left + 30, laneBefore.top, laneBefore.right - 20, laneBefore.bottom));

    // Through the controller: every unit but the sender, the ruler container and the bar.
    UView* other = scene->unit(1)->getFrame();
    std::vector<UView*> otherChildren;
    other->getChildren(otherChildren);
    // Recorded after the direct call, so the difference measured below comes from the message
    // alone.
    const URect otherBefore = otherChildren[0]->getFrame();
    FMessage insets("WorkArea Insets");
    insets.setInt("InsetLeft", 40);
    // A value of -1 means keep the present inset, which for the editor is still 0.
    insets.setInt("InsetRight", -1);
    // Names the unit to leave out. Without it the sender's scroll view would not stay at the 30 it
    // set for itself.
    insets.setObject("Sender", unit, 0);
    EXPECT_EQ(offerMessage(editor, &insets), 1);
    EXPECT_EQ(editor->getLeftInset(), 40);
    EXPECT_EQ(editor->getRightInset(), 0);
    EXPECT_EQ(otherChildren[0]->getFrame(), URect(otherBefore.left + 40, otherBefore.top, otherBefore.right,
                                                  otherBefore.bottom));
    EXPECT_EQ(lane->getFrame().left, laneBefore.left + 30) << "the sender keeps its own";
    EXPECT_EQ(editor->getBottomBar()->getFrame().left, 40);
    UView* box = editor->getTimeScaleView()->getParent();
    while (box && box->getName().compare("TimeScale") != 0)
        box = box->getParent();
    EXPECT_EQ(box->getFrame().left, 40);
}

TEST_F(EditorLayoutTest, TheRegistryMakesEachViewAndUnitWithoutArguments)
{
    for (const char* name : {"PEditUnitController", "PTimeEditFrame", "PLaneControlView", "PTimeScaleView",
                             "PTimeScaleMenu", "PTimeOverview", "PZoomMemory"}) {
        SCOPED_TRACE(name);
        // Created by name through the default constructor, so members such as the controller are
        // still null. Each class has to work in that state.
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr);
        // A class registered under its base's record would be created too, but would report the
        // wrong name here.
        EXPECT_STREQ(made->getClassName(), name);
        if (auto* view = dynamic_cast<UView*>(made)) {
            // Drawn and clicked without an editor, a unit or a scale.
            view->setFrame(URect(0, 0, 50, 20), false);
            // The menu has to come back even with no controller and no preset list behind it. The
            // caller owns it and releases it.
            if (auto* memory = dynamic_cast<PZoomMemory*>(view)) {
                UMenu* menu = memory->createMenu();
                EXPECT_NE(menu, nullptr);
                menu->release();
            }
        }
        made->release();
    }
}

// An event viewer as the time edit frame knows it: by its class name.
class MEventViewer : public PTimeView {
    // Gives the class a record of its own under this name, so that a check by class name finds it
    // although the type is local to this test.
    LUMETRA_DECLARE_CLASS(MEventViewer, PTimeView)
public:
    MEventViewer() = default;
    MEventViewer(const URect& frame, const char* name) : PTimeView(frame, name) {}
};

TEST_F(EditorLayoutTest, AnEventViewersScrollFrameReportsItsLeftEdgeAsTheLeftInset)
{
    // The static initialiser registers the class once per process, even when the test is repeated
    // in the same run.
    static const bool registered = [] {
        registerClass<MEventViewer>(PTimeView::classRecord(), nullptr);
        return true;
    }();
    (void)registered;
    open(kHeight, {300, 300});
    LaneUnit* unit = scene->unit(0);
    auto* frame = static_cast<PTimeEditFrame*>(unit->getFrame());
    ASSERT_TRUE(frame->isA("PTimeEditFrame"));
    auto* viewer = new MEventViewer(URect(0, 0, 400, 100), "events");
    auto* scroll = new lumetra::UScrollView(URect(0, 0, 400, 100), 0x50, viewer, 16);
    frame->addChild(scroll);
    // The child's frame is set through the time edit frame and not on the scroll view itself,
    // because it is the frame that reports the left edge to the editor.
    frame->setChildFrame(scroll, URect(30, 0, 400, 100), true);
    // Still 30 after the report. Had the change been applied to the sending unit as well, the
    // scroll view would have been shifted a second time.
    EXPECT_EQ(scroll->getFrame(), URect(30, 0, 400, 100));
    EXPECT_EQ(editor->getLeftInset(), 30) << "\"InsetLeft\" = the rect's left edge";
    EXPECT_EQ(editor->getRightInset(), 0) << "\"InsetRight\" -1 keeps it";
    // The other unit moved with the change; the sender did not.
    std::vector<UView*> other;
    scene->unit(1)->getFrame()->getChildren(other);
    EXPECT_EQ(other[0]->getFrame().left, 30);

    // A plain scroll view reports nothing.
    auto* plain = new lumetra::UScrollView(URect(0, 0, 400, 100), 0x50, new PTimeView(URect(0, 0, 400, 100), "v"), 16);
    frame->addChild(plain);
    frame->setChildFrame(plain, URect(50, 0, 400, 100), true);
    EXPECT_EQ(editor->getLeftInset(), 30);
}

}} // namespace
} // namespace lumetra::testing
