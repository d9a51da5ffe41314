/*
 * Exercises the markers of an audio clip: where they stand by default, how they are ordered among
 * the clip's events, when they reach the audio file's loop, and how they survive storing and
 * reading back. Tests build a clip over a freshly written file and move markers by id through
 * setMarkerPosition. The results are then read from the clip's event list, from its change flags,
 * or from the file itself. Loop data travels from marker to file when a write accessor is
 * released, so the checks on the file come after that release. The counter gMarkerQuestions is
 * shared by the whole file and has to be reset just before a measurement.
 */
#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/files/streams/AudioFile.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "audio/clips/PRegionClip.h"
#include "model/MArchiveClasses.h"
#include "model/MMarkerEvent.h"
#include "model/MRoot.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

class MarkerTest : public ClipFixture {
protected:
    // The first loop of the file on disk, read through a new file object.
    bool loopOnDisk(const std::string& name, int64_t& start, int64_t& end)
    {
        // Start and end are filled by getLoop; a false result means the file holds no loop at
        // index 0, which the tests use to show that nothing was written.
        Ref<FNPath> where(nativePath(path(name)));
        // The clip's own AudioFile may hold a loop that was set but not yet written, so a separate
        // object is needed to see what the file really contains.
        Ref<AudioFile> file(new AudioFile(where.get()));
        return file->getLoop(0, start, end);
    }
};

// An event that counts how often it is asked whether it is a marker: the walk for the loop
// markers asks each event it passes.
int64_t gMarkerQuestions = 0;
// Takes over the constructors of LengthEvent and behaves like one, so a clip filled with these
// events has many entries but no extra markers.
class AskedEvent : public LengthEvent {
public:
    using LengthEvent::LengthEvent;
    // Counts only questions that name the marker class, then gives the base answer, so counting
    // does not alter how the clip treats the event.
    bool isA(const char* name) const override
    {
        // The text is compared, not the pointer, because equal literals in different translation
        // units need not share an address.
        if (std::strcmp(name, "MMarkerEvent") == 0)
            ++gMarkerQuestions;
        return LengthEvent::isA(name);
    }
};

// Closing a write accessor that changed no marker looks at no other event, however many the
// clip holds; one that moved a loop marker still carries it into the file's loop.
TEST_F(MarkerTest, ClosingAnAccessorLooksForTheLoopOnlyWhenAMarkerChanged)
{
    // Receives one count per clip size, asked[0] for 10 events and asked[1] for 1000; equal counts
    // show that the work does not grow with the clip.
    std::vector<int64_t> asked;
    for (int32_t events : {10, 1000}) {
        SCOPED_TRACE(events);
        AudioShape shape;
        shape.loopStart = 10;
        shape.loopEnd = 20;
        // The file starts with the loop 10 to 20 and the markers are set to the same places, so
        // marker and file agree before anything is measured.
        Ref<PAudioClip> clip(clipOver(path("loop.aif"), shape));
        clip->setMarkerPosition(PAudioClip::kLoopLeft, 10);
        clip->setMarkerPosition(PAudioClip::kLoopRight, 20);
        {
            MAccessor* accessor = clip->createAccessor(MAccessor::kWrite);
            // The remainder keeps the starts within 0 to 89, so with 1000 events many share a
            // start.
            for (int32_t i = 0; i < events; ++i)
                accessor->insert(new AskedEvent(double(i % 90), 1.0));
            // Releasing closes the accessor. It has to happen before the counter is reset, or the
            // questions asked while filling the clip would be measured too.
            accessor->release();
        }
        // From here to the push_back below, one plain insert and the closing of its accessor are
        // what gets counted.
        gMarkerQuestions = 0;
        MAccessor* accessor = clip->createAccessor(MAccessor::kWrite);
        accessor->insert(new AskedEvent(5.0, 1.0));
        accessor->release();
        asked.push_back(gMarkerQuestions);
        // The counterpart to the measurement: a marker that does move, from 10 to 12, must still
        // arrive in the file's loop while the end stays at 20.
        clip->setMarkerPosition(PAudioClip::kLoopLeft, 12);
        int64_t start = 0, end = 0;
        ASSERT_TRUE(clip->getFirstAudioFile()->getLoop(0, start, end));
        EXPECT_EQ(start, 12);
        EXPECT_EQ(end, 20);
    }
    EXPECT_EQ(asked[1], asked[0]);
    // Equal counts alone could both be large; this bound leaves room for one question, whatever
    // the size of the clip.
    EXPECT_LE(asked[1], 1);
}

TEST_F(MarkerTest, DefaultsWithoutMarkers)
{
    AudioShape shape;
    // The shape is left at its default channel count, and 777 samples give a length of 777 frames.
    shape.samples.assign(777, 1);
    Ref<PAudioClip> clip(clipOver(path("a.aif"), shape));
    // With no events in the clip, the positions below cannot come from stored markers.
    EXPECT_EQ(clip->getEventCount(), 0);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopRight), 777) << "loop right defaults to the length";
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), 0);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kSyncPoint), 0);
    // An id that belongs to no marker answers 0 instead of failing.
    EXPECT_EQ(clip->getMarkerPosition(99), 0);
}

TEST_F(MarkerTest, NewMarkersAreNamedAndNotRemovable)
{
    Ref<PAudioClip> clip(clipOver(path("a.aif")));
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 10);
    clip->setMarkerPosition(PAudioClip::kLoopRight, 20);
    // Set last but placed between the other two: the events are ordered by position, 10, 15, 20,
    // so the sync point ends up at index 1.
    clip->setMarkerPosition(PAudioClip::kSyncPoint, 15);
    ASSERT_EQ(clip->getEventCount(), 3);
    const char* names[] = {"Loop Left", "Sync", "Loop Right"};
    for (int32_t i = 0; i < 3; ++i) {
        auto* marker = dynamic_cast<MMarkerEvent*>(clip->getEvent(i));
        ASSERT_NE(marker, nullptr);
        EXPECT_FALSE(marker->canRemove());
        EXPECT_FALSE(marker->canCopy());
        EXPECT_FALSE(marker->canResize());
        EXPECT_FALSE(marker->canMute());
        EXPECT_EQ(marker->getLength(), 0.0);
        // The entry "Sync" in the table is a placeholder for index 1 and is not compared, since
        // the sync point's name is expected to be empty.
        if (i != 1)
            EXPECT_STREQ(marker->getName(), names[i]);
        else
            EXPECT_STREQ(marker->getName(), "") << "the sync point has no name";
    }
    // This accessor lives on the stack and is declared after the clip, so it is destroyed before
    // the clip is let go.
    MAudioClipAccessor accessor(clip.get(), MAccessor::kRead);
    EXPECT_EQ(accessor.findMarker(3), clip->getEvent(1));
    // No marker carries the id 4, and the search answers null.
    EXPECT_EQ(accessor.findMarker(4), nullptr);
}

TEST_F(MarkerTest, SettingTheSamePositionChangesNothingAndMovingKeepsTheOrder)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Watch watch(clip.get());
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 30);
    clip->setMarkerPosition(PAudioClip::kLoopRight, 60);
    // The pointer is kept to tell a marker that was moved from one that was removed and created
    // anew.
    MEvent* left = clip->getEvent(0);
    // Clears the flags raised by setting up the markers; otherwise the zero check below would see
    // those earlier changes.
    clip->didChange();
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 30);
    EXPECT_EQ(clip->getChangeFlags(), 0u) << "same position, no change";
    EXPECT_EQ(clip->getEvent(0), left);
    // From 30 to 90 the marker passes loop right at 60, so it must change from index 0 to index 1
    // while remaining the same object.
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 90);
    EXPECT_EQ(clip->getEvent(1), left) << "moved behind loop right";
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), 90);
    EXPECT_EQ(clip->getEventCount(), 2);
    EXPECT_TRUE(clip->getChangeFlags() & MDataNode::kChangedEvents);
}

TEST_F(MarkerTest, TheSyncPointGrowsTheRangeWithoutTheRangeFlag)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Watch watch(clip.get());
    clip->didChange();
    // The marker lies at 5000, and the changed range must reach from 0 up to it.
    clip->setMarkerPosition(PAudioClip::kSyncPoint, 5000);
    double start = 0, end = 0;
    ASSERT_TRUE(clip->getChangedRange(start, end));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 5000.0);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kSyncPoint), 5000);
}

TEST_F(MarkerTest, PositionsAreSixtyFourBit)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    // The value is 4294967303. Cut to 32 bits it would become 7, so a narrowing step anywhere on
    // the way shows up in the comparison.
    const int64_t far = (int64_t(1) << 32) + 7;
    clip->setMarkerPosition(PAudioClip::kSyncPoint, far);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kSyncPoint), far);
}

TEST_F(MarkerTest, AnOpenAccessorSetsMediaFlagTwo)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    EXPECT_FALSE(clip->hasMediaFlag(PAudioClip::kAccessorOpen));
    // Even a read accessor raises the flag; it stays up until the accessor is released.
    MAccessor* accessor = clip->createAccessor(MAccessor::kRead);
    EXPECT_TRUE(accessor->isA("MAudioClipAccessor"));
    EXPECT_TRUE(clip->hasMediaFlag(PAudioClip::kAccessorOpen));
    accessor->release();
    EXPECT_FALSE(clip->hasMediaFlag(PAudioClip::kAccessorOpen));
}

TEST_F(MarkerTest, AWriteAccessorWritesTheLoopOnlyWithBothMarkers)
{
    // A new AIFF file has room for loops but none yet: the loop is added.
    Ref<PAudioClip> clip(clipOver(path("a.aif")));
    // Starting at -1 makes sure the values compared later were really delivered by the file.
    int64_t start = -1, end = -1;
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 12);
    EXPECT_FALSE(loopOnDisk("a.aif", start, end)) << "one marker writes nothing";
    clip->setMarkerPosition(PAudioClip::kLoopRight, 80);
    ASSERT_TRUE(loopOnDisk("a.aif", start, end));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 80);
    // Moving one marker updates the loop there is.
    clip->setMarkerPosition(PAudioClip::kLoopRight, 70);
    ASSERT_TRUE(loopOnDisk("a.aif", start, end));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 70);
    // A read accessor writes nothing.
    clip->getFirstAudioFile()->setLoop(0, 1, 2);
    clip->getMarkerPosition(1);
    ASSERT_TRUE(loopOnDisk("a.aif", start, end));
    EXPECT_EQ(end, 70);
}

TEST_F(MarkerTest, AWaveLoopIsReadAndWrittenBack)
{
    AudioShape shape;
    shape.samples.assign(200, 3);
    shape.loopStart = 20;
    shape.loopEnd = 150;
    Ref<PAudioClip> clip(clipOver(path("l.wav"), shape));
    // No marker has been set yet, so these positions come from the loop stored in the file.
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), 20);
    EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopRight), 150);
    // Only the left marker is moved, yet the loop is written as 40 to 150: the right marker read
    // from the file counts as the second one.
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 40);
    int64_t start = -1, end = -1;
    ASSERT_TRUE(loopOnDisk("l.wav", start, end));
    EXPECT_EQ(start, 40);
    EXPECT_EQ(end, 150);
    // A Wave file written without a loop gets one.
    Ref<PAudioClip> plain(clipOver(path("p.wav")));
    plain->setMarkerPosition(PAudioClip::kLoopLeft, 1);
    EXPECT_FALSE(loopOnDisk("p.wav", start, end));
    plain->setMarkerPosition(PAudioClip::kLoopRight, 9);
    ASSERT_TRUE(loopOnDisk("p.wav", start, end));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 9);
}

TEST_F(MarkerTest, ReloadingDropsTheUndoActionsThatNameAnEvent)
{
    Ref<PAudioClip> clip(clipOver(path("a.aif")));
    Ref<MRoot> root(new MRoot(nullptr, "Song"));
    clip->setRoot(root.get());
    auto* hitpoint = new MHitPointEvent(40, 0.5);
    addEventTo(clip.get(), hitpoint);
    GActionProcessor* processor = root->getActionProcessor();
    // Puts an action on the undo list whose "Command" attribute refers to the given event, either
    // directly or one level down in a sub-action.
    auto addCommandFor = [&](MEvent* event, bool nested) {
        Ref<MEditHitPointCommand> command(
            new MEditHitPointCommand(static_cast<MHitPointEvent*>(event), clip.get(), MEditHitPointCommand::kStateLocked));
        auto* action = new GAction("Edit", "Command");
        action->setReversible(true);
        if (nested) {
            auto* inner = new GAction("Edit", "Command");
            inner->setAttribute("Command", command.get(), true);
            action->addSubAction(inner);
        } else {
            action->setAttribute("Command", command.get(), true);
        }
        processor->add(action);
        // The processor keeps the action it was given, so the reference from new is dropped here.
        action->release();
    };
    // This event is not in the clip, so its action has nothing to do with the markers being
    // reloaded.
    Ref<MHitPointEvent> elsewhere(new MHitPointEvent(1, 0.0));
    addCommandFor(elsewhere.get(), false);
    addCommandFor(hitpoint, false);
    addCommandFor(hitpoint, true);
    ASSERT_EQ(processor->countUndoActions(), 3);
    clip->reloadMarkers();
    // The file holds no markers, so after reloading the hitpoint is gone and nothing replaces it.
    EXPECT_EQ(clip->getEventCount(), 0);
    // Three actions less one leaves two.
    EXPECT_EQ(processor->countUndoActions(), 2) << "the first action naming the event goes";
    // The root is declared after the clip and is therefore let go first; detaching ends the link
    // before that happens.
    clip->setRoot(nullptr);
}

TEST_F(MarkerTest, MarkerRecordsKeepTheirLocksWhateverIsStored)
{
    Ref<MMarkerEvent> marker(new MMarkerEvent);
    EXPECT_EQ(marker->getID(), 0);
    EXPECT_STREQ(marker->getName(), "");
    EXPECT_EQ(marker->getStart(), 0.0);
    EXPECT_TRUE(marker->isPointEvent());
    // The mask is 0x2200 plus 0x01A0, and the latter is the three lock bits 0x0100, 0x0080 and
    // 0x0020.
    EXPECT_EQ(marker->getFlags() & 0x23A0, 0x23A0) << "not copyable, resizable or mutable, and 0x2200";
    marker->setID(-7);
    marker->setName("Verse");
    marker->setStart(1234.5);
    // A marker is a point event, so a length set on it is ignored and stays 0.
    marker->setLength(9.0);
    EXPECT_EQ(marker->getLength(), 0.0);
    // Two locks are removed before storing. If they are present after reading, the reading side
    // has put them back.
    marker->setFlags(uint16_t(marker->getFlags() & ~(MEvent::kNotCopyable | MEvent::kNotResizable)));

    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(marker.get(), true));
    }
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    Ref<CmObject> read(in.readObject("MMarkerEvent", true));
    auto* back = dynamic_cast<MMarkerEvent*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getID(), -7);
    EXPECT_STREQ(back->getName(), "Verse");
    EXPECT_EQ(back->getStart(), 1234.5);
    EXPECT_FALSE(back->canCopy());
    EXPECT_FALSE(back->canResize());

    FAttributes attributes;
    ASSERT_TRUE(marker->saveAttributes(attributes));
    Ref<MMarkerEvent> loaded(new MMarkerEvent);
    // Clears the locks on the receiving object as well, so they can only come from loadAttributes.
    loaded->setFlags(0);
    ASSERT_TRUE(loaded->loadAttributes(attributes));
    EXPECT_EQ(loaded->getID(), -7);
    EXPECT_STREQ(loaded->getName(), "Verse");
    EXPECT_EQ(loaded->getStart(), 1234.5);
    EXPECT_FALSE(loaded->canCopy());
    EXPECT_FALSE(loaded->canResize());

    Ref<MMarkerEvent> copy(static_cast<MMarkerEvent*>(marker->clone()));
    EXPECT_EQ(copy->getID(), -7);
    EXPECT_STREQ(copy->getName(), "Verse");
}


// Every kind of event the sample editor puts into a clip (loop markers and sync point,
// hitpoints found or added by hand, regions) reads back from a project's pool, of its class,
// at its place; a clip with an event the file may not hold is refused, never kept without it.
TEST_F(MarkerTest, EveryEventKindOfTheSampleEditorReadsBackFromAProjectsPool)
{
    AudioShape shape;
    shape.samples.assign(2000, 1);
    Ref<PAudioClip> clip(clipOver(path("a.wav"), shape));
    clip->setMarkerPosition(PAudioClip::kLoopLeft, 100);
    clip->setMarkerPosition(PAudioClip::kLoopRight, 1900);
    clip->setMarkerPosition(PAudioClip::kSyncPoint, 50);
    {
        // Both hitpoints and the region go in through one accessor, and the clip is examined after
        // its release.
        auto* accessor = new MAudioClipAccessor(clip.get(), MAccessor::kWrite);
        auto* hand = new MHitPointEvent(700, 1.0);
        hand->setLocked(true);
        accessor->insert(new MHitPointEvent(300, 0.5));
        accessor->insert(hand);
        accessor->insert(new MRegionMarker(400.0, 800.0, "Verse"));
        accessor->release();
    }
    // Turns each event into one text of class, start, length and name, so comparing two lists also
    // compares the order. Times are cut to whole numbers, which is enough for the positions used
    // here.
    auto shapeOf = [](PAudioClip* of) {
        std::vector<std::string> events;
        for (int32_t i = 0; i < of->getEventCount(); ++i) {
            MEvent* event = of->getEvent(i);
            events.push_back(std::string(event->getClassName()) + " " + std::to_string(int64_t(event->getStart())) +
                             " " + std::to_string(int64_t(event->getLength())) + " " + event->getName());
        }
        return events;
    };
    const std::vector<std::string> stored = shapeOf(clip.get());
    // Three markers, two hitpoints and one region.
    ASSERT_EQ(stored.size(), 6u);

    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(clip.get(), true));
    }
    {
        stream->seek(0, 0);
        FBinaryArchive in(stream.get(), false);
        // The filter decides which classes the archive may create, so each event kind has to be
        // allowed there for the clip to load.
        in.setClassFilter(&modelArchiveClasses());
        Ref<CmObject> read(in.readObject("PAudioClip", true));
        auto* back = dynamic_cast<PAudioClip*>(read.get());
        ASSERT_NE(back, nullptr) << in.getFailure();
        EXPECT_EQ(shapeOf(back), stored);
        EXPECT_EQ(back->getMarkerPosition(PAudioClip::kLoopLeft), 100);
        EXPECT_EQ(back->getMarkerPosition(PAudioClip::kLoopRight), 1900);
        EXPECT_EQ(back->getMarkerPosition(PAudioClip::kSyncPoint), 50);
        // Ordered by start the events stand at 50, 100, 300, 400, 700 and 1900, so index 4 is the
        // hitpoint at 700.
        auto* locked = dynamic_cast<MHitPointEvent*>(back->getEvent(4)); // the one added by hand
        ASSERT_NE(locked, nullptr);
        EXPECT_TRUE(locked->isLocked());
    }

    // A file that may not hold hitpoints: the clip is refused, not read without them.
    class NoHitpoints : public FClassFilter {
    public:
        bool allows(const FClass& record) const override
        {
            // Refuses one class and leaves the decision on all others to the regular filter, so a
            // failure can only be due to the hitpoints.
            return !record.isClass("MHitPointEvent") && modelArchiveClasses().allows(record);
        }
    } noHitpoints;
    // The same stored bytes that were read successfully above are read again.
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    in.setClassFilter(&noHitpoints);
    Ref<CmObject> read(in.readObject("PAudioClip", true));
    EXPECT_EQ(read.get(), nullptr) << "a clip read without its hitpoints";
    EXPECT_NE(in.getError(), kArchiveNoError);
}

}} // namespace
} // namespace lumetra
