// Recording and the engine status on the live deck: record enable through the deck's record
// channels and the record channel state, punch in and out over the virtual device with
// record files pending and a deferred punch-in, and the engine's error word read by the
// deck's idle pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/audio/RecordChannelSet.h"
#include "engine/EngineStatus.h"
#include "foundation/messaging/FMessage.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDeckRecording.h"
#include "zovhost/deck/tests/DeckTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Keeps the order in which the alerts were raised, so a test can compare the whole list at once
// and an unexpected extra alert fails it too.
std::vector<std::string> texts(const dialogs::ScriptedAlerts& alerts)
{
    std::vector<std::string> out;
    for (const auto& record : alerts.records())
        out.push_back(record.request.message);
    return out;
}

// Delivers the idle message directly on the calling thread, so a test decides exactly when the
// deck's deferred work runs and can check the state just before and after it.
void idlePass(ZOVDeck& deck)
{
    FMessage idle(static_cast<uint32_t>(ZOVDeck::kIdleMessage));
    deck.handleMessage(&idle);
}

using DeckRecording = DeckTest;
using DeckRecordingEngine = DeckEngineTest;

TEST_F(DeckRecording, TheStartUpHookInstallsTheRecorderAndTheStatus)
{
    ASSERT_NE(ZOVDeckRecording::get(), nullptr);
    ASSERT_NE(ZOVDeckEngineStatus::get(), nullptr);
    // Existing is not enough: the deck must hold the very same instances that the static getters
    // return.
    EXPECT_EQ(deck->getRecorder(), ZOVDeckRecording::get());
    EXPECT_EQ(deck->getStatus(), ZOVDeckEngineStatus::get());
}

TEST_F(DeckRecording, RecordEnableWithoutAnActiveInputShowsTheInputAlert)
{
    // The name is set first because the record file's name is built from it: "Vocals" gives a path
    // containing "Vocals_00", even though enabling fails below.
    deck->setChannelName(0, "Vocals");
    EXPECT_FALSE(deck->setRecording(0, true));
    EXPECT_EQ(texts(alerts), (std::vector<std::string>{"Record could not be enabled, because there is no input. "
                                                       "Open the Input window and enable the desired input."}));
    // A refused enable must leave no trace: the channel's bit stays clear and the deck does not
    // record.
    EXPECT_FALSE(ZOVDeck::recordEnabledMask().test(0));
    EXPECT_FALSE(deck->isRecording());
    EXPECT_NE(deck->getRecordFilePath(0).find("Vocals_00"), std::string::npos);
    EXPECT_FALSE(deck->setRecording(96, true));
}

TEST_F(DeckRecordingEngine, PunchInAndOutWithPendingFilesAndADeferredPunchIn)
{
    mixer.add("Take", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts());
    deck->rebuildChannels(false);
    ASSERT_NE(deck->getChannelForIndex(0), nullptr);
    AHostBusses* busses = AHostBusses::get();
    ASSERT_NE(busses, nullptr);
    ASSERT_GT(busses->getInputCount(), 0) << "the virtual device has no inputs";
    // Input pair 0 is activated and channel 0 routed to input 0 before recording is enabled; with
    // no active input the deck refuses, as the test above shows.
    busses->activateInputPair(0);
    busses->setChannelInput(0, 0);
    deck->setChannelName(0, "Take");
    ASSERT_TRUE(deck->setRecording(0, true)) << (alerts.records().empty() ? "" : texts(alerts).front());
    // Kept as a copy to show later that the second take gets another file.
    const std::string first = deck->getRecordFilePath(0);

    deck->punchIn(1.0);
    EXPECT_TRUE(deck->isRecording());
    EXPECT_DOUBLE_EQ(deck->getTakeStart(0), 1.0);
    deck->punchOut(2.0);
    EXPECT_FALSE(deck->isRecording());
    EXPECT_TRUE(ZOVDeck::recordFilesPending().load());

    // Files pending: the next punch-in waits for the idle pass.
    deck->punchIn(3.0);
    EXPECT_FALSE(deck->isRecording());
    // One pass does both steps: it clears the pending flag, then carries out the waiting punch-in.
    // The take still starts at the requested 3.0, not at the time of the pass.
    idlePass(*deck);
    EXPECT_FALSE(ZOVDeck::recordFilesPending().load());
    EXPECT_TRUE(deck->isRecording());
    EXPECT_NE(deck->getRecordFilePath(0), first);
    EXPECT_DOUBLE_EQ(deck->getTakeStart(0), 3.0);
    deck->punchOut(4.0);
    EXPECT_TRUE(texts(alerts).empty());
}

TEST_F(DeckRecordingEngine, TheIdlePassReportsTheEngineErrorWord)
{
    ASSERT_TRUE(deck->activatePorts());
    // Drops whatever activating the ports may have reported, so that only the two flags raised
    // next count.
    alerts.clear();
    // Two flags in one word must give two separate alerts, out of memory first.
    engineErrorFlags().raise(kEngineErrorOutOfMemory | kEngineErrorRecordingLimit);
    idlePass(*deck);
    EXPECT_EQ(texts(alerts), (std::vector<std::string>{"Audio Engine Error: Not enough memory",
                                                       "The recorded file has become too long."}));
    // The first pass consumed the flags, so a second one stays silent; otherwise the same alerts
    // would return with every idle pass.
    alerts.clear();
    idlePass(*deck);
    EXPECT_TRUE(texts(alerts).empty());
}

}} // namespace
} // namespace lumetra::testing
