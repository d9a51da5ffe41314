// The segment queue of audio tracks: the segment copy its readers make pieces from, and
// the reader it reads through.
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/PSegmentFeeder.h"
#include "foundation/object/FAutoRelease.h"
#include "model/playback/tests/ScriptedSegmentSource.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::ScriptedSource;

constexpr double kRate = 44100.0;

AudioMemoryStream* memory(int64_t frames)
{
    // The new stream's reference belongs to the caller; the tests here hand it to an FReleasedPtr,
    // which gives it back at the end of the scope.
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
    // A negative gain is stored as 0 instead of being kept or refused.
    segment.setGain(-1.0f);
    EXPECT_EQ(segment.getGain(), 0.0f);
    segment.setGain(0.5f);
    segment.setPriority(4);
    segment.setLane(2);
    segment.setCollectMode(1);
    segment.setFlags(0x81);
    segment.setBaseStream(base.get());
    // Both forms must carry the streams and settings over. Without the times, the copy has a start
    // of -1 and a length and offset of 0.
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
    // One reference is the test's own and one the segment's. The copies are gone by now, so any
    // they took must have been given back.
    EXPECT_EQ(base->getRetainCount(), 2) << "the segment's own reference only";
}

// Without a reader the feeder hands out what is queued unchanged; with one, what the
// reader makes of it, and a reset reaches the reader.
TEST(SegmentFeederTest, TheReaderReadsTheQueueAndIsResetWithIt)
{
    FReleasedPtr<AudioMemoryStream> a(memory(1000));
    auto* first = new PAudioSegment(a.get());
    auto* second = new PAudioSegment(a.get());
    // Declared before the feeder that keeps a pointer to it, so it is destroyed after the feeder.
    ScriptedSource source;
    source.script = {first, second};
    PSegmentFeeder feeder(&source);
    FReleasedPtr<PEvent> plain(feeder.readSegment(nullptr));
    EXPECT_EQ(plain.get(), first);

    struct Halving : PSegmentFeeder::Reader {
        explicit Halving(PSegmentFeeder& f) : feeder(f) {}
        PEvent* read(PEvent* request) override
        {
            // Pulls from the queue through nextSegment. Calling readSegment here would lead back
            // into this reader without end.
            PEvent* next = feeder.nextSegment(request);
            // The queue can be empty, which gives null. The cast holds because the script contains
            // nothing but audio segments.
            if (next)
                static_cast<PAudioSegment*>(next)->setGain(0.5f);
            return next;
        }
        void reset() override { ++resets; }
        PSegmentFeeder& feeder;
        int32_t resets = 0;
    };
    auto reader = std::make_unique<Halving>(feeder);
    // Taken before the move, because the feeder owns the reader afterwards; the pointer stays
    // usable while the feeder keeps that reader.
    Halving* held = reader.get();
    feeder.setReader(std::move(reader));
    FReleasedPtr<PEvent> read(feeder.readSegment(nullptr));
    ASSERT_EQ(read.get(), second);
    EXPECT_EQ(second->getGain(), 0.5f);
    // The end of the queue must pass through the reader as null.
    EXPECT_EQ(feeder.readSegment(nullptr), nullptr);
    feeder.reset();
    // Exactly one reset also shows that installing the reader and reading through it do not reset
    // it.
    EXPECT_EQ(held->resets, 1);
}

}} // namespace
} // namespace lumetra
