// Mixer sets: the two sets a new list holds, shown channels by index, folder growth,
// change notices, the stored record (read by the test's own reader) with its bounds, and
// the attribute tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/audio/tests/AudioFakes.h"
#include "engine/EngineCalls.h"
#include "mixer/ui/PMixerSet.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;

// Tests the mixer sets from three sides: which channel a shown index leads to, which changes are
// announced, and how sets are stored and loaded. The helpers be32 and text build records byte by
// byte, so the format is checked without the code that writes it; written and readFrom pass
// objects through a memory stream. Counter collects the hints a set sends to its dependents. The
// storage tests compare whole byte vectors, which also shows that a failed read left the set
// unchanged. Sets and lists made with new are given back with release.
struct Counter : CmObject {
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

Bytes written(CmObject& object)
{
    FMemoryStream stream;
    {
        // The inner block ends the archive's life before the stream's bytes are copied out.
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(object.write(archive));
    }
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// The bytes are taken by value, so the stream works on a copy that lives as long as it does and
// the caller's record stays whole.
bool readFrom(CmObject& object, Bytes bytes)
{
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    return object.read(archive);
}

// The wide parameter lets tests pass counts outside the normal range; only the low 32 bits are
// stored, highest byte first, so -1 becomes four bytes of 0xFF.
void be32(Bytes& out, int64_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(uint32_t(v) >> shift));
}

// The stored length counts the closing zero: "Mix" is a 4, its three letters and a 0, and an empty
// text is a 1 and a 0.
void text(Bytes& out, const char* t)
{
    be32(out, int64_t(std::strlen(t)) + 1);
    out.insert(out.end(), t, t + std::strlen(t) + 1);
}

TEST(MixerSets, ANewListHoldsAllAndAllButTracks)
{
    auto* sets = new ZovMixerSets();
    ASSERT_EQ(sets->getCount(), 2);
    EXPECT_EQ(sets->getSet(2), nullptr);
    EXPECT_EQ(sets->getSet(-1), nullptr);
    const char* const titles[] = {"Channels", "ReWire", "ZOV Instruments", "Groups"};
    const int32_t counts[] = {96, 128, 2, 128};
    for (int32_t s = 0; s < 2; ++s) {
        ZOVMixerSet* set = sets->getSet(s);
        ASSERT_EQ(set->getFolderCount(), 4);
        for (int32_t f = 0; f < 4; ++f) {
            SCOPED_TRACE(std::to_string(s) + " " + titles[f]);
            EXPECT_STREQ(set->getFolder(f)->getTitle().text(), titles[f]);
            EXPECT_EQ(set->getFolderChannelCount(f), counts[f]);
            // The second set differs from the first only in its hidden Channels folder; bit 0 of
            // the folder flags follows the same rule.
            const bool hidden = s == 1 && f == ZOVMixerSet::kChannels;
            EXPECT_EQ(set->countShown(f), hidden ? 0 : counts[f]);
            EXPECT_EQ(set->getFolder(f)->getFlags() & 1, hidden ? 0 : 1);
        }
    }
    EXPECT_STREQ(sets->getSet(0)->getName().text(), " 1  All");
    EXPECT_STREQ(sets->getSet(1)->getName().text(), " 2  All but Tracks");
    // The generic walk: set 2's first shown channel is ReWire's first, at position 96.
    EXPECT_EQ(sets->getSet(1)->PMixerSet::channelOfShownIndex(0), 96);
    // The folders hold 96 + 128 + 2 + 128 = 354 channels, so 353 is the last index and 354 has no
    // channel. The qualified call picks the walk of PMixerSet itself, not the one the next test
    // calls on ZOVMixerSet.
    EXPECT_EQ(sets->getSet(0)->PMixerSet::channelOfShownIndex(353), 353);
    EXPECT_EQ(sets->getSet(0)->PMixerSet::channelOfShownIndex(354), -1);
    EXPECT_EQ(sets->getSet(0)->PMixerSet::channelOfShownIndex(-1), -1);
    sets->release();
}

TEST(MixerSets, TheZovSetNamesEngineChannelsAndGroupStrips)
{
    auto* sets = new ZovMixerSets();
    ZOVMixerSet* all = sets->getSet(0);
    ZOVMixerSet* noTracks = sets->getSet(1);
    // Without an engine or busses no shown channel names a mixer channel.
    ASSERT_FALSE(engineRunning());
    EXPECT_EQ(all->channelOfShownIndex(0), -1);
    EXPECT_EQ(noTracks->channelOfShownIndex(0), -1) << "the first shown channel lies in ReWire";

    // Groups: 96 + the strip while the busses have that many plain strips (at the count,
    // one below).
    FakeHostBusses busses;
    busses.plainStrips = 3;
    // With Channels hidden, the shown indices start at ReWire, so the first group comes after its
    // 128 channels and the 2 instruments.
    const int32_t firstGroup = 128 + 2;
    EXPECT_EQ(noTracks->channelOfShownIndex(firstGroup), 96);
    EXPECT_EQ(noTracks->channelOfShownIndex(firstGroup + 2), 98);
    EXPECT_EQ(noTracks->channelOfShownIndex(firstGroup + 3), -1);
    EXPECT_EQ(noTracks->channelOfShownIndex(128), -1) << "ZOV Instruments name none";

    sets->release();
}

TEST(MixerSets, FoldersGrowShownAndAnnounceOnlyRealChanges)
{
    PMixerSetFolder folder(3, "F");
    EXPECT_EQ(folder.countShown(), 3);
    EXPECT_EQ(folder.getFlags(), 0);
    EXPECT_TRUE(folder.setChannelShown(1, false));
    // The count shrinks but the flags stay in the block. Channel 2 then lies past the count and
    // reads as not shown; growing back to 3 brings back channel 1's hidden flag, and channels that
    // are new at 5 start shown.
    folder.setChannelCount(1);
    EXPECT_EQ(folder.getCapacity(), 3) << "shrinking keeps the block";
    EXPECT_FALSE(folder.isChannelShown(2));
    folder.setChannelCount(3);
    EXPECT_FALSE(folder.isChannelShown(1)) << "the old flags come back";
    folder.setChannelCount(5);
    EXPECT_TRUE(folder.isChannelShown(4));
    EXPECT_FALSE(folder.isChannelShown(1));
    EXPECT_FALSE(folder.setChannelShown(5, false));
    EXPECT_FALSE(folder.setChannelShown(-1, false));

    auto* set = new PMixerSet("S");
    Counter counter;
    // The counter has to outlive the set, because the release below still sends it a last hint.
    set->addDependent(&counter);
    set->addFolder(2, "A");
    set->setName("T");
    set->setChannelShown(0, 1, false);
    set->setChannelShown(0, 1, false);
    set->setChannelShown(4, 0, false);
    set->setFolderShown(0, true);
    // Six calls on the set lead to three notices. Hiding the same channel again and naming folder
    // 4, which does not exist, change nothing.
    EXPECT_EQ(counter.hints, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(set->getFolder(0)->getFlags(), 1);
    EXPECT_EQ(set->channelOfShownIndex(0), 0);
    EXPECT_EQ(set->channelOfShownIndex(1), -1);
    set->release();
    EXPECT_EQ(counter.hints.back(), 2) << "its end is announced";
}

TEST(MixerSets, TheRecordStoresEveryFieldBigEndianAndReadsBack)
{
    auto* set = new PMixerSet("Mix");
    set->addFolder(2, "Ch");
    set->setChannelShown(0, 0, false);
    set->setFolderShown(0, true);
    set->place() = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes expected;
    // The record starts with the folder count, 1, followed by the nine place fields in order.
    // After the name, each folder has its channel count, its flags, one number per channel and its
    // title: here 2 channels, flags 1, then 0 for hidden and 1 for shown.
    for (int32_t v : {1, 1, 2, 3, 4, 5, 6, 7, 8, 9})
        be32(expected, v);
    text(expected, "Mix");
    for (int32_t v : {2, 1, 0, 1})
        be32(expected, v);
    text(expected, "Ch");
    EXPECT_EQ(written(*set), expected);

    auto* back = new PMixerSet();
    ASSERT_TRUE(readFrom(*back, expected));
    EXPECT_EQ(back->place(), set->place());
    EXPECT_STREQ(back->getName().text(), "Mix");
    EXPECT_FALSE(back->isChannelShown(0, 0));
    EXPECT_TRUE(back->isChannelShown(0, 1));
    EXPECT_EQ(written(*back), expected);

    // Cut anywhere, the record fails and the set stays as it was.
    for (size_t cut = 0; cut < expected.size(); ++cut) {
        // The record has 71 bytes, so each length from 0 to 70 is tried on the same set. Writing
        // it again after each failure shows that no part of the cut record was kept.
        ASSERT_FALSE(readFrom(*back, Bytes(expected.begin(), expected.begin() + int64_t(cut)))) << cut;
        ASSERT_EQ(written(*back), expected) << cut;
    }
    set->release();
    back->release();
}

TEST(MixerSets, StoredCountsAreBoundedByTheBytesLeft)
{
    // A folder of n channels needs 4 n bytes of flags: exactly enough reads, one short fails.
    for (int32_t n : {0, 1, 2}) {
        for (int32_t missing : {0, 1}) {
            Bytes bytes;
            be32(bytes, n);
            be32(bytes, 0);
            // For n = 0 there is no flag to leave out, so both rounds build the same valid record.
            // With a flag missing, the title's length is read as the last flag, and only the 2
            // bytes of "F" remain where a 4-byte length is due.
            for (int32_t i = 0; i < n - missing; ++i)
                be32(bytes, 1);
            text(bytes, "F");
            PMixerSetFolder folder;
            EXPECT_EQ(readFrom(folder, bytes), missing == 0 || n == 0) << n << " " << missing;
        }
    }
    // A count that the bytes cannot hold, a negative one and one past the limit.
    for (int64_t count : {int64_t(1) << 30, int64_t(-1), int64_t(PMixerSet::kMaxChannels) + 1}) {
        // The record ends after the folder flags, so no channel flag follows; 2^30 channels would
        // need 4 GiB of them.
        Bytes bytes;
        be32(bytes, count);
        be32(bytes, 0);
        PMixerSetFolder folder;
        EXPECT_FALSE(readFrom(folder, bytes)) << count;
    }
    for (int64_t sets : {int64_t(-1), int64_t(ZovMixerSets::kMaxSets) + 1, int64_t(1000)}) {
        Bytes bytes;
        be32(bytes, sets);
        auto* list = new ZovMixerSets();
        EXPECT_FALSE(readFrom(*list, bytes)) << sets;
        // A refused list keeps the two sets it was made with.
        EXPECT_EQ(list->getCount(), 2);
        list->release();
    }
    // The folder limit: at it, one below and one above, with the bytes there.
    for (int32_t folders : {PMixerSet::kMaxFolders - 1, PMixerSet::kMaxFolders, PMixerSet::kMaxFolders + 1}) {
        // Each folder here is complete, with no channels, flags 0 and an empty title, so the
        // record above the limit is refused for its count and not for lack of bytes.
        Bytes bytes;
        be32(bytes, folders);
        for (int i = 0; i < 9; ++i)
            be32(bytes, 0);
        text(bytes, "S");
        for (int32_t f = 0; f < folders; ++f) {
            be32(bytes, 0);
            be32(bytes, 0);
            text(bytes, "");
        }
        auto* set = new PMixerSet();
        EXPECT_EQ(readFrom(*set, bytes), folders <= PMixerSet::kMaxFolders) << folders;
        set->release();
    }
    // A whole list written and read back.
    auto* list = new ZovMixerSets();
    // A changed name tells the loaded list from a new one, which would hold its default names.
    list->getSet(1)->setName("Mine");
    const Bytes bytes = written(*list);
    auto* again = new ZovMixerSets();
    ASSERT_TRUE(readFrom(*again, bytes));
    EXPECT_STREQ(again->getSet(1)->getName().text(), "Mine");
    EXPECT_EQ(written(*again), bytes);
    list->release();
    again->release();
}

TEST(MixerSets, AttributeTreesKeepEveryFieldAndRefuseShortFlagLists)
{
    auto* set = new PMixerSet("Tree");
    set->addFolder(3, "A");
    set->addFolder(1, "B");
    set->setChannelShown(0, 2, false);
    // One place field and one channel flag are moved off their defaults, so a loader that skipped
    // them would be caught.
    set->place().vZoom = 11;
    auto* tree = new FAttributes();
    ASSERT_TRUE(set->saveAttributes(*tree));
    auto* back = new PMixerSet();
    ASSERT_TRUE(back->loadAttributes(*tree));
    EXPECT_EQ(back->getFolderCount(), 2);
    EXPECT_EQ(back->place(), set->place());
    EXPECT_STREQ(back->getName().text(), "Tree");
    EXPECT_FALSE(back->isChannelShown(0, 2));
    EXPECT_STREQ(back->getFolder(1)->getTitle().text(), "B");

    // "ChannelFlags" shorter than "NumChannels": at the count loads, one short does not.
    for (int32_t flags : {3, 2}) {
        // Each appendInt adds one number to the list under the same name. Three flags match
        // NumChannels and load; with two, channel 2 would have no flag and the folder is refused.
        FAttributes folder;
        folder.setInt("Flags", 0);
        folder.setInt("NumChannels", 3);
        for (int32_t i = 0; i < flags; ++i)
            folder.appendInt("ChannelFlags", 1);
        folder.setCString("Title", "C");
        PMixerSetFolder loaded;
        EXPECT_EQ(loaded.loadAttributes(folder), flags == 3) << flags;
    }
    tree->release();
    set->release();
    back->release();
}

}} // namespace
} // namespace lumetra
