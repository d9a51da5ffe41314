#include "foundation/messaging/FMessenger.h"
#include "foundation/messaging/tests/MessagingFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::LoggingReceiver;
using testing::TaggedMessage;
using Log = std::vector<std::string>;

// A messenger of its own per test; each message logs its release.
class Messenger : public ::testing::Test {
protected:
    std::unique_ptr<FMessenger> messenger = std::make_unique<FMessenger>();
    Log log;
    Log released;
    LoggingReceiver r{"R", log};
    LoggingReceiver s{"S", log};

    TaggedMessage* message(const std::string& tag, uint32_t identifier = 1) { return new TaggedMessage(identifier, tag, released); }
    void post(CmObject* receiver, const std::string& tag, uint32_t identifier = 1)
    {
        messenger->post(receiver, message(tag, identifier));
    }
};

TEST_F(Messenger, DeliversInPostingOrderAndReleasesEveryMessage)
{
    post(&r, "m1");
    post(&s, "m2");
    post(&r, "m3");
    post(nullptr, "nobody"); // not delivered, still released
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(messenger->getPostedCount(), 4);

    messenger->dispatch();
    EXPECT_EQ(log, (Log{"R:m1", "S:m2", "R:m3"}));
    EXPECT_EQ(released, (Log{"m1", "m2", "m3", "nobody"}));
    EXPECT_EQ(messenger->getPostedCount(), 0);

    messenger->dispatch(); // nothing waits
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(Messenger, WhatAHandlerPostsWaitsForTheNextDispatch)
{
    r.onMessage = [&](FMessage* m) {
        if (static_cast<TaggedMessage*>(m)->tag == "first")
            post(&s, "reply");
    };
    post(&r, "first");
    post(&r, "second");
    messenger->dispatch();
    EXPECT_EQ(log, (Log{"R:first", "R:second"}));
    EXPECT_TRUE(messenger->isPosted(&s));
    messenger->dispatch();
    EXPECT_EQ(log, (Log{"R:first", "R:second", "S:reply"}));
}

TEST_F(Messenger, BlockedAndSkippedDispatchesLeaveThePairsWaiting)
{
    post(&r, "a");
    EXPECT_FALSE(messenger->setBlocked(true));
    messenger->dispatch();
    messenger->dispatch();
    EXPECT_TRUE(log.empty());
    post(&r, "b");
    EXPECT_TRUE(messenger->setBlocked(false));

    messenger->skipNextDispatch();
    messenger->dispatch(); // only clears the flag
    EXPECT_TRUE(log.empty());
    messenger->dispatch();
    EXPECT_EQ(log, (Log{"R:a", "R:b"}));

    // A skip set while blocked is still there when the block ends.
    post(&r, "c");
    messenger->setBlocked(true);
    messenger->skipNextDispatch();
    messenger->dispatch();
    messenger->setBlocked(false);
    messenger->dispatch();
    EXPECT_EQ(log.size(), 2u);
    messenger->dispatch();
    EXPECT_EQ(log.back(), "R:c");
}

TEST_F(Messenger, CancelsByReceiverAndByIdentifier)
{
    post(&r, "r-menu", 1002);
    post(&r, "r-other", 7);
    post(&s, "s-menu", 1002);
    post(&r, "r-menu2", 1002);

    TaggedMessage* probe = message("probe", 1002);
    messenger->cancelPosted(&r, probe);
    probe->release();
    EXPECT_EQ(released, (Log{"r-menu", "r-menu2", "probe"}));
    EXPECT_TRUE(messenger->isPosted(&r));

    messenger->cancelPosted(&r, nullptr);
    EXPECT_FALSE(messenger->isPosted(&r));
    EXPECT_TRUE(messenger->isPosted(&s));
    messenger->dispatch();
    EXPECT_EQ(log, (Log{"S:s-menu"}));
    EXPECT_EQ(released.size(), 5u);

    // The message given may itself be one of the pairs dropped.
    TaggedMessage* own = message("own", 9);
    own->retain();
    messenger->post(&r, own);
    messenger->cancelPosted(&r, own);
    EXPECT_FALSE(messenger->isPosted(&r));
    own->release();
    EXPECT_EQ(released.back(), "own");
}

TEST_F(Messenger, AHandlerCancelsPairsNotYetDelivered)
{
    LoggingReceiver t{"T", log};
    r.onMessage = [&](FMessage*) { messenger->cancelPosted(&s, nullptr); };
    s.onMessage = [&](FMessage*) { messenger->cancelPosted(&t, nullptr); };
    post(&r, "1");
    post(&s, "2");
    post(&t, "3");
    post(&r, "4");
    messenger->dispatch();
    // R's handler drops S's pair from the round under way, so T's pair is delivered.
    EXPECT_EQ(log, (Log{"R:1", "T:3", "R:4"}));
    EXPECT_EQ(released, (Log{"2", "1", "3", "4"})); // "2" as it is cancelled
}

TEST_F(Messenger, ANestedDispatchDeliversTheOuterRoundInOrder)
{
    // A handler that runs a loop step of its own (a modal loop) delivers what it posted
    // behind the pairs of the outer round that are still waiting.
    r.onMessage = [&](FMessage* m) {
        if (static_cast<TaggedMessage*>(m)->tag == "modal") {
            post(&s, "inner");
            messenger->dispatch();
        }
    };
    post(&r, "modal");
    post(&s, "after");
    messenger->dispatch();
    EXPECT_EQ(log, (Log{"R:modal", "S:after", "S:inner"}));
    EXPECT_EQ(released.size(), 3u);
}

TEST_F(Messenger, NamedReceivers)
{
    EXPECT_TRUE(messenger->registerReceiver("Remote", &r));
    EXPECT_FALSE(messenger->registerReceiver("Remote", &s));
    EXPECT_FALSE(messenger->registerReceiver(nullptr, &s));
    EXPECT_TRUE(messenger->registerReceiver("Nobody", nullptr));

    post(&r, "waiting");
    post(&s, "other");
    EXPECT_TRUE(messenger->unregisterReceiver("Remote"));
    EXPECT_EQ(released, (Log{"waiting"})); // its object's pairs are cancelled
    EXPECT_FALSE(messenger->unregisterReceiver("Remote"));
    EXPECT_TRUE(messenger->unregisterReceiver("Nobody"));
    EXPECT_TRUE(messenger->registerReceiver("Remote", &s)); // the name is free again
    messenger->dispatch();
    EXPECT_EQ(log, (Log{"S:other"}));
    // The messenger releases the keys still registered when it goes (LeakSanitizer).
}

TEST_F(Messenger, ChannelsAreNumberedFromOneAndRenumberedOnDelete)
{
    EXPECT_EQ(messenger->getChannelCount(), 0);
    EXPECT_FALSE(messenger->addToChannel(1, &r));
    EXPECT_EQ(messenger->createChannel(), 1);
    EXPECT_EQ(messenger->createChannel(), 2);
    EXPECT_TRUE(messenger->addToChannel(2, &r));
    EXPECT_TRUE(messenger->addToChannel(2, &s));
    EXPECT_EQ(messenger->countChannelReceivers(1), 0);
    EXPECT_EQ(messenger->countChannelReceivers(2), 2);

    const int32_t missing[] = {0, -1, 3};
    for (int32_t channel : missing) {
        SCOPED_TRACE(channel);
        EXPECT_FALSE(messenger->addToChannel(channel, &r));
        EXPECT_FALSE(messenger->removeFromChannel(channel, &r));
        EXPECT_FALSE(messenger->deleteChannel(channel));
        EXPECT_EQ(messenger->countChannelReceivers(channel), -1);
    }

    EXPECT_TRUE(messenger->deleteChannel(1));
    EXPECT_EQ(messenger->getChannelCount(), 1);
    EXPECT_EQ(messenger->countChannelReceivers(1), 2); // the former channel 2
    EXPECT_TRUE(messenger->removeFromChannel(1, &r));
    EXPECT_TRUE(messenger->removeFromChannel(1, &r)); // not in it: the channel exists
    EXPECT_EQ(messenger->countChannelReceivers(1), 1);
    EXPECT_EQ(messenger->createChannel(), 2);
    EXPECT_EQ(messenger->countChannelReceivers(2), 0);
}

TEST_F(Messenger, PostsToAReceiverThatWentAwayAreCaught)
{
    messenger->setReceiverChecks(true);
    auto gone = std::make_unique<LoggingReceiver>("G", log);
    const CmObject* address = gone.get();
    messenger->addLiveReceiver(gone.get());
    post(gone.get(), "before");
    messenger->removeLiveReceiver(gone.get()); // what its destructor does
    EXPECT_EQ(released, (Log{"before"}));
    gone.reset();

    messenger->post(const_cast<CmObject*>(address), message("late"));
    EXPECT_EQ(messenger->getDeadPostCount(), 1);
    EXPECT_EQ(released, (Log{"before", "late"}));
    EXPECT_EQ(messenger->getPostedCount(), 0);

    // A new receiver at the same address is live again.
    messenger->addLiveReceiver(address);
    messenger->post(&r, message("fine"));
    messenger->post(const_cast<CmObject*>(address), message("reused"));
    EXPECT_EQ(messenger->getPostedCount(), 2);
    messenger->cancelPosted(address, nullptr);
    messenger->dispatch();
    EXPECT_EQ(log, (Log{"R:fine"}));
    EXPECT_EQ(messenger->getDeadPostCount(), 1);
}

TEST_F(Messenger, GoingAwayReleasesEveryWaitingMessage)
{
    post(&r, "left1");
    post(&s, "left2");
    messenger->registerReceiver("Name", &r);
    messenger->createChannel();
    messenger->addToChannel(1, &r);
    messenger.reset();
    EXPECT_EQ(released, (Log{"left1", "left2"}));
    EXPECT_TRUE(log.empty());
}

TEST(ProcessMessenger, ClearedByTheApplicationsEnd)
{
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    EXPECT_EQ(FMessenger::getMessenger(), messenger);
    // A receiver destroyed after the end cancels what waits for it all the same: a later
    // program's dispatch in this process does not reach it.
    Log log, released;
    LoggingReceiver r{"R", log};
    messenger->post(&r, new TaggedMessage(1, "left", released));
    FMessenger::clearMessenger();
    EXPECT_EQ(FMessenger::getMessenger(), nullptr);
    FMessenger::cancelProcessPosted(&r);
    EXPECT_EQ(released, (Log{"left"}));
    FMessenger::restoreMessenger();
    EXPECT_EQ(FMessenger::getMessenger(), messenger);
    messenger->dispatch();
    EXPECT_TRUE(log.empty());
}

}} // namespace
} // namespace lumetra
