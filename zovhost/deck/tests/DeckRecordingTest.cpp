// Recording on the live deck: the deck's guard on channel numbers, and the deck's masks and
// pending flag are the recorder's.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/audio/RecordChannelSet.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDeckRecording.h"
#include "zovhost/deck/tests/ScriptedNotes.h"

namespace lumetra {
namespace {

using testing::ScriptedAlertsScope;

class DeckRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordChannelSet::resetInstance();
        folder_ = std::filesystem::temp_directory_path() /
                  ("lumetra-deck-recording-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        deck = new ZOVDeck();
        deck->setRecordFolder(folder_.string());
        recorder = std::make_unique<ZOVDeckRecording>(*deck);
        deck->setRecorder(recorder.get());
    }
    void TearDown() override
    {
        deck->setRecorder(nullptr);
        recorder.reset();
        deck->release();
        ZOVDeck::recordEnabledMask().clearAll();
        ZOVDeck::recordingMask().clearAll();
        RecordChannelSet::resetInstance();
        std::filesystem::remove_all(folder_);
    }

    ScriptedAlertsScope alerts;
    ZOVDeck* deck = nullptr;
    std::unique_ptr<ZOVDeckRecording> recorder;
    std::filesystem::path folder_;
};

TEST_F(DeckRecordingTest, ChannelsPastTheInputsAreRefused)
{
    EXPECT_FALSE(deck->setRecording(96, true));
    EXPECT_TRUE(alerts.texts().empty());
}

TEST_F(DeckRecordingTest, APunchOutWithNothingEnabledLeavesFilesPendingUntilTheIdlePass)
{
    deck->punchIn(1.0);
    deck->punchOut(2.0);
    EXPECT_TRUE(ZOVDeck::recordFilesPending().load());
    recorder->idle(*deck);
    EXPECT_FALSE(ZOVDeck::recordFilesPending().load());
}

} // namespace
} // namespace lumetra
