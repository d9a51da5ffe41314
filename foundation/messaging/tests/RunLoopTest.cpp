// One step of the headless run loop: the event, then the posted messages, then the
// deferred changes.

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/messaging/tests/MessagingFixtures.h"
#include "foundation/object/FApplicationHost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::LoggingReceiver;
using testing::TaggedMessage;
using Log = std::vector<std::string>;

class Model : public CmObject {
public:
    explicit Model(Log& log) : log_(log) {}
    void didChange() override { log_.push_back("didChange"); }

private:
    Log& log_;
};

class View : public CmObject {
public:
    explicit View(Log& log) : log_(log) {}
    void update(CmObject*, int32_t hint) override
    {
        log_.push_back("update " + std::to_string(hint));
        if (onUpdate)
            onUpdate();
    }
    std::function<void()> onUpdate;

private:
    Log& log_;
};

// Logs the event of each step.
class Host : public FHeadlessHost {
public:
    explicit Host(Log& log) : log_(log) {}
    void dispatchEvent() override
    {
        FHeadlessHost::dispatchEvent();
        log_.push_back("event");
    }
    void serveIdleTasks() override { log_.push_back("idle"); }

private:
    Log& log_;
};

TEST(RunLoopStep, MessagesFirstThenDeferredChanges)
{
    FMessenger& messenger = *FMessenger::getMessenger();
    Log log, released;
    Host host(log);
    Model model(log), other(log);
    View view(log);
    LoggingReceiver receiver("R", log);
    model.addDependent(&view);
    other.addDependent(&view);

    // The change is deferred before the message is posted; still the message comes first.
    model.deferChanged(3);
    messenger.post(&receiver, new TaggedMessage(1, "m", released));
    // A handler's deferred change is announced in the same step.
    receiver.onMessage = [&](FMessage*) { other.deferChanged(4); };
    // A message posted while the changes are announced waits for the next step.
    bool posted = false;
    view.onUpdate = [&] {
        if (!std::exchange(posted, true))
            messenger.post(&receiver, new TaggedMessage(1, "from update", released));
    };

    host.runOnce();
    const Log first{"event", "R:m", "update 3", "didChange", "update 4", "didChange", "idle"};
    EXPECT_EQ(log, first);
    receiver.onMessage = nullptr;
    log.clear();
    host.runOnce();
    EXPECT_EQ(log, (Log{"event", "R:from update", "idle"}));
    EXPECT_EQ(released, (Log{"m", "from update"}));
    EXPECT_EQ(host.getSteps(), 2);
    model.removeDependent(&view);
    other.removeDependent(&view);
    EXPECT_EQ(FDependencies::getTable().getDeferredCount(), 0);
}

}} // namespace
} // namespace lumetra
