/*
 * Checks the function classes: linear functions, the combination of two functions, and a function
 * placed between an input map and an output map. Results come back through the first argument, and
 * the return value is a status. Status 0 means success, -1 means there is no result, and for
 * bounds 2 and 1 mean unbounded below and above. Compositions retain their components and listen
 * to their changes, so several tests also follow retain counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/misc/FFunction.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The largest finite double, which stands for an unbounded end, with a minus sign for the lower
// one.
constexpr double kMax = 1.7976931348623157e308;

// A function over a fixed domain, f(x) = x.
class Bounded : public FUnaryFunction {
public:
    // The bounds are only reported: evaluate also answers outside them.
    Bounded(double low, double high) : low_(low), high_(high) {}
    int32_t evaluate(double& y, double x) override
    {
        y = x;
        return kSuccess;
    }
    int32_t getLowerBound(double& x) override
    {
        x = low_;
        return kSuccess;
    }
    int32_t getUpperBound(double& x) override
    {
        x = high_;
        return kSuccess;
    }

private:
    double low_, high_;
};

// Counts the change notices that reach a dependent.
struct Watcher : CmObject {
    int updates = 0;
    void update(CmObject*, int32_t) override { ++updates; }
};

TEST(FFunction, EveryClassIsMadeByNameWithItsCreationValues)
{
    const FClassRegistry& registry = FClassRegistry::getRegistry();
    for (const char* name : {"FFunction", "FUnaryFunction", "FUnaryBijectiveFunction", "FPointableFunction",
                             "FLinearFunction", "FMixedUnaryFunction", "FScaledUnaryFunction"})
        EXPECT_NE(registry.findClass(name), nullptr) << name;

    CmObject* made = registry.findClass("FLinearFunction")->createInstance();
    auto* linear = static_cast<FLinearFunction*>(made);
    ASSERT_TRUE(made->isA("FPointableFunction"));
    EXPECT_EQ(linear->slope, 1.0);
    EXPECT_EQ(linear->offset, 0.0);
    made->release();

    CmObject* mixed = registry.findClass("FMixedUnaryFunction")->createInstance();
    // Starts at 1 to show that the failed evaluation still sets the result to 0.
    double y = 1;
    EXPECT_EQ(static_cast<FMixedUnaryFunction*>(mixed)->evaluate(y, 3), -1); // no components
    EXPECT_EQ(y, 0.0);
    mixed->release();
}

TEST(FFunction, LinearFunction)
{
    FLinearFunction f;
    double v = 0;
    EXPECT_EQ(f.evaluate(v, 3.5), 0);
    EXPECT_EQ(v, 3.5);
    EXPECT_EQ(f.evaluateInverse(v, 3.5), 0);
    EXPECT_EQ(v, 3.5);
    EXPECT_EQ(f.getLowerBound(v), 2);
    EXPECT_EQ(v, -kMax);
    EXPECT_EQ(f.getUpperBound(v), 1);
    EXPECT_EQ(v, kMax);

    // The arguments are the points (0, 10) and (10, 30): the slope is 20 / 10 = 2 and the value at
    // 0 is 10.
    EXPECT_TRUE(f.setFromPoints(0, 10, 10, 30));
    EXPECT_EQ(f.slope, 2.0);
    EXPECT_EQ(f.offset, 10.0);
    f.evaluate(v, 5);
    EXPECT_EQ(v, 20.0);
    f.evaluateInverse(v, 20);
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(f.getRangeLowerBound(v), 2);
    EXPECT_EQ(f.getRangeUpperBound(v), 1);

    // One rounding: 0.1 x + 0.3 in a fused multiply-add differs from two roundings.
    f.slope = 0.1;
    f.offset = 0.3;
    f.evaluate(v, 3.0);
    EXPECT_EQ(v, std::fma(0.1, 3.0, 0.3));
    EXPECT_NE(v, 0.1 * 3.0 + 0.3);

    // With slope 0 the function is constant, so both range ends are the offset and count as real
    // bounds, status 0. The inverse has no single answer and reports success with 0, even for 9, a
    // value the function never takes.
    f.slope = 0;
    f.offset = 4;
    EXPECT_EQ(f.getRangeLowerBound(v), 0);
    EXPECT_EQ(v, 4.0);
    EXPECT_EQ(f.getRangeUpperBound(v), 0);
    EXPECT_EQ(v, 4.0);
    EXPECT_EQ(f.evaluateInverse(v, 9), 0);
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(f.isIncreasing());

    // Minimum and maximum take the end the slope points to.
    f.slope = -1;
    f.offset = 0;
    // With slope -1 over [1, 2] the minimum is found at x = 2 and the maximum at x = 1.
    f.getMinimum(v, 1, 2);
    EXPECT_EQ(v, -2.0);
    f.getMaximum(v, 1, 2);
    EXPECT_EQ(v, -1.0);
    f.slope = 1;
    f.getMinimum(v, 1, 2);
    EXPECT_EQ(v, 1.0);
    EXPECT_TRUE(f.isIncreasing());

    FLinearFunction* copy = static_cast<FLinearFunction*>(f.clone());
    EXPECT_EQ(copy->slope, 1.0);
    copy->release();
}

TEST(FFunction, LinearFunctionTable)
{
    struct Case {
        double slope, offset;
        double x, y;             // evaluate(x) = y
        double inverseOfY;       // evaluateInverse(y)
        int32_t rangeLow, rangeHigh;
        double minimum, maximum; // over [1, 2]
        bool increasing;
    };
    // In the second row 2 * 5 + 10 = 20, the inverse leads back to 5, and over [1, 2] the ends are
    // 12 and 14. The last row is the constant case, where the inverse is 0 and not the x that was
    // put in.
    const Case cases[] = {
        {1, 0, 3.5, 3.5, 3.5, 2, 1, 1, 2, true},
        {2, 10, 5, 20, 5, 2, 1, 12, 14, true},
        {-1, 0, 4, -4, 4, 2, 1, -2, -1, false},
        {0.5, -1, -2, -2, -2, 2, 1, -0.5, 0, true},
        {0, 4, 123, 4, 0, 0, 0, 4, 4, false},
    };
    for (const Case& c : cases) {
        FLinearFunction f;
        f.slope = c.slope;
        f.offset = c.offset;
        // No row expects -99, so a call that leaves v unset is noticed.
        double v = -99;
        EXPECT_EQ(f.evaluate(v, c.x), 0);
        EXPECT_EQ(v, c.y) << c.slope << " " << c.offset;
        EXPECT_EQ(f.evaluateInverse(v, c.y), 0);
        EXPECT_EQ(v, c.inverseOfY) << c.slope << " " << c.offset;
        EXPECT_EQ(f.getRangeLowerBound(v), c.rangeLow);
        // Only the constant function has a bounded range, and then both ends equal the offset.
        EXPECT_EQ(v, c.rangeLow == 0 ? c.offset : -kMax);
        EXPECT_EQ(f.getRangeUpperBound(v), c.rangeHigh);
        EXPECT_EQ(v, c.rangeHigh == 0 ? c.offset : kMax);
        EXPECT_EQ(f.getMinimum(v, 1, 2), 0);
        EXPECT_EQ(v, c.minimum);
        EXPECT_EQ(f.getMaximum(v, 1, 2), 0);
        EXPECT_EQ(v, c.maximum);
        EXPECT_EQ(f.isIncreasing(), c.increasing);
    }
}

TEST(FFunction, MixedFunctionEvaluatesAndIntersectsDomains)
{
    auto* f = new FLinearFunction;
    auto* g = new FLinearFunction;
    auto* mixed = new FMixedUnaryFunction;
    mixed->setFirst(f);
    mixed->setSecond(g);
    EXPECT_EQ(f->getRetainCount(), 2);
    double y;
    // Both components are f(x) = x, so mode 0 adds them to 3 + 3 = 6 and mode 1 multiplies them to
    // 3 * 3 = 9.
    EXPECT_EQ(mixed->evaluate(y, 3), 0);
    EXPECT_EQ(y, 6.0);
    mixed->setMode(1);
    EXPECT_EQ(mixed->evaluate(y, 3), 0);
    EXPECT_EQ(y, 9.0);
    // An unknown mode evaluates to 0 with a success status, while asking for its bounds fails.
    mixed->setMode(7);
    EXPECT_EQ(mixed->evaluate(y, 3), 0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(mixed->getLowerBound(y), -1); // other modes have no domain
    mixed->setMode(0);
    EXPECT_EQ(mixed->getLowerBound(y), 2);
    EXPECT_EQ(y, -kMax);
    EXPECT_EQ(mixed->getUpperBound(y), 1);

    struct Case {
        double fLow, fHigh, gLow, gHigh;
        int32_t lowStatus;
        double low;
        int32_t highStatus;
        double high;
    };
    // The common domain runs from the larger lower bound to the smaller upper bound: [0, 10] and
    // [5, 20] give [5, 10]. It must have some width, so a single shared point fails like no
    // overlap at all.
    const Case cases[] = {
        {0, 10, 5, 20, 0, 5, 0, 10},
        {0, 1, 2, 3, -1, 0, -1, 0}, // no overlap
        {0, 2, 2, 3, -1, 0, -1, 0}, // touching is no overlap
    };
    for (const Case& c : cases) {
        auto* a = new Bounded(c.fLow, c.fHigh);
        auto* b = new Bounded(c.gLow, c.gHigh);
        mixed->setFirst(a);
        mixed->setSecond(b);
        // The composition is now the only owner, so the next setFirst and setSecond let these two
        // go.
        a->release();
        b->release();
        double x = -123;
        EXPECT_EQ(mixed->getLowerBound(x), c.lowStatus);
        if (c.lowStatus == 0) {
            EXPECT_EQ(x, c.low);
        }
        EXPECT_EQ(mixed->getUpperBound(x), c.highStatus);
        if (c.highStatus == 0) {
            EXPECT_EQ(x, c.high);
        }
    }
    // Replacing the components gave back their references.
    EXPECT_EQ(f->getRetainCount(), 1);

    // One missing component is enough to make the evaluation fail.
    mixed->setSecond(nullptr);
    EXPECT_EQ(mixed->evaluate(y, 3), -1);
    mixed->release();
    f->release();
    g->release();
}

TEST(FFunction, ScaledFunctionMapsInputAndOutput)
{
    // The value passes through the input map, the inner function and the output map: 3 becomes 30,
    // stays 30 and becomes 31.
    auto* input = new FLinearFunction;
    input->setFromPoints(0, 0, 1, 10); // x -> 10x
    auto* output = new FLinearFunction;
    output->offset = 1; // y -> y + 1
    auto* inner = new Bounded(20, 50);
    auto* scaled = new FScaledUnaryFunction;
    double y;
    EXPECT_EQ(scaled->evaluate(y, 1), -1);
    scaled->setInputMap(input);
    scaled->setOutputMap(output);
    EXPECT_EQ(scaled->getLowerBound(y), -1); // no function yet
    scaled->setFunction(inner);
    EXPECT_EQ(scaled->evaluate(y, 3), 0);
    EXPECT_EQ(y, 31.0);
    EXPECT_EQ(scaled->getLowerBound(y), 0); // the inner domain carried back
    // The inner bounds 20 and 50 go back through the inverse of 10x and give 2 and 5.
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(scaled->getUpperBound(y), 0);
    EXPECT_EQ(y, 5.0);

    // The same object now serves as function and output map and is retained for each role. Its
    // count is back at 1 in the end only if both references are given back.
    scaled->setFunction(output); // unbounded: the input map's own bounds
    EXPECT_EQ(scaled->getLowerBound(y), 2);
    EXPECT_EQ(scaled->getUpperBound(y), 1);

    // A clone counts its own references; releasing both leaves the components whole.
    CmObject* copy = scaled->clone();
    // One reference each for the test, the original and the clone.
    EXPECT_EQ(input->getRetainCount(), 3);
    copy->release();
    scaled->release();
    EXPECT_EQ(input->getRetainCount(), 1);
    EXPECT_EQ(output->getRetainCount(), 1);
    input->release();
    output->release();
    inner->release();
}

TEST(FFunction, ACompositionWatchesItsComponents)
{
    auto* f = new FLinearFunction;
    auto* mixed = new FMixedUnaryFunction;
    mixed->setFirst(f);
    // The same function fills both places, so one change may be reported twice; the check below
    // therefore asks for at least one update.
    mixed->setSecond(f);
    Watcher watcher;
    mixed->addDependent(&watcher);
    f->changed(0);
    EXPECT_GE(watcher.updates, 1);
    // The watcher lives on the stack and is taken off the list before the composition goes.
    mixed->removeDependent(&watcher);
    mixed->release();
    watcher.updates = 0;
    f->changed(0); // the released composition no longer listens
    EXPECT_EQ(watcher.updates, 0);
    EXPECT_EQ(f->getRetainCount(), 1);
    f->release();
}

}} // namespace
} // namespace lumetra
