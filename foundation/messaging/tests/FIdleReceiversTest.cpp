#include "foundation/messaging/FIdleReceivers.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/CmObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class Receiver : public CmObject {
public:
    explicit Receiver(std::function<void(uint32_t)> body) : body_(std::move(body)) {}
    bool handleMessage(FMessage* message) override
    {
        body_(message->getID());
        return true;
    }

private:
    std::function<void(uint32_t)> body_;
};

TEST(FIdleReceivers, AddsOnceAndALeaverInsideAPassSkipsNoOther)
{
    FIdleReceivers list;
    std::vector<std::string> calls;
    Receiver* self = nullptr;
    Receiver first([&](uint32_t id) { calls.push_back("first " + std::to_string(id)); });
    Receiver last([&](uint32_t) { calls.push_back("last"); });
    Receiver leaver([&](uint32_t) {
        calls.push_back("leaver");
        list.remove(self);
    });
    self = &leaver;
    list.add(nullptr);
    for (Receiver* r : {&first, &leaver, &last, &first})
        list.add(r);
    EXPECT_EQ(list.count(), 3);
    list.serve();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1000", "leaver", "last"}));
    EXPECT_EQ(list.count(), 2);
    calls.clear();
    list.serve();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1000", "last"}));
}

TEST(FIdleReceivers, AThrowingHandlerEndsThePassAndLeavesTheListWhole)
{
    FIdleReceivers list;
    int thrown = 0;
    int after = 0;
    Receiver* self = nullptr;
    Receiver thrower([&](uint32_t) {
        list.remove(self);
        if (++thrown == 1)
            throw std::runtime_error("handler failed");
    });
    self = &thrower;
    Receiver next([&](uint32_t) { ++after; });
    list.add(&thrower);
    list.add(&next);
    EXPECT_THROW(list.serve(), std::runtime_error);
    EXPECT_EQ(after, 0);
    // The pass is over: the emptied slot is gone and the next pass reaches the rest.
    EXPECT_EQ(list.count(), 1);
    list.serve();
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(after, 1);
    list.remove(&next);
    list.add(&next);
    EXPECT_EQ(list.count(), 1);
}

}} // namespace
} // namespace lumetra
