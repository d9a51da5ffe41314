/*
 * Opens one real editor window on a small made-up skin and draws feedback marks over it with the
 * framework's own manipulator, rubber band and drag classes. The constructor makes the skin
 * current, then has the edit controller open a window for a single unit, whose createToolBar and
 * createView build the content. The unit records the viewer it made, and the label boxes and
 * drawMarks reach the viewer through that record. Expected label boxes are measured from the same
 * texts and points the marks use, so a capture can be compared with them.
 */
#include "framework/editors/tests/EditorScene.h"

#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/Drag.h"
#include "framework/GSelection.h"
#include "framework/editors/EditorDrawing.h"
#include "framework/editors/GDropFeedback.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "framework/editors/GViewer.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/URubberBand.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

// The colour function sees only the row, so a row has one colour across its full width, which is
// enough for icons and for a vertical strip of frames. The caller holds the reference and releases
// it.
UBitmap* solid(int32_t width, int32_t height, const std::function<uint32_t(int32_t y)>& colour)
{
    auto* bitmap = new UBitmap(UPoint(width, height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->getPixels()->setValue(x, y, colour(y));
    return bitmap;
}

// A white viewer with the dragged object in blue; it says where a drop would land.
class SceneViewer : public GViewer {
public:
    explicit SceneViewer(const URect& frame) : GViewer(frame, "scene") {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        URect all;
        getLocalRect(all);
        port.setBrush(UBrush(1));
        port.fillRect(all);
        port.setBrush(UBrush(UColor(18)));
        port.fillRect(kDraggedObject);
    }
    bool getSelectionRect(GSelection*, URect& rect) override
    {
        rect = kDraggedObject;
        return true;
    }
    // The text ignores the position, so dropLabelBox can measure kDropText without knowing where
    // the drag stands.
    bool getDropText(const UPoint&, CmObject*, CmStr& text) override
    {
        text = kDropText;
        return true;
    }
    // Replaces the base viewer's drag handling. No feedback is set up here; drawMarks makes its
    // own.
    bool onDragEnter(const UPoint&, UDragPack*) override { return true; }
    bool onDragOver(const UPoint&, UDragPack*) override { return true; }
};

// Copies whatever the keys: the scene shows a copying drag.
class AlwaysCopy : public UDragPolicy {
public:
    bool isCopy(uint32_t) override { return true; }
};

// The group and viewer pointers stay null until createToolBar and createView have run.
class SceneUnit : public GEditUnitController {
public:
    UView* createToolBar(const URect& rect) override
    {
        auto* bar = new UView(URect(0, 0, rect.getWidth(), kViewerTop), "tools");
        group = new GToolGroup(kGroupX);
        group->addToolButton(new GSelectTool());
        group->addToolButton(new GDrawTool());
        group->addToolButton(new GTool());
        // Control 0 is the button of the select tool, because that tool was added first.
        static_cast<UControl*>(group->getControl(0))->getValue()->setValue(1);
        bar->addChild(group);
        return bar;
    }
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        // The viewer fills the frame from the frame's own origin, so the frame alone decides where
        // viewer coordinates land in the window.
        viewer = new SceneViewer(URect(0, 0, rect.getWidth(), rect.getHeight()));
        frame->addChild(viewer);
        addSubController(viewer);
        return frame;
    }
    bool getTitle(CmStr& text) override
    {
        text = "Editor";
        return true;
    }
    GToolGroup* group = nullptr;
    SceneViewer* viewer = nullptr;
};

class FixedText : public GFeedbackTextProvider {
public:
    bool getText(GViewer*, const UPoint&, CmStr& text) override
    {
        text = kLabelText;
        return true;
    }
};

// Measures with the viewer's feedback font, so the expected size follows the font instead of being
// a fixed number. Callers use only the width and height.
URect boxFor(const UView& view, const char* text)
{
    UDrawPort port(&view);
    port.setFont(feedbackFont(view));
    URect box;
    port.getTextBounds(text, box);
    return box;
}

} // namespace

struct EditorScene::Parts {
    UIDescription* skin = nullptr;
    GEditController* editor = nullptr;
    SceneUnit* unit = nullptr;
    UWindow* window = nullptr;
};

EditorScene::EditorScene() : parts_(std::make_unique<Parts>())
{
    Parts& p = *parts_;
    p.skin = new UIDescription();
    // The strip is 30 wide and 120 high, and y / 30 picks the frame: row 29 is still frame 0 with
    // grey 60, row 95 is frame 3 with grey 180.
    UBitmap* face = solid(kFaceWidth, 4 * kFaceFrame, [](int32_t y) { return faceGrey(y / kFaceFrame); });
    p.skin->addBitmap("bmOnOffButton", face);
    face->release();
    UBitmap* arrow = solid(kIconSize, kIconSize, [](int32_t) { return kArrowIconRgb; });
    UBitmap* draw = solid(kIconSize, kIconSize, [](int32_t) { return kDrawIconRgb; });
    p.skin->addBitmap("bmArrowIcon", arrow);
    p.skin->addBitmap("bmDrawIcon", draw);
    arrow->release();
    draw->release();
    // Comes before the window is opened, so the skin is already current while the tool bar and its
    // buttons are made.
    UIDescription::setCurrent(p.skin);
    p.editor = new GEditController();
    p.unit = new SceneUnit();
    p.editor->addUnit(p.unit);
    p.window = p.editor->openWindow(kEditorWindowRect, UWindow::kStyleCloseBox);
    p.window->invalidateAll();
}

EditorScene::~EditorScene()
{
    // The window leaves the controller, if there is one, before its reference is given up. The
    // current skin is cleared before the release, so it does not point at a skin this scene has
    // let go.
    Parts& p = *parts_;
    if (UController* controller = UController::getController())
        controller->removeWindow(p.window);
    p.window->release();
    p.unit->release();
    p.editor->release();
    UIDescription::setCurrent(nullptr);
    p.skin->release();
}

UWindow* EditorScene::window() const { return parts_->window; }

// The box hangs below and to the right of the pointer. If the point maps to (60, 70) and the text
// is 40 × 12, the box starts at (75, 84) and is 50 × 12.
URect EditorScene::labelBox() const
{
    const URect text = boxFor(*parts_->unit->viewer, kLabelText);
    UPoint at = kLabelPoint;
    parts_->unit->viewer->localToWindow(at);
    return URect(UPoint(at.x + 15, at.y + 2 + text.getHeight()), text.getWidth() + 10, text.getHeight());
}

// This box sits above the pointer, its lower edge 3 away. With the mouse at (200, 220) and a text
// 12 high it starts at (205, 205).
URect EditorScene::dropLabelBox() const
{
    const URect text = boxFor(*parts_->unit->viewer, kDropText);
    UPoint at = kDropMouse;
    parts_->unit->viewer->localToWindow(at);
    return URect(UPoint(at.x + 5, at.y - 3 - text.getHeight()), text.getWidth() + 10, text.getHeight());
}

// The marks are not part of SceneViewer::draw, which fills the whole viewer white, so a later
// repaint of the viewer would paint over them.
void EditorScene::drawMarks()
{
    GViewer* viewer = parts_->unit->viewer;
    // The size label beside the pointer.
    auto* line = new GLineManipulator(viewer, kLabelPoint);
    auto* hook = new GStringFeedbackManipHook(new FixedText());
    line->addHook(hook);
    line->update(kLabelPoint, GManipulator::kDragging, false);
    line->release();
    // A selection band and a line band, as the select and line manipulators make them.
    auto* select = new URubberBand(viewer, kSelectBand, kSelectBand.topLeft(), GSelectManipulator::kBandFlags);
    select->draw();
    auto* band = new URubberBand(viewer, URect(kLineStart.x, kLineStart.y, kLineStart.x + 2, kLineStart.y + 2),
                                 UPoint(), URubberBand::kLine);
    // The band starts as a 2 × 2 square at (250, 30); this step stretches it to (330, 90).
    band->trackTo(kLineEnd);
    select->release();
    band->release();
    // A copying drag of the dragged object with its label.
    GSelection* selection = viewer->getSelection();
    // Nothing needs to be selected for this: SceneViewer answers kDraggedObject whatever the
    // selection holds.
    auto* drag = new UDragPack(selection, viewer, GSelectTool::kDragFlags);
    UPoint start = kDragStart;
    viewer->localToGlobal(start);
    drag->setStartPoint(start);
    // Over the viewer, the engine's look at the keys reports the copy.
    drag->setPolicy(new AlwaysCopy);
    // The policy and the target are in place before the idle message, which is sent by hand
    // because no drag loop runs here. findTarget takes viewer coordinates, unlike the start point
    // and the mouse, which are global.
    drag->findTarget(viewer, kDragStart);
    UDragPack::nativeDrawingHandler(ui::DragDrawingMessage::idle, UPoint(), UPoint(), *drag->getDrag());
    GDropFeedback feedback(viewer, drag);
    UPoint mouse = kDropMouse;
    viewer->localToGlobal(mouse);
    // The pointer has moved by (150, 35) from the start, so the object's rectangle shifted alike
    // is (190, 185) to (250, 205).
    feedback.move(drag, mouse);
    drag->release();
}

} // namespace lumetra::testing
