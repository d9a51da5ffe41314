/*
 * Builds small trees of preset banks and checks two things: how presets are numbered across a
 * whole tree, and how a notice about shifted indices travels. The numbering tests convert in both
 * directions, from a bank's local index to the global one and from a global index back to a bank
 * and its local index. The notice test raises a shift on a child bank and listens at the root,
 * where the shift can be read while the notice runs and has gone back to zero afterwards.
 */
#include <gtest/gtest.h>

#include "devices/core/PPresetBank.h"
#include "persistence/tree/FNode.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class CountBank : public PPresetBank {
public:
    CountBank(const char* name, int32_t count) : PPresetBank(name), count_(count) {}
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return count_; }
    const char* getPresetName(int32_t) const override { return ""; }
    int32_t findCurrentPreset(PDeviceNode*) override { return -1; }

private:
    int32_t count_;
};

class ShiftObserver : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        // The shift has to be copied out here, inside the notice: once it has ended, the bank
        // reports zeros.
        if (hint == 1)
            static_cast<PPresetBank*>(sender)->getIndexShift(first, delta);
    }
    int32_t first = 0, delta = 0;
};

TEST(PresetBankTest, GlobalNumberingRunsDepthFirst)
{
    auto* root = new CountBank("Root", 3);
    auto* one = new CountBank("One", 2);
    // A child that is no bank takes up no numbers: Two starts at 5, which is Root's 3 plus One's
    // 2.
    auto* stray = new FNode("Not a bank");
    auto* two = new CountBank("Two", 4);
    auto* nested = new CountBank("Nested", 1);
    root->addChild(one);
    root->addChild(stray);
    root->addChild(two);
    two->addChild(nested);
    EXPECT_EQ(root->getTotalCount(), 10);
    EXPECT_EQ(root->countAll(), 10);
    EXPECT_EQ(one->getBaseIndex(), 3);
    EXPECT_EQ(two->getBaseIndex(), 5);
    EXPECT_EQ(nested->getBaseIndex(), 9);
    EXPECT_EQ(one->toGlobalIndex(1), 4);
    // Valid local indices end at count - 1. One holds 2 presets, so 1 maps to 3 + 1 = 4 while 2 is
    // refused, although global index 5 exists and belongs to Two.
    EXPECT_EQ(one->toGlobalIndex(2), -1);
    EXPECT_EQ(one->toGlobalIndex(3), -1);
    struct Case {
        int32_t index;
        PPresetBank* bank;
        int32_t local;
    };
    const Case cases[] = {{0, root, 0}, {2, root, 2}, {3, one, 0}, {4, one, 1}, {5, two, 0},
                          {6, two, 1},  {8, two, 3},  {9, nested, 0}, {10, nullptr, 0}, {-1, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Starts at 99, so the expected 0 on a miss (10 and -1) shows that the call writes the
        // local index even when it finds no bank.
        int32_t local = 99;
        EXPECT_EQ(root->findBankForIndex(c.index, local), c.bank);
        EXPECT_EQ(local, c.local);
    }
    CountBank empty("Empty", 0);
    EXPECT_EQ(empty.toGlobalIndex(0), -1);
    root->release();
}

TEST(PresetBankTest, IndexShiftsReachTheRootsObserversDuringTheNoticeOnly)
{
    auto* root = new CountBank("Root", 2);
    auto* sub = new CountBank("Sub", 2);
    root->addChild(sub);
    ShiftObserver observer;
    root->addDependent(&observer);
    // Sub starts at global index 2, yet the observer at the root gets 3 and -1 just as they were
    // passed: no base index is added on the way up.
    sub->notifyIndexShift(3, -1);
    EXPECT_EQ(observer.first, 3);
    EXPECT_EQ(observer.delta, -1);
    int32_t first = 7, delta = 7;
    root->getLastChange(first, delta);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(delta, 0);
    // The observer lives on the stack and the root on the heap, so the link is cut before the root
    // is released.
    root->removeDependent(&observer);
    root->release();
}

}} // namespace
} // namespace lumetra
