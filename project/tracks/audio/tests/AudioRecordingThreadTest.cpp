// The recorder's thread feeds an armed track without pause while the main thread runs take
// after take: starts publish the take's writer, idle passes move values, ends and disarming
// retire the records the feeder reads. The feeder neither allocates, frees nor locks, and
// every take's image holds values.
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include "audio/files/streams/PAudioSegment.h"
#include "audio/images/AudioImage.h"
#include "audio/images/AudioImageWriter.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/RealTimeGuard.h"
#include "framework/GActionProcessor.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kChannels = 2;
constexpr int32_t kBlock = 256;
constexpr int32_t kTakes = 24;
constexpr int64_t kCredit = 200; // 51,200 frames, well inside the pending buffer

AudioMemoryStream* stereoFile()
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(kChannels);
    stream->setBitsPerSample(16);
    stream->setSampleRate(44100.0);
    std::vector<uint8_t> bytes(size_t(44100) * kChannels * 2, 0x11);
    stream->writeFrames(44100, bytes.data());
    return stream;
}

class AudioRecordingThreadTest : public test::AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        TGTransport::resetForTesting();
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
    }
    void TearDown() override
    {
        TGTransport::resetForTesting();
        AudioFixture::TearDown();
    }
};

TEST_F(AudioRecordingThreadTest, TheFeederReadsPublishedRecordsWhileTakesComeAndGo)
{
    ASSERT_TRUE(realTimeGuardCounts());
    auto* trackEvent = new MAudioTrackEvent(root, PortReference(), "Stereo");
    ASSERT_TRUE(root->getTrackList()->addEvent(trackEvent));
    MAudioTrack* track = trackEvent->getAudioTrack();
    track->getStereoValue().setValue(1);
    FMessage enable("RecordEnable"), disable("RecordDisable"), idle(uint32_t(1000));
    track->getInputPort()->handleMessage(&enable);
    ASSERT_TRUE(track->isRecordPrepared());

    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    // Blocks the feeder may feed: a real recorder is paced by its clock, and a feeder that
    // ran on while the main thread waits for the processor would overflow the pending buffer
    // between takes (131,072 frames), which fails that take's writer by design.
    std::atomic<int64_t> credit{kCredit};
    resetRealTimeCounts();
    std::thread feeder([&] {
        std::vector<uint8_t> block(size_t(kBlock) * kChannels * 2);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = uint8_t(i * 7);
        while (!done.load(std::memory_order_acquire)) {
            if (blocks.load(std::memory_order_relaxed) >= credit.load(std::memory_order_acquire)) {
                std::this_thread::yield();
                continue;
            }
            {
                RealTimeSection section;
                track->feedRecordedAudio(block.data(), kBlock, nullptr);
                track->setRecordFileStart(0.0);
            }
            blocks.fetch_add(1, std::memory_order_release);
            std::this_thread::yield();
        }
    });

    int32_t imagesWithValues = 0;
    for (int32_t take = 0; take < kTakes; ++take) {
        AudioMemoryStream* file = stereoFile();
        auto* segment = new PAudioSegment(file);
        file->release();
        segment->setStart(double(take));
        segment->setFlag(MAudioTrack::kRecordSegment, true);
        ASSERT_EQ(track->getInputPort()->receiveEvent(segment), 1);
        ASSERT_NE(track->getRecordEvent(), nullptr);
        PAudioClip* clip = track->getRecordEvent()->getClip();
        // A few blocks reach the writer, with transfers between them.
        const int64_t from = blocks.load(std::memory_order_acquire);
        credit.store(from + kCredit, std::memory_order_release);
        while (blocks.load(std::memory_order_acquire) < from + 40) {
            track->handleMessage(&idle);
            std::this_thread::yield();
        }
        if (take % 3 == 2) {
            // Disarming drops the take and retires the records the feeder may hold.
            track->getInputPort()->handleMessage(&disable);
            track->getInputPort()->handleMessage(&enable);
            segment->release();
            continue;
        }
        segment->setOffset(0.0);
        segment->setEnd(double(take) + 0.5);
        segment->setFlag(MAudioTrack::kRecordSegment, false);
        track->getInputPort()->receiveEvent(segment);
        segment->release();
        if (PAudioImage* image = clip->getCurrentImage(); image && image->getData()->getValueCount() > 0)
            ++imagesWithValues;
    }
    done.store(true, std::memory_order_release);
    feeder.join();
    const RealTimeCounts counts = realTimeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(imagesWithValues, kTakes - kTakes / 3);
    EXPECT_EQ(trackEvent->getNode()->getEventCount(), kTakes - kTakes / 3);

    track->getInputPort()->handleMessage(&disable);
    root->getTrackList()->removeEvent(trackEvent);
    trackEvent->release();
    root->getActionProcessor()->clear();
}

}} // namespace
} // namespace lumetra
