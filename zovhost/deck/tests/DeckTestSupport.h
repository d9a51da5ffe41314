#pragma once
// A deck over a fake mixer: channels of the real channel class whose input port hands out
// scripted segments, an engine world on the virtual device, and a capture of the play
// requests the engine is handed.

#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "devices/core/PPort.h"
#include "engine/channels/ChannelEventList.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::testing {

// The channel's input port as the feeder reads it: hands out its queued segments in order
// while they start before the asked time, and records every seek.
class ScriptedFeedInput : public PInput, public ZOVFeedInput {
public:
    ScriptedFeedInput() : PInput(nullptr, "feed") {}
    ~ScriptedFeedInput() override;
    void add(PAudioSegment* segment) { queue.push_back(segment); }
    PAudioSegment* nextSegment(double toSeconds) override;
    void seek(int32_t samples, double) override { seeks.push_back(samples); }

    std::deque<PAudioSegment*> queue; // owned references
    std::vector<int32_t> seeks;
};

class FeedChannel : public ZOVChannel {
public:
    FeedChannel(const char* name, int32_t kind, bool stereo);
    ~FeedChannel() override { feed_->release(); }
    PPort* getChannelInput() const override { return feed_; }
    ScriptedFeedInput& feed() { return *feed_; }

private:
    ScriptedFeedInput* feed_; // released with the channel
};

// The mixer's channels in mixer order.
class FakeMixer : public ZOVDeckMixer {
public:
    ~FakeMixer();
    FeedChannel* add(const char* name, int32_t kind, bool stereo);
    // A channel with its own plain input port.
    ZOVChannel* addPlain(const char* name);
    int32_t getChannelCount() const override { return int32_t(channels.size()); }
    ZOVChannel* getChannel(int32_t index) const override
    {
        return index >= 0 && index < getChannelCount() ? channels[size_t(index)] : nullptr;
    }
    ZOVChannel* createChannel(uint32_t id, bool group, bool stereo) override;
    void deleteChannel(ZOVChannel* channel) override;
    void resync() override { ++resyncs; }
    void openWindow(int32_t kind) override { opened.push_back(kind); }

    std::vector<ZOVChannel*> channels; // owned
    std::vector<int32_t> opened;
    int32_t resyncs = 0;
};

// A segment over a memory stream of `frames` 16-bit mono frames whose values are
// first, first + 1, ...; times in seconds.
PAudioSegment* memorySegment(double start, double length, double offset, int32_t frames = 0, int16_t first = 1);
// A segment over another kind of stream.
PAudioSegment* foreignSegment(double start, double length);

// Records what the engine is handed instead of queueing it.
class RequestCapture {
public:
    RequestCapture();
    ~RequestCapture();
    std::vector<PlayRequest> requests;
};

// The deck over a fake mixer, with scripted alerts; no engine.
class DeckTest : public ::testing::Test {
protected:
    // The start-up hooks register the file types record files are made of.
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    ZOVDeck* deck = nullptr;
    FakeMixer mixer;
    dialogs::ScriptedAlerts alerts;
    std::unique_ptr<TempFolder> folder;
};

// The same with the engine open on the virtual device; housekeeping runs in `cycle`.
class DeckEngineTest : public DeckTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void cycle(int32_t blocks);
};

} // namespace lumetra::testing
