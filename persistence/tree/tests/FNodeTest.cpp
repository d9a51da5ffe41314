#include <gtest/gtest.h>

#include <vector>

#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/tree/FNode.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Bytes of a stream from its start.
std::vector<uint8_t> bytesOf(FMemoryStream& s)
{
    return std::vector<uint8_t>(s.getBuffer(), s.getBuffer() + s.getSize());
}

FNode* child(FNode& parent, const char* name)
{
    auto* node = new FNode(name);
    parent.addChild(node);
    return node;
}

TEST(FNode, SiblingNamesAreUnique)
{
    FNode root("Root");
    struct Case {
        const char* asked;
        const char* given;
    };
    const Case cases[] = {{"Bass", "Bass"}, {"Bass", "Bass 2"}, {"Bass", "Bass 3"}, {"bass", "bass 4"},
                          {"Drums", "Drums"}, {"drums 2", "drums 2"}, {"Drums", "Drums 3"}};
    for (const Case& c : cases)
        EXPECT_STREQ(child(root, c.asked)->getName().text(), c.given) << c.asked;

    // Renaming to its own name, or to a name that differs only in case from its own,
    // leaves the node alone.
    FNode* bass2 = root.getChild(1);
    bass2->setName("Bass 2");
    EXPECT_STREQ(bass2->getName().text(), "Bass 2");
    bass2->setName("Keys");
    EXPECT_STREQ(bass2->getName().text(), "Keys");
    bass2->setName("Bass");
    EXPECT_STREQ(bass2->getName().text(), "Bass 2"); // Bass taken, Bass 2 is itself

    // Without a parent an empty text keeps the old name; null empties it.
    FNode free("Lead");
    free.setName("");
    EXPECT_STREQ(free.getName().text(), "Lead");
    free.setName(nullptr);
    EXPECT_STREQ(free.getName().text(), "Lead");

    EXPECT_EQ(root.findChild("BASS 3"), root.getChild(2));
    EXPECT_EQ(root.findChild("Nothing"), nullptr);
}

TEST(FNode, ChildrenAreOwnedAndHandedBack)
{
    FNode root("Root");
    EXPECT_EQ(root.getChildCount(), 0);
    EXPECT_EQ(root.getChild(0), nullptr);
    EXPECT_EQ(root.indexOfChild(&root), -1);
    EXPECT_FALSE(root.removeChild(&root));

    FNode* a = child(root, "A");
    auto* b = new FNode("B");
    EXPECT_TRUE(root.insertChild(b, 0));
    auto* c = new FNode("C");
    EXPECT_TRUE(root.insertChild(c, 99)); // past the end appends
    EXPECT_EQ(root.getChild(0), b);
    EXPECT_EQ(root.getChild(1), a);
    EXPECT_EQ(root.getChild(2), c);
    EXPECT_EQ(a->getParent(), &root);

    // Another node's child stays where it is.
    FNode other("Other");
    EXPECT_FALSE(other.removeChild(b));
    EXPECT_EQ(b->getParent(), &root);
    EXPECT_EQ(root.getChildCount(), 3);

    EXPECT_TRUE(root.removeChild(a));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getRetainCount(), 1); // handed back, not released
    EXPECT_EQ(root.getChildCount(), 2);
    a->release();

    // A copy takes the name only.
    FNode* copy = static_cast<FNode*>(root.clone());
    EXPECT_STREQ(copy->getName().text(), "Root");
    EXPECT_EQ(copy->getChildCount(), 0);
    copy->release();
}

TEST(FNode, PathsAreWrittenBigEndianAndResolvedInEitherOrder)
{
    FNode root("Studio");
    FNode* bus = child(root, "Bus");
    FNode* out = child(*bus, "Out");

    FMemoryStream stream;
    stream.byteOrder = 0; // written big-endian regardless
    ASSERT_TRUE(out->writePath(stream));
    const std::vector<uint8_t> expected = {
        'C', 'O', 'N', 'T', 0, 0, 0, 7, 'S', 't', 'u', 'd', 'i', 'o', 0,
        'C', 'O', 'N', 'T', 0, 0, 0, 4, 'B', 'u', 's', 0,
        'C', 'O', 'N', 'T', 0, 0, 0, 4, 'O', 'u', 't', 0,
        'E', 'N', 'D', ' ',
    };
    EXPECT_EQ(bytesOf(stream), expected);
    EXPECT_EQ(root.resolvePath(stream), out);

    // An FNodeID holds the same bytes and resolves on the root after a copy.
    FNodeID id;
    ASSERT_TRUE(bus->writePath(id));
    FNodeID copy(id);
    EXPECT_EQ(root.resolvePath(copy), bus);

    // The same path byte-swapped (each 32-bit field little-endian).
    std::vector<uint8_t> swapped = expected;
    for (size_t at : {size_t(0), size_t(4), size_t(15), size_t(19), size_t(27), size_t(31), size_t(39)})
        std::reverse(swapped.begin() + long(at), swapped.begin() + long(at) + 4);
    FMemoryStream little(swapped.data(), int64_t(swapped.size()));
    EXPECT_EQ(root.resolvePath(little), out);

    // Another root name, a missing level, a bad tag, a short stream: null.
    FNode other("Other");
    EXPECT_EQ(other.resolvePath(stream), nullptr);
    std::vector<uint8_t> broken = expected;
    broken[36] = 'X'; // "OXt"
    FMemoryStream missing(broken.data(), int64_t(broken.size()));
    EXPECT_EQ(root.resolvePath(missing), nullptr);
    broken = expected;
    broken[39] = 'Z';
    FMemoryStream badTag(broken.data(), int64_t(broken.size()));
    EXPECT_EQ(root.resolvePath(badTag), nullptr);
    for (size_t cut = 0; cut < expected.size(); ++cut) {
        std::vector<uint8_t> prefix(expected.begin(), expected.begin() + long(cut));
        FMemoryStream shortStream(prefix.data(), int64_t(cut));
        EXPECT_EQ(root.resolvePath(shortStream), nullptr) << cut;
    }
}

TEST(FNode, NameAndChildrenGoToAndComeFromAnAttributeTree)
{
    FNode root("Mixer");
    FNode* bus = child(root, "Bus");
    FNode* bus2 = child(root, "Bus");

    FAttributes saved;
    ASSERT_TRUE(root.saveAttributes(saved));
    EXPECT_STREQ(saved.getCString("Name"), "Mixer");
    EXPECT_EQ(saved.getNextObject("Children", "FNode"), bus);
    EXPECT_EQ(saved.getNextObject("Children", "FNode"), bus2);
    EXPECT_EQ(saved.getNextObject("Children", "FNode"), nullptr);

    // Loading adds the listed nodes as children (taking over their references) and
    // then takes the name.
    FAttributes stored;
    stored.setCString("Name", "Loaded");
    auto* a = new FNode("Synth");
    auto* b = new FNode("Synth");
    stored.appendObject("Children", a);
    stored.appendObject("Children", b);
    FNode copy;
    ASSERT_TRUE(copy.loadAttributes(stored));
    EXPECT_STREQ(copy.getName().text(), "Loaded");
    ASSERT_EQ(copy.getChildCount(), 2);
    EXPECT_EQ(copy.getChild(0), a);
    EXPECT_STREQ(b->getName().text(), "Synth 2");
    EXPECT_EQ(b->getParent(), &copy);
}

TEST(FNode, AStoredTranslatedNameFindsTheEnglishChild)
{
    UTranslator& translator = UTranslator::instance();
    translator.resetForTesting("de");
    ASSERT_TRUE(translator.addTranslations(
        "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
        "<StringTable><String Key=\"Inputs\"><de>Eingaben</de></String></StringTable>",
        0));
    FNode root("Root");
    FNode* inputs = child(root, "Inputs");
    FMemoryStream stream;
    stream.writeCString("Eingaben");
    stream.writeCString("Ausgaben");
    stream.rewind();
    EXPECT_EQ(root.readChildRef(stream), inputs);
    EXPECT_EQ(root.readChildRef(stream), nullptr);
    translator.resetForTesting();
}

}} // namespace
} // namespace lumetra
