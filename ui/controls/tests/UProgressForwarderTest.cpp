// A progress forwarder with a target: range and position reach the value (a progress
// bar's), and the position is read back from it.
#include <gtest/gtest.h>

#include "persistence/files/ProgressForwarder.h"
#include "ui/controls/UValue.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(ProgressForwarders, RangeAndPositionReachTheTargetValue)
{
    auto* bar = new UIntValue(0, 1);
    ProgressForwarder progress;
    progress.setMinimum(10);
    progress.setPosition(12);
    EXPECT_EQ(bar->getValue(), 0) << "nothing reaches a value that is no target";
    progress.setTarget(bar);
    progress.setMinimum(0);
    progress.setMaximum(500);
    EXPECT_EQ(bar->getMin(), 0);
    EXPECT_EQ(bar->getMax(), 500);
    progress.setPosition(120);
    EXPECT_EQ(bar->getValue(), 120);
    progress.advance(30);
    EXPECT_EQ(bar->getValue(), 150);
    // The value limits what it is given, and the forwarder answers what the value holds.
    progress.setPosition(900);
    EXPECT_EQ(progress.getPosition(), 500);
    progress.setTarget(nullptr);
    EXPECT_EQ(progress.getPosition(), 900);
    bar->release();
}

}} // namespace
} // namespace lumetra::testing
