/*
 * Builds a small song in memory, one part with notes and controller events, and shows it in a pane
 * of note display and lanes. The constructor makes the model, the contexts and the time scale;
 * show() then creates the unit and its views, and inserts the lanes once the display has its scale
 * and context. The destructor releases the scene's own references after the window has dropped the
 * views. A separate helper composes a reference picture by capturing a view's children one at a
 * time.
 */
#include "editors/midi/tests/LanePaneScene.h"

#include "editors/midi/MMidiEditController.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/editors/GEditUnitController.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/TControllerLaneDef.h"
#include "midi/setup/PMidiSetup.h"
#include "platform/raster/CopyBits.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "transport/TConstantMaps.h"
#include "transport/TTime.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/USeparatorView.h"

namespace lumetra::testing {

namespace {

constexpr int32_t kLeftWidth = 60;
constexpr int32_t kRow = 3;

class PaneViewer : public PMidiViewer {
public:
    using PMidiViewer::PMidiViewer;
    // Each key takes kRow pixels with 127 on top: y 201 to 203 give 127 - 67 = 60. The value is
    // written even when the result is false, as at y 384, which yields -1.
    bool yToValue(int32_t y, int32_t& value) const override
    {
        value = 127 - y / kRow;
        return y >= 0 && y < 128 * kRow;
    }
    // Gives the top pixel row of the key, so key 60 lands on (127 - 60) * 3 = 201; the value is
    // not range checked.
    bool valueToY(int32_t value, int32_t& y) const override
    {
        y = (127 - value) * kRow;
        return true;
    }
};

} // namespace

class LanePaneUnit : public MMidiEditController {
public:
    using MMidiEditController::MMidiEditController;
    // Sets view, which is null until then, so show() calls this before it touches the display or
    // inserts lanes.
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        const int32_t h = rect.getHeight(), w = rect.getWidth();
        auto* left = new UView(URect(0, 0, kLeftWidth, h), nullptr);
        frame->addChild(left);
        view = new PaneViewer(URect(0, 0, w, 128 * kRow), nullptr, nullptr);
        auto* scroll = new UScrollView(URect(kLeftWidth + USeparatorView::getThickness(), 0, w, h),
                                       UScrollView::kVerticalBar, view, 16);
        frame->addChild(scroll);
        frame->addChild(new USeparatorView(left, scroll, 0));
        addSubController(view);
        setLaneHosts(view, left, nullptr);
        return frame;
    }
    PMidiViewer* view = nullptr;
};

LanePaneScene::LanePaneScene()
{
    PMidiSetup::get().getControllerSet().set(7);
    tempo = new TConstantTempoMap(120.0f);
    signatures = new TConstantSignatureMap(4, 4);
    rootNode = new MListNode("root");
    root = new MRoot(nullptr, "root");
    root->setNode(rootNode);
    // From here the root alone keeps the node alive, so rootNode stays usable only until the root
    // is released.
    rootNode->release();
    rootNode->setRoot(root);
    root->setLength(600.0);
    rootContext = new MEditContext(root, rootNode);
    part = new MMidiPartEvent("Riff", TTimeDomain());
    part->setLength(60.0);
    rootNode->addEvent(part);
    partContext = new MEditContext(rootContext, part);
    const struct {
        double start, length;
        int32_t key, velocity;
    } notes[] = {{0.5, 1.0, 60, 110}, {2.0, 0.5, 64, 40}};
    for (const auto& n : notes) {
        auto* note = new MMidiNote(n.key, n.velocity);
        note->setStart(n.start);
        note->setLength(n.length);
        part->getNode()->addEvent(note);
    }
    // Both events use number 7, the number of the second lane in show(), so that lane has
    // something to draw.
    for (const auto& [time, value] : {std::pair{1.0, 100}, std::pair{3.0, 20}}) {
        auto* cc = new MMidiController(7, value);
        cc->setStart(time);
        part->getNode()->addEvent(cc);
    }
    scale = new PTimeScale(nullptr);
    scale->setMaps(tempo, signatures);
    scale->setBarsBeatsLinear(tempo, signatures);
    scale->setDisplayFormat(kDomainMusical);
    scale->setResolution(40.0);
    scale->setOrigin(TTime(scale->getDomain(), 0.0));
}

void LanePaneScene::show(UView* window)
{
    unit = new LanePaneUnit(partContext);
    frame_ = unit->createView(URect(0, 0, kLanePaneWindowFrame.getWidth(), kLanePaneWindowFrame.getHeight()));
    window->addChild(frame_);
    unit->view->setTimeScale(scale);
    unit->view->addContext(partContext);
    CmLinkedList* lanes = newLaneList();
    lanes->add(new TControllerLaneDef(90, TControllerLaneDef::kVelocity, 0));
    lanes->add(new TControllerLaneDef(90, TControllerLaneDef::kController, 7));
    unit->insertLanes(lanes);
    lanes->release();
    // The lanes exist only after insertLanes(), so they are given the scale in a second step.
    for (PMidiControllerView* lane : unit->view->getLanes())
        lane->setTimeScale(scale);
}

PMidiViewer* LanePaneScene::display() const { return unit ? unit->view : nullptr; }


LanePaneScene::~LanePaneScene()
{
    // The window owned the views (which held their contexts); the unit does not.
    if (unit)
        unit->release();
    partContext->release();
    rootContext->release();
    // The node's pointer back to the root is cleared while both still exist; the next release may
    // end them.
    rootNode->setRoot(nullptr);
    root->release();
    scale->release();
    tempo->release();
    signatures->release();
}

} // namespace lumetra::testing

namespace lumetra::testing {

// Calls capture once with all children hidden and once per child, and each call must return a map
// of the same size. Without children the result is a copy of the blank map.
raster::PixelMap paintChildrenAlone(UView* parent, const std::function<raster::PixelMap()>& capture)
{
    std::vector<UView*> children;
    parent->getChildren(children);
    for (UView* child : children)
        child->hide();
    const raster::PixelMap blank = capture();
    raster::PixelMap expected(blank.width(), blank.height(), 32);
    raster::copyBits(blank, expected, blank.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
    for (UView* child : children) {
        child->show();
        const raster::PixelMap alone = capture();
        child->hide();
        // Only pixels that differ from the blank map are taken over. Where children overlap, the
        // later one wins, except where its pixel equals the blank one.
        for (int32_t y = 0; y < alone.height(); ++y)
            for (int32_t x = 0; x < alone.width(); ++x)
                if (alone.color(x, y).packed() != blank.color(x, y).packed())
                    expected.setColor(x, y, alone.color(x, y));
    }
    // Shows every child, including one that was hidden before the call.
    for (UView* child : children)
        child->show();
    return expected;
}

} // namespace lumetra::testing
