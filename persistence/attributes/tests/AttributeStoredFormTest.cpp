// The stored forms of cells and lists, through the binary object archive.

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/tests/AttributeTestSupport.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Probe;
using Cell = FAttributeValue;
using test::Builder;
using test::Bytes;

// Passes lists through a binary archive over a memory stream and compares bytes or what is read
// back. Probes count their live instances, so each test also checks who owns the objects involved.
class AttributeStoredFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerProbeClass();
        // The count is static. Resetting it keeps a leak in one test from failing the tests after
        // it.
        Probe::alive = 0;
        Probe::failReads = false;
    }
    void TearDown() override
    {
        Probe::failReads = false;
        // The test body's local lists are gone by now and have given back their objects. A count
        // above zero is therefore a leak, and one below zero an object destroyed twice.
        EXPECT_EQ(Probe::alive, 0) << "a probe leaked or died twice";
    }

    // A template, because the id-keyed and the name-keyed list both go through it.
    template <class List>
    static Bytes written(const List& list, bool* result = nullptr)
    {
        FMemoryStream stream;
        bool ok = false;
        {
            // The inner scope ends the archive before the bytes are copied out, while the stream,
            // declared first, outlives it.
            FBinaryArchive archive(&stream, true);
            ok = list.writeToStream(archive);
        }
        if (result)
            *result = ok;
        return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }

    // Reads the bytes into the list; answers the read's result and the archive's error.
    template <class List>
    static bool readInto(List& list, const Bytes& bytes, int32_t* error = nullptr)
    {
        FMemoryStream stream;
        stream.write(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Writing leaves the position at the end, so without this the archive would find nothing
        // to read.
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        const bool ok = list.readFromStream(archive);
        // The error is handed out apart from the result, because a read that drops a cell still
        // answers true and must leave the error at 0.
        if (error)
            *error = archive.getError();
        return ok;
    }
};

TEST_F(AttributeStoredFormTest, ListWritesCountThenEachPermanentCellInIdOrder)
{
    // The cells are set out of order and "temp" is transient. The expected bytes therefore hold a
    // count of 2, which leaves "temp" out, and then "name" before "real".
    FAttributeList list;
    list.setDouble(fourcc("real"), 1.5);
    list.setInt64(fourcc("temp"), 3, true);
    list.setInt64(fourcc("name"), -2);
    bool ok = false;
    const Bytes bytes = written(list, &ok);
    EXPECT_TRUE(ok);
    // Each cell is its id, a 16-bit kind and the value, high bytes first. The double 1.5 has the
    // bit pattern 0x3FF8000000000000, written as two 32-bit halves.
    const Bytes expected = Builder()
                               .u32(2)
                               .u32(fourcc("name")).u16(1).i64(-2)
                               .u32(fourcc("real")).u16(4).u32(0x3FF80000).u32(0)
                               .bytes;
    EXPECT_EQ(bytes, expected);

    FAttributeList empty;
    EXPECT_EQ(written(empty), Builder().u32(0).bytes);
}

TEST_F(AttributeStoredFormTest, OwnedTextIsARememberedStringRecord)
{
    FAttributeList list;
    list.setString(fourcc("text"), "hi", false);
    // The versions come from the class records, so the expected bytes still match when a class
    // version is raised.
    const int16_t shared = FShared::classRecord()->getVersion();
    const int16_t object = CmObject::classRecord()->getVersion();
    const int16_t string = CmString::classRecord()->getVersion();
    // The classes named with 0xFFFFFFFE come first, and 0xFFFFFFFF marks the class of the object
    // itself. The 7 is the size of the object's data: four bytes for the text length, then "hi"
    // and its zero, three bytes.
    const Bytes expected = Builder()
                               .u32(1)
                               .u32(fourcc("text")).u16(8)
                               .u32(0xFFFFFFFEu).text("FShared").u16(static_cast<uint16_t>(shared))
                               .u32(0xFFFFFFFEu).text("CmObject").u16(static_cast<uint16_t>(object))
                               .u32(0xFFFFFFFFu).text("CmString").u16(static_cast<uint16_t>(string))
                               .u32(7).u32(3).append({'h', 'i', 0})
                               .bytes;
    EXPECT_EQ(written(list), expected);
}

TEST_F(AttributeStoredFormTest, NameKeyedListWritesTheNameFirst)
{
    FStringIDAttributeList list;
    // "b" is set first but written second, since the cells are kept in name order.
    list.setInt64("b", 2);
    list.setInt64("a", 1);
    const Bytes expected = Builder()
                               .u32(2)
                               .text("a").u16(1).i64(1)
                               .text("b").u16(1).i64(2)
                               .bytes;
    const Bytes bytes = written(list);
    EXPECT_EQ(bytes, expected);

    FStringIDAttributeList back;
    ASSERT_TRUE(readInto(back, bytes));
    EXPECT_EQ(back.getIntAttributeByName("a"), 1);
    EXPECT_EQ(back.getIntAttributeByName("b"), 2);
}

TEST_F(AttributeStoredFormTest, EveryKindRoundTrips)
{
    FAttributeList list;
    auto* owned = new Probe(11);
    auto* retained = new Probe(22);
    list.setInt64(1, INT64_MIN);
    list.setDouble(2, -0.25);
    list.setString(3, "text", false);
    // The last argument picks the ownership: 1 hands the reference to the cell, 2 makes the cell
    // retain one of its own, 0 only points.
    list.setObject(4, owned, 1);
    list.setObject(5, retained, 2);
    list.setObject(6, retained, 0);
    list.setObject(7, retained, 2, true); // transient: stays behind
    const Bytes bytes = written(list);
    retained->release(); // the list holds its own references

    FAttributeList back;
    back.setInt64(99, 99); // replaced by what is read
    ASSERT_TRUE(readInto(back, bytes));
    ASSERT_EQ(back.getCount(), 6);
    EXPECT_EQ(back.find(99), nullptr);
    EXPECT_EQ(back.getInt64Value(1), INT64_MIN);
    double real = 0;
    EXPECT_TRUE(back.getDouble(2, real));
    EXPECT_EQ(real, -0.25);
    EXPECT_STREQ(back.getString(3), "text");
    EXPECT_EQ(back.find(3)->getKind(), Cell::kKindString);
    auto* ownedBack = static_cast<Probe*>(back.getObject(4, "Probe"));
    ASSERT_NE(ownedBack, nullptr);
    EXPECT_EQ(ownedBack->value, 11);
    // The retained object was remembered: both of its cells read back one object.
    auto* retainedBack = static_cast<Probe*>(back.getObject(5, "Probe"));
    ASSERT_NE(retainedBack, nullptr);
    EXPECT_EQ(retainedBack->value, 22);
    EXPECT_EQ(back.getObject(6), retainedBack);
    EXPECT_EQ(back.find(5)->getKind(), Cell::kKindObject | Cell::kKindRetained);
    // A cell stored without ownership owns what the archive handed it, so nothing leaks.
    EXPECT_EQ(back.find(6)->getKind(), Cell::kKindObject | Cell::kKindOwned);
    // One reference belongs to cell 5 and one to cell 6. A third would mean that the archive had
    // left one behind.
    EXPECT_EQ(retainedBack->getRetainCount(), 2);
    list.setObject(7, nullptr, 0);
}

TEST_F(AttributeStoredFormTest, AStoredCountBelowOneLeavesTheList)
{
    FAttributeList list;
    list.setInt64(1, 1);
    // The count is read as signed, so -5 is below one too. As a result, reading the stored form of
    // an empty list into a filled one does not empty it.
    for (int32_t count : {0, -5}) {
        // Starts at 1 so that the check for 0 proves the archive's error was really fetched.
        int32_t error = 1;
        EXPECT_TRUE(readInto(list, Builder().u32(static_cast<uint32_t>(count)).bytes, &error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(list.getInt64Value(1), 1) << count;
    }
}

TEST_F(AttributeStoredFormTest, CellsWhoseObjectFailsOrIsMissingAreDroppedAndReadingGoesOn)
{
    FAttributeList source;
    source.setObject(1, new Probe(5), 1);
    source.setInt64(2, 20);
    const Bytes good = written(source);

    // The probe still consumes its four bytes before it reports failure, so the stream stands at
    // the integer cell and reading can go on. The half-read probe must be released, which TearDown
    // checks.
    Probe::failReads = true; // the probe's read fails: -97
    FAttributeList list;
    int32_t error = 1;
    ASSERT_TRUE(readInto(list, good, &error));
    EXPECT_EQ(error, 0) << "cleared";
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getInt64Value(2), 20);
    Probe::failReads = false;

    // A back-reference to nothing (-98), then an integer cell.
    const Bytes dangling = Builder()
                               .u32(2)
                               .u32(1).u16(Cell::kKindObject | Cell::kKindOwned).u32(12345)
                               .u32(2).u16(1).i64(7)
                               .bytes;
    FAttributeList other;
    ASSERT_TRUE(readInto(other, dangling, &error));
    EXPECT_EQ(error, 0);
    ASSERT_EQ(other.getCount(), 1);
    EXPECT_EQ(other.getInt64Value(2), 7);
}

TEST_F(AttributeStoredFormTest, UnknownClassReadsAsAnObjectCellWithoutObject)
{
    // The size of 4 lets the reader step over the data of a class it cannot make. Unlike a failed
    // read or a dangling reference, this keeps the cell, so the count stays 2 and only the object
    // is null.
    const Bytes bytes = Builder()
                            .u32(2)
                            .u32(1).u16(Cell::kKindObject | Cell::kKindOwned)
                            .u32(0xFFFFFFFFu).text("NoSuchClassHere").u16(3).u32(4).u32(0xDEADBEEF)
                            .u32(2).u16(1).i64(8)
                            .bytes;
    FAttributeList list;
    int32_t error = 1;
    ASSERT_TRUE(readInto(list, bytes, &error));
    EXPECT_EQ(error, 0);
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.find(1)->getValueKind(), Cell::kKindObject);
    EXPECT_EQ(list.getObject(1), nullptr);
    EXPECT_EQ(list.getInt64Value(2), 8);
}

TEST_F(AttributeStoredFormTest, DamagedCellsEndTheRead)
{
    struct Case {
        const char* label;
        Bytes bytes;
    };
    // An integer needs eight bytes, so the third case ends halfway through. The fourth promises a
    // million cells but holds one, and the read must stop at the missing second. In the last, the
    // record is a well-formed Probe, but a text cell accepts only a string object.
    const Case cases[] = {
        {"no value kind", Builder().u32(1).u32(1).u16(0).bytes},
        {"two value kinds", Builder().u32(1).u32(1).u16(Cell::kKindInt64 | Cell::kKindDouble).i64(1).bytes},
        {"cut short", Builder().u32(1).u32(1).u16(1).u32(0).bytes},
        {"count beyond the cells", Builder().u32(1000000).u32(1).u16(1).i64(1).bytes},
        {"wrong class for a text", Builder()
                                       .u32(1).u32(1).u16(Cell::kKindString)
                                       .u32(0xFFFFFFFFu).text("Probe").u16(0).u32(4).u32(1)
                                       .bytes},
    };
    for (const Case& c : cases) {
        // A new list for each case, so that cells read before one failure cannot affect the next.
        FAttributeList list;
        EXPECT_FALSE(readInto(list, c.bytes)) << c.label;
    }
}

TEST_F(AttributeStoredFormTest, StoredSharedTextFlagReadsAsOwnText)
{
    // A writer never stores shared characters; a stored flag must not make the cell
    // treat its own string object as the caller's characters.
    FAttributeList source;
    source.setString(1, "own", false);
    Bytes bytes = written(source);
    // The count takes bytes 0 to 3 and the id bytes 4 to 7. The kind follows with its high byte at
    // 8 and its low byte at 9.
    bytes[9] = Cell::kKindString | Cell::kKindSharedText; // low byte of the kind
    FAttributeList list;
    ASSERT_TRUE(readInto(list, bytes));
    EXPECT_EQ(list.find(1)->getKind(), Cell::kKindString);
    EXPECT_STREQ(list.getString(1), "own");
}

TEST_F(AttributeStoredFormTest, CellsThatCannotBeStoredStopTheWrite)
{
    FAttributeList list;
    // Passing true makes the cell point at the caller's characters instead of owning a text, and
    // such a cell cannot be written. It has the lowest id, so the write fails before it reaches
    // the integer.
    list.setString(1, "caller's", true);
    list.setInt64(2, 2);
    bool ok = true;
    written(list, &ok);
    EXPECT_FALSE(ok);

    FIntIDAttribute empty(3);
    FMemoryStream stream;
    FBinaryArchive archive(&stream, true);
    // The cell has an id but no value. It must be refused before the id goes out, or a reader
    // would take the stray bytes for the start of a cell.
    EXPECT_FALSE(empty.write(archive));
    EXPECT_EQ(stream.getSize(), 0) << "nothing written for a cell without a value";
}

}} // namespace
} // namespace lumetra
