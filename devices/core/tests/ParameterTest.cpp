#include <gtest/gtest.h>

#include <vector>

#include "devices/core/PParameter.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UValue.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class HintLog : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        if (sender == watched)
            hints.push_back(hint);
    }
    CmObject* watched = nullptr;
    std::vector<int32_t> hints;
};

void idle() { FDependencies::getTable().flushDeferred(nullptr); }

TEST(ParameterTest, ADestroyedValueIsForgotten)
{
    auto* value = new UIntValue(0, 127);
    value->setTag(7);
    value->setValue(64);
    PParameter parameter("Volume", value);
    auto* copy = static_cast<PParameter*>(parameter.clone());
    EXPECT_EQ(parameter.getTag(), 7);
    EXPECT_EQ(parameter.getIntValue(), 64);
    EXPECT_EQ(copy->getIntValue(), 64);
    value->release();
    // The clone hears the destruction too, instead of keeping a dangling pointer.
    for (PParameter* p : {&parameter, copy}) {
        EXPECT_EQ(p->getValue(), nullptr);
        EXPECT_EQ(p->getTag(), -1);
        EXPECT_EQ(p->getIntValue(), -1);
        p->setIntValue(5);
        EXPECT_EQ(p->getIntValue(), -1);
    }
    copy->release();
}

TEST(ParameterTest, EqualByNameAndTag)
{
    UIntValue a(0, 10), b(0, 10), c(0, 10);
    a.setTag(3);
    b.setTag(3);
    c.setTag(4);
    PParameter pa("Pan", &a), pb("Pan", &b), pc("Pan", &c), other("Balance", &b);
    PParameter empty("Pan", nullptr), empty2("Pan", nullptr);
    EXPECT_TRUE(pa.isEqual(&pa));
    EXPECT_TRUE(pa.isEqual(&pb));
    EXPECT_FALSE(pa.isEqual(&pc));
    EXPECT_FALSE(pa.isEqual(&other));
    EXPECT_FALSE(pa.isEqual(nullptr));
    EXPECT_FALSE(pa.isEqual(&a)); // not a parameter
    // Without a value a parameter equals nothing, not even itself; as the other side its
    // missing value counts as tag -1.
    EXPECT_FALSE(empty.isEqual(&empty));
    EXPECT_FALSE(empty.isEqual(&empty2));
    UIntValue minusOne(0, 1);
    minusOne.setTag(-1);
    PParameter tagged("Pan", &minusOne);
    EXPECT_TRUE(tagged.isEqual(&empty));
    EXPECT_FALSE(pa.isEqual(&empty));
}

TEST(ParameterTest, ValueChangesAreDeferredSetIntValueIsImmediate)
{
    idle();
    UIntValue value(0, 127);
    PParameter parameter("Volume", &value);
    HintLog log;
    log.watched = &parameter;
    parameter.addDependent(&log);

    value.changeValue(10);
    EXPECT_TRUE(log.hints.empty());
    idle(); // the value's own change reaches the parameter, whose change is queued anew
    idle();
    EXPECT_EQ(log.hints, std::vector<int32_t>{1});

    log.hints.clear();
    parameter.setIntValue(20);
    EXPECT_EQ(log.hints, std::vector<int32_t>{1});
    EXPECT_EQ(value.getValue(), 20);
    idle();
    idle();
    // The value's deferred change of the same edit comes back through the parameter.
    EXPECT_EQ(log.hints.size(), 2u);
    parameter.removeDependent(&log);
}

TEST(ParameterTest, TheRegistryMakesAnEmptyParameter)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PParameter");
    ASSERT_NE(made, nullptr);
    auto* parameter = static_cast<PParameter*>(made);
    EXPECT_TRUE(parameter->getName().isEmpty());
    EXPECT_EQ(parameter->getValue(), nullptr);
    made->release();
}

}} // namespace
} // namespace lumetra
