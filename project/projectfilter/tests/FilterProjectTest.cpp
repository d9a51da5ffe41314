// The project interface over a new project: settings, tracks, tempo and signature, and the
// media pool, read and set as a component reads and sets them.
#include "project/projectfilter/tests/FilterTestSupport.h"

#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/streams/AudioStream.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "framework/GActionProcessor.h"
#include "model/PPool.h"
#include "project/document/PArrangeSetup.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TTimeDomain.h"

#include "foundation/misc/FComponentManager.h"
#include <cmath>
#include <limits>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using FilterProject = FilterFixture;

// Each case gives the result code and the frame type left in the setup, so a refusal must both
// return 2 and store nothing. Drop frame is accepted for 29 and 30 and refused for 24 and 25.
TEST_F(FilterProject, FrameRatesStoreTheirTypeAndRefusedOnesChangeNothing)
{
    struct Case {
        int32_t fps;
        bool drop;
        int32_t result;
        int32_t stored; // the frame type after the call (5 before each)
    };
    const Case cases[] = {{24, false, 0, 2}, {25, false, 0, 3}, {29, false, 0, 4}, {30, false, 0, 5},
                          {29, true, 0, 6},  {30, true, 0, 7},  {24, true, 2, 5},  {25, true, 2, 5},
                          {23, false, 2, 5}, {31, false, 2, 5}, {0, false, 2, 5}};
    for (const Case& c : cases) {
        // Starting again from 5 makes a refused call visible as an unchanged 5. The accepted case
        // of 30 without drop frame also stores 5, so there the result code is what tells it from a
        // refusal.
        document->getSetup()->frameType = 5;
        EXPECT_EQ(project->setFrameRate(c.fps, c.drop), c.result) << c.fps << " " << c.drop;
        EXPECT_EQ(document->getSetup()->frameType, c.stored) << c.fps << " " << c.drop;
        int32_t fps = 0;
        bool drop = true;
        ASSERT_EQ(project->getFrameRate(&fps, &drop), 0);
        // After a refusal the getter still reads type 5, which is 30 without drop frame, so
        // comparing it with the refused rate would fail.
        if (c.result == 0) {
            EXPECT_EQ(fps, c.fps);
            EXPECT_EQ(drop, c.drop);
        }
    }
    // Types outside 2 to 7 read as 30 without drop frame: the bounds and one past each.
    for (const auto& [type, fps] : {std::pair{1, 30}, {2, 24}, {7, 30}, {8, 30}, {9, 30}}) {
        document->getSetup()->frameType = type;
        int32_t read = 0;
        // Starting from true forces the getter to write false itself; a getter that left the flag
        // alone would fail for each type here but 7.
        bool drop = true;
        ASSERT_EQ(project->getFrameRate(&read, &drop), 0);
        EXPECT_EQ(read, fps) << type;
        // Types 7 and 8 both read as 30, so the drop flag is what separates the last real type
        // from the fallback.
        EXPECT_EQ(drop, type == 7) << type;
    }
}

TEST_F(FilterProject, SampleRatesAndSizesGoToTheRootAndTheSetup)
{
    // NaN fails every ordered comparison, so a setter that refused with a plain "rate <= 0" would
    // let it through. The new project's 44100 must survive all three calls.
    for (const float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(project->setSampleRate(rate), 1) << rate;
        EXPECT_EQ(root()->getSampleRate(), 44100.0f);
    }
    EXPECT_EQ(project->setSampleRate(48000.0f), 0);
    float rate = 0.0f;
    ASSERT_EQ(project->getSampleRate(&rate), 0);
    EXPECT_EQ(rate, 48000.0f);
    // The rate has to reach the setup as well as the getter; a change that updates one place alone
    // breaks here. The sample size below is held to the same rule.
    EXPECT_EQ(document->getSetup()->sampleRate, 48000.0f);
    EXPECT_EQ(project->setSampleSize(24), 0);
    int32_t bits = 0;
    ASSERT_EQ(project->getSampleSize(&bits), 0);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(document->getSetup()->sampleSize, 24);
}

TEST_F(FilterProject, LengthOnlyIfLongerLeavesAShorterOneAlone)
{
    const PFilterTime ten = seconds(10.0);
    ASSERT_EQ(project->setLength(&ten, false), 0);
    ASSERT_DOUBLE_EQ(root()->getLength(), 10.0);
    // A length that is not longer is still answered with 0, so the result code does not tell
    // whether the length changed; the root has to be asked. Here 9.999 against 10.0 leaves 10.0.
    const PFilterTime shorter = seconds(9.999);
    EXPECT_EQ(project->setLength(&shorter, true), 0);
    EXPECT_DOUBLE_EQ(root()->getLength(), 10.0);
    // Equal lengths are the boundary of the comparison and count as success too.
    const PFilterTime same = seconds(10.0);
    EXPECT_EQ(project->setLength(&same, true), 0);
    const PFilterTime longer = seconds(10.5);
    EXPECT_EQ(project->setLength(&longer, true), 0);
    EXPECT_DOUBLE_EQ(root()->getLength(), 10.5);
    PFilterTime read = seconds(0.0);
    ASSERT_EQ(project->getLength(&read), 0);
    EXPECT_DOUBLE_EQ(read.value, 10.5);
}

TEST_F(FilterProject, StartInBarsComesOutInTheHostsTicks)
{
    // Two quarter notes from a component that counts 960 per quarter note.
    const PFilterTime start = ticks(1920.0, 960.0);
    ASSERT_EQ(project->setStart(&start), 0);
    // The setup's start is now set directly as a musical time of 960 ticks, so both reads below
    // convert from a start kept in bars, whatever domain setStart used.
    document->getSetup()->start = TTime(TTimeDomain(root()->getTempoMap(), root()->getSignatureMap()), 960.0);
    // A format of -1 with a rate of 0 asks for the project's own form, and the getter fills in
    // format and rate along with the value. A time that arrives with a real format, like the
    // seconds below, is converted to that format instead.
    PFilterTime own = FilterFixture::own();
    ASSERT_EQ(project->getStart(&own), 0);
    EXPECT_EQ(own.format, kFilterTicks);
    EXPECT_DOUBLE_EQ(own.rate, 480.0);
    EXPECT_DOUBLE_EQ(own.value, 960.0);
    PFilterTime inSeconds = seconds(0.0);
    ASSERT_EQ(project->getStart(&inSeconds), 0);
    // 960 ticks at 480 per quarter note are 2 quarter notes, and at 120 BPM each lasts 0.5 s,
    // which gives 1.0 s.
    EXPECT_DOUBLE_EQ(inSeconds.value, 1.0); // two beats at 120 BPM
}

TEST_F(FilterProject, TheNameIsCutTo1023CharactersAndOtherInterfacesAreRefused)
{
    // The lengths lie on both sides of the limit: 1022 and 1023 come back whole, 1024 and 2000
    // come back as 1023.
    for (const size_t length : {size_t(1022), size_t(1023), size_t(1024), size_t(2000)}) {
        const std::string name(length, 'n');
        document->setName(name.c_str());
        // The buffer holds more than 1023 characters and a terminator, and it is filled with 'x'
        // so that a missing terminator shows up as a name that is too long rather than as a chance
        // zero byte.
        std::string buffer(1100, 'x');
        ASSERT_EQ(project->getName(buffer.data()), 0);
        EXPECT_EQ(std::string(buffer.c_str()).size(), std::min(length, size_t(1023))) << length;
    }
    // A non-null start value proves that the refusal itself clears the pointer.
    void* face = reinterpret_cast<void*>(1);
    EXPECT_EQ(project->queryInterface(PFilterEventInterface::iidBytes, &face), -1);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(project->queryInterface(CmUnknownInterface::iidBytes, &face), 0);
    // A void pointer carries no type, so the address handed out must be that of the
    // PFilterProjectInterface base, which can differ from the address of the whole object.
    EXPECT_EQ(face, static_cast<PFilterProjectInterface*>(project.get()));
}

TEST_F(FilterProject, TracksAreMadeByKindAndListedInTheirOrder)
{
    void* refused = nullptr;
    // Kinds that cannot be created answer 1: automation tracks, and the number 5.
    EXPECT_EQ(project->createTrack(kFilterAutomationTrack, &refused), 1);
    EXPECT_EQ(project->createTrack(5, &refused), 1);
    MTrackEvent* audio1 = addTrack(kFilterAudioTrack);
    MTrackEvent* midi = addTrack(kFilterMidiTrack);
    MTrackEvent* audio2 = addTrack(kFilterAudioTrack);
    ASSERT_TRUE(audio1 && midi && audio2);
    // The index counts within the kind asked for, and kind 9 matches every track here. With the
    // order audio1, midi, audio2, index 1 of kind 0 is audio2, and so is index 2 of kind 9. The
    // last two rows ask one past the end, of the single MIDI track and of all three tracks.
    const struct {
        int32_t index, kind;
        MTrackEvent* expected;
    } lookups[] = {{0, 1, midi}, {1, 0, audio2}, {2, 9, audio2}, {0, 9, audio1}, {1, 1, nullptr}, {3, 9, nullptr}};
    for (const auto& l : lookups) {
        // A failed lookup must write null over this value, since the expected handle is null in
        // those rows.
        void* found = reinterpret_cast<void*>(1);
        EXPECT_EQ(project->getTrack(l.index, l.kind, &found), l.expected ? 0 : 1) << l.index << " " << l.kind;
        EXPECT_EQ(found, handle(l.expected)) << l.index << " " << l.kind;
    }
    int32_t kind = -1;
    ASSERT_EQ(project->getTrackKind(handle(midi), &kind), 0);
    EXPECT_EQ(kind, kFilterMidiTrack);
    int32_t format = -1;
    double rate = 0.0;
    ASSERT_EQ(project->getTrackTimeFormat(handle(midi), &format, &rate), 0);
    EXPECT_EQ(format, kFilterTicks);
    EXPECT_DOUBLE_EQ(rate, 480.0);
    // The track's own domain again changes nothing.
    EXPECT_EQ(project->setTrackTimeFormat(handle(midi), kFilterTicks, 480.0), 0);
    EXPECT_TRUE(midi->getDomain().isMusical());

    // The marker track: the project's own, handed out until it is in the project.
    int32_t markers = -1;
    // The count covers tracks that are in the project, so it is 0 before insertTrack and 1 after
    // it, although createTrack hands the marker track out in between.
    ASSERT_EQ(project->getTrackCount(kFilterMarkerTrack, &markers), 0);
    EXPECT_EQ(markers, 0);
    void* marker = nullptr;
    ASSERT_EQ(project->createTrack(kFilterMarkerTrack, &marker), 0);
    ASSERT_NE(marker, nullptr);
    // 77 is a value no call here returns, so it shows whether a refused getTrackKind wrote
    // anything. Unlike getTrack, which nulls its output on failure, this call leaves it alone.
    kind = 77;
    EXPECT_EQ(project->getTrackKind(marker, &kind), 1);
    EXPECT_EQ(kind, 77) << "the kind is left as it was";
    ASSERT_EQ(project->insertTrack(marker), 0);
    ASSERT_EQ(project->getTrackCount(kFilterMarkerTrack, &markers), 0);
    EXPECT_EQ(markers, 1);
    void* again = nullptr;
    // Once the marker track is in the project a further request is refused, so a component must
    // keep the handle it was given.
    EXPECT_EQ(project->createTrack(kFilterMarkerTrack, &again), 1);

    // One video track a project.
    registerVideoTrackKind();
    void* video = nullptr;
    ASSERT_EQ(project->createTrack(kFilterVideoTrack, &video), 0);
    ASSERT_EQ(project->getTrackKind(video, &kind), 0);
    EXPECT_EQ(kind, kFilterVideoTrack);
    ASSERT_EQ(project->insertTrack(video), 0);
    void* second = nullptr;
    EXPECT_EQ(project->createTrack(kFilterVideoTrack, &second), 1);

    EXPECT_EQ(project->removeTrack(handle(audio2)), 0);
    EXPECT_EQ(project->removeTrack(handle(audio2)), 1) << "in no list any more";
}

TEST_F(FilterProject, ANewTimeFormatMovesTheTracksPartsWithItAndLeavesNoUndoStep)
{
    MTrackEvent* midi = addTrack(kFilterMidiTrack);
    ASSERT_NE(midi, nullptr);
    // The part is built in the order a component follows: create it, give it start and length,
    // then insert it. The positions are in ticks at 480 per quarter note, which is the track's own
    // format at this point.
    PFilterEventInterface* cursor = writeCursor(midi);
    void* part = nullptr;
    ASSERT_EQ(cursor->createEvent(kFilterMidiPart, &part), 0);
    const PFilterTime start = ticks(960.0), length = ticks(1920.0);
    cursor->setStart(part, &start);
    cursor->setLength(part, &length);
    ASSERT_EQ(cursor->insertEvent(part), 0);
    cursor->release();
    auto* event = static_cast<MEvent*>(object(part));
    ASSERT_DOUBLE_EQ(event->getStart(), 960.0);
    // The count is taken after the part is in, so the comparison at the end covers just the two
    // format changes.
    const int32_t undoSteps = root()->getActionProcessor()->countUndoActions();

    // At the new project's 120 BPM the part lies at 1 s; its span is counted in its own
    // content's ticks, which stay.
    ASSERT_EQ(project->setTrackTimeFormat(handle(midi), kFilterSeconds, 1.0), 0);
    EXPECT_FALSE(midi->getDomain().isMusical());
    // 960 ticks are 2 quarter notes, 1.0 s at 120 BPM. The length keeps the number 1920 because it
    // is measured in the part's content, not in the track's domain; converting it too would change
    // how much of the content is heard.
    EXPECT_NEAR(event->getStart(), 1.0, 1e-9);
    EXPECT_NEAR(event->getLength(), 1920.0, 1e-6);
    int32_t format = -1;
    double rate = 0.0;
    ASSERT_EQ(project->getTrackTimeFormat(handle(midi), &format, &rate), 0);
    EXPECT_EQ(format, kFilterSeconds);
    // And back into the project's bars.
    ASSERT_EQ(project->setTrackTimeFormat(handle(midi), kFilterTicks, 480.0), 0);
    EXPECT_TRUE(midi->getDomain().isMusical());
    // The way back goes through seconds in floating point, so the values are compared with a
    // tolerance rather than exactly.
    EXPECT_NEAR(event->getStart(), 960.0, 1e-6);
    EXPECT_NEAR(event->getLength(), 1920.0, 1e-6);
    EXPECT_EQ(root()->getActionProcessor()->countUndoActions(), undoSteps) << "a component's run is no user action";
    // A handle is an untyped pointer to an object, so a component can pass one of the wrong kind.
    // The root is a valid object but no track, and the call has to answer 1.
    EXPECT_EQ(project->setTrackTimeFormat(handle(root()), kFilterSeconds, 1.0), 1) << "no track";
}

TEST_F(FilterProject, ChannelsSetAnAudioTracksWidthOnly)
{
    MTrackEvent* track = addTrack(kFilterAudioTrack);
    MTrackEvent* midi = addTrack(kFilterMidiTrack);
    ASSERT_TRUE(track && midi);
    auto* audio = static_cast<MAudioTrackEvent*>(track);
    // Two or more channels mean stereo, one or fewer mean mono. The sequence ends with 2 after 0
    // so that a mono track is also seen to widen again; the first 2 alone could pass on a track
    // that was stereo from the start.
    for (const auto& [channels, stereo] : {std::pair{2, true}, {3, true}, {1, false}, {0, false}, {2, true}}) {
        EXPECT_EQ(project->setTrackChannels(handle(track), channels), 0);
        EXPECT_EQ(audio->isStereo(), stereo) << channels;
    }
    EXPECT_EQ(project->setTrackChannels(handle(midi), 2), 1);
    EXPECT_EQ(project->setTrackName(handle(track), "Drums"), 0);
    char name[kFilterTextSize];
    ASSERT_EQ(project->getEventName(handle(track), name), 0);
    EXPECT_STREQ(name, "Drums");
    // The document is an object but not an event, so it has no event name to give.
    EXPECT_EQ(project->getEventName(handle(document), name), 1);
}

TEST_F(FilterProject, CursorsOpenInTheModeTheComponentAsks)
{
    MTrackEvent* track = addTrack(kFilterAudioTrack);
    ASSERT_NE(track, nullptr);
    // The interface numbers its modes differently from the accessor: 0 opens accessor mode 2, 1
    // opens 0 and 2 opens 1. Unknown modes such as 5 and -1 are not refused but open accessor mode
    // 0, the same as mode 1.
    for (const auto& [mode, accessor] : {std::pair{0, 2}, {1, 0}, {2, 1}, {5, 0}, {-1, 0}}) {
        PFilterEventInterface* cursor = nullptr;
        ASSERT_EQ(project->openTrackEvents(handle(track), mode, &cursor), 0);
        auto* opened = static_cast<PFilterEvent*>(cursor);
        ASSERT_NE(opened->getAccessor(), nullptr);
        EXPECT_EQ(opened->getAccessor()->getMode(), accessor) << mode;
        // The live count must rise to 1 and fall back to 0 in each turn, so a cursor that is not
        // destroyed by its last release is caught at the mode that leaked it.
        EXPECT_EQ(filterInterfaces::liveCount(), 1);
        EXPECT_EQ(cursor->release(), 0u);
        EXPECT_EQ(filterInterfaces::liveCount(), 0);
    }
    // An empty track's playback cursor lists nothing; a marker track has none.
    PFilterEventInterface* playback = nullptr;
    ASSERT_EQ(project->openPlaybackEvents(handle(track), 0, &playback), 0);
    int32_t count = -1;
    ASSERT_EQ(playback->getCount(&count), 0);
    EXPECT_EQ(count, 0);
    void* event = reinterpret_cast<void*>(1);
    // Reaching the end is reported as 1, and on an empty track the first call is already at the
    // end.
    EXPECT_EQ(playback->next(&event), 1);
    playback->release();
    void* marker = nullptr;
    ASSERT_EQ(project->createTrack(kFilterMarkerTrack, &marker), 0);
    PFilterEventInterface* none = nullptr;
    EXPECT_EQ(project->openPlaybackEvents(marker, 0, &none), 1);
    EXPECT_EQ(none, nullptr);
}

TEST_F(FilterProject, TemposAndSignaturesCrossInTheComponentsTicks)
{
    // 1920 ticks at 960 per quarter note are 2 quarter notes, which is 960 at the project's 480.
    // The two reads below ask for the same event in either resolution. It has index 1 because
    // index 0 is the tempo a new project begins with.
    ASSERT_EQ(project->setTempo(1920.0, 960, 140.0), 0);
    double position = 0.0;
    float bpm = 0.0f;
    ASSERT_EQ(project->getTempo(1, 960, &position, &bpm), 0);
    EXPECT_DOUBLE_EQ(position, 1920.0);
    EXPECT_FLOAT_EQ(bpm, 140.0f);
    ASSERT_EQ(project->getTempo(1, 480, &position, &bpm), 0);
    EXPECT_DOUBLE_EQ(position, 960.0);
    // Within 0.0001 project ticks the same event changes; beyond it a new one goes in.
    ASSERT_EQ(project->setTempo(960.00009, 480, 150.0), 0);
    EXPECT_EQ(project->getTempo(2, 480, &position, &bpm), 1);
    ASSERT_EQ(project->getTempo(1, 480, &position, &bpm), 0);
    EXPECT_FLOAT_EQ(bpm, 150.0f);
    // The distance is now 0.0002, so a third event is made at index 2 and index 3 becomes the
    // first one past the end.
    ASSERT_EQ(project->setTempo(960.0002, 480, 100.0), 0);
    EXPECT_EQ(project->getTempo(2, 480, &position, &bpm), 0);
    EXPECT_EQ(project->getTempo(3, 480, &position, &bpm), 1);
    EXPECT_EQ(project->getTempo(-1, 480, &position, &bpm), 1);
    EXPECT_EQ(project->getTempo(0, 0, &position, &bpm), 1) << "no ticks per quarter note";
    EXPECT_EQ(project->setTempo(0.0, -480, 100.0), 1);
    // With indices 0 to 2 in use, 3 and -1 lie just outside the range and must remove nothing.
    EXPECT_EQ(project->removeTempo(3), 1);
    EXPECT_EQ(project->removeTempo(-1), 1);
    EXPECT_EQ(project->removeTempo(2), 0);
    EXPECT_EQ(project->getTempo(2, 480, &position, &bpm), 1);

    int32_t numerator = 0, denominator = 0;
    ASSERT_EQ(project->getSignature(0, 96, &position, &numerator, &denominator), 0);
    EXPECT_DOUBLE_EQ(position, 0.0);
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);
    // The position comes back as the whole tick 1000. It is not moved to a bar line: a 4/4 bar is
    // 1920 ticks long here, so 1000 lies inside the first bar.
    ASSERT_EQ(project->setSignature(1000.5, 480, 3, 4), 0);
    ASSERT_EQ(project->getSignature(1, 480, &position, &numerator, &denominator), 0);
    EXPECT_DOUBLE_EQ(position, 1000.0);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(project->getSignature(2, 480, &position, &numerator, &denominator), 1);
    EXPECT_EQ(project->removeSignature(2), 1);
    EXPECT_EQ(project->removeSignature(1), 0);
    EXPECT_EQ(project->getSignature(1, 480, &position, &numerator, &denominator), 1);
}

TEST_F(FilterProject, MediaAreMadeOnceAndCountedByKind)
{
    const fs::path wave = projectFolder() / "Take.wave";
    writeWave(wave, 4410);
    void* clip = nullptr;
    ASSERT_EQ(project->createMedia(kFilterAudioMedia, wave.c_str(), &clip), 0);
    ASSERT_NE(clip, nullptr);
    // A second request for the same path is refused and nulls the output instead of returning the
    // existing clip. A component that wants that clip asks findMedia, as below.
    void* twice = reinterpret_cast<void*>(1);
    EXPECT_EQ(project->createMedia(kFilterAudioMedia, wave.c_str(), &twice), 1);
    EXPECT_EQ(twice, nullptr);
    void* found = nullptr;
    ASSERT_EQ(project->findMedia(wave.c_str(), &found), 0);
    EXPECT_EQ(found, clip);
    // This clip goes into the pool directly, without a file. The test keeps its own reference,
    // since it uses the handle further down, and gives it back in the last line.
    auto* video = new PVideoClip();
    root()->getPool()->addMedia(video);
    // Kinds 1 and 2 count one item each; 0 and the unknown 7 both count everything in the pool.
    for (const auto& [kind, expected] : {std::pair{0, 2}, {7, 2}, {1, 1}, {2, 1}}) {
        int32_t count = -1;
        ASSERT_EQ(project->getMediaCount(kind, &count), 0);
        EXPECT_EQ(count, expected) << kind;
    }
    EXPECT_EQ(project->getMedia(kFilterAudioMedia, 0, &found), 0);
    EXPECT_EQ(project->getMedia(kFilterAudioMedia, 1, &found), 1) << "the index equal to the count";
    int32_t kind = -1;
    ASSERT_EQ(project->getMediaKind(clip, &kind), 0);
    EXPECT_EQ(kind, kFilterAudioMedia);
    ASSERT_EQ(project->getMediaKind(handle(video), &kind), 0);
    EXPECT_EQ(kind, kFilterVideoMedia);
    MTrackEvent* track = addTrack(kFilterAudioTrack);
    // An object that is no media still gets a successful answer here, with kFilterAnyMedia as the
    // kind, so callers must look at the kind and not just at the result.
    ASSERT_EQ(project->getMediaKind(handle(track), &kind), 0);
    EXPECT_EQ(kind, kFilterAnyMedia);
    // A refused channel count is written as 0, so the 7 must not survive.
    int32_t channels = 7;
    EXPECT_EQ(project->getChannelCount(handle(video), &channels), 1);
    EXPECT_EQ(channels, 0);
    ASSERT_EQ(project->getChannelCount(clip, &channels), 0);
    // The numbers from here on follow from writeWave, which writes one channel of 16 bits at 44100
    // Hz.
    EXPECT_EQ(channels, 1);
    float rate = 0.0f;
    ASSERT_EQ(project->getMediaSampleRate(clip, &rate), 0);
    EXPECT_EQ(rate, 44100.0f);
    int32_t bits = 0;
    ASSERT_EQ(project->getBitsPerSample(clip, &bits), 0);
    EXPECT_EQ(bits, 16);
    char path[kFilterTextSize];
    ASSERT_EQ(project->getMediaPath(clip, path), 0);
    EXPECT_EQ(std::string(path), wave.string());
    // A plain item's file status: present, then gone.
    FNPath other((projectFolder() / "Other.bin").c_str(), kPathFile);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the check looks for it.
    std::ofstream((projectFolder() / "Other.bin").string()) << "x";
    auto* plain = new PMediaDescriptor(&other);
    EXPECT_EQ(project->checkMediaFiles(handle(plain)), 0);
    fs::remove(projectFolder() / "Other.bin");
    EXPECT_EQ(project->checkMediaFiles(handle(plain)), 1);
    // An object that is no media gives the same answer as a missing file, so 1 alone does not say
    // which of the two it was.
    EXPECT_EQ(project->checkMediaFiles(handle(track)), 1);
    plain->release();
    ASSERT_EQ(project->markMediaCreated(clip), 0);
    EXPECT_TRUE(static_cast<PMediaDescriptor*>(object(clip))->hasMediaFlag(PMediaDescriptor::kCreated));
    video->release();
}

TEST_F(FilterProject, AStreamsNameDropsAnExtensionOfUpToFiveCharacters)
{
    // The characters after the dot are counted: "wave" has 4 and "aiff5" has 5, so both are
    // dropped, while "toolong" has 7 and stays part of the name. The file names differ because
    // createMedia refuses a path that is already in the pool.
    for (const auto& [file, name] : {std::pair{"Take.wave", "Take"}, {"Take.aiff5", "Take"}, {"Take.toolong", "Take.toolong"}}) {
        const fs::path wave = projectFolder() / file;
        writeWave(wave, 441);
        void* clip = nullptr;
        ASSERT_EQ(project->createMedia(kFilterAudioMedia, wave.c_str(), &clip), 0) << file;
        AudioStream* stream = static_cast<PAudioClip*>(object(clip))->getAudioStream();
        ASSERT_NE(stream, nullptr);
        char buffer[kFilterTextSize];
        // The cast to CmObject comes before the conversion to void*, because handles are turned
        // back into CmObject pointers; a derived pointer passed directly could carry a different
        // address.
        ASSERT_EQ(project->getMediaName(static_cast<CmObject*>(stream), buffer), 0);
        EXPECT_STREQ(buffer, name) << file;
    }
}

TEST_F(FilterProject, SourceReferencesTakeSecondsAndReadDefaultsWithoutStoring)
{
    const fs::path wave = projectFolder() / "Take.wav";
    writeWave(wave, 441);
    void* clip = nullptr;
    ASSERT_EQ(project->createMedia(kFilterAudioMedia, wave.c_str(), &clip), 0);
    // 9 must be replaced by the default 0, although the clip has no source information yet.
    int32_t channel = 9;
    ASSERT_EQ(project->getSourceChannel(clip, &channel), 0);
    EXPECT_EQ(channel, 0);
    bool has = true;
    ASSERT_EQ(project->hasSourceInfo(clip, &has), 0);
    EXPECT_FALSE(has) << "reading stored nothing";
    // The number is taken as seconds whatever format comes with it. 960 ticks would be 1.0 s at
    // 120 BPM, but the value read back is 960 with the format set to seconds.
    const PFilterTime twoQuarters = ticks(960.0);
    ASSERT_EQ(project->setSourceStart(clip, &twoQuarters), 0);
    PFilterTime start = own();
    ASSERT_EQ(project->getSourceStart(clip, &start), 0);
    EXPECT_DOUBLE_EQ(start.value, 960.0);
    EXPECT_DOUBLE_EQ(start.rate, 1.0);
    EXPECT_EQ(start.format, kFilterSeconds);
    ASSERT_EQ(project->setSourceChannel(clip, 3), 0);
    ASSERT_EQ(project->setSourceName(clip, "Reel 7"), 0);
    ASSERT_EQ(project->hasSourceInfo(clip, &has), 0);
    EXPECT_TRUE(has);
    ASSERT_EQ(project->getSourceChannel(clip, &channel), 0);
    EXPECT_EQ(channel, 3);
    char name[kFilterTextSize];
    ASSERT_EQ(project->getSourceName(clip, name), 0);
    EXPECT_STREQ(name, "Reel 7");
    ASSERT_EQ(project->getSourceStart(clip, &start), 0);
    EXPECT_DOUBLE_EQ(start.value, 960.0) << "later fields keep the earlier ones";
    // A null name is refused; a component cannot use it to clear the stored one.
    EXPECT_EQ(project->setSourceName(clip, nullptr), 1);
}

TEST_F(FilterProject, RemovingKeepsTheFileAndDeletingRemovesIt)
{
    const fs::path kept = projectFolder() / "Kept.wav";
    const fs::path gone = projectFolder() / "Gone.wav";
    writeWave(kept, 441);
    writeWave(gone, 441);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(project->createMedia(kFilterAudioMedia, kept.c_str(), &first), 0);
    ASSERT_EQ(project->createMedia(kFilterAudioMedia, gone.c_str(), &second), 0);
    // The extra reference keeps the clip alive whatever removeMedia does with the pool's
    // reference, and it is given back at the end. The second clip gets none, so its handle must
    // not be used after deleteMedia.
    static_cast<CmObject*>(first)->retain();
    EXPECT_EQ(project->removeMedia(first), 0);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(project->deleteMedia(second), 0);
    EXPECT_FALSE(fs::exists(gone));
    int32_t count = -1;
    // Both calls take their item out of the pool; they differ in what happens to the file on disk.
    ASSERT_EQ(project->getMediaCount(kFilterAnyMedia, &count), 0);
    EXPECT_EQ(count, 0);
    static_cast<CmObject*>(first)->release();
}

}} // namespace
} // namespace lumetra::test
