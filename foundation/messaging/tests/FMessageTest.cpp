#include "foundation/messaging/FIDSet.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace lumetra {
namespace {

TEST(MessageName, HashTable)
{
    // Expected values worked out apart from the code; the bytes above 127 count as
    // negative, and long names wrap in 32 bits.
    const struct {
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
    EXPECT_EQ(FMessage::hashName(nullptr), 0u);
}

TEST(Message, IdentifiersCopiesAndTheFactory)
{
    FMessage command(1002);
    EXPECT_TRUE(command.isID(1002));
    EXPECT_FALSE(command.is("a"));
    EXPECT_EQ(command.getRetainCount(), 1);
    command.retain();
    FMessage copy(command);
    EXPECT_EQ(copy.getID(), 1002u);
    EXPECT_EQ(copy.getRetainCount(), 1);
    command.release();

    CmObject* made = FClassRegistry::getRegistry().createObject("FMessage");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("FShared"));
    EXPECT_EQ(static_cast<FMessage*>(made)->getID(), 0u);
    EXPECT_EQ(made->getRetainCount(), 1);
    made->release();

    CmObject* clone = FMessage("ab").clone();
    EXPECT_TRUE(static_cast<FMessage*>(clone)->is("ab"));
    clone->release();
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

} // namespace
} // namespace lumetra
