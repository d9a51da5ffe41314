#include "foundation/messaging/FIdleReceivers.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/CmObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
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

TEST(FIdleReceivers, AHandlerMayWaitForAThreadThatJoinsAndALeaverOnAnotherThreadWaitsForItsCall)
{
    FIdleReceivers list;
    Receiver* self = nullptr;
    Receiver joiner([](uint32_t) {});
    std::atomic<bool> removed{false};
    bool removedDuringCall = true;
    std::thread remover;
    Receiver waiter([&](uint32_t) {
        // Another thread joins the list while this handler waits for it (a thread that
        // holds a lock the handler needs, and registers meanwhile).
        std::thread other([&] { list.add(&joiner); });
        other.join();
        // Another thread removes this receiver: once its slot is empty the remover is in
        // the call, which must not return before this handler does.
        remover = std::thread([&] {
            list.remove(self);
            removed = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (list.count() != 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // A remove that does not wait returns within these turns of the remover.
        for (int turn = 0; turn < 10000 && !removed.load(); ++turn)
            std::this_thread::yield();
        removedDuringCall = removed.load();
    });
    self = &waiter;
    list.add(&waiter);
    list.serve();
    remover.join();
    EXPECT_FALSE(removedDuringCall) << "remove returned while its receiver was being called";
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(list.count(), 1) << "the joiner stays, the leaver is gone";
}

}} // namespace
} // namespace lumetra
