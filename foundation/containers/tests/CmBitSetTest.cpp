/*
 * Runs a bit set through seeded random operations beside a std::vector<bool> model and compares
 * the two after every step. Fixed cases then cover what a random run cannot reach, such as
 * negative indices and indices just past the end. The last tests pin the archived bytes: a
 * four-byte bit count followed by 32-bit words. They also check that a read which fails leaves the
 * set as it was.
 */
#include "foundation/containers/CmBitSet.h"

#include "foundation/object/tests/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<unsigned char>;

// Recomputes every answer of the set from the model, one bit at a time. An ASSERT that fails
// returns from this helper only, so the calling loop goes on to its next step.
void expectSame(const CmBitSet& set, const std::vector<bool>& model)
{
    ASSERT_EQ(set.getSize(), int32_t(model.size()));
    // Rounds up to whole 32-bit words: 0 bits need 0 words, 32 need 1 and 33 need 2.
    ASSERT_EQ(set.getWordCount(), int32_t((model.size() + 31) / 32));
    // -2 is what firstSet and lastSet answer when no bit is set, so the model starts from the same
    // value.
    int32_t count = 0, first = -2, last = -2;
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(set.test(int32_t(i)), model[i]) << i;
        if (model[i]) {
            ++count;
            if (first == -2)
                first = int32_t(i);
            last = int32_t(i);
        }
    }
    EXPECT_EQ(set.countSet(-1), count);
    EXPECT_EQ(set.firstSet(), first);
    EXPECT_EQ(set.lastSet(), last);
    EXPECT_EQ(set.isEmpty(), count == 0);
    // No bit above the count may be set in the last word.
    if (set.getWordCount() > 0 && model.size() % 32) {
        // With 41 bits, 41 % 32 is 9, so the last word shifted right by 9 must be zero. Sizes that
        // are multiples of 32 are skipped because every bit of their last word is in use.
        EXPECT_EQ(set.getWords()[set.getWordCount() - 1] >> (model.size() % 32), 0u);
    }
}

TEST(CmBitSet, AgreesWithVectorOfBool)
{
    // The fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    std::mt19937 rng(41);
    CmBitSet set;
    std::vector<bool> model;
    for (int step = 0; step < 4000; ++step) {
        const int32_t index = int32_t(rng() % 150);
        switch (rng() % 7) {
        case 0:
        case 1:
            // Setting past the end grows the set to index + 1, while clear below leaves the size
            // alone.
            set.set(index);
            if (size_t(index) >= model.size())
                model.resize(size_t(index) + 1, false);
            model[size_t(index)] = true;
            break;
        case 2:
            set.clear(index);
            if (size_t(index) < model.size())
                model[size_t(index)] = false;
            break;
        case 3:
            // Shrinks as often as it grows. The model fills with false, so bits cut off by a
            // shrink must not reappear when the set grows again.
            set.resize(index);
            model.resize(size_t(index), false);
            break;
        case 4:
            if (rng() % 4 == 0) {
                set.setAll();
                model.assign(model.size(), true);
            } else {
                // The limit runs from 0 to size + 1, which includes one value past the end. Adding
                // 2 also keeps the divisor above zero for an empty model.
                const int32_t limit = int32_t(rng() % (model.size() + 2));
                int32_t expected = 0;
                for (int32_t i = 0; i < limit && size_t(i) < model.size(); ++i)
                    expected += model[size_t(i)];
                ASSERT_EQ(set.countSet(limit), expected);
            }
            break;
        case 5: {
            const CmBitSet copy(set);
            ASSERT_TRUE(copy == set);
            // The target starts with 0 to 69 bits, so assignment has to replace both smaller and
            // larger sets.
            CmBitSet assigned(int32_t(rng() % 70));
            assigned = set;
            ASSERT_TRUE(assigned == set);
            break;
        }
        default:
            if (rng() % 10 == 0) {
                set.clearAll();
                model.assign(model.size(), false);
            }
            break;
        }
        expectSame(set, model);
    }
}

TEST(CmBitSet, Edges)
{
    CmBitSet set;
    EXPECT_EQ(set.firstSet(), -2);
    EXPECT_EQ(set.lastSet(), -2);
    EXPECT_TRUE(set.isEmpty());
    set.set(40);
    EXPECT_EQ(set.getSize(), 41);
    EXPECT_EQ(set.getWordCount(), 2);
    EXPECT_EQ(set.firstSet(), 40);
    EXPECT_EQ(set.lastSet(), 40);
    set.set(0);
    EXPECT_EQ(set.countSet(-1), 2);
    // The limit is exclusive: bits 0 and 40 are set, but only bit 0 lies below 40.
    EXPECT_EQ(set.countSet(40), 1);
    EXPECT_FALSE(set.test(-1));
    EXPECT_FALSE(set.test(41));
    set.clear(41);
    set.clear(-1);
    EXPECT_EQ(set.getSize(), 41);
    set.clearAll();
    EXPECT_EQ(set.firstSet(), -2);
    set.set(-5);
    EXPECT_EQ(set.getSize(), 41);

    // Bits 10 to 19 must read as zero after the resize, even though setAll ran on the same word
    // before.
    CmBitSet ten(10);
    ten.setAll();
    ten.resize(20);
    CmBitSet oneByOne(20);
    for (int32_t i = 0; i < 10; ++i)
        oneByOne.set(i);
    EXPECT_TRUE(ten == oneByOne);
    EXPECT_FALSE(ten.isEqual(&oneByOne)); // object equality stays identity
    // The set bits still match here; the size alone makes the two unequal.
    oneByOne.resize(21);
    EXPECT_TRUE(ten != oneByOne);
}

Bytes archived(CmBitSet& set, int16_t byteOrder)
{
    testing::MemoryByteStream stream;
    stream.byteOrder = byteOrder;
    testing::StreamOnlyArchive archive(&stream, true);
    EXPECT_TRUE(set.write(archive));
    EXPECT_EQ(stream.byteOrder, byteOrder); // restored after the words
    return stream.bytes;
}

TEST(CmBitSet, ArchiveFormWritesWordsLittleEndian)
{
    CmBitSet set(41);
    set.set(0);
    set.set(8);
    // 41 is 0x29, and bits 0 and 8 make the word 0x101, stored as 1, 1, 0, 0. The count follows
    // the stream's byte order, but the words come out the same under both orders.
    EXPECT_EQ(archived(set, 1), (Bytes{0, 0, 0, 0x29, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(archived(set, 0), (Bytes{0x29, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
    CmBitSet empty;
    EXPECT_EQ(archived(empty, 1), (Bytes{0, 0, 0, 0}));

    testing::MemoryByteStream stream(archived(set, 1));
    testing::StreamOnlyArchive in(&stream, false);
    // Starts with another size and a set bit, so the read has to replace the old content rather
    // than merge with it.
    CmBitSet back(3);
    back.set(2);
    ASSERT_TRUE(back.read(in));
    EXPECT_TRUE(back == set);
    EXPECT_EQ(stream.byteOrder, 1);
}

TEST(CmBitSet, ReadingRefusesDamagedForms)
{
    // 0x29 announces 41 bits, which take two words, but only four bytes follow. 0x7FFFFFFF bits
    // would take 67108864 words.
    const Bytes damaged[] = {
        {0, 0, 0},                            // no count
        {0, 0, 0, 0x29, 1, 1, 0, 0},          // a word missing
        {0xFF, 0xFF, 0xFF, 0xFF},             // negative count
        {0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, // a huge count the stream cannot back
    };
    for (const Bytes& bytes : damaged) {
        testing::MemoryByteStream stream(bytes);
        testing::StreamOnlyArchive in(&stream, false);
        CmBitSet set(5);
        set.set(3);
        EXPECT_FALSE(set.read(in));
        EXPECT_EQ(set.getSize(), 5);
        EXPECT_TRUE(set.test(3));
    }
}

}} // namespace
} // namespace lumetra
