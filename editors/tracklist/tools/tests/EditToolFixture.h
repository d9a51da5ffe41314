#pragma once
// The harness of the project window tools' tests: the track view list's harness with a
// list that answers "Zoom Vertical" (noting each request and handing back an undo record),
// carries out "Delete" of one named object as the list's delete will (a removal attached
// to the action for the sender to perform), keeps the "Split" actions it is offered (not carried out), and a
// command target that notes the commands executed while a test runs.

#include <memory>
#include <string>
#include <vector>

#include "editors/tracklist/tests/TrackViewListFixture.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/editors/GTool.h"
#include "model/MEditTransaction.h"
#include "platform/ui/Events.h"

namespace lumetra::testing {

// What a "Zoom Vertical" carried: a request (top, bottom) or a restore (its undo record).
struct VerticalZoom {
    int32_t top = 0;
    int32_t bottom = 0;
    CmObject* undo = nullptr;
};

// The record a request hands back; numbered in the order made.
class ZoomRecord : public FShared {
public:
    explicit ZoomRecord(int32_t n) : number(n) {}
    CmObject* clone() const override { return new ZoomRecord(number); }
    int32_t number;
};

class ToolList : public RecordingList {
public:
    using RecordingList::RecordingList;
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("Zoom Vertical")) {
            VerticalZoom zoom;
            zoom.undo = message->getObject("UndoObject");
            zoom.top = message->getInt("Top");
            zoom.bottom = message->getInt("Bottom");
            zooms.push_back(zoom);
            if (!zoom.undo && answersZoom) {
                message->setObject("UndoObject", new ZoomRecord(int32_t(zooms.size())), 1);
                setMessageAnswer(message, 1);
                return true;
            }
            return answersZoom;
        }
        if (message && message->isID(kPerform))
            if (CmObject* object = message->getObject("Action"); object && object->isA("GAction")) {
                auto* action = static_cast<GAction*>(object);
                offered.push_back(action->getName().text());
                // Kept as sent and not carried out: the tool's tests see what it asks for.
                if (action->getName().compare("Split") == 0) {
                    action->retain();
                    splits.emplace_back(action);
                    setMessageAnswer(message, 1);
                    return true;
                }
            }
        return RecordingList::handleMessage(message);
    }
    int32_t pendingOperation(const char* operation, GAction* action, bool query, int32_t argument) override
    {
        if (std::string(operation) == "deleteObjects" && action && !query)
            if (auto* event = dynamic_cast<MEvent*>(action->getAttribute("Object")))
                return deleteOne(event, action);
        return RecordingList::pendingOperation(operation, action, query, argument);
    }
    int32_t deleteOne(MEvent* event, GAction* action)
    {
        PTrackView* row = trackViewOf(event);
        MEditContext* context = row ? row->currentContext() : nullptr;
        if (!context)
            return 1;
        if (GSelection* selection = peekSelection())
            selection->remove(event);
        MEditTransaction transaction(currentRoot());
        if (transaction.removeEvent(event, *context, false))
            transaction.attachToAction(action, "Delete");
        return 1;
    }
    struct ActionRelease {
        void operator()(GAction* action) const { action->release(); }
    };

    bool answersZoom = true;
    std::vector<VerticalZoom> zooms;
    std::vector<std::string> offered;
    std::vector<std::unique_ptr<GAction, ActionRelease>> splits;
};

class ToolUnit : public RecordingUnit {
public:
    using RecordingUnit::RecordingUnit;
    PTrackViewList* makeList() override { return new ToolList(list_, context_); }
};

// Notes the category and name of every action the interface is offered.
class CommandNotes : public CmObject {
public:
    CmObject* clone() const override { return nullptr; }
    bool handleMessage(FMessage* message) override
    {
        CmObject* object = message ? message->getObject("Action") : nullptr;
        if (!message->isID(kActionPerform) || !object || !object->isA("GAction"))
            return false;
        auto* action = static_cast<GAction*>(object);
        names.push_back(std::string(action->getCategory().text()) + "/" + action->getName().text());
        return true;
    }
    std::vector<std::string> names;
};

class EditToolTest : public TrackViewListTest {
protected:
    RecordingUnit* makeUnit() override { return new ToolUnit(list, context); }
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        tools = static_cast<ToolList*>(view);
        GApplicationHooks::get().addCommandTarget(&commands);
        processor = new GActionProcessor();
        processor->retain();
        editor->setActionProcessor(processor);
    }
    void TearDown() override
    {
        view->setTool(nullptr);
        GApplicationHooks::get().removeCommandTarget(&commands);
        editor->setActionProcessor(nullptr);
        processor->release();
        TrackViewListTest::TearDown();
    }
    // The tool goes to the list; the test keeps no reference.
    template <class Tool>
    Tool* useTool()
    {
        auto* tool = new Tool();
        view->setTool(tool);
        return tool;
    }
    // Points of the tests are where the user sees them: from the visible part's corner.
    UPoint shown(int32_t x, int32_t y) const
    {
        URect visible;
        view->getVisibleRect(visible);
        return UPoint(visible.left + x, visible.top + y);
    }
    raster::Point global(int32_t x, int32_t y) const
    {
        UPoint p = shown(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    raster::Point global(const UPoint& p) const { return global(p.x, p.y); }
    // A press at a point of the list with the keys held, dragged through the points.
    void gesture(uint32_t modifiers, const UPoint& from, std::initializer_list<UPoint> through = {})
    {
        holdKeys(modifiers, true);
        host.press(global(from));
        int32_t ms = 40;
        for (const UPoint& p : through) {
            host.moveTo(global(p), ms);
            ms += 40;
        }
        host.hold(20).release();
        // The keys go up after the button, as a user's do.
        host.hold(40);
        holdKeys(modifiers, false);
        run();
    }
    void holdKeys(uint32_t modifiers, bool down)
    {
        const std::pair<uint32_t, uint8_t> keys[] = {
            {UKeyCode::kShift, ui::kKeyShift}, {UKeyCode::kOption, ui::kKeyOption},
            {UKeyCode::kCommand, ui::kKeyCommand}, {UKeyCode::kControl, ui::kKeyControl}};
        for (const auto& [bit, key] : keys)
            if (modifiers & bit)
                down ? host.keyDown(key) : host.keyUp(key);
    }
    std::pair<double, double> visible() const
    {
        TTime start, end;
        editor->getVisibleRange(start, end);
        return {start.convertInto(gSecondsDomain), end.convertInto(gSecondsDomain)};
    }
    double timeAt(int32_t x) const
    {
        TTime t;
        scale->pixelToTime(shown(x, 0).x, t);
        return t.convertInto(gSecondsDomain);
    }
    // A point inside a row, x pixels from the list's left.
    UPoint inRow(int32_t row, int32_t x) const { return UPoint(x, rowTop(row) + 5); }

    ToolList* tools = nullptr;
    CommandNotes commands;
    GActionProcessor* processor = nullptr;
};

} // namespace lumetra::testing
