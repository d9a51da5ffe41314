#pragma once
// The fixture of the event framework's tests: an editor window whose one unit shows a lane
// view over a root's events, over a transport device the test drives.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/tests/TimeEditorFixture.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/tests/TestEvents.h"
#include "transport/TGTransport.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

using test::TestEvent;

// An event that keeps its snap point and may count as a point (without length: its
// rectangle is then a 5-pixel mark at its start).
class LaneEvent : public TestEvent {
public:
    LaneEvent(double start, double length, bool point) : TestEvent(start, length), point_(point) {}
    CmObject* clone() const override { return new LaneEvent(*this); }
    bool isPointEvent() const override { return point_; }
    void setSnapPoint(double p) override { snap_ = p; }
    double getSnapPoint() const override { return snap_; }

private:
    bool point_;
    double snap_ = 0.0;
};

// Lays events out at 8 px a second, each in its own 10-px
// row, and notes every drawing call with what it was shown as.
// A node that gives no accessor.
class ClosedNode : public MListNode {
public:
    MAccessor* createAccessor(int32_t) override { return nullptr; }
};

class LaneView : public MTimeView {
public:
    using MTimeView::MTimeView;
    struct Drawn {
        std::string name;
        bool muted;
        bool operator==(const Drawn&) const = default;
    };
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display) override
    {
        auto row = rows.find(event);
        if (row == rows.end())
            return false;
        const double start = display && display->start ? *display->start : event->getStart();
        int32_t x1 = 0, x2 = 0;
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start)), x1);
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start + event->getLength())), x2);
        if (event->isPointEvent())
            x2 = x1 + 5;
        rect = URect(x1, row->second.row * rowHeight, x2, (row->second.row + 1) * rowHeight);
        return true;
    }
    void drawEvent(MEvent* event, MEditContext*, UDrawDevice&, const URect&, const URect& drawRect, const URect&,
                   const MEventDisplay* display) override
    {
        drawn.push_back({rows[event].name, display && display->muted ? *display->muted : event->isMuted()});
        flagsWhileDrawn.push_back(event->getFlags());
        lastDrawRect = drawRect;
        if (getDrawnRects())
            drawnCounts.push_back(getDrawnRects()->getCount());
    }
    struct Place {
        std::string name;
        int32_t row;
    };
    std::map<MEvent*, Place> rows;
    int32_t rowHeight = 10;
    std::vector<Drawn> drawn;
    std::vector<uint16_t> flagsWhileDrawn;
    std::vector<int32_t> drawnCounts;
    URect lastDrawRect;
};

// A transport device whose running and edit states the test sets; it notes what the
// panel was shown.
class EditTransport final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime& position) override
    {
        position_ = position;
        locates.push_back(position.convertInto(gSecondsDomain));
        return true;
    }
    TTime getPositionTime() override { return position_; }
    TTime getDisplayedPositionTime() const override { return position_; }
    void showPosition(const TTime& time) override { shown.push_back(time.convertInto(gSecondsDomain)); }
    bool isRunning() const override { return running; }
    bool isEditModeOn() const override { return editMode; }
    bool isRecordOn() const override { return recording; }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    bool running = false;
    bool editMode = false;
    bool recording = false;
    std::vector<double> locates;
    std::vector<double> shown;

private:
    TTime position_;
};

// An editor window's one unit whose lane shows a view of 400 x 100 pixels over 0 .. 50 s
// (0.125 s a pixel, so that column times are exact) in a scroll view, on whichever unit base
// a test needs.
template <class View, class Base>
class LaneUnitOf : public Base {
public:
    using Base::Base;
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        view = new View(URect(0, 0, kClientWidth, 100), nullptr, nullptr);
        scroll = new lumetra::UScrollView(URect(0, 0, kClientWidth, 100), 0, view, 16);
        frame->addChild(scroll);
        this->addSubController(view);
        return frame;
    }
    View* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;
};

using LaneUnit = LaneUnitOf<LaneView, GEditUnitController>;

// A project root over one node with a context on it, and an editor window whose one unit
// the test gives, its view 400 pixels over 0 .. 50 s; over a transport device the test drives.
class EditorWindowTest : public WindowTest {
protected:
    void openProject()
    {
        test::registerTestEvents();
        TGTransport::resetForTesting();
        MModelServices::instance().transportDevice = &transport;
        rootNode = new MListNode("root");
        root = new MRoot(nullptr, "root");
        root->setNode(rootNode);
        rootNode->release();
        rootNode->setRoot(root);
        root->setLength(600.0);
        context = new MEditContext(root, rootNode);
    }
    // The unit's createView has made the view and the scroll view by the time the window
    // is open; `shown` answers them.
    template <class Unit>
    void openEditor(Unit* shown)
    {
        editor = makeEditor();
        editorUnit = shown;
        editor->addUnit(shown);
        PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
        window = editor->openWindow(kTimeEditorRect, UWindow::kStyleCloseBox);
        shown->view->setController(shown);
        editor->setScrollView(shown->scroll);
        scale = editor->getTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        editor->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 50.0), true, false);
    }
    virtual PTimeEditController* makeEditor() { return new PTimeEditController(); }
    void closeEditor()
    {
        if (UController* application = UController::getController())
            application->removeWindow(window);
        window->release();
        editor->setScrollView(nullptr);
        editorUnit->release();
        editor->release();
    }
    void closeProject()
    {
        context->release();
        rootNode->setRoot(nullptr);
        root->release();
        MModelServices::resetForTesting();
        UWindowManager::setLayoutInProgress(false);
    }

    EditTransport transport;
    MListNode* rootNode = nullptr;
    MRoot* root = nullptr;
    MEditContext* context = nullptr;
    PTimeEditController* editor = nullptr;
    GEditUnitController* editorUnit = nullptr;
    UWindow* window = nullptr;
    PTimeScale* scale = nullptr;
};

class EventViewTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        openProject();
        unit = new LaneUnit();
        openEditor(unit);
        view = unit->view;
        view->addContext(context);
        run();
        TTime t(gSecondsDomain, 0.0);
        scale->pixelToTime(90, t);
        ASSERT_EQ(t.convertInto(gSecondsDomain), 11.25);
        scale->pixelToTime(211, t);
        ASSERT_EQ(t.convertInto(gSecondsDomain), 26.375);
    }
    void TearDown() override
    {
        view->removeAllContexts();
        closeEditor();
        closeProject();
    }
    TestEvent* add(const char* name, double start, double length, int32_t row = 0, MListNode* node = nullptr,
                   bool point = false)
    {
        TestEvent* event = new LaneEvent(start, point ? 0.0 : length, point);
        (node ? node : rootNode)->addEvent(event);
        view->rows[event] = {name, row};
        return event;
    }
    static TTime seconds(double s) { return TTime(gSecondsDomain, s); }
    // The screen point of a point of the view.
    raster::Point global(int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    std::vector<std::string> drawnNames() const
    {
        std::vector<std::string> names;
        for (const auto& d : view->drawn)
            names.push_back(d.name);
        return names;
    }
    void drawColumns(int32_t left, int32_t right)
    {
        view->drawn.clear();
        view->draw(URect(left, 0, right, 100));
    }
    std::string hitAt(int32_t x, int32_t y)
    {
        MEvent* event = nullptr;
        MEditContext* found = nullptr;
        if (!view->findEventAt(UPoint(x, y), event, found))
            return "-";
        return view->rows[event].name;
    }

    LaneUnit* unit = nullptr;
    LaneView* view = nullptr;
};

} // namespace lumetra::testing
