// Track lists and their accessor, virtual groups and their member accessor, and group
// events: lengths for every track, the walk over tracks, stored virtual groups and the
// replacement of old automation tracks.
#include "model/MArchiveClasses.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MGroupEvent.h"
#include "model/MVirtualGroup.h"
#include "model/tests/ProjectFixture.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// A track event whose stored record cannot be read back (-97).
class BrokenTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(BrokenTrackEvent, MTrackEvent)
public:
    using MTrackEvent::MTrackEvent;
    // Writing is inherited and works, so the stored list holds a complete record that fails only
    // when it is read.
    bool read(FArchive&) override { return false; }
};

// A track event class that cannot be made by name (-98).
class UnmadeTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(UnmadeTrackEvent, MTrackEvent)
public:
    using MTrackEvent::MTrackEvent;
};

// Rejects one event, compared by pointer, wherever it stands in the list. The event is not owned
// and must outlive the filter's use.
class RejectFirst : public MEventFilter {
public:
    explicit RejectFirst(MEvent* first) : first_(first) {}
    bool accept(MEvent* event) override { return event != first_; }

private:
    MEvent* first_;
};

class TrackListTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // SetUp() runs for each test, but a static's initializer runs once per process, so the two
        // classes are registered a single time.
        static const bool registered = [] {
            registerClass<BrokenTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<BrokenTrackEvent>);
            // With a null creator the class has a record and can be written by name, but reading
            // has nothing to make the object with.
            registerClass<UnmadeTrackEvent>(MTrackEvent::classRecord(), nullptr);
            return true;
        }();
        (void)registered;
    }
    // Returns a rewound stream that the caller must release. The archive's scope ends before the
    // rewind, so nothing is written after it.
    static FMemoryStream* store(CmObject* object)
    {
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            EXPECT_TRUE(archive.writeSharedObject(object));
        }
        stream->rewind();
        return stream;
    }
    // A project's tree is read with the model's classes only.
    static CmObject* load(FMemoryStream* stream, const char* expected)
    {
        // Rewinding here lets a test load a stream again, or after changing its bytes, wherever
        // the position was left.
        stream->rewind();
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&modelArchiveClasses());
        return archive.readSharedObject(expected);
    }
    // A track event of class T over a list node of that name.
    template <class T>
    static T* makeTrack(const char* name)
    {
        // The event keeps the node and the track, and the caller gets the event's one reference.
        // addEvent() takes that reference over, which is why the tests pass the result straight to
        // it without a release.
        auto* node = new MListNode(name);
        auto* object = new MTrack;
        auto* event = new T(node, object);
        node->release();
        object->release();
        return event;
    }
    static std::string names(MDataNode* list)
    {
        std::string out;
        for (int32_t i = 0; i < list->getEventCount(); ++i)
            out += std::string(i ? " " : "") + list->getEvent(i)->getName();
        return out;
    }
};

TEST_F(TrackListTest, UnreadableTrackEventsAreSkipped)
{
    // The first pass has a record that is made but fails to read, the second a class that cannot
    // be made. The outcome must be the same: the bad entry is dropped and "three" after it is
    // still found.
    for (bool madeByName : {true, false}) {
        auto* list = new MTrackList("Tracks");
        list->addEvent(makeTrack<MTrackEvent>("one"));
        if (madeByName)
            list->addEvent(makeTrack<BrokenTrackEvent>("broken"));
        else
            list->addEvent(makeTrack<UnmadeTrackEvent>("unmade"));
        list->addEvent(makeTrack<MTrackEvent>("three"));
        FMemoryStream* stream = store(list);
        stream->rewind();
        MTrackList* read = nullptr;
        {
            // No class filter is set, unlike in load(). The filter would refuse the test's own
            // classes, and the read would fail for a different reason than the one under test.
            FBinaryArchive archive(stream, false);
            read = static_cast<MTrackList*>(archive.readSharedObject("MTrackList"));
        }
        ASSERT_NE(read, nullptr) << madeByName;
        EXPECT_EQ(names(read), "one three") << madeByName;
        for (int32_t i = 0; i < read->getEventCount(); ++i)
            EXPECT_EQ(read->getEvent(i)->getParentNode(), read);
        read->release();

        // Any other error ends the read.
        static const FClassAllowList noTracks{"MTrackList", "MDataNode", "MListNode", "MTrack"};
        stream->rewind();
        {
            FBinaryArchive archive(stream, false);
            // The list's own class and its parts are allowed but no track event class is. A
            // refused class directly in the list is not one of the two skipped errors, so the
            // whole list comes back as null.
            archive.setClassFilter(&noTracks);
            EXPECT_EQ(archive.readSharedObject("MTrackList"), nullptr);
        }
        stream->release();
        list->release();
    }
}

TEST_F(TrackListTest, AStoredListNamingItsTrackTwiceIsRefused)
{
    // The list's stored record with its one track, and that track's back-reference as the
    // same archive writes it a second time.
    auto* list = new MTrackList("Tracks");
    // The test builds a damaged record by hand: it takes a valid one with one track, raises the
    // count to 2, appends a second mention of the same track and corrects the record's size.
    MTrackEvent* track = makeTrack<MTrackEvent>("one");
    list->addEvent(track);
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> reference;
    {
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            ASSERT_TRUE(archive.writeObject(list, true));
            // The archive has already written this track inside the list, so the second write
            // gives just a 4 byte reference to it.
            ASSERT_TRUE(archive.writeObject(track, true));
        }
        // Splits the stream at that point: all but the last 4 bytes are the list's record, and the
        // last 4 are the reference.
        bytes.assign(stream.getBuffer(), stream.getBuffer() + stream.getSize() - 4);
        reference.assign(stream.getBuffer() + stream.getSize() - 4, stream.getBuffer() + stream.getSize());
    }
    // The same list without its track ends with its int32 count.
    auto* empty = new MTrackList("Tracks");
    size_t countAt = 0;
    {
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            ASSERT_TRUE(archive.writeObject(empty, true));
        }
        // Both lists have the same name, so their records agree in layout up to the count. Its
        // offset in the empty record is therefore also its offset in the one with a track.
        countAt = size_t(stream.getSize()) - 4;
    }
    empty->release();
    // The archive stores integers with the high byte first. Each byte is widened to uint32_t
    // before the shift, so a high top byte cannot overflow a signed int.
    auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    };
    // Confirms that the offset found from the empty list really points at the count of one before
    // anything is overwritten.
    ASSERT_EQ(be32(countAt), 1u);
    // The record's size field: the one that counts the bytes after it to the end.
    size_t sizeAt = 0;
    // Tries each offset until the value there equals the number of bytes behind the field. In a
    // record of 100 bytes, a size field at offset 10 would hold 100 - 10 - 4 = 86.
    while (sizeAt + 4 < countAt && be32(sizeAt) != bytes.size() - sizeAt - 4)
        ++sizeAt;
    // The search stops just before the count when nothing matched, and the test must not patch a
    // wrong place.
    ASSERT_LT(sizeAt + 4, countAt);
    put32(countAt, 2);
    bytes.insert(bytes.end(), reference.begin(), reference.end());
    // The size comes last because the insert has made the record 4 bytes longer, and the new value
    // has to count them.
    put32(sizeAt, uint32_t(bytes.size() - sizeAt - 4));

    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    CmObject* read = archive.readSharedObject("MTrackList");
    EXPECT_EQ(read, nullptr) << "the track would be linked twice and every walk would loop";
    if (read)
        read->release();
    list->release();
}

TEST_F(TrackListTest, OnlyTheModelsClassesAreMadeFromAProject)
{
    auto* list = new MTrackList("Tracks");
    MTrackEvent* track = makeTrack<MTrackEvent>("one");
    list->addEvent(track);
    FMemoryStream* stream = store(list);
    auto* read = static_cast<MTrackList*>(load(stream, "MTrackList"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(names(read), "one");
    read->release();
    stream->release();
    // A class of the tests is not one of them: the track holding it is not read, and the
    // list skips it.
    track->getNode()->addEvent(new TestEvent(1.0));
    stream = store(list);
    read = static_cast<MTrackList*>(load(stream, "MTrackList"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getEventCount(), 0);
    read->release();
    stream->release();
    list->release();
}

TEST_F(TrackListTest, CountIsBoundedByTheBytesThatRemain)
{
    auto* list = new MTrackList("Tracks");
    FMemoryStream* stream = store(list);
    const int64_t size = stream->getSize();
    // The empty list ends with int16 0 and int32 0: make the count huge.
    uint8_t* bytes = stream->getBuffer();
    // The count is stored high byte first, so this makes it 0x7F000000, or 2130706432 tracks. The
    // value is positive, so a test for negative counts would let it through; it has to be compared
    // with the bytes left, which are none.
    bytes[size - 4] = 0x7F;
    EXPECT_EQ(load(stream, "MTrackList"), nullptr);
    stream->release();
    list->release();
}

TEST_F(TrackListTest, CloneIsAnEmptyListOfTheSameName)
{
    addTrack("a");
    auto* copy = static_cast<MTrackList*>(tracks->clone());
    EXPECT_STREQ(copy->getName().text(), "Tracks");
    EXPECT_EQ(copy->getEventCount(), 0);
    copy->release();

    FAttributes tree;
    ASSERT_TRUE(tracks->saveAttributes(tree));
    auto* loaded = new MTrackList;
    // Loading must succeed and still take no track, since each track has one parent and that is
    // the list it was saved from.
    ASSERT_TRUE(loaded->loadAttributes(tree));
    EXPECT_EQ(loaded->getEventCount(), 0) << "the tracks belong to their list already";
    loaded->release();
}

TEST_F(TrackListTest, AccessorWalksInsertsAndCountsWithoutTheFilter)
{
    MTrackEvent* a = addTrack("a");
    MTrackEvent* b = addTrack("b");
    MTrackEvent* c = addTrack("c");
    MAccessor* accessor = tracks->createAccessor(MAccessor::kWrite);
    auto* list = static_cast<MTrackListAccessor*>(accessor);
    RejectFirst filter(a);
    // The filter affects just the walk in this accessor. Index, position and count still see all
    // three tracks, so c stays at 2 although a is rejected.
    accessor->setFilter(&filter);
    EXPECT_EQ(accessor->indexOf(c), 2);
    EXPECT_EQ(accessor->at(0), a);
    EXPECT_EQ(accessor->count(), 3);
    // first() has to step over the rejected a at once, because next() returns the current event
    // and then moves on. After c there is nothing left and isDone() turns true.
    accessor->first();
    EXPECT_EQ(accessor->next(), b);
    EXPECT_EQ(accessor->next(), c);
    EXPECT_TRUE(accessor->isDone());
    accessor->last();
    EXPECT_EQ(accessor->previous(), c);
    EXPECT_EQ(accessor->previous(), b);
    EXPECT_TRUE(accessor->isDone());
    // A non-member ends the walk instead of running past the list.
    MTrackEvent* loose = makeTrack<MTrackEvent>("loose");
    accessor->setCurrent(loose);
    EXPECT_TRUE(accessor->isDone());
    EXPECT_FALSE(accessor->contains(loose));
    EXPECT_EQ(accessor->indexOf(loose), -1);
    // A member makes the cursor valid again after the stray event had ended the walk.
    accessor->setCurrent(b);
    EXPECT_EQ(accessor->current(), b);
    // The place is given by the event b and not by the cursor. Inserting also sets the parent and
    // the root, and a track that is already listed is refused, since linking it twice would break
    // the list.
    EXPECT_TRUE(list->insertAfter(b, loose));
    EXPECT_FALSE(list->insertBefore(b, loose)) << "already listed";
    EXPECT_EQ(names(tracks), "a b loose c");
    EXPECT_EQ(loose->getParentNode(), tracks);
    EXPECT_EQ(loose->getRoot(), root);
    // Removal clears the parent and hands the track back to the test, which releases it at the
    // end. The second call finds no member and returns false.
    EXPECT_TRUE(accessor->remove(loose));
    EXPECT_FALSE(accessor->remove(loose));
    EXPECT_EQ(loose->getParentNode(), nullptr);
    EXPECT_TRUE(tracks->getChangeFlags() & MDataNode::kChangedEvents);
    accessor->release();
    loose->release();
}

TEST_F(TrackListTest, VirtualGroupMembershipIsExclusive)
{
    auto* first = new MVirtualGroupEvent("One");
    auto* second = new MVirtualGroupEvent("Two");
    auto* event = new TestEvent(1.0, 1.0);
    EXPECT_TRUE(first->getGroup()->addEvent(event));
    EXPECT_TRUE(event->hasFlag(MEvent::kGroupMember));
    // One reference is the test's and one the group's: unlike a track list, a virtual group adds a
    // reference and does not take over the caller's.
    EXPECT_EQ(event->getRetainCount(), 2);
    // The kRead mode does not keep this accessor from inserting and removing members, as the calls
    // below show.
    MAccessor* members = second->createAccessor(MAccessor::kRead);
    EXPECT_FALSE(members->insert(event));
    EXPECT_FALSE(second->getGroup()->addEvent(event));
    EXPECT_FALSE(second->getGroup()->addEvent(nullptr));
    EXPECT_TRUE(event->hasFlag(MEvent::kGroupMember));
    // The flag on the event is what marks it as taken, so a failed removal by the wrong group must
    // leave it set. Otherwise the event could join a second group while the first still lists it.
    EXPECT_FALSE(second->getGroup()->removeEvent(event));
    EXPECT_TRUE(event->hasFlag(MEvent::kGroupMember));
    EXPECT_TRUE(first->getGroup()->removeEvent(event));
    EXPECT_FALSE(event->hasFlag(MEvent::kGroupMember));
    EXPECT_TRUE(members->insert(event));
    EXPECT_TRUE(members->contains(event));
    EXPECT_TRUE(members->remove(event));
    EXPECT_FALSE(members->contains(event));
    members->release();
    // Two groups have held the event in turn, and both have given back their reference.
    EXPECT_EQ(event->getRetainCount(), 1);
    event->release();
    first->release();
    second->release();
}

TEST_F(TrackListTest, VirtualGroupEventHasNoTimeAndSelectsItsMembers)
{
    auto* group = new MVirtualGroupEvent("VG");
    group->setStart(4.0);
    group->setLength(2.0);
    EXPECT_EQ(group->getStart(), 0.0);
    EXPECT_EQ(group->getLength(), 0.0);
    TestEvent* events[] = {new TestEvent(1.0), new TestEvent(2.0), new TestEvent(3.0)};
    MAccessor* members = group->createAccessor(MAccessor::kRead);
    for (TestEvent* event : events)
        members->insert(event);
    // The group has no content of its own to select, so it passes the state on to its members.
    group->setSelected(true);
    for (TestEvent* event : events)
        EXPECT_TRUE(event->isSelected());
    group->setSelected(false);
    for (TestEvent* event : events)
        EXPECT_FALSE(event->isSelected());

    // Positions among the accepted members.
    RejectFirst filter(events[0]);
    members->setFilter(&filter);
    // Here the filter does count, unlike in the track list's accessor: with events[0] rejected,
    // events[2] moves from index 2 to 1 and the count drops from 3 to 2.
    EXPECT_EQ(members->indexOf(events[2]), 1);
    EXPECT_EQ(members->at(0), events[1]);
    EXPECT_EQ(members->count(), 2);
    members->first();
    EXPECT_EQ(members->next(), events[1]);
    EXPECT_EQ(members->next(), events[2]);
    EXPECT_TRUE(members->isDone());
    // Removes what the filter accepts, so two members lose their mark and events[0] keeps both its
    // place and its flag.
    EXPECT_TRUE(members->removeAll());
    EXPECT_EQ(group->getGroup()->getEventCount(), 1) << "the rejected member stays";
    EXPECT_FALSE(events[1]->hasFlag(MEvent::kGroupMember));
    EXPECT_TRUE(events[0]->hasFlag(MEvent::kGroupMember));
    members->release();
    group->release();
    for (TestEvent* event : events)
        event->release();
}

// Adds a group event with a fixed small tree to the track list fixture. The group owns the tree,
// so releasing it in TearDown() frees the tracks as well.
class GroupEventTest : public TrackListTest {
protected:
    // Three tracks in a group of its own: a plain one, a folder with two tracks, one with
    // an automation track.
    void SetUp() override
    {
        TrackListTest::SetUp();
        group = new MGroupEvent("Group");
        MTrackList* list = group->getTrackList();
        list->addEvent(makeTrack<MTrackEvent>("plain"));
        auto* inner = new MTrackList("Folder");
        // A folder is a track event whose node is itself a track list. It has no track object, so
        // code that walks the tracks must allow for a null one.
        auto* folder = new MTrackEvent(inner, nullptr);
        // The folder event holds the list from here on, so inner can still be filled below.
        inner->release();
        inner->addEvent(makeTrack<MTrackEvent>("inner 1"));
        inner->addEvent(makeTrack<MTrackEvent>("inner 2"));
        list->addEvent(folder);
        automated = makeTrack<MTrackEvent>("automated");
        auto* automation = new MAutomationNode("Automation");
        automation->addEvent(makeTrack<MTrackEvent>("volume"));
        automated->setAutomation(automation);
        automation->release();
        list->addEvent(automated);
    }
    void TearDown() override
    {
        group->release();
        TrackListTest::TearDown();
    }
    // Joins the collected names in the order in which collectTracks() adds them, so a test checks
    // the path of the walk as well as its contents.
    std::string collected(bool recursive)
    {
        CmLinkedList list;
        group->collectTracks(list, recursive);
        std::string out;
        for (int32_t i = 0; i < list.getCount(); ++i)
            out += std::string(i ? " " : "") + static_cast<MEvent*>(list.at(i))->getName();
        return out;
    }

    MGroupEvent* group = nullptr;
    MTrackEvent* automated = nullptr;
};

TEST_F(GroupEventTest, TracksAreCollectedWithAutomationAndFolders)
{
    // The walk goes depth first: a folder comes before its contents, and a track before its
    // automation tracks. Without recursion the two inner tracks are missing but "volume" stays,
    // because automation belongs to the track and is not a level below it.
    EXPECT_EQ(collected(true), "plain Folder inner 1 inner 2 automated volume");
    EXPECT_EQ(collected(false), "plain Folder automated volume");
    // The walk of a list ends at its first event that is not a track.
    auto* part = new MPartEvent;
    MTrackList* list = group->getTrackList();
    MAccessor* accessor = list->createAccessor(MAccessor::kWrite);
    // The part lands at index 1, right behind "plain", so there are tracks after it that the walk
    // must no longer reach.
    static_cast<MTrackListAccessor*>(accessor)->insertAfter(list->getEvent(0), part);
    accessor->release();
    EXPECT_EQ(collected(true), "plain");
}

TEST_F(GroupEventTest, LengthReachesEveryTrackBelow)
{
    group->setLength(42.0);
    EXPECT_EQ(group->getLength(), 42.0);
    CmLinkedList list;
    group->collectTracks(list, true);
    // The six are plain, Folder, inner 1, inner 2, automated and volume. The check on the count
    // keeps the loop from passing on a list that is too short.
    ASSERT_EQ(list.getCount(), 6);
    for (int32_t i = 0; i < list.getCount(); ++i)
        EXPECT_EQ(static_cast<MEvent*>(list.at(i))->getLength(), 42.0) << i;
}

TEST_F(GroupEventTest, RegistryAddsFindsAndRemovesGroups)
{
    auto* member = new TestEvent(1.0);
    // The group event registers and keeps what it makes here, so the test does not release it.
    MVirtualGroupEvent* made = group->createVirtualGroup("Made");
    EXPECT_STREQ(made->getName(), "Made");
    auto* added = new MVirtualGroupEvent("Added");
    // Going to the member list directly avoids addEvent(), which would set the flag. Registering
    // the group must then mark its members, and removing it must clear the marks.
    added->getGroup()->getMembers().addLast(member); // a member not marked yet
    EXPECT_TRUE(group->addVirtualGroup(added));
    EXPECT_TRUE(member->hasFlag(MEvent::kGroupMember));
    EXPECT_FALSE(group->addVirtualGroup(added));
    EXPECT_EQ(group->findVirtualGroup(member), added);
    auto* stranger = new TestEvent(2.0);
    EXPECT_EQ(group->findVirtualGroup(stranger), nullptr);
    EXPECT_TRUE(group->removeVirtualGroup(added));
    EXPECT_FALSE(member->hasFlag(MEvent::kGroupMember));
    EXPECT_FALSE(group->removeVirtualGroup(added));
    // "Made" is still registered. Neither the refused second add nor the repeated removal has
    // changed the count.
    EXPECT_EQ(group->getVirtualGroups().getCount(), 1);
    added->release();
    stranger->release();
    member->release();
}

TEST_F(GroupEventTest, StoredVirtualGroupsAreKeptInBothForms)
{
    // Two parts of two tracks tied together.
    MTrackList* list = group->getTrackList();
    MPartEvent* parts[2];
    for (int i = 0; i < 2; ++i) {
        parts[i] = new MPartEvent;
        auto* node = new MPartNode(i ? "Two" : "One");
        parts[i]->setNode(node);
        node->release();
        // Uses the tracks at 0 and 2, because the one at 1 is the folder, whose node holds tracks
        // and not parts. The node takes over the part's reference.
        list->getEvent(i == 0 ? 0 : 2)->getNode()->addEvent(parts[i]);
    }
    MVirtualGroupEvent* tied = group->createVirtualGroup("Tied");
    MAccessor* members = tied->createAccessor(MAccessor::kRead);
    members->insert(parts[0]);
    members->insert(parts[1]);
    members->release();

    // The object form stores the members too. After reading, the group must point at the newly
    // read parts, which is why they are looked up through the new tree and not compared with the
    // old pointers.
    FMemoryStream* stream = store(group);
    auto* read = static_cast<MGroupEvent*>(load(stream, "MGroupEvent"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getVirtualGroups().getCount(), 1);
    MTrackList* readList = read->getTrackList();
    MEvent* readParts[] = {readList->getEvent(0)->getNode()->getEvent(0), readList->getEvent(2)->getNode()->getEvent(0)};
    for (MEvent* part : readParts) {
        ASSERT_NE(part, nullptr);
        // The mark has to be set again after the read, or the part could be added to a second
        // group.
        EXPECT_TRUE(part->hasFlag(MEvent::kGroupMember));
        MVirtualGroupEvent* found = read->findVirtualGroup(part);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->getName(), "Tied");
    }
    read->release();
    stream->release();

    // The attribute form keeps the registered group (its members live in the object form
    // only).
    FMemoryStream xml;
    {
        FXmlArchive archive(&xml, true);
        archive.addRoot("Group", group);
        ASSERT_TRUE(archive.writeRoots("Roots"));
    }
    xml.rewind();
    // restoreRoot() fills an object that exists already, so the test makes an empty group event
    // first.
    auto* loaded = new MGroupEvent;
    {
        FXmlArchive archive(&xml, false);
        ASSERT_TRUE(archive.readElement("Roots"));
        ASSERT_TRUE(archive.restoreRoot("Group", loaded));
    }
    ASSERT_EQ(loaded->getVirtualGroups().getCount(), 1);
    EXPECT_STREQ(static_cast<MEvent*>(loaded->getVirtualGroups().getFirst())->getName(), "Tied");
    // The tracks come back through the attributes in their old order, next to the registered
    // group.
    EXPECT_EQ(names(loaded->getTrackList()), "plain Folder automated");
    loaded->release();
}

TEST_F(GroupEventTest, OldAutomationTracksBecomeDeviceTracksInPlace)
{
    MTrackList* list = group->getTrackList();
    // An automation track event directly in a track list, as older files have them.
    auto* old = new MAutomationTrackEvent;
    auto* connection = new MTrack;
    // The event now holds the track, so connection stays valid after its release and can still be
    // given its port below.
    old->setTrack(connection);
    connection->release();
    PortReference synth;
    synth.initNamed("Synth");
    connection->setPortReference(synth);
    auto* automation = new MAutomationNode("Old Automation");
    automation->addEvent(makeTrack<MTrackEvent>("pan"));
    old->setAutomation(automation);
    automation->release();
    MAccessor* accessor = list->createAccessor(MAccessor::kWrite);
    // Placed between "plain" and "Folder", so the test can tell a replacement in place from one
    // that is appended.
    static_cast<MTrackListAccessor*>(accessor)->insertAfter(list->getEvent(0), old);
    accessor->release();

    FMemoryStream* stream = store(group);
    auto* read = static_cast<MGroupEvent*>(load(stream, "MGroupEvent"));
    ASSERT_NE(read, nullptr);
    MTrackList* readList = read->getTrackList();
    // Three tracks from the fixture and the replaced one: the old event must be exchanged, neither
    // dropped nor kept beside the new one.
    ASSERT_EQ(readList->getEventCount(), 4);
    // The cast gives null when the event still has its old class, and the message below then names
    // that class.
    auto* replaced = dynamic_cast<MDeviceTrackEvent*>(readList->getEvent(1));
    ASSERT_NE(replaced, nullptr) << readList->getEvent(1)->getClassName();
    EXPECT_EQ(replaced->getParentNode(), readList);
    ASSERT_NE(replaced->getTrack(), nullptr);
    EXPECT_STREQ(replaced->getTrack()->getPortReference().deviceName.text(), "Synth") << "the old connection";
    ASSERT_NE(replaced->getAutomation(), nullptr);
    ASSERT_EQ(replaced->getAutomation()->getEventCount(), 1);
    EXPECT_STREQ(replaced->getAutomation()->getEvent(0)->getName(), "pan");
    // The automation's events must name the node that the new track event holds as their parent,
    // so that walking up from "pan" stays inside the tree that was read.
    EXPECT_EQ(replaced->getAutomation()->getEvent(0)->getParentNode(), replaced->getAutomation());
    // The folder is right behind the replacement, so the links on both sides of it are intact.
    EXPECT_STREQ(readList->getEvent(2)->getName(), "Folder");
    read->release();
    stream->release();
}

}} // namespace
} // namespace lumetra
