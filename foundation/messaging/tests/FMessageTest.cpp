/*
 * Pins down how messages are named, counted, copied and loaded with attributes, and how
 * identifiers are handed out to receivers. A name is reduced to a 32-bit hash that serves both as
 * a message's identifier and as the key of an attribute, so the hash table in the first test
 * underlies the attribute tests after it. Reference counts carry the ownership checks: objects
 * from the factory or from clone start at one and are given back with release. The last tests draw
 * numbers from a cycling set and compare receivers by the numbers they get.
 */
#include "foundation/messaging/FIDSet.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(MessageName, HashTable)
{
    // Expected values worked out apart from the code; the bytes above 127 count as
    // negative, and long names wrap in 32 bits.
    const struct {
        // The short rows fit h = 4 * h + 5000 + byte, starting from 0. "a" gives 5000 + 97 = 5097,
        // and "ab" gives 4 * 5097 + 5000 + 98 = 25486. "\xE9" as a signed byte is -23, hence 4977.
        const char* name;
        uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 5097},
        {"ab", 25486},
        {"abc", 107043},
        {"\xE9", 4977},
        {"Z\xFF", 25359},
        {"executeCommand", 1484939412u},
        {"a-very-long-attribute-name", 1492584657u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FMessage::hashName(c.name), c.hash);
        FMessage message(c.name);
        EXPECT_EQ(message.getID(), c.hash);
        EXPECT_TRUE(message.is(c.name));
        EXPECT_TRUE(message.isID(c.hash));
    }
    // A null name hashes like the empty one, to 0.
    EXPECT_EQ(FMessage::hashName(nullptr), 0u);
}

TEST(Message, IdentifiersCopiesAndTheFactory)
{
    FMessage command(1002);
    EXPECT_TRUE(command.isID(1002));
    EXPECT_FALSE(command.is("a"));
    EXPECT_EQ(command.getRetainCount(), 1);
    // Raises the source to two references before the copy, so the count of 1 expected below shows
    // that a copy starts its own count.
    command.retain();
    FMessage copy(command);
    EXPECT_EQ(copy.getID(), 1002u);
    EXPECT_EQ(copy.getRetainCount(), 1);
    // Balances the retain above; the object is on the stack and must not be released down to zero.
    command.release();

    CmObject* made = FClassRegistry::getRegistry().createObject("FMessage");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("FShared"));
    EXPECT_EQ(static_cast<FMessage*>(made)->getID(), 0u);
    EXPECT_EQ(made->getRetainCount(), 1);
    made->release();

    // The temporary is gone at the end of this statement, so the clone has to hold its own
    // identifier.
    CmObject* clone = FMessage("ab").clone();
    EXPECT_TRUE(static_cast<FMessage*>(clone)->is("ab"));
    clone->release();
}

// Counts the destructions of itself and its clones.
class Held : public FShared {
public:
    explicit Held(int& destroyed) : destroyed_(destroyed) {}
    // Binds to the same counter as the source, so a clone's end shows up in the test's variable.
    // That variable must outlive them both.
    Held(const Held& other) : FShared(other), destroyed_(other.destroyed_) {}
    ~Held() override { ++destroyed_; }
    CmObject* clone() const override { return new Held(*this); }

private:
    int& destroyed_;
};

TEST(MessageAttributes, NumbersKeepTheirKinds)
{
    FMessage message("wheel");
    EXPECT_TRUE(message.setInt("delta", -5));
    EXPECT_TRUE(message.setDouble("speed", 0.1));
    EXPECT_EQ(message.getInt("delta"), -5);
    // The value is stored as a double and narrowed on reading, so it equals 0.1f exactly.
    EXPECT_EQ(message.getFloat("speed"), 0.1f);
    // The integer is kept sign-extended to 64 bits, under the hash of its name.
    EXPECT_EQ(message.getAttributes().getInt64Value(FMessage::hashName("delta")), -5);
    // getInt answers the low 32 bits of a wider value.
    message.getAttributes().setInt64(FMessage::hashName("wide"), 0x123456789LL);
    EXPECT_EQ(message.getInt("wide"), 0x23456789);
    message.getAttributes().setInt64(FMessage::hashName("wide"), 0x180000000LL);
    // The low 32 bits of 0x180000000 are 0x80000000, the sign bit alone.
    EXPECT_EQ(message.getInt("wide"), INT32_MIN);
    // Missing, or of another kind: 0 / 0.0 / null.
    EXPECT_EQ(message.getInt("speed"), 0);
    EXPECT_EQ(message.getFloat("delta"), 0.0f);
    EXPECT_EQ(message.getObject("delta"), nullptr);
    EXPECT_EQ(message.getInt("absent"), 0);
    // A set replaces an attribute of the name, whatever its kind.
    EXPECT_TRUE(message.setDouble("delta", 2.5));
    EXPECT_EQ(message.getInt("delta"), 0);
    EXPECT_EQ(message.getFloat("delta"), 2.5f);
    EXPECT_TRUE(message.removeAttribute("delta"));
    EXPECT_FALSE(message.removeAttribute("delta"));
    // "speed" and "wide" remain: setting "wide" twice made one entry, and looking up "absent" made
    // none.
    EXPECT_EQ(message.getAttributes().getCount(), 2);
}

TEST(MessageAttributes, ObjectsByOwnershipModeAndCopies)
{
    int lentGone = 0, ownedGone = 0, sharedGone = 0;
    // Lives on the stack and is declared ahead of the message, so it outlasts it; mode 0 must
    // never release it.
    Held lent(lentGone);
    auto* owned = new Held(ownedGone);
    auto* shared = new Held(sharedGone);
    {
        FMessage message("drop");
        EXPECT_TRUE(message.setObject("lent", &lent, 0));
        EXPECT_TRUE(message.setObject("owned", owned, 1)); // takes over our reference
        EXPECT_TRUE(message.setObject("shared", shared, 2));
        EXPECT_EQ(lent.getRetainCount(), 1);
        EXPECT_EQ(owned->getRetainCount(), 1);
        EXPECT_EQ(shared->getRetainCount(), 2);
        EXPECT_EQ(message.getObject("owned"), owned); // lent: no reference added
        EXPECT_EQ(owned->getRetainCount(), 1);

        // A copy clones owned objects and shares the others.
        auto* copy = static_cast<FMessage*>(message.clone());
        EXPECT_TRUE(copy->is("drop"));
        EXPECT_EQ(copy->getObject("lent"), &lent);
        EXPECT_EQ(copy->getObject("shared"), shared);
        EXPECT_EQ(shared->getRetainCount(), 3);
        ASSERT_NE(copy->getObject("owned"), nullptr);
        EXPECT_NE(copy->getObject("owned"), owned);
        copy->release();
        EXPECT_EQ(shared->getRetainCount(), 2);
        EXPECT_EQ(ownedGone, 1); // the clone

        // A null object removes the attribute (the message gives back its reference).
        EXPECT_TRUE(message.setObject("shared", nullptr, 2));
        EXPECT_EQ(message.getObject("shared"), nullptr);
        EXPECT_EQ(shared->getRetainCount(), 1);
        // Shared again so that the end of the block, not an explicit removal, has to give the
        // reference back.
        EXPECT_TRUE(message.setObject("shared", shared, 2));
    }
    // The clone and the original, which the message released as it was destroyed.
    EXPECT_EQ(ownedGone, 2);
    EXPECT_EQ(lentGone, 0);
    EXPECT_EQ(sharedGone, 0);
    EXPECT_EQ(shared->getRetainCount(), 1);
    shared->release();
    EXPECT_EQ(sharedGone, 1);
}

std::vector<int32_t> take(FIDSet& set, int count)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(set.nextID());
    return ids;
}

TEST(IDSet, CyclesWithoutEverAnsweringItsHighest)
{
    FIDSet small(10, 13);
    // The set steps before it answers, so 10 first appears after the wrap: the step from 12
    // reaches 13, the highest, and yields 10 instead.
    EXPECT_EQ(take(small, 7), (std::vector<int32_t>{11, 12, 10, 11, 12, 10, 11}));

    // At the top of the 32-bit range the step past the highest wraps without overflow.
    FIDSet top(INT32_MAX - 3, INT32_MAX);
    EXPECT_EQ(take(top, 4), (std::vector<int32_t>{INT32_MAX - 2, INT32_MAX - 1, INT32_MAX - 3, INT32_MAX - 2}));

    FIDSet receivers(1000, 0x7FFFFFFF);
    EXPECT_EQ(take(receivers, 2), (std::vector<int32_t>{1001, 1002}));
    receivers.releaseID(1001); // not handed out again before the cycle wraps
    EXPECT_EQ(receivers.nextID(), 1003);

    CmObject* made = FClassRegistry::getRegistry().createObject("FIDSet");
    ASSERT_NE(made, nullptr);
    auto* set = static_cast<FIDSet*>(made);
    EXPECT_EQ(set->getLowest(), 0);
    EXPECT_EQ(set->getHighest(), INT32_MAX);
    EXPECT_EQ(set->nextID(), 1);
    made->release();
}

TEST(Receiver, NumberedFromTheProcessSetAndOrderedByNumber)
{
    CmObject target;
    FReceiver first(&target);
    FReceiver second;
    // A lower bound only, since receivers made earlier in the process draw from the same numbers.
    EXPECT_GE(first.getID(), 1001);
    EXPECT_EQ(second.getID(), first.getID() + 1);
    EXPECT_EQ(first.getTarget(), &target);
    EXPECT_EQ(second.getTarget(), nullptr);
    EXPECT_EQ(first.compare(&second), -1);
    EXPECT_EQ(second.compare(&first), 1);
    EXPECT_EQ(first.compare(&first), 0);
    EXPECT_TRUE(first.isEqual(&first));
    EXPECT_FALSE(first.isEqual(&second));

    CmObject* made = FClassRegistry::getRegistry().createObject("FReceiver");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<FReceiver*>(made)->getTarget(), nullptr);
    EXPECT_GT(static_cast<FReceiver*>(made)->getID(), second.getID());
    made->release();
}

}} // namespace
} // namespace lumetra
