#pragma once
// The fixture of the event viewer's tests: an editor window whose one unit shows an event
// viewer with ten 10-px key lanes (key 9 at the top) over two parts of one track (0 .. 20 s
// and 30 .. 40 s), at 8 px
// a second, over a transport device the test drives.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/eventframework/tests/KeyViewer.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MEventOperations.h"

namespace lumetra::testing {

// The unit of the viewer, over the track's parts (its data runs from the first part's
// start to the last part's end).
using ViewerUnit = LaneUnitOf<KeyViewer, MEditUnitController>;

// The parts' operations accept test events and answer "Glue" themselves.
class KeyOperations : public MEventOperations {
public:
    static KeyOperations& instance()
    {
        static KeyOperations* operations = new KeyOperations;
        return *operations;
    }
    bool accepts(CmObject* object) override { return object && object->isA("TestEvent"); }
    int32_t performAction(CmObject*, GAction* action, CmObject*) override
    {
        return action->is("Edit", "Glue") ? 7 : 0;
    }
    bool deletesOverlaps() override { return removeOverlaps; }
    // Whether edits clear what their events land on.
    bool removeOverlaps = false;
};

class KeyPart : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new KeyPart(*this); }
    MEventOperations* getOperations() const override { return &KeyOperations::instance(); }
};

class EventViewerTest : public EditorWindowTest {
protected:
    // Part A from 0 s to 20 s, part B from 30 s to 40 s, both without offset.
    static constexpr double kPartA = 0.0, kPartB = 30.0;

    void SetUp() override
    {
        openProject();
        track = new MTrackEvent();
        auto* trackNode = new MListNode("track");
        track->setNode(trackNode);
        trackNode->release();
        track->setLength(600.0);
        rootNode->addEvent(track);
        trackContext = new MEditContext(context, track);
        addPart(kPartA, "part A");
        addPart(kPartB, "part B");
        unit = new ViewerUnit(contextA);
        unit->addContext(contextB);
        openEditor(unit);
        view = unit->view;
        view->addContext(contextA);
        view->addContext(contextB);
        run();
    }
    void TearDown() override
    {
        view->removeAllContexts();
        closeEditor();
        contextA->release();
        contextB->release();
        trackContext->release();
        closeProject();
    }
    void addPart(double start, const char* name)
    {
        auto* part = new KeyPart(start, start == kPartA ? 20.0 : 10.0);
        auto* node = new MListNode(name);
        part->setNode(node);
        node->release();
        track->getNode()->addEvent(part);
        (start == kPartA ? contextA : contextB) = new MEditContext(trackContext, part);
    }
    // An event of a part at a local start (seconds from the part's start).
    KeyEvent* add(MEditContext* part, const char* name, double start, double length, int32_t key)
    {
        auto* event = new KeyEvent(start, length, key);
        static_cast<MListNode*>(part->getNode())->addEvent(event);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        view->names[event] = name;
#pragma GCC diagnostic pop
        return event;
    }
    int32_t send(const char* category, const char* name, bool query, GAction* given = nullptr)
    {
        GAction* action = given ? given : new GAction(category, name);
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = offerMessage(view, &message);
        if (!given)
            action->release();
        return answer;
    }
    std::vector<std::string> selectedNames()
    {
        std::vector<std::string> names;
        for (const auto& [event, name] : view->names)
            if (event->isSelected())
                names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    }
    void setLocators(double left, double right)
    {
        transport.setLocator(MTransportDeviceHook::kLeftLocatorTag, TTime(gSecondsDomain, left));
        transport.setLocator(MTransportDeviceHook::kRightLocatorTag, TTime(gSecondsDomain, right));
    }
    int32_t undoCount() { return root->getActionProcessor()->countUndoActions(); }

    MTrackEvent* track = nullptr;
    MEditContext* trackContext = nullptr;
    MEditContext* contextA = nullptr;
    MEditContext* contextB = nullptr;
    ViewerUnit* unit = nullptr;
    KeyViewer* view = nullptr;
};

} // namespace lumetra::testing
