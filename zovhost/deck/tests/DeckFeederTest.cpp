// The channel feeder over the engine on the virtual device: each window of a channel
// becomes play requests built from the segments its input port hands out, with silence
// wherever no segment plays. The engine's requests are captured where they arrive.
#include "zovhost/deck/tests/DeckTestSupport.h"

#include "audio/files/streams/AudioFile.h"
#include "devices/core/PSegmentQuery.h"
#include "model/playback/PEvent.h"
#include "engine/EngineCalls.h"
#include "engine/channels/ChannelPool.h"
#include "transport/TGTransport.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;
constexpr int32_t kFrom = 44100;
constexpr int32_t kTo = 88200;

double at(int32_t samples) { return samples / kRate; }

struct Expected {
    int32_t kind, start, offset, length;
};

class DeckFeeder : public DeckEngineTest {
protected:
    void SetUp() override
    {
        DeckEngineTest::SetUp();
        channel = mixer.add("Track", ZOVChannel::kDisk, false);
        ASSERT_TRUE(deck->activatePorts());
        ASSERT_EQ(channel->getNumber(), 0);
    }
    // The requests of one window.
    std::vector<PlayRequest> feed(int32_t from, int32_t to, int32_t number = 0)
    {
        RequestCapture capture;
        EXPECT_EQ(deck->feedChannel(from, to, number), 1);
        return capture.requests;
    }
    static std::string describe(const std::vector<PlayRequest>& requests)
    {
        std::string text;
        for (const PlayRequest& r : requests)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            text += "(" + std::to_string(r.kind) + " " + std::to_string(r.start) + " " + std::to_string(r.offset) +
                    " " + std::to_string(r.length) + ")";
#pragma GCC diagnostic pop
        return text;
    }
    FeedChannel* channel = nullptr;
};

TEST_F(DeckFeeder, WindowsBecomeRequestsAndSilence)
{
    const struct {
        const char* what;
        std::vector<PAudioSegment*> segments;
        int32_t stop;
        std::vector<Expected> expected;
    } cases[] = {
        {"a segment 1000 samples before the window",
         {memorySegment(at(kFrom - 1000), at(22050), 0)},
         -1,
         {{2, kFrom, 1000, 21050}, {0, kFrom + 21050, 0, kTo - kFrom - 21050}}},
        {"a gap between two segments",
         {memorySegment(at(kFrom), at(11025), 0), memorySegment(at(66150), at(22050), 0)},
         -1,
         {{2, kFrom, 0, 11025}, {0, 55125, 0, 11025}, {2, 66150, 0, 22050}}},
        {"the segment's own offset",
         {memorySegment(at(kFrom), at(kTo - kFrom), 0.5)},
         -1,
         {{2, kFrom, 22050, kTo - kFrom}}},
        {"a stop position inside the segment",
         {memorySegment(at(kFrom), at(kTo - kFrom), 0)},
         60000,
         {{2, kFrom, 0, 60000 - kFrom}, {0, 60000, 0, kTo - 60000}}},
        {"a stop position at the window's start",
         {memorySegment(at(kFrom), at(kTo - kFrom), 0)},
         kFrom,
         {{0, kFrom, 0, kTo - kFrom}}},
        {"a stop position one sample in",
         {memorySegment(at(kFrom), at(kTo - kFrom), 0)},
         kFrom + 1,
         {{2, kFrom, 0, 1}, {0, kFrom + 1, 0, kTo - kFrom - 1}}},
        {"a stop position before the window",
         {memorySegment(at(kFrom), at(kTo - kFrom), 0)},
         30000,
         {{0, kFrom, 0, kTo - kFrom}}},
        {"a segment of length 0", {memorySegment(at(kFrom), 0, 0)}, -1, {{0, kFrom, 0, kTo - kFrom}}},
        {"a start equal to its end after rounding",
         {memorySegment(at(kFrom), 0.1 / kRate, 0)},
         -1,
         {{0, kFrom, 0, kTo - kFrom}}},
        {"a foreign source", {foreignSegment(at(kFrom), at(1000))}, -1, {{0, kFrom, 0, kTo - kFrom}}},
        {"a segment that ended before the window",
         {memorySegment(at(1000), at(1000), 0)},
         -1,
         {{0, kFrom, 0, kTo - kFrom}}},
        {"a segment that overlaps the one before",
         {memorySegment(at(kFrom), at(22050), 0), memorySegment(at(55125), at(22050), 0)},
         -1,
         {{2, kFrom, 0, 22050}, {2, 66150, 11025, 11025}, {0, 77175, 0, kTo - 77175}}},
        {"no segment at all", {}, -1, {{0, kFrom, 0, kTo - kFrom}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        channel->feed().setFedPosition(kFrom);
        for (PAudioSegment* segment : c.segments)
            channel->feed().add(segment);
        deck->setStopPosition(c.stop);
        const std::vector<PlayRequest> requests = feed(kFrom, kTo);
        std::string expected;
        for (const Expected& e : c.expected)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            expected += "(" + std::to_string(e.kind) + " " + std::to_string(e.start) + " " +
                        std::to_string(e.offset) + " " + std::to_string(e.length) + ")";
#pragma GCC diagnostic pop
        EXPECT_EQ(describe(requests), expected);
        for (const PlayRequest& r : requests) {
            EXPECT_EQ(r.channel, 0);
            EXPECT_EQ(r.sampleRate, kRate);
            if (r.kind == 0) {
                EXPECT_EQ(r.path, nullptr);
                EXPECT_EQ(r.memory, nullptr);
            }
        }
        EXPECT_EQ(channel->feed().getFedPosition(), kTo) << "fed up to the window's end";
        EXPECT_TRUE(channel->feed().seeks.empty());
        for (PAudioSegment* left : channel->feed().queue)
            left->release();
        channel->feed().queue.clear();
    }
    // Each of the eight queued memory requests handed its block to the deck when its
    // stream went; the engine never saw them, so only a forced pass frees them.
    EXPECT_EQ(deck->countKeptBuffers(), 8);
    deck->freeReleasedBuffers(false);
    EXPECT_EQ(deck->countKeptBuffers(), 8);
    deck->freeReleasedBuffers(true);
    EXPECT_EQ(deck->countKeptBuffers(), 0);
}

TEST_F(DeckFeeder, AMemoryRequestCarriesTheStreamsFormatAndStatusWord)
{
    PAudioSegment* segment = memorySegment(at(kFrom), at(100), 0, 100);
    segment->setGain(0.5f);
    auto* stream = static_cast<AudioMemoryStream*>(segment->getSourceStream());
    stream->retain();
    channel->feed().add(segment);
    channel->feed().setFedPosition(kFrom);
    const std::vector<PlayRequest> requests = feed(kFrom, kFrom + 100);
    ASSERT_EQ(requests.size(), 1u);
    const PlayRequest& r = requests[0];
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.bits, 16);
    EXPECT_EQ(r.sourceChannels, 1);
    EXPECT_EQ(r.sampleType, 1);
    EXPECT_EQ(r.littleEndian, 0) << "memory streams are big-endian";
    EXPECT_EQ(r.dataOffset, 4) << "past the status word";
    EXPECT_EQ(r.gainLeft, 0.5f);
    EXPECT_EQ(r.gainRight, 0.5f);
    ASSERT_NE(r.memory, nullptr);
    EXPECT_EQ(r.memoryState, reinterpret_cast<uint32_t*>(r.memory));
    EXPECT_EQ(r.releaseMemory, 1);
    EXPECT_EQ(r.memory[4], 0x00);
    EXPECT_EQ(r.memory[5], 0x01) << "the first frame";

    // The stream goes while the engine may still read: its block is kept until the
    // engine marks it, then freed at the next idle pass.
    uint8_t* block = r.memory;
    stream->release();
    EXPECT_EQ(deck->countKeptBuffers(), 1);
    deck->freeReleasedBuffers(false);
    EXPECT_EQ(deck->countKeptBuffers(), 1) << "not yet let go";
    *reinterpret_cast<uint32_t*>(block) |= 1u;
    deck->freeReleasedBuffers(false);
    EXPECT_EQ(deck->countKeptBuffers(), 0);
}

TEST_F(DeckFeeder, KindsFollowChannelsBitsAndSampleType)
{
    const struct {
        int32_t channels, bits, type, kind;
    } cases[] = {
        {1, 8, kSampleSigned, 1}, {1, 8, kSampleUnsigned, 5}, {1, 16, kSampleSigned, 2}, {1, 24, kSampleSigned, 2},
        {1, 32, kSampleFloat, 7}, {2, 8, kSampleSigned, 3},   {2, 8, kSampleUnsigned, 6}, {2, 16, kSampleSigned, 4},
        {2, 32, kSampleFloat, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + "x" + std::to_string(c.bits) + " type " + std::to_string(c.type));
        PAudioSegment* segment = memorySegment(at(kFrom), at(10), 0);
        auto* stream = static_cast<AudioMemoryStream*>(segment->getSourceStream());
        stream->setNumChannels(c.channels);
        stream->setBitsPerSample(c.bits);
        stream->setSampleType(c.type);
        stream->setLength(10);
        channel->feed().add(segment);
        channel->feed().setFedPosition(kFrom);
        const std::vector<PlayRequest> requests = feed(kFrom, kFrom + 10);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, c.kind);
        EXPECT_EQ(requests[0].sourceChannels, c.channels);
        EXPECT_EQ(requests[0].sampleType, c.type);
    }
}

TEST_F(DeckFeeder, AWindowBeforeTheFedPositionMovesThePortBackFirst)
{
    channel->feed().setFedPosition(80000);
    channel->feed().add(memorySegment(at(kFrom), at(kTo - kFrom), 0));
    const std::vector<PlayRequest> requests = feed(kFrom, kTo);
    ASSERT_EQ(channel->feed().seeks.size(), 1u);
    EXPECT_EQ(channel->feed().seeks[0], kFrom);
    EXPECT_EQ(describe(requests), "(2 44100 0 44100)");
    // A window at the fed position moves nothing.
    channel->feed().seeks.clear();
    feed(kTo, kTo + 100);
    EXPECT_TRUE(channel->feed().seeks.empty());
}

// Asked inside the engine's housekeeping step, a window that must move the source back
// finds the transport's tick lock held by another thread (a transport command under it waits
// for that very step): it answers busy and moves and queues nothing, and the channel keeps
// wanting its material; the next step, the lock free, moves the source and fills the window.
TEST_F(DeckFeeder, InsideAStepAWindowThatMustMoveTheSourceTakesNoLockItWouldWaitFor)
{
    ASSERT_EQ(engineLocate(0), 1);
    channelPool()->clusters().service();
    engineStart();
    PlaybackChannel* c = channelPool()->channel(0);
    ASSERT_NE(c, nullptr);
    // The list asks from the frame it reached; the source was fed past it.
    const int32_t from = c->events.endPosition;
    c->events.reset();
    c->events.endPosition = from;
    channel->feed().setFedPosition(from + 80000);
    channel->feed().seeks.clear();
    const int32_t wanted = c->nextSegmentPos;
    {
        std::atomic<bool> held{false}, done{false};
        std::thread holder([&] {
            const std::lock_guard<TGTransport> tick(TGTransport::instance());
            held = true;
            // Let go at the latest after a while: a step that waited for the lock then seeks.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        });
        while (!held.load())
            std::this_thread::yield();
        channelPool()->housekeeping();
        done = true;
        holder.join();
    }
    EXPECT_TRUE(channel->feed().seeks.empty());
    EXPECT_EQ(c->events.busy, 1) << "the step asked the feeder";
    EXPECT_EQ(c->nextSegmentPos, wanted) << "a busy feeder must not end the channel";
    channelPool()->clusters().service();
    channelPool()->housekeeping();
    ASSERT_EQ(channel->feed().seeks.size(), 1u);
    EXPECT_EQ(channel->feed().seeks[0], from);
    EXPECT_GT(c->nextSegmentPos, wanted);
    EXPECT_EQ(c->events.busy, 0);
    engineStop();
}

TEST_F(DeckFeeder, ChannelsWithoutASourceGetSilence)
{
    // 1: no channel in the table; 2-3: the preview pair while no preview runs.
    ASSERT_EQ(deck->getReservedPair(), 2);
    for (int32_t number : {1, 2, 3}) {
        SCOPED_TRACE(number);
        const std::vector<PlayRequest> requests = feed(kFrom, kTo, number);
        EXPECT_EQ(describe(requests), "(0 44100 0 44100)");
    }
    // While a preview runs, the other channels are not read.
    channel->feed().add(memorySegment(at(kFrom), at(100), 0));
    deck->setPreviewState(ZOVDeck::kPreviewRunning);
    EXPECT_EQ(describe(feed(kFrom, kTo)), "(0 44100 0 44100)");
    deck->setPreviewState(ZOVDeck::kPreviewNone);
    EXPECT_EQ(channel->feed().queue.size(), 1u);
}

TEST_F(DeckFeeder, AFileWithoutANativePathPlaysAsSilenceForItsSpan)
{
    auto* file = new AudioFile();
    auto* segment = new PAudioSegment(file);
    file->release();
    segment->setStart(at(kFrom));
    segment->setLength(at(11025));
    channel->feed().add(segment);
    channel->feed().setFedPosition(kFrom);
    EXPECT_EQ(describe(feed(kFrom, kTo)), "(0 44100 0 11025)(0 55125 0 33075)");
}

// A track's output as the channel's input reaches it: segments on a segment query.
class TrackOutput : public POutput {
public:
    TrackOutput() : POutput(nullptr, "Audio Out") {}
    intptr_t queryWith(intptr_t argument) override
    {
        PSegmentQuery* query = PSegmentQuery::from(argument);
        if (!query)
            return 0;
        if (query->kind == PSegmentQuery::kSeek) {
            seeks.push_back(query->seconds);
        } else if (!queue.empty()) {
            query->segment = queue.front();
            queue.pop_front();
        }
        return 1;
    }
    std::deque<PEvent*> queue;
    std::vector<double> seeks;
};

TEST_F(DeckFeeder, APlainInputPortAsksTheTrackOutputConnectedToIt)
{
    ZOVChannel* plain = mixer.addPlain("Plain");
    deck->rebuildChannels(true);
    ASSERT_EQ(plain->getNumber(), 1);
    auto* output = new TrackOutput();
    ASSERT_TRUE(output->connect(plain->getChannelInput()));
    // Events that are not segments are passed over.
    output->queue.push_back(new PEvent());
    output->queue.push_back(memorySegment(at(kFrom), at(1000), 0));
    EXPECT_EQ(describe(feed(kFrom, kTo, 1)), "(2 44100 0 1000)(0 45100 0 43100)");
    EXPECT_TRUE(output->queue.empty());
    // A window before what was fed moves the track to the window's time.
    EXPECT_EQ(describe(feed(0, 100, 1)), "(0 0 0 100)");
    ASSERT_EQ(output->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(output->seeks[0], 0.0);
    output->disconnect(plain->getChannelInput());
    output->release();
    // Unconnected, the channel plays silence.
    EXPECT_EQ(describe(feed(kFrom, kTo, 1)), "(0 44100 0 44100)");
}

}} // namespace
} // namespace lumetra::testing
