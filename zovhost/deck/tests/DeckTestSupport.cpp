/*
 * Gives deck tests a controlled world: a mixer of scripted channels, segments with predictable
 * samples, a recorder of play requests, and fixtures that start and dismantle the shared
 * singletons. A test queues segments on a channel's feed, the deck reaches that channel through
 * the fake mixer, and requests passed to the redirector land in the capture's list. The fixtures
 * rely on order: process-wide state is reset before the deck starts, and the deck goes first at
 * the end. With the engine fixture, time advances only as a test calls for blocks.
 */
#include "zovhost/deck/tests/DeckTestSupport.h"

#include "audio/files/streams/AudioStream.h"
#include "devices/audio/RecordChannelSet.h"
#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/bsio/BsioHost.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/Recorder.h"
#include "engine/EngineLifecycle.h"
#include "engine/EngineStatus.h"
#include "engine/threads/EngineThreads.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "transport/TGTransport.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/gains/ChannelGainTable.h"

#include <algorithm>
#include <cstdlib>

namespace lumetra::testing {

ScriptedFeedInput::~ScriptedFeedInput()
{
    for (PAudioSegment* segment : queue)
        segment->release();
}

PAudioSegment* ScriptedFeedInput::nextSegment(double toSeconds)
{
    // Only the front is examined, and the limit is exclusive: a segment starting at exactly
    // toSeconds stays queued, and holds back those behind it even if they start earlier.
    if (queue.empty() || queue.front()->getStart() >= toSeconds)
        return nullptr;
    // The queue's reference passes to the caller; the destructor releases only what was never
    // handed out.
    PAudioSegment* segment = queue.front();
    queue.pop_front();
    return segment;
}

FeedChannel::FeedChannel(const char* name, int32_t kind, bool stereo)
    : ZOVChannel(name, nullptr, 0, stereo), feed_(new ScriptedFeedInput())
{
    setKind(kind);
    stereo_.setValue(stereo ? 1 : 0);
}

FakeMixer::~FakeMixer()
{
    for (ZOVChannel* channel : channels)
        channel->release();
}

FeedChannel* FakeMixer::add(const char* name, int32_t kind, bool stereo)
{
    auto* channel = new FeedChannel(name, kind, stereo);
    // The list keeps the creation reference, so the returned pointer is borrowed and must not be
    // released by the test.
    channels.push_back(channel);
    return channel;
}

ZOVChannel* FakeMixer::addPlain(const char* name)
{
    auto* channel = new ZOVChannel(name, nullptr, 0, false);
    channels.push_back(channel);
    return channel;
}

ZOVChannel* FakeMixer::createChannel(uint32_t id, bool group, bool stereo)
{
    FeedChannel* channel = add(group ? "Group" : "Audio", group ? ZOVChannel::kSubmixer : ZOVChannel::kDisk, stereo);
    channel->setChannelId(id);
    return channel;
}

void FakeMixer::deleteChannel(ZOVChannel* channel)
{
    auto at = std::find(channels.begin(), channels.end(), channel);
    if (at == channels.end())
        return;
    // Unlisted before the release, which may destroy the channel, so the list never holds a dead
    // pointer.
    channels.erase(at);
    channel->release();
}

PAudioSegment* memorySegment(double start, double length, double offset, int32_t frames, int16_t first)
{
    // Without a frame count the stream covers offset plus length and one spare frame: offset 0.5
    // and length 1.0 give 66150 + 1 = 66151 frames.
    if (frames <= 0)
        frames = std::max(1, int32_t((offset + length) * 44100.0) + 1);
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(44100.0);
    if (frames > 0) {
        std::vector<uint8_t> bytes(size_t(frames) * 2);
        for (int32_t i = 0; i < frames; ++i) {
            // Values wrap at 16 bits: with first = 1, frame 32767 holds -32768. The high byte is
            // stored first, so 258 becomes the bytes 1, 2.
            const auto v = uint16_t(int16_t(first + i));
            bytes[size_t(i) * 2] = uint8_t(v >> 8);
            bytes[size_t(i) * 2 + 1] = uint8_t(v);
        }
        stream->writeFrames(frames, bytes.data());
    }
    auto* segment = new PAudioSegment(stream);
    stream->release();
    segment->setStart(start);
    segment->setLength(length);
    segment->setOffset(offset);
    return segment;
}

namespace {

// A stream that is neither an audio file nor a memory stream.
class OtherStream : public AudioMemoryStream {
public:
    // Passes over AudioMemoryStream's own answer and goes straight to CmObject, so the stream does
    // not claim the memory type it derives from.
    bool isA(const char* name) const override { return std::string(name) == "AudioStream" || CmObject::isA(name); }
};

void capture(const PlayRequest& request, void* context)
{
    static_cast<RequestCapture*>(context)->requests.push_back(request);
}

} // namespace

PAudioSegment* foreignSegment(double start, double length)
{
    auto* stream = new OtherStream();
    auto* segment = new PAudioSegment(stream);
    stream->release();
    segment->setStart(start);
    segment->setLength(length);
    return segment;
}

// The redirector holds this object's address, so a capture must stay in place while it lives; its
// end clears the redirector instead of restoring an earlier one.
RequestCapture::RequestCapture() { setPlayRequestRedirector(&capture, this); }

RequestCapture::~RequestCapture() { setPlayRequestRedirector(nullptr, nullptr); }

void DeckTest::SetUpTestSuite() { FInitializer::runAll(); }

void DeckTest::SetUp()
{
    // Comes first because the data path and the record folder both lie inside it.
    folder = std::make_unique<TempFolder>();
    ::setenv("XDG_DATA_HOME", (*folder / "data").c_str(), 1);
    dialogs::setAlertBackend(&alerts);
    FDefaultPool::resetForTesting();
    TGTransport::resetForTesting();
    ChannelGainTable::resetForTesting();
    AChannelActivation::resetInstance();
    RecordChannelSet::resetInstance();
    AHostBusses::createInstance();
    ZOVDeck::resetForTesting();
    ZOVDeck::deckStartup();
    deck = ZOVDeck::get();
    deck->setMixer(&mixer);
    deck->setRecordFolder(*folder / "records");
}

void DeckTest::TearDown()
{
    // Undoes SetUp in reverse; the deck goes while the mixer and the singletons it was started
    // over still exist.
    ZOVDeck::resetForTesting();
    deck = nullptr;
    AHostBusses::destroyInstance();
    RecordChannelSet::resetInstance();
    AChannelActivation::resetInstance();
    ChannelGainTable::resetForTesting();
    TGTransport::resetForTesting();
    FDefaultPool::resetForTesting();
    dialogs::setAlertBackend(nullptr);
    ::unsetenv("XDG_DATA_HOME");
    folder.reset();
}

void DeckEngineTest::SetUp()
{
    freshVirtualDeviceWorld();
    engineCallsReset();
    bsioHostReset();
    // With threads off, cycle does the servicing on the test's own thread, which keeps results
    // repeatable.
    engineThreads().setThreadsEnabled(false);
    engineErrorFlags().clear();
    DeckTest::SetUp();
}

void DeckEngineTest::TearDown()
{
    DeckTest::TearDown();
    engineSetChannelFeeder(nullptr);
    engineCallsReset();
    engineThreads().reset();
    bsioHostReset();
    releaseVirtualDeviceWorld();
}

void DeckEngineTest::cycle(int32_t blocks)
{
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    for (int32_t i = 0; i < blocks; ++i) {
        va.runCycles(1, {va.devices().front()});
        if (Recorder* recorder = audioRecorder())
            recorder->serviceDisk();
        channelPool()->clusters().service();
        // Runs at blocks 0, 16, 32 and so on, counted afresh in each call: cycle(40) does it three
        // times, and cycle(1) once.
        if (i % 16 == 0)
            channelPool()->housekeeping();
    }
}

} // namespace lumetra::testing
