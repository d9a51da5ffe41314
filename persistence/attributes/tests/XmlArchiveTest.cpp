// XML object files: exact text written, read back, and the reader's refusals.

#include "persistence/attributes/FAttributeValueLists.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/xml/FXmlReader.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// An object that stores a value and, when it has one, a child object.
class Widget : public FShared {
    LUMETRA_DECLARE_CLASS(Widget, FShared)
public:
    // Widgets on a test's stack count in alive just like those on the heap, so both constructors
    // must count. A new constructor that left this out would drive the number below zero at
    // destruction.
    Widget() { ++alive; }
    explicit Widget(int64_t v) : value(v) { ++alive; }
    // The widget owns one reference to its child. It is either the one taken in loadAttributes or
    // the creation reference of a widget assigned to child directly, as the truncation test does.
    ~Widget() override
    {
        --alive;
        if (child)
            child->release();
    }
    bool saveAttributes(FAttributes& tree) override
    {
        // Refuses before the tree gets a single entry, so the archive has no half-filled set of
        // attributes to deal with.
        if (refuseSave)
            return false;
        tree.setInt("value", value);
        if (child)
            tree.setObject("child", child);
        return true;
    }
    bool loadAttributes(FAttributes& tree) override
    {
        // An element without a "value" still loads: the object "made" further down has none and is
        // found. Lookups in a document that was cut short depend on this too.
        value = tree.getInt("value");
        // getObject lends the pointer and the archive keeps its own reference. Without the retain
        // the destructor would give back a reference that the widget does not hold.
        if (auto* found = static_cast<Widget*>(tree.getObject("child", "Widget"))) {
            found->retain();
            child = found;
        }
        // A negative value stands for an object that refuses to load. The filter test uses -1 to
        // get there.
        return value >= 0;
    }

    // Number of living widgets, gadgets included. TearDown compares it with zero, which turns a
    // missing or surplus release into a failure of the test that caused it.
    static inline int32_t alive = 0;
    int64_t value = 0;
    Widget* child = nullptr;
    bool refuseSave = false;
};

// Adds no attributes of its own, so its XML differs from a Widget's in the class name alone. That
// lets the tests tell class checks and filtering apart from loading.
class Gadget : public Widget {
    LUMETRA_DECLARE_CLASS(Gadget, Widget)
};

class XmlArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The suite's set-up can run more than once in a process, for example with repeated runs.
        // The initializer of a local static runs once, so the classes are registered a single
        // time.
        static const bool registered = [] {
            // Widget goes first because its record is the parent handed to the registration of
            // Gadget.
            const FClass& widget = registerClass<Widget>(FShared::classRecord(), &createDefaultInstance<Widget>);
            registerClass<Gadget>(&widget, &createDefaultInstance<Gadget>);
            return true;
        }();
        (void)registered;
    }
    // Runs after the test body has returned, when its local readings, archives and widgets are
    // already destroyed. A test that leaves early through an ASSERT may therefore report its
    // unreleased widgets here as well.
    void TearDown() override { EXPECT_EQ(Widget::alive, 0); }

    static std::string write(FAttributes& tree, const char* tag = "Doc")
    {
        // The stream stands outside the inner scope, so the archive is gone before the buffer is
        // looked at, and the stream is still there to be read.
        FMemoryStream stream;
        {
            FXmlArchive archive(&stream, true);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a function that returns a string.
            EXPECT_TRUE(archive.writeElement(tag, tree));
        }
        // The length comes from the stream, so no terminating zero is needed, and the copy
        // outlives the buffer.
        return std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    }
};

// Reads a document from text; the archive lives as long as the reading.
struct Reading {
    // The archive is built on a stream that is still empty, and the text follows in the body. This
    // works because nothing is read before parse. The filter is kept as a pointer, so the caller's
    // filter has to outlive the reading.
    explicit Reading(const std::string& text, const FClassFilter* filter = nullptr)
        : stream(new FMemoryStream()), archive(stream, false), tree(new FAttributes())
    {
        stream->write(text.data(), int64_t(text.size()));
        // Writing leaves the position at the end of the text. Without the rewind, parsing would
        // start there and find nothing.
        stream->rewind();
        archive.setClassFilter(filter);
    }
    ~Reading()
    {
        tree->release(); // before the archive, which owns the placeholders
        stream->release();
    }
    // A false result does not empty the tree: members read before the failure remain and can be
    // looked up.
    bool parse(const char* tag = "Doc") { return archive.parseElement(tag, *tree); }

    // Members are initialized in the order of declaration, whatever the initializer list says. The
    // stream has to stay ahead of the archive, which is constructed from it.
    FMemoryStream* stream;
    FXmlArchive archive;
    FAttributes* tree;
};

// Gives the bytes of the half-open range from..to as the writer prints them, two capital digits
// each, high half first: 27 gives digits[1] and digits[11], "1B". The range 0 to 32 yields 64
// digits, "00" to "1F". Values must stay below 256, or the first index runs past the table.
std::string hexOf(int from, int to)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int b = from; b < to; ++b) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST_F(XmlArchiveTest, EveryMemberKindIsWrittenExactlyAndReadsBack)
{
    // The test keeps its creation references to both widgets and releases them after the tree. The
    // tree holds references of its own, so either side may let go first.
    auto* first = new Widget(3);
    auto* second = new Widget(4);
    auto* tree = new FAttributes();
    tree->setInt("count", -42);
    // 0.1 has no exact double. The expected text spells out the digits of the nearest one, well
    // past the 17 that a round trip needs, while 0.25 is exact and stays short.
    tree->setFloat("gain", 0.1);
    // Name and value both carry markup characters, since both end up inside quoted attributes and
    // both have to be escaped.
    tree->setString("a&b", "x<y\"z>", true);
    auto* inner = new FAttributes();
    inner->setInt("deep", 7);
    tree->setAttributes("inner", inner, true);
    tree->appendInt("ints", 1);
    tree->appendInt("ints", 2);
    tree->appendFloat("floats", 0.25);
    tree->appendString("names", "one", false);
    tree->appendString("texts", "two", true);
    auto* row = new FAttributes();
    row->setInt("r", 1);
    tree->appendAttributes("rows", row);
    tree->appendAttributes("rows", new FAttributes());
    // A full line of hex holds 32 bytes. With 33, the last byte (32, or 0x20) goes alone on a
    // second line as "20". Writing exactly 32 of them below shows that no empty line follows a
    // full one.
    uint8_t bytes[33];
    for (int i = 0; i < 33; ++i)
        bytes[i] = uint8_t(i);
    tree->setBinary("blob", bytes, 33, true);
    tree->setBinary("one line", bytes, 32, true);
    tree->setBinary("empty", bytes, 0, true);
    tree->setObject("first", first);
    // The same object under a second name becomes a reference to the ID it got first, not a second
    // copy. In the list it appears as an item with value 1, while the widget not met before is
    // written in full as ID 2.
    tree->setObject("again", first);
    tree->appendObject("objs", first);
    tree->appendObject("objs", second);

    // Members appear in the order in which they were set, and IDs count up as objects are first
    // met. The empty row is written with an opening and a closing tag on purpose: the reader
    // refuses a self-closed item in a list of type "list".
    const std::string expected = "<Doc>\n"
                                 "   <int name=\"count\" value=\"-42\"/>\n"
                                 "   <float name=\"gain\" value=\"0.1000000000000000055511151231257827021181583404541\"/>\n"
                                 "   <string name=\"a&amp;b\" value=\"x&lt;y&quot;z&gt;\"/>\n"
                                 "   <member name=\"inner\">\n"
                                 "      <int name=\"deep\" value=\"7\"/>\n"
                                 "   </member>\n"
                                 "   <list name=\"ints\" type=\"int\">\n"
                                 "      <item value=\"1\"/>\n"
                                 "      <item value=\"2\"/>\n"
                                 "   </list>\n"
                                 "   <list name=\"floats\" type=\"float\">\n"
                                 "      <item value=\"0.25\"/>\n"
                                 "   </list>\n"
                                 "   <list name=\"names\" type=\"string\">\n"
                                 "      <item value=\"one\"/>\n"
                                 "   </list>\n"
                                 "   <list name=\"texts\" type=\"string\">\n"
                                 "      <item value=\"two\"/>\n"
                                 "   </list>\n"
                                 "   <list name=\"rows\" type=\"list\">\n"
                                 "      <item>\n"
                                 "         <int name=\"r\" value=\"1\"/>\n"
                                 "      </item>\n"
                                 "      <item>\n"
                                 "      </item>\n"
                                 "   </list>\n"
                                 "   <bin name=\"blob\">\n"
                                 "\t\t" + hexOf(0, 32) + "\n"
                                 "\t\t20\n"
                                 "   </bin>\n"
                                 "   <bin name=\"one line\">\n"
                                 "\t\t" + hexOf(0, 32) + "\n"
                                 "   </bin>\n"
                                 "   <bin name=\"empty\">\n"
                                 "   </bin>\n"
                                 "   <obj class=\"Widget\" ID=\"1\" name=\"first\">\n"
                                 "      <int name=\"value\" value=\"3\"/>\n"
                                 "   </obj>\n"
                                 "   <obj name=\"again\" ID=\"1\"/>\n"
                                 "   <list name=\"objs\" type=\"obj\">\n"
                                 "      <item value=\"1\"/>\n"
                                 "      <obj class=\"Widget\" ID=\"2\">\n"
                                 "         <int name=\"value\" value=\"4\"/>\n"
                                 "      </obj>\n"
                                 "   </list>\n"
                                 "</Doc>\n";
    const std::string text = write(*tree);
    EXPECT_EQ(text, expected);
    tree->release();
    first->release();
    second->release();

    Reading in(text);
    ASSERT_TRUE(in.parse());
    FAttributes& back = *in.tree;
    EXPECT_EQ(back.getInt("count"), -42);
    double gain = 0;
    ASSERT_TRUE(back.getDouble("gain", gain));
    EXPECT_EQ(gain, 0.1);
    EXPECT_STREQ(back.getCString("a&b"), "x<y\"z>");
    ASSERT_NE(back.getAttributes("inner"), nullptr);
    EXPECT_EQ(back.getAttributes("inner")->getInt("deep"), 7);
    int64_t i = 0;
    // Each getNext call moves a read position kept for that list, so the order of these calls is
    // part of the check.
    EXPECT_TRUE(back.getNextInt("ints", i) && i == 1);
    EXPECT_TRUE(back.getNextInt("ints", i) && i == 2);
    double f = 0;
    EXPECT_TRUE(back.getNextFloat("floats", f) && f == 0.25);
    CmStr s;
    EXPECT_TRUE(back.getNextString("names", s));
    EXPECT_STREQ(s.text(), "one");
    EXPECT_TRUE(back.getNextString("texts", s));
    EXPECT_STREQ(s.text(), "two");
    FAttributes* rowBack = back.getNextAttributes("rows");
    ASSERT_NE(rowBack, nullptr);
    EXPECT_EQ(rowBack->getInt("r"), 1);
    // An element from getNextAttributes comes with a reference for the caller, unlike the sub-tree
    // from getAttributes above, which is not released.
    rowBack->release();
    uint8_t got[33] = {};
    EXPECT_TRUE(back.getBinary("blob", got, 33));
    EXPECT_EQ(std::memcmp(got, bytes, 33), 0);
    EXPECT_EQ(back.getBinarySize("one line"), 32);
    EXPECT_EQ(back.getBinarySize("empty"), 0);

    auto* firstBack = static_cast<Widget*>(back.getObject("first", "Widget"));
    ASSERT_NE(firstBack, nullptr);
    EXPECT_EQ(firstBack->value, 3);
    // Compares pointers, not contents: both names must lead to one instance.
    EXPECT_EQ(back.getObject("again"), firstBack);
    // getNextObject also hands out a reference, hence the release after each element. Objects from
    // getObject are only lent and are not released here.
    CmObject* element = back.getNextObject("objs");
    EXPECT_EQ(element, firstBack);
    element->release();
    element = back.getNextObject("objs", "Widget");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(static_cast<Widget*>(element)->value, 4);
    element->release();
    // Two elements have been taken, so the list is used up and the answer is null.
    EXPECT_EQ(back.getNextObject("objs"), nullptr);
}

// An object this deep is written in place as a bare reference. Its content follows once the nested
// members are closed, back at the first indentation level and between blank lines, which keeps the
// nesting of the document down.
TEST_F(XmlArchiveTest, ObjectsFiveTreesDownAreDeferredToTheEnd)
{
    auto* widget = new Widget(9);
    auto* tree = new FAttributes();
    FAttributes* level = tree;
    for (int d = 1; d <= 5; ++d) {
        auto* sub = new FAttributes();
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        level->setAttributes(("l" + std::to_string(d)).c_str(), sub, true);
#pragma GCC diagnostic pop
        // Moves one tree down each round, so l1 ends up holding l2 and so on, and the widget is
        // put into l5.
        level = sub;
    }
    level->setObject("w", widget);
    const std::string text = write(*tree);
    EXPECT_EQ(text, "<Doc>\n"
                    "   <member name=\"l1\">\n"
                    "      <member name=\"l2\">\n"
                    "         <member name=\"l3\">\n"
                    "            <member name=\"l4\">\n"
                    "               <member name=\"l5\">\n"
                    "                  <obj name=\"w\" ID=\"1\"/>\n"
                    "               </member>\n"
                    "            </member>\n"
                    "         </member>\n"
                    "      </member>\n"
                    "   </member>\n"
                    "\n"
                    "   <obj class=\"Widget\" ID=\"1\">\n"
                    "      <int name=\"value\" value=\"9\"/>\n"
                    "   </obj>\n"
                    "\n"
                    "</Doc>\n");
    tree->release();
    widget->release();

    // The reference comes before the object it names.
    Reading in(text);
    ASSERT_TRUE(in.parse());
    FAttributes* found = in.tree;
    // The loop also stops at a missing level, so a broken chain is reported by the ASSERT below
    // instead of being followed through null.
    for (int d = 1; d <= 5 && found; ++d)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        found = found->getAttributes(("l" + std::to_string(d)).c_str());
#pragma GCC diagnostic pop
    ASSERT_NE(found, nullptr);
    // The object is made at this lookup, not while parsing. By now the whole document has been
    // read, so it does not matter that the element came after its reference.
    auto* back = static_cast<Widget*>(found->getObject("w", "Widget"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value, 9);
}

// Roots come out with the latest added first: added as b, a, c, written as c, a, b. A root given
// by tree is written without class or ID, so it can only be loaded into an object the caller
// supplies. A root given by reference names an ordinary object element, from which the archive can
// make the object itself.
TEST_F(XmlArchiveTest, RootsByTreeAndByReference)
{
    auto* a = new Widget(1);
    auto* b = new Widget(2);
    auto* c = new Widget(5);
    FMemoryStream stream;
    {
        FXmlArchive archive(&stream, true);
        archive.addRoot("b", b);
        archive.addRoot("a", a);
        archive.addRootReference("c", c);
        ASSERT_TRUE(archive.writeRoots("Roots"));
    }
    const std::string text(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    EXPECT_EQ(text, "<Roots>\n"
                    "   <rootObjects>\n"
                    "      <root name=\"c\" ID=\"1\"/>\n"
                    "      <root name=\"a\">\n"
                    "         <int name=\"value\" value=\"1\"/>\n"
                    "      </root>\n"
                    "      <root name=\"b\">\n"
                    "         <int name=\"value\" value=\"2\"/>\n"
                    "      </root>\n"
                    "   </rootObjects>\n"
                    "\n"
                    "   <obj class=\"Widget\" ID=\"1\">\n"
                    "      <int name=\"value\" value=\"5\"/>\n"
                    "   </obj>\n"
                    "\n"
                    "</Roots>\n");
    a->release();
    b->release();
    c->release();

    Reading in(text);
    ASSERT_TRUE(in.archive.readElement("Roots"));
    // Serves for both roots in turn. Each restore overwrites the value, so it shows which root was
    // loaded last.
    Widget restored;
    EXPECT_TRUE(in.archive.restoreRoot("b", &restored));
    EXPECT_EQ(restored.value, 2);
    EXPECT_FALSE(in.archive.restoreRoot("b", &restored)); // taken
    EXPECT_TRUE(in.archive.restoreRoot("a", &restored));
    EXPECT_EQ(restored.value, 1);
    // The object belongs to the archive, so there is no release here.
    auto* byReference = static_cast<Widget*>(in.archive.getRootReference("c"));
    ASSERT_NE(byReference, nullptr);
    EXPECT_EQ(byReference->value, 5);
    // A writing archive has no ID table to read into.
    FMemoryStream none;
    FXmlArchive writing(&none, true);
    EXPECT_FALSE(writing.readElement("Roots"));
}

// The first mention, x, gives the object ID 1 and then asks it to save. It refuses, so no element
// is written for x. The second mention, y, finds the ID already given and writes a plain
// reference. Nothing defines ID 1 in the text, so y reads back as null, while the write as a whole
// still succeeds.
TEST_F(XmlArchiveTest, ARefusingObjectLeavesItsNamesEmptyAndTheRestIntact)
{
    auto* refusing = new Widget(1);
    refusing->refuseSave = true;
    auto* tree = new FAttributes();
    tree->setObject("x", refusing);
    tree->setObject("y", refusing);
    tree->setInt("after", 5);
    const std::string text = write(*tree);
    EXPECT_EQ(text, "<Doc>\n"
                    "   <obj name=\"y\" ID=\"1\"/>\n"
                    "   <int name=\"after\" value=\"5\"/>\n"
                    "</Doc>\n");
    tree->release();
    refusing->release();
    Reading in(text);
    ASSERT_TRUE(in.parse());
    EXPECT_EQ(in.tree->getObject("x"), nullptr);
    EXPECT_EQ(in.tree->getObject("y"), nullptr);
    EXPECT_EQ(in.tree->getInt("after"), 5);
}

TEST_F(XmlArchiveTest, ReferencesResolveLazilyAndCyclesFindTheObjectBeingMade)
{
    // Two object elements of one ID: the first read wins. The cycle 3 -> 4 -> 3 resolves
    // to the object whose loadAttributes is running.
    const std::string text = "<Doc>\n"
                             "   <obj name=\"r\" ID=\"7\"/>\n"
                             "   <obj class=\"Widget\" ID=\"7\"><int name=\"value\" value=\"1\"/></obj>\n"
                             "   <obj class=\"Widget\" ID=\"7\"><int name=\"value\" value=\"2\"/></obj>\n"
                             "   <obj class=\"Widget\" ID=\"3\" name=\"loop\"><int name=\"value\" value=\"3\"/>"
                             "<obj name=\"child\" ID=\"4\"/></obj>\n"
                             "   <obj class=\"Widget\" ID=\"4\"><int name=\"value\" value=\"4\"/>"
                             "<obj name=\"child\" ID=\"3\"/></obj>\n"
                             "   <obj name=\"missing\" ID=\"99\"/>\n"
                             "</Doc>\n";
    {
        Reading in(text);
        // Parsing succeeds although ID 99 has no element. A reference without a target shows up at
        // lookup, as null.
        ASSERT_TRUE(in.parse());
        auto* r = static_cast<Widget*>(in.tree->getObject("r", "Widget"));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, 1);
        auto* loop = static_cast<Widget*>(in.tree->getObject("loop", "Widget"));
        ASSERT_NE(loop, nullptr);
        // Looking up loop makes object 3, whose loadAttributes asks for 4, whose loadAttributes
        // asks for 3 again. The object must be known under its ID before its attributes are
        // loaded, or this would recurse without end.
        ASSERT_NE(loop->child, nullptr);
        EXPECT_EQ(loop->child->value, 4);
        EXPECT_EQ(loop->child->child, loop);
        EXPECT_EQ(in.tree->getObject("missing"), nullptr);
        // The object exists but is a plain Widget. Asking for a derived class it does not have
        // gives null.
        EXPECT_EQ(in.tree->getObject("r", "Gadget"), nullptr);
        // Break the cycle so that the objects can go with the archive.
        Widget* four = loop->child;
        // Gives back the reference that object 4 took on object 3. The pointer must be cleared as
        // well, or the destructor of 4 would release it a second time. Object 3 still holds 4 and
        // lets go of it when it is destroyed itself.
        four->child->release();
        four->child = nullptr;
    }
    // Outside a reading archive a reference resolves to none.
    auto* reference = new FXmlReference(7);
    auto* tree = new FAttributes();
    tree->setObjectCreating(tree->getMembers(), "r", reference, CmContainer::kModeOwned, false);
    EXPECT_EQ(tree->getObject("r"), nullptr);
    tree->release();
}

TEST_F(XmlArchiveTest, ASubTreeNamedByAReferenceComesWithAReference)
{
    // Sub-trees are answered with a reference of the caller's own, also one stored as an
    // object element: the archive's goes with the archive.
    const std::string text = "<Doc>\n"
                             "   <obj name=\"snapshot\" ID=\"5\"/>\n"
                             "   <obj class=\"FAttributes\" ID=\"5\"><int name=\"value\" value=\"7\"/></obj>\n"
                             "</Doc>\n";
    CmObject* kept = nullptr;
    {
        Reading in(text);
        ASSERT_TRUE(in.parse());
        kept = in.tree->getObject("snapshot", "FAttributes");
        ASSERT_NE(kept, nullptr);
        // The tree is there but is no Widget. The count of 1 checked below also shows that this
        // failed lookup leaves no extra reference behind.
        EXPECT_EQ(in.tree->getObject("snapshot", "Widget"), nullptr);
    }
    EXPECT_TRUE(kept->isA("FAttributes"));
    // The reading is over, so the one remaining reference is the caller's, and the release that
    // follows destroys the tree.
    EXPECT_EQ(kept->getRetainCount(), 1);
    kept->release();
}

// Classes are checked when an object is looked up, so the document parses in full and each object
// that may not be made simply reads as null. The list goes by the exact name: Gadget derives from
// Widget and is still turned away.
TEST_F(XmlArchiveTest, ClassesGoThroughTheFilter)
{
    const std::string text = "<Doc>\n"
                             "   <obj class=\"Widget\" ID=\"1\" name=\"w\"><int name=\"value\" value=\"1\"/></obj>\n"
                             "   <obj class=\"Gadget\" ID=\"2\" name=\"g\"><int name=\"value\" value=\"2\"/></obj>\n"
                             "   <obj class=\"NoSuchClass\" ID=\"3\" name=\"n\"/>\n"
                             "   <obj class=\"Widget\" ID=\"4\" name=\"refuses\"><int name=\"value\" value=\"-1\"/></obj>\n"
                             "</Doc>\n";
    // Declared ahead of the reading so that it is destroyed after it.
    FClassAllowList onlyWidgets{"Widget"};
    Reading in(text, &onlyWidgets);
    ASSERT_TRUE(in.parse());
    ASSERT_NE(in.tree->getObject("w", "Widget"), nullptr);
    EXPECT_EQ(in.tree->getObject("g"), nullptr); // a registered class the filter refuses
    EXPECT_EQ(in.tree->getObject("n"), nullptr);
    EXPECT_EQ(in.tree->getObject("refuses"), nullptr); // its loadAttributes refused
    // One widget is left, the accepted one. The object that refused to load was made first and
    // must have been destroyed again.
    EXPECT_EQ(Widget::alive, 1);

    // The same text without a filter: now the Gadget can be made, so it was the filter and not the
    // registration that stopped it.
    Reading open(text);
    ASSERT_TRUE(open.parse());
    EXPECT_NE(open.tree->getObject("g", "Gadget"), nullptr);
}

TEST_F(XmlArchiveTest, ReaderRefusals)
{
    // Three kinds of failure are told apart: a wrong root element is malformed, well-formed XML
    // that breaks the rules of the format is refused, and text that stops too early, the empty one
    // included, is an unexpected end.
    struct Case {
        const char* text;
        int32_t status;
    } cases[] = {
        {"<Other>\n</Other>\n", FXmlReader::kMalformed},
        {"<Doc><list name=\"l\" type=\"list\"><item/></list></Doc>", FXmlReader::kRefused},
        {"<Doc><list name=\"l\" type=\"int\"><item value=\"1\"></item></list></Doc>", FXmlReader::kRefused},
        {"<Doc><list name=\"l\" type=\"obj\"><item value=\"0\"/></list></Doc>", FXmlReader::kRefused},
        {"<Doc><bin>00</bin></Doc>", FXmlReader::kRefused},
        {"<Doc><member><int name=\"a\" value=\"1\"/></member></Doc>", FXmlReader::kRefused},
        {"<Doc><list name=\"l\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><obj/></Doc>", FXmlReader::kRefused},
        {"<Doc><obj class=\"Widget\" ID=\"0\"/></Doc>", FXmlReader::kRefused},
        // An ID is the whole value, within int32.
        {"<Doc><obj class=\"Widget\" ID=\"1rrrr51\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><obj class=\"Widget\" ID=\"1 2\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><obj class=\"Widget\" ID=\"\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><obj class=\"Widget\" ID=\"2147483648\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><obj class=\"Widget\" ID=\"-2147483649\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><list name=\"l\" type=\"obj\"><item value=\"7x\"/></list></Doc>", FXmlReader::kRefused},
        {"<Doc><obj ID=\"5\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><inty name=\"a\"/></Doc>", FXmlReader::kRefused},
        {"<Doc><root name=\"a\"/></Doc>", FXmlReader::kRefused}, // no root lists here
        {"<Doc><int name=\"a\" value=\"1\"/>", FXmlReader::kUnexpectedEnd},
        {"", FXmlReader::kUnexpectedEnd},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh reading, so neither the status nor the objects of one case carry
        // over to the next.
        Reading in(c.text);
        EXPECT_FALSE(in.parse()) << c.text;
        EXPECT_EQ(in.archive.getReadStatus(), c.status) << c.text;
    }
    // IDs at the limits of int32, with blanks around them, name their objects.
    for (const char* id : {"2147483647", "-2147483648", " 12 ", "+3", "2147483646"}) {
        // Negative IDs are valid and zero is the one value in the range that is refused above.
        // Blanks around the number and a plus sign are accepted, so " 12 " is read as 12.
        Reading in(std::string("<Doc><obj class=\"Widget\" ID=\"") + id +
                   "\" name=\"w\"><int name=\"value\" value=\"1\"/></obj></Doc>");
        EXPECT_TRUE(in.parse()) << id;
        EXPECT_NE(in.tree->getObject("w", "Widget"), nullptr) << id;
    }
    // What came before a refusal stays; a list of another type is accepted and ignored.
    Reading in("<Doc><int name=\"kept\" value=\"3\"/><list name=\"x\" type=\"other\"></list><bad/></Doc>");
    EXPECT_FALSE(in.parse());
    EXPECT_EQ(in.tree->getInt("kept"), 3);
    EXPECT_FALSE(in.tree->contains("x"));
}

// Member and item values are read leniently, unlike IDs: leading blanks and a sign are taken,
// reading stops at the first character that is no digit, and too large a number stays at the
// limit. So " \t+42abc" gives 42, while "- 5" has no digit after its sign and gives 0.
TEST_F(XmlArchiveTest, IntegersReadAsFormattedInputReadsThem)
{
    struct Case {
        const char* value;
        int64_t expected;
    } cases[] = {
        {" \t+42abc", 42},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MAX}, // one past the largest: saturated
        {"-9223372036854775809", INT64_MIN},
        {"123456789012345678901234567890", INT64_MAX},
        {"words", 0},
        {"- 5", 0},
    };
    for (const Case& c : cases) {
        // The same text goes in once as a member and once as a list item, so both ways of reading
        // are held to one result.
        Reading in("<Doc><int name=\"v\" value=\"" + std::string(c.value) + "\"/><list name=\"l\" type=\"int\">"
                   "<item value=\"" + c.value + "\"/></list></Doc>");
        ASSERT_TRUE(in.parse()) << c.value;
        // Starts at 1, which no case expects, so an output left untouched cannot pass for a
        // correct one. The item below does the same.
        int64_t member = 1;
        EXPECT_TRUE(in.tree->getInt64("v", member) && member == c.expected) << c.value;
        int64_t item = 1;
        EXPECT_TRUE(in.tree->getNextInt("l", item) && item == c.expected) << c.value;
    }
    // An ID outside the signed 32-bit range is no ID.
    Reading in("<Doc><obj class=\"Widget\" ID=\"4294967297\"></obj></Doc>");
    EXPECT_FALSE(in.parse());
    EXPECT_EQ(in.archive.getReadStatus(), FXmlReader::kRefused);
}

TEST_F(XmlArchiveTest, TextsTooLongForTheReaderFailTheWrite)
{
    // The longest value the reader takes, counted as written (escapes included).
    auto* fits = new FAttributes();
    // The ampersand is written as five characters, so 2042 + 5 gives 2047, which still fits. Read
    // back, it is one character again and the length is 2043. One more x below makes 2048, and the
    // write has to fail rather than produce a file that cannot be read.
    fits->setString("t", (std::string(2042, 'x') + "&").c_str(), true);
    const std::string text = write(*fits);
    fits->release();
    Reading in(text);
    ASSERT_TRUE(in.parse());
    EXPECT_EQ(std::strlen(in.tree->getCString("t")), 2043u);

    auto* tooLong = new FAttributes();
    tooLong->setString("t", (std::string(2043, 'x') + "&").c_str(), true);
    FMemoryStream stream;
    {
        FXmlArchive archive(&stream, true);
        EXPECT_FALSE(archive.writeElement("Doc", *tooLong));
    }
    tooLong->release();
}

// The writer prints capitals in unbroken lines, but the reader also takes small letters and skips
// blanks anywhere between the pairs.
TEST_F(XmlArchiveTest, HexDigitsOfEitherCaseBetweenBlanksAndLineEnds)
{
    Reading in("<Doc><bin name=\"b\">\n\t0a 1B\n2c 3</bin></Doc>");
    ASSERT_TRUE(in.parse());
    uint8_t bytes[3] = {};
    ASSERT_EQ(in.tree->getBinarySize("b"), 3); // the lone last digit is dropped
    ASSERT_TRUE(in.tree->getBinary("b", bytes, 3));
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x1B);
    EXPECT_EQ(bytes[2], 0x2C);

}

TEST_F(XmlArchiveTest, RandomDoublesRoundTripBitExactUnderACommaLocale)
{
    // Passing null asks for the current locale without changing it. The result is copied because
    // later setlocale calls may overwrite the text it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        // Build the locale privately when the system lacks it.
        const std::string folder = "/tmp/lumetra-locale-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            // The C library searches this folder for locales, so it has to be set before the
            // second attempt.
            setenv("LOCPATH", folder.c_str(), 1);
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
        std::filesystem::remove_all(folder); // the loaded locale stays mapped
    }
    // Checks the effect instead of the return values above: whichever way the locale was obtained,
    // the test has no meaning without a decimal comma. The old locale is put back first, because
    // skipping leaves the function.
    if (std::string(std::localeconv()->decimal_point) != ",") {
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma";
    }
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20261217);
    // The values where formatting is most likely to lose something: both zeros, two subnormals
    // with the smallest one among them, and the largest finite double.
    std::vector<double> values = {0.0, -0.0, 1e-320, 5e-324, 1.7976931348623157e308, -2.5, 1.0 / 3.0};
    for (int i = 0; i < 2000; ++i) {
        double value;
        // Random bit patterns spread over all exponents, where a uniform distribution would stay
        // near one magnitude. NaN and the infinities are drawn again.
        do
            value = std::bit_cast<double>(random());
        while (std::isnan(value) || std::isinf(value));
        values.push_back(value);
    }
    auto* tree = new FAttributes();
    for (size_t i = 0; i < values.size(); ++i)
        tree->appendFloat("values", values[i]);
    // A single member in addition to the list, so that both ways of writing a float are covered.
    tree->setFloat("single", values.back());
    const std::string text = write(*tree);
    tree->release();
    // No name or tag in this document contains a comma, so finding one would mean that the locale
    // got into a number.
    EXPECT_EQ(text.find(','), std::string::npos);

    Reading in(text);
    ASSERT_TRUE(in.parse());
    // Writing and parsing are done under the comma locale. It is put back before the loop, whose
    // ASSERTs can end the test.
    std::setlocale(LC_ALL, saved.c_str());
    for (double expected : values) {
        double got = 0;
        ASSERT_TRUE(in.tree->getNextFloat("values", got));
        // Compares bits because 0.0 == -0.0 holds, and a plain comparison would miss a lost sign.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << expected;
    }
    double single = 0;
    ASSERT_TRUE(in.tree->getDouble("single", single));
    EXPECT_EQ(std::bit_cast<uint64_t>(single), std::bit_cast<uint64_t>(values.back()));
}

// The elements are never closed, so a reader that went through all of them would report an
// unexpected end. Malformed shows that it gave up on the depth before reaching the end of the
// text.
TEST_F(XmlArchiveTest, NestingOfAHundredThousandFailsCleanly)
{
    std::string deep = "<Doc>";
    for (int i = 0; i < 100000; ++i)
        deep += "<member name=\"m\">";
    Reading in(deep);
    EXPECT_FALSE(in.parse());
    EXPECT_EQ(in.archive.getReadStatus(), FXmlReader::kMalformed);

    // A tree that holds itself is refused by the writer instead of recursing forever.
    auto* loop = new FAttributes();
    loop->setAttributes("self", loop, false);
    FMemoryStream stream;
    FXmlArchive archive(&stream, true);
    EXPECT_FALSE(archive.writeElement("Doc", *loop));
    loop->release();
}

TEST_F(XmlArchiveTest, EveryTruncationFailsAndNothingCrashes)
{
    auto* widget = new Widget(3);
    // Assigned directly, so the child's creation reference passes to the widget, whose destructor
    // releases it.
    widget->child = new Widget(4);
    auto* tree = new FAttributes();
    tree->setInt("n", 1);
    // The ampersand is there so that some of the cuts fall in the middle of an escape.
    tree->setString("s", "text & more", true);
    tree->setBinary("b", "0123456789abcdefghijklmnopqrstuvwxyz", 36, true);
    tree->appendInt("ints", 5);
    tree->appendAttributes("rows", new FAttributes());
    tree->setObject("w", widget);
    tree->setObject("again", widget);
    const std::string text = write(*tree);
    tree->release();
    widget->release();

    // Position just behind the closing tag, which is 6 characters long. A line end follows it, so
    // the last length tried in the loop is exactly this one, and it alone may parse.
    const size_t complete = text.rfind("</Doc>") + 6;
    for (size_t length = 0; length < text.size(); ++length) {
        Reading in(text.substr(0, length));
        const bool ok = in.parse();
        EXPECT_EQ(ok, length >= complete) << length;
        // Whatever was read resolves without harm; a cut child keeps what it got.
        if (auto* back = static_cast<Widget*>(in.tree->getObject("w", "Widget"))) {
            // The child reads 0 when the text was cut before its value and 4 when the value was
            // complete. Anything else would be a value made from a partial number.
            if (back->child) {
                EXPECT_TRUE(back->child->value == 0 || back->child->value == 4) << length;
            }
        }
        in.tree->getObject("again");
        in.tree->rewindAll();
    }
}

TEST_F(XmlArchiveTest, ReadingArchivesNestAndHeldObjectsGoWithAnArchive)
{
    FMemoryStream first;
    FMemoryStream second;
    auto* outer = new FXmlArchive(&first, false);
    // Creating a reading archive makes it the current one. The archives form a stack: destroying
    // the inner one brings back the outer one, and destroying the last leaves none.
    EXPECT_EQ(FXmlArchive::getCurrentReadingArchive(), outer);
    {
        FXmlArchive inner(&second, false);
        EXPECT_EQ(FXmlArchive::getCurrentReadingArchive(), &inner);
        // holdObject is static and goes to the current archive, here the inner one. That archive
        // takes over the creation reference, so the widget dies with it while the outer archive
        // lives on.
        FXmlArchive::holdObject(new Widget(1));
        EXPECT_EQ(Widget::alive, 1);
    }
    EXPECT_EQ(Widget::alive, 0);
    EXPECT_EQ(FXmlArchive::getCurrentReadingArchive(), outer);
    delete outer;
    EXPECT_EQ(FXmlArchive::getCurrentReadingArchive(), nullptr);

    // A tree that outlives its archive keeps what was made and makes nothing more.
    auto* tree = new FAttributes();
    {
        Reading in("<Doc><obj class=\"Widget\" ID=\"1\" name=\"made\"/>"
                   "<obj class=\"Widget\" ID=\"2\" name=\"later\"/></Doc>");
        ASSERT_TRUE(in.parse());
        // This lookup is what makes the object. The other name is deliberately left alone, so it
        // is still an unresolved reference when the tree is copied.
        ASSERT_NE(in.tree->getObject("made"), nullptr);
        // The copy takes its own reference to the made object and carries the other name over
        // unresolved. Once the reading is gone, the first can still be found and the second has no
        // archive left to make it.
        tree->loadAttributes(*in.tree);
    }
    EXPECT_NE(tree->getObject("made", "Widget"), nullptr);
    EXPECT_EQ(tree->getObject("later"), nullptr);
    tree->release();
}

TEST_F(XmlArchiveTest, SaveAndLoadFilesInTheSettingsFolder)
{
    const std::string folder = "/tmp/lumetra-xml-settings-" + std::to_string(::getpid());
    // Points the settings folder to a private place, so the user's own files stay untouched. The
    // folder does not exist yet, so saving has to create it.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    Widget saved(12);
    ASSERT_TRUE(FXmlArchive::saveFile("Layouts", "Layouts", &saved));
    Widget loaded;
    ASSERT_TRUE(FXmlArchive::loadFile("Layouts", "Layouts", &loaded));
    EXPECT_EQ(loaded.value, 12);
    // The names given must both match what was saved: changing either one makes the load fail.
    EXPECT_FALSE(FXmlArchive::loadFile("Layouts", "Other", &loaded));
    EXPECT_FALSE(FXmlArchive::loadFile("Missing", "Layouts", &loaded));
    // A refused save keeps the old file.
    Widget refusing(1);
    refusing.refuseSave = true;
    EXPECT_FALSE(FXmlArchive::saveFile("Layouts", "Layouts", &refusing));
    // Had the refused save replaced the file, this load would fail or bring back something other
    // than 12.
    ASSERT_TRUE(FXmlArchive::loadFile("Layouts", "Layouts", &loaded));
    EXPECT_EQ(loaded.value, 12);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "Lumetra" / "Layouts.xml"));
    std::filesystem::remove_all(folder);
    // The environment belongs to the whole process, so the setting must not stay behind for tests
    // that run later.
    unsetenv("XDG_CONFIG_HOME");
}

}} // namespace
} // namespace lumetra
