#pragma once
// The fixture of the edit-context holder's tests: the lane view of the event view fixture
// holding one edit context per track of a project with several tracks, whose events the
// tracks' operations accept, and a small range selection that a test sets by hand.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editors/eventframework/tests/EventViewFixture.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MEventOperations.h"
#include "ui/controls/UScale.h"

namespace lumetra::testing {

// What the tracks' contents accept: the test events, not the tracks themselves.
class PartOperations : public MEventOperations {
public:
    static PartOperations& instance()
    {
        static PartOperations* operations = new PartOperations;
        return *operations;
    }
    bool accepts(CmObject* object) override
    {
        auto* event = dynamic_cast<MEvent*>(object);
        return event && event->isA("TestEvent") && !event->isTrackEvent();
    }
};

// A track whose node holds events; its operations accept them. It is no track event to
// the model, whose walks take those for MTrackEvents.
class Track : public test::TestEvent {
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new Track(*this); }
    MEventOperations* getOperations() const override { return &PartOperations::instance(); }
};

// An event that keeps a row, as notes keep their keys.
class RowEvent : public LaneEvent {
public:
    RowEvent(double start, double length, int32_t vertical) : LaneEvent(start, length, false), vertical_(vertical) {}
    CmObject* clone() const override { return new RowEvent(*this); }
    int32_t getVertical() const override { return vertical_; }
    void setVertical(int32_t v) override { vertical_ = v; }

private:
    int32_t vertical_;
};

// A range selection whose collected objects the test gives, as a viewer would collect
// them; its rows are `kRows` rows of the test's own scale.
class TestRange final : public PRangeSelection {
public:
    static constexpr int32_t kRows = 8;
    explicit TestRange(CmObject* view = nullptr) : PRangeSelection(dynamic_cast<PTimeView*>(view), &rows())
    {
        objects.setOwnershipMode(0);
    }
    TestRange(const TestRange& other) : PRangeSelection(other) { objects.setOwnershipMode(0); }
    CmObject* clone() const override { return new TestRange(*this); }

    int32_t getCount() const override { return objects.getCount(); }
    CmIterator* newIterator() const override { return objects.newIterator(); }
    double startSeconds() const { return getStart().convertInto(gSecondsDomain); }
    double endSeconds() const { return getEnd().convertInto(gSecondsDomain); }

    CmLinkedList objects;

private:
    static UScale& rows()
    {
        static UScale* scale = [] {
            auto* made = new UScale();
            made->setCount(kRows);
            return made;
        }();
        return *scale;
    }
};

class EditContextTest : public EventViewTest {
protected:
    static constexpr int32_t kTracks = 3;

    void SetUp() override
    {
        EventViewTest::SetUp();
        view->removeContext(context);
        for (int32_t i = 0; i < kTracks; ++i)
            addTrack(("track " + std::to_string(i + 1)).c_str());
        selection = new GSelectionList(view);
        view->setSelection(selection);
    }
    void TearDown() override
    {
        view->setSelection(nullptr);
        view->removeAllContexts();
        for (MEditContext* each : trackContexts)
            each->release();
        EventViewTest::TearDown();
    }
    // A track in the project with an edit context in the view.
    MEditContext* addTrack(const char* name)
    {
        auto* node = new MListNode(name);
        auto* track = new Track(0.0, 600.0);
        track->setNode(node);
        node->release();
        rootNode->addEvent(track);
        tracks.push_back(track);
        auto* trackContext = new MEditContext(context, track);
        trackContexts.push_back(trackContext);
        view->addContext(trackContext);
        return trackContext;
    }
    MListNode* nodeOf(int32_t track) const { return static_cast<MListNode*>(tracks[size_t(track)]->getNode()); }
    TestEvent* addTo(int32_t track, const char* name, double start, double length, int32_t row = 0)
    {
        auto* event = new RowEvent(start, length, row);
        nodeOf(track)->addEvent(event);
        view->rows[event] = {name, row};
        return event;
    }
    // The events of a track as (start, length) pairs, in the node's order.
    std::vector<std::pair<double, double>> timesOf(int32_t track) const
    {
        std::vector<std::pair<double, double>> times;
        MAccessor* accessor = nodeOf(track)->createAccessor(MAccessor::kRead);
        while (MEvent* event = accessor->next())
            times.emplace_back(event->getStart(), event->getLength());
        accessor->release();
        return times;
    }
    std::vector<int32_t> rowsOf(int32_t track) const
    {
        std::vector<int32_t> rows;
        MAccessor* accessor = nodeOf(track)->createAccessor(MAccessor::kRead);
        while (MEvent* event = accessor->next())
            rows.push_back(event->getVertical());
        accessor->release();
        return rows;
    }
    void select(std::initializer_list<MEvent*> events)
    {
        selection->removeAll();
        for (MEvent* event : events)
            selection->add(event);
    }

    std::vector<Track*> tracks;
    std::vector<MEditContext*> trackContexts;
    GSelectionList* selection = nullptr;
};

} // namespace lumetra::testing
