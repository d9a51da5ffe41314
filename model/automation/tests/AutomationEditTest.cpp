// Thinning written points and the range edits of automation lanes.

#include "model/automation/tests/AutomationTestSupport.h"

#include "editors/timeframework/MTransferTrack.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GAction.h"
#include "foundation/object/FInitializer.h"
#include "framework/GActionProcessor.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationOperations.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// One lane over its point list inside a project root.
class AutomationEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reduction level is static, shared by all tests in the process, so it is set here and
        // again in TearDown. A test that changes it cannot alter what the next one drops.
        MAutomationTrackEvent::setReductionLevel(MAutomationTrackEvent::kDefaultReductionLevel);
        root = new MRoot(nullptr, "Song");
        lane = new MAutomationTrackEvent(nullptr, 1);
        // The lane goes into the root's node, which is why TearDown has no release for it. The
        // context can only be made afterwards, since it is built over the root and the lane's own
        // node.
        root->getNode()->addEvent(lane);
        context = new MContext(root, lane->getNode());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the context was built over the root, so it goes before the root
        // does.
        context->release();
        root->release();
        MAutomationTrackEvent::setReductionLevel(MAutomationTrackEvent::kDefaultReductionLevel);
    }
    MDataNode* list() const { return lane->getNode(); }
    void steps() { lane->setTrackFlags(lane->getTrackFlags() | MAutomationTrackEvent::kOnOff); }
    static std::string describe(const CmIDLinkedList& events)
    {
        // The cast is unchecked, so this may only be given lists that hold nothing but
        // MParamEvent, such as those copyRange answers for this lane.
        std::vector<MParamEvent*> points;
        for (CmIDLink* link = events.getFirst(); link; link = link->getNext())
            points.push_back(static_cast<MParamEvent*>(link));
        return describePoints(points);
    }
    std::string points() const { return describePoints(list()); }
    // Runs an operation for real (after its check agrees) and answers the list.
    template <class Operation>
    std::string edit(Operation operation)
    {
        // The operation runs twice, first with its check flag on. That run must leave both its
        // transaction and the list untouched, or the second run would start from a different curve
        // and its answer could not be compared.
        MEditTransaction check(root);
        const bool would = operation(check, true);
        EXPECT_TRUE(check.isEmpty()) << "a check collects nothing";
        MEditTransaction transaction(root);
        operation(transaction, false);
        EXPECT_EQ(would, !transaction.isEmpty()) << "the check answers whether a command comes";
        // Until the commit the edit is only collected; reading the points earlier would describe
        // the old list.
        transaction.commit("Edit");
        return points();
    }
    MAutomationOperations& ops() { return MAutomationOperations::instance(); }

    MRoot* root = nullptr;
    MAutomationTrackEvent* lane = nullptr;
    MContext* context = nullptr;
};

// --- Reduction -------------------------------------------------------------------------------

TEST_F(AutomationEditTest, ReductionKeepsThePointsTheCurveNeeds)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, float>> points;
        bool steps;
        const char* kept;
    };
    // The default level is 0.04 and applies to the signed sum of deviations from the line between
    // the two ends. With 0, v, 0 that line is flat, so the sum is v: 0.041 keeps the middle point
    // and 0.039 drops it. In the jump case 0x1p-30 is about 9.3e-10, just inside the 1e-9 that
    // counts as the same time.
    const Case cases[] = {
        {"a straight line", {{0, 0.0f}, {1, 0.25f}, {2, 0.5f}, {3, 0.75f}, {4, 1.0f}}, false,
         "(0.000, 0.000) (4.000, 1.000)"},
        {"a flat stretch keeps its corner", {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.9f}}, false,
         "(0.000, 0.500) (2.000, 0.500) (3.000, 0.900)"},
        {"a summed deviation just over the level", {{0, 0.0f}, {1, 0.041f}, {2, 0.0f}}, false,
         "(0.000, 0.000) (1.000, 0.041) (2.000, 0.000)"},
        {"a summed deviation just under the level", {{0, 0.0f}, {1, 0.039f}, {2, 0.0f}}, false,
         "(0.000, 0.000) (2.000, 0.000)"},
        {"three points of one jump between two flat runs",
         {{0, 0.2f}, {1, 0.2f}, {2, 0.5f}, {2, 0.8f}, {2, 0.2f}, {3, 0.8f}, {4, 0.8f}}, false,
         "(0.000, 0.200) (1.000, 0.200) (2.000, 0.500) (2.000, 0.800) (2.000, 0.200) (3.000, 0.800) (4.000, 0.800)"},
        {"a jump whose ends lie just within the same time",
         {{0, 0.2f}, {1, 0.2f}, {2, 0.5f}, {2 + 0x1p-31, 0.8f}, {2 + 0x1p-30, 0.2f}, {3, 0.8f}, {4, 0.8f}}, false,
         "(0.000, 0.200) (1.000, 0.200) (2.000, 0.500) (2.000, 0.800) (2.000, 0.200) (3.000, 0.800) (4.000, 0.800)"},
        {"on/off: every second equal value goes", {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 0.0f}}, true,
         "(0.000, 1.000) (2.000, 1.000) (3.000, 1.000) (4.000, 0.000)"},
        {"on/off: of two at one time the later stays", {{0, 0.0f}, {1, 1.0f}, {1, 0.0f}, {2, 1.0f}}, true,
         "(0.000, 0.000) (1.000, 0.000) (2.000, 1.000)"},
        {"on/off: the first point keeps its partner", {{0, 0.0f}, {0, 1.0f}, {2, 0.0f}}, true,
         "(0.000, 0.000) (0.000, 1.000) (2.000, 0.000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shares the one lane, so the list is emptied and the on/off flag cleared
        // before the case's own setting is applied.
        MAccessor* writer = list()->createAccessor(MAccessor::kWrite);
        writer->removeAll();
        writer->release();
        lane->setTrackFlags(lane->getTrackFlags() & ~MAutomationTrackEvent::kOnOff);
        if (c.steps)
            steps();
        MAccessor* adder = list()->createAccessor(MAccessor::kWrite);
        // Points are inserted in the order written. That matters for several points at one time,
        // where the expected text depends on which came first.
        for (const auto& [start, value] : c.points)
            adder->insert(new MParamEvent(start, value, false));
        adder->release();
        lane->reduce(nullptr);
        EXPECT_EQ(points(), c.kept);
    }
}

// The line reduction as whole passes over the list, each from its start: what the faster
// passes must keep point for point.
std::vector<size_t> reduceByFullPasses(const std::vector<MAutomationTrackEvent::ReductionPoint>& points, double level)
{
    // Indices in the order of their removal, pass by pass, and not sorted. The comparison is on
    // the whole vector, so the order counts as well as the set.
    std::vector<size_t> dropped;
    std::vector<bool> removed(points.size(), false);
    // Dropping points gives the remaining ones new neighbours, which can make another point
    // redundant. Passes therefore repeat until one drops nothing.
    for (bool again = true; again;) {
        again = false;
        // The open window: indices of surviving points from the last corner up to the newest
        // point. Its first and newest entries define the line that the ones between are measured
        // against.
        std::vector<size_t> w;
        for (size_t i = 0; i < points.size(); ++i) {
            if (removed[i])
                continue;
            w.push_back(i);
            const size_t n = w.size();
            // Two points have nothing between them to drop.
            if (n < 3)
                continue;
            // f and l are the window's ends, b and c the two points before the newest. The
            // question is whether c is a corner. With exactly three points b is f itself.
            const auto& f = points[w.front()];
            const auto& l = points[w.back()];
            const auto& b = points[w[n - 3]];
            const auto& c = points[w[n - 2]];
            bool corner;
            if (std::fabs(b.time - c.time) <= 1e-9 && std::fabs(double(b.value) - c.value) <= 1e-5) {
                // c repeats b in time and value, so it cannot be a corner. This comes first
                // because the tests below could otherwise keep a duplicate.
                corner = false;
            } else if ((std::fabs(double(b.value) - c.value) <= 0.001) != (std::fabs(double(c.value) - l.value) <= 0.001)) {
                // Exactly one of the two segments meeting at c is flat within 0.001, so a flat run
                // starts or ends there. With 0.5, 0.5, 0.5, 0.9 at times 0 to 3, the newest point
                // at 3 makes the point at 2 a corner; the one at 1 goes.
                corner = true;
            } else if (std::fabs(l.time - f.time) <= 1e-9) {
                // The whole window lies at one time. There is no line to measure against, the
                // slope would divide by nearly zero, and the jump's points are kept.
                corner = true;
            } else {
                // The line through the window's ends, as slope and value at time 0.
                const double slope = (double(l.value) - f.value) / (l.time - f.time);
                const double intercept = f.value - slope * f.time;
                // Deviations are summed with their signs, so points above and below the line
                // cancel each other, while many small ones to one side add up to a corner.
                double sum = 0.0;
                for (size_t j = 1; j + 1 < n; ++j)
                    sum += points[w[j]].value - (slope * points[w[j]].time + intercept);
                // Strictly greater: a sum equal to the level is no corner. At level 0 any sum
                // other than zero is one.
                corner = std::fabs(sum) > level;
            }
            // True when no surviving point follows i. The array's last index is not enough,
            // because the points behind i may have gone in an earlier pass.
            bool last = true;
            for (size_t k = i + 1; k < points.size() && last; ++k)
                last = removed[k];
            // Without a corner the window just grows. The end of the list closes it too, or a
            // final straight run would not be thinned.
            if (!corner && !last)
                continue;
            // Position in the window of the point that stays besides the first: c at a corner, the
            // newest point at the end of the list. For five points on a line the window closes
            // with n = 5 and kept = 4, so positions 1 to 3 go and only the ends remain. The first
            // and last points of a list are thus not dropped.
            const size_t kept = last && !corner ? n - 1 : n - 2;
            for (size_t j = 1; kept > 1 && j < kept; ++j) {
                removed[w[j]] = true;
                dropped.push_back(w[j]);
                again = true;
            }
            // The next window opens with c and the newest point, so c becomes the start of the
            // next line.
            w.erase(w.begin(), w.end() - 2);
        }
    }
    return dropped;
}

// Lines, steps, jumps (several points at one time) and duplicates, in random runs.
std::vector<MAutomationTrackEvent::ReductionPoint> randomCurve(std::mt19937& random, size_t count)
{
    std::vector<MAutomationTrackEvent::ReductionPoint> points;
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::uniform_real_distribution<double> gap(0.001, 0.2);
    // Time and value carry over from run to run, so a new run continues where the previous one
    // left off.
    double t = 0.0;
    float v = value(random);
    while (points.size() < count) {
        // Capped by the room left, so the result has exactly count points. Jumps and duplicates
        // may use less than their run; the outer loop fills up the rest.
        const size_t run = std::min<size_t>(count - points.size(), 1 + random() % 40);
        switch (random() % 5) {
        case 0: { // a line
            // A slope between -0.5 and 0.5 moves the value by at most 0.025 per point.
            const float slope = value(random) - 0.5f;
            for (size_t i = 0; i < run; ++i, t += gap(random))
                points.push_back({t, std::clamp(v += slope * 0.05f, 0.0f, 1.0f)});
            break;
        }
        case 1: // a flat step
            for (size_t i = 0; i < run; ++i, t += gap(random))
                points.push_back({t, v});
            // The value changes only after the flat run, so the next run begins with a step.
            v = value(random);
            break;
        case 2: // a jump through several values at one time
            for (size_t i = 0; i < std::min<size_t>(run, 4); ++i)
                points.push_back({t, v = value(random)});
            // Time advances only after all of the jump's points, which is what puts them at one
            // time.
            t += gap(random);
            break;
        case 3: // duplicates
            for (size_t i = 0; i < std::min<size_t>(run, 3); ++i)
                points.push_back({t, v});
            // As with the jump, time stands still during the run; here the value does too.
            t += gap(random);
            break;
        // At most 0.01 to either side, with v itself unchanged. Single points stay well under the
        // default level, so only their sum can make a corner.
        default: // small noise around a value
            for (size_t i = 0; i < run; ++i, t += gap(random))
                points.push_back({t, std::clamp(v + 0.02f * (value(random) - 0.5f), 0.0f, 1.0f)});
            break;
        }
    }
    return points;
}

TEST_F(AutomationEditTest, RestartedReductionPassesDropExactlyWhatFullPassesDrop)
{
    // A fixed seed, so a failing list comes up again on the next run.
    std::mt19937 random(0x5eed);
    // One vector serves all lists. The comparison can only hold if reduceLinePoints replaces its
    // contents instead of adding to them.
    std::vector<size_t> dropped;
    for (int32_t list = 0; list < 200; ++list) {
        // The first two lists have 2 and 3 points, the smallest sizes around the three-point
        // window; the others have 2 to 2000.
        const size_t count = list < 2 ? size_t(2 + list) : 2 + random() % 1999;
        const auto points = randomCurve(random, count);
        // Every third list runs at level 0, where the sum test keeps any deviation and mainly
        // duplicates and exact lines go.
        const double level = list % 3 == 0 ? 0.0 : MAutomationTrackEvent::kDefaultReductionLevel;
        MAutomationTrackEvent::reduceLinePoints(points, level, dropped);
        ASSERT_EQ(dropped, reduceByFullPasses(points, level)) << "list " << list << " of " << count << " points";
    }
}

TEST_F(AutomationEditTest, AnOwnReductionIsOneUndoStepAndNothingToRemoveIsNone)
{
    GActionProcessor* undo = root->getActionProcessor();
    // Two points have nothing between them. The count of 0 below also shows that filling the list
    // leaves no undo step of its own.
    addPoints(list(), {{0, 0.0f}, {2, 1.0f}});
    EXPECT_FALSE(lane->reduce(nullptr));
    EXPECT_EQ(undo->countUndoActions(), 0);
    // The new point lies exactly on the line from (0, 0) to (2, 1), so it is the one to be
    // dropped.
    addPoints(list(), {{1, 0.5f}});
    auto* macro = new MMacroCommand;
    EXPECT_TRUE(lane->reduce(macro));
    EXPECT_EQ(macro->getCommandCount(), 1);
    EXPECT_EQ(list()->getEventCount(), 3) << "a given macro collects without executing";
    // The macro goes without having been executed, so the list still has its three points for the
    // reduction that runs by itself.
    macro->release();
    EXPECT_TRUE(lane->reduce(nullptr));
    ASSERT_EQ(undo->countUndoActions(), 1);
    EXPECT_STREQ(undo->getUndoAction()->getDescription().text(), "Reduce Automation");
    lane->setTag(-1);
    EXPECT_FALSE(lane->reduce(nullptr)) << "no tag: nothing";
}

TEST_F(AutomationEditTest, AReductionsUndoPutsEveryPointBackInItsPlaceAndItsRedoTakesThemAgain)
{
    // Jumps and duplicates give runs of equal starts, whose order only the places keep;
    // long lists go through the list's index.
    GActionProcessor* undo = root->getActionProcessor();
    // Compares the event objects themselves. Text could not tell two points of equal start and
    // value apart, nor show that undo brings back the same objects and not copies.
    const auto order = [this] {
        std::vector<MEvent*> events;
        for (int32_t i = 0; i < list()->getEventCount(); ++i)
            events.push_back(list()->getEvent(i));
        return events;
    };
    std::mt19937 random(95);
    for (const bool onOff : {false, true}) {
        for (const size_t count : {40, 2000}) {
            SCOPED_TRACE(testing::Message() << (onOff ? "on/off " : "lines ") << count);
            MAccessor* writer = list()->createAccessor(MAccessor::kWrite);
            writer->removeAll();
            writer->release();
            // Drops the previous round's actions, so that undo below can only reach this round's
            // reduction.
            undo->clear();
            lane->setTrackFlags(onOff ? lane->getTrackFlags() | MAutomationTrackEvent::kOnOff
                                      : lane->getTrackFlags() & ~MAutomationTrackEvent::kOnOff);
            writer = list()->createAccessor(MAccessor::kWrite);
            // In on/off mode the random value becomes 1 above 0.5 and 0 otherwise, which gives
            // plenty of equal neighbours to drop.
            for (const auto& point : randomCurve(random, count))
                writer->insert(new MParamEvent(point.time, onOff ? float(point.value > 0.5f) : point.value, false));
            writer->release();
            const std::vector<MEvent*> before = order();
            const std::string described = points();
            ASSERT_TRUE(lane->reduce(nullptr));
            const std::vector<MEvent*> reduced = order();
            // If nothing were dropped, undo and redo would compare equal without having done
            // anything.
            ASSERT_LT(reduced.size(), before.size());
            undo->undo();
            EXPECT_EQ(order(), before) << "every point is back, and before the equal starts it was before";
            EXPECT_EQ(points(), described);
            undo->redo();
            EXPECT_EQ(order(), reduced);
            // Undone a second time, because the redo must leave the action able to put the points
            // back again.
            undo->undo();
            EXPECT_EQ(order(), before);
        }
    }
}

TEST_F(AutomationEditTest, TheLevelZeroKeepsAnyDeviation)
{
    UIntValue preference(0, MAutomationTrackEvent::kReductionMaximum);
    preference.setOwner(nullptr, MAutomationTrackEvent::kReductionTag);
    // The last argument gives the direction: 0 writes the level into the value, 1 takes the level
    // from the value. The value counts in steps of 0.0001.
    MAutomationTrackEvent::reductionPreference(&preference, 0);
    EXPECT_EQ(preference.getValue(), 400) << "0.04 shows as 400";
    // 500 comes last on purpose: it leaves the level at 0.05, which the check with the foreign tag
    // below expects to find unchanged.
    for (int32_t stored : {0, 1, 499, 500}) {
        preference.setValue(stored);
        MAutomationTrackEvent::reductionPreference(&preference, 1);
        EXPECT_DOUBLE_EQ(MAutomationTrackEvent::getReductionLevel(), stored / 10000.0) << stored;
    }
    preference.setValue(501);
    EXPECT_EQ(preference.getValue(), 500) << "the preference's range ends at 500";
    UIntValue other(0, 500);
    other.setOwner(nullptr, 999);
    other.setValue(7);
    MAutomationTrackEvent::reductionPreference(&other, 1);
    EXPECT_DOUBLE_EQ(MAutomationTrackEvent::getReductionLevel(), 0.05) << "another tag is left alone";

    preference.setValue(0);
    MAutomationTrackEvent::reductionPreference(&preference, 1);
    // 0.0001 prints as 0.000 but still deviates from the line, so at level 0 the points at 1 and 2
    // are corners. Only the point at 3, exactly on the line between 2 and 4, goes.
    addPoints(list(), {{0, 0.0f}, {1, 0.0001f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}});
    lane->reduce(nullptr);
    EXPECT_EQ(points(), "(0.000, 0.000) (1.000, 0.000) (2.000, 0.000) (4.000, 0.000)");
}

TEST_F(AutomationEditTest, TheReductionLevelIsAnEditingPreference)
{
    // The start function is looked up by its hook's name and called directly, so it can be run
    // once without a preference manager and once with one. The first call has to come before
    // createInstance.
    FInitializer::Function start = nullptr;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (std::string(FInitializer::getHook(i)->getName()) == "MAutomationTrackEvent")
            start = FInitializer::getHook(i)->getFunction();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start()) << "without a preference manager nothing is filed";
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(start());
    const char* path[] = {"Editing", "Automation Reduction Level", nullptr};
    auto* preference = dynamic_cast<GPreferenceValue*>(manager->getPreference(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_STREQ(preference->getSection().text(), "Automation");
    EXPECT_STREQ(preference->getKey().text(), "Reduction Level");
    EXPECT_EQ(preference->getValue()->getMax(), MAutomationTrackEvent::kReductionMaximum);
    manager->release();
}

// --- Range edits ------------------------------------------------------------------------------

TEST_F(AutomationEditTest, InsertingTimeHoldsTheValueOverTheGap)
{
    // At 3.0 the line from 0.2 to 0.6 has the value 0.2 + 0.4 / 4 = 0.3. That value is set at both
    // ends of the gap, 3 and 5, and the point at 6 moves on to 8.
    addPoints(list(), {{2.0, 0.2f}, {6.0, 0.6f}});
    EXPECT_EQ(edit([&](MEditTransaction& t, bool check) {
                  return ops().insertTime(t, *context, 3.0, 2.0, check, false, nullptr);
              }),
              "(2.000, 0.200) (3.000, 0.300) (5.000, 0.300) (8.000, 0.600)");
    EXPECT_EQ(edit([&](MEditTransaction& t, bool check) {
                  return ops().insertTime(t, *context, 2.0, 1.0, check, false, nullptr);
              }),
              "(2.000, 0.200) (3.000, 0.200) (4.000, 0.300) (6.000, 0.300) (9.000, 0.600)")
        << "at a point: a copy stays, the point moves";
    MEditTransaction transaction(root);
    EXPECT_FALSE(ops().insertTime(transaction, *context, 3.0, 0.0, false, false, nullptr)) << "no length";
    EXPECT_FALSE(ops().insertTime(transaction, *context, 20.0, 1.0, true, false, nullptr)) << "nothing after";
}

TEST_F(AutomationEditTest, InsertingTimeIntoStepsOnlyMoves)
{
    // On a line, points at 3 and 5 would be needed to hold the value; here the expected list has
    // none and only the later point moves by 2.
    steps();
    addPoints(list(), {{2.0, 1.0f}, {6.0, 0.0f}});
    EXPECT_EQ(edit([&](MEditTransaction& t, bool check) {
                  return ops().insertTime(t, *context, 3.0, 2.0, check, false, nullptr);
              }),
              "(2.000, 1.000) (8.000, 0.000)");
}

TEST_F(AutomationEditTest, DeletingARangeHoldsItsStartValue)
{
    // The curve has 0.2 at 2 and 0.4 at 4. The start value is held until 0.001 before the end, and
    // a point at 4 brings the old curve back at once.
    addPoints(list(), {{0.0, 0.0f}, {6.0, 0.6f}});
    EXPECT_EQ(edit([&](MEditTransaction& t, bool check) {
                  return ops().deleteRange(t, *context, 2.0, 2.0, check, nullptr, false);
              }),
              "(0.000, 0.000) (2.000, 0.200) (3.999, 0.200) (4.000, 0.400) (6.000, 0.600)");
    // Index 2 is the point at 3.999 that the first deletion made.
    pointAt(list(), 2)->setFlag(MEvent::kNotRemovable, true);
    EXPECT_EQ(edit([&](MEditTransaction& t, bool check) {
                  return ops().deleteRange(t, *context, 0.0, 2e35, check, nullptr, false);
              }),
              "(3.999, 0.200)")
        << "the whole list: no border points, and a point that may not go stays";
}

TEST_F(AutomationEditTest, DeletingTimeClosesTheGapWithTheCurvesValues)
{
    // The point at 3 lies in the deleted span and goes. The curve's values at 2 and 4 meet at the
    // seam, set 0.01 to either side of it, and the point at 6 moves to 4.
    addPoints(list(), {{0.0, 0.0f}, {3.0, 0.3f}, {6.0, 0.6f}});
    EXPECT_EQ(edit([&](MEditTransaction& t, bool check) {
                  return ops().deleteTime(t, *context, 2.0, 2.0, check, false, nullptr);
              }),
              "(0.000, 0.000) (1.990, 0.200) (2.010, 0.400) (4.000, 0.600)")
        << "the values the curve had at both ends of the span";
    MEditTransaction transaction(root);
    EXPECT_FALSE(ops().deleteTime(transaction, *context, 10.0, 1.0, true, false, nullptr)) << "nothing there";
}

TEST_F(AutomationEditTest, CopyingARangeBringsTheCurvesEdges)
{
    // The range is given as start and length, and the copied points count their time from the
    // range's start. No point lies between 2 and 4, so both are read off the line.
    addPoints(list(), {{0.0, 0.0f}, {10.0, 1.0f}});
    MTransferTrack* empty = ops().copyRange(*context, 2.0, 2.0, 0, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(describe(empty->getEvents()), "(0.000, 0.200) (2.000, 0.400)");
    // The track that copyRange answers belongs to the caller, who must release it.
    empty->release();
    addPoints(list(), {{3.0, 0.9f}});
    MTransferTrack* copied = ops().copyRange(*context, 3.0, 7.0, 0, false);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(describe(copied->getEvents()), "(0.000, 0.900) (7.000, 1.000)") << "points on both edges";
    copied->release();
    steps();
    EXPECT_EQ(ops().copyRange(*context, 4.0, 1.0, 0, false), nullptr) << "steps without points: none";
}

TEST_F(AutomationEditTest, PastingReplacesTheRange)
{
    // Unlike copyRange, pasteRange takes a start and an end. The old curve is kept at both edges:
    // 0.25 at 1, and 0.5 + 0.5 * 3 / 8 = 0.6875 at 5. The old point at 2 lies inside and is
    // replaced.
    addPoints(list(), {{0.0, 0.0f}, {2.0, 0.5f}, {10.0, 1.0f}});
    CmLinkedList source;
    source.setOwnershipMode(CmContainer::kModeOwned);
    source.addLast(new MParamEvent(3.0, 0.9f, false));
    source.addLast(new MParamEvent(4.0, 0.1f, false));
    ASSERT_TRUE(ops().pasteRange(*context, source, 1.0, 5.0));
    EXPECT_EQ(points(), "(0.000, 0.000) (1.000, 0.250) (3.000, 0.900) (4.000, 0.100) (5.000, 0.688) (10.000, 1.000)");
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Edit Automation");
    // A point before one at the start, and the points after one at the end, stay out.
    CmLinkedList edges;
    edges.setOwnershipMode(CmContainer::kModeOwned);
    for (auto [start, value] : {std::pair{5.5, 0.3f}, {6.0, 0.4f}, {7.0, 0.5f}, {8.0, 0.6f}, {8.5, 0.7f}})
        edges.addLast(new MParamEvent(start, value, false));
    // From 5 to 10 the curve now rises from 0.6875 to 1, by 0.0625 per unit, which gives the edges
    // 0.75 at 6 and 0.875 at 8.
    ASSERT_TRUE(ops().pasteRange(*context, edges, 6.0, 8.0));
    // The edges keep the old curve's values; the pasted points there give way by 1e-5.
    EXPECT_EQ(points(), "(0.000, 0.000) (1.000, 0.250) (3.000, 0.900) (4.000, 0.100) (5.000, 0.688) (6.000, 0.750) "
                        "(6.000, 0.400) (7.000, 0.500) (8.000, 0.600) (8.000, 0.875) (10.000, 1.000)");
    // Checked at full precision, since three decimals hide the shift. It keeps the order clear:
    // old edge before the pasted point at 6, pasted point before the old edge at 8.
    EXPECT_DOUBLE_EQ(pointAt(list(), 6)->getStart(), 6.0 + 1e-5);
    EXPECT_DOUBLE_EQ(pointAt(list(), 8)->getStart(), 8.0 - 1e-5);
    CmLinkedList notPoints;
    notPoints.setOwnershipMode(CmContainer::kModeOwned);
    // A list node that is no automation point makes the paste answer false.
    notPoints.addLast(new MListNode("x"));
    EXPECT_FALSE(ops().pasteRange(*context, notPoints, 1.0, 5.0));
    MEditTransaction split(root);
    EXPECT_TRUE(ops().splitRange(split, *context, 1.0, 1.0, false, false, nullptr));
    EXPECT_TRUE(split.isEmpty()) << "points have nothing to split";
}

}} // namespace
} // namespace lumetra::test
