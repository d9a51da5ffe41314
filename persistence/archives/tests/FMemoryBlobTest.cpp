/*
 * Pins the stored form of a blob: a big-endian 32-bit size, then that many bytes. An empty and a
 * filled entry go through one stream and come back in the same order. After that, entries built by
 * hand probe the size limits, a payload that ends early, skipping, and restoring without data.
 */
#include "persistence/archives/FMemoryBlob.h"

#include "persistence/archives/tests/ArchiveTestClasses.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace testing;

TEST(FMemoryBlob, StoresRestoresAndRefusesOversizedEntries)
{
    FMemoryStream out;
    FMemoryBlob empty;
    ASSERT_TRUE(empty.write(out));
    EXPECT_EQ(bytesOf(out), (Bytes{0, 0, 0, 0}));

    TBase state;
    state.base = 0x01020304;
    FMemoryBlob blob;
    ASSERT_TRUE(blob.store(&state));
    // Appended behind the empty entry, so the stream now holds both: size 0, then size 4 with the
    // high byte of base first.
    ASSERT_TRUE(blob.write(out));
    EXPECT_EQ(bytesOf(out), (Bytes{0, 0, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4}));

    out.rewind();
    FMemoryBlob back;
    ASSERT_TRUE(back.read(out)); // the empty entry
    EXPECT_EQ(back.getStream(), nullptr);
    ASSERT_TRUE(back.read(out));
    TBase restored;
    ASSERT_TRUE(back.restore(&restored));
    EXPECT_EQ(restored.base, 0x01020304);

    // One above the limit and a negative size.
    for (int32_t size : {FMemoryBlob::kMaxSize + 1, -1}) {
        FMemoryStream s;
        s.writeInt32(size);
        s.rewind();
        FMemoryBlob refused;
        EXPECT_FALSE(refused.read(s)) << size;
        EXPECT_EQ(refused.getStream(), nullptr);
    }
    FMemoryStream big;
    big.writeInt32(FMemoryBlob::kMaxSize);
    Bytes payload(size_t(FMemoryBlob::kMaxSize), 7);
    big.write(payload.data(), int64_t(payload.size()));
    big.rewind();
    FMemoryBlob large;
    ASSERT_TRUE(large.read(big));
    EXPECT_EQ(large.getStream()->getSize(), FMemoryBlob::kMaxSize);

    // The size word 10 is in range, but only 4 bytes follow.
    FMemoryStream cut; // claims more than it holds
    cut.writeInt32(10);
    cut.writeInt32(1);
    cut.rewind();
    FMemoryBlob shortBlob;
    EXPECT_FALSE(shortBlob.read(cut));

    FMemoryStream skipping;
    skipping.writeInt32(3);
    skipping.write("abc", 3);
    skipping.writeInt32(9);
    skipping.rewind();
    // Passes over 4 + 3 bytes, so the next word read is the 9.
    ASSERT_TRUE(FMemoryBlob().skip(skipping));
    int32_t next;
    ASSERT_TRUE(skipping.readInt32(next));
    EXPECT_EQ(next, 9);

    FMemoryBlob none;
    TBase untouched;
    untouched.base = 5;
    // With nothing stored, restore succeeds, leaves the target alone and the blob with a stream.
    EXPECT_TRUE(none.restore(&untouched));
    EXPECT_EQ(untouched.base, 5);
    EXPECT_NE(none.getStream(), nullptr);
}

}} // namespace
} // namespace lumetra
