// The point and kind filters over a list that mixes markers of every kind with other
// point and range events, walked by an accessor as the marker lists walk it.

#include "model/MAccessor.h"
#include "model/MEventClassFilter.h"
#include "model/MEventFilters.h"
#include "model/MListNode.h"
#include "model/MMarkerEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/tests/TestEvents.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// What the list holds, in start order; the name says the kind and the start.
struct Entry {
    const char* name;
    MEvent* (*make)();
    double start;
};

MEvent* position() { return new MMarkerEvent(); }
MEvent* cycle() { return new MRangeMarkerEvent(); }
MEvent* leftLocator() { return new MCycleEvent(1, gSecondsDomain); }
MEvent* rightLocator() { return new MCycleEvent(2, gSecondsDomain); }
MEvent* tempo() { return new MTempoEvent(); }
MEvent* plain() { return new TestEvent(); }

class EventFiltersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        // Several of one start, the first at 0 and the last far out, so that a walk that
        // stops at a bound or skips a neighbour of the same start shows.
        const Entry entries[] = {
            {"pos@0", &position, 0.0},      {"cycle@0", &cycle, 0.0},    {"L@0", &leftLocator, 0.0},
            {"plain@1", &plain, 1.0},       {"tempo@1", &tempo, 1.0},    {"pos@2", &position, 2.0},
            {"cycle@2", &cycle, 2.0},       {"R@3", &rightLocator, 3.0}, {"pos@1e9", &position, 1e9},
            {"cycle@1e9", &cycle, 1e9},
        };
        node_ = new MListNode("markers", true);
        for (const Entry& entry : entries) {
            MEvent* event = entry.make();
            event->setStart(entry.start);
            names_[event] = entry.name;
            node_->addEvent(event);
        }
    }
    void TearDown() override { node_->release(); }

    std::vector<std::string> walk(MEventFilter* filter, double from = -1.0)
    {
        MAccessor* accessor = node_->createAccessor(MAccessor::kRead);
        accessor->setFilter(filter);
        if (from >= 0.0)
            accessor->seekTime(from);
        else
            accessor->first();
        std::vector<std::string> seen;
        while (MEvent* event = accessor->next())
            seen.push_back(names_[event]);
        accessor->release();
        return seen;
    }

    MListNode* node_ = nullptr;
    std::map<MEvent*, std::string> names_;
};

TEST_F(EventFiltersTest, PointFilterPassesPositionAndLocatorMarkersAndOtherPoints)
{
    MPointEventFilter points;
    EXPECT_EQ(walk(&points), (std::vector<std::string>{"pos@0", "L@0", "tempo@1", "pos@2", "R@3", "pos@1e9"}));
    EXPECT_FALSE(points.accept(nullptr));
}

TEST_F(EventFiltersTest, KindFilterPassesTheClassAndItsDerivedClasses)
{
    struct Case {
        const char* kind;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"MRangeMarkerEvent", {"cycle@0", "cycle@2", "cycle@1e9"}},
        {"MCycleEvent", {"L@0", "R@3"}},
        {"MMarkerEvent", {"pos@0", "cycle@0", "L@0", "pos@2", "cycle@2", "R@3", "pos@1e9", "cycle@1e9"}},
        {"MEvent", {"pos@0", "cycle@0", "L@0", "plain@1", "tempo@1", "pos@2", "cycle@2", "R@3", "pos@1e9",
                    "cycle@1e9"}},
        {"MRangeMarker", {}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        MClassEventFilter kind(c.kind);
        EXPECT_EQ(walk(&kind), c.listed) << (c.kind ? c.kind : "(none)");
        EXPECT_FALSE(kind.accept(nullptr));
    }
    // The exact-class filter leaves the derived kinds out where the kind filter takes them.
    MEventClassFilter exact("MMarkerEvent");
    EXPECT_EQ(walk(&exact), (std::vector<std::string>{"pos@0", "pos@2", "pos@1e9"}));
}

TEST_F(EventFiltersTest, FilteredSeekLandsOnTheLastListedEventAtOrBeforeTheTime)
{
    // At a listed start, just below and just above it; before every event the walk starts
    // at the first listed one, past the last it still holds the last.
    struct Case {
        double from;
        std::vector<std::string> points;
        std::vector<std::string> cycles;
    };
    const Case cases[] = {
        {0.0, {"pos@0", "L@0", "tempo@1", "pos@2", "R@3", "pos@1e9"}, {"cycle@0", "cycle@2", "cycle@1e9"}},
        {1.999, {"tempo@1", "pos@2", "R@3", "pos@1e9"}, {"cycle@0", "cycle@2", "cycle@1e9"}},
        {2.0, {"pos@2", "R@3", "pos@1e9"}, {"cycle@2", "cycle@1e9"}},
        {2.001, {"pos@2", "R@3", "pos@1e9"}, {"cycle@2", "cycle@1e9"}},
        {1e9 - 1.0, {"R@3", "pos@1e9"}, {"cycle@2", "cycle@1e9"}},
        {1e9, {"pos@1e9"}, {"cycle@1e9"}},
        {1e9 + 1.0, {"pos@1e9"}, {"cycle@1e9"}},
    };
    MPointEventFilter points;
    MClassEventFilter cycles("MRangeMarkerEvent");
    for (const Case& c : cases) {
        EXPECT_EQ(walk(&points, c.from), c.points) << c.from;
        EXPECT_EQ(walk(&cycles, c.from), c.cycles) << c.from;
    }
}

}} // namespace
} // namespace lumetra
