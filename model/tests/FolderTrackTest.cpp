// The folder track: its stored forms, copies, time domain, switch, nesting and component.

#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/misc/FComponentManager.h"
#include "model/automation/MAutomationNode.h"
#include "model/tests/FolderTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Checks the folder track on its own, mostly without a lane. The helpers write a folder to bytes
// and read it back, and findId locates an entry in those bytes so a test can rename it and see how
// loading copes without it. Other tests use the attribute tree, copies, the time domain, the
// deferred notices and the studio's list of switches. Objects that a test reads, copies or creates
// outside a track list are released by that test.
class FolderTrackTest : public FolderFixture {};

// Copies the content, so the result stays valid after the stream has been released.
std::vector<uint8_t> bytesOf(FMemoryStream* stream)
{
    const auto* data = static_cast<const uint8_t*>(stream->getBuffer());
    return std::vector<uint8_t>(data, data + stream->getSize());
}

FMemoryStream* streamOf(const std::vector<uint8_t>& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so the stream is rewound for the reader. The caller
    // owns the returned stream.
    stream->rewind();
    return stream;
}

std::vector<uint8_t> written(MFolderTrack* folder)
{
    auto* stream = new FMemoryStream;
    {
        // The archive has its own scope and ends before the bytes are taken, so whatever it writes
        // on closing is included.
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeObject(folder, true));
    }
    std::vector<uint8_t> bytes = bytesOf(stream);
    stream->release();
    return bytes;
}

// Returns a folder that the caller must release, or null if nothing was read or the object is of
// another class.
MFolderTrack* readBack(const std::vector<uint8_t>& bytes)
{
    FMemoryStream* stream = streamOf(bytes);
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        object = archive.readObject("MTrackEvent", true);
    }
    stream->release();
    auto* folder = dynamic_cast<MFolderTrack*>(object);
    // An object of the wrong class would otherwise be lost here, as the caller only sees null.
    if (!folder && object)
        object->release();
    return folder;
}

// Where the four characters of an id lie in the bytes (first character lowest: the
// little-endian word reads "Expd", the big-endian one "dpxE").
size_t findId(const std::vector<uint8_t>& bytes, uint32_t id)
{
    // Both byte orders of the id are tried, so the tests do not depend on the one the archive
    // uses. The low byte first form is searched first, and the first match counts.
    const uint8_t forms[2][4] = {{uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)},
                                 {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)}};
    for (const auto& form : forms) {
        auto at = std::search(bytes.begin(), bytes.end(), form, form + 4);
        if (at != bytes.end())
            return size_t(at - bytes.begin());
    }
    return std::string::npos;
}

TEST_F(FolderTrackTest, IsCreatedOpenWithAnEndpointlessConnectionAndANamedMemberList)
{
    MFolderTrack* folder = addFolderTrack("Drums");
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(folder->getTrackFlags() & MFolderTrack::kExpanded, 0x20u);
    EXPECT_EQ(folder->getSwitchFlags(), 0u);
    ASSERT_NE(folder->getMemberList(), nullptr);
    EXPECT_STREQ(folder->getName(), "Drums");
    ASSERT_NE(folder->getTrack(), nullptr);
    EXPECT_EQ(folder->getTrack()->getRoot(), root);
    EXPECT_EQ(folder->getTrack()->getPortReference().kind, PortReference::kNone);
    // The folder is registered as the first user of its own member list, which gives a way from
    // the list back to the folder.
    EXPECT_EQ(folder->getMemberList()->getFirstUserEvent(), folder);
    EXPECT_TRUE(folder->isFolderTrack());
    EXPECT_TRUE(folder->isA("MFolderTrack") && folder->isA("MTrackEvent") && folder->isA("CmIDLink"));
    EXPECT_FALSE(addTrack("Plain")->isFolderTrack());
}

TEST_F(FolderTrackTest, TheComponentMakesAFolderOnARootOnly)
{
    FComponent* component = FComponentManager::findComponent("Track Class", "Folder");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getFlags(), 0x7fffffff);
    CmObject* made = component->create(root);
    auto* onRoot = dynamic_cast<MFolderTrack*>(made);
    ASSERT_NE(onRoot, nullptr);
    // Given a root, the new folder belongs to it. Given any other object, here a track list, the
    // component still makes a folder, but one without a root. Both carry the default name
    // "Folder".
    EXPECT_EQ(onRoot->getFolderRoot(), root);
    EXPECT_STREQ(onRoot->getName(), "Folder");
    made->release();
    CmObject* other = component->create(tracks);
    auto* rootless = dynamic_cast<MFolderTrack*>(other);
    ASSERT_NE(rootless, nullptr);
    EXPECT_EQ(rootless->getFolderRoot(), nullptr);
    EXPECT_STREQ(rootless->getName(), "Folder");
    other->release();
}

// The mute bit is never stored; the saved mute stands for it and comes back as mute.
TEST_F(FolderTrackTest, TheSwitchWordLosesItsMuteBitWhenStoredAndRegainsItFromTheSavedMute)
{
    // `word` is the live value, `stored` what reaches the archive and `loaded` what a fresh folder
    // has afterwards. Storing drops bit 0x2, and loading sets it again if bit 0x4 is there: 0x7 is
    // stored as 0x5 and comes back as 0x7, while 0x2 is stored as 0 and stays 0.
    struct Case {
        uint32_t word;
        uint32_t stored;
        uint32_t loaded;
    };
    const Case cases[] = {
        {0x7, 0x5, 0x7},   // solo, mute and saved mute
        {0x1, 0x1, 0x1},   // solo only stays unmuted
        {0x2, 0x0, 0x0},   // a mute that was not saved is lost
        {0x1F, 0x1D, 0x1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        MFolderTrack* folder = addFolderTrack("F");
        folder->setFlagWord(c.word);
        // New folders are open, so only a closed one shows that the state was really read back.
        folder->setExpanded(false);

        // The binary archive.
        const std::vector<uint8_t> bytes = written(folder);
        EXPECT_FALSE(folder->getAttributes().find(MFolderTrack::kExpandedId)) << "only during the write";
        EXPECT_FALSE(folder->getAttributes().find(MFolderTrack::kSwitchId));
        EXPECT_EQ(folder->getSwitchFlags(), c.word) << "writing leaves the live word";
        MFolderTrack* read = readBack(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getSwitchFlags(), c.loaded);
        EXPECT_FALSE(read->isExpanded());
        // The two entries serve only as carriers in the stream. Reading takes them out of the
        // attributes again, as writing did on the saved folder.
        EXPECT_FALSE(read->getAttributes().find(MFolderTrack::kExpandedId));
        EXPECT_FALSE(read->getAttributes().find(MFolderTrack::kSwitchId));
        read->release();

        // The attribute archive.
        FAttributes tree;
        // The tree holds the reduced word under "Solo", and the loading side restores the mute by
        // the same rule as the binary form.
        ASSERT_TRUE(folder->saveAttributes(tree));
        EXPECT_EQ(tree.getInt("Solo"), int64_t(c.stored));
        EXPECT_EQ(tree.getInt("Expanded"), 0);
        auto* loaded = new MFolderTrack;
        ASSERT_TRUE(loaded->loadAttributes(tree));
        EXPECT_EQ(loaded->getSwitchFlags(), c.loaded);
        EXPECT_FALSE(loaded->isExpanded());
        loaded->release();
    }
}

TEST_F(FolderTrackTest, TheBinaryFormStoresTheSwitchWordWithoutMute)
{
    MFolderTrack* folder = addFolderTrack("F");
    folder->setFlagWord(0x7);
    std::vector<uint8_t> bytes = written(folder);
    // The cell of 'Solo' holds 5: reading it with another id leaves the raw value behind.
    const size_t at = findId(bytes, MFolderTrack::kSwitchId);
    ASSERT_NE(at, std::string::npos);
    // The substitute has four characters as well, so it can be written over the id without moving
    // any other byte.
    const uint32_t other = eventAttributeId("Solx");
    // The first byte found tells the byte order: 'S' means the lowest byte comes first. The loop
    // then writes the substitute in that order, with shifts of 0, 8, 16, 24 or the reverse.
    const bool little = bytes[at] == 'S';
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(other >> (little ? 8 * i : 8 * (3 - i)));
    MFolderTrack* read = readBack(bytes);
    ASSERT_NE(read, nullptr);
    // Starts at a value the stream does not hold, so the 5 can only come from the read. It is 0x7
    // without the mute bit 0x2.
    int64_t raw = -1;
    EXPECT_TRUE(read->getAttributes().getInt64(other, raw));
    EXPECT_EQ(raw, 5);
    EXPECT_EQ(read->getSwitchFlags(), 0u) << "no 'Solo': the word stays as made";
    read->release();
}

// A binary stream without 'Expd' opens the folder; an attribute tree without "Expanded"
// leaves it closed.
TEST_F(FolderTrackTest, AMissingExpandedEntryOpensFromBinaryAndClosesFromAttributes)
{
    MFolderTrack* folder = addFolderTrack("F");
    // Stored as closed, so that an open folder after reading can only be due to the missing entry.
    folder->setExpanded(false);
    std::vector<uint8_t> bytes = written(folder);
    const size_t at = findId(bytes, MFolderTrack::kExpandedId);
    ASSERT_NE(at, std::string::npos);
    std::vector<uint8_t> without = bytes;
    const bool little = bytes[at] == 'E';
    const uint32_t other = eventAttributeId("Expx");
    for (int i = 0; i < 4; ++i)
        without[at + size_t(i)] = uint8_t(other >> (little ? 8 * i : 8 * (3 - i)));
    MFolderTrack* read = readBack(without);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isExpanded());
    read->release();
    // The untouched bytes serve as the control: the same stream with its entry in place gives a
    // closed folder.
    read = readBack(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->isExpanded()) << "with the entry the stored state holds";
    read->release();

    // A plain track's tree has neither "Expanded" nor "Solo".
    FAttributes tree;
    ASSERT_TRUE(addTrack("Plain")->saveAttributes(tree));
    auto* loaded = new MFolderTrack;
    // The folder must be open before loading, otherwise finding it closed afterwards would prove
    // nothing.
    ASSERT_TRUE(loaded->isExpanded());
    // Only the saved mute, 0x4, is set. The tree has no word to replace it, but loading still
    // applies the rule and adds the mute bit: 0x4 becomes 0x6.
    loaded->setFlagWord(0x4);
    ASSERT_TRUE(loaded->loadAttributes(tree));
    EXPECT_FALSE(loaded->isExpanded());
    EXPECT_EQ(loaded->getSwitchFlags(), 0x6u) << "a missing word stays; its saved mute still mutes";
    loaded->release();
}

TEST_F(FolderTrackTest, ACopyWithoutContentIsAnEmptyOpenFolderAndASharedCopyIsRefused)
{
    MFolderTrack* folder = addFolderTrack("Strings");
    addTrack("Violin", folder->getMemberList());
    folder->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    folder->setExpanded(false);

    // Mode 2 asks for a copy that shares content, and a folder answers with null. Callers have to
    // be ready for that.
    EXPECT_EQ(folder->copy(2), nullptr);
    // Mode 1 takes over the root and the time domain but not the name, the closed state or the
    // members. The copy has its own member list and connection, so changing it leaves the original
    // alone.
    MEvent* empty = folder->copy(1);
    auto* copy = dynamic_cast<MFolderTrack*>(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isExpanded());
    EXPECT_STREQ(copy->getName(), "");
    EXPECT_EQ(copy->getMemberList()->getEventCount(), 0);
    EXPECT_NE(copy->getMemberList(), folder->getMemberList());
    EXPECT_TRUE(copy->getDomain().isMusical());
    EXPECT_EQ(copy->getFolderRoot(), root);
    EXPECT_NE(copy->getTrack(), folder->getTrack());
    empty->release();

    // A clone is a whole copy: members, name and state, in lists of its own.
    CmObject* cloned = folder->clone();
    auto* whole = dynamic_cast<MFolderTrack*>(cloned);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole->getMemberList(), folder->getMemberList());
    EXPECT_NE(whole->getTrack(), folder->getTrack());
    ASSERT_EQ(whole->getMemberList()->getEventCount(), 1);
    // The member is a different object with the same name, so the clone goes down into the list
    // and does not share its tracks.
    EXPECT_NE(whole->getMemberList()->getEvent(0), folder->getMemberList()->getEvent(0));
    EXPECT_STREQ(whole->getMemberList()->getEvent(0)->getName(), "Violin");
    EXPECT_STREQ(whole->getName(), "Strings");
    EXPECT_FALSE(whole->isExpanded());
    cloned->release();
}

TEST_F(FolderTrackTest, TheTimeDomainReachesTheMembersOfInnerFolders)
{
    MFolderTrack* outer = addFolderTrack("Outer");
    MTrackEvent* direct = addTrack("Direct", outer->getMemberList());
    MFolderTrack* inner = addFolderTrack("Inner", outer->getMemberList());
    MTrackEvent* deep = addTrack("Deep", inner->getMemberList());
    // One call on the outer folder sets the folder itself, its direct member, the inner folder and
    // that folder's member. The second call, back to seconds, shows that an earlier setting is
    // replaced at depth too.
    outer->setTimeDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    for (MEvent* event : std::vector<MEvent*>{outer, direct, inner, deep})
        EXPECT_TRUE(event->getDomain().isMusical()) << event->getName();
    outer->setTimeDomain(TTimeDomain(kDomainSeconds));
    EXPECT_EQ(deep->getDomain().getId(), kDomainSeconds);
}

TEST_F(FolderTrackTest, TheMutedFlagAndTheStateFlagDoNothing)
{
    MFolderTrack* folder = addFolderTrack("F");
    MTrackEvent* member = addTrack("M", folder->getMemberList());
    // A folder's mute lives in its switch word, so the ordinary event flags are ignored: neither
    // the folder, its member nor the word changes.
    folder->setMuted(true);
    folder->setStateFlag(true);
    EXPECT_FALSE(folder->isMuted());
    EXPECT_FALSE(folder->hasFlag(MEvent::kStateFlag));
    EXPECT_FALSE(member->isMuted());
    EXPECT_EQ(folder->getSwitchFlags(), 0u);
}

TEST_F(FolderTrackTest, TheSwitchTakesTheRequestAndPostsADeferredChange)
{
    MFolderTrack* folder = addFolderTrack("F");
    // Records each hint it receives. It lives on the stack, so it has to be removed as a dependent
    // before the test ends.
    struct Listener : CmObject {
        std::vector<int32_t> hints;
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    } listener;
    folder->addDependent(&listener);
    // The results differ: muting an unmuted folder reports true, while clearing a solo that was
    // not set reports false.
    EXPECT_TRUE(folder->applyMute(true));
    EXPECT_FALSE(folder->applySolo(false));
    EXPECT_TRUE(listener.hints.empty()) << "deferred";
    FDependencies::getTable().flushDeferred(nullptr);
    // First checks that something arrived, because the count below would also hold for an empty
    // list.
    EXPECT_FALSE(listener.hints.empty());
    EXPECT_EQ(std::count(listener.hints.begin(), listener.hints.end(), 1), int(listener.hints.size()));
    folder->removeDependent(&listener);
}

// Activation files the switch with the studio before the members; a soloed folder that
// leaves releases the others from its solo and keeps its own bit for the next time.
TEST_F(FolderTrackTest, TheSwitchIsInTheStudioWhileTheFolderIsActive)
{
    auto* studio = new PStudio();
    MFolderTrack* soloed = addFolderTrack("Soloed");
    MFolderTrack* other = addFolderTrack("Other");
    // The solo bit is written before activation, so it is the activation that brings the solo into
    // the studio.
    soloed->setFlagWord(SoloMuteSwitch::kSolo);
    // The other folder goes in first and is already there when the solo arrives, so it has to be
    // muted afterwards.
    ASSERT_TRUE(other->activate());
    ASSERT_TRUE(soloed->activate());
    EXPECT_EQ(studio->getSoloMuteSwitches().getCount(), 2);
    EXPECT_TRUE(studio->isSoloActive());
    EXPECT_EQ(other->isMute(), 1) << "muted by the other folder's solo";
    EXPECT_EQ(soloed->isSolo(), 1);

    ASSERT_TRUE(soloed->deactivate());
    EXPECT_EQ(studio->getSoloMuteSwitches().getCount(), 1);
    EXPECT_FALSE(studio->isSoloActive());
    EXPECT_EQ(other->isMute(), 0);
    EXPECT_EQ(soloed->isSolo(), 1) << "solos again when it comes back";
    ASSERT_TRUE(soloed->activate());
    EXPECT_TRUE(studio->isSoloActive());
    // Both folders take their switches out before the studio is deleted, leaving its list empty.
    soloed->deactivate();
    other->deactivate();
    EXPECT_EQ(studio->getSoloMuteSwitches().getCount(), 0);
    studio->deactivate();
    studio->clear();
    delete studio;
    // Delivers the changes still queued while the folders exist.
    FDependencies::getTable().flushDeferred(nullptr);
}

TEST_F(FolderTrackTest, NestingLevelsCountTheEnclosingFoldersAndAutomation)
{
    MFolderTrack* outer = addFolderTrack("Outer");
    MFolderTrack* inner = addFolderTrack("Inner", outer->getMemberList());
    MTrackEvent* deep = addTrack("Deep", inner->getMemberList());
    MTrackEvent* shallow = addTrack("Shallow", outer->getMemberList());
    MTrackEvent* top = addTrack("Top");

    // An automation track of the deep track.
    struct AutomationTrack : MTrackEvent {
        bool isAutomationTrack() const override { return true; }
    };
    auto* automation = new MAutomationNode;
    deep->setAutomation(automation);
    // Names the deep track as the user of the automation node. The level count climbs from a list
    // to its user, so the automation track can find its way up.
    automation->addUserEvent(deep);
    auto* lane = new AutomationTrack;
    ASSERT_TRUE(automation->addEvent(lane));

    EXPECT_EQ(MFolderTrack::getNestingLevel(outer), 0);
    EXPECT_EQ(MFolderTrack::getNestingLevel(top), 0);
    EXPECT_EQ(MFolderTrack::getNestingLevel(inner), 1);
    EXPECT_EQ(MFolderTrack::getNestingLevel(shallow), 1);
    EXPECT_EQ(MFolderTrack::getNestingLevel(deep), 2);
    // The automation track lies one level below its own track: two enclosing folders and the
    // automation give 3.
    EXPECT_EQ(MFolderTrack::getNestingLevel(lane), 3);
    // Null and a track in no list both count as level 0, so callers need no check beforehand.
    EXPECT_EQ(MFolderTrack::getNestingLevel(nullptr), 0);
    auto* loose = new MTrackEvent;
    EXPECT_EQ(MFolderTrack::getNestingLevel(loose), 0) << "no owner list";
    loose->release();
    // The link to the track is undone before the test gives up its own reference to the node.
    automation->removeUserEvent(deep);
    automation->release();
}

}} // namespace
} // namespace lumetra::test
