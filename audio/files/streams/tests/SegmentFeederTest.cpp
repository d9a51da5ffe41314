// The segment queue of audio tracks: a segment
// over an edited cluster handed on as one segment per piece of its files, the cut-at-play
// mark only on the first piece.
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/PSegmentFeeder.h"
#include "foundation/object/FAutoRelease.h"
#include "model/playback/tests/ScriptedSegmentSource.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::ScriptedSource;

constexpr double kRate = 44100.0;

AudioMemoryStream* memory(int64_t frames)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(kRate);
    stream->setLength(frames);
    return stream;
}

TEST(SegmentFeederTest, ACopyTakesEverythingButTheTimesWhenAsked)
{
    FReleasedPtr<AudioMemoryStream> stream(memory(100)), base(memory(100));
    PAudioSegment segment(stream.get());
    segment.setStart(2.0);
    segment.setLength(3.0);
    segment.setOffset(0.25);
    segment.setGain(-1.0f);
    EXPECT_EQ(segment.getGain(), 0.0f);
    segment.setGain(0.5f);
    segment.setPriority(4);
    segment.setLane(2);
    segment.setCollectMode(1);
    segment.setFlags(0x81);
    segment.setBaseStream(base.get());
    for (bool copyTimes : {true, false}) {
        PAudioSegment copy(segment, copyTimes);
        EXPECT_EQ(copy.getSourceStream(), stream.get());
        EXPECT_EQ(copy.getBaseStream(), base.get());
        EXPECT_EQ(copy.getGain(), 0.5f);
        EXPECT_EQ(copy.getPriority(), 4);
        EXPECT_EQ(copy.getLane(), 2);
        EXPECT_EQ(copy.getCollectMode(), 1);
        EXPECT_EQ(copy.getFlags(), 0x81);
        EXPECT_EQ(copy.getStart(), copyTimes ? 2.0 : -1.0);
        EXPECT_EQ(copy.getLength(), copyTimes ? 3.0 : 0.0);
        EXPECT_EQ(copy.getOffset(), copyTimes ? 0.25 : 0.0);
    }
    EXPECT_EQ(base->getRetainCount(), 2) << "the segment's own reference only";
}

// A cluster of the clip's file a with b spliced over [100, 200) and silence over
// [500, 600): a segment from frame 50 for 700 frames plays as four pieces of files.
TEST(SegmentFeederTest, AClusterSegmentBecomesOnePiecePerFileStretch)
{
    FReleasedPtr<AudioMemoryStream> a(memory(1000)), b(memory(100));
    FReleasedPtr<AudioCluster> cluster(new AudioCluster(a.get()));
    FReleasedPtr<AudioCluster> over(new AudioCluster(b.get()));
    ASSERT_TRUE(cluster->replaceRange(100, 100, over.get()));
    FReleasedPtr<AudioCluster> cut(cluster->cutToSilence(500, 100));

    auto* segment = new PAudioSegment(cluster.get());
    segment->setStart(10.0);
    segment->setOffset(50 / kRate);
    segment->setLength(700 / kRate);
    segment->setGain(0.25f);
    segment->setLane(3);
    segment->setPriority(1);
    segment->setBaseStream(a.get());
    segment->setFlags(PAudioSegment::kCutAtPlayFlag | PAudioSegment::kOutputFlag | 0x1);
    auto* plain = new PAudioSegment(a.get());
    plain->setStart(20.0);
    ScriptedSource source;
    source.script = {segment, plain};
    PSegmentFeeder feeder(&source);

    struct Piece {
        AudioStream* stream;
        int64_t at, frames, from;
        uint16_t flags;
    };
    const Piece pieces[] = {
        {a.get(), 0, 50, 50, 0x91},
        {b.get(), 50, 100, 0, 0x01},
        {a.get(), 150, 300, 200, 0x01},
        {a.get(), 550, 150, 600, 0x01},
    };
    for (const Piece& piece : pieces) {
        FReleasedPtr<PEvent> got(feeder.readSegment(nullptr));
        auto* part = dynamic_cast<PAudioSegment*>(got.get());
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getSourceStream(), piece.stream) << piece.at;
        EXPECT_NEAR(part->getStart(), 10.0 + piece.at / kRate, 1e-12) << piece.at;
        EXPECT_NEAR(part->getLength(), piece.frames / kRate, 1e-12) << piece.at;
        EXPECT_NEAR(part->getOffset(), piece.from / kRate, 1e-12) << piece.at;
        EXPECT_EQ(part->getFlags(), piece.flags) << piece.at;
        EXPECT_EQ(part->getGain(), 0.25f);
        EXPECT_EQ(part->getLane(), 3);
        EXPECT_EQ(part->getPriority(), 1);
        EXPECT_EQ(part->getBaseStream(), a.get());
    }
    FReleasedPtr<PEvent> next(feeder.readSegment(nullptr));
    EXPECT_EQ(next.get(), plain) << "a segment over a file passes unchanged";
    EXPECT_EQ(feeder.readSegment(nullptr), nullptr);
}

TEST(SegmentFeederTest, ResetReleasesWhatIsHeldBack)
{
    FReleasedPtr<AudioMemoryStream> a(memory(1000)), b(memory(10));
    FReleasedPtr<AudioCluster> cluster(new AudioCluster(a.get()));
    FReleasedPtr<AudioCluster> over(new AudioCluster(b.get()));
    ASSERT_TRUE(cluster->replaceRange(10, 10, over.get()));
    auto* segment = new PAudioSegment(cluster.get());
    segment->setStart(0.0);
    segment->setLength(1000 / kRate);
    ScriptedSource source;
    source.script = {segment};
    PSegmentFeeder feeder(&source);
    FReleasedPtr<PEvent> first(feeder.readSegment(nullptr));
    EXPECT_EQ(feeder.getHeldCount(), 2);
    feeder.reset();
    EXPECT_EQ(feeder.getHeldCount(), 0);
    EXPECT_EQ(feeder.readSegment(nullptr), nullptr);
    // A segment over nothing but silence gives no piece; the next one comes instead.
    FReleasedPtr<AudioCluster> silent(new AudioCluster(a.get()));
    FReleasedPtr<AudioCluster> gone(silent->cutToSilence(0, 1000));
    auto* quiet = new PAudioSegment(silent.get());
    quiet->setLength(1000 / kRate);
    auto* after = new PAudioSegment(a.get());
    source.script = {quiet, after};
    FReleasedPtr<PEvent> got(feeder.readSegment(nullptr));
    EXPECT_EQ(got.get(), after);
}

}} // namespace
} // namespace lumetra
