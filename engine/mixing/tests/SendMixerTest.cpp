/*
 * Checks how effects are registered in a mixer's slots, when a slot may be switched on, and who is
 * told. A slot is addressed by index and row, and the usual order is register, switch, then query.
 * The slots are shared between mixers, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "engine/mixing/SendMixer.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class SendMixerTest : public ::testing::Test {
protected:
    void SetUp() override { SendMixer::resetSlots(); }
    void TearDown() override
    {
        SendMixer::resetSlots();
        // Set by the qualification test, and global, so it must not leak into the next test.
        engineOfflineRender = false;
    }
    SendMixer mixer{256};
};

struct Listener : CmObject {
    void update(CmObject* sender, int32_t hint) override
    {
        // Other senders and hints are ignored, so the count holds slot changes of one mixer only.
        if (sender == from && hint == SendMixer::kSlotsChanged)
            ++notices;
    }
    CmObject* from = nullptr;
    int notices = 0;
};

// Every registration is announced; a switch only when it changed the slot.
TEST_F(SendMixerTest, DependentsHearOfRegistrationsAndOfSwitchesThatChangeASlot)
{
    Listener listener;
    listener.from = &mixer;
    ASSERT_TRUE(mixer.addDependent(&listener));
    SendEffect effect{2, 2, 0};
    mixer.switchSlot(0, 2, true); // empty: stays off, nothing changed
    EXPECT_EQ(listener.notices, 0);
    mixer.registerSlot(&effect, 0, 2);
    EXPECT_EQ(listener.notices, 1);
    mixer.registerSlot(nullptr, 1, 2); // registering none is still a registration
    EXPECT_EQ(listener.notices, 2);
    mixer.switchSlot(0, 2, true);
    EXPECT_EQ(listener.notices, 3);
    mixer.switchSlot(0, 2, true); // already on
    EXPECT_EQ(listener.notices, 3);
    mixer.switchSlot(0, 2, false);
    EXPECT_EQ(listener.notices, 4);
    mixer.registerSlot(&effect, 0, 8); // refused
    EXPECT_EQ(listener.notices, 4);
    // The mixer belongs to the fixture and outlives this local listener, so the link is cut first.
    mixer.removeDependent(&listener);
}

TEST_F(SendMixerTest, SwitchingAnEmptySlotLeavesItOff)
{
    SendEffect effect{2, 2, 0};
    mixer.switchSlot(0, 3, true);
    EXPECT_FALSE(mixer.isOn(0, 3));
    // The earlier switch is not remembered: registering fills the slot but leaves it off until it
    // is switched again.
    EXPECT_EQ(mixer.registerSlot(&effect, 0, 3), 1);
    EXPECT_FALSE(mixer.isOn(0, 3));
    EXPECT_EQ(mixer.activeRow0, 0);
    mixer.switchSlot(0, 3, true);
    EXPECT_TRUE(mixer.isOn(0, 3));
    EXPECT_EQ(mixer.activeRow0, 1);
    EXPECT_EQ(mixer.activeRow1, 0);
}

TEST_F(SendMixerTest, QualificationPerRow)
{
    struct Case {
        SendEffect effect;
        int32_t row;
        bool offline;
        bool takes;
    };
    const Case cases[] = {
        {{1, 2, 0}, 0, false, true},   // one input is enough for row 0
        {{1, 2, 0}, 1, false, false},  // row 1 needs two
        {{2, 2, 0}, 1, false, true},
        {{2, 1, 0}, 0, false, false},  // two outputs always
        {{2, 2, -1}, 0, false, false}, // a negative status keeps it out
        {{2, 2, -1}, 0, true, true},   // unless rendering offline
    };
    for (const Case& c : cases) {
        // A copy, because the table is const and registration takes a pointer to a mutable effect.
        SendEffect effect = c.effect;
        engineOfflineRender = c.offline;
        // Registration accepts even an effect that does not qualify; the refusal shows only when
        // the slot is switched on.
        EXPECT_EQ(mixer.registerSlot(&effect, c.row, 0), 1);
        mixer.switchSlot(c.row, 0, true);
        EXPECT_EQ(mixer.isOn(c.row, 0), c.takes) << "inputs " << effect.inputCount << " row " << c.row;
        // Registering none also turns the slot off, so the next case starts from an empty one.
        mixer.registerSlot(nullptr, c.row, 0);
        EXPECT_FALSE(mixer.isOn(c.row, 0));
    }
}

TEST_F(SendMixerTest, SlotsOutsideTheRangeAreRefused)
{
    SendEffect effect{2, 2, 0};
    EXPECT_EQ(mixer.registerSlot(&effect, 0, 8), 0);
    EXPECT_EQ(mixer.registerSlot(&effect, 0, -1), 0);
    EXPECT_FALSE(mixer.isOn(0, 8));
}

TEST_F(SendMixerTest, SlotTablesOutliveTheMixer)
{
    SendEffect effect{2, 2, 0};
    mixer.registerSlot(&effect, 1, 5);
    mixer.switchSlot(1, 5, true);
    // Nothing is registered through this second mixer, yet it sees slot 5 on and counts it in row
    // 1.
    SendMixer later(128);
    EXPECT_TRUE(later.isOn(1, 5));
    EXPECT_EQ(later.activeRow1, 1);
}

}} // namespace
} // namespace lumetra
