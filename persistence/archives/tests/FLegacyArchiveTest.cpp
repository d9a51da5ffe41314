#include "persistence/archives/FLegacyArchive.h"

#include "foundation/object/FAutoRelease.h"
#include "persistence/archives/tests/ArchiveTestClasses.h"
#include "persistence/archives/tests/LegacyWriter.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace testing;

TEST(FLegacyArchive, SectionsFixedSizesAndReferences)
{
    LegacyWriter w;
    w.begin({{"TBase", 12, 1}, {"TShortReader", -1, 0}});
    w.fixedObject(0, {5, 6, 7}); // reads 4 of its 12 bytes
    w.end();
    w.begin({});
    w.object(1, {9, 8, 7}); // reads 4 of 12
    w.end();
    w.begin({});
    w.reference(0);
    w.end();
    w.begin({});
    w.nullObject();
    w.end();
    w.out.rewind();

    FLegacyArchive in(&w.out, false);
    FAutoRelease first(in.readSharedObject(nullptr));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(static_cast<TBase*>(first.get())->base, 5);
    EXPECT_EQ(in.getClassCount(), 2);
    FAutoRelease second(in.readSharedObject(nullptr));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(static_cast<TShortReader*>(second.get())->first, 9);
    FAutoRelease again(in.readSharedObject(nullptr));
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), 0);
    EXPECT_EQ(w.out.tell(), w.out.getSize());
}

// A member is read through its own window inside its holder's: the holder's window
// counts the member's bytes, so the holder's unread rest is dropped exactly.
TEST(FLegacyArchive, MembersReadInsideTheirHoldersWindow)
{
    LegacyWriter w;
    w.begin({{"TBox", -1, 0}, {"TBase", 12, 1}});
    w.out.writeUInt16(0);
    const int64_t sizeAt = w.out.tell();
    w.out.writeInt32(0);
    w.out.writeInt32(42);        // the box's value
    w.fixedObject(1, {5, 6, 7}); // its member reads 4 of its 12 bytes
    w.out.writeInt32(-3);        // the box leaves this unread
    const int64_t end = w.out.tell();
    w.out.seek(sizeAt, 0);
    w.out.writeInt32(int32_t(end - sizeAt - 4));
    w.out.seek(end, 0);
    w.end();
    w.begin({});
    w.reference(1); // the member, second in reading order
    w.end();
    w.out.rewind();

    FLegacyArchive in(&w.out, false);
    FAutoRelease box(in.readSharedObject(nullptr));
    auto* b = dynamic_cast<TBox*>(box.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value, 42);
    auto* member = dynamic_cast<TBase*>(b->member);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->base, 5);
    EXPECT_EQ(in.getClassVersion(), 0);
    FAutoRelease again(in.readSharedObject(nullptr));
    EXPECT_EQ(again.get(), member);
    EXPECT_EQ(in.getError(), 0);
    EXPECT_EQ(w.out.tell(), w.out.getSize());
}

// A class the caller does not expect, or one the filter refuses, is never made.
TEST(FLegacyArchive, UnexpectedAndRefusedClassesAreNotMade)
{
    LegacyWriter w;
    w.begin({{"TBase", -1, 0}});
    w.object(0, {4});
    w.end();
    w.begin({});
    w.reference(0);
    w.end();
    const Bytes bytes = bytesOf(w.out);
    {
        FAutoRelease hold(streamOver(bytes));
        FLegacyArchive in(static_cast<FStream*>(hold.get()), false);
        EXPECT_EQ(in.readSharedObject("TNode"), nullptr);
        EXPECT_EQ(in.getError(), kArchiveWrongClass);
    }
    {
        FAutoRelease hold(streamOver(bytes));
        FLegacyArchive in(static_cast<FStream*>(hold.get()), false);
        FAutoRelease first(in.readSharedObject("TBase"));
        ASSERT_NE(first.get(), nullptr);
        EXPECT_EQ(in.readSharedObject("TNode"), nullptr); // the reference, not of that class
        EXPECT_EQ(in.getError(), kArchiveWrongClass);
    }
    {
        FAutoRelease hold(streamOver(bytes));
        FClassAllowList onlyNodes{"TNode"};
        FLegacyArchive in(static_cast<FStream*>(hold.get()), false);
        in.setClassFilter(&onlyNodes);
        EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
        EXPECT_EQ(in.getError(), kArchiveWrongClass);
    }
}

TEST(FLegacyArchive, UnknownClassesSkipAndInvalidTagsStop)
{
    LegacyWriter w;
    w.begin({{"TGone", -1, 0}, {"TBase", -1, 3}});
    w.object(0, {1, 2, 3});
    w.object(1, {4});
    w.end();
    w.begin({});
    w.object(7, {1}); // no such class
    w.object(1, {4});
    w.end();
    w.out.rewind();
    FLegacyArchive in(&w.out, false);
    // One section holds one record: the unknown object, skipped without error.
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), 0);
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), FLegacyArchive::kInvalidTag);
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr); // nothing is read while the error stands
}

TEST(FLegacyArchive, NegativeSizesAndOtherMagicAreRefused)
{
    LegacyWriter w;
    w.begin({{"TBase", -1, 0}});
    w.out.writeUInt16(0);
    w.out.writeInt32(-8);
    w.end();
    w.out.rewind();
    FLegacyArchive in(&w.out, false);
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), FLegacyArchive::kInvalidTag);

    LegacyWriter fixedMissing; // a fixed-size tag for a class that stores no fixed size
    fixedMissing.begin({{"TBase", -1, 0}});
    fixedMissing.fixedObject(0, {1});
    fixedMissing.end();
    fixedMissing.out.rewind();
    FLegacyArchive in2(&fixedMissing.out, false);
    EXPECT_EQ(in2.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in2.getError(), FLegacyArchive::kInvalidTag);

    FAutoRelease hold(streamOver({'X', 'R', 'C', 'H', 0, 0, 0, 0, 0, 0, 0, 0}));
    FLegacyArchive other(static_cast<FStream*>(hold.get()), false);
    EXPECT_EQ(other.readSharedObject(nullptr), nullptr);
    TBase target;
    EXPECT_FALSE(other.readContents(&target));
}

TEST(FLegacyArchive, OlderSectionHeadersAreReadAndSkipped)
{
    // "Arch": size, count, an unused word, records of {name, uint16, int16, int16}.
    FMemoryStream s;
    s.writeInt32(int32_t(0x41726368));
    s.writeInt32(4); // the body
    s.writeInt32(1);
    s.writeInt32(0);
    s.writeCString("TBase");
    s.writeUInt16(0);
    s.writeInt16(0);
    s.writeInt16(0);
    s.writeInt32(77); // the body: data for readContents
    s.writeInt32(-1); // the next section's first word
    s.rewind();
    FLegacyArchive in(&s, false);
    TBase target;
    ASSERT_TRUE(in.readContents(&target));
    EXPECT_EQ(target.base, 77);
    EXPECT_EQ(in.getClassCount(), 0); // older records are not kept
    // Section size: 4 + 16 + (5 + 6) = 31 bytes from the magic.
    EXPECT_EQ(s.tell(), 36); // the header and the body: beyond the computed size, no seek
}

TEST(FReadStream, ZerosPastTheWindow)
{
    Bytes data(32, 0xAB);
    FAutoRelease hold(streamOver(data));
    auto* source = static_cast<FStream*>(hold.get());
    {
        FReadStream window(source, 10);
        uint8_t out[16];
        ASSERT_EQ(window.read(out, 4), 4);
        EXPECT_EQ(window.read(out, 16), 16);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], 0xAB);
        for (int i = 6; i < 16; ++i)
            EXPECT_EQ(out[i], 0);
        EXPECT_EQ(source->tell(), 10);
    }
    {
        FReadStream window(source, 8); // left unread: dropped by the destructor
    }
    EXPECT_EQ(source->tell(), 18);
    {
        // A damaged length cannot make a reader fill memory with zeros: past the bound
        // the window answers only what it holds.
        FReadStream window(source, 4);
        std::vector<uint8_t> big(size_t(FReadStream::kMaxZeroFill) + 16);
        EXPECT_EQ(window.read(big.data(), int64_t(big.size())), 4);
        EXPECT_EQ(window.read(big.data(), 8), 0);
        EXPECT_EQ(source->tell(), 22);
    }
}

}} // namespace
} // namespace lumetra
