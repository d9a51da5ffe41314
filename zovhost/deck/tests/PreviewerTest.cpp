// The deck's previewer: the material it queues for a clip or a segment list, the loop
// passes it hands the feeder, its position, and its scrub on the engine's scrub player.

#include "DeckTestSupport.h"

#include "audio/clips/PAudioClip.h"
#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "engine/EngineLifecycle.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/channels/ScrubPlayer.h"
#include "engine/threads/EngineThreads.h"
#include "transport/TTime.h"
#include "foundation/text/CmString.h"
#include "platform/audio/VirtualAudio.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "zovhost/deck/ZOVPreviewer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A mono 16-bit clip of `frames` frames at `rate`.
PAudioClip* makeClip(int32_t frames, double rate)
{
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(rate);
    std::vector<uint8_t> bytes(size_t(frames) * 2, 0);
    stream->writeFrames(frames, bytes.data());
    auto* clip = new PAudioClip(stream);
    stream->release();
    return clip;
}

class Previewer : public DeckTest {
protected:
    ZOVPreviewer& previewer() { return *deck->getOwnPreviewer(); }
    void TearDown() override
    {
        previewer().stop();
        DeckTest::TearDown();
    }
};

TEST_F(Previewer, TheDeckMakesOneAndFeedsFromIt)
{
    ASSERT_NE(deck->getOwnPreviewer(), nullptr);
    EXPECT_EQ(deck->getPreviewer(), &previewer().deckSide());
    EXPECT_TRUE(previewer().isA("PPreviewer"));
    CmObject* made = ZOVPreviewer::classRecord()->createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("ZOVPreviewer"));
    made->release();
}

// The pool looks the previewer up in the studio under the media's class and starts it
// through the base's range call; a deck made later takes the entry over, and a deck that
// goes first leaves the studio a previewer that plays nothing.
TEST_F(Previewer, TheStudioFindsTheClipPreviewerUnderItsMediaClass)
{
    auto* studio = new PStudio();
    ZOVDeck::resetForTesting();
    ZOVDeck::deckStartup();
    deck = ZOVDeck::get();
    deck->setMixer(&mixer);
    ZOVPreviewer* first = deck->getOwnPreviewer();
    auto* found = dynamic_cast<PPreviewer*>(studio->lookupByName("PAudioClip"));
    ASSERT_EQ(found, first);
    PAudioClip* clip = makeClip(4410, 44100.0);
    ASSERT_TRUE(found->startRange(clip, 0, 2205, nullptr));
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewRunning);
    first->stop();

    // One entry per class: the newer deck's previewer replaces it.
    auto* other = new ZOVDeck();
    EXPECT_EQ(studio->lookupByName("PAudioClip"), other->getOwnPreviewer());
    other->release();
    auto* orphan = dynamic_cast<ZOVPreviewer*>(studio->lookupByName("PAudioClip"));
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->playClip(clip, 0, 2205, nullptr));
    EXPECT_FALSE(orphan->isPlaying());
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);

    EXPECT_FALSE(studio->addPreviewer(nullptr, "PAudioClip"));
    EXPECT_FALSE(studio->addPreviewer(first, ""));
    clip->release();
    // The studio holds the deck too; releasing it takes the deck and both previewers.
    ZOVDeck::resetForTesting();
    deck = nullptr;
    studio->release();
    ZOVDeck::deckStartup();
    deck = ZOVDeck::get();
    deck->setMixer(&mixer);
}

TEST_F(Previewer, AClipAtAnotherRateIsScaledToTheDecksRate)
{
    deck->setDeviceSampleRate(48000.0);
    ASSERT_EQ(deck->getSampleRate(), 48000.0);
    PAudioClip* clip = makeClip(44100 * 2, 44100.0);
    ASSERT_TRUE(previewer().playClip(clip, 22050, 44100, nullptr));
    ASSERT_EQ(previewer().countSegments(), 1);
    const float ratio = 44100.0f / 48000.0f;
    EXPECT_FLOAT_EQ(ratio, 0.91875f);
    PAudioSegment* segment = previewer().segmentAt(0);
    EXPECT_DOUBLE_EQ(segment->getStart(), 0.0);
    EXPECT_NEAR(segment->getLength(), 1.0 * ratio, 1e-9);
    EXPECT_NEAR(segment->getOffset(), 0.5 * ratio, 1e-9);
    EXPECT_TRUE(previewer().isPlaying());
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewRunning);

    // The same rate leaves the times alone; length 0 plays to the end.
    deck->setDeviceSampleRate(44100.0);
    ASSERT_TRUE(previewer().playClip(clip, 44100, 0, nullptr));
    ASSERT_EQ(previewer().countSegments(), 1);
    EXPECT_NEAR(previewer().segmentAt(0)->getLength(), 1.0, 1e-9);
    EXPECT_NEAR(previewer().segmentAt(0)->getOffset(), 1.0, 1e-9);
    clip->release();
}

TEST_F(Previewer, AClipLoopsFrom501Frames)
{
    deck->setDeviceSampleRate(44100.0);
    PAudioClip* clip = makeClip(2000, 44100.0);
    previewer().setLooping(true);
    const struct {
        int32_t frames;
        bool loops;
    } cases[] = {{499, false}, {500, false}, {501, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        ASSERT_TRUE(previewer().playClip(clip, 0, c.frames, nullptr));
        EXPECT_EQ(previewer().getLoopLength() > 0.0, c.loops);
        if (c.loops) {
            EXPECT_DOUBLE_EQ(previewer().getLoopLength(), c.frames / 44100.0);
        }
        previewer().setLooping(true);
    }
    clip->release();
}

TEST_F(Previewer, ASegmentListLoopsWhenItEndsAfter20Ms)
{
    previewer().setLooping(true);
    const struct {
        double end;
        bool loops;
    } cases[] = {{0.019, false}, {0.02, false}, {0.021, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        CmIDLinkedList list;
        list.setOwnershipMode(CmContainer::kModeShared);
        PAudioSegment* first = memorySegment(0.0, c.end / 2, 0.0);
        PAudioSegment* second = memorySegment(c.end / 2, c.end / 2, 0.0);
        list.add(first);
        list.add(second);
        first->release();
        second->release();
        ASSERT_TRUE(previewer().playSegments(list, nullptr));
        EXPECT_EQ(previewer().countSegments(), 2);
        EXPECT_EQ(previewer().getLoopLength() > 0.0, c.loops);
        previewer().setLooping(true);
    }
}

TEST_F(Previewer, SegmentListsThatStartNothing)
{
    CmIDLinkedList empty;
    EXPECT_TRUE(previewer().playSegments(empty, nullptr));
    EXPECT_FALSE(previewer().isPlaying());
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);

    // Not a segment; only empty segments.
    CmLinkedList mixed;
    mixed.setOwnershipMode(CmContainer::kModeShared);
    PAudioSegment* sound = memorySegment(0.0, 0.5, 0.0);
    auto* clip = makeClip(10, 44100.0);
    ASSERT_TRUE(mixed.add(sound));
    ASSERT_TRUE(mixed.add(clip));
    sound->release();
    clip->release();
    EXPECT_FALSE(previewer().playSegments(mixed, nullptr));
    CmIDLinkedList hollow;
    hollow.setOwnershipMode(CmContainer::kModeShared);
    PAudioSegment* none = memorySegment(0.0, 0.0, 0.0);
    hollow.add(none);
    none->release();
    EXPECT_FALSE(previewer().playSegments(hollow, nullptr));
    EXPECT_FALSE(previewer().isPlaying());
    // Other media queue nothing.
    EXPECT_FALSE(previewer().playClip(nullptr, 0, 0, nullptr));
}

TEST_F(Previewer, LoopPassesAreShiftedCopiesAndTheListStaysAsItWas)
{
    previewer().setLooping(true);
    CmIDLinkedList list;
    list.setOwnershipMode(CmContainer::kModeShared);
    PAudioSegment* a = memorySegment(0.0, 0.5, 0.0);
    PAudioSegment* b = memorySegment(0.5, 0.5, 0.25);
    list.add(a);
    list.add(b);
    ASSERT_TRUE(previewer().playSegments(list, nullptr));
    ASSERT_DOUBLE_EQ(previewer().getLoopLength(), 1.0);
    const double expected[] = {0.0, 0.5, 1.0, 1.5, 2.0};
    for (double start : expected) {
        PAudioSegment* got = previewer().nextSegment();
        ASSERT_NE(got, nullptr);
        EXPECT_DOUBLE_EQ(got->getStart(), start);
        EXPECT_NE(got, a);
        EXPECT_NE(got, b);
        got->release();
    }
    EXPECT_DOUBLE_EQ(a->getStart(), 0.0);
    EXPECT_DOUBLE_EQ(b->getStart(), 0.5);
    EXPECT_DOUBLE_EQ(b->getOffset(), 0.25);

    // Without the loop the list's own segments come once, then none.
    previewer().setLooping(false);
    ASSERT_TRUE(previewer().playSegments(list, nullptr));
    PAudioSegment* first = previewer().nextSegment();
    EXPECT_EQ(first, a);
    first->release();
    PAudioSegment* second = previewer().nextSegment();
    EXPECT_EQ(second, b);
    second->release();
    EXPECT_EQ(previewer().nextSegment(), nullptr);
    a->release();
    b->release();
}

TEST_F(Previewer, SeekFindsTheSegmentAndPassOfAPosition)
{
    deck->setDeviceSampleRate(44100.0);
    previewer().setLooping(true);
    CmIDLinkedList list;
    list.setOwnershipMode(CmContainer::kModeShared);
    PAudioSegment* a = memorySegment(0.0, 0.5, 0.0);
    PAudioSegment* b = memorySegment(0.5, 0.5, 0.0);
    list.add(a);
    list.add(b);
    a->release();
    b->release();
    ASSERT_TRUE(previewer().playSegments(list, nullptr));
    const struct {
        int32_t position;
        double start;
    } cases[] = {{0, 0.0}, {22049, 0.0}, {22050, 0.5}, {44100, 1.0}, {66150, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_TRUE(previewer().seek(c.position));
        EXPECT_EQ(previewer().getFedPosition(), c.position);
        PAudioSegment* got = previewer().nextSegment();
        ASSERT_NE(got, nullptr);
        EXPECT_DOUBLE_EQ(got->getStart(), c.start);
        got->release();
    }
}

TEST_F(Previewer, ALoopingPositionLiesWithinThePass)
{
    EXPECT_EQ(ZOVPreviewer::loopedPosition(100000, 1.0, 44100.0), 11800.0);
    EXPECT_EQ(ZOVPreviewer::loopedPosition(44099, 1.0, 44100.0), 44099.0);
    EXPECT_EQ(ZOVPreviewer::loopedPosition(44100, 1.0, 44100.0), 0.0);
    // A loop shorter than a sample is no modulo.
    EXPECT_EQ(ZOVPreviewer::loopedPosition(1234, 1e-6, 44100.0), 1234.0);
}

TEST_F(Previewer, StopEmptiesTheMaterialAndEndsThePreview)
{
    PAudioClip* clip = makeClip(1000, 44100.0);
    ASSERT_TRUE(previewer().playClip(clip, 0, 0, nullptr));
    // The feeder's pass: the deck's hook stops it.
    deck->getPreviewer()->stop();
    EXPECT_EQ(previewer().countSegments(), 0);
    EXPECT_EQ(previewer().nextSegment(), nullptr);
    EXPECT_FALSE(previewer().isPlaying());
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);
    clip->release();
}

TEST_F(Previewer, RendersThatStartNothing)
{
    PAudioClip* clip = makeClip(1000, 44100.0);
    // A length of 0 from a later start, and an empty list: nothing to do, and done.
    EXPECT_TRUE(previewer().renderClip(clip, 10, 0, 0));
    CmIDLinkedList list;
    EXPECT_TRUE(previewer().renderSegments(list, 0));
    EXPECT_FALSE(previewer().isPlaying());
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);
    // A clip without a stream; the engine is not open here, so it refuses the render.
    auto* hollow = new PAudioClip();
    EXPECT_FALSE(previewer().renderClip(hollow, 0, 1000, 0));
    hollow->release();
    EXPECT_FALSE(previewer().renderClip(clip, 0, 1000, 0));
    EXPECT_FALSE(previewer().isPlaying());
    EXPECT_EQ(previewer().countSegments(), 0);
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);
    clip->release();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The preview pair fed through the deck's feeder on the running engine.
class PreviewerFeeder : public DeckEngineTest {
protected:
    void SetUp() override
    {
        DeckEngineTest::SetUp();
        mixer.add("Track", ZOVChannel::kDisk, false);
        mixer.add("Other", ZOVChannel::kDisk, true);
        ASSERT_TRUE(deck->activatePorts());
    }
    void TearDown() override
    {
        capture.reset();
        deck->getOwnPreviewer()->stop();
        DeckEngineTest::TearDown();
    }
    // The pair's requests, as "(kind start offset length)" (kind 2: 16-bit mono).
    std::string describePair() const
    {
        std::string text;
        for (const PlayRequest& r : capture->requests)
            if (r.channel == deck->getReservedPair())
                // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                text += "(" + std::to_string(r.kind) + " " + std::to_string(r.start) + " " + std::to_string(r.offset) +
                        " " + std::to_string(r.length) + ")";
#pragma GCC diagnostic pop
        return text;
    }
    // Made before the preview starts: starting it already fills the engine's first window.
    std::unique_ptr<RequestCapture> capture = std::make_unique<RequestCapture>();
};

// Collects a render's 16-bit split-stereo output (most significant byte first).
class SampleCollector final : public RenderWriter {
public:
    bool write(int32_t channel, const void* data, int32_t bytes) override
    {
        const auto* b = static_cast<const uint8_t*>(data);
        for (int32_t i = 0; i + 1 < bytes; i += 2)
            sides[channel & 1].push_back(int16_t(uint16_t(b[i] << 8 | b[i + 1])));
        return true;
    }
    void end() override { ++ends; }
    std::vector<int16_t> sides[2];
    int32_t ends = 0;
};

// Three seconds at 44100 Hz of a mix of tones that moves through the whole range.
std::vector<int16_t> clipSamples()
{
    std::vector<int16_t> samples(44100 * 3);
    for (size_t n = 0; n < samples.size(); ++n) {
        const double t = double(n) / 44100.0;
        const double v = 0.6 * std::sin(2 * M_PI * 441.0 * t) + 0.3 * std::sin(2 * M_PI * 3001.0 * t + 0.5) +
                         0.09 * std::sin(2 * M_PI * 13.0 * t);
        samples[n] = int16_t(std::lround(v * 32767.0));
    }
    return samples;
}

PAudioClip* memoryClip(const std::vector<int16_t>& samples)
{
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(1);
    stream->setBitsPerSample(16);
    stream->setSampleRate(44100.0);
    std::vector<uint8_t> bytes;
    for (int16_t v : samples) {
        bytes.push_back(uint8_t(uint16_t(v) >> 8)); // the memory stream is big-endian
        bytes.push_back(uint8_t(v));
    }
    stream->writeFrames(int32_t(samples.size()), bytes.data());
    auto* clip = new PAudioClip(stream);
    stream->release();
    return clip;
}

void writeRaw(const std::string& path, const std::vector<int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    for (int16_t v : samples) {
        const char b[2] = {char(uint16_t(v) & 0xff), char(uint16_t(v) >> 8)};
        out.write(b, 2);
    }
}

std::vector<int16_t> readRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples;
    char b[2];
    while (in.read(b, 2))
        samples.push_back(int16_t(uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8)));
    return samples;
}

bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// The render of a clip range at half volume is what sox makes of the same frames, on both
// sides of the pair, whether it is driven in one step or in several.
TEST_F(PreviewerFeeder, ARenderedClipRangeIsWhatSoxTrimsAndScales)
{
    if (!run("command -v sox >/dev/null"))
        GTEST_SKIP() << "sox is not installed";
    capture.reset(); // the engine plays what it is handed
    const std::vector<int16_t> samples = clipSamples();
    const std::string dir = folder->path();
    writeRaw(dir + "/clip.raw", samples);
    ASSERT_TRUE(run("sox -t raw -r 44100 -e signed -b 16 -c 1 -L '" + dir + "/clip.raw' '" + dir + "/CLIP.wav'"));
    // Undithered: sox's own dither would add up to a step of noise of its own.
    ASSERT_TRUE(run("sox -D '" + dir + "/CLIP.wav' '" + dir + "/OUT.wav' trim 1.5 1 vol 0.5"));
    ASSERT_TRUE(run("sox '" + dir + "/OUT.wav' -t raw -e signed -b 16 -L '" + dir + "/out.raw'"));
    const std::vector<int16_t> expected = readRaw(dir + "/out.raw");
    ASSERT_EQ(expected.size(), 44100u);

    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    PAudioClip* clip = memoryClip(samples);
    previewer.setVolume(0.5);
    const struct {
        const char* name;
        std::vector<int32_t> steps;
    } drives[] = {{"one step", {44100}}, {"several steps", {1, 10000, 10001, 30000, 44099, 44100}}};
    for (const auto& drive : drives) {
        SCOPED_TRACE(drive.name);
        SampleCollector out;
        OfflineRenderRequest format;
        format.writer = &out;
        format.bytesPerSample = 2;
        previewer.setRenderFormat(format);
        ASSERT_TRUE(previewer.renderClip(clip, 66150, 44100, 0));
        EXPECT_TRUE(previewer.isPlaying());
        EXPECT_TRUE(previewer.getState() & PPreviewer::kRendering);
        EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewOffline);
        EXPECT_EQ(previewer.getPosition(), 0.0);
        for (int32_t step : drive.steps) {
            previewer.renderStep(step);
            EXPECT_GE(previewer.getPosition(), step);
        }
        EXPECT_GE(previewer.getPosition(), 44100.0);
        ASSERT_GE(out.sides[0].size(), expected.size());
        ASSERT_EQ(out.sides[0].size(), out.sides[1].size());
        for (int32_t side = 0; side < 2; ++side) {
            SCOPED_TRACE(side);
            int32_t worst = 0;
            size_t at = 0;
            for (size_t n = 0; n < expected.size(); ++n)
                if (std::abs(out.sides[side][n] - expected[n]) > worst) {
                    worst = std::abs(out.sides[side][n] - expected[n]);
                    at = n;
                }
            EXPECT_LE(worst, 1) << "at frame " << at;
            // Past the range the render is silent.
            for (size_t n = expected.size(); n < out.sides[side].size(); ++n)
                ASSERT_EQ(out.sides[side][n], 0) << "at frame " << n;
        }
        EXPECT_TRUE(previewer.stop());
        EXPECT_FALSE(previewer.isPlaying());
        EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);
        // After the stop, a step renders nothing more.
        const size_t kept = out.sides[0].size();
        previewer.renderStep(88200);
        EXPECT_EQ(out.sides[0].size(), kept);
    }
    clip->release();
}

// A stereo clip keeps its sides: the pair is linked, the first channel plays the left side
// on the left and the second the right side on the right.
TEST_F(PreviewerFeeder, ARenderedStereoClipKeepsItsSides)
{
    capture.reset();
    constexpr int32_t kFrames = 22050;
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(2);
    stream->setBitsPerSample(16);
    stream->setSampleRate(44100.0);
    std::vector<int16_t> left(kFrames), right(kFrames);
    std::vector<uint8_t> bytes;
    for (int32_t n = 0; n < kFrames; ++n) {
        left[size_t(n)] = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 440.0 * n / 44100.0)));
        right[size_t(n)] = int16_t(std::lround(-9000.0 * std::sin(2 * M_PI * 1250.0 * n / 44100.0)));
        for (int16_t v : {left[size_t(n)], right[size_t(n)]}) {
            bytes.push_back(uint8_t(uint16_t(v) >> 8));
            bytes.push_back(uint8_t(v));
        }
    }
    stream->writeFrames(kFrames, bytes.data());
    auto* clip = new PAudioClip(stream);
    stream->release();
    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    SampleCollector out;
    OfflineRenderRequest format;
    format.writer = &out;
    format.bytesPerSample = 2;
    previewer.setRenderFormat(format);
    ASSERT_TRUE(previewer.renderClip(clip, 0, kFrames, 0));
    previewer.renderStep(kFrames);
    ASSERT_GE(out.sides[0].size(), size_t(kFrames));
    ASSERT_GE(out.sides[1].size(), size_t(kFrames));
    int32_t worst[2] = {0, 0};
    for (size_t n = 0; n < size_t(kFrames); ++n) {
        worst[0] = std::max(worst[0], std::abs(out.sides[0][n] - left[n]));
        worst[1] = std::max(worst[1], std::abs(out.sides[1][n] - right[n]));
    }
    EXPECT_LE(worst[0], 1);
    EXPECT_LE(worst[1], 1);
    previewer.stop();
    clip->release();
}

// A mono list plays on the pair's first channel alone: its partner is handed silence and
// takes none of the list's segments from it.
TEST_F(PreviewerFeeder, AMonoListPlaysOnTheFirstChannelOfThePairAlone)
{
    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    CmIDLinkedList list;
    list.setOwnershipMode(CmContainer::kModeShared);
    // Ten half-second segments: more than the first window holds.
    for (int32_t i = 0; i < 10; ++i) {
        PAudioSegment* segment = memorySegment(i * 0.5, 0.5, 0.0);
        list.add(segment);
        segment->release();
    }
    ASSERT_TRUE(previewer.playSegments(list, nullptr));
    const int32_t pair = deck->getReservedPair();
    const int32_t fed = previewer.getFedPosition();
    ASSERT_LT(fed, 10 * 22050);
    // The partner's next window comes first, then the first channel's.
    deck->feedChannel(fed, fed + 22050, pair + 1);
    capture->requests.erase(std::remove_if(capture->requests.begin(), capture->requests.end(),
                                           [&](const PlayRequest& r) { return r.channel == pair; }),
                            capture->requests.end());
    deck->feedChannel(fed, fed + 22050, pair);
    int32_t partnerSound = 0;
    for (const PlayRequest& r : capture->requests)
        partnerSound += r.channel == pair + 1 && r.kind != 0 ? 1 : 0;
    EXPECT_EQ(partnerSound, 0);
    EXPECT_EQ(describePair(), "(2 " + std::to_string(fed) + " 0 22050)");
}

TEST_F(PreviewerFeeder, ALoopingListIsQueuedPassAfterPass)
{
    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    previewer.setLooping(true);
    CmIDLinkedList list;
    list.setOwnershipMode(CmContainer::kModeShared);
    PAudioSegment* segment = memorySegment(0.0, 0.5, 0.0);
    list.add(segment);
    segment->release();
    ASSERT_TRUE(previewer.playSegments(list, nullptr));
    // Starting fills the engine's first window: pass after pass of the same frames.
    std::string passes;
    size_t count = 0;
    for (const PlayRequest& r : capture->requests)
        count += r.channel == deck->getReservedPair() ? 1 : 0;
    for (size_t n = 0; n < count; ++n)
        passes += "(2 " + std::to_string(n * 22050) + " 0 22050)";
    EXPECT_GE(count, 3u);
    EXPECT_EQ(describePair(), passes);
    // The next window goes on with the next pass.
    const int32_t fed = previewer.getFedPosition();
    capture->requests.clear();
    deck->feedChannel(fed, fed + 22050, deck->getReservedPair());
    EXPECT_EQ(describePair(), "(2 " + std::to_string(fed) + " 0 22050)");
}

// Ten half-second segments, each over a stream of its own.
void addHalfSeconds(CmIDLinkedList& list)
{
    list.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < 10; ++i) {
        PAudioSegment* segment = memorySegment(i * 0.5, 0.5, 0.0, 22050, int16_t(i * 1000));
        list.add(segment);
        segment->release();
    }
}

// The scrub player's requests against the list they came from: each request of a segment's
// stream lies where that segment lies on the time line and reads its frames from there.
// Answers how many frames of the material around `target` (samples) the window holds.
int32_t checkScrubWindow(CmIDLinkedList& list, int32_t target)
{
    const ScrubPlayer* scrub = ScrubPlayer::current();
    if (!scrub)
        return -1;
    int32_t covering = 0;
    for (const ScrubRequest* r = scrub->firstRequest(); r; r = r->next) {
        if (r->next == nullptr)
            break; // the list's tail
        if (!r->memory)
            continue;
        int32_t owner = -1;
        for (int32_t i = 0; i < list.getCount(); ++i) {
            auto* stream = static_cast<AudioMemoryStream*>(static_cast<PAudioSegment*>(list.at(i))->getSourceStream());
            if (stream->getData().getData() == r->memory)
                owner = i;
        }
        EXPECT_GE(owner, 0) << "a request of the list's material";
        EXPECT_EQ(r->start - r->firstFrame, owner * 22050) << "request at " << r->start << " of segment " << owner;
        EXPECT_LE(r->end(), (owner + 1) * 22050);
        if (r->start <= target && target < r->end())
            ++covering;
    }
    return covering;
}

// A scrub runs on the engine's scrub player, which asks for the material around its target
// in whatever order its window needs: a move back to the start is handed the first
// segments again, each where it lies, and the scrub is heard going there. Stopping ends the
// scrub and the engine plays its channels again.
TEST_F(PreviewerFeeder, AScrubIsHandedTheMaterialAroundItsTargetInEitherDirection)
{
    capture.reset(); // the scrub player takes the requests itself
    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    previewer.setLooping(true);
    CmIDLinkedList list;
    addHalfSeconds(list);
    ASSERT_TRUE(previewer.startScrub(list, 3.0, &list));
    EXPECT_TRUE(previewer.isPlaying());
    EXPECT_TRUE(previewer.isScrubbing());
    EXPECT_FALSE(previewer.isLooping()) << "a scrub never loops";
    EXPECT_EQ(previewer.getClient(), &list);
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewScrub);
    EXPECT_DOUBLE_EQ(previewer.getPosition(), 3.0) << "seconds into the material";
    cycle(2);
    EXPECT_EQ(checkScrubWindow(list, 3 * 44100), 1);
    // A tenth of a second back, inside the window: the scrub glides there and is heard.
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    va.enableCapture(va.devices().front(), true);
    double heard = previewer.getPosition();
    for (int32_t round = 0; round < 200 && heard > 2.91; ++round) {
        previewer.setScrubPosition(2.9);
        cycle(4);
        heard = previewer.getPosition();
    }
    EXPECT_LE(heard, 2.91) << "the scrub glided back towards its target";
    EXPECT_GE(heard, 2.89);
    float loudest = 0.0f;
    for (float v : va.captured(va.devices().front()))
        loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.01f) << "the passing material was heard";
    va.enableCapture(va.devices().front(), false);
    // Back to 0.2 s: the window in front of the one it had, its segments where they lie.
    previewer.setScrubPosition(0.2);
    EXPECT_EQ(checkScrubWindow(list, 8820), 1);
    EXPECT_LE(ScrubPlayer::current()->loadedStart(), 8820);
    EXPECT_GT(ScrubPlayer::current()->loadedEnd(), 8820);
    EXPECT_LT(ScrubPlayer::current()->loadedEnd(), 3 * 44100) << "the window moved off 3 s";
    cycle(4);
    previewer.setScrubPosition(0.2);
    EXPECT_DOUBLE_EQ(previewer.getPosition(), 0.2) << "a jump out of the window lands at once";
    // A target before the material is its start.
    previewer.setScrubPosition(-1.0);
    EXPECT_GE(previewer.getPosition(), 0.0);
    EXPECT_TRUE(previewer.stop());
    EXPECT_FALSE(previewer.isPlaying());
    EXPECT_FALSE(previewer.isScrubbing());
    EXPECT_EQ(ScrubPlayer::current(), nullptr);
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);
    EXPECT_EQ(previewer.countSegments(), 0);
    previewer.setScrubPosition(1.0);
    EXPECT_EQ(ScrubPlayer::current(), nullptr) << "no scrub to move";
}

// What starts no scrub: an empty list, one holding something other than segments, and a
// second scrub, which replaces the first rather than failing.
TEST_F(PreviewerFeeder, ScrubsThatStartNothingAndOneThatReplacesAnother)
{
    capture.reset();
    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    CmIDLinkedList empty;
    EXPECT_FALSE(previewer.startScrub(empty, 0.0, nullptr));
    CmLinkedList foreign;
    foreign.setOwnershipMode(CmContainer::kModeShared);
    auto* stranger = new CmString("not a segment");
    foreign.add(stranger);
    stranger->release();
    EXPECT_FALSE(previewer.startScrub(foreign, 0.0, nullptr));
    EXPECT_FALSE(previewer.isPlaying());
    EXPECT_EQ(ScrubPlayer::current(), nullptr);
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewNone);
    CmIDLinkedList list;
    addHalfSeconds(list);
    ASSERT_TRUE(previewer.startScrub(list, 1.0, nullptr));
    // At the end, one past it and before the start: the start is kept on the material.
    ASSERT_TRUE(previewer.startScrub(list, 5.0, nullptr));
    EXPECT_DOUBLE_EQ(previewer.getPosition(), 5.0);
    ASSERT_TRUE(previewer.startScrub(list, 5.5, nullptr));
    EXPECT_DOUBLE_EQ(previewer.getPosition(), 5.0);
    ASSERT_TRUE(previewer.startScrub(list, -0.5, nullptr));
    EXPECT_DOUBLE_EQ(previewer.getPosition(), 0.0);
    EXPECT_NE(ScrubPlayer::current(), nullptr);
    // A preview after a scrub plays again through the pair's channels.
    ASSERT_TRUE(previewer.playSegments(list, nullptr));
    EXPECT_EQ(ScrubPlayer::current(), nullptr);
    EXPECT_TRUE(previewer.isPlaying());
    EXPECT_NE(deck->getPreviewState(), ZOVDeck::kPreviewScrub);
    EXPECT_NE(deck->getPreviewState(), ZOVDeck::kPreviewNone);
}

TEST_F(PreviewerFeeder, AClipAtAnotherRateIsQueuedFrameForFrame)
{
    deck->setDeviceSampleRate(48000.0);
    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    PAudioClip* clip = makeClip(44100, 44100.0);
    ASSERT_TRUE(previewer.playClip(clip, 4410, 22050, nullptr));
    // The clip's own frames, one for one at the deck's rate, then silence.
    const std::string pair = describePair();
    EXPECT_EQ(pair.substr(0, pair.find(')') + 1), "(2 0 4410 22050)");
    // The material ran out: the deck's idle pass may end the preview.
    EXPECT_EQ(deck->getPreviewState(), ZOVDeck::kPreviewExhausted);
    clip->release();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using namespace std::chrono_literals;

// The deck on the engine as the program runs it: its own threads, the device's clock on a
// thread of its own.
class PreviewerOnThreadedEngine : public DeckTest {
protected:
    void SetUp() override
    {
        freshVirtualDeviceWorld();
        engineCallsReset();
        bsioHostReset();
        engineThreads().reset();
        setEngineHostClock(nullptr);
        audio::VirtualAudio::instance().setClockMode(audio::ClockMode::threaded);
        engineErrorFlags().clear();
        DeckTest::SetUp();
    }
    void TearDown() override
    {
        deck->getOwnPreviewer()->stop();
        deck->stop();
        DeckTest::TearDown();
        engineSetChannelFeeder(nullptr);
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
    }
    // Waits (bounded) until the engine has played past `samples`.
    static bool playedPast(int32_t samples)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (engineGetPlayPosition() <= samples && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return engineGetPlayPosition() > samples;
    }
};

// Three tracks play; a scrub started from the main thread stops them and is moved there
// again and again while the engine's threads render it; after it the tracks play on.
TEST_F(PreviewerOnThreadedEngine, ScrubSeeksFromTheMainThreadWhileTheEngineRuns)
{
    for (int32_t i = 0; i < 3; ++i) {
        FeedChannel* channel = mixer.add(("Track " + std::to_string(i + 1)).c_str(), ZOVChannel::kDisk, false);
        channel->feed().add(memorySegment(0.0, 10.0, 0.0, 441000, int16_t(i * 100)));
    }
    ASSERT_TRUE(deck->activatePorts());
    ASSERT_TRUE(engineThreads().threadsRunning());
    ASSERT_TRUE(deck->locate(TTime(gSecondsDomain, 0.0)));
    ASSERT_TRUE(deck->start());
    ASSERT_TRUE(playedPast(4096)) << "the tracks play";
    ZOVPreviewer& previewer = *deck->getOwnPreviewer();
    CmIDLinkedList list;
    addHalfSeconds(list);
    ASSERT_TRUE(previewer.startScrub(list, 1.0, nullptr));
    ASSERT_NE(ScrubPlayer::current(), nullptr);
    const ScrubPlayer& scrub = *ScrubPlayer::current();
    for (int32_t round = 0; round < 100; ++round) {
        const double target = 0.25 + std::fmod(round * 0.37, 4.5);
        previewer.setScrubPosition(target);
        // The audio thread takes the target up in its own time.
        const double before = scrub.position();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (scrub.position() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        const double heard = previewer.getPosition();
        EXPECT_GE(heard, 0.0);
        EXPECT_LE(heard, 5.0);
    }
    EXPECT_TRUE(previewer.isScrubbing());
    EXPECT_TRUE(previewer.stop());
    EXPECT_EQ(ScrubPlayer::current(), nullptr);
    ASSERT_TRUE(deck->locate(TTime(gSecondsDomain, 0.0)));
    ASSERT_TRUE(deck->start());
    EXPECT_TRUE(playedPast(4096)) << "the tracks play again after the scrub";
}

}} // namespace
} // namespace lumetra::testing
