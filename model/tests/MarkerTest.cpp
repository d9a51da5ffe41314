// Markers: the three marker kinds and their archives, the locator link, the marker track
// and its edit operations, the marker device's numbering and transport operations, and the
// marker number command.

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/PMarkerDevice.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/tests/ProjectFixture.h"
#include "transport/TTimeDomain.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/MListNode.h"
#include "foundation/messaging/FDependencies.h"
#include "model/MRootUpdater.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A transport device with the two locator values: it counts the sets, tells its listeners
// with the value as the sender, and records where it was located.
class FakeTransportDevice final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    // The old device is disconnected before the new one is connected, so two devices are never
    // connected through this fake at once. Passing null only disconnects, and passing the device
    // already held disconnects it and connects it again.
    void setMarkerDevice(PMarkerDevice* device) override
    {
        if (device_)
            device_->disconnect();
        device_ = device;
        if (device_)
            device_->connect();
    }
    bool locate(const TTime& position) override
    {
        // Positions are recorded in seconds whatever domain the caller used, so tests can compare
        // them with plain numbers.
        located.push_back(gSecondsDomain.convertTime(position));
        return true;
    }
    TTime getPositionTime() override { return TTime(gSecondsDomain, position); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }

    // Any tag other than the left one reads the right locator, and setLocator makes the same
    // choice.
    TTime getLocator(int32_t tag) override { return TTime(gSecondsDomain, tag == kLeftLocatorTag ? left : right); }
    // The value is stored before anyone is told, so a listener that reads the locator back from
    // its update sees the new time. Setting an equal time still counts and still notifies, which
    // lets a test prove through sets that a marker skipped the call.
    void setLocator(int32_t tag, const TTime& time) override
    {
        (tag == kLeftLocatorTag ? left : right) = gSecondsDomain.convertTime(time);
        ++sets;
        // The loop runs over a copy because a listener may add or remove itself during update,
        // which would invalidate an iterator into listeners.
        const std::vector<CmObject*> listening = listeners;
        for (CmObject* listener : listening)
            listener->update(tag == kLeftLocatorTag ? &leftValue : &rightValue, 1);
    }
    void addLocatorListener(CmObject* listener) override { listeners.push_back(listener); }
    // Every entry equal to the listener goes, so one removal is enough even after it was added
    // twice.
    void removeLocatorListener(CmObject* listener) override { std::erase(listeners, listener); }
    bool isLocatorValue(const CmObject* sender) const override
    {
        // Only addresses are compared, so the sender may be any object, or null, and is never
        // dereferenced.
        return sender == &leftValue || sender == &rightValue;
    }

    // Tests assign left and right directly to move a locator silently, without a count or a
    // notification; setLocator does both. The starting values are where L1@2 and L2@6 in the
    // expected listings come from.
    double left = 2.0;
    double right = 6.0;
    double position = 0.0;
    int sets = 0;
    std::vector<double> located;
    std::vector<CmObject*> listeners;
    CmObject leftValue;
    CmObject rightValue;
    PMarkerDevice* device_ = nullptr;
};

// Counts the changes a model announces to its dependents.
class ChangeCounter : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++changes; }
    int changes = 0;
};

// Gives each test a project whose marker track already holds its two locator markers, with the
// fake transport behind them. The device starts unconnected, so the locator markers keep their own
// positions until a test calls transport.setMarkerDevice(device) or makes the project active.
class MarkerTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        // The fake has to be installed before the base fixture runs, because a locator marker
        // takes its starting position from the transport device when it is first read.
        MModelServices::instance().transportDevice = &transport;
        ProjectFixture::SetUp();
        device = root->getMarkerDevice();
        track = device->getTrack();
        node = track->getNode();
        // This frame nests the track in the root's frame, so event positions converted through it
        // come out as project time in seconds. It is heap allocated and reference counted, and
        // TearDown gives it back with release.
        context = new MContext(MContext(root), track);
    }
    void TearDown() override
    {
        // The undo history goes first, while the events and the track its steps refer to still
        // exist.
        root->getActionProcessor()->clear();
        // Disconnects a device that a test left connected, before the project it belongs to is
        // torn down. Nothing is called when none was set.
        transport.setMarkerDevice(nullptr);
        context->release();
        ProjectFixture::TearDown();
        // The services were given a pointer to the fixture's own transport member, which dies with
        // the fixture, so they are reset before that.
        MModelServices::resetForTesting();
    }

public:
    // Turns seconds into the units of the track's domain. The domain is asked on each call, so the
    // result stays right after a test has changed it.
    double local(double seconds) const { return gSecondsDomain.convertValue(seconds, track->getDomain()); }
    double seconds(double value) const { return track->getDomain().convertValue(value, gSecondsDomain); }

    // The start is set before the marker is added so that it goes in at its sorted place. The node
    // then holds the marker and the returned pointer is borrowed; a test that takes the marker out
    // with removeEvent must release it itself.
    MMarkerEvent* addMarker(double at, int32_t id, MDataNode* into = nullptr)
    {
        auto* marker = new MMarkerEvent;
        marker->setStart(local(at));
        marker->setID(id);
        EXPECT_TRUE((into ? into : node)->addEvent(marker));
        return marker;
    }
    MRangeMarkerEvent* addCycle(double at, double length, int32_t id)
    {
        auto* cycle = new MRangeMarkerEvent;
        cycle->setStart(local(at));
        // In a musical domain the length of a span depends on the tempo where it lies, so it is
        // taken as the difference of its two converted ends. For a marker at 4 s lasting 1.5 s
        // that is local(5.5) - local(4.0), not local(1.5).
        cycle->setLength(local(at + length) - local(at));
        cycle->setID(id);
        EXPECT_TRUE(node->addEvent(cycle));
        return cycle;
    }
    // "P3@1 C1@2-5 L1@2" of the node in order, times in seconds.
    std::string markers() const
    {
        // Times are read through a frame, not from getStart, so the text stays the same when the
        // track's domain changes but the markers keep their place in the project.
        const MContext frame(MContext(root), track);
        std::string text;
        MAccessor* accessor = node->createAccessor(MAccessor::kRead);
        while (MEvent* event = accessor->next()) {
            auto* marker = static_cast<MMarkerEvent*>(event);
            // The locator test must come first: a locator marker is also a point event and would
            // otherwise be listed as P.
            const char kind = marker->isA("MCycleEvent") ? 'L' : marker->isPointEvent() ? 'P' : 'C';
            char piece[96];
            const double start = frame.eventStartToGlobal(marker);
            // The %g format keeps six significant digits, which hides the rounding of the
            // conversions: 3.9999999999 prints as 4. Expected texts can therefore use round
            // numbers.
            if (kind == 'C')
                std::snprintf(piece, sizeof piece, "%s%c%d@%g-%g", text.empty() ? "" : " ", kind, marker->getID(),
                              start, frame.eventEndToGlobal(marker));
            else
                std::snprintf(piece, sizeof piece, "%s%c%d@%g", text.empty() ? "" : " ", kind, marker->getID(), start);
            text += piece;
        }
        accessor->release();
        return text;
    }

    FakeTransportDevice transport;
    PMarkerDevice* device = nullptr;
    MMarkerTrackEvent* track = nullptr;
    MDataNode* node = nullptr;
    MContext* context = nullptr;
};

// --- Marker events ---------------------------------------------------------------------------

TEST_F(MarkerTest, EveryKindKeepsItsLocksLengthNameAndNumber)
{
    // One row per kind with what its setters leave behind. A locator marker ignores setName and
    // setID, and the point kinds ignore setLength, so their expected values differ from those
    // passed in.
    struct Case {
        const char* what;
        std::unique_ptr<MMarkerEvent> marker;
        bool resizable;
        bool removable;
        bool point;
        double length;  // after setLength(5)
        const char* name; // after setName("Verse")
        int32_t id;       // after setID(9)
    };
    // The last row shows that the locks depend on the index, not on the class alone: a locator
    // marker of index 0 can be removed, while those of index 1 and 2 cannot. Its name is that of
    // the right locator, because only index 1 is the left one here.
    Case cases[] = {
        {"position", std::make_unique<MMarkerEvent>(), false, true, true, 0.0, "Verse", 9},
        {"cycle", std::make_unique<MRangeMarkerEvent>(), true, true, false, 5.0, "Verse", 9},
        {"left locator", std::make_unique<MCycleEvent>(1, gSecondsDomain), false, false, true, 0.0, "Left Locator", 1},
        {"right locator", std::make_unique<MCycleEvent>(2, gSecondsDomain), false, false, true, 0.0, "Right Locator", 2},
        {"locator of index 0", std::make_unique<MCycleEvent>(), false, true, true, 0.0, "Right Locator", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MMarkerEvent& m = *c.marker;
        EXPECT_FALSE(m.canCopy());
        EXPECT_EQ(m.canResize(), c.resizable);
        EXPECT_FALSE(m.canMute());
        // Masking and comparing with the whole mask demands that each marker flag is set, not just
        // one of them, and ignores unrelated flags.
        EXPECT_EQ(m.getFlags() & MMarkerEvent::kMarkerFlags, MMarkerEvent::kMarkerFlags);
        EXPECT_EQ(m.canRemove(), c.removable);
        EXPECT_EQ(m.isPointEvent(), c.point);
        EXPECT_EQ(m.getLength(), 0.0);
        m.setLength(5.0);
        EXPECT_EQ(m.getLength(), c.length);
        m.setName("Verse");
        EXPECT_STREQ(m.getName(), c.name);
        m.setID(9);
        EXPECT_EQ(m.getID(), c.id);
        // A clone keeps the number, and a locator's clone is not linked.
        std::unique_ptr<MMarkerEvent> copy(static_cast<MMarkerEvent*>(m.clone()));
        // The clone is made after the setters ran, so a position marker's copy must have 9 and a
        // left locator's copy must still have 1.
        EXPECT_EQ(copy->getID(), c.id);
        EXPECT_EQ(copy->getLength(), c.length);
        EXPECT_EQ(copy->canResize(), c.resizable);
        if (auto* locator = dynamic_cast<MCycleEvent*>(copy.get())) {
            EXPECT_FALSE(locator->isLinked());
        }
    }
    MMarkerEvent fresh;
    EXPECT_EQ(fresh.getID(), 0);
    EXPECT_STREQ(fresh.getName(), "");
    EXPECT_EQ(fresh.getStart(), 0.0);
}

// Both archives: the stored locks are set again, a cycle marker is resizable, a locator
// marker's name follows its index whatever was stored.
TEST_F(MarkerTest, MarkersReadBackFromBothArchivesWithTheirLocks)
{
    auto* position = new MMarkerEvent;
    // The name ends in a two-byte UTF-8 character, so both archives have to carry bytes outside
    // ASCII unchanged.
    position->setName("Chorus \xC3\xA9");
    // A negative number shows whether the attribute archive widens 32 bits to 64 correctly.
    position->setID(-7);
    position->setStart(12.5);
    auto* cycle = new MRangeMarkerEvent;
    cycle->setName("Loop");
    cycle->setID(3);
    cycle->setStart(4.0);
    cycle->setLength(8.0);
    auto* locator = new MCycleEvent(1, gSecondsDomain);
    locator->setStart(1.5);
    MMarkerEvent* originals[] = {position, cycle, locator};
    for (MMarkerEvent* m : originals) {
        // Stored flags that say copyable and resizable must not win.
        m->setCopyable(true);
        m->setResizable(true);
    }
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "object archive" : "attribute archive");
        for (MMarkerEvent* original : originals) {
            SCOPED_TRACE(original->getClassName());
            // The object is made by its class name, as a reading archive would do it. A locator
            // marker therefore starts with index 0, and the index 1 checked below can only have
            // come from the stored data.
            std::unique_ptr<MMarkerEvent> back(static_cast<MMarkerEvent*>(
                FClassRegistry::getRegistry().createObject(original->getClassName())));
            if (binary) {
                FMemoryStream stream;
                {
                    // The writing archive lives in its own block, so it is finished with the
                    // stream before the stream is rewound and read.
                    FBinaryArchive out(&stream, true);
                    ASSERT_TRUE(original->write(out));
                }
                stream.rewind();
                FBinaryArchive in(&stream, false);
                ASSERT_TRUE(back->read(in));
            } else {
                auto* keys = new FAttributes;
                ASSERT_TRUE(original->saveAttributes(*keys));
                int64_t id = 0;
                EXPECT_TRUE(keys->getInt64("ID", id));
                // For the position marker the key must hold -7; widening the number as unsigned
                // would give 4294967289.
                EXPECT_EQ(id, int64_t(original->getID())) << "sign-extended";
                ASSERT_TRUE(back->loadAttributes(*keys));
                keys->release();
            }
            EXPECT_EQ(back->getID(), original->getID());
            EXPECT_EQ(back->getStart(), original->getStart());
            EXPECT_EQ(back->getLength(), original->getLength());
            EXPECT_STREQ(back->getName(), original->getName());
            EXPECT_FALSE(back->canCopy());
            // Only the cycle marker may be resized afterwards, although the flag was set on all
            // three originals before they were stored. The locator marker is locked against
            // removal again once its index is back.
            EXPECT_EQ(back->canResize(), original == cycle);
            EXPECT_EQ(back->canRemove(), original != locator);
        }
    }
    // A locator marker stored under another name, or loaded without one, is named by its index.
    auto* keys = new FAttributes;
    ASSERT_TRUE(locator->saveAttributes(*keys));
    // Both the text and the index are overwritten, so three answers can be told apart: "Renamed"
    // would be the stored text, "Left Locator" the index it was saved with, and "Right Locator"
    // the index now stored.
    keys->setString("Name", "Renamed", true);
    keys->setInt("ID", 2);
    MCycleEvent loaded;
    ASSERT_TRUE(loaded.loadAttributes(*keys));
    EXPECT_STREQ(loaded.getName(), "Right Locator");
    EXPECT_FALSE(loaded.isLinked());
    keys->release();
    for (MMarkerEvent* m : originals)
        m->release();
}

TEST_F(MarkerTest, AMarkerNameLongerThanAnyStoredTextIsNotLoaded)
{
    auto* keys = new FAttributes;
    // The lengths count characters without the terminating zero. The longest name that is taken
    // has kMaxStoredLength - 1 characters, and one more is refused.
    struct Case {
        int32_t length;
        bool taken;
    };
    for (const Case c : {Case{CmStr::kMaxStoredLength - 2, true}, Case{CmStr::kMaxStoredLength - 1, true},
                         Case{CmStr::kMaxStoredLength, false}}) {
        SCOPED_TRACE(c.length);
        const std::string name(size_t(c.length), 'n');
        keys->setString("Name", name.c_str(), true);
        MMarkerEvent marker;
        // A name of its own beforehand makes sure that a match below comes from the load.
        marker.setName("kept");
        // A name that is too long does not fail the load; only the name is left out.
        EXPECT_TRUE(marker.loadAttributes(*keys));
        EXPECT_EQ(std::string(marker.getName()) == name, c.taken);
    }
    keys->release();
}

TEST_F(MarkerTest, ALinkedLocatorMarkerMovesTheTransportsLocatorOnlyWhenItChanges)
{
    // The locator is moved away from the fixture's 2.0 before the marker is made, so a start of
    // 3.0 can only have been read from the transport.
    transport.left = 3.0;
    MCycleEvent left(1, gSecondsDomain);
    EXPECT_FALSE(left.isLinked()) << "linked only for its first read";
    EXPECT_EQ(left.getStart(), 3.0) << "it begins at the locator";
    transport.left = 4.0;
    EXPECT_EQ(left.getStart(), 3.0) << "unlinked it keeps its own position";

    // Linking pushes the kept position into the locator.
    left.addNodeUser(nullptr);
    EXPECT_TRUE(left.isLinked());
    EXPECT_EQ(transport.left, 3.0);
    // The marker held 3.0 while the locator stood at 4.0, so linking needs exactly one set.
    EXPECT_EQ(transport.sets, 1);
    left.addNodeUser(nullptr);
    EXPECT_EQ(transport.sets, 1) << "linking again pushes nothing";

    // This direct assignment notifies nobody, so the next check proves that a linked marker asks
    // the transport at each read and does not rely on being told.
    transport.left = 5.0;
    EXPECT_EQ(left.getStart(), 5.0) << "linked it reads the locator";
    // The locator already stands at 5.0, so setStart must see that nothing changes and leave
    // setLocator alone; otherwise the count would be 2.
    left.setStart(5.0);
    EXPECT_EQ(transport.sets, 1) << "the locator's own time does not notify";
    left.setStart(7.0);
    EXPECT_EQ(transport.left, 7.0);
    EXPECT_EQ(transport.sets, 2);

    // Unlinked it keeps the last locator position, and linking hands it back.
    transport.left = 8.0;
    // The position has to be taken over from the locator as the link is cut. The marker last set
    // 7.0 itself, so the 8.0 below shows that the transport was read at this moment.
    left.removeNodeUser(nullptr);
    EXPECT_FALSE(left.isLinked());
    transport.left = 1.0;
    EXPECT_EQ(left.getStart(), 8.0);
    left.addNodeUser(nullptr);
    EXPECT_EQ(transport.left, 8.0);

    // The right locator marker uses the right locator, in its own domain.
    MCycleEvent right(2, track->getDomain());
    // The fake's right locator stands at 6 s, and the marker answers in the track's units, not in
    // seconds.
    EXPECT_EQ(right.getStart(), local(6.0));
}

// --- The marker track ------------------------------------------------------------------------

TEST_F(MarkerTest, TheMarkerTrackIsAMasterTrackThatIsNeverCopied)
{
    EXPECT_EQ(track->getTrackFlags() & MTrackEvent::kMasterTrack, MTrackEvent::kMasterTrack);
    EXPECT_FALSE(track->hasFlag(MEvent::kMuted)) << "the master mark is a track flag, not 0x2";
    EXPECT_FALSE(track->canCopy());
    EXPECT_TRUE(track->getNode()->getDomain().isMusical());
    EXPECT_EQ(track->getNode()->getDomain().getTempoMap(), root->getTempoMap());
    EXPECT_EQ(track->getDevice(), device);
    EXPECT_EQ(track->getOperations(), &MMarkerOperations::instance());
    EXPECT_FALSE(MMarkerOperations::instance().deletesOverlaps());
    // All three copy modes are refused with null, so a caller has to handle a track that yields no
    // copy.
    for (int32_t mode : {0, 1, 2})
        EXPECT_EQ(track->copy(mode), nullptr) << mode;
    MEvent* first = nullptr;
    MEvent* second = nullptr;
    EXPECT_FALSE(track->duplicate(first, second));
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(track->activate());
    EXPECT_TRUE(track->deactivate());
    // A marker track that belongs to a device has its locator markers from the start, unlike the
    // track without a device in the next test.
    EXPECT_EQ(markers(), "L1@2 L2@6");
    for (MEvent* event : {node->getEvent(0), node->getEvent(1)})
        EXPECT_TRUE(event->getDomain().isSameDomain(node->getDomain()));
}

TEST_F(MarkerTest, ATrackWithoutDeviceGainsItsLocatorMarkersOnItsFirstUserOnce)
{
    FComponent* component = FComponentManager::findComponent("Track Class", "Marker");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->create(track), nullptr) << "only a root makes a marker track";
    // The deleter calls release, because the track is reference counted and may be held elsewhere
    // too.
    std::unique_ptr<MMarkerTrackEvent, void (*)(MMarkerTrackEvent*)> made(
        dynamic_cast<MMarkerTrackEvent*>(component->create(root)), [](MMarkerTrackEvent* t) { t->release(); });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDevice(), nullptr);
    EXPECT_STREQ(made->getName(), "Marker");
    ASSERT_EQ(made->getNode()->getEventCount(), 0);
    made->addNodeUser(nullptr);
    // The first user is what brings the two locator markers in, and they are linked at once, as
    // the loop below checks.
    ASSERT_EQ(made->getNode()->getEventCount(), 2);
    made->addNodeUser(nullptr);
    EXPECT_EQ(made->getNode()->getEventCount(), 2) << "a second user adds no more";
    for (int32_t i = 0; i < 2; ++i) {
        auto* locator = dynamic_cast<MCycleEvent*>(made->getNode()->getEvent(i));
        ASSERT_NE(locator, nullptr);
        EXPECT_TRUE(locator->getDomain().isSameDomain(made->getNode()->getDomain()));
        EXPECT_TRUE(locator->isLinked());
    }
    EXPECT_NE(made->getNode()->getEvent(0), made->getNode()->getEvent(1));
    // Taking the track's user away leaves its locator markers linked: only the device unlinks.
    made->removeNodeUser(nullptr);
    EXPECT_TRUE(static_cast<MCycleEvent*>(made->getNode()->getEvent(0))->isLinked());
    // The qualified call goes past the marker track's own override to the base class. Two such
    // calls stand against the two addNodeUser calls above.
    made->MTrackEvent::removeNodeUser(nullptr);
    made->MTrackEvent::removeNodeUser(nullptr);

    // A track without device numbers pasted and new markers from its own node.
    MContext frame(root, made->getNode());
    MMarkerOperations& operations = MMarkerOperations::instance();
    // The last argument chooses the kind: 0 makes a position marker and 1 a cycle marker. The new
    // event is not in the node yet, so the caller owns it.
    std::unique_ptr<MEvent> created(operations.createEvent(frame, 0));
    // The track's locator markers hold 1 and 2, so 3 is the first free position number. The cycle
    // series is still empty and begins at 1.
    EXPECT_EQ(static_cast<MMarkerEvent*>(created.get())->getID(), 3);
    std::unique_ptr<MEvent> cycle(operations.createEvent(frame, 1));
    ASSERT_TRUE(cycle->isA("MRangeMarkerEvent"));
    EXPECT_EQ(static_cast<MMarkerEvent*>(cycle.get())->getID(), 1);
}

TEST_F(MarkerTest, PlacingAMarkerNumbersItOnlyWhenItHasNoNumber)
{
    // With the locator markers this takes the position numbers 1 to 3.
    addMarker(1.0, 3);
    MMarkerOperations& operations = MMarkerOperations::instance();
    MCycleEvent locator;
    MRangeMarkerEvent cycle;
    MMarkerEvent position;
    TestEvent other;
    EXPECT_TRUE(operations.accepts(&locator));
    EXPECT_TRUE(operations.accepts(&cycle));
    EXPECT_TRUE(operations.accepts(&position));
    EXPECT_FALSE(operations.accepts(&other));
    // An event of a kind the operations do not accept comes back as null and is not placed.
    EXPECT_EQ(operations.placeEvent(context, &other, 1.0), nullptr);

    // Placing returns the very event it was given, with its start and, if it had none, its number
    // set. It does not add the event to the node, which is why objects on the stack can be used
    // here.
    EXPECT_EQ(operations.placeEvent(context, &position, 4.0), &position);
    EXPECT_EQ(position.getID(), 4) << "after the locators and marker 3";
    EXPECT_EQ(context->eventStartToGlobal(&position), 4.0);
    EXPECT_EQ(operations.placeEvent(context, &cycle, 5.0), &cycle);
    EXPECT_EQ(cycle.getID(), 1) << "cycle markers have a series of their own";
    MMarkerEvent numbered;
    numbered.setID(3);
    operations.placeEvent(context, &numbered, 2.0);
    EXPECT_EQ(numbered.getID(), 3) << "a number is kept, even one another marker has";

    std::unique_ptr<MEvent> made(operations.createEvent(*context, 0));
    EXPECT_TRUE(made->isPointEvent());
    // It is 4 again: the marker placed above got that number but never entered the node, so the
    // number still counts as free.
    EXPECT_EQ(static_cast<MMarkerEvent*>(made.get())->getID(), 4);
    EXPECT_EQ(made->getStart(), 0.0);
}

// Opening and closing time over a marker track: each case builds its markers beside the two
// locator markers (at 2 s and 6 s), runs the operation as a check and for real, and lists
// the track afterwards (times in seconds).
TEST_F(MarkerTest, InsertingAndDeletingTimeMovesSizesAndRemovesMarkers)
{
    enum Op { kInsert, kDelete };
    // The two answers mean different things. The check says whether the edit is allowed and would
    // change something; the doing call says whether the request was acceptable. When no marker is
    // affected, the check is false while the doing call is true and collects nothing.
    struct Case {
        const char* what;
        std::function<void(MarkerTest&)> build;
        Op op;
        double time;
        double length;
        bool shiftLocal;
        bool check;  // what the check answers
        bool answer; // what the doing call answers
        const char* after;
    };
    // The locator markers stay at 2 s and 6 s in each row, even when the opened or closed time
    // lies before them. Only position and cycle markers are moved, sized or removed.
    const Case cases[] = {
        {"a gap moves later markers and lengthens a spanning cycle marker",
         [](MarkerTest& t) {
             // One second opens at 2.5. P3 at 0.5 lies before it and stays, C1 from 1 to 4
             // contains it and now ends at 5, and P4 moves from 3 to 4.
             t.addMarker(0.5, 3);
             t.addCycle(1.0, 3.0, 1);
             t.addMarker(3.0, 4);
         },
         kInsert, 2.5, 1.0, false, true, true, "P3@0.5 C1@1-5 L1@2 P4@4 L2@6"},
        {"the same in local units",
         [](MarkerTest& t) {
             t.addMarker(0.5, 3);
             t.addCycle(1.0, 3.0, 1);
             t.addMarker(3.0, 4);
         },
         kInsert, 2.5, 1.0, true, true, true, "P3@0.5 C1@1-5 L1@2 P4@4 L2@6"},
        {"a marker right at the time moves", [](MarkerTest& t) { t.addMarker(3.0, 3); }, kInsert, 3.0, 0.5, false,
         true, true, "L1@2 P3@3.5 L2@6"},
        {"a position-locked marker after the gap refuses it all",
         [](MarkerTest& t) {
             // P3 could move by itself, but P4 behind it is locked. The edit is all or nothing, so
             // P3 stays at 2.5 as well.
             t.addMarker(2.5, 3);
             t.addMarker(4.0, 4)->setFlag(MEvent::kPositionLocked, true);
         },
         kInsert, 2.5, 1.0, false, false, false, "L1@2 P3@2.5 P4@4 L2@6"},
        {"a spanning cycle marker locked against other edits refuses it all",
         [](MarkerTest& t) {
             // P3 is free to move here too; it is held back because C1, which would have to grow
             // from 4 to 5, is locked.
             t.addMarker(3.0, 3);
             t.addCycle(1.0, 3.0, 1)->setFlag(MEvent::kOtherLocked, true);
         },
         kInsert, 2.5, 1.0, false, false, false, "C1@1-4 L1@2 P3@3 L2@6"},
        {"a cycle marker that ends at the time does not span it", [](MarkerTest& t) { t.addCycle(1.0, 1.5, 1); },
         kInsert, 2.5, 1.0, false, false, true, "C1@1-2.5 L1@2 L2@6"},
        {"no gap", [](MarkerTest& t) { t.addMarker(3.0, 3); }, kInsert, 2.5, 0.0, false, false, false,
         "L1@2 P3@3 L2@6"},
        {"a negative gap", [](MarkerTest& t) { t.addMarker(3.0, 3); }, kInsert, 2.5, -1.0, false, false, false,
         "L1@2 P3@3 L2@6"},
        {"closing a span removes, pulls back, shortens and cuts",
         [](MarkerTest& t) {
             // The span from 2.5 to 3.5 closes. C1 from 1 to 5 now ends at 4, and C2 from 1.5 to 3
             // is cut to end at 2.5. P4 at 3 goes. C3 from 3 to 5 loses its first half second and
             // runs from 2.5 to 4, and P5 moves from 4 to 3.
             t.addMarker(0.5, 3);
             t.addCycle(1.0, 4.0, 1); // covers the span
             t.addCycle(1.5, 1.5, 2); // ends inside it
             t.addMarker(3.0, 4);     // inside it
             t.addCycle(3.0, 2.0, 3); // begins inside it
             t.addMarker(4.0, 5);     // after it
         },
         kDelete, 2.5, 1.0, false, true, true, "P3@0.5 C1@1-4 C2@1.5-2.5 L1@2 C3@2.5-4 P5@3 L2@6"},
        {"the same in local units",
         [](MarkerTest& t) {
             t.addCycle(1.0, 4.0, 1);
             t.addMarker(4.0, 5);
         },
         kDelete, 2.5, 1.0, true, true, true, "C1@1-4 L1@2 P5@3 L2@6"},
        {"a marker at the span's end moves, one at its start goes",
         [](MarkerTest& t) {
             // The span includes its start but not its end: P3 at 2.5 is removed, while P4 at 3.5
             // lies just outside and moves back to 2.5.
             t.addMarker(2.5, 3);
             t.addMarker(3.5, 4);
         },
         kDelete, 2.5, 1.0, false, true, true, "L1@2 P4@2.5 L2@6"},
        {"nothing after the markers", [](MarkerTest& t) { t.addMarker(0.5, 3); }, kDelete, 7.0, 1.0, false, false,
         true, "P3@0.5 L1@2 L2@6"},
        {"no span", [](MarkerTest& t) { t.addMarker(3.0, 3); }, kDelete, 2.5, 0.0, false, false, false,
         "L1@2 P3@3 L2@6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.build(*this);
        MMarkerOperations& operations = MMarkerOperations::instance();
        // Both passes go through this one call, so the check and the real edit cannot differ in
        // anything but the check flag.
        const auto run = [&](MEditTransaction& transaction, bool check) {
            return c.op == kInsert
                       ? operations.insertTime(transaction, *context, c.time, c.length, check, c.shiftLocal, nullptr)
                       : operations.deleteTime(transaction, *context, c.time, c.length, check, c.shiftLocal, nullptr);
        };
        {
            MEditTransaction checking(root);
            EXPECT_EQ(run(checking, true), c.check);
            EXPECT_TRUE(checking.isEmpty()) << "a check collects nothing";
        }
        {
            MEditTransaction transaction(root);
            EXPECT_EQ(run(transaction, false), c.answer);
            if (!c.answer) {
                EXPECT_TRUE(transaction.isEmpty()) << "a refused walk collects nothing";
            }
            // An accepted operation may still have collected nothing, as with the cycle marker
            // that ends at the gap, and then there is no step to commit.
            if (!transaction.isEmpty()) {
                EXPECT_TRUE(transaction.commit("Edit"));
            }
        }
        EXPECT_EQ(markers(), c.after);
        // Back to the two locator markers for the next case.
        root->getActionProcessor()->clear();
        // The markers are gathered first and removed afterwards, because removing one while
        // counting through the node would shift the others down and skip the next.
        std::vector<MEvent*> leaving;
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (!node->getEvent(i)->isA("MCycleEvent"))
                leaving.push_back(node->getEvent(i));
        for (MEvent* event : leaving) {
            node->removeEvent(event);
            event->release();
        }
    }
}

TEST_F(MarkerTest, ChangingTheTrackDomainReexpressesEveryMarker)
{
    addMarker(1.0, 3);
    addCycle(3.0, 2.0, 1);
    const std::string before = markers();
    auto* macro = new MMacroCommand;
    track->collectDomainChange(MContext(root), macro, node->getDomain());
    EXPECT_EQ(macro->getCommandCount(), 0) << "the same domain collects nothing";

    const TTimeDomain seconds(kDomainSeconds);
    track->collectDomainChange(MContext(root), macro, seconds);
    std::vector<std::string> classes;
    std::unique_ptr<CmIterator> it(macro->getCommands().newIterator());
    while (CmObject* command = it->next())
        classes.push_back(command->getClassName());
    // A position or cycle marker needs only its start and length rewritten. A locator marker
    // carries a domain of its own, so that is changed before its size. The node's domain follows
    // last, after all the markers.
    const std::vector<std::string> expected = {"MSizeCommand", "MEventDomainCommand", "MSizeCommand",
                                               "MSizeCommand", "MEventDomainCommand", "MSizeCommand",
                                               "MNodeDomainCommand"};
    EXPECT_EQ(classes, expected) << "P3 L1 C1 L2, then the node";
    ASSERT_TRUE(macro->perform("Change Domain", root));
    // The history keeps its own hold on the macro, so undo still works after the test lets go of
    // it.
    macro->release();
    EXPECT_EQ(node->getDomain().getId(), kDomainSeconds);
    EXPECT_EQ(markers(), before) << "every marker keeps its place in time";
    // The raw start now reads 1.0 because the track counts in seconds; the listing above, which
    // shows project time, did not change.
    EXPECT_EQ(node->getEvent(0)->getStart(), 1.0);
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        if (node->getEvent(i)->isA("MCycleEvent")) {
            EXPECT_EQ(node->getEvent(i)->getDomain().getId(), kDomainSeconds);
        }
    }
    root->getActionProcessor()->undo();
    EXPECT_TRUE(node->getDomain().isMusical());
    EXPECT_EQ(markers(), before);
}

// Any track: its events and the points of its automation lanes keep their place (and an
// event its span) in the project under the new time base; one step, undone whole.
TEST_F(MarkerTest, ATracksEventsAndItsLanesPointsKeepTheirPlacesInAnotherTimeBase)
{
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    auto* content = new MListNode("Bass");
    content->setDomain(musical);
    auto* bass = new MTrackEvent(content, nullptr);
    // The track holds the node from here on, so the pointer stays usable after the test's own
    // reference is gone. The automation node and the lane's node are handed over in the same way.
    content->release();
    auto* automation = new MAutomationNode("Automation");
    bass->setAutomation(automation);
    automation->release();
    auto* lane = new MAutomationTrackEvent();
    auto* given = new MListNode("Points");
    lane->setNode(given);
    given->release();
    // The lane keeps its points in a node of its own.
    MDataNode* points = lane->getNode();
    ASSERT_NE(points, nullptr);
    points->setDomain(musical);
    automation->addEvent(lane);
    root->getNode()->addEvent(bass);
    // A span and a point of the model's own kinds stand for a part and a lane's point.
    auto* part = new MRangeMarkerEvent;
    part->setStart(1920.0);
    part->setLength(960.0);
    content->addEvent(part);
    auto* point = new MMarkerEvent;
    point->setStart(480.0);
    points->addEvent(point);
    const MContext project(root);
    // Place and span are measured in project time before the change, since the raw numbers are
    // expected to become different ones.
    const double partAt = MContext(project, bass).eventStartToGlobal(part);
    const double partSpan = MContext(project, bass).eventLengthToGlobal(part);
    const double pointAt = MContext(project, lane).eventStartToGlobal(point);

    EXPECT_FALSE(bass->performDomainChange(true, "Toggle Timebase")) << "musical already: no step";
    const int32_t steps = root->getActionProcessor()->countUndoActions();
    ASSERT_TRUE(bass->performDomainChange(false, "Toggle Timebase"));
    // The track's node and the lane's node both change their domain, yet the history gains a
    // single step.
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), steps + 1);
    EXPECT_EQ(content->getDomain().getId(), kDomainSeconds);
    EXPECT_EQ(points->getDomain().getId(), kDomainSeconds);
    // Converting from ticks to seconds rounds, so the comparison allows a microsecond.
    EXPECT_NEAR(MContext(project, bass).eventStartToGlobal(part), partAt, 1e-6);
    EXPECT_NEAR(MContext(project, bass).eventLengthToGlobal(part), partSpan, 1e-6);
    EXPECT_NEAR(MContext(project, lane).eventStartToGlobal(point), pointAt, 1e-6);
    // The raw number must differ, which shows that the events were really re-expressed and the
    // domain was not merely left alone.
    EXPECT_NE(part->getStart(), 1920.0);

    root->getActionProcessor()->undo();
    EXPECT_TRUE(content->getDomain().isMusical());
    EXPECT_TRUE(points->getDomain().isMusical());
    EXPECT_DOUBLE_EQ(part->getStart(), 1920.0);
    EXPECT_DOUBLE_EQ(part->getLength(), 960.0);
    EXPECT_DOUBLE_EQ(point->getStart(), 480.0);
    // Taking the track out of the project hands it back to the test, which then releases it. The
    // undo above has already restored its events.
    root->getNode()->removeEvent(bass);
    bass->release();
}

// --- The marker device -----------------------------------------------------------------------

TEST_F(MarkerTest, PositionAndCycleNumbersComeFromTwoSeries)
{
    EXPECT_EQ(device->newPositionId(), 3) << "only the two locator markers";
    EXPECT_EQ(device->newCycleId(), 1);
    MMarkerEvent* third = addMarker(1.0, 3);
    addMarker(2.0, 4);
    addMarker(3.0, 5);
    EXPECT_EQ(device->newPositionId(), 6);
    node->removeEvent(third);
    third->release();
    // The search takes the lowest free number, not the highest plus one, so 3 is chosen although 4
    // and 5 are in use.
    EXPECT_EQ(device->newPositionId(), 3) << "a freed number is taken again";

    // Numbers below 1 are never free as position numbers, and 1 and 2 belong to the locator
    // markers.
    for (int32_t id : {-1, 0, 1, 2, 4, 5})
        EXPECT_FALSE(device->isPositionIdFree(id)) << id;
    EXPECT_TRUE(device->isPositionIdFree(3));
    addCycle(1.0, 1.0, 3);
    EXPECT_TRUE(device->isPositionIdFree(3)) << "a cycle marker's number is another series";
    // The cycle series has no such lower limit: -5 and 0 count as free simply because no cycle
    // marker has them.
    for (int32_t id : {-5, 0, 1, 4})
        EXPECT_TRUE(device->isCycleIdFree(id)) << id;
    EXPECT_FALSE(device->isCycleIdFree(3));
    EXPECT_EQ(device->newCycleId(), 1);
    ASSERT_NE(device->findCycleMarker(3), nullptr);
    EXPECT_EQ(device->findCycleMarker(3)->getStart(), local(1.0));
    // The position marker with number 3 was removed above, and the cycle marker with that number
    // is not found by this search.
    EXPECT_EQ(device->findPositionMarker(3), nullptr);
    EXPECT_TRUE(device->findPositionMarker(1)->isA("MCycleEvent"));
}

// The bit set holds one bit more than there are events: a number of exactly n + 1 is
// taken into account, one above it is not.
TEST_F(MarkerTest, TheNextNumberLooksAtNumbersUpToOneMoreThanTheEvents)
{
    struct Case {
        std::vector<int32_t> ids; // beside the locators' 1 and 2
        int32_t next;
    };
    // With n events at most n numbers are taken, so one from 1 to n + 1 is free and larger ones
    // cannot matter. For {4, 6} there are four events and numbers up to 5 are looked at: 1, 2 and
    // 4 are taken, 6 is passed over and 3 is the answer.
    const Case cases[] = {
        {{3, 4}, 5},    // 4 events: 1 to 4 taken, the answer is n + 1
        {{3, 5}, 4},    // 5 = n + 1 is seen
        {{4, 6}, 3},    // 6 > n + 1 is not
        {{3, 4, 6}, 5}, // 5 events: 6 = n + 1 is seen
        {{3, 4, 5}, 6}, // all of 1 to 5 taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        std::vector<MMarkerEvent*> added;
        for (int32_t id : c.ids)
            added.push_back(addMarker(1.0 + id, id));
        EXPECT_EQ(device->newPositionId(), c.next);
        // The markers leave the node after each row, because the number of events decides how far
        // the next search looks.
        for (MMarkerEvent* marker : added) {
            node->removeEvent(marker);
            marker->release();
        }
    }
}

TEST_F(MarkerTest, SetMarkerInsertsAFreeNumberAndMovesATakenOne)
{
    GActionProcessor& history = *root->getActionProcessor();
    transport.position = 4.0;
    // The marker goes where the transport stands. Number 7 is free, so a marker is inserted, and
    // the second call finds it and moves it without adding another.
    ASSERT_TRUE(device->setMarker(7));
    EXPECT_EQ(markers(), "L1@2 P7@4 L2@6");
    ASSERT_NE(history.getUndoAction(), nullptr);
    EXPECT_STREQ(history.getUndoAction()->getDescription().text(), "Insert Marker");
    transport.position = 5.0;
    ASSERT_TRUE(device->setMarker(7));
    EXPECT_EQ(markers(), "L1@2 P7@5 L2@6");
    EXPECT_STREQ(history.getUndoAction()->getDescription().text(), "Move Events");
    history.undo();
    EXPECT_EQ(markers(), "L1@2 P7@4 L2@6");
    history.undo();
    EXPECT_EQ(markers(), "L1@2 L2@6");
    // Zero and negative numbers are refused and leave the track as it was.
    EXPECT_FALSE(device->setMarker(0));
    EXPECT_FALSE(device->setMarker(-3));
    EXPECT_EQ(markers(), "L1@2 L2@6");

    transport.position = 1.0;
    // Without a number given, the lowest free one is used: the insertion of 7 was undone, so the
    // new marker gets 3.
    ASSERT_TRUE(device->insertMarker());
    EXPECT_EQ(markers(), "P3@1 L1@2 L2@6");

    // While connected, setting marker 1 moves the transport's left locator.
    transport.setMarkerDevice(device);
    transport.position = 3.0;
    ASSERT_TRUE(device->setMarker(1));
    EXPECT_EQ(transport.left, 3.0);
    EXPECT_EQ(markers(), "P3@1 L1@3 L2@6");
    history.undo();
    // The undo goes through the linked marker as well, so the transport's locator returns to 2.0
    // together with it.
    EXPECT_EQ(transport.left, 2.0);
}

TEST_F(MarkerTest, LocatingToTheNextAndPreviousMarker)
{
    addMarker(1.0, 3);
    addMarker(3.0, 4);
    addMarker(3.0, 5);
    addCycle(4.0, 1.0, 1);
    struct Case {
        bool next;
        double from;
        std::vector<double> located;
    };
    // The search is strict in both directions: from 1.0 the marker at 1.0 is skipped and 2.0
    // follows. From 6.0 nothing lies ahead and nothing is located, while going back from 1.0 or
    // 0.5 falls through to the project start at 0.0.
    const Case cases[] = {
        {true, 0.0, {1.0}},  {true, 1.0, {2.0}},   {true, 2.0, {3.0}},   {true, 3.0, {4.0}}, // equal starts once
        {true, 5.9, {6.0}},  {true, 6.0, {}},      {false, 6.5, {6.0}},  {false, 4.0, {3.0}},
        {false, 3.0, {2.0}}, {false, 1.0, {0.0}},  {false, 0.5, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.next ? "next from " : "previous from ") + std::to_string(c.from));
        transport.located.clear();
        const TTime from(gSecondsDomain, c.from);
        c.next ? device->locateNext(from) : device->locatePrevious(from);
        // The sizes are asserted first because the loop below indexes both lists.
        ASSERT_EQ(transport.located.size(), c.located.size());
        for (size_t i = 0; i < c.located.size(); ++i)
            EXPECT_NEAR(transport.located[i], c.located[i], 1e-9);
    }
    transport.located.clear();
    EXPECT_TRUE(device->locateToMarker(4));
    EXPECT_FALSE(device->locateToMarker(9));
    // Only the known number 4 was located; the unknown 9 answered false without touching the
    // transport.
    ASSERT_EQ(transport.located.size(), 1u);
    EXPECT_NEAR(transport.located[0], 3.0, 1e-9);
}

TEST_F(MarkerTest, PlayingToTheNextMarkerSkipsCycleMarkersAndMarkersRightAhead)
{
    // In seconds, so that the tolerance of 0.0001 track units is 0.0001 s.
    auto* macro = new MMacroCommand;
    // The tolerance is counted in track units, so the track is switched to seconds before the
    // markers are added and addMarker stores their times as given.
    track->collectDomainChange(MContext(root), macro, TTimeDomain(kDomainSeconds));
    ASSERT_TRUE(macro->perform("Change Domain", root));
    macro->release();
    addMarker(1.00005, 3);
    addMarker(1.0001, 4); // at the limit
    addCycle(1.00012, 1.0, 1);
    addMarker(1.00015, 5); // above it
    // From 1.0 the marker at 1.00005 is within the tolerance, the one at 1.0001 is exactly at it
    // and the one at 1.00012 is a cycle marker, so 1.00015 is the first that counts.
    EXPECT_DOUBLE_EQ(device->timeOfNextMarker(TTime(gSecondsDomain, 1.0)), 1.00015);
    EXPECT_DOUBLE_EQ(device->timeOfNextMarker(TTime(gSecondsDomain, 1.00015)), 2.0) << "the left locator";
    EXPECT_DOUBLE_EQ(device->timeOfNextMarker(TTime(gSecondsDomain, 0.0)), 1.00005);
    // No marker lies beyond the right locator at 6 s, and 0.0 stands for none found.
    EXPECT_EQ(device->timeOfNextMarker(TTime(gSecondsDomain, 6.0)), 0.0);
    EXPECT_TRUE(transport.located.empty());
}

TEST_F(MarkerTest, RecallingACycleMarkerSetsBothLocatorsWithoutLocating)
{
    addCycle(4.0, 1.5, 2);
    // An unknown number answers false and leaves both locators where they were.
    EXPECT_FALSE(device->recallCycleMarker(1));
    EXPECT_EQ(transport.left, 2.0);
    EXPECT_EQ(transport.right, 6.0);
    EXPECT_TRUE(device->recallCycleMarker(2));
    EXPECT_NEAR(transport.left, 4.0, 1e-9);
    // The right locator goes to the marker's end, 4.0 + 1.5 s.
    EXPECT_NEAR(transport.right, 5.5, 1e-9);
    EXPECT_TRUE(transport.located.empty());
}

TEST_F(MarkerTest, ConnectingLinksTheLocatorMarkersAndLocatorMovesKeepTheOrder)
{
    auto* left = static_cast<MCycleEvent*>(device->findPositionMarker(1));
    auto* right = static_cast<MCycleEvent*>(device->findPositionMarker(2));
    addMarker(4.0, 3);
    transport.left = 1.0; // moved while the project was inactive
    EXPECT_EQ(markers(), "L1@2 P3@4 L2@6");
    transport.setMarkerDevice(device);
    EXPECT_TRUE(device->isConnected());
    EXPECT_TRUE(left->isLinked());
    EXPECT_TRUE(right->isLinked());
    EXPECT_EQ(transport.left, 2.0) << "the project's own locator comes back";
    // A single listener serves both locators.
    EXPECT_EQ(transport.listeners.size(), 1u);

    // The transport's locator moves past a marker: the node's order follows.
    ChangeCounter watcher;
    device->addDependent(&watcher);
    // The changed range is emptied first, so what is read below comes from the locator's move
    // alone.
    node->resetChangedRange();
    // The move goes through setLocator and not through the field, because the device has to be
    // notified to put the marker back in order.
    transport.setLocator(MTransportDeviceHook::kLeftLocatorTag, TTime(gSecondsDomain, 5.0));
    EXPECT_EQ(markers(), "P3@4 L1@5 L2@6");
    double from = 0.0, to = 0.0;
    ASSERT_TRUE(node->getChangedRange(from, to));
    EXPECT_LE(from, local(5.0));
    EXPECT_GE(to, local(6.0));
    // Changes reach dependents with a delay: what is pending is flushed, the root's updater runs,
    // and a second flush delivers what the updater itself deferred.
    FDependencies::getTable().flushDeferred(nullptr);
    root->getUpdater()->processUpdates(root, 1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_GT(watcher.changes, 0) << "node changes reach the device's dependents";
    // The watcher is a local object, so it must be taken off before it goes out of scope.
    device->removeDependent(&watcher);

    transport.setMarkerDevice(nullptr);
    EXPECT_FALSE(left->isLinked());
    EXPECT_TRUE(transport.listeners.empty());
    transport.left = 0.5;
    EXPECT_EQ(markers(), "P3@4 L1@5 L2@6") << "unlinked, the markers keep the last locators";
    // Disconnecting also gives back the use that connecting had taken on the node.
    EXPECT_EQ(node->getUserCount(), 0);
}

TEST_F(MarkerTest, TheIdCommandSwapsNumbersWithinASeriesAndUndoes)
{
    GActionProcessor& history = *root->getActionProcessor();
    MMarkerEvent* a = addMarker(1.0, 3);
    MMarkerEvent* b = addMarker(3.0, 4);
    MRangeMarkerEvent* c = addCycle(4.0, 1.0, 1);
    // Answers whether the command was kept as an undo step. The test drops its own reference
    // either way; for a kept command the history holds another, so undo and redo still work.
    const auto perform = [&](MMarkerEvent* marker, int32_t id) {
        auto* command = new MMarkerIdCommand(marker, device, id);
        const bool kept = command->perform("Set ID", root);
        command->release();
        return kept;
    };
    // Number 4 belongs to b, so the two markers trade: a gets 4 and b gets 3. No number ends up on
    // two markers of the series.
    ASSERT_TRUE(perform(a, 4));
    EXPECT_EQ(a->getID(), 4);
    EXPECT_EQ(b->getID(), 3);
    history.undo();
    EXPECT_EQ(a->getID(), 3);
    EXPECT_EQ(b->getID(), 4);
    history.redo();
    EXPECT_EQ(a->getID(), 4);
    history.undo();

    ASSERT_TRUE(perform(a, 8)) << "a free number";
    EXPECT_EQ(a->getID(), 8);
    history.undo();
    EXPECT_EQ(a->getID(), 3);

    ASSERT_TRUE(perform(c, 3)) << "position marker 3 is in the other series";
    EXPECT_EQ(c->getID(), 3);
    EXPECT_EQ(a->getID(), 3);
    history.undo();
    EXPECT_EQ(c->getID(), 1);

    // Taken after the undos above, so an unchanged count means that the refused commands left no
    // step behind.
    const int32_t kept = history.countUndoActions();
    for (int32_t id : {1, 2}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(perform(a, id)) << "the locator markers take no part in a swap";
        EXPECT_EQ(a->getID(), 3);
        EXPECT_EQ(device->findPositionMarker(id)->getID(), id);
        EXPECT_EQ(history.countUndoActions(), kept) << "no undo step";
    }
    EXPECT_FALSE(perform(a, 3)) << "its own number";
    EXPECT_FALSE(perform(device->findPositionMarker(1), 5)) << "a locator marker keeps its index";
    EXPECT_EQ(history.countUndoActions(), kept);
}

// The device with its track through both archives: markers, numbers, names and lengths come
// back, every locator marker takes the node's domain, and the device is the track's.
TEST_F(MarkerTest, TheDeviceReadsBackFromBothArchives)
{
    addMarker(1.0, 3)->setName("Intro");
    addCycle(3.0, 2.0, 1)->setName("Loop");
    // Describes the markers by their stored values in node order, so one text comparison covers
    // class, number, name, start, length and order.
    const auto describe = [](MDataNode* of) {
        std::string text;
        for (int32_t i = 0; i < of->getEventCount(); ++i) {
            auto* marker = static_cast<MMarkerEvent*>(of->getEvent(i));
            text += std::string(marker->getClassName()) + " " + std::to_string(marker->getID()) + " " +
                    marker->getName() + " " + std::to_string(marker->getStart()) + " " +
                    std::to_string(marker->getLength()) + ";";
        }
        return text;
    };
    const std::string expected = describe(node);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "object archive" : "attribute archive");
        auto* back = new PMarkerDevice;
        if (binary) {
            FMemoryStream stream;
            {
                FBinaryArchive out(&stream, true);
                ASSERT_TRUE(device->write(out));
            }
            stream.rewind();
            FBinaryArchive in(&stream, false);
            ASSERT_TRUE(back->read(in));
        } else {
            auto* keys = new FAttributes;
            ASSERT_TRUE(device->saveAttributes(*keys));
            ASSERT_TRUE(back->loadAttributes(*keys));
            keys->release();
        }
        ASSERT_NE(back->getTrack(), nullptr);
        // The track must point to the device that was read, not to the one that was written.
        EXPECT_EQ(back->getTrack()->getDevice(), back);
        MDataNode* read = back->getTrack()->getNode();
        EXPECT_EQ(describe(read), expected);
        for (int32_t i = 0; i < read->getEventCount(); ++i) {
            if (auto* locator = dynamic_cast<MCycleEvent*>(read->getEvent(i))) {
                EXPECT_TRUE(locator->getDomain().isSameDomain(read->getDomain()));
                // Reading links nothing; only a connected device or a user of the track does, so
                // loading a project cannot move the transport's locators.
                EXPECT_FALSE(locator->isLinked());
            }
        }
        back->release();
    }
    // A device without a track stores none and reads back without one.
    auto* empty = new PMarkerDevice;
    auto* keys = new FAttributes;
    EXPECT_TRUE(empty->saveAttributes(*keys));
    auto* back = new PMarkerDevice;
    EXPECT_TRUE(back->loadAttributes(*keys));
    EXPECT_EQ(back->getTrack(), nullptr);
    // A device without a track has to survive a message, here a null one, and answer that it did
    // not handle it.
    EXPECT_FALSE(back->handleMessage(nullptr));
    keys->release();
    back->release();
    empty->release();
}


// A marker track record of a class this program does not have is refused, never passed
// over for a new empty track (which a save would then write over the markers); a device
// stored without a track still reads as one without.
TEST_F(MarkerTest, AMarkerTrackOfAnUnknownClassIsRefusedNotReplaced)
{
    addMarker(1.0, 3);
    FMemoryStream stored;
    {
        FBinaryArchive out(&stored, true);
        ASSERT_TRUE(device->write(out));
    }
    // Copies the stream's contents, so the bytes can be changed without touching the stored
    // original.
    const auto bytesOf = [](FMemoryStream& stream) {
        const uint8_t* data = stream.getBuffer();
        return std::vector<uint8_t>(data, data + stream.getSize());
    };
    std::vector<uint8_t> unknown = bytesOf(stored);
    const std::string name = "MMarkerTrackEvent";
    auto at = std::search(unknown.begin(), unknown.end(), name.begin(), name.end());
    // The search has to succeed before a byte is changed, since writing through the end iterator
    // would be invalid.
    ASSERT_NE(at, unknown.end());
    *(at + 1) = 'Q'; // "MQarkerTrackEvent": the same length, a class nobody registered
    FMemoryStream none;
    {
        // Writes the record of a null object, which is how a stored device says that it has no
        // track.
        FBinaryArchive out(&none, true);
        ASSERT_TRUE(out.writeObject(nullptr, true));
    }
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
    } cases[] = {
        {"as written", bytesOf(stored), true},
        {"of an unknown class", unknown, false},
        {"stored without a track", bytesOf(none), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row reads from a copy of its own. It is declared before the stream, so it also
        // outlives it.
        std::vector<uint8_t> bytes = c.bytes;
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive in(&stream, false);
        auto* back = new PMarkerDevice;
        EXPECT_EQ(back->read(in), c.read);
        // The archive's error state has to agree with the answer: a missing track is no error, an
        // unknown class is.
        EXPECT_EQ(in.getError() == kArchiveNoError, c.read);
        if (!c.read) {
            EXPECT_NE(in.getFailure().find("MQarkerTrackEvent"), std::string::npos) << in.getFailure();
        }
        back->release();
    }
}

// Without a transport device the active project's locator markers follow the transport's
// own locators, and each project keeps its locators while another one is active.
TEST_F(MarkerTest, WithoutATransportDeviceTheActiveProjectFollowsTheTransport)
{
    // With the hook gone, the locator markers have to work with the program's own transport, which
    // is global and so is reset here and again at the end.
    MModelServices::instance().transportDevice = nullptr;
    TGTransport::resetForTesting();
    gTransport().setLocators(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 6.0));
    auto* other = new MRoot(nullptr, "Other");
    auto* left = static_cast<MCycleEvent*>(device->findPositionMarker(1));
    makeActive();
    EXPECT_TRUE(device->isConnected());
    EXPECT_TRUE(left->isLinked());
    // The active project's marker is linked, so setting its start moves the global left locator to
    // 3 s.
    left->setStart(local(3.0));
    EXPECT_NEAR(gSecondsDomain.convertTime(gTransport().getLeftLocator()), 3.0, 1e-9);

    MProject::instance().addRoot(other);
    MProject::instance().activateRoot(other);
    // Activating the other project has to unlink this one first. If both stayed linked, the move
    // to 1 s below would show up in this project's marker too.
    EXPECT_FALSE(device->isConnected());
    EXPECT_FALSE(left->isLinked());
    auto* otherLeft = static_cast<MCycleEvent*>(other->getMarkerDevice()->findPositionMarker(1));
    EXPECT_TRUE(otherLeft->isLinked());
    otherLeft->setStart(gSecondsDomain.convertValue(1.0, otherLeft->getDomain()));
    EXPECT_NEAR(context->eventStartToGlobal(left), 3.0, 1e-9) << "the inactive project keeps its locator";

    MProject::instance().activateRoot(root);
    // The locator stood at 1 s for the other project; linking again pushes the kept 3 s back into
    // it.
    EXPECT_NEAR(gSecondsDomain.convertTime(gTransport().getLeftLocator()), 3.0, 1e-9) << "and hands it back";
    MProject::instance().removeRoot(other);
    other->release();
    // Removing the active project disconnects its device, so no marker of it stays linked to the
    // global transport.
    MProject::instance().removeRoot(root);
    EXPECT_FALSE(device->isConnected());
    TGTransport::resetForTesting();
}

}} // namespace
} // namespace lumetra::test
