#pragma once
// Fixtures of the editor framework tests: a viewer that writes every hook call (with the
// manipulator's state) into a log and holds a few objects at known rectangles, a viewer
// window on the headless server, and the timeline in window coordinates.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/editors/GViewer.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

std::string describe(const UPoint& p);

// An object of the stub viewer: a named rectangle.
class StubObject : public CmObject {
public:
    StubObject(const char* name, const URect& rect) : name(name), rect(rect) {}
    std::string name;
    URect rect;
};

// What the viewer received as message 2000: the action's name and attribute names, in order.
struct ReceivedAction {
    std::string category;
    std::string name;
    std::vector<std::string> attributes;
    std::vector<URect> rects; // the URect attributes, in order
    std::vector<UPoint> points;
    std::vector<int32_t> integers;
    CmObject* object = nullptr;
    int32_t additional = -1;
};

class StubViewer : public GViewer {
public:
    StubViewer(const URect& frame, std::vector<std::string>* log) : GViewer(frame, "viewer"), log_(log) {}
    ~StubViewer() override;

    // Objects the viewer shows (owned); the first one under a point is hit.
    StubObject* addObject(const char* name, const URect& rect);
    std::vector<StubObject*> objects;

    // Snapping to a grid of this many pixels (0: none); snapPoint is logged either way.
    int32_t grid = 0;
    // The answer to an "Edit" action.
    int32_t actionAnswer = 1;
    std::vector<ReceivedAction> actions;
    // Logs every draw with its area.
    bool logDraws = false;
    // The drop label's text; none when empty.
    std::string dropText;
    bool getDropText(const UPoint& position, CmObject* drag, CmStr& text) override;
    // Takes drags while set: entering hands the drag the feedback this makes.
    std::function<UDragFeedback*(UDragPack*)> dragFeedback;
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDragOver(const UPoint&, UDragPack*) override { return bool(dragFeedback); }
    // Called on every step with the manipulator (for looking at its bands).
    std::function<void(GManipulator*, const UPoint&)> onStep;

    bool collectObjectsInRect(const URect& rect, CmContainer& list) override;
    CmObject* getObjectAt(const UPoint& where) override;
    bool getObjectRect(CmObject* object, URect& rect) override;
    bool getSelectionRect(GSelection* selection, URect& rect) override;
    void manipulate(GManipulator* manipulator, const UPoint& point) override;
    void onManipulation(GManipulator* manipulator, const UPoint& point) override;
    void objectHit(CmObject* object) override;
    bool snapPoint(UPoint& point, CmObject* source) override;
    void hideSelection(GSelection*) override { note("hide"); }
    void showSelection(GSelection*) override { note("show"); }
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;

    // The log lines that start with the prefix.
    std::vector<std::string> lines(const std::string& prefix) const;

private:
    void note(const std::string& line)
    {
        if (log_)
            log_->push_back(line);
    }
    std::vector<std::string>* log_;
};

// Hands the viewer the manipulator under test on the next press (once).
class OneManipulator : public GViewerManipulatorHook {
public:
    std::function<GManipulator*(GViewer*, const UPoint&)> make;
    GManipulator* createManipulator(GViewer* viewer, const UPoint& where) override
    {
        if (!make)
            return nullptr;
        auto f = std::move(make);
        make = nullptr;
        return f(viewer, where);
    }
};

// A window at (40, 60) of 400 × 300 on the headless server whose content is the viewer.
class EditorTest : public WindowTest {
protected:
    EditorTest();
    ~EditorTest() override;

    // The global point of a viewer point.
    raster::Point global(int32_t x, int32_t y) const { return at(window, x, y); }
    // Runs the timeline the test scripted; its press gets the manipulator the function makes.
    void runWith(std::function<GManipulator*(GViewer*, const UPoint&)> make);

    std::vector<std::string> log;
    UDocWindow* window = nullptr;
    StubViewer* viewer = nullptr;
    OneManipulator hook;
};

} // namespace lumetra::testing
