// The lock set value: its range with and without the empty set, its text, reading an
// event's lock flags and when it announces a change.

#include "editors/eventframework/MLockValue.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmStr.h"
#include "model/MEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The comparison yields 1 or 0, so notifications with other hints are heard but not counted.
struct ChangeCounter : CmObject {
    int count = 0;
    void update(CmObject*, int32_t hint) override { count += hint == UValue::kHintChanged; }
};

std::string textOf(const MLockValue& value)
{
    CmStr text;
    value.getString(text);
    return text.text();
}

TEST(LockValue, ClampsIntoItsRangeAndNamesTheSetBits)
{
    struct Case { bool allowNone; int32_t in, out; const char* text; };
    // Position is 1, Size 2 and Other 4, so 5 reads "Position + Other". Values out of range are
    // clamped and not masked: 8 becomes 7, where masking to three bits would give 0. Without the
    // empty set the lower end is 1, so 0 becomes Position.
    const Case cases[] = {
        {true, 0, 0, " - "},        {false, 0, 1, "Position"},   {true, -1, 0, " - "},
        {false, 1, 1, "Position"},  {true, 2, 2, "Size"},        {true, 4, 4, "Other"},
        {true, 5, 5, "Position + Other"}, {true, 6, 6, "Size + Other"},
        {true, 7, 7, "Position + Size + Other"}, {true, 8, 7, "Position + Size + Other"},
        {false, 9, 7, "Position + Size + Other"},
    };
    for (const Case& c : cases) {
        MLockValue value(c.allowNone);
        value.setValue(c.in);
        EXPECT_EQ(value.getValue(), c.out) << c.in;
        EXPECT_EQ(textOf(value), c.text) << c.in;
        EXPECT_EQ(value.getMin(), c.allowNone ? 0 : 1);
        EXPECT_EQ(value.getMax(), 7);
    }
}

TEST(LockValue, ReadsTheEventsLockFlags)
{
    struct Case { uint16_t flags; bool allowNone; int32_t bits; };
    // An event without locks reads as 0, or as 1 when the empty set isn't allowed, because the
    // value is clamped on this path too.
    const Case cases[] = {
        {MEvent::kOtherLocked, true, 4},
        {0, true, 0},
        {0, false, 1},
        {MEvent::kPositionLocked | MEvent::kSizeLocked, true, 3},
        {MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOtherLocked | MEvent::kSelected, true, 7},
        {MEvent::kMuted | MEvent::kNotResizable, true, 0},
    };
    for (const Case& c : cases) {
        MEvent event;
        event.setFlags(c.flags);
        MLockValue value(c.allowNone);
        value.setFromEvent(event);
        EXPECT_EQ(value.getValue(), c.bits) << c.flags;
        // The way back is compared just where the empty set is allowed; otherwise an unlocked
        // event would come back with its position locked. The mask drops flags such as kSelected
        // and kMuted, which have no bit in the value.
        if (c.allowNone) {
            EXPECT_EQ(MLockValue::toEventFlags(value.getValue()), c.flags & 0x4048) << c.flags;
        }
    }
    EXPECT_EQ(MLockValue::toEventFlags(7), MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOtherLocked);
}

TEST(LockValue, AnnouncesOnlyARealChangeAndClonesItsSet)
{
    auto* value = new MLockValue(false);
    auto* counter = new ChangeCounter;
    // Changes are announced during setValue itself, so the counter can be read straight after with
    // no flush.
    value->setImmediateNotify(true);
    value->addDependent(counter);
    value->setValue(6);
    EXPECT_EQ(counter->count, 1);
    // Of these three calls one counts: 6 is already set, 100 is clamped to 7 and announced, and 7
    // is then the current value. The total goes from 1 to 2.
    value->setValue(6);
    value->setValue(100); // 7
    value->setValue(7);
    EXPECT_EQ(counter->count, 2);

    auto* copy = static_cast<MLockValue*>(value->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getValue(), 7);
    EXPECT_FALSE(copy->allowsNone());
    // The copy clamps 0 to 1, so it took over the rule against the empty set and not just the
    // current bits.
    copy->setValue(0);
    EXPECT_EQ(copy->getValue(), 1);
    copy->release();
    // The counter is detached before either object is released.
    value->removeDependent(counter);
    value->release();
    counter->release();

    // Made by class name there is no argument to pass, so this fixes the defaults: the empty set
    // is allowed and is the starting value.
    CmObject* made = FClassRegistry::getRegistry().createObject("MLockValue");
    ASSERT_NE(made, nullptr);
    auto* byName = static_cast<MLockValue*>(made);
    EXPECT_TRUE(byName->allowsNone());
    EXPECT_EQ(byName->getValue(), 0);
    byName->release();
}

}} // namespace
} // namespace lumetra
