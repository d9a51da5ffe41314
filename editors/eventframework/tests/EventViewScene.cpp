/*
 * Builds a small editor window around a hand-made project tree and fills its view with four events
 * for pixel comparisons. SceneEditor makes the root, node and context first, then the controller,
 * unit and window; the view comes from the given function inside the unit's createView, so it
 * exists only once the window has been opened. EventViewScene makes its skin current, opens such
 * an editor, adds events to the node and notes a row for each in SceneView, whose getEventRect
 * turns time and row into pixels. Teardown runs the other way: the editor goes before the skin.
 */
#include "editors/eventframework/tests/EventViewScene.h"

#include <functional>
#include <map>

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/tests/TestEvents.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UBitmap.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

constexpr int32_t kWidth = 400;
const URect kWindowRect(40, 40, 40 + kWidth + 20, 40 + 160);

// Rows of 24 pixels at 8 pixels a second.
class SceneView : public MTimeView {
public:
    SceneView() : MTimeView(URect(0, 0, kWidth, 100), nullptr, nullptr) {}
    // Returns false for an event without a row. Kick, 1 .. 13 s on row 0, gets x 8 .. 104 and y 4
    // .. 26.
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display) override
    {
        auto row = rows.find(event);
        if (row == rows.end())
            return false;
        // A display start replaces the event's own, so an event can be measured at another place
        // without being changed; the length still comes from the event.
        const double start = display && display->start ? *display->start : event->getStart();
        int32_t x1 = 0, x2 = 0;
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start)), x1);
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start + event->getLength())), x2);
        // Rows are 22 pixels high in steps of 24, which leaves a gap of 2; row 2 spans y 52 .. 74.
        rect = URect(x1, 4 + row->second * 24, x2, 4 + row->second * 24 + 22);
        return true;
    }
    std::map<MEvent*, int32_t> rows;
};

class TakesTestEvents : public MEventOperations {
public:
    bool accepts(CmObject* object) override { return object && object->isA("TestEvent"); }
};

class AcceptingRoot : public MRoot {
public:
    using MRoot::MRoot;
    MEventOperations* getOperations() const override
    {
        // One static object serves all such roots, so the returned pointer stays valid and the
        // caller must not delete it.
        static TakesTestEvents operations;
        return &operations;
    }
};

} // namespace

// Stays outside the unnamed namespace because the header forward-declares it for SceneEditor's
// member.
class SceneUnit : public GEditUnitController {
public:
    explicit SceneUnit(const std::function<MTimeView*(const URect&)>& makeView) : makeView_(makeView) {}
    // The given rectangle sizes just the frame. The view and scroll view stay 400 x 100, which
    // keeps the scale at 8 pixels a second.
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        view = makeView_(URect(0, 0, kWidth, 100));
        scroll = new lumetra::UScrollView(URect(0, 0, kWidth, 100), 0, view, 16);
        frame->addChild(scroll);
        addSubController(view);
        return frame;
    }
    MTimeView* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;

private:
    std::function<MTimeView*(const URect&)> makeView_;
};

SceneEditor::SceneEditor(const std::function<MTimeView*(const URect&)>& makeView, bool takesEvents)
{
    node_ = new MListNode("root");
    root_ = takesEvents ? new AcceptingRoot(nullptr, "root") : new MRoot(nullptr, "root");
    root_->setNode(node_);
    // After this node_ is a plain pointer that relies on the root holding the node.
    node_->release();
    node_->setRoot(root_);
    root_->setLength(600.0);
    context_ = new MEditContext(root_, node_);

    editor_ = new PTimeEditController();
    unit_ = new SceneUnit(makeView);
    editor_->addUnit(unit_);
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    window_ = editor_->openWindow(kWindowRect, UWindow::kStyleCloseBox);
    // Still null before createView has run, so it must be read after the window is opened.
    MTimeView* shown = unit_->view;
    shown->setController(unit_);
    editor_->setScrollView(unit_->scroll);
    PTimeScale* scale = editor_->getTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    editor_->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 50.0), true, false);
    shown->addContext(context_);
}

SceneEditor::~SceneEditor()
{
    // The view lets go of selection and contexts while the window, the context and the events
    // still exist.
    unit_->view->setSelection(nullptr);
    unit_->view->removeAllContexts();
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    editor_->setScrollView(nullptr);
    unit_->release();
    editor_->release();
    context_->release();
    // Must come before the root's release, since the root's reference is what keeps node_ alive.
    node_->setRoot(nullptr);
    root_->release();
}

MTimeView* SceneEditor::view() const { return unit_->view; }

EventViewScene::EventViewScene()
{
    test::registerTestEvents();
    skin_ = new UIDescription();
    auto* lock = new UBitmap(UPoint(6, 6));
    lock->fillColor(UColor(uint32_t(0xFFD000)));
    skin_->addBitmap("bmEventLock", lock);
    lock->release();
    // Current before the editor opens and cleared after it is deleted, so the skin covers the
    // window's whole life.
    UIDescription::setCurrent(skin_);

    editor_ = new SceneEditor([](const URect&) { return new SceneView(); });
    auto* view = static_cast<SceneView*>(editor_->view());
    view->setEventImage(new MEventImage(view));

    // Adds one event and its row; a null name would leave the event without a content node.
    auto add = [&](double start, double length, int32_t row, const char* name) {
        auto* event = new test::TestEvent(start, length);
        if (name) {
            auto* content = new MListNode(name);
            event->setNode(content);
            content->release();
        }
        editor_->node()->addEvent(event);
        view->rows[event] = row;
        return event;
    };
    MEvent* plain = add(1.0, 12.0, 0, "Kick");
    plain->getAttributes().setInt64(MEventImage::kColorAttribute, 0x3070B0);
    MEvent* mutedSelected = add(16.0, 10.0, 0, "Snare");
    mutedSelected->setMuted(true);
    MEvent* locked = add(30.0, 12.0, 1, "Bass");
    locked->setFlag(MEvent::kPositionLocked, true);
    MEvent* sized = add(6.0, 16.0, 2, "Pad");
    view->getSelection()->add(mutedSelected);
    view->getSelection()->add(sized);
    // The events, flags and selection changed after the window was opened, so all of it is drawn
    // anew.
    editor_->window()->invalidateAll();
}

EventViewScene::~EventViewScene()
{
    delete editor_;
    UIDescription::setCurrent(nullptr);
    skin_->release();
}

} // namespace lumetra::testing
