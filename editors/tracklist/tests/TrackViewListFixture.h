#pragma once
// The harness of the track view list's tests: a project window's event area over a root
// with test tracks (one kind that makes a like track, one that refuses a kind of object,
// a locked one), the track list with its row scale, a time edit controller with a snapper
// and a transport device whose locators the test moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/tests/TimeViewScene.h"
#include "editors/tracklist/tests/TrackListScene.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/MVirtualGroup.h"
#include "model/MAccessor.h"
#include "foundation/object/FClass.h"
#include "model/tests/TestEvents.h"
#include "project/model/PTrackList.h"
#include "transport/TGTransport.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

using test::TestEvent;

// An event kind the refusing track does not take.
class RefusedEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new RefusedEvent(*this); }
    bool isA(const char* name) const override
    {
        return std::string(name) == "RefusedEvent" || TestEvent::isA(name);
    }
};

// An event with a snap point inside it (as audio events have).
class SnapEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new SnapEvent(*this); }
    double getSnapPoint() const override { return snap; }
    void setSnapPoint(double p) override { snap = p; }
    double snap = 0.0;
};

// An event without length, as a marker is.
class PointEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new PointEvent(*this); }
    bool isPointEvent() const override { return true; }
};

// An event whose shared copy (mode 2) shares its data node.
class PartEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new PartEvent(*this); }
    MEvent* copy(int32_t mode) const override
    {
        if (mode != 2)
            return TestEvent::copy(mode);
        auto* made = static_cast<PartEvent*>(clone());
        made->setNode(getNode());
        return made;
    }
};

// An event that joins with another into one spanning both.
class GlueEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new GlueEvent(*this); }
    MEvent* glue(const MContext&, MEvent* other) override
    {
        const double start = std::min(getStart(), other->getStart());
        const double end = std::max(getStart() + getLength(), other->getStart() + other->getLength());
        return new GlueEvent(start, end - start);
    }
};

// Takes every event but RefusedEvent when refusing; "Delete Overlaps" as set; takes
// every drop onto an event.
class TrackOperations : public MEventOperations {
public:
    bool accepts(CmObject* object) override
    {
        if (!takesWholeTransfers && object && object->isA("MTransferTrack"))
            return false;
        return !(refusing && object && object->isA("RefusedEvent"));
    }
    bool deletesOverlaps() override { return overlaps; }
    // Notes each stretched edge (the global time, negative for a start).
    bool sizeStretched(MEvent*, const MContext&, MMacroCommand*, double global, bool fromEnd) override
    {
        stretched.push_back(fromEnd ? global : -global);
        return true;
    }
    // Notes the target and the dropped object of each drop onto an event.
    bool dropOnEvent(const MContext&, MEvent* target, CmObject* dropped) override
    {
        droppedOn.emplace_back(target, dropped);
        return true;
    }
    bool refusing = false;
    bool takesWholeTransfers = true;
    bool overlaps = false;
    std::vector<double> stretched;
    std::vector<std::pair<MEvent*, CmObject*>> droppedOn;
};

class TestTrack : public MTrackEvent {
public:
    explicit TestTrack(const char* name, bool makesLike = true)
        : MTrackEvent(makeNode(), nullptr), makesLike_(makesLike)
    {
        getNode()->release();
        setName(name);
    }
    MEventOperations* getOperations() const override { return const_cast<TrackOperations*>(&operations); }
    bool createLike(MTrackEvent*& track, MEvent*& insert) const override
    {
        if (!makesLike_) {
            track = nullptr;
            insert = nullptr;
            return false;
        }
        auto* made = new TestTrack("Like", true);
        made->operations.refusing = operations.refusing;
        track = made;
        insert = made;
        ++likesMade;
        return true;
    }
    uint32_t getOptionWord() const override { return options; }

    TrackOperations operations;
    uint32_t options = 0;
    mutable int32_t likesMade = 0;

private:
    static MListNode* makeNode() { return new MListNode("Content"); }
    bool makesLike_;
};

// A list that notes the areas it updates and the operations of the dispatcher not built
// yet that it reached.
class RecordingList : public PTrackViewList {
public:
    using PTrackViewList::PTrackViewList;
    using PTrackViewList::update;
    bool update(const URect& area) override
    {
        updates.push_back(area);
        return PTrackViewList::update(area);
    }
    int32_t pendingOperation(const char* operation, GAction*, bool query, int32_t argument) override
    {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        reached.push_back(std::string(operation) + (argument ? "(" + std::to_string(argument) + ")" : "") +
                          (query ? "?" : ""));
#pragma GCC diagnostic pop
        return pendingAnswer;
    }
    void punchIn(double seconds) override { punches.push_back(seconds); }
    void punchOut(double seconds) override { punches.push_back(-seconds); }
    std::vector<double> punches;
    std::vector<URect> updates;
    std::vector<std::string> reached;
    int32_t pendingAnswer = 7;
};

// The harness's unit makes the noting list.
class RecordingUnit : public TrackListUnit {
public:
    using TrackListUnit::TrackListUnit;
    PTrackViewList* makeList() override { return new RecordingList(list_, context_); }
    RecordingList* recording() const { return static_cast<RecordingList*>(view); }
};

class TrackViewListTest : public WindowTest {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        TGTransport::resetForTesting();
        MModelServices::instance().transportDevice = &transport;
        root = new MRoot(nullptr, "Project");
        root->setLength(600.0);
        list = dynamic_cast<PTrackList*>(root->getTrackListModel());
        ASSERT_NE(list, nullptr);
        context = new MEditContext(root, root->getNode());
        editor = new PTimeEditController();
        unit = makeUnit();
        editor->addUnit(unit);
        PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
        window = editor->openWindow(kTimeEditorRect, UWindow::kStyleCloseBox);
        view = unit->recording();
        view->setController(unit);
        view->setObserved(list->getScale());
        list->getScale()->addDependent(view);
        list->addDependent(view);
        editor->setScrollView(unit->scroll);
        scale = editor->getTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        editor->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 50.0), true, false);
        snapper = new PSnapper(unit);
        editor->setSnapper(snapper);
        snapper->release();
        run();
    }
    virtual RecordingUnit* makeUnit() { return new RecordingUnit(list, context); }
    void TearDown() override
    {
        list->getScale()->removeDependent(view);
        list->removeDependent(view);
        if (UController* application = UController::getController())
            application->removeWindow(window);
        window->release();
        editor->setScrollView(nullptr);
        unit->release();
        editor->release();
        context->release();
        root->release();
        MProject::resetForTesting();
        MModelServices::resetForTesting();
        UWindowManager::setLayoutInProgress(false);
    }

    // A track appended to the project (or inserted after another); the list follows.
    TestTrack* addTrack(const char* name, MEvent* after = nullptr, bool makesLike = true)
    {
        auto* track = new TestTrack(name, makesLike);
        if (!after)
            root->getNode()->addEvent(track);
        else {
            MTrackListAccessor accessor(static_cast<MTrackList*>(root->getNode()), MAccessor::kWrite);
            accessor.insertAfter(after, track);
        }
        rebuild();
        return track;
    }
    // Tracks "T0", "T1", ... appended, and an empty object selection on the list.
    void addRowsAndSelection(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            tracks.push_back(addTrack(("T" + std::to_string(i)).c_str()));
#pragma GCC diagnostic pop
        selection = new PTrackListSelection(view, root);
        view->setSelection(selection);
    }
    void removeTrack(MTrackEvent* track)
    {
        root->getNode()->removeEvent(track); // the reference comes back
        rebuild();
        track->release();
    }
    // The track structure changed: what the root's pass tells the list, then the list.
    void rebuild()
    {
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
        view->update(list, 1);
    }
    template <class Kind = TestEvent>
    Kind* addEvent(MTrackEvent* track, double start, double length)
    {
        auto* event = new Kind(start, length);
        track->getNode()->addEvent(event);
        return event;
    }
    using Spans = std::vector<std::pair<double, double>>;
    // A track's events in its node's order.
    static std::vector<MEvent*> eventsOf(MTrackEvent* track)
    {
        std::vector<MEvent*> out;
        MAccessor* accessor = track->getNode()->createAccessor(MAccessor::kRead);
        while (MEvent* e = accessor->next())
            out.push_back(e);
        accessor->release();
        return out;
    }
    // Start and end of each event, in ascending order.
    static Spans spansOf(MTrackEvent* track)
    {
        Spans out;
        for (MEvent* e : eventsOf(track))
            out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A registered virtual group of the events.
    MVirtualGroupEvent* makeGroup(const std::vector<MEvent*>& members)
    {
        MVirtualGroupEvent* group = root->createVirtualGroup("G");
        for (MEvent* e : members)
            group->getNode()->addEvent(e);
        root->addVirtualGroup(group);
        return group;
    }
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < view->countTrackViews(); ++i)
            names.push_back(view->getTrackView(i)->getTrackEvent()->getName());
        return names;
    }
    std::vector<std::string> childNames() const
    {
        std::vector<UView*> children;
        view->getChildren(children);
        std::vector<std::string> names;
        for (UView* child : children)
            names.push_back(static_cast<PTrackView*>(child)->getTrackEvent()->getName());
        return names;
    }
    int32_t rowTop(int32_t row) const { return view->rowTop(row); }
    static TTime seconds(double s) { return TTime(gSecondsDomain, s); }
    int32_t pixelOf(double s) const
    {
        int32_t x = 0;
        scale->timeToPixel(seconds(s), x);
        return x;
    }
    int32_t act(GAction* action, bool query = false)
    {
        FMessage message(query ? PTrackViewList::kQuery : PTrackViewList::kPerform);
        message.setObject("Action", action, 2);
        return offerMessage(view, &message);
    }
    int32_t act(const char* category, const char* name, bool query = false)
    {
        GAction* action = new GAction(category, name);
        const int32_t answer = act(action, query);
        action->release();
        return answer;
    }

    LocatorTransport transport;
    MRoot* root = nullptr;
    PTrackList* list = nullptr;
    MEditContext* context = nullptr;
    PTimeEditController* editor = nullptr;
    RecordingUnit* unit = nullptr;
    UWindow* window = nullptr;
    PTimeScale* scale = nullptr;
    PSnapper* snapper = nullptr;
    RecordingList* view = nullptr;
    std::vector<TestTrack*> tracks;
    PTrackListSelection* selection = nullptr;
};

} // namespace lumetra::testing
