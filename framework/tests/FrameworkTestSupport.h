#pragma once
// Shared pieces of the framework tests: a receiver that logs every message it is offered
// and answers as told, a fixture that gives each test fresh hooks, messenger state, clock
// and maximum undo count, and a filter by category.

#include "foundation/object/FShared.h"
#include "framework/GAction.h"
#include "platform/ui/TickClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lumetra {

class FMessage;

// One line per message received, into a log that several receivers share.
struct MessageLog {
    std::vector<std::string> lines;
    void clear() { lines.clear(); }
};

class Receiver : public FShared {
public:
    Receiver(std::string name, MessageLog* log = nullptr) : name(std::move(name)), log(log) {}

    // Answers by message identifier; unlisted messages answer 0.
    std::map<uint32_t, int32_t> answers;
    // Called for "UniteActions", answering its result.
    std::function<int32_t(FMessage*)> onUnite;
    std::string name;
    MessageLog* log;
    int32_t received = 0;

    bool handleMessage(FMessage* message) override;
};

// Counts the hints a dependent hears.
struct HintListener : CmObject {
    std::vector<int32_t> hints;
    std::vector<CmObject*> senders;
    void update(CmObject* sender, int32_t hint) override
    {
        hints.push_back(hint);
        senders.push_back(sender);
    }
    int32_t count(int32_t hint) const;
};

// An action on a target, reversible, with the category and name given.
GAction* makeAction(const char* category, const char* name, CmObject* target, bool reversible = true);

class CategoryFilter : public GActionFilter {
public:
    explicit CategoryFilter(std::string category) : category_(std::move(category)) {}
    bool accept(GAction* action) override;

private:
    std::string category_;
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches the messenger's queue, as the run loop would.
    void dispatch();
    // Moves the interface clock by milliseconds (rounded down to ticks).
    void advanceMs(int64_t ms);
    // "UpdateEditMenus" posts waiting for the application.
    int32_t pendingMenuUpdates();

    ui::VirtualTickClock clock{1000};
    MessageLog log;
    Receiver* application = nullptr;
};

} // namespace lumetra
