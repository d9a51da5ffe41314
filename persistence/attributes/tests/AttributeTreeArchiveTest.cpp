// The binary form of attribute trees inside object archives, and the additional
// attributes that keep an id-keyed list in a tree.

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/attributes/FAttributeValueLists.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/attributes/tests/AttributeTestSupport.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Builder;
using test::Bytes;
using test::Probe;

// A class the writer knows but the reading side's registry does not.
class Unlisted : public FShared {
    LUMETRA_DECLARE_CLASS(Unlisted, FShared)
public:
    // Writes one 32-bit number as the whole body. The reader has no class to hand it to and must
    // step over these bytes to find what follows.
    bool write(FArchive& archive) override { return archive.getStream()->writeInt32(99); }
};

// An object that keeps its value as an attribute tree.
class Keeper : public FShared {
    LUMETRA_DECLARE_CLASS(Keeper, FShared)
public:
    // Keeps the number under "value" in the tree it is given. Loading goes through getInt, which
    // gives 0 for a missing member, so loadAttributes reports success even for an empty tree.
    bool saveAttributes(FAttributes& tree) override { return tree.setInt("value", value); }
    bool loadAttributes(FAttributes& tree) override
    {
        value = tree.getInt("value");
        return true;
    }
    int64_t value = 0;
};

// Turns a tree into bytes and back for the tests below, and counts Probe objects around each of
// them. A test body's locals are destroyed before TearDown runs, so trees and lists on the stack
// have already let go of their probes when the count is checked.
class AttributeTreeArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registrations sit in static locals because this function can run more than once in a
        // process, for instance when the tests are repeated, while a class is to be registered
        // once.
        test::registerProbeClass();
        static const bool keeper = [] {
            registerClass<Keeper>(FShared::classRecord(), &createDefaultInstance<Keeper>);
            return true;
        }();
        (void)keeper;
        // The record is bound to the type's names but not passed to registerClass, which gives the
        // writer a class name that the reader cannot turn into an object. It is static so that it
        // outlives this call.
        static FClass record("Unlisted", FShared::classRecord(), nullptr, sizeof(Unlisted), 0);
        static const bool bound = [] {
            bindClassRecord(Unlisted::typeNames, record);
            return true;
        }();
        (void)bound;
    }
    void SetUp() override { Probe::alive = 0; }
    void TearDown() override { EXPECT_EQ(Probe::alive, 0); }

    // Gives the archived form of a tree as a copy of the stream's bytes, since the stream goes
    // when the function returns. The archive is closed in its own scope before the buffer is
    // copied. A failed write is reported, yet the bytes so far are still returned.
    static Bytes written(FAttributes& tree)
    {
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            EXPECT_TRUE(tree.write(archive));
        }
        return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    static bool readInto(FAttributes& tree, const Bytes& bytes)
    {
        FMemoryStream stream;
        stream.write(bytes.data(), int64_t(bytes.size()));
        // Writing leaves the position at the end, so without this step the archive would find
        // nothing to read.
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        return tree.read(archive);
    }
};

TEST_F(AttributeTreeArchiveTest, MembersOfEveryPlainKindAreStoredExactly)
{
    auto* tree = new FAttributes();
    tree->setInt("i", -2);
    tree->setFloat("d", 1.5);
    tree->setString("t", "hi", true);
    tree->setString("", "", true);
    tree->appendInt("l", 7);
    tree->appendFloat("f", 0.5);
    // The true passed with the sub-tree below hands its only reference to the tree, which is why
    // it is not released here.
    auto* sub = new FAttributes();
    sub->setInt("x", 1);
    tree->setAttributes("s", sub, true);
    uint8_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = uint8_t(0xF0 + i);
    tree->setBinary("b", block, 16, true);

    Builder expected;
    // The form is a 32-bit member count, then for each member its name, a 16-bit kind and the
    // value. Kind 1 is an integer, 4 a double, 8 a text and 2 an object, which adds a 16-bit form:
    // 2 integer list, 3 double list, 6 tree, 7 bytes. Doubles go high word first: 1.5 has the
    // exponent field 0x3FF and the top fraction bit set, giving 0x3FF80000 and 0. The empty name
    // is a zero length with no characters, hence the bare u32(0) on the fourth line.
    expected.u32(8)
        .text("i").u16(1).i64(-2)
        .text("d").u16(4).u32(0x3FF80000).u32(0)
        .text("t").u16(8).u32(2).append({'h', 'i'})
        .u32(0).u16(8).u32(0)
        .text("l").u16(2).u16(2).u32(1).i64(7)
        .text("f").u16(2).u16(3).u32(1).u32(0x3FE00000).u32(0)
        .text("s").u16(2).u16(6).u32(1).text("x").u16(1).i64(1)
        .text("b").u16(2).u16(7).u32(16)
        .append(Bytes(block, block + 16));
    const Bytes bytes = written(*tree);
    EXPECT_EQ(bytes, expected.bytes);
    tree->release();

    auto* back = new FAttributes();
    ASSERT_TRUE(readInto(*back, bytes));
    EXPECT_EQ(back->getInt("i"), -2);
    double d = 0;
    EXPECT_TRUE(back->getDouble("d", d) && d == 1.5);
    EXPECT_STREQ(back->getCString("t"), "hi");
    EXPECT_STREQ(back->getCString(""), "");
    int64_t i = 0;
    EXPECT_TRUE(back->getNextInt("l", i) && i == 7);
    double f = 0;
    EXPECT_TRUE(back->getNextFloat("f", f) && f == 0.5);
    ASSERT_NE(back->getAttributes("s"), nullptr);
    EXPECT_EQ(back->getAttributes("s")->getInt("x"), 1);
    // A copied buffer comes back as a memory stream of its bytes.
    CmObject* blockBack = back->getObject("b", "FMemoryStream");
    ASSERT_NE(blockBack, nullptr);
    // Objects are normally lent, but getObject adds a reference for a stream, so this one must be
    // given back. The getBinary call below then reads from the stream the tree still holds.
    blockBack->release();
    uint8_t got[16] = {};
    EXPECT_TRUE(back->getBinary("b", got, 16));
    EXPECT_EQ(Bytes(got, got + 16), Bytes(block, block + 16));
    back->release();

    // An empty tree is a zero count and nothing else; an empty value list reads back as
    // no member at all.
    FAttributes empty;
    EXPECT_EQ(written(empty), Builder().u32(0).bytes);
    FAttributes withEmptyList;
    FIntList* list = new FIntList();
    // The list is stored directly because appendInt would put an element into it at once.
    // kModeOwned passes the new list's only reference to the tree.
    withEmptyList.setObjectCreating(withEmptyList.getMembers(), "none", list, CmContainer::kModeOwned, false);
    const Bytes emptyList = written(withEmptyList);
    EXPECT_EQ(emptyList, Builder().u32(1).text("none").u16(2).u16(2).u32(0).bytes);
    FAttributes emptyBack;
    ASSERT_TRUE(readInto(emptyBack, emptyList));
    EXPECT_FALSE(emptyBack.contains("none"));
}

TEST_F(AttributeTreeArchiveTest, ListsOfTextsTreesAndObjects)
{
    auto* tree = new FAttributes();
    // The last argument decides the storage: false keeps the caller's pointer in a string list,
    // true puts a copied text into a linked list. Both must be readable through getNextString
    // after the round trip.
    tree->appendString("names", "a", false);
    tree->appendString("names", "b", false);
    tree->appendString("copies", "c", true);
    tree->appendAttributes("rows", new FAttributes());
    auto* row = new FAttributes();
    row->setInt("n", 2);
    tree->appendAttributes("rows", row);
    auto* first = new Probe(1);
    auto* unknown = new Unlisted();
    auto* third = new Probe(3);
    // Neither appendObject nor setObject takes a reference to these objects. The test keeps its
    // own references and releases them after the tree that points at them is gone.
    tree->appendObject("objects", first);
    tree->appendObject("objects", unknown);
    tree->appendObject("objects", third);
    // Both objects are already in the list, so the archive meets each a second time here. "single"
    // must lead back to the first Probe, while "lost" refers to an object the reader could not
    // make.
    tree->setObject("single", first);
    tree->setObject("lost", unknown);
    tree->setInt("after", 8);
    const Bytes bytes = written(*tree);
    tree->release();
    first->release();
    unknown->release();
    third->release();

    auto* back = new FAttributes();
    ASSERT_TRUE(readInto(*back, bytes));
    // Texts come back as a linked list of text objects, which the walk consumes.
    CmStr text;
    EXPECT_TRUE(back->getNextString("names", text));
    EXPECT_STREQ(text.text(), "a");
    EXPECT_TRUE(back->getNextString("names", text));
    EXPECT_STREQ(text.text(), "b");
    EXPECT_FALSE(back->getNextString("names", text));
    EXPECT_TRUE(back->getNextString("copies", text));
    FAttributes* rowBack = back->getNextAttributes("rows");
    ASSERT_NE(rowBack, nullptr);
    // getNextAttributes adds a reference for the caller, so each row is released after use. The
    // first row is the empty tree and has nothing to compare.
    rowBack->release();
    rowBack = back->getNextAttributes("rows");
    ASSERT_NE(rowBack, nullptr);
    EXPECT_EQ(rowBack->getInt("n"), 2);
    rowBack->release();
    // The object the reader does not know is left out of the list and of its member.
    auto* objects = static_cast<CmLinkedList*>(back->getObject("objects", "CmLinkedList"));
    ASSERT_NE(objects, nullptr);
    // Three objects were appended, and the unknown one leaves no empty slot: values 1 and 3 sit at
    // positions 0 and 1.
    ASSERT_EQ(objects->getCount(), 2);
    EXPECT_EQ(static_cast<Probe*>(objects->at(0))->value, 1);
    EXPECT_EQ(static_cast<Probe*>(objects->at(1))->value, 3);
    // The object met twice is one object.
    EXPECT_EQ(back->getObject("single"), objects->at(0));
    EXPECT_FALSE(back->contains("lost"));
    // Reading this value shows that the position was right after the unknown object's body and
    // after the reference to it.
    EXPECT_EQ(back->getInt("after"), 8);
    back->release();
}

TEST_F(AttributeTreeArchiveTest, ObjectListElementsThatResolveToNoneAreLeftOutOfTheCount)
{
    // A placeholder met with no XML archive reading stands for nothing.
    auto* first = new Probe(1);
    auto* dangling = new FXmlReference(5);
    auto* third = new Probe(3);
    FAttributes tree;
    tree.appendObject("objects", first);
    tree.appendObject("objects", dangling);
    tree.appendObject("objects", third);
    tree.setInt("after", 8);
    const Bytes bytes = written(tree);
    // The tree merely points at the three objects, so its members go before the references below
    // are released.
    tree.removeAll();
    first->release();
    dangling->release();
    third->release();

    FAttributes back;
    ASSERT_TRUE(readInto(back, bytes));
    auto* objects = static_cast<CmLinkedList*>(back.getObject("objects", "CmLinkedList"));
    ASSERT_NE(objects, nullptr);
    // The element count has to match the objects that really follow. With a count of 3 and two
    // objects, the reader would take the start of "after" for a third object.
    ASSERT_EQ(objects->getCount(), 2);
    EXPECT_EQ(static_cast<Probe*>(objects->at(0))->value, 1);
    EXPECT_EQ(static_cast<Probe*>(objects->at(1))->value, 3);
    EXPECT_EQ(back.getInt("after"), 8);
    back.removeAll();
}

TEST_F(AttributeTreeArchiveTest, DamagedFormsFailWithoutSpinningOrCrashing)
{
    // Each round adds a tree whose one member "m" is again a tree: 4 bytes of count, 5 of name, 2
    // of kind and 2 of form, so 13 bytes a level and 1,300,000 in all. The innermost tree is
    // missing. A reader that called itself for every level would exhaust the stack before it got
    // to the end of the bytes.
    Builder nesting;
    for (int i = 0; i < 100000; ++i)
        nesting.u32(1).text("m").u16(2).u16(6);
    const Bytes nested = nesting.bytes;
    // The cases with 0x7FFFFFFF promise about two billion elements with few or no bytes behind
    // them. Reading has to stop at the first element that fails; looping on to the stated count
    // would seem to hang, and reserving room for it would ask for a huge block.
    struct Case {
        const char* label;
        Bytes bytes;
    } cases[] = {
        {"unknown kind", Builder().u32(1).text("k").u16(3).bytes},
        {"object form 0", Builder().u32(1).text("k").u16(2).u16(0).bytes},
        {"object form 9", Builder().u32(1).text("k").u16(2).u16(9).bytes},
        {"text length below 0", Builder().u32(1).text("k").u16(8).u32(0xFFFFFFFFu).bytes},
        {"text length 10001", Builder().u32(1).text("k").u16(8).u32(10001).bytes},
        {"text cut short", Builder().u32(1).text("k").u16(8).u32(5).append({'a'}).bytes},
        {"member count beyond the members", Builder().u32(0x7FFFFFFF).text("k").u16(1).i64(1).bytes},
        {"object list count at the end", Builder().u32(1).text("k").u16(2).u16(1).u32(0x7FFFFFFF).bytes},
        {"sub-list count at the end", Builder().u32(1).text("k").u16(2).u16(5).u32(0x7FFFFFFF).bytes},
        {"int list count at the end", Builder().u32(1).text("k").u16(2).u16(2).u32(0x7FFFFFFF).bytes},
        {"text list count at the end", Builder().u32(1).text("k").u16(2).u16(4).u32(0x7FFFFFFF).bytes},
        {"block size beyond the bytes", Builder().u32(1).text("k").u16(2).u16(7).u32(0x7FFFFFFF).bytes},
        {"block size below 0", Builder().u32(1).text("k").u16(2).u16(7).u32(0x80000000u).bytes},
        {"trees nested a hundred thousand deep", nested},
    };
    for (const Case& c : cases) {
        auto* tree = new FAttributes();
        EXPECT_FALSE(readInto(*tree, c.bytes)) << c.label;
        // A tree left half filled by a failed read must still release cleanly, with whatever
        // members it had taken in.
        tree->release();
    }

    // A text of 10001 bytes is written, but reading stops at it; what came before stays.
    FAttributes tree;
    tree.setInt("before", 1);
    // The text must be copied, since the temporary string dies at the end of this statement.
    // Unlike the length case in the table, all 10001 characters follow here, so it is the length
    // itself that stops the reader.
    tree.setString("long", std::string(10001, 'x').c_str(), true);
    tree.setInt("after", 2);
    FAttributes back;
    EXPECT_FALSE(readInto(back, written(tree)));
    EXPECT_EQ(back.getInt("before"), 1);
    EXPECT_FALSE(back.contains("long"));
    // Reading does not resume after a failed member, so a member behind it is lost even though its
    // own bytes are intact.
    EXPECT_FALSE(back.contains("after"));
}

// A damaged tree can name a member twice, each time with a reference to the same object:
// the tree keeps one reference, accepted or refused after it, and nothing outlives it.
TEST_F(AttributeTreeArchiveTest, AMemberNamedTwiceForOneObjectKeepsOneReference)
{
    auto* probe = new Probe(5);
    Bytes base;
    {
        // The tree only points at the probe, so it is closed before the probe is released. From
        // then on the object exists as bytes alone.
        FAttributes tree;
        EXPECT_TRUE(tree.setObject("one", probe));
        EXPECT_TRUE(tree.setObject("two", probe)); // written as a reference to the first
        base = written(tree);
    }
    probe->release();
    const std::string second = "two";
    auto at = std::search(base.begin(), base.end(), second.begin(), second.end());
    ASSERT_NE(at, base.end());
    // Both names have three characters, so the second can be overwritten in place and every length
    // in the bytes stays right.
    std::copy_n("one", 3, at);
    // The count is stored high byte first, so 2 is the bytes 0 0 0 2 and the fourth can be changed
    // alone. Setting it to 3 promises a member that is damaged or absent.
    ASSERT_EQ(base[3], 2); // the member count
    struct Case {
        const char* label;
        uint8_t count;
        Bytes after;
        bool reads;
    } cases[] = {
        {"nothing after it", 2, {}, true},
        {"a member of no kind after it", 3, Builder().text("k").u16(3).bytes, false},
        {"the end where a member belongs", 3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes bytes = base;
        bytes[3] = c.count;
        bytes.insert(bytes.end(), c.after.begin(), c.after.end());
        auto* tree = new FAttributes();
        EXPECT_EQ(readInto(*tree, bytes), c.reads);
        auto* read = static_cast<Probe*>(tree->getObject("one"));
        // The member must be there in the failing cases too, because a failed read keeps what came
        // before the damage.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->value, 5);
        // The one reference is the tree's own. The second member of that name brings another
        // reference to the same object, which has to be dropped again.
        EXPECT_EQ(read->getRetainCount(), 1);
        EXPECT_FALSE(tree->contains("two"));
        tree->release();
        // Checked for each case, so that a leak is reported under that case's label and does not
        // carry over into the next.
        EXPECT_EQ(Probe::alive, 0);
    }
}

TEST_F(AttributeTreeArchiveTest, AdditionalAttributesNameEachIdByItsCharactersReversed)
{
    auto* probe = new Probe(7);
    FAttributeList list;
    // The id's four characters name the member back to front, so "Slct" is found as "tclS" and
    // "tmp " would be " pmt" with the blank first.
    list.setInt64(fourcc("Slct"), 5);
    list.setDouble(fourcc("gain"), 0.5);
    list.setString(fourcc("text"), "kept", false);
    list.setObject(fourcc("objc"), probe, CmContainer::kModeOwned);
    list.setInt64(fourcc("tmp "), 1, true);

    // Declared after the list and so destroyed before it, since the stored text points into
    // characters that the list owns.
    FAttributes tree;
    ASSERT_TRUE(tree.storeAttributeList(list));
    FAttributes* extra = tree.getAttributes("Additional Attributes");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getInt("tclS"), 5);
    EXPECT_STREQ(extra->getCString("txet"), "kept");
    EXPECT_EQ(extra->getCString("txet"), list.getString(fourcc("text"))); // shared, not copied
    EXPECT_EQ(extra->getObject("cjbo"), probe);
    EXPECT_FALSE(extra->contains(" pmt"));

    // Through an object archive and back into a list of its own.
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(tree.write(out));
    }
    stream.rewind();
    FAttributes read;
    {
        FBinaryArchive in(&stream, false);
        ASSERT_TRUE(read.read(in));
    }
    FAttributeList restored;
    ASSERT_TRUE(read.restoreAttributeList(restored));
    EXPECT_EQ(restored.getInt64Value(fourcc("Slct")), 5);
    double gain = 0;
    EXPECT_TRUE(restored.getDouble(fourcc("gain"), gain) && gain == 0.5);
    EXPECT_STREQ(restored.getString(fourcc("text")), "kept");
    auto* probeBack = static_cast<Probe*>(restored.getObject(fourcc("objc"), "Probe"));
    ASSERT_NE(probeBack, nullptr);
    EXPECT_EQ(probeBack->value, 7);
    // The reference moved from the tree that was read into the list. A count of 2 would mean that
    // restoring had added one and left the first behind.
    EXPECT_EQ(probeBack->getRetainCount(), 1); // the list's own reference
    EXPECT_FALSE(read.contains("Additional Attributes"));
    // Restoring takes the member out of the tree, so a second attempt finds nothing and answers
    // false.
    EXPECT_FALSE(read.restoreAttributeList(restored));

    // A list whose entries are all transient stores nothing and leaves the earlier member.
    FAttributeList passing;
    passing.setInt64(fourcc("temp"), 1, true);
    // Having nothing to store counts as success. Comparing with the earlier pointer shows that the
    // member was not replaced by an empty tree.
    ASSERT_TRUE(tree.storeAttributeList(passing));
    EXPECT_EQ(tree.getAttributes("Additional Attributes"), extra);
    tree.removeAll();
}

TEST_F(AttributeTreeArchiveTest, AdditionalObjectsReadFromAnXmlFileOutliveItsArchive)
{
    auto* keeper = new Keeper();
    keeper->value = 4;
    FAttributeList list;
    // The list takes over the keeper's only reference, so the test does not release it.
    list.setObject(fourcc("objc"), keeper, CmContainer::kModeOwned);
    auto* tree = new FAttributes();
    tree->storeAttributeList(list);
    FMemoryStream text;
    {
        FXmlArchive out(&text, true);
        ASSERT_TRUE(out.writeElement("Doc", *tree));
    }
    // The tree leaves while the list still holds the keeper. From here the copy can come from the
    // text alone.
    tree->release();
    text.rewind();

    // Declared outside the archive's scope so that it is still there when the archive and
    // everything the archive holds are gone.
    FAttributeList restored;
    {
        FXmlArchive in(&text, false);
        auto* back = new FAttributes();
        ASSERT_TRUE(in.parseElement("Doc", *back));
        ASSERT_TRUE(back->restoreAttributeList(restored));
        back->release();
    }
    // The placeholder went with its archive; the list holds the only reference.
    auto* made = static_cast<Keeper*>(restored.getObject(fourcc("objc"), "Keeper"));
    ASSERT_NE(made, nullptr);
    // The first keeper is still alive in the other list, so a different address proves that a new
    // object was made.
    EXPECT_NE(made, keeper);
    EXPECT_EQ(made->value, 4);
    EXPECT_EQ(made->getRetainCount(), 1);
}

}} // namespace
} // namespace lumetra
