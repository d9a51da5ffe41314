/*
 * Checks the archive form in which classes and objects draw their indices from one common
 * sequence. Objects are written to a memory stream and the bytes compared or read back by a new
 * archive, whose indices must grow in step with the writer's. The later tests follow what happens
 * when a body fails or a class is unknown, refused or not the expected one.
 */
#include "persistence/archives/FSimpleArchive.h"

#include "foundation/object/FAutoRelease.h"
#include "persistence/archives/tests/ArchiveTestClasses.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace testing;

TEST(FSimpleArchive, OneIndexSequenceForClassesAndObjects)
{
    FMemoryStream s;
    TBase a, b;
    a.base = 1;
    b.base = 2;
    {
        FSimpleArchive out(&s, true);
        ASSERT_TRUE(out.writeSharedObject(&a)); // class 1, object 2
        ASSERT_TRUE(out.writeSharedObject(&a)); // index 2
        ASSERT_TRUE(out.writeSharedObject(&b)); // class by 0x80000001, object 3
        ASSERT_TRUE(out.writeObject(nullptr, true));
    }
    // A new class is -1, its name and a 16-bit number, followed by the object's data. The first 2
    // is the index of the repeated object; the second is the data of b. The top bit in 0x80000001
    // marks class index 1, and 0 stands for null.
    FMemoryStream expect;
    expect.writeInt32(-1);
    expect.writeCString("TBase");
    expect.writeInt16(1);
    expect.writeInt32(1);
    expect.writeInt32(2);
    expect.writeInt32(int32_t(0x80000001u));
    expect.writeInt32(2);
    expect.writeInt32(0);
    EXPECT_EQ(bytesOf(s), bytesOf(expect));

    s.rewind();
    FSimpleArchive in(&s, false);
    FAutoRelease first(in.readSharedObject("TBase"));
    // Both holders release the same object, so reading a back-reference has to add a reference of
    // its own.
    FAutoRelease again(in.readSharedObject("TBase"));
    FAutoRelease second(in.readSharedObject(nullptr));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first.get(), again.get());
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(static_cast<TBase*>(second.get())->base, 2);
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), 0);
}

// A failed object's slot is cleared: readers that clear -97 and go on must not reach it.
TEST(FSimpleArchive, AFailedObjectLeavesNoReachableSlot)
{
    FMemoryStream s;
    TFailing failing;
    {
        FSimpleArchive out(&s, true);
        // The writer keeps index 2 for the object although its body failed, which is why the next
        // call writes just the index.
        EXPECT_FALSE(out.writeSharedObject(&failing)); // class 1, object 2; the body failed
        EXPECT_TRUE(out.writeSharedObject(&failing));  // a back-reference to index 2
    }
    s.rewind();
    FSimpleArchive in(&s, false);
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), kArchiveObjectReadFailed);
    // With the error cleared, reading goes on at the back-reference and must report a missing
    // object, not hand out the failed one.
    in.setError(0);
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), kArchiveMissing);
}

TEST(FSimpleArchive, UnknownAndRefusedClassesStopReading)
{
    FMemoryStream s;
    TBase a;
    TNode n(1);
    {
        FSimpleArchive out(&s, true);
        out.writeSharedObject(&a);
        out.writeSharedObject(&n);
    }
    // The new name has the same length, so the rest of the stream stays in place.
    FAutoRelease hold(streamOver(renamed(bytesOf(s), "TBase", "TBasX")));
    FSimpleArchive in(static_cast<FStream*>(hold.get()), false);
    EXPECT_EQ(in.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(in.getError(), kArchiveMissing);

    s.rewind();
    FClassAllowList onlyNodes{"TNode"};
    FSimpleArchive filtered(&s, false);
    filtered.setClassFilter(&onlyNodes);
    EXPECT_EQ(filtered.readSharedObject(nullptr), nullptr);
    EXPECT_EQ(filtered.getError(), kArchiveWrongClass);

    s.rewind();
    FSimpleArchive expecting(&s, false);
    EXPECT_EQ(expecting.readSharedObject("TNode"), nullptr); // checked before it is made
    EXPECT_EQ(expecting.getError(), kArchiveWrongClass);
}

}} // namespace
} // namespace lumetra
