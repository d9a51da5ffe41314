/*
 * Checks a tree of named members kept in insertion order, where a member holds an integer, a
 * double, a text or an object, and lists, byte blocks and nested trees count as objects. Single
 * values are set and read by name, with conversion between numbers and texts. Append calls build a
 * list under one name, and the getNext calls walk it by a cursor kept in the list, except that
 * copied texts sit in a linked list which reading empties. Ownership has to be followed call by
 * call: plain objects are lent, while streams and sub-trees may come with a reference that the
 * caller releases. Each test gets a fresh tree, released before the Probe count is checked.
 */
#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/FAttributeValueLists.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/tests/AttributeTestSupport.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmBuffer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Probe;

class AttributesTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::alive = 0; }
    void TearDown() override
    {
        // The tree goes first, since it may hold the last reference to a probe. Probes on a test's
        // stack are already destroyed by now, which works because the tree merely points at them
        // and releases nothing.
        tree->release();
        EXPECT_EQ(Probe::alive, 0) << "a probe leaked or died twice";
    }

    FAttributes* tree = new FAttributes();
};

// An object that saves and loads one integer through a tree.
class Saver : public CmObject {
public:
    // With ok set to false, saveAttributes still writes the value and then reports failure, so a
    // caller has to discard what was already saved.
    explicit Saver(int64_t v = 0, bool ok = true) : value(v), succeeds(ok) {}
    bool saveAttributes(FAttributes& attributes) override
    {
        attributes.setInt("value", value);
        return succeeds;
    }
    // Passes the result of the read on, so a tree without "value" is a failure and leaves the
    // number as it was.
    bool loadAttributes(FAttributes& attributes) override { return attributes.getInt64("value", value); }
    int64_t value;
    bool succeeds;
};

TEST_F(AttributesTest, ClassesAreRegisteredAndAttributesIsAnAlias)
{
    FClassRegistry& registry = FClassRegistry::getRegistry();
    for (const char* name : {"FIntList", "FFloatList", "FStringList", "FObjectList", "FSubList", "FBuffer"}) {
        CmObject* made = registry.createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isTypeOf(name));
        // The list classes have a cursor to rewind. FBuffer is let through by name because it has
        // none.
        EXPECT_TRUE(FAttributes::rewindValue(made) || made->isA("FBuffer")) << name;
        made->release();
    }
    for (const char* name : {"FAttributes", "Attributes"}) {
        CmObject* made = registry.createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isA("FAttributes"));
        EXPECT_TRUE(made->isA("FShared"));
        made->release();
    }
}

TEST_F(AttributesTest, IntegerReadsConvertDoublesAndParseTexts)
{
    struct Case {
        const char* label;
        void (*store)(FAttributes&);
        bool found;
        int64_t value;
    };
    // Doubles are cut toward zero, so -2.9 gives -2, and are held at the ends of the 64-bit range,
    // while NaN is no number at all. Texts skip leading blanks, take one sign and the digits right
    // after it, and stop at the first other character. A text too large for 64 bits fails and is
    // not held at the limit, unlike a double.
    const Case cases[] = {
        {"integer", [](FAttributes& t) { t.setInt("v", -77); }, true, -77},
        {"double 2.9", [](FAttributes& t) { t.setFloat("v", 2.9); }, true, 2},
        {"double -2.9", [](FAttributes& t) { t.setFloat("v", -2.9); }, true, -2},
        {"huge double", [](FAttributes& t) { t.setFloat("v", 1e300); }, true, INT64_MAX},
        {"huge negative double", [](FAttributes& t) { t.setFloat("v", -1e300); }, true, INT64_MIN},
        {"2^63", [](FAttributes& t) { t.setFloat("v", 9223372036854775808.0); }, true, INT64_MAX},
        {"-2^63", [](FAttributes& t) { t.setFloat("v", -9223372036854775808.0); }, true, INT64_MIN},
        {"NaN", [](FAttributes& t) { t.setFloat("v", std::nan("")); }, false, 0},
        {"blank, 42, letters", [](FAttributes& t) { t.setCString("v", " 42abc"); }, true, 42},
        {"tab, sign", [](FAttributes& t) { t.setCString("v", "\t-17"); }, true, -17},
        {"plus sign", [](FAttributes& t) { t.setCString("v", "+5"); }, true, 5},
        {"smallest", [](FAttributes& t) { t.setCString("v", "-9223372036854775808"); }, true, INT64_MIN},
        {"too large", [](FAttributes& t) { t.setCString("v", "9223372036854775808"); }, false, 0},
        {"letters", [](FAttributes& t) { t.setCString("v", "abc"); }, false, 0},
        {"sign alone", [](FAttributes& t) { t.setCString("v", "- 4"); }, false, 0},
        {"empty", [](FAttributes& t) { t.setCString("v", ""); }, false, 0},
        {"object", [](FAttributes& t) { t.setObject("v", &t); }, false, 0},
        {"missing", [](FAttributes&) {}, false, 0},
    };
    for (const Case& c : cases) {
        // The table shares one tree, so the member of the case before must go, or "missing" would
        // find it.
        tree->removeAll();
        c.store(*tree);
        // A value that no case produces, so a failed read that writes to the output is noticed.
        int64_t out = 12345;
        EXPECT_EQ(tree->getInt64("v", out), c.found) << c.label;
        EXPECT_EQ(out, c.found ? c.value : 12345) << c.label;
        EXPECT_EQ(tree->getInt("v"), c.found ? c.value : 0) << c.label;
    }
}

TEST_F(AttributesTest, NarrowReadsKeepTheLowBitsAndLeaveOutputAloneOnFailure)
{
    tree->setInt("big", 70000);
    int16_t i16 = 0;
    EXPECT_TRUE(tree->getInt16("big", i16));
    // 70000 is 65536 + 4464, and the low 16 bits are the 4464.
    EXPECT_EQ(i16, 4464);
    uint16_t u16 = 0;
    EXPECT_TRUE(tree->getUInt16("big", u16));
    EXPECT_EQ(u16, 4464);
    int8_t i8 = 0;
    // The low byte of 0x1FF is 0xFF, which reads as -1 with a sign and as 255 without one.
    tree->setInt("byte", 0x1FF);
    EXPECT_TRUE(tree->getInt8("byte", i8));
    EXPECT_EQ(i8, -1);
    uint8_t u8 = 0;
    EXPECT_TRUE(tree->getUInt8("byte", u8));
    EXPECT_EQ(u8, 0xFF);
    tree->setInt("wide", 0x1234567890LL);
    int32_t i32 = 0;
    EXPECT_TRUE(tree->getInt32("wide", i32));
    EXPECT_EQ(i32, 0x34567890);
    uint32_t u32 = 0;
    EXPECT_TRUE(tree->getUInt32("wide", u32));
    EXPECT_EQ(u32, 0x34567890u);

    int32_t untouched = 9;
    EXPECT_FALSE(tree->getLong("missing", untouched));
    EXPECT_EQ(untouched, 9);

    // Starts as true so that the false below must have been written. getBool is not a test for
    // nonzero: -1 gives false and 5 gives true.
    bool flag = true;
    tree->setInt("minus", -1);
    EXPECT_TRUE(tree->getBool("minus", flag));
    EXPECT_FALSE(flag);
    tree->setInt("five", 5);
    EXPECT_TRUE(tree->getBool("five", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(tree->getBool("missing", flag));
    EXPECT_TRUE(flag);
}

TEST_F(AttributesTest, DoubleReadsConvertIntegersAndParseTexts)
{
    double out = 0;
    tree->setInt("i", -3);
    EXPECT_TRUE(tree->getDouble("i", out));
    EXPECT_EQ(out, -3.0);
    // Leading blanks are skipped, the exponent is used, and reading stops at the x: 2.5 times 1000
    // is 2500.
    tree->setCString("t", "  2.5e3xyz");
    EXPECT_TRUE(tree->getDouble("t", out));
    EXPECT_EQ(out, 2500.0);
    tree->setCString("dot", ".5");
    EXPECT_TRUE(tree->getDouble("dot", out));
    EXPECT_EQ(out, 0.5);
    out = 7;
    // Words for infinity and NaN are refused, and so is a number beyond the range of a double.
    // None of the four may touch the output, which is why it is set to 7 first.
    for (const char* text : {"inf", "nan", "x1", "1e999"}) {
        tree->setCString("bad", text);
        EXPECT_FALSE(tree->getDouble("bad", out)) << text;
    }
    EXPECT_EQ(out, 7);
    float single = 0;
    tree->setFloat("f", 0.1);
    EXPECT_TRUE(tree->getFloat("f", single));
    EXPECT_EQ(single, 0.1f);
}

TEST_F(AttributesTest, TextsAreSharedOrCopiedAndAnyStoreReplacesTheKind)
{
    char caller[] = "mine";
    tree->setString("shared", caller, false);
    tree->setString("copy", caller, true);
    // Changing the caller's array afterwards tells the two apart: the shared text now reads
    // "line", while the copy keeps "mine".
    caller[0] = 'l';
    EXPECT_STREQ(tree->getCString("shared"), "line");
    EXPECT_STREQ(tree->getCString("copy"), "mine");
    EXPECT_EQ(tree->getCString("shared"), caller);

    tree->setString("null", static_cast<const char*>(nullptr), true);
    EXPECT_STREQ(tree->getCString("null"), "");
    CmStr out("before");
    // An empty text reads as "" through getCString but counts as not found here. The output keeps
    // its old content, so the caller's default survives.
    EXPECT_FALSE(tree->getString("null", out)) << "no characters";
    EXPECT_FALSE(tree->getString("missing", out));
    EXPECT_STREQ(out.text(), "before");
    EXPECT_TRUE(tree->getString("copy", out));
    EXPECT_STREQ(out.text(), "mine");

    tree->setInt("copy", 3);
    EXPECT_FALSE(tree->getString("copy", out));
    EXPECT_EQ(tree->getCString("copy"), nullptr);
    EXPECT_EQ(tree->getInt("copy"), 3);

    // Names occur once, in insertion order.
    ASSERT_EQ(tree->getMembers().array->getCount(), 3);
    // "copy" was given a new kind in its old place, so it still counts as the second of three and
    // "null" stays last.
    EXPECT_STREQ(static_cast<FStringIDAttribute*>(tree->getMembers().array->at(0))->getName().text(), "shared");
    EXPECT_STREQ(static_cast<FStringIDAttribute*>(tree->getMembers().array->at(2))->getName().text(), "null");
}

TEST_F(AttributesTest, CursorWalksEndOnceThenStartOver)
{
    tree->appendInt("ints", 10);
    tree->appendInt("ints", 20);
    int64_t value = 0;
    EXPECT_TRUE(tree->getNextInt("ints", value));
    EXPECT_EQ(value, 10);
    EXPECT_TRUE(tree->getNextInt("ints", value));
    EXPECT_EQ(value, 20);
    // The end is reported once and the cursor goes back to the start, so the next call gives 10
    // again. A loop must stop at the first false, or it goes round for ever.
    EXPECT_FALSE(tree->getNextInt("ints", value));
    EXPECT_EQ(value, 20);
    EXPECT_TRUE(tree->getNextInt("ints", value));
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(tree->getNextInt("missing", value));

    for (int32_t i = 0; i < 25; ++i) // past two growth steps
        tree->appendFloat("floats", i * 0.5);
    double real = 0;
    // Halves are exact in binary, so the values can be compared without a tolerance.
    int32_t walked = 0;
    while (tree->getNextFloat("floats", real))
        EXPECT_EQ(real, walked++ * 0.5);
    EXPECT_EQ(walked, 25);

    static const char* const words[] = {"one", "two"};
    // Passing false makes a list of pointers with a cursor. Copied texts would go into a linked
    // list that reading empties, and rewinding could not bring them back.
    tree->appendString("words", words[0], false);
    tree->appendString("words", words[1], false);
    CmStr text;
    EXPECT_TRUE(tree->getNextString("words", text));
    EXPECT_STREQ(text.text(), "one");
    EXPECT_TRUE(tree->rewind("words"));
    EXPECT_TRUE(tree->getNextString("words", text));
    EXPECT_STREQ(text.text(), "one");

    Probe a, b;
    tree->appendObject("objects", &a);
    tree->appendObject("objects", &b);
    EXPECT_EQ(tree->getNextObject("objects"), &a);
    // The cursor moves on even when the class does not match, so this null means a skipped object.
    // The null after it is the real end of the list.
    EXPECT_EQ(tree->getNextObject("objects", "CmString"), nullptr); // b, of another class
    EXPECT_EQ(tree->getNextObject("objects"), nullptr);
    EXPECT_EQ(tree->getNextObject("objects"), &a);
    EXPECT_EQ(a.getRetainCount(), 1) << "object lists take no reference";

    EXPECT_FALSE(tree->rewind("missing"));
    tree->setInt("number", 1);
    // A plain number has no cursor, so rewinding it fails just as for a missing name.
    EXPECT_FALSE(tree->rewind("number"));
}

TEST_F(AttributesTest, AnAppendOfAnotherKindReplacesTheMember)
{
    tree->setInt("x", 1);
    // A list cannot join the number already stored under this name. The number is dropped and the
    // list starts with 5 alone.
    tree->appendInt("x", 5);
    int64_t value = 0;
    EXPECT_TRUE(tree->getNextInt("x", value));
    EXPECT_EQ(value, 5);
    tree->appendFloat("x", 1.5);
    // The integer list is gone and was not converted, so an integer walk finds nothing.
    EXPECT_FALSE(tree->getNextInt("x", value));
    double real = 0;
    EXPECT_TRUE(tree->getNextFloat("x", real));
    EXPECT_EQ(real, 1.5);
}

TEST_F(AttributesTest, LinkedListTextsAreConsumedByReading)
{
    tree->appendString("names", "alpha", true);
    tree->appendString("names", "beta", true);
    // The list is borrowed from the tree and stays valid while the member does, which lets the
    // test look at it and fill it directly.
    auto* list = static_cast<CmLinkedList*>(FAttributes::getNamedObject(tree->getMembers(), "names", "CmLinkedList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getOwnershipMode(), CmContainer::kModeOwned);
    CmStr text;
    EXPECT_TRUE(tree->getNextString("names", text));
    EXPECT_STREQ(text.text(), "alpha");
    EXPECT_TRUE(tree->getNextString("names", text));
    EXPECT_STREQ(text.text(), "beta");
    // Reading took each text out, so nothing is left to start over with, unlike a walk by cursor.
    EXPECT_FALSE(tree->getNextString("names", text));
    EXPECT_TRUE(list->isEmpty());

    // The object form hands the caller the list's reference; a wrong class drops it.
    list->addLast(new Probe(1));
    list->addLast(new Probe(2));
    list->addLast(new CmString("not a probe"));
    CmObject* first = tree->getNextObject("names", "Probe");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<Probe*>(first)->value, 1);
    first->release();
    // A probe is first in the list, so the call fails without removing it. The next call can still
    // reach it.
    EXPECT_FALSE(tree->getNextString("names", text)) << "texts only while one is first";
    // Asked for the wrong class, this removes the second probe and releases it, which is why no
    // probe is alive afterwards and the text behind it has moved to the front.
    EXPECT_EQ(tree->getNextObject("names", "CmString"), nullptr);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_TRUE(tree->getNextString("names", text));
    EXPECT_STREQ(text.text(), "not a probe");
    EXPECT_EQ(tree->getNextObject("names"), nullptr);
}

TEST_F(AttributesTest, ObjectsAreLentExceptStreamsAndSubTrees)
{
    Probe probe;
    tree->setObject("probe", &probe);
    // Null is ignored here and does not remove the member, unlike null given to an FAttributeList.
    tree->setObject("probe", nullptr); // keeps the earlier object
    EXPECT_EQ(tree->getObject("probe"), &probe);
    EXPECT_EQ(tree->getObject("probe", "FShared"), &probe);
    EXPECT_EQ(tree->getObject("probe", "FAttributes"), nullptr);
    EXPECT_EQ(probe.getRetainCount(), 1);

    auto* sub = new FAttributes();
    tree->setAttributes("sub", sub, true);
    CmObject* got = tree->getObject("sub", "FShared");
    EXPECT_EQ(got, sub);
    // One reference is the tree's and the other came with getObject. The caller owes a release for
    // this kind of object but not for the probe above.
    EXPECT_EQ(sub->getRetainCount(), 2);
    got->release();
    EXPECT_EQ(tree->getObject("sub", "FMemoryStream"), nullptr);
    // A class mismatch gives null and must add no reference, since the caller would have nothing
    // to release.
    EXPECT_EQ(sub->getRetainCount(), 1);
    // getAttributes lends the sub-tree, so nothing is released after it, unlike after getObject.
    EXPECT_EQ(tree->getAttributes("sub"), sub);
    EXPECT_EQ(tree->getAttributes("probe"), nullptr);

    auto* stream = new FMemoryStream();
    tree->setObjectCreating(tree->getMembers(), "stream", stream, CmContainer::kModeOwned, false);
    CmObject* streamGot = tree->getObject("stream");
    EXPECT_EQ(streamGot, stream);
    EXPECT_EQ(stream->getRetainCount(), 2);
    streamGot->release();
}

TEST_F(AttributesTest, BinaryBlocksCopyAtMostWhatIsStored)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    tree->setBinary("copy", bytes, 5, true);
    tree->setBinary("view", bytes, 5, false);
    for (const char* name : {"copy", "view"}) {
        EXPECT_EQ(tree->getBinarySize(name), 5) << name;
        uint8_t target[5] = {9, 9, 9, 9, 9};
        // Asking for fewer bytes than are stored copies just those. The octal \11 in the
        // comparison is 9, the filling, so the last two bytes were not touched.
        EXPECT_TRUE(tree->getBinary(name, target, 3)) << name;
        EXPECT_EQ(std::memcmp(target, "\1\2\3\11\11", 5), 0) << name;
        // Asking for more than is stored fails as a whole and does not give the five bytes there
        // are.
        EXPECT_FALSE(tree->getBinary(name, target, 6)) << name;
        EXPECT_FALSE(tree->getBinary(name, target, -1)) << name;
    }
    // A copied block has its own memory, while the view keeps the caller's address and so depends
    // on the caller's bytes staying in place.
    EXPECT_NE(static_cast<CmBuffer*>(tree->getObject("copy"))->getData(), bytes);
    EXPECT_EQ(static_cast<FBuffer*>(tree->getObject("view"))->getBytes(), bytes);

    auto* stream = new FMemoryStream();
    stream->write("abcdef", 6);
    tree->setObjectCreating(tree->getMembers(), "stream", stream, CmContainer::kModeOwned, false);
    EXPECT_EQ(tree->getBinarySize("stream"), 6);
    char text[4] = {};
    // The stream's position is at its end after the write, yet the bytes come from its start. The
    // fourth element stays zero and ends the text.
    EXPECT_TRUE(tree->getBinary("stream", text, 3));
    EXPECT_STREQ(text, "abc");

    tree->setBinary("empty", bytes, 0, true);
    // An empty block gives false even for a request of 0 bytes, so it cannot be told from a
    // missing one by this call.
    EXPECT_FALSE(tree->getBinary("empty", text, 0));
    EXPECT_FALSE(tree->getBinary("missing", text, 1));
    tree->setInt("number", 1);
    EXPECT_EQ(tree->getBinarySize("number"), 0);
}

TEST_F(AttributesTest, MembersAreStoredAndRestoredThroughSubTrees)
{
    Saver saver(42);
    EXPECT_TRUE(tree->storeMember("one", &saver));
    Saver failing(1, false);
    // The object had already written its value into its sub-tree when it reported failure. That
    // tree must be thrown away and not stored under "two".
    EXPECT_FALSE(tree->storeMember("two", &failing));
    EXPECT_FALSE(tree->contains("two"));

    Saver restored;
    EXPECT_TRUE(tree->restoreMember("one", &restored));
    EXPECT_EQ(restored.value, 42);
    EXPECT_FALSE(tree->restoreMember("two", &restored));

    for (int64_t v : {5, 6, 7}) {
        // The object dies at the end of each round. What stays in the list is the tree holding its
        // value.
        Saver item(v);
        EXPECT_TRUE(tree->appendMember("items", &item));
    }
    Saver item;
    for (int64_t v : {5, 6, 7}) {
        EXPECT_TRUE(tree->restoreNextMember("items", &item));
        EXPECT_EQ(item.value, v);
    }
    EXPECT_FALSE(tree->restoreNextMember("items", &item));
    EXPECT_TRUE(tree->restoreNextMember("items", &item)); // the walk starts over
    EXPECT_EQ(item.value, 5);

    // The next tree comes with a reference for the caller.
    FAttributes* next = tree->getNextAttributes("items");
    ASSERT_NE(next, nullptr);
    // One reference belongs to the list and one to the caller, so the release below leaves the
    // list's in place.
    EXPECT_EQ(next->getRetainCount(), 2);
    next->release();
}

TEST_F(AttributesTest, RewindAllResetsEveryCursorDownTheTree)
{
    auto* sub = new FAttributes();
    sub->appendInt("ints", 1);
    sub->appendInt("ints", 2);
    tree->setAttributes("sub", sub, true);
    auto* listed = new FAttributes();
    listed->appendFloat("floats", 1.0);
    tree->appendAttributes("list", listed);
    auto* second = new FAttributes();
    tree->appendAttributes("list", second);
    tree->appendInt("top", 9);
    tree->setInt("plain", 1);
    // The tree takes no reference to itself here, or it would never be freed.
    tree->setObject("self", tree); // a loop back to the top must not recurse for ever

    int64_t value = 0;
    double real = 0;
    // Each cursor is moved off its start first. Otherwise the checks after the rewind would pass
    // even if it did nothing.
    sub->getNextInt("ints", value);
    listed->getNextFloat("floats", real);
    tree->getNextInt("top", value);
    FAttributes* walked = tree->getNextAttributes("list");
    walked->release();

    tree->rewindAll();
    // Without the rewind the cursor would stand at 2. The lists of one element would report their
    // end instead.
    EXPECT_TRUE(sub->getNextInt("ints", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(listed->getNextFloat("floats", real));
    EXPECT_TRUE(tree->getNextInt("top", value));
    EXPECT_EQ(value, 9);
    FAttributes* first = tree->getNextAttributes("list");
    EXPECT_EQ(first, listed);
    first->release();
}

TEST_F(AttributesTest, ClonesLeaveTransientMembersOutAndCopyOwnedContent)
{
    tree->setInt("kept", 1);
    // The true marks the member as transient when it is created, which keeps it out of clones.
    tree->setIntCreating("temporary", 2, true);
    tree->setFloatCreating("also temporary", 2.0, true);
    tree->appendInt("list", 3);
    Probe pointed;
    tree->setObject("pointed", &pointed);

    auto* copy = static_cast<FAttributes*>(tree->clone());
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_TRUE(copy->contains("kept"));
    EXPECT_FALSE(copy->contains("temporary"));
    EXPECT_FALSE(copy->contains("also temporary"));
    // A lent object is shared by pointer and not cloned, so the copy must not outlive the probe.
    EXPECT_EQ(copy->getObject("pointed"), &pointed);
    // The list belongs to the tree and is cloned, so each tree walks and extends its own.
    EXPECT_NE(copy->getNamedObject(copy->getMembers(), "list"), tree->getNamedObject(tree->getMembers(), "list"));
    int64_t value = 0;
    EXPECT_TRUE(copy->getNextInt("list", value));
    EXPECT_EQ(value, 3);
    copy->release();

    FAttributes empty;
    FAttributes* emptyCopy = static_cast<FAttributes*>(empty.clone());
    // A tree without members has no array, and cloning it does not make one.
    EXPECT_EQ(emptyCopy->getMembers().array, nullptr);
    emptyCopy->release();
}

TEST_F(AttributesTest, SaveAndLoadShareOneArray)
{
    tree->setInt("a", 1);
    auto* other = new FAttributes();
    other->setInt("gone", 0);
    EXPECT_TRUE(tree->saveAttributes(*other));
    // Saving into another tree does not copy members. The other tree drops its own array, "gone"
    // with it, and both then use one array, so a change through either is seen by both.
    EXPECT_EQ(other->getMembers().array, tree->getMembers().array);
    EXPECT_FALSE(other->contains("gone"));
    other->setInt("b", 2);
    EXPECT_EQ(tree->getInt("b"), 2);

    auto* loader = new FAttributes();
    auto* source = new FAttributes();
    // A tree that was never filled has no array to share. It gets one here, so that members added
    // to the source later reach the loader.
    EXPECT_TRUE(loader->loadAttributes(*source)); // the source gets its array first
    ASSERT_NE(source->getMembers().array, nullptr);
    source->setInt("c", 3);
    EXPECT_EQ(loader->getInt("c"), 3);
    source->release();
    EXPECT_EQ(loader->getInt("c"), 3) << "the array outlives the tree it came from";
    loader->release();

    // The array must not be let go before it is taken again, since giver and taker are the same
    // tree.
    EXPECT_TRUE(tree->saveAttributes(*tree)); // sharing with itself keeps the array
    EXPECT_EQ(tree->getInt("a"), 1);
    other->release();
    EXPECT_EQ(tree->getInt("b"), 2);
}

TEST_F(AttributesTest, RemoveAllKeepsAnEmptyArray)
{
    tree->setInt("a", 1);
    CmArray* array = tree->getMembers().array;
    tree->removeAll();
    // The array is emptied in place and not replaced, so any tree that shares it is emptied as
    // well.
    EXPECT_EQ(tree->getMembers().array, array);
    EXPECT_EQ(array->getCount(), 0);
    // Removing a name that is not there answers false, and an empty array is no special case.
    EXPECT_FALSE(FAttributes::removeNamed(tree->getMembers(), "a"));
}

}} // namespace
} // namespace lumetra
