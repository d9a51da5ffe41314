/*
 * Gives tests a scripted message receiver, an action factory and a per-test environment. SetUp
 * installs the fixture's clock and a logging receiver as the application; messages dispatched to
 * that receiver are counted, logged and answered from what the test configured. TearDown detaches
 * both before the fixture is destroyed.
 */
#include "framework/tests/FrameworkTestSupport.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"

#include <algorithm>

namespace lumetra {

bool Receiver::handleMessage(FMessage* message)
{
    // Counted before any answer is chosen, so unhandled messages count too; pendingMenuUpdates
    // relies on this.
    ++received;
    auto* action = static_cast<GAction*>(message->getObject("Action"));
    if (log) {
        std::string line = name + " " + std::to_string(message->getID());
        if (action)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            line += " " + std::string(action->getName().text());
#pragma GCC diagnostic pop
        log->lines.push_back(line);
    }
    // With onUnite set the message counts as handled even when the result is 0, whereas a 0 in the
    // answers table leaves it unhandled.
    if (message->is("UniteActions"))
        return onUnite ? (setMessageAnswer(message, onUnite(message)), true) : false;
    auto it = answers.find(message->getID());
    if (it == answers.end())
        return false;
    setMessageAnswer(message, it->second);
    return it->second != 0;
}

int32_t HintListener::count(int32_t hint) const { return int32_t(std::count(hints.begin(), hints.end(), hint)); }

// The caller owns the returned reference and must release it.
GAction* makeAction(const char* category, const char* name, CmObject* target, bool reversible)
{
    auto* action = new GAction(category, name);
    action->setTarget(target);
    action->setReversible(reversible);
    return action;
}

bool CategoryFilter::accept(GAction* action) { return category_ == action->getCategory().text(); }

void FrameworkTest::SetUp()
{
    ui::setTickClock(&clock);
    GApplicationHooks::reset();
    GActionProcessorBase::setMaxUndo(-1);
    GActionProcessorBase::setMacroAction(nullptr);
    GActionProcessorBase::setRecordedProcessor(nullptr);
    application = new Receiver("app", &log);
    GApplicationHooks::get().setApplication(application);
}

void FrameworkTest::TearDown()
{
    FDependencies::getTable().flushDeferred(nullptr);
    FMessenger::getMessenger()->setBlocked(false);
    // Must come before the release below, while the pointer is still valid.
    FMessenger::getMessenger()->cancelPosted(application, nullptr);
    GApplicationHooks::reset();
    GActionProcessorBase::setMaxUndo(-1);
    application->release();
    // The clock is a fixture member, so the global pointer must not outlive it.
    ui::setTickClock(nullptr);
}

void FrameworkTest::dispatch() { FMessenger::getMessenger()->dispatch(); }

void FrameworkTest::advanceMs(int64_t ms) { clock.advance(ui::millisecondsToTicks(ms)); }

// Empties the whole queue, so a second call in a row counts only newer posts: 4 received before
// and 5 after gives 1, then 0.
int32_t FrameworkTest::pendingMenuUpdates()
{
    const int32_t before = application->received;
    dispatch();
    return application->received - before;
}

} // namespace lumetra
