// The layout's elements in a staff list: the walk to the score stops at a layout start, and a
// bar offset element stands for no event, keeps its offsets on clone and is made by name.

#include "foundation/object/FClassRegistry.h"
#include "score/layout/LayoutElements.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"
#include "score/model/Voice.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumetra::test {
namespace {

// The elements under test are linked by hand into the first staff of a score that the fixture
// builds, so the walks run over a real element list.
class LayoutElements : public BuiltScore {};

// Lets a unique_ptr hold a clone: objects are given up through release(), not delete, even when an
// expectation fails in between.
struct Releaser {
    void operator()(CmObject* object) const { object->release(); }
};

// Which visit an element's accept calls.
class VisitRecorder : public ElVisitor {
public:
    bool visitLoStartEl(El*) override
    {
        seen += "start ";
        return true;
    }
    bool visitLoBarOff(El*) override
    {
        seen += "offset ";
        return true;
    }
    std::string seen;
};

TEST_F(LayoutElements, TheWalkToTheScoreStopsAtTheNearestLayoutStart)
{
    build({{{0, 480, 60}}}, 4, 1);
    Voice* staff = score->firstStaff;
    ASSERT_NE(staff, nullptr);
    Score* otherScore = new Score(&frame, context);
    Score& other = *otherScore;
    // header, then a bar offset: the header's score; a layout start between them: the start's.
    LoBarOff offset;
    // Going in directly after the staff header leaves room for the start inserted at the same
    // place later, which gives the order staff, start, offset.
    offset.insertAfter(staff);
    EXPECT_EQ(offset.getScore(), score);
    LoStartEl start(&other);
    start.insertAfter(staff);
    ASSERT_EQ(offset.prev, &start);
    EXPECT_EQ(offset.getScore(), &other);
    EXPECT_EQ(start.getScore(), &other) << "a layout start answers its own score";
    LoStartEl empty;
    // The order is now staff, start, empty, offset. Walking back from the offset meets the empty
    // start first, so its null is the answer and the other score is never reached.
    empty.insertAfter(&start);
    EXPECT_EQ(offset.getScore(), nullptr) << "a start without a score ends the walk all the same";
    EXPECT_EQ(offset.getStaff(), staff) << "the staff walk does not stop at a layout start";
    // These elements live on the stack while the staff outlives them, so each must leave the list
    // before the test ends or the staff would keep links to dead objects.
    empty.unlink();
    start.unlink();
    offset.unlink();
    LoStartEl alone(score);
    EXPECT_EQ(alone.getScore(), score);
    otherScore->release();
}

TEST_F(LayoutElements, KindsVisitsCloneAndMadeByName)
{
    LoStartEl start(nullptr);
    LoBarOff offset(-7, 1200);
    // With a reference really set, the null below comes from the getter and not from an empty
    // field.
    offset.eventRef = new ScEventRef();
    EXPECT_EQ(offset.getEventRef(), nullptr) << "its event reference is never handed out";
    EXPECT_EQ(offset.barOffsetKind(), kElLoBarOff);
    EXPECT_TRUE(start.isKind(kElLoStartEl));
    EXPECT_FALSE(start.isKindOf(kElLoBarOff));
    EXPECT_TRUE(offset.isKindOf(kElLoBarOff));
    VisitRecorder visitor;
    EXPECT_TRUE(start.accept(visitor));
    EXPECT_TRUE(offset.accept(visitor));
    // Dispatch by a given kind must reach the same visit as accept, hence the second "offset " in
    // the record.
    EXPECT_TRUE(elVisitByKind(visitor, &offset, kElLoBarOff));
    EXPECT_EQ(visitor.seen, "start offset offset ");

    std::unique_ptr<LoBarOff, Releaser> copy(static_cast<LoBarOff*>(offset.clone()));
    EXPECT_EQ(copy->offsetA, -7);
    EXPECT_EQ(copy->offsetB, 1200);
    copy->offsetA = 3;
    EXPECT_EQ(offset.offsetA, -7);
    build({{{0, 480, 60}}}, 4, 1);
    LoStartEl held(score);
    std::unique_ptr<LoStartEl, Releaser> heldCopy(static_cast<LoStartEl*>(held.clone()));
    EXPECT_EQ(heldCopy->score, score);

    for (const char* name : {"LoStartEl", "LoBarOff"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        auto* element = dynamic_cast<El*>(made);
        ASSERT_NE(element, nullptr) << name;
        // The name becomes a std::string so that the characters are compared, not the pointers.
        EXPECT_EQ(element->getKind(), std::string(name) == "LoStartEl" ? kElLoStartEl : kElLoBarOff);
        made->release();
    }
}

} // namespace
} // namespace lumetra::test
