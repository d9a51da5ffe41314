#pragma once
// The fixture of the event viewer's edit tests: the viewer fixture with three key events
// over its two parts (a, b in part A, c in part B), snapshots of every named event and the
// check that one action is one undo entry that undo and redo restore exactly.

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editors/eventframework/tests/EventViewerFixture.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"

namespace lumetra::testing {

using Names = std::vector<std::string>;
// (start, length, key, flags, priority) of every event, by name.
using Snapshot = std::map<std::string, std::tuple<double, double, int32_t, uint16_t, int32_t>>;

// An event whose end may go no further than where it ends now.
class FixedEndEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
    CmObject* clone() const override { return new FixedEndEvent(*this); }
    bool getSizeLimits(const MContext& context, int32_t flag, double& earliestStart, double& latestStart,
                       double& earliestEnd, double& latestEnd) override
    {
        KeyEvent::getSizeLimits(context, flag, earliestStart, latestStart, earliestEnd, latestEnd);
        latestEnd = context.eventEndToGlobal(this);
        return true;
    }
};

class EventViewerEditTest : public EventViewerTest {
protected:
    void SetUp() override
    {
        EventViewerTest::SetUp();
        TTime step(gSecondsDomain, 0.0);
        ASSERT_TRUE(view->getGridStep(step));
        g = step.getValue();
        ASSERT_GT(g, 0.0);
        view->setOptions(MEventViewer::kOffersNudge);
        // Part A (0 .. 20 s): a, b; part B (30 .. 40 s): c.
        a = add(contextA, "a", 4 * g, 2 * g, 5);
        b = add(contextA, "b", 8 * g, 1 * g, 9);
        c = add(contextB, "c", 2 * g, 2 * g, 0);
    }
    void select(std::initializer_list<MEvent*> events)
    {
        GSelection* selection = view->getSelection();
        selection->removeAll();
        for (MEvent* event : events)
            selection->add(event);
    }
    Snapshot snapshot()
    {
        Snapshot shot;
        for (const auto& [event, name] : view->names)
            shot[name] = {event->getStart(), event->getLength(), event->getVertical(),
                          uint16_t(event->getFlags() & ~MEvent::kSelected), event->getPriority()};
        return shot;
    }
    std::string lastDescription()
    {
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    // One undo entry that undo and redo restore exactly.
    void expectUndoable(const Snapshot& before, const std::string& description)
    {
        const Snapshot after = snapshot();
        EXPECT_NE(after, before);
        ASSERT_EQ(undoCount(), 1);
        EXPECT_EQ(lastDescription(), description);
        root->getActionProcessor()->undo();
        EXPECT_EQ(snapshot(), before);
        root->getActionProcessor()->redo();
        EXPECT_EQ(snapshot(), after);
        root->getActionProcessor()->undo();
    }
    int32_t nudge(const char* name, bool query = false) { return send("Nudge", name, query); }

    // (start, length, key, flags, priority) of every event of a part, sorted: for edits
    // that add or remove events.
    using Contents = std::vector<std::tuple<double, double, int32_t, uint16_t, int32_t>>;
    static Contents contents(MEditContext* context)
    {
        Contents list;
        auto* node = static_cast<MListNode*>(context->getNode());
        for (int32_t i = 0; i < node->getEventCount(); ++i) {
            MEvent* event = node->getEvent(i);
            list.emplace_back(event->getStart(), event->getLength(), event->getVertical(),
                              uint16_t(event->getFlags() & ~MEvent::kSelected), event->getPriority());
        }
        std::sort(list.begin(), list.end());
        return list;
    }
    static bool holds(MEditContext* context, MEvent* event)
    {
        auto* node = static_cast<MListNode*>(context->getNode());
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (node->getEvent(i) == event)
                return true;
        return false;
    }
    std::pair<Contents, Contents> both() { return {contents(contextA), contents(contextB)}; }
    // One undo entry that undo and redo restore exactly, in both parts; the history is
    // cleared afterwards.
    void expectUndoableContents(const std::pair<Contents, Contents>& before, const std::string& description)
    {
        const auto after = both();
        EXPECT_NE(after, before);
        ASSERT_EQ(undoCount(), 1);
        EXPECT_EQ(lastDescription(), description);
        root->getActionProcessor()->undo();
        EXPECT_EQ(both(), before);
        root->getActionProcessor()->redo();
        EXPECT_EQ(both(), after);
        root->getActionProcessor()->undo();
        root->getActionProcessor()->clear();
    }

    double g = 0.0;
    KeyEvent *a = nullptr, *b = nullptr, *c = nullptr;
};

} // namespace lumetra::testing
