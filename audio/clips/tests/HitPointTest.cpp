/*
 * Checks how hit point events combine their lock, mute and soft flags, how an edit command changes
 * that state, and how events are stored. The first tests run single points through
 * MActiveHitPointFilter, which weighs the flags and the level against the clip's threshold. The
 * command tests add a point to a clip, then execute, undo and redo on it and compare flag words.
 * The last two write a point to a memory stream, one comparing raw bytes and one patching the
 * stored version before reading it back.
 */
#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "model/MDataNode.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;

// Lock and mute are bits of getFlags(), which also carries bits such as kSelected. On and off live
// in the separate soft flags word, so the tests check the two words apart.
constexpr uint16_t kLock = MHitPointEvent::kLockFlag;
constexpr uint16_t kMute = MHitPointEvent::kMuteFlag;
constexpr uint16_t kOn = MHitPointEvent::kSoftOn;
constexpr uint16_t kOff = MHitPointEvent::kSoftOff;

class HitPointTest : public ClipFixture {
protected:
    // Makes a point at start 100. It returns a bare pointer, which the tests either put in a Ref
    // or pass to a clip with addEventTo().
    MHitPointEvent* hitpoint(uint16_t flags, uint16_t soft, double level)
    {
        auto* made = new MHitPointEvent(100, level);
        made->setFlags(flags);
        made->setSoftFlags(soft);
        return made;
    }

    std::vector<uint8_t> bytesOf(FMemoryStream& stream)
    {
        // Seeking 0 from the end (mode 2) returns the size. The position must then go back to 0,
        // or the read would begin behind the last byte.
        const int64_t size = stream.seek(0, 2);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        stream.seek(0, 0);
        stream.read(bytes.data(), size);
        return bytes;
    }
};

TEST_F(HitPointTest, StateAndThresholdTable)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    clip->setHitpointThreshold(0.5);
    MActiveHitPointFilter filter(clip.get());
    // The first three columns build the point, the last three are the expected answers. "counts"
    // is the filter's verdict, while "active" and "disabled" come from the point alone, without
    // threshold or level.
    struct Row {
        uint16_t flags, soft;
        double level;
        bool counts, active, disabled;
    } rows[] = {
        // Automatic: by level; the threshold itself counts.
        {0, 0, 0.5, true, false, false},
        {0, 0, 0.4999, false, false, false},
        {0, 0, 0.9, true, false, false},
        // Locked counts whatever the level; disabled never.
        {kLock, 0, 0.0, true, true, false},
        {kMute, 0, 1.0, false, false, true},
        // Soft states act while neither locked nor disabled.
        {0, kOn, 0.0, true, true, false},
        {0, kOff, 1.0, false, false, true},
        {kLock, kOff, 0.0, true, true, false},
        {kMute, kOn, 1.0, false, false, true},
        {kLock | kMute, 0, 1.0, false, true, true},
    };
    // With {0, kOff, 1.0} the level is well over 0.5, yet soft off keeps the point from counting.
    // In the last row lock and mute are both set: the point reports active and disabled at once,
    // and the filter lets mute win.
    for (const Row& row : rows) {
        Ref<MHitPointEvent> point(hitpoint(row.flags, row.soft, row.level));
        const std::string what = "flags " + std::to_string(row.flags) + " soft " + std::to_string(row.soft) +
                                 " level " + std::to_string(row.level);
        EXPECT_EQ(filter.accept(static_cast<MEvent*>(point.get())), row.counts) << what;
        EXPECT_EQ(point->isActive(), row.active) << what;
        EXPECT_EQ(point->isDisabled(), row.disabled) << what;
    }
    // An event of another type is refused, and a filter without a clip refuses even a locked
    // point, which would otherwise count at any level.
    Ref<LengthEvent> other(new LengthEvent);
    EXPECT_FALSE(filter.accept(static_cast<MEvent*>(other.get())));
    MActiveHitPointFilter noClip(nullptr);
    Ref<MHitPointEvent> point(hitpoint(kLock, 0, 1.0));
    EXPECT_FALSE(noClip.accept(static_cast<MEvent*>(point.get())));
}

TEST_F(HitPointTest, WithoutAThresholdEveryLevelFromMinusOneCounts)
{
    // No threshold is set here, so the rows show the limit a clip starts with. It is inclusive:
    // -1.0 counts and -1.001 does not.
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    MActiveHitPointFilter filter(clip.get());
    const struct {
        double level;
        bool counts;
    } rows[] = {{-1.0, true}, {-0.999, true}, {-1.001, false}, {0.0, true}};
    for (const auto& row : rows) {
        Ref<MHitPointEvent> point(hitpoint(0, 0, row.level));
        EXPECT_EQ(filter.accept(static_cast<MEvent*>(point.get())), row.counts) << row.level;
    }
}

TEST_F(HitPointTest, LockingClearsTheDisabledStateAndTheSoftFlags)
{
    // Starts with mute and both soft bits set, so that a single setLocked(true) has to clear all
    // three.
    Ref<MHitPointEvent> point(hitpoint(kMute, kOff | kOn, 0.0));
    point->setLocked(true);
    EXPECT_FALSE(point->isDisabled());
    EXPECT_TRUE(point->isActive());
    EXPECT_EQ(point->getSoftFlags(), 0);
    EXPECT_EQ(point->getFlags() & (kLock | kMute), kLock);
    // A soft flag set on a locked point shows that unlocking clears the soft flags as well;
    // without this line they would be 0 already.
    point->setSoftFlags(kOn);
    point->setLocked(false);
    EXPECT_EQ(point->getFlags() & (kLock | kMute), 0);
    EXPECT_EQ(point->getSoftFlags(), 0);
    EXPECT_EQ(point->getLength(), 0.0);
    // A hit point has no extent: the new length is ignored and stays 0.
    point->setLength(5.0);
    EXPECT_EQ(point->getLength(), 0.0);
    EXPECT_STREQ(point->getName(), "Hitpoint");
    Ref<MHitPointEvent> copy(static_cast<MHitPointEvent*>(point->clone()));
    EXPECT_EQ(copy->getStart(), 100.0);
}

TEST_F(HitPointTest, TheCommandAppliesEachStateAndTwiceRestoresEveryFlag)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    using C = MEditHitPointCommand;
    // The "from" columns are the point's state before the command, "state" is the mask given to
    // it, and the last two are the result.
    struct Row {
        uint16_t fromFlags, fromSoft, state;
        uint16_t flags, soft; // lock and mute bits, soft flags afterwards
    } rows[] = {
        {0, 0, C::kStateLocked, kLock, 0},
        {kMute, kOn, C::kStateLocked, kLock, 0},
        {kLock, 0, C::kStateDisabled, kMute, 0},
        {kLock, kOff, C::kStateLocked | C::kStateDisabled, kMute, 0},
        {0, 0, C::kStateSoftOn, 0, kOn},
        {kLock, 0, C::kStateSoftOff, 0, kOff},
        {kMute, 0, C::kStateSoftOn | C::kStateSoftOff, 0, kOn | kOff},
        {kLock, kOn, 0, 0, 0},
    };
    // When a mask holds both kStateLocked and kStateDisabled, disabled wins: the locked point of
    // the fourth row ends with mute alone and its soft flag gone. Both soft bits together are kept
    // as they are, and a mask of 0 clears everything.
    for (const Row& row : rows) {
        MHitPointEvent* point = hitpoint(row.fromFlags, row.fromSoft, 0.3);
        // The selection bit stands for the flags the command must leave alone. It is set before
        // "before" is taken, so the check after undo covers the whole word.
        point->setFlag(MEvent::kSelected, true);
        addEventTo(clip.get(), point);
        const uint16_t before = point->getFlags();
        Ref<C> command(new C(point, clip.get(), row.state));
        command->execute();
        EXPECT_TRUE(command->hasFlag(MCommand::kChanged)) << row.state;
        EXPECT_EQ(point->getFlags() & (kLock | kMute), row.flags) << row.state;
        EXPECT_EQ(point->getSoftFlags(), row.soft) << row.state;
        EXPECT_TRUE(point->isSelected()) << "other flags stay";
        // A detached point with the starting flags gives the expected mask through stateOf().
        // After execute() the command holds that mask instead of the requested one, which is what
        // undo needs.
        Ref<MHitPointEvent> former(hitpoint(row.fromFlags, row.fromSoft, 0.0));
        EXPECT_EQ(command->getState(), C::stateOf(*former)) << "the command keeps the state it replaced";
        command->undo();
        EXPECT_EQ(point->getFlags(), before) << row.state;
        EXPECT_EQ(point->getSoftFlags(), row.fromSoft) << row.state;
        command->redo();
        EXPECT_EQ(point->getFlags() & (kLock | kMute), row.flags) << row.state;
    }
}

TEST_F(HitPointTest, NoAccessorOrNoChangeMakesTheCommandIrreversible)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    MHitPointEvent* point = hitpoint(kLock, 0, 0.3);
    addEventTo(clip.get(), point);
    // The point is already locked, so the requested state equals the present one and kChanged
    // stays unset.
    Ref<MEditHitPointCommand> same(new MEditHitPointCommand(point, clip.get(), MEditHitPointCommand::kStateLocked));
    same->execute();
    EXPECT_FALSE(same->hasFlag(MCommand::kChanged));
    EXPECT_EQ(point->getFlags() & kLock, kLock);

    // A plain data node takes the clip's place. State 0 would unlock the point, so the lock that
    // remains proves that nothing was applied.
    Ref<MDataNode> plain(new MDataNode("plain"));
    Ref<MEditHitPointCommand> nowhere(new MEditHitPointCommand(point, plain.get(), 0));
    nowhere->execute();
    EXPECT_FALSE(nowhere->hasFlag(MCommand::kChanged));
    EXPECT_EQ(point->getFlags() & kLock, kLock) << "nothing changed";

    // The command still reports its node and its event, although executing it had no effect.
    CmLinkedList nodes, events;
    nowhere->collectObjects(&nodes, &events);
    EXPECT_EQ(nodes.getCount(), 1);
    EXPECT_TRUE(nodes.containsIdentical(plain.get()));
    EXPECT_TRUE(events.containsIdentical(point));
}

TEST_F(HitPointTest, TheRecordIsItsFieldsBigEndian)
{
    Ref<MHitPointEvent> point(hitpoint(kLock | MEvent::kSelected, kOff, 0.75));
    point->setStart(1234.0);
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        // The inner scope ends the archive before the bytes are read.
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(point->write(out));
    }
    // 16 bytes: an 8-byte start, the level narrowed to a 4-byte float, then two 16-bit flag words.
    // 0.75 is exact as a float, so narrowing loses nothing.
    const std::vector<uint8_t> golden = {0x40, 0x93, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, // 1234.0
                                         0x3F, 0x40, 0x00, 0x00,                         // 0.75f
                                         0x40, 0x01,                                     // lock | selected
                                         0x00, 0x02};                                    // soft off
    EXPECT_EQ(bytesOf(*stream), golden);
}

TEST_F(HitPointTest, AVersionZeroRecordHasNoSoftFlags)
{
    Ref<MHitPointEvent> point(hitpoint(kMute, kOn, 0.25));
    point->setStart(77.0);
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        // writeObject() puts a class header before the fields, unlike the bare write() of the test
        // above. The version to patch is in that header.
        ASSERT_TRUE(out.writeObject(point.get(), true));
    }
    std::vector<uint8_t> bytes = bytesOf(*stream);
    // The class header holds the name, then the 16-bit version: make it 0.
    const char* name = "MHitPointEvent";
    auto at = std::search(bytes.begin(), bytes.end(), name, name + std::strlen(name));
    ASSERT_NE(at, bytes.end());
    size_t version = size_t(at - bytes.begin()) + std::strlen(name);
    // Leaves room for the optional step below: even after moving on by one, version + 1 is still a
    // valid index.
    ASSERT_LT(version + 2, bytes.size());
    // Version 1 is stored as 00 01. If a terminator follows the name the bytes read 00 00 01, so
    // two zeros in a row mean that the first is not part of the version.
    if (bytes[version] == 0 && bytes[version + 1] == 0)
        ++version; // past the name's terminator
    // Pins the stored version to 1. Raising the class version makes the test stop here instead of
    // patching the wrong value.
    ASSERT_EQ(bytes[version], 0x00);
    ASSERT_EQ(bytes[version + 1], 0x01);
    bytes[version + 1] = 0x00;

    // Both passes read the same bytes apart from the version. Under version 0 the stored soft
    // flags are left unread and come back as 0; under version 1 they come back as kOn.
    for (int32_t pass = 0; pass < 2; ++pass) {
        Ref<FMemoryStream> in(new FMemoryStream);
        in->write(bytes.data(), int64_t(bytes.size()));
        in->seek(0, 0);
        FBinaryArchive archive(in.get(), false);
        Ref<CmObject> read(archive.readObject("MHitPointEvent", true));
        auto* back = dynamic_cast<MHitPointEvent*>(read.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getStart(), 77.0);
        EXPECT_EQ(back->getLevel(), 0.25);
        EXPECT_EQ(back->getFlags() & kMute, kMute);
        EXPECT_EQ(back->getSoftFlags(), pass == 0 ? 0 : kOn);
        bytes[version + 1] = 0x01; // and the current version reads them
    }
}

}} // namespace
} // namespace lumetra
