// The audio player's segments and the collector: rendered fades spliced into the segment's
// cluster at the nearest frame, renders still pending playing the clip's own audio, the
// second event of a crossfade moved past the crossfade, a negative volume, and the
// collection's rebase and cuts at 0 and at a length limit.
#include "audio/editing/MAudioPlayer.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/object/FAutoRelease.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace lumetra::test {

namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

AudioStream* fadeFile(int64_t frames)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(kRate);
    stream->setLength(frames);
    return stream;
}

// A render that never finishes while the test holds it.
struct PendingJob : MFadeJob {
    bool isValid() const override { return true; }
    bool createFile() override { return true; }
    void complete() override {}
    void dispose() override {}
    void execute(uintptr_t) override {}
    void release() override {}
};

class AudioPlayerTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        root->setSampleRate(float(kRate));
        track = new MAudioTrackEvent(root, PortReference(), "Track");
        clip = makeClip("Take", kRate, 441000);
    }
    void TearDown() override
    {
        track->release();
        clip->release();
        AudioFixture::TearDown();
    }
    MAudioEvent* add(double start, double offset, double length)
    {
        MAudioEvent* event = makeEvent(clip, start, offset, length);
        EXPECT_TRUE(track->getNode()->addEvent(event));
        return event;
    }
    MContext inTrack() const { return MContext(MContext(root), track); }
    // The stream that plays the frame of the segment's source cluster.
    static AudioStream* streamAt(PAudioSegment* segment, int64_t frame)
    {
        auto* cluster = dynamic_cast<AudioCluster*>(segment->getSourceStream());
        if (!cluster)
            return nullptr;
        for (int32_t i = 0; i < cluster->countSegments(); ++i) {
            AClusterSegment* piece = cluster->getSegmentAt(i);
            if (piece->getStart() <= frame && frame < piece->getEnd())
                return piece->getStream();
        }
        return nullptr;
    }
    std::vector<PAudioSegment*> collected(MAudioCollector& collector)
    {
        std::vector<PAudioSegment*> all;
        CmIDLinkedListIterator it(collector.getResult());
        while (!it.isDone())
            all.push_back(static_cast<PAudioSegment*>(it.next()));
        return all;
    }

    MAudioTrackEvent* track = nullptr;
    PAudioClip* clip = nullptr;
};

// Fade-in at the event's offset and fade-out at offset + length - its length, both at
// the nearest frame of the root's rate, over the clip's own audio elsewhere; the clip's
// stream is kept as the base stream.
TEST_F(AudioPlayerTest, RenderedFadesReplaceTheFramesTheyCover)
{
    MAudioEvent* event = add(1.0, 1000.0, 44100.0);
    event->setFadeInLength(4410.0);
    event->setFadeOutLength(8820.0);
    FReleasedPtr<AudioStream> in(fadeFile(4410)), out(fadeFile(8820));
    event->getFadeIn()->setFile(in.get());
    event->getFadeOut()->setFile(out.get());
    MAudioPlayer player;
    FReleasedPtr<PAudioSegment> segment(player.createSegment(inTrack(), event));
    ASSERT_NE(segment.get(), nullptr);
    EXPECT_EQ(segment->getBaseStream(), clip->getAudioStream());
    ASSERT_NE(segment->getSourceStream(), clip->getAudioStream());
    AudioStream* own = clip->getAudio()->getSegmentAt(0)->getStream();
    struct Row {
        int64_t frame;
        AudioStream* plays;
    };
    const Row rows[] = {
        {999, own},        {1000, in.get()},  {1000 + 4409, in.get()}, {1000 + 4410, own},
        {45100 - 8821, own}, {45100 - 8820, out.get()}, {45099, out.get()}, {45100, own},
    };
    for (const Row& row : rows)
        EXPECT_EQ(streamAt(segment.get(), row.frame), row.plays) << "frame " << row.frame;
    EXPECT_EQ(segment->getSourceStream()->getLength(), clip->getAudioStream()->getLength()) << "spliced, not inserted";
    EXPECT_DOUBLE_EQ(segment->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(segment->getLength(), 1.0);
    EXPECT_DOUBLE_EQ(segment->getOffset(), 1000.0 / kRate);
    EXPECT_EQ(clip->getAudio()->countSegments(), 1) << "the clip's own audio is untouched";
}

// A fade still rendering plays the clip unfaded; the other, rendered, still plays.
TEST_F(AudioPlayerTest, APendingRenderPlaysTheClipsOwnAudio)
{
    MAudioEvent* event = add(0.0, 0.0, 44100.0);
    event->setFadeInLength(4410.0);
    FReleasedPtr<AudioStream> in(fadeFile(4410));
    event->getFadeIn()->setFile(in.get());
    PendingJob job;
    event->getFadeIn()->addUpdater(&job);
    MAudioPlayer player;
    FReleasedPtr<PAudioSegment> pending(player.createSegment(inTrack(), event));
    ASSERT_NE(pending.get(), nullptr);
    EXPECT_EQ(pending->getSourceStream(), clip->getAudioStream());
    EXPECT_EQ(pending->getBaseStream(), nullptr);
    event->getFadeIn()->removeUpdater(&job);
    FReleasedPtr<PAudioSegment> done(player.createSegment(inTrack(), event));
    EXPECT_EQ(streamAt(done.get(), 0), in.get());
}

// The first event's segment carries the crossfade's file where the crossfade begins in its
// audio; the second starts later and reads later by the crossfade's length, and only once
// the crossfade is rendered.
TEST_F(AudioPlayerTest, TheSecondEventOfARenderedCrossfadeStartsAfterIt)
{
    MAudioEvent* a = add(0.0, 0.0, 44100.0);
    MAudioEvent* b = add(0.5, 2000.0, 44100.0);
    auto* crossfade = new MCrossFade(b);
    ASSERT_TRUE(a->setCrossFade(crossfade));
    crossfade->release();
    MAudioPlayer player;
    const MContext context = inTrack();
    {
        FReleasedPtr<PAudioSegment> second(player.createSegment(context, b));
        EXPECT_DOUBLE_EQ(second->getStart(), 0.5) << "no file yet: no shift";
    }
    FReleasedPtr<AudioStream> file(fadeFile(22050));
    crossfade->setFile(file.get());
    FReleasedPtr<PAudioSegment> first(player.createSegment(context, a));
    FReleasedPtr<PAudioSegment> second(player.createSegment(context, b));
    EXPECT_EQ(streamAt(first.get(), 22049), clip->getAudio()->getSegmentAt(0)->getStream());
    EXPECT_EQ(streamAt(first.get(), 22050), file.get());
    EXPECT_EQ(streamAt(first.get(), 44099), file.get());
    EXPECT_DOUBLE_EQ(first->getEnd(), 1.0);
    EXPECT_DOUBLE_EQ(second->getStart(), 1.0);
    EXPECT_DOUBLE_EQ(second->getEnd(), 1.5);
    EXPECT_DOUBLE_EQ(second->getOffset(), 2000.0 / kRate + 0.5);
    EXPECT_EQ(second->getSourceStream(), clip->getAudioStream()) << "the crossfade is the first event's";
}

// Volume, priority and lane come from the event; a negative volume is silence.
TEST_F(AudioPlayerTest, SegmentsTakeTheEventsVolumePriorityAndLane)
{
    MAudioEvent* event = add(0.0, 0.0, 100.0);
    event->setPriority(3);
    event->setVertical(2);
    MAudioPlayer player;
    const float volumes[][2] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {-0.001f, 0.0f}, {-1.0f, 0.0f}, {2.0f, 2.0f}};
    for (const auto& volume : volumes) {
        event->setVolume(volume[0]);
        FReleasedPtr<PAudioSegment> segment(player.createSegment(inTrack(), event));
        EXPECT_EQ(segment->getGain(), volume[1]) << volume[0];
        EXPECT_EQ(segment->getPriority(), 3);
        EXPECT_EQ(segment->getLane(), 2);
    }
    auto* bare = new MAudioEvent(nullptr);
    EXPECT_EQ(player.createSegment(inTrack(), bare), nullptr);
    bare->release();
}

// A segment collected for a start inside it is cut at the play position and marked; one
// that ends before it, or is cut to nothing, is dropped. Others pass unchanged.
TEST_F(AudioPlayerTest, PlaybackStartedInsideASegmentCutsItAtThePosition)
{
    struct Row {
        const char* what;
        int32_t collectMode;
        double start, length;
        bool delivered;
        double startAfter, offsetAfter;
        bool cut;
    };
    const Row rows[] = {
        {"inside", 1, 1.0, 2.0, true, 2.0, 1.5, true},
        {"starts at the position", 1, 2.0, 1.0, true, 2.0, 0.5, false},
        {"ends at the position", 1, 1.0, 1.0, false, 0.0, 0.0, false},
        {"ends before it", 1, 0.5, 1.0, false, 0.0, 0.0, false},
        {"ends one step after", 1, 1.0, 1.0 + 1e-6, true, 2.0, 1.5, true},
        {"not a chase", 0, 1.0, 2.0, true, 1.0, 0.5, false},
    };
    MAudioPlayer player;
    MPlayWindow window;
    window.locatePosition = 2.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FReleasedPtr<PAudioSegment> segment(new PAudioSegment(clip->getAudioStream()));
        segment->setStart(row.start);
        segment->setLength(row.length);
        segment->setOffset(0.5);
        segment->setCollectMode(row.collectMode);
        EXPECT_EQ(player.deliverSegment(window, inTrack(), segment.get()), row.delivered);
        if (!row.delivered)
            continue;
        EXPECT_DOUBLE_EQ(segment->getStart(), row.startAfter);
        EXPECT_DOUBLE_EQ(segment->getOffset(), row.offsetAfter);
        EXPECT_EQ(segment->hasFlag(PAudioSegment::kCutAtPlayFlag), row.cut);
    }
}

// The collection over the track: rebased on the track's start plus the start argument, cut
// at 0 and at the length limit; each bound at, below and above an event's edge.
TEST_F(AudioPlayerTest, TheCollectorRebasesAndCutsAtZeroAndTheLimit)
{
    add(1.0, 0.0, 44100.0);   // 1 s to 2 s
    add(3.0, 0.0, 88200.0);   // 3 s to 5 s
    struct Row {
        const char* what;
        double start, limit;
        std::vector<std::array<double, 3>> segments; // start, length, offset
    };
    const Row rows[] = {
        {"whole", 0.0, 0.0, {{1.0, 1.0, 0.0}, {3.0, 2.0, 0.0}}},
        {"start inside the first", 1.25, 0.0, {{0.0, 0.75, 0.25}, {1.75, 2.0, 0.0}}},
        {"start at the first's end", 2.0, 0.0, {{1.0, 2.0, 0.0}}},
        {"limit inside the last", 0.0, 4.5, {{1.0, 1.0, 0.0}, {3.0, 1.5, 0.0}}},
        {"limit at the last's start", 0.0, 3.0, {{1.0, 1.0, 0.0}, {3.0, 0.0, 0.0}}},
        {"limit below the last's start", 0.0, 2.999, {{1.0, 1.0, 0.0}}},
        {"limit at the last's end", 0.0, 5.0, {{1.0, 1.0, 0.0}, {3.0, 2.0, 0.0}}},
        {"start after everything", 6.0, 0.0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAudioCollector collector;
        EXPECT_EQ(collector.collect(MContext(root), track, row.start, row.limit), !row.segments.empty());
        const std::vector<PAudioSegment*> got = collected(collector);
        ASSERT_EQ(got.size(), row.segments.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i]->getStart(), row.segments[i][0], 1e-9) << i;
            EXPECT_NEAR(got[i]->getLength(), row.segments[i][1], 1e-9) << i;
            EXPECT_NEAR(got[i]->getOffset(), row.segments[i][2], 1e-9) << i;
        }
    }
}

// The no-track-fades switch is up only while a collection that skips them runs.
TEST_F(AudioPlayerTest, TheNoTrackFadesSwitchIsRaisedOnlyDuringACollection)
{
    add(0.0, 0.0, 100.0);
    MAudioCollector collector;
    collector.setSkipAutoFades(true);
    EXPECT_FALSE(MAudioCollector::noTrackFades());
    EXPECT_TRUE(collector.collect(MContext(root), track, 0.0, 0.0));
    EXPECT_FALSE(MAudioCollector::noTrackFades());
    EXPECT_FALSE(collector.includesTrackFades());
    EXPECT_TRUE(collector.getOptions() & MPlayer::kIgnoresEditorSolo);
}

// Installed, the player is the tracks' one and a track's output reads through its feeder:
// a faded event's segment leaves as its pieces (fade file, then the clip's own audio), and
// a locate drops the rest of the event.
TEST_F(AudioPlayerTest, ATracksOutputHandsOutAFadedSegmentPieceByPiece)
{
    installAudioPlayer();
    EXPECT_EQ(&audioPlayer(), &MAudioPlayer::get());
    MAudioEvent* event = add(0.0, 0.0, 44100.0);
    event->setFadeInLength(4410.0);
    FReleasedPtr<AudioStream> in(fadeFile(4410));
    event->getFadeIn()->setFile(in.get());
    AudioStream* own = clip->getAudio()->getSegmentAt(0)->getStream();
    FReleasedPtr<MAudioTrack> connection(new MAudioTrack(root, PortReference()));
    MAudioOutput* output = connection->getAudioOutput();
    // What the player has produced: the output reads no further.
    MAudioPlayer::get().getWindow().position = 2.0;
    auto queue = [&] {
        FReleasedPtr<PAudioSegment> segment(MAudioPlayer::get().createSegment(inTrack(), event));
        connection->queuePlaybackEvent(segment.get());
    };
    queue();
    const AudioStream* expected[] = {in.get(), own};
    for (const AudioStream* stream : expected) {
        FReleasedPtr<PEvent> got(output->pullSegment(0.0));
        auto* piece = dynamic_cast<PAudioSegment*>(got.get());
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->getSourceStream(), stream);
    }
    EXPECT_EQ(output->pullSegment(0.0), nullptr);
    // Played once: the same event queued again lies wholly before what was handed out.
    queue();
    EXPECT_EQ(output->pullSegment(0.0), nullptr);
    EXPECT_TRUE(output->locate(0.0));
    queue();
    FReleasedPtr<PEvent> first(output->pullSegment(0.0));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(dynamic_cast<PAudioSegment*>(first.get())->getSourceStream(), in.get());
    EXPECT_TRUE(output->locate(0.0));
    EXPECT_EQ(output->pullSegment(0.0), nullptr) << "locating dropped the rest of the event";
}

}} // namespace
} // namespace lumetra::test
