/*
 * Checks a clip against small files written for each test: what it reads from its file, how it
 * reacts to new audio, rates and recording, and what survives saving, copying and renaming. Tests
 * of change flags follow one pattern: a Watch is put on the clip, didChange() closes the changes
 * so far, one call is made, and the flags since then are read. Image tests look at the queue of
 * build requests instead of at computed peaks. Roots and user events that a test attaches are
 * taken off again where the clip goes on without them.
 */
#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/files/formats/AiffRexData.h"
#include "audio/files/formats/BroadcastAttributes.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/images/AudioImage.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MMarkerEvent.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/files/codecs/tests/OggTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

class ClipTest : public ClipFixture {};

TEST_F(ClipTest, AClipFromAPathTakesRateLengthLoopAndDomainFromItsFile)
{
    AudioShape shape;
    shape.channels = 2;
    shape.rate = 48000.0;
    // Samples are interleaved, so 2 * 500 values make 500 stereo frames.
    shape.samples.assign(2 * 500, 100);
    shape.loopStart = 10;
    shape.loopEnd = 400;
    Ref<PAudioClip> clip(clipOver(path("take.aif"), shape));
    EXPECT_EQ(clip->getLength(), 500);
    EXPECT_EQ(clip->getSampleRate(), 48000.0);
    EXPECT_EQ(clip->getNumChannels(), 2);
    EXPECT_EQ(clip->getChannelCount(), 2);
    EXPECT_EQ(clip->getBitsPerSample(), 16);
    EXPECT_EQ(clip->getTimeDomain().getId(), kDomainSamples);
    // The clip has no root here, so its own file gives the rate.
    EXPECT_TRUE(clip->getTimeDomain().isSameDomain(TTimeDomain(kDomainSamples, 48000.0)));
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), 10);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopRight), 400);
    EXPECT_EQ(clip->getOriginTime(), 0.0) << "a file without an origin keeps 0.0";
    // The name is the file's without its extension.
    EXPECT_STREQ(clip->getName().text(), "take");
    EXPECT_TRUE(clip->isA("PAudioClip") && clip->isA("PMediaDescriptor") && clip->isA("MListNode") &&
                clip->isA("MDataNode") && clip->isA("GModel") && clip->isA("FShared"));
    EXPECT_EQ(clip->getAudioMedia(), clip.get());
    EXPECT_EQ(clip->getFileStatus(), PMediaDescriptor::kStatusPresent);
}

TEST_F(ClipTest, OriginTimeComesFromTheFileOnlyWhenFinite)
{
    writeAudio(path("o.wav"), {});
    // Infinity and NaN stand for damaged values in a file; one of them as a time would spoil each
    // position computed from it, so the clip falls back to 0.0.
    const double cases[] = {12.5, std::numeric_limits<double>::infinity(), std::nan("")};
    for (double origin : cases) {
        Ref<FNPath> where(nativePath(path("o.wav")));
        Ref<AudioFile> file(new AudioFile(where.get()));
        ASSERT_TRUE(file->ensureFormat());
        // The attribute is set on this AudioFile object, so the clip is built from the object and
        // not from the path.
        file->setFloatAttribute("Origin Time Attribute", origin);
        Ref<PAudioClip> clip(new PAudioClip(file.get()));
        EXPECT_EQ(clip->getOriginTime(), std::isfinite(origin) ? origin : 0.0) << origin;
    }
}

// The engine's disk streaming reads plain PCM: a clip of a compressed file is not played as
// it stands, nor copied without conversion.
TEST_F(ClipTest, ACompressedFileIsNotASupportedFormat)
{
    // The plain file is the counterpart: it shows that both questions can answer yes, so the no
    // for the coded one has a meaning.
    writeAudio(path("pcm.wav"), {});
    ASSERT_TRUE(testing::writeOgg(path("coded.ogg"), testing::testSignal(1, 4000, 44100.0), 1, 44100.0));
    for (const bool compressed : {false, true}) {
        Ref<FNPath> where(nativePath(path(compressed ? "coded.ogg" : "pcm.wav")));
        Ref<PAudioClip> clip(new PAudioClip(where.get()));
        // The compressed file is opened as the clip's audio all the same; only its format is
        // turned down.
        ASSERT_NE(clip->getFirstAudioFile(), nullptr);
        EXPECT_EQ(clip->isFormatSupported(), !compressed) << compressed;
        EXPECT_EQ(clip->canCopyWithoutConversion(), !compressed) << compressed;
    }
}

TEST_F(ClipTest, ALoopOutsideTheAudioGivesNoMarkers)
{
    // The loop is the file's: only 0 <= start < end <= length is taken.
    struct Row {
        int64_t start, end;
        // The file has 100 frames. An end at 100 is allowed because it lies one past the last
        // frame, 101 is not; 99 to 100 is a loop of one frame, and 50 to 50 is empty.
        bool taken;
    } rows[] = {{0, 100, true}, {0, 101, false}, {99, 100, true}, {50, 50, false},
                {0, 1, true},   {-1, 10, false}, {60, 59, false}};
    AudioShape shape;
    shape.loopStart = 10;
    shape.loopEnd = 20;
    Ref<PAudioClip> clip(clipOver(path("loop.aif"), shape));
    ASSERT_EQ(clip->getLength(), 100);
    for (const Row& row : rows) {
        // Changes the loop in memory; the file on disk is not rewritten for each row.
        clip->getFirstAudioFile()->getLoopPoints() = {row.start, row.end};
        // Reloading replaces the markers rather than adding to them: after a taken loop, a row
        // with a bad one has to bring the count from 2 back to 0.
        clip->reloadMarkers();
        EXPECT_EQ(clip->getEventCount(), row.taken ? 2 : 0) << row.start << ".." << row.end;
    }
}

// The domain must not be remembered by the clip. A rate changed on the root shows at the next
// question without any call to the clip, and taking the root away brings back the file's 44100.
TEST_F(ClipTest, TheDomainFollowsTheRootsRateOnEveryQuestion)
{
    AudioShape shape;
    shape.rate = 44100.0;
    Ref<PAudioClip> clip(clipOver(path("a.wav"), shape));
    Ref<MRoot> root(new MRoot(nullptr, "Song"));
    root->setSampleRate(48000.0f);
    clip->setRoot(root.get());
    EXPECT_TRUE(clip->getTimeDomain().isSameDomain(TTimeDomain(kDomainSamples, 48000.0)));
    root->setSampleRate(96000.0f);
    EXPECT_TRUE(clip->getDomain().isSameDomain(TTimeDomain(kDomainSamples, 96000.0)));
    clip->setRoot(nullptr);
    EXPECT_TRUE(clip->getTimeDomain().isSameDomain(TTimeDomain(kDomainSamples, 44100.0)));
}

// The rate comes in kHz with three decimals. One and two channels have names, and the row with six
// shows the count. The length text closes the line.
TEST_F(ClipTest, InfoTextsNameRateBitsAndChannels)
{
    struct Row {
        int32_t channels;
        double rate;
        int32_t bits;
        const char* begins;
    } rows[] = {
        {2, 48000.0, 24, "48.000 kHz   24 bits   Stereo   "},
        {6, 44100.0, 16, "44.100 kHz   16 bits   6 Channels   "},
        {1, 22050.0, 8, "22.050 kHz   8 bits   Mono   "},
    };
    for (const Row& row : rows) {
        AudioShape shape;
        shape.channels = row.channels;
        shape.rate = row.rate;
        shape.bits = row.bits;
        shape.samples.assign(size_t(row.channels) * 10, 0);
        Ref<PAudioClip> clip(clipOver(path("i.aif"), shape));
        CmStr text;
        ASSERT_TRUE(clip->getInfoText(text));
        const std::string got = text.text();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the text begins with the expected part.
        EXPECT_EQ(got.rfind(row.begins, 0), 0u) << got;
        CmStr length;
        clip->getLengthText(length);
        EXPECT_EQ(got, std::string(row.begins) + length.text());
    }
}

TEST_F(ClipTest, TypeTextCommentAndIconFollowTheFilesAttributes)
{
    Ref<PAudioClip> clip(clipOver(path("t.wav")));
    Watch watch(clip.get());
    AudioFile* file = clip->getFirstAudioFile();
    CmStr text;
    ASSERT_TRUE(clip->getFileTypeText(text));
    EXPECT_STREQ(text.text(), file->getFileType().getDescription());
    EXPECT_STREQ(clip->getIconName(), "AudioClip");
    EXPECT_FALSE(clip->getComment(text));

    // The file takes over the new object; the test keeps no reference to release.
    file->setObjectAttribute("Info String Attribute", new CmString("a comment"));
    ASSERT_TRUE(clip->getComment(text));
    EXPECT_STREQ(text.text(), "a comment");

    file->setObjectAttribute("Broadcast Attributes", new BroadcastAttributes("", "", ""));
    ASSERT_TRUE(clip->getFileTypeText(text));
    EXPECT_STREQ(text.text(), "Broadcast Wave File");
    // A marker text: the call below answers true but must not write to its argument.
    text = "kept";
    ASSERT_TRUE(clip->getComment(text));
    EXPECT_STREQ(text.text(), "kept") << "broadcast attributes leave the text as it is";

    // Slice data set on the clip itself change the icon and tell the users of the clip.
    clip->setRexData(new AiffRexData);
    EXPECT_STREQ(clip->getIconName(), "SliceFile");
    EXPECT_TRUE(clip->getChangeFlags() & MDataNode::kChangedUsers);
    auto* rex = new AiffRexData;
    rex->tempo = 97.5;
    // From here both the clip and its file have REX data, and the two questions rank them
    // differently: the icon goes by the file's, while getRexData() prefers the clip's.
    file->setObjectAttribute("RexAttribute", rex);
    EXPECT_STREQ(clip->getIconName(), "RexFile") << "the file's REX data come first";
    ASSERT_TRUE(clip->getFileTypeText(text));
    // The broadcast attributes are still set on the file, so this also shows that REX data come
    // before them in the type text.
    EXPECT_STREQ(text.text(), "REX - 97.50 bpm");
    EXPECT_NE(clip->getRexData(), rex) << "the clip's own slice data come before the file's";
    // With the clip's own data gone, the file's show through.
    clip->setRexData(nullptr);
    EXPECT_EQ(clip->getRexData(), rex);

    // A clip without audio has no file to ask, and both questions answer false instead of failing.
    Ref<PAudioClip> empty(new PAudioClip);
    EXPECT_FALSE(empty->getFileTypeText(text));
    EXPECT_FALSE(empty->getComment(text));
}

TEST_F(ClipTest, AttributeDefaultsAndTheTransientLoopTempo)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    EXPECT_EQ(clip->getHitpointThreshold(), -1.0);
    EXPECT_EQ(clip->getLoopTempo(), 0.0);
    // The value is stored under the right name but as an integer. The getter takes only a double,
    // so the default -1.0 stays.
    clip->getAttributes().setInt64("HPThreshold", 3);
    EXPECT_EQ(clip->getHitpointThreshold(), -1.0) << "not a double";
    clip->getAttributes().remove("HPThreshold");
    clip->setHitpointThreshold(0.25);
    clip->setLoopTempo(128.0);
    // An entry without a command counts as an edit in memory, but has nothing that could be
    // restored after loading.
    clip->addEditEntry(new PAudioEditData);
    EXPECT_TRUE(clip->hasEdits());
    EXPECT_EQ(clip->getHitpointThreshold(), 0.25);
    EXPECT_EQ(clip->getLoopTempo(), 128.0);

    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        // The inner block ends the writing archive before the stream is rewound and read.
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(clip.get(), true));
    }
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    Ref<CmObject> read(in.readObject("PAudioClip", true));
    auto* back = dynamic_cast<PAudioClip*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getHitpointThreshold(), 0.25);
    EXPECT_EQ(back->getLoopTempo(), 0.0) << "a loop tempo is not saved";
    EXPECT_FALSE(back->hasEdits()) << "stored entries without commands are not kept";
    // Watching starts here, so the flags read below come from clearing the history and not from
    // the setup.
    Watch watch(clip.get());
    clip->clearEditHistory();
    EXPECT_FALSE(clip->hasEdits());
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kClearedHistory);
    ASSERT_NE(back->getAudio(), nullptr);
    // The audio comes back with the clip: the loaded one has the 100 frames of the file without
    // being given a path.
    EXPECT_EQ(back->getLength(), 100);
    EXPECT_TRUE(back->getAudio()->isEqual(clip->getAudio()));
    // The pool's copies and conversions read the clip's own cluster.
    EXPECT_EQ(static_cast<PAudioMedia*>(back)->getAudioStream(), back->getAudio());
}

TEST_F(ClipTest, ClusterAttributeIsRequiredWhenLoading)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    FAttributes saved;
    ASSERT_TRUE(clip->saveAttributes(saved));
    Ref<PAudioClip> back(new PAudioClip);
    EXPECT_TRUE(back->loadAttributes(saved));
    EXPECT_EQ(back->getLength(), 100);
    FAttributes without;
    // The qualified call goes past the override and writes only what the base class saves. The
    // clip's audio is missing from the result, which is the case to be refused.
    ASSERT_TRUE(static_cast<PMediaDescriptor*>(clip.get())->PMediaDescriptor::saveAttributes(without));
    Ref<PAudioClip> none(new PAudioClip);
    EXPECT_FALSE(none->loadAttributes(without));
}

// A new stream can keep the clip's events or take the new file's. Kept ones must stay at the same
// time in the audio: from 44100 to 88200 Hz the loop 100 to 300 becomes 200 to 600. Otherwise the
// loop of the new file, 5 to 50, takes its place.
TEST_F(ClipTest, SetStreamTable)
{
    AudioShape base;
    base.rate = 44100.0;
    base.samples.assign(1000, 500);
    base.loopStart = 100;
    base.loopEnd = 300;
    AudioShape twice = base;
    twice.rate = 88200.0;
    twice.loopStart = 5;
    twice.loopEnd = 50;

    struct Row {
        const char* what;
        bool keep;
        int64_t left, right; // expected markers afterwards
        // Zero means that the row makes no claim about the flag.
        uint32_t eventsFlag;
    } rows[] = {
        {"kept at twice the rate: doubled", true, 200, 600, 0},
        {"replaced by the new file's loop", false, 5, 50, PAudioClip::kChangedClipEvents},
    };
    for (const Row& row : rows) {
        // A closed write accessor writes the markers into the new file: a fresh one each.
        writeAudio(path("twice.aif"), twice);
        Ref<PAudioClip> clip(clipOver(path("base.aif"), base));
        clip->addEditEntry(new PAudioEditData); // an edit that the new audio ends
        Watch watch(clip.get());
        ASSERT_EQ(clip->getMarkerPosition(1), 100);
        // Closes the changes of the setup, such as the added edit, so that the flags below belong
        // to setStream alone.
        clip->didChange();
        Ref<FNPath> where(nativePath(path("twice.aif")));
        Ref<AudioFile> file(new AudioFile(where.get()));
        AudioCluster* old = clip->getAudio();
        // Keeps the old audio alive over the exchange; without this reference it could be gone
        // before it is asked whether it was detached.
        old->retain();
        ASSERT_TRUE(clip->setStream(file.get(), row.keep)) << row.what;
        EXPECT_TRUE(old->isDetached()) << row.what;
        old->release();
        EXPECT_EQ(clip->getMarkerPosition(1), row.left) << row.what;
        EXPECT_EQ(clip->getMarkerPosition(2), row.right) << row.what;
        EXPECT_EQ(clip->getEventCount(), 2) << row.what;
        EXPECT_EQ(clip->getSampleRate(), 88200.0);
        const uint32_t flags = clip->getChangeFlags();
        EXPECT_EQ(flags & (PAudioClip::kChangedAudio | PAudioClip::kChangedAudioRange),
                  PAudioClip::kChangedAudio | PAudioClip::kChangedAudioRange);
        // Edits describe the old audio and mean nothing for the new one, so the history goes with
        // it.
        EXPECT_TRUE(flags & PAudioClip::kClearedHistory);
        EXPECT_TRUE(flags & MDataNode::kChangedRange);
        if (row.eventsFlag) {
            EXPECT_TRUE(flags & row.eventsFlag) << row.what;
        }
        EXPECT_EQ(clip->getCurrentImage(), nullptr) << "a clip without image stays without";
        EXPECT_TRUE(clip->getFile(0)->isEqual(where.get()));
        // Setting the audio that is already there is refused, so nothing is detached or reported
        // for it.
        EXPECT_FALSE(clip->setStream(clip->getAudio(), true)) << "the current audio";
    }
}

TEST_F(ClipTest, SetStreamKeepsRatesAndTakesOnlyClustersAndFiles)
{
    Ref<PAudioClip> clip(clipOver(path("a.aif")));
    // An event of the test's own at frame 40, so that a shift or a loss of events would show.
    addEventTo(clip.get(), new LengthEvent(40.0, 10.0));
    Ref<FNPath> where(nativePath(path("b.aif")));
    writeAudio(path("b.aif"), {});
    Ref<AudioCluster> cluster(new AudioCluster(where.get()));
    ASSERT_TRUE(clip->setStream(cluster.get(), true));
    EXPECT_EQ(clip->getAudio(), cluster.get()) << "a cluster is taken as it is";
    ASSERT_EQ(clip->getEventCount(), 1);
    EXPECT_EQ(clip->getEvent(0)->getStart(), 40.0) << "the same rate keeps the positions";

    // The clip's own file, which only its old audio holds, becomes the new audio.
    Ref<PAudioClip> own(clipOver(path("own.aif")));
    // The file is passed in by the very audio that is about to be dropped, so it has to be held
    // before the old cluster lets go.
    ASSERT_TRUE(own->setStream(own->getFirstAudioFile(), true));
    EXPECT_EQ(own->getLength(), 100);
    EXPECT_TRUE(own->isFileAvailable(-1));

    Ref<AudioMemoryStream> memory(new AudioMemoryStream);
    // A stream of another class is accepted, but as taking the audio away: the call answers true
    // and the clip ends up with length 0 and no events.
    ASSERT_TRUE(clip->setStream(memory.get(), false));
    EXPECT_EQ(clip->getAudio(), nullptr) << "another class leaves no audio";
    EXPECT_EQ(clip->getEventCount(), 0);
    EXPECT_EQ(clip->getLength(), 0);
    // The clip still counts one file although none is available, so a count above zero does not
    // mean that there is audio.
    EXPECT_EQ(clip->getFileCount(), 1);
    EXPECT_FALSE(clip->isFileAvailable(-1));
}

// Peaks computed for one file can serve the next when the rate is the same. The clip then gets a
// new image whose first request is to reuse the old peaks from frame 0 to the end, written as -1.
// At another rate it looks for a stored image, and here there is none.
TEST_F(ClipTest, SetStreamAtTheSameRateReusesTheImageElseTakesTheStoredOne)
{
    Ref<PAudioClip> clip(clipOver(path("a.aif")));
    PAudioImage* first = clip->getImage(true);
    ASSERT_NE(first, nullptr);
    writeAudio(path("b.aif"), {});
    Ref<FNPath> where(nativePath(path("b.aif")));
    Ref<AudioFile> same(new AudioFile(where.get()));
    ASSERT_TRUE(clip->setStream(same.get(), true));
    PAudioImage* second = clip->getCurrentImage();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Asserted first, because front() on an empty list is undefined.
    ASSERT_FALSE(second->getData()->getRequests().empty());
    EXPECT_EQ(second->getData()->getRequests().front(), (AudioImage::Request{AudioImage::Request::kReuse, 0, -1}));

    AudioShape other;
    other.rate = 22050.0;
    writeAudio(path("c.aif"), other);
    Ref<FNPath> elsewhere(nativePath(path("c.aif")));
    Ref<AudioFile> slower(new AudioFile(elsewhere.get()));
    ASSERT_TRUE(clip->setStream(slower.get(), true));
    EXPECT_EQ(clip->getCurrentImage(), nullptr) << "no folder for a stored image: none";
}

TEST_F(ClipTest, ChangeRateScalesStartsAndOnlyPositiveLengths)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Ref<MRoot> root(new MRoot(nullptr, "Song"));
    root->setSampleRate(44100.0f);
    clip->setRoot(root.get());
    // An event without length must stay without length, while its start moves like the others.
    auto* zero = new LengthEvent(10.0, 0.0);
    auto* sized = new LengthEvent(20.0, 5.0);
    addEventTo(clip.get(), zero);
    addEventTo(clip.get(), sized);
    // A user event is not one of the clip's own events; it records the factor it is told, so that
    // it can adapt itself.
    Ref<LengthEvent> user(new LengthEvent);
    clip->addUserEvent(user.get());
    auto* action = new GAction("Edit", "Command");
    // Something to undo in the project. Its positions would be in the old rate after the change,
    // so the action must be gone afterwards.
    action->setReversible(true);
    root->getActionProcessor()->add(action);
    action->release();
    ASSERT_EQ(root->getActionProcessor()->countUndoActions(), 1);
    clip->didChange();

    // Positions double with the rate: starts 10 and 20 go to 20 and 40, and the length 5 goes to
    // 10.
    clip->changeRate(2.0f);
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0) << "the project's undo is cleared";
    EXPECT_EQ(zero->getStart(), 20.0);
    EXPECT_EQ(zero->getLength(), 0.0);
    EXPECT_EQ(sized->getStart(), 40.0);
    EXPECT_EQ(sized->getLength(), 10.0);
    EXPECT_EQ(user->factors, std::vector<float>{2.0f});
    clip->removeUserEvent(user.get());
    clip->setRoot(nullptr);

    // Outside a project the flags wait for the notification.
    Watch watch(clip.get());
    // Gives the rate change a history to clear; didChange() on the next line then hides the flags
    // of adding it.
    clip->addEditEntry(new PAudioEditData);
    clip->didChange();
    // Halving undoes the doubling above: the start goes from 40 to 20 and the length from 10 to 5.
    clip->changeRate(0.5f);
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kClearedHistory);
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kChangedClipEvents);
    EXPECT_EQ(sized->getStart(), 20.0);
    EXPECT_EQ(sized->getLength(), 5.0);
}

// The clip names a changing event as long as one event alone has grown the range. The same event
// may come again, but a second one ends it, and the first cannot win it back until didChange()
// starts afresh.
TEST_F(ClipTest, TheChangingEventIsTheOneEventThatGrewTheRange)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Watch watch(clip.get());
    Ref<LengthEvent> a(new LengthEvent(1.0, 2.0)), b(new LengthEvent(5.0, 1.0));
    clip->didChange();
    clip->addRangeOf(a.get());
    clip->addRangeOf(a.get());
    EXPECT_EQ(clip->getChangingEvent(), a.get());
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kChangedClipEvents);
    EXPECT_FALSE(clip->getChangeFlags() & MDataNode::kChangedRange) << "without the range flag";
    clip->addRangeOf(b.get());
    EXPECT_EQ(clip->getChangingEvent(), nullptr);
    clip->addRangeOf(a.get());
    EXPECT_EQ(clip->getChangingEvent(), nullptr) << "none until the next notification";
    clip->didChange();
    clip->addRangeOf(b.get());
    EXPECT_EQ(clip->getChangingEvent(), b.get());
}

// The start is cut to a whole frame and the length is rounded from there. For 2.9 to 10.5 the
// first frame is 2 and 10.5 - 2 = 8.5 gives 9; for an end of 10.4 it is 8.4, which gives 8.
TEST_F(ClipTest, RangeFramesRoundTheLengthOnly)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Watch watch(clip.get());
    clip->didChange();
    // Starting at -1 keeps leftovers apart from a real answer of 0.
    int64_t first = -1, length = -1;
    EXPECT_FALSE(clip->getRangeFrames(first, length)) << "empty";
    struct Row {
        double start, end;
        int64_t first, length;
    } rows[] = {{2.4, 10.2, 2, 8}, {2.9, 10.4, 2, 8}, {2.9, 10.5, 2, 9}, {0.0, 0.0, 0, 0}, {3.0, 3.49, 3, 0}};
    for (const Row& row : rows) {
        clip->didChange();
        clip->extendChangedRange(row.start, row.end, true);
        // A range from 0 to 0 is still a range: once it was extended the answer is true with
        // length 0, unlike the untouched one above.
        ASSERT_TRUE(clip->getRangeFrames(first, length));
        EXPECT_EQ(first, row.first) << row.start << " " << row.end;
        EXPECT_EQ(length, row.length) << row.start << " " << row.end;
    }
}

TEST_F(ClipTest, AudioChangesMarkFlagsAndRebuildTheImage)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Watch watch(clip.get());
    clip->didChange();
    // A change of no frames is no change: it answers false and leaves the flags alone.
    EXPECT_FALSE(clip->audioChanged(10, 0));
    EXPECT_FALSE(clip->audioLengthChanged(10, 0));
    EXPECT_EQ(clip->getChangeFlags(), 0u);
    EXPECT_TRUE(clip->audioChanged(10, 5)) << "true without an image";
    EXPECT_EQ(clip->getChangeFlags(), PAudioClip::kChangedAudioRange);

    PAudioImage* image = clip->getImage(true);
    // Creating the image puts requests of its own in the queue; they are cleared so that only
    // those of the two changes remain.
    image->getData()->clearRequests();
    clip->didChange();
    // A negative count means that frames were taken out: 7 of them at frame 20.
    EXPECT_TRUE(clip->audioLengthChanged(20, -7));
    EXPECT_EQ(clip->getChangeFlags(), 0x1020u);
    int64_t first = 0, count = 0;
    ASSERT_TRUE(clip->getChangedRange(first, count));
    EXPECT_EQ(first, 20);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(clip->getLengthChange(), -7);
    EXPECT_TRUE(clip->audioChanged(3, 4));
    using R = AudioImage::Request;
    // The requests stay in the order of the changes. A changed length first shifts the peaks
    // behind it, while a change in place only builds its 4 frames from 3 on.
    EXPECT_EQ(image->getData()->getRequests(), (std::vector<R>{{R::kShiftAndBuild, 20, -7}, {R::kBuild, 3, 4}}));
    clip->didChange();
    EXPECT_FALSE(clip->getChangedRange(first, count)) << "valid only while flagged";
}

TEST_F(ClipTest, CopiesAndRangesShareNoAudioAndReuseThePeaks)
{
    AudioShape shape;
    shape.samples.assign(1000, 7);
    Ref<PAudioClip> clip(clipOver(path("a.wav"), shape));
    // The image has to exist before copying, or there would be no peaks for the copies to reuse.
    clip->getImage(true);
    Ref<PAudioClip> copy(static_cast<PAudioClip*>(clip->clone()));
    // The copy has a cluster of its own that names the same audio, so an edit of one does not
    // reach the other.
    EXPECT_NE(copy->getAudio(), clip->getAudio());
    EXPECT_TRUE(copy->getAudio()->isEqual(clip->getAudio()));
    EXPECT_TRUE(copy->isEqual(clip.get()));
    ASSERT_NE(copy->getCurrentImage(), nullptr);
    using R = AudioImage::Request;
    EXPECT_EQ(copy->getCurrentImage()->getData()->getRequests().front(), (R{R::kReuse, 0, -1}));

    Ref<PAudioClip> part(new PAudioClip(clip.get(), 100, 300));
    EXPECT_EQ(part->getLength(), 300);
    EXPECT_FALSE(part->getAudio()->isWholeFile());
    // The constructor takes a start and a count, the request a start and an end: 300 frames from
    // 100 end at 400.
    EXPECT_EQ(part->getCurrentImage()->getData()->getRequests().front(), (R{R::kReuse, 100, 400}));
    Ref<PAudioClip> whole(new PAudioClip(clip.get(), 0, 1000));
    // A range over all 1000 frames counts as the whole file and not as a part of it.
    EXPECT_TRUE(whole->getAudio()->isWholeFile());
    EXPECT_EQ(whole->getLength(), 1000);
    Ref<PAudioClip> empty(new PAudioClip(clip.get(), 5000, 10));
    EXPECT_EQ(empty->getLength(), 1000) << "a range outside the audio falls back to a clone";
}

TEST_F(ClipTest, FilesRenamingAndDeleting)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    EXPECT_EQ(clip->getFileCount(), 1);
    EXPECT_TRUE(clip->isFileAvailable(-1));
    EXPECT_TRUE(clip->isFileAvailable(0));
    EXPECT_FALSE(clip->isFileAvailable(1));
    EXPECT_EQ(clip->getFile(1), nullptr);
    ASSERT_TRUE(clip->renameFile("b.wav"));
    EXPECT_STREQ(clip->getFile(0)->getName(), "b.wav");
    EXPECT_TRUE(std::filesystem::exists(path("b.wav")));
    // Renaming moves the file on disk, so the clip's audio must be pointed at the new path or it
    // would be looking for the old one.
    EXPECT_TRUE(clip->isFileAvailable(-1)) << "the audio follows the renamed file";
    // Without a name nothing is renamed; the file is still b.wav when it is deleted below.
    EXPECT_FALSE(clip->renameFile(nullptr));
    ASSERT_TRUE(clip->deleteFiles());
    EXPECT_FALSE(std::filesystem::exists(path("b.wav")));
    EXPECT_EQ(clip->getFile(0), nullptr);
    Ref<PAudioClip> empty(new PAudioClip);
    // Having no files to delete counts as success.
    EXPECT_TRUE(empty->deleteFiles());
}

TEST_F(ClipTest, UsableRecordingAndFinishingATake)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Watch watch(clip.get());
    EXPECT_TRUE(clip->isUsable());
    // The state of recording lies in the audio; the clip only passes it on and is not usable for
    // as long.
    clip->getAudio()->setRecording(true);
    EXPECT_TRUE(clip->isRecording());
    EXPECT_FALSE(clip->isUsable());
    PAudioImage* image = clip->getImage(true);
    image->setRecordingBuilder(true);
    // The image was built in full while recording, so finishing only reports the waveform and
    // posts no work.
    image->getData()->setComplete(true);
    clip->didChange();
    clip->finishRecording();
    EXPECT_FALSE(clip->isRecording());
    EXPECT_TRUE(clip->isUsable());
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kChangedWaveform);
    EXPECT_TRUE(image->getPostedWork().empty());

    image->setRecordingBuilder(true);
    image->getData()->setComplete(false);
    // This also ends the image's recording build, so the next call meets an image without one and
    // posts the work again. The list is not emptied in between and grows to two entries.
    clip->finishRecording();
    EXPECT_EQ(image->getPostedWork(), std::vector<int32_t>{2}) << "an incomplete build is redone";
    clip->finishRecording();
    EXPECT_EQ(image->getPostedWork(), (std::vector<int32_t>{2, 2})) << "no build ran";

    // The path object lives only until the end of this statement, so the clip must keep what it
    // needs of it. Building a clip on a file that does not exist works, but it is not usable.
    Ref<PAudioClip> missing(new PAudioClip(Ref<FNPath>(nativePath(path("none.wav"))).get()));
    EXPECT_FALSE(missing->isUsable());
}

TEST_F(ClipTest, OriginTimeIsWrittenIntoAFileThatHoldsOne)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    AudioFile* file = clip->getFirstAudioFile();
    // The clip takes the time in any case. The file is only updated if it already holds the
    // attribute, so a file without an origin is not given one by the clip.
    clip->setOriginTime(3.0);
    double stored = 0.0;
    EXPECT_FALSE(file->getFloatAttribute("Origin Time Attribute", stored)) << "a file without one gets none";
    EXPECT_EQ(clip->getOriginTime(), 3.0);
    file->setFloatAttribute("Origin Time Attribute", 1.0);
    // Now the file holds the attribute, and the new time must reach both places.
    clip->setOriginTime(4.0);
    ASSERT_TRUE(file->getFloatAttribute("Origin Time Attribute", stored));
    EXPECT_EQ(stored, 4.0);
    EXPECT_EQ(clip->getOriginTime(), 4.0);
}

TEST_F(ClipTest, TheFactoryAndTheHistoryWindowHook)
{
    writeAudio(path("a.wav"), {});
    Ref<FNPath> where(nativePath(path("a.wav")));
    Ref<PMediaDescriptor> made(createAudioMedia(where.get()));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("PAudioClip"));
    EXPECT_EQ(made->getLength(), 100);
    Ref<AudioFile> file(new AudioFile(where.get()));
    Ref<PMediaDescriptor> fromFile(createAudioMedia(file.get()));
    ASSERT_NE(fromFile, nullptr);
    // The very same file object is used, not a second one opened on its path.
    EXPECT_EQ(static_cast<PAudioClip*>(fromFile.get())->getFirstAudioFile(), file.get());

    auto* clip = static_cast<PAudioClip*>(made.get());
    EXPECT_EQ(clip->createWindow(2), nullptr) << "no history window yet";
    // The hook is a plain function pointer, so the lambda can capture nothing and has to leave its
    // result in a static.
    static PAudioClip* asked = nullptr;
    PAudioClip::installHistoryWindowMaker([](PAudioClip* c) -> CmObject* {
        asked = c;
        return nullptr;
    });
    // Another window number must not reach the maker; only 2 asks for the history window.
    clip->createWindow(1);
    EXPECT_EQ(asked, nullptr);
    clip->createWindow(2);
    EXPECT_EQ(asked, clip);
    // The hook belongs to the class and would still be in place for the tests that follow.
    PAudioClip::installHistoryWindowMaker(nullptr);
    EXPECT_TRUE(clip->freezeEdits(0, nullptr, nullptr)) << "no edits: nothing to freeze";
    EXPECT_TRUE(clip->canCopyWithoutConversion());
}

}} // namespace
} // namespace lumetra
