#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

class ChangeCounter : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++count; }
    int count = 0;
};

TEST(UScale, RowsCountFromOneAndChangesNotifyUnlessSuspended)
{
    auto* scale = new UScale(2.0, 0.0, 1.0);
    ChangeCounter counter;
    scale->addDependent(&counter);
    scale->setUnitSize(35);
    EXPECT_EQ(scale->getUnitSize(), 35);
    scale->setFlags(UScale::kScaledUnit);
    EXPECT_EQ(scale->getUnitSize(), 70);
    const int before = counter.count;
    scale->setRowSize(0, 10); // below 1: ignored
    EXPECT_EQ(scale->getRowCount(), 0);
    scale->setRowSize(3, 53); // rows 1 and 2 get the unit size
    EXPECT_EQ(scale->getRowCount(), 3);
    EXPECT_EQ(scale->getRowSize(1), 35);
    EXPECT_EQ(scale->getRowSize(3), 53);
    EXPECT_EQ(scale->getEntrySize(2), 53);
    EXPECT_EQ(scale->getRowSize(4), 0);
    EXPECT_EQ(scale->getRowSize(0), 0);
    EXPECT_GT(counter.count, before);
    const int notified = counter.count;
    scale->setNotifying(false);
    scale->setRowSize(1, 19);
    scale->clearRows();
    EXPECT_EQ(counter.count, notified);
    scale->setNotifying(true);
    scale->removeDependent(&counter);
    scale->release();
}

TEST(UScrollValue, KeepsItsSteps)
{
    auto* value = new UScrollValue(0, 100, 5, 50);
    EXPECT_EQ(value->getLineStep(), 5);
    EXPECT_EQ(value->getPageStep(), 50);
    value->setNormalized(0.5f);
    EXPECT_EQ(value->getValue(), 50);
    value->release();
}

} // namespace
} // namespace lumetra
