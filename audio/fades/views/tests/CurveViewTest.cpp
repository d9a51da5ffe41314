#include <gtest/gtest.h>

#include "audio/fades/MInterpolator.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "audio/fades/views/MCurveView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/presets/FPresetPointer.h"
#include "platform/ui/TickClock.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using lumetra::test::Curve;
using lumetra::test::makeCurve;
using lumetra::test::pointsOf;
using lumetra::test::UpdateCounter;

// Records, beside the calls, every point of a polyline, the brush colours chosen and the
// pen colour each line is drawn with; it keeps real pen, brush and font records.
class CurveDevice : public lumetra::testing::RecordingDevice {
public:
    std::vector<UPoint> polyline;
    std::vector<int32_t> brushColours;
    std::vector<int32_t> penColours;
    UPen pen;
    UBrush brush;
    UFont font;
    UPen& getPen() override { return pen; }
    // The first named colour with the pen's RGB value.
    int32_t penColour() const
    {
        for (int32_t n = 0; n < UColor::kNamedColorCount; ++n)
            if (UColor(n).getRGB() == pen.color.getRGB())
                return n;
        return -1;
    }
    UBrush& getBrush() override { return brush; }
    UFont& getFont() override { return font; }
    void drawPolyline(const UPolygon& p) override
    {
        RecordingDevice::drawPolyline(p);
        penColours.push_back(penColour());
        polyline.clear();
        for (int32_t i = 0; i < p.getPointCount(); ++i)
            polyline.push_back(p.getPoint(i));
    }
    void frameRect(const URect& r) override
    {
        RecordingDevice::frameRect(r);
        penColours.push_back(penColour());
    }
    void setBrushColor(int32_t c) override
    {
        RecordingDevice::setBrushColor(c);
        brush = UBrush(c);
        brushColours.push_back(c);
    }
    std::vector<std::string> callsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
};

// Plays mouse positions (the view's local coordinates) into the controller, one per
// update pass of a drag, then lets the button go.
class MouseScript : public CmObject {
public:
    MouseScript(UController& controller, const UPoint& origin, std::vector<UPoint> moves)
        : controller_(controller), origin_(origin), moves_(std::move(moves))
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage))
            return false;
        if (next_ < moves_.size()) {
            const UPoint& p = moves_[next_++];
            controller_.setMousePosition(UPoint(p.x + origin_.x, p.y + origin_.y));
        } else {
            controller_.setMouseButtons(0);
        }
        return true;
    }

private:
    UController& controller_;
    UPoint origin_;
    std::vector<UPoint> moves_;
    size_t next_ = 0;
};

// An editor of 100 x 50 pixels at (10, 10) of a shown window, on a model in the frame
// 0..100 by 0..100: a copy point (px, h) is the model point (px, 2 h).
struct Fixture {
    ui::VirtualTickClock clock;
    UController controller;
    lumetra::testing::TestWindow window{URect(0, 0, 400, 300)};
    CurveDevice* device = new CurveDevice;
    Curve model = makeCurve<MLinearInterpolator>({{0, 0}, {30, 40}, {60, 20}, {100, 100}}, 0, 100, 0, 100);

    Fixture()
    {
        ui::setTickClock(&clock);
        window.setScreenDevice(device);
    }
    ~Fixture()
    {
        device->release();
        ui::setTickClock(nullptr);
    }

    template <class View = MCurveEditor>
    View* add(int32_t colour = 0, int32_t style = 0, MInterpolator* curve = nullptr, URect frame = URect(10, 10, 110, 60))
    {
        auto* view = new View(frame, curve ? curve : model.get(), colour, style);
        window.addChild(view);
        return view;
    }

    // A press at `down`, then the moves, then the release; all local to the editor.
    void drag(MCurveEditor* editor, const UPoint& down, std::vector<UPoint> moves)
    {
        UPoint origin;
        editor->getWindowOffset(origin);
        MouseScript script(controller, origin, std::move(moves));
        controller.addIdleReceiver(&script);
        controller.setMousePosition(UPoint(down.x + origin.x, down.y + origin.y));
        controller.setMouseButtons(1);
        EXPECT_TRUE(editor->onMouseDown(down));
        controller.removeIdleReceiver(&script);
        controller.setMouseButtons(0);
    }
};

TEST(CurveView, TheCopyIsThePixelFrameAndTheStylesSetTheBounds)
{
    Fixture f;
    MCurveEditor* editor = f.add();
    EXPECT_EQ(pointsOf(*editor->getCopy()), "(0,0)(30,20)(60,10)(100,50)");
    EXPECT_EQ(editor->getCopy()->getXMax(), 100.0);
    EXPECT_EQ(editor->getCopy()->getYMax(), 50.0);
    EXPECT_EQ(editor->getCurveFlags(), MCurveView::kDrawHandles);
    EXPECT_EQ(editor->getDragIndex(), 0);
    EXPECT_EQ(editor->getEndPointMode(), 0);
    EXPECT_EQ(editor->getMinimumPointCount(), 2);
    EXPECT_EQ(editor->getModel(), f.model.get());
    EXPECT_EQ(f.add<MCurveView>()->getCurveFlags(), 0);

    for (int32_t style : {0, 1, 2, 3}) {
        MCurveView* view = f.add<MCurveView>(0, style);
        const URect expected = style < 2 ? URect(0, 0, 100, 50) : URect(2, 2, 98, 48);
        EXPECT_EQ(lumetra::testing::describe(view->getBounds()), lumetra::testing::describe(expected)) << style;
        EXPECT_EQ(view->getCopy()->getXMax(), double(expected.getWidth()));
    }

    // A model frame of no width cannot be rescaled: the copy keeps the model's x.
    Curve flat = makeCurve<MLinearInterpolator>({{0, 0}, {0.5, 50}, {1, 100}}, 0, 0, 0, 100);
    MCurveEditor* onFlat = f.add(0, 0, flat.get());
    EXPECT_EQ(pointsOf(*onFlat->getCopy()), "(0,0)(0.5,25)(1,50)");
    EXPECT_EQ(onFlat->getCopy()->getXMax(), 0.0);
    f.drag(onFlat, UPoint(40, 10), {UPoint(45, 20)});
    EXPECT_EQ(pointsOf(*flat), "(0,0)(0.5,50)(1,100)"); // every pixel maps onto x 0, taken

    // Resizing rescales the copy.
    editor->setFrame(URect(10, 10, 210, 110), false);
    EXPECT_EQ(pointsOf(*editor->getCopy()), "(0,0)(60,40)(120,20)(200,100)");
}

TEST(CurveView, DrawsTheFillTheTruncatedPolylineAndTheHandles)
{
    Fixture f;
    MCurveEditor* editor = f.add(0, 1);
    f.device->calls.clear();
    editor->redrawNow();
    EXPECT_EQ(f.device->callsStartingWith("fillRect"), std::vector<std::string>{"fillRect 10,10,110,60"});
    EXPECT_EQ(f.device->callsStartingWith("frameRect"), std::vector<std::string>{"frameRect 10,10,110,60"});
    ASSERT_EQ(f.device->polyline.size(), 100u);
    EXPECT_EQ(f.device->polyline[0], UPoint(10, 60));
    EXPECT_EQ(f.device->polyline[30], UPoint(40, 40));
    EXPECT_EQ(f.device->polyline[45], UPoint(55, 45)); // 50 - 15 = 35 above the top at 10
    EXPECT_EQ(f.device->polyline[99], UPoint(109, 11)); // the last column, short of x 100
    // Handles on the inner points only, white on black.
    EXPECT_EQ(f.device->callsStartingWith("fillOval"),
              (std::vector<std::string>{"fillOval 37,37,43,43", "fillOval 67,47,73,53"}));
    EXPECT_EQ(f.device->brushColours, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(f.device->penColours, (std::vector<int32_t>{0, 0}));

    // Another background colour gives black handles; flag 0x1 handles the ends too.
    MCurveEditor* grey = f.add(5, 0);
    grey->setCurveFlags(MCurveView::kDrawHandles | MCurveView::kEndPointHandles);
    f.device->calls.clear();
    f.device->brushColours.clear();
    f.device->penColours.clear();
    grey->redrawNow();
    EXPECT_EQ(f.device->callsStartingWith("frameRect").size(), 0u);
    EXPECT_EQ(f.device->callsStartingWith("fillOval").size(), 4u);
    EXPECT_EQ(f.device->brushColours, (std::vector<int32_t>{5, 0}));

    // Values just above the top edge truncate toward zero: -0.5 is row 0, not -1.
    Curve above = makeCurve<MLinearInterpolator>({{0, 101}, {100, 101}}, 0, 100, 0, 100);
    MCurveView* plain = f.add<MCurveView>(0, 0, above.get());
    plain->redrawNow();
    ASSERT_FALSE(f.device->polyline.empty());
    EXPECT_EQ(f.device->polyline[50], UPoint(60, 10));

    // The list-box style draws inside its inset bounds.
    MCurveView* boxed = f.add<MCurveView>(0, 2);
    f.device->calls.clear();
    boxed->redrawNow();
    EXPECT_EQ(f.device->callsStartingWith("fillRect").back(), "fillRect 12,12,108,58");
    EXPECT_EQ(f.device->polyline.size(), 96u);
    EXPECT_EQ(f.device->polyline[0], UPoint(12, 58));
}

TEST(CurveView, AViewWithoutAModelDrawsItsBackgroundAndIgnoresTheMouse)
{
    Fixture f;
    auto* view = new MCurveEditor;
    view->setFrame(URect(10, 10, 110, 60), false);
    f.window.addChild(view);
    view->show();
    f.device->calls.clear();
    f.device->polyline.clear();
    view->redrawNow();
    EXPECT_EQ(f.device->callsStartingWith("fillRect").size(), 1u);
    EXPECT_TRUE(f.device->polyline.empty());
    EXPECT_TRUE(f.device->callsStartingWith("fillOval").empty());
    EXPECT_FALSE(view->onMouseDown(UPoint(50, 20)));
    EXPECT_EQ(view->getCopy(), nullptr);
}

TEST(CurveView, FollowsTheModelAndItsReplacement)
{
    Fixture f;
    MCurveView* view = f.add<MCurveView>();
    UpdateCounter heard(view);
    f.model->addPoint(MPoint(80, 60));
    f.model->pointsChanged();
    EXPECT_EQ(pointsOf(*view->getCopy()), "(0,0)(30,20)(60,10)(80,30)(100,50)");
    EXPECT_EQ(heard.hints, std::vector<int32_t>{1});

    // Another sender is ignored.
    Curve other = makeCurve<MStepInterpolator>({{0, 0}});
    view->update(other.get(), 1);
    EXPECT_EQ(heard.hints.size(), 1u);

    // Replacing the curve for everyone who points at it re-points the view.
    Curve replacement = makeCurve<MStepInterpolator>({{0, 100}, {50, 0}}, 0, 100, 0, 100);
    FPresetPointerList::getGlobal().replacePreset(f.model.get(), replacement.get(), nullptr);
    EXPECT_EQ(view->getModel(), replacement.get());
    EXPECT_STREQ(view->getCopy()->getClassName(), "MStepInterpolator");
    EXPECT_EQ(pointsOf(*view->getCopy()), "(0,50)(50,0)");
}

TEST(CurveEditor, PicksByHorizontalDistanceOnly)
{
    Fixture f;
    MCurveEditor* editor = f.add();
    struct Case {
        int32_t x;
        bool createOnClick;
        int32_t expected;
    };
    // Inner points at copy x 30 and 60; the ends cannot be picked in mode 0.
    const Case cases[] = {
        {15, false, 1}, {15, true, 1},  // 15 pixels away
        {14, false, 1}, {14, true, -1}, // 16 pixels away
        {16, true, 1},  {45, true, 1},  // a tie keeps the left point
        {46, true, 2},  {75, true, 2},  {76, true, -1}, {0, false, 1}, {100, false, 2},
    };
    for (const Case& c : cases) {
        editor->setCurveFlags(MCurveView::kDrawHandles | (c.createOnClick ? MCurveView::kCreateOnClick : 0));
        EXPECT_EQ(editor->hitTest(UPoint(c.x, 0)), c.expected) << c.x << (c.createOnClick ? " creating" : "");
        EXPECT_EQ(editor->hitTest(UPoint(c.x, 49)), c.expected) << "the height does not count";
    }
    editor->setEndPointMode(1);
    EXPECT_EQ(editor->hitTest(UPoint(2, 0)), 0);
    EXPECT_EQ(editor->hitTest(UPoint(99, 0)), 3);
    editor->setEndPointMode(0); // the end points stay pickable
    EXPECT_EQ(editor->getCurveFlags() & MCurveView::kEndPointHandles, MCurveView::kEndPointHandles);

    // The distance is truncated: 15.9 pixels still picks.
    Curve fractional = makeCurve<MLinearInterpolator>({{0, 0}, {30.9, 50}, {100, 100}}, 0, 100, 0, 100);
    MCurveEditor* precise = f.add(0, 0, fractional.get());
    precise->setCurveFlags(MCurveView::kCreateOnClick);
    EXPECT_EQ(precise->hitTest(UPoint(15, 0)), 1);
    EXPECT_EQ(precise->hitTest(UPoint(14, 0)), -1);

    // A click 16 pixels away creates a point with flag 0x4 and moves the nearest without.
    {
        Fixture g;
        MCurveEditor* creator = g.add();
        creator->setCurveFlags(MCurveView::kDrawHandles | MCurveView::kCreateOnClick);
        g.drag(creator, UPoint(14, 25), {});
        EXPECT_EQ(pointsOf(*g.model), "(0,0)(14,50)(30,40)(60,20)(100,100)");
        EXPECT_EQ(creator->getDragIndex(), 1);
    }
    {
        Fixture g;
        g.drag(g.add(), UPoint(14, 25), {});
        EXPECT_EQ(pointsOf(*g.model), "(0,0)(14,50)(60,20)(100,100)");
    }
    // Without inner points and without flag 0x4 a click does nothing.
    Curve ends = makeCurve<MLinearInterpolator>({{0, 0}, {100, 100}}, 0, 100, 0, 100);
    MCurveEditor* onEnds = f.add(0, 0, ends.get());
    f.drag(onEnds, UPoint(50, 25), {UPoint(60, 10)});
    EXPECT_EQ(pointsOf(*ends), "(0,0)(100,100)");
    EXPECT_EQ(onEnds->getDragIndex(), -1);
}

TEST(CurveEditor, DragsResortRefuseTakenXAndKeepInnerPointsOffTheEdges)
{
    Fixture f;
    MCurveEditor* editor = f.add();
    MCurveView* other = f.add<MCurveView>();
    UpdateCounter modelHeard(f.model.get());
    UpdateCounter editorHeard(editor);

    // Past the right neighbour: the list re-sorts and the drag goes on with index 2.
    f.drag(editor, UPoint(30, 30), {UPoint(70, 25), UPoint(80, 25)});
    EXPECT_EQ(pointsOf(*f.model), "(0,0)(60,20)(80,50)(100,100)");
    EXPECT_EQ(pointsOf(*editor->getCopy()), "(0,0)(60,10)(80,25)(100,50)");
    EXPECT_EQ(editor->getDragIndex(), 2);
    EXPECT_EQ(pointsOf(*other->getCopy()), "(0,0)(60,10)(80,25)(100,50)"); // told through the model
    EXPECT_EQ(modelHeard.hints, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(editorHeard.hints, std::vector<int32_t>{1}); // once, at the end

    // Onto the exact x of another point: nothing changes for that step.
    f.drag(editor, UPoint(80, 25), {UPoint(60, 40)});
    EXPECT_EQ(pointsOf(*f.model), "(0,0)(60,20)(80,50)(100,100)");
    EXPECT_EQ(editor->getDragIndex(), 2);

    // Mode 0 keeps inner points one pixel inside the left and right edges.
    f.drag(editor, UPoint(60, 40), {UPoint(-10, 40)});
    EXPECT_EQ(pointsOf(*f.model), "(0,0)(1,20)(80,50)(100,100)");
    f.drag(editor, UPoint(80, 25), {UPoint(110, 25)});
    EXPECT_EQ(pointsOf(*f.model), "(0,0)(1,20)(99,50)(100,100)");
    f.drag(editor, UPoint(99, 25), {UPoint(50, 60)}); // and inside the top and bottom, edges included
    EXPECT_EQ(pointsOf(*f.model), "(0,0)(1,20)(50,0)(100,100)");
}

TEST(CurveEditor, EndPointsArePinnedToTheFrameEdges)
{
    struct Case {
        int16_t mode;
        const char* expected;
    };
    for (Case c : {Case{1, "(0,0)(30,40)(60,20)(100,100)"}, Case{3, "(0,80)(30,40)(60,20)(100,40)"}}) {
        Fixture f;
        MCurveEditor* editor = f.add();
        editor->setEndPointMode(c.mode);
        f.drag(editor, UPoint(0, 50), {UPoint(20, 10)});
        f.drag(editor, UPoint(100, 0), {UPoint(90, 30)});
        EXPECT_EQ(pointsOf(*f.model), c.expected) << c.mode;
        EXPECT_EQ(f.model->getPointCount(), 4);
    }
}

TEST(CurveEditor, DraggingOutOfTheGrownRectDeletesAboveTheMinimum)
{
    {
        // The top edge of the grown rect is inside, one more pixel is out; back inside the
        // nearest point is picked again.
        Fixture f;
        MCurveEditor* editor = f.add();
        f.drag(editor, UPoint(30, 30), {UPoint(50, -18), UPoint(50, -19), UPoint(50, 20), UPoint(55, 20)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(55,60)(100,100)");
        EXPECT_EQ(pointsOf(*editor->getCopy()), "(0,0)(55,30)(100,50)");
    }
    {
        // The right edge is outside; one pixel before it is inside.
        Fixture f;
        MCurveEditor* editor = f.add();
        f.drag(editor, UPoint(60, 40), {UPoint(117, 40)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(30,40)(99,20)(100,100)");
        f.drag(editor, UPoint(99, 40), {UPoint(118, 40)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(30,40)(100,100)");
        EXPECT_EQ(editor->getDragIndex(), -1);
        // The left and bottom edges: -18 is inside, 50 + 18 is out.
        f.drag(editor, UPoint(30, 30), {UPoint(-18, 67)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(1,0)(100,100)");
        f.drag(editor, UPoint(1, 50), {UPoint(-18, 68)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(100,100)");
    }
    {
        // With exactly the minimum the point follows the mouse along the edge.
        Fixture f;
        MCurveEditor* editor = f.add();
        editor->setMinimumPointCount(4);
        f.drag(editor, UPoint(30, 30), {UPoint(40, -40)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(40,100)(60,20)(100,100)");
        editor->setMinimumPointCount(3);
        f.drag(editor, UPoint(40, 0), {UPoint(40, -40)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(60,20)(100,100)");
    }
    {
        // With flag 0x4 and nothing within 15 pixels, coming back creates a point.
        Fixture f;
        MCurveEditor* editor = f.add();
        editor->setCurveFlags(MCurveView::kDrawHandles | MCurveView::kCreateOnClick);
        f.drag(editor, UPoint(30, 30), {UPoint(30, 80), UPoint(5, 25), UPoint(8, 25)});
        EXPECT_EQ(pointsOf(*f.model), "(0,0)(8,50)(60,20)(100,100)");
    }
    {
        // A view without area ignores the mouse.
        Fixture f;
        MCurveEditor* empty = f.add(0, 0, nullptr, URect(10, 10, 10, 60));
        EXPECT_FALSE(empty->onMouseDown(UPoint(0, 0)));
        EXPECT_EQ(f.model->getPointCount(), 4);
    }
}

}} // namespace
} // namespace lumetra
