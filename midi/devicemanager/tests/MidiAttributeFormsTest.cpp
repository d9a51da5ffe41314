// Filters, value slots and known messages in attribute trees, written as XML and read back
// as a device setup file holds them, and the trees they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

using namespace lumetra;

namespace {

using Bytes = std::vector<uint8_t>;

// Linear search of the catalogue by name; the first match wins and an unknown name gives null. The
// pointer is borrowed, so the tests do not release it.
MidiStandardMessageFilter* byName(const char* name)
{
    for (int32_t i = 0; i < midi_catalogue::getCount(); ++i)
        if (midi_catalogue::getEntry(i)->getName().compare(name) == 0)
            return midi_catalogue::getEntry(i);
    return nullptr;
}

Bytes bytesOf(const MidiMessage& message)
{
    Bytes out;
    for (uint32_t i = 0; i < message.getLength(); ++i)
        out.push_back(message.getByte(i));
    return out;
}

// The object's tree as an XML document, and that document read back into a tree whose
// objects live as long as it.
class Stored {
public:
    // Runs the whole round trip at once: the object into a temporary tree, that tree into XML
    // text, the text into the member stream, and from there into the member tree. The three flags
    // tell a test which step failed; nothing is asserted here.
    explicit Stored(CmObject& object)
    {
        auto* tree = new FAttributes;
        saved = object.saveAttributes(*tree);
        {
            FMemoryStream out;
            {
                // The archive's block ends before the buffer is copied, so the text is taken only
                // when the writer has finished with the stream.
                FXmlArchive archive(&out, true);
                written = archive.writeElement("Doc", *tree);
            }
            text.assign(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getSize()));
        }
        // The local tree shadows the member of the same name, which is why the parse below has to
        // say this->tree.
        tree->release();
        stream->write(text.data(), int64_t(text.size()));
        // Writing leaves the position at the end; parsing has to start at byte 0.
        stream->rewind();
        parsed = archive.parseElement("Doc", *this->tree);
    }
    ~Stored()
    {
        tree->release();
        stream->release();
    }
    // The destructor releases tree and stream through raw pointers, so a copy would release both
    // twice.
    Stored(const Stored&) = delete;
    Stored& operator=(const Stored&) = delete;

    bool saved = false, written = false, parsed = false;
    std::string text;
    // Members are initialised in the order they are declared: stream has to stand before archive,
    // whose initialiser uses it.
    FMemoryStream* stream = new FMemoryStream();
    FXmlArchive archive{stream, false};
    FAttributes* tree = new FAttributes();
};

class MidiAttributeFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        // Restarting drops filters an earlier test registered, and brings the registry back after
        // a test that ended with it shut down, as the known-message test does.
        MidiFilterRegistry::shutDown();
        MidiFilterRegistry::startUp();
    }
};

} // namespace

TEST_F(MidiAttributeFormsTest, StandardFiltersComeBackEqualAndMakeTheSameMessages)
{
    for (const char* name : {"CC: Main Volume", "Program Change", "Bank Select 14 Bit"}) {
        MidiStandardMessageFilter* original = byName(name);
        ASSERT_NE(original, nullptr) << name;
        Stored stored(*original);
        ASSERT_TRUE(stored.saved && stored.written && stored.parsed) << name;
        auto* read = new MidiStandardMessageFilter();
        ASSERT_TRUE(read->loadAttributes(*stored.tree)) << name;
        EXPECT_STREQ(read->getName().text(), name);
        EXPECT_EQ(read->getTag(), original->getTag()) << name;
        // Compared by structure, as the wrapped filter read back is another object than the
        // original's.
        EXPECT_TRUE(MidiFilterRegistry::filtersEqual(read->getFilter(), original->getFilter())) << name;
        EXPECT_EQ(read->getValueCount(), original->getValueCount()) << name;
        EXPECT_EQ(read->isChannelMessage(), original->isChannelMessage()) << name;
        read->release();
    }

    // The 14-bit pair read back writes 300 as the original does.
    Stored stored(*byName("Bank Select 14 Bit"));
    auto* bank = new MidiStandardMessageFilter();
    ASSERT_TRUE(bank->loadAttributes(*stored.tree));
    MidiKnownMessage* made = bank->createMessage();
    ASSERT_NE(made, nullptr);
    // 300 is 2 * 128 + 44, so the slot with tag 10 puts 0x02 in the first message and 0x2C in the
    // second; tag 0 is the channel, and writing 3 turns both status bytes into B3.
    ASSERT_TRUE(made->findValue(10)->writeTo(*made, 300));
    ASSERT_TRUE(made->findValue(0)->writeTo(*made, 3));
    EXPECT_EQ(bytesOf(*made), (Bytes{0xB3, 0x00, 0x02, 0xB3, 0x20, 0x2C}));
    made->release();
    bank->release();
}

TEST_F(MidiAttributeFormsTest, KnownMessagesComeBackWithTheRegisteredCreator)
{
    MidiStandardMessageFilter* volume = byName("CC: Main Volume");
    MidiStandardMessageFilter* bank = byName("Bank Select 14 Bit");
    struct Case {
        MidiStandardMessageFilter* creator;
        const char* className;
        // Makes an empty message of the concrete class for loadAttributes to fill; a lambda
        // without captures converts to this plain function pointer.
        MidiKnownMessage* (*make)();
    } cases[] = {
        {volume, "MidiSimpleKnownMessage", []() -> MidiKnownMessage* { return new MidiSimpleKnownMessage(); }},
        {bank, "MidiCombinedKnownMessage", []() -> MidiKnownMessage* { return new MidiCombinedKnownMessage(); }},
    };
    for (const Case& c : cases) {
        MidiKnownMessage* message = c.creator->createMessage();
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(message->getMainValue(0)->writeTo(*message, 100));
        Stored stored(*message);
        ASSERT_TRUE(stored.saved && stored.parsed) << c.className;
        MidiKnownMessage* read = c.make();
        ASSERT_TRUE(read->loadAttributes(*stored.tree)) << c.className;
        EXPECT_EQ(bytesOf(*read), bytesOf(*message)) << c.className;
        // Pointers are compared: an equal filter built from the tree would match by structure but
        // not be the one in the registry.
        EXPECT_EQ(read->getCreator(), c.creator) << "the registered filter, not the stored copy";
        read->release();
        message->release();
    }

    // A view from an offset keeps its offset and message.
    MidiKnownMessage* inner = volume->createMessage();
    auto* offset = new MidiOffsetKnownMessage(inner, 1);
    offset->setCreator(volume);
    // The view goes on being used after this, so it has to hold its own reference to the inner
    // message.
    inner->release();
    Stored stored(*offset);
    auto* read = new MidiOffsetKnownMessage();
    ASSERT_TRUE(read->loadAttributes(*stored.tree));
    EXPECT_EQ(bytesOf(*read), bytesOf(*offset));
    read->release();
    offset->release();

    // A specific filter's message is not stored; without a registry none is read.
    auto* specific = new MidiSpecificMessageFilter(volume, "Volume", 1025, 127);
    MidiKnownMessage* narrowed = specific->createMessage();
    auto* tree = new FAttributes;
    EXPECT_FALSE(narrowed->saveAttributes(*tree));
    EXPECT_FALSE(specific->saveAttributes(*tree));
    tree->release();
    narrowed->release();
    specific->release();
    MidiKnownMessage* plain = volume->createMessage();
    // The tree has to be made while the registry is up; the shutdown then leaves the load without
    // a place to look up the creator.
    Stored kept(*plain);
    MidiFilterRegistry::shutDown();
    auto* orphan = new MidiSimpleKnownMessage();
    EXPECT_FALSE(orphan->loadAttributes(*kept.tree));
    orphan->release();
    plain->release();
}

TEST_F(MidiAttributeFormsTest, TreesOfImpossibleSlotsAndFiltersAreRefused)
{
    // Bits per byte from 1 to 8 only.
    struct Width {
        int64_t bitsPerByte;
        bool read;
    } widths[] = {{0, false}, {1, true}, {7, true}, {8, true}, {9, false}, {-1, false}};
    for (const Width& w : widths) {
        auto* tree = new FAttributes;
        tree->setInt("Type", 0x100);
        tree->setInt("Tag", 5);
        tree->setInt("Bits", 7);
        tree->setInt("BitsPerByte", w.bitsPerByte);
        tree->appendInt("Pos", 2);
        auto* slot = new MidiSimpleValue();
        EXPECT_EQ(slot->loadAttributes(*tree), w.read) << w.bitsPerByte;
        if (w.read) {
            EXPECT_EQ(slot->getBytePosition(0), 2);
            EXPECT_EQ(slot->getBytePosition(1), -1); // missing positions are none
            EXPECT_EQ(slot->getTag(), 5);
        }
        slot->release();
        tree->release();
    }

    // A mask of n bytes holds n / 2 entries; none at all is refused.
    struct Mask {
        Bytes bytes;
        uint32_t entries;
    } masks[] = {{{}, 0}, {{0xB0}, 0}, {{0xB0, 0xF0}, 1}, {{0xB0, 0xF0, 0x07, 0xFF, 0x40}, 2}};
    // Five bytes make 5 / 2 = 2 entries and the last byte is dropped; one byte makes none and is
    // refused. In the empty case the attribute itself is left out. After a refusal the filter has
    // 0 entries.
    for (const Mask& m : masks) {
        auto* tree = new FAttributes;
        if (!m.bytes.empty())
            tree->setBinary("Mask", m.bytes.data(), int32_t(m.bytes.size()), true);
        auto* filter = new MidiSimpleMessageFilter();
        EXPECT_EQ(filter->loadAttributes(*tree), m.entries > 0) << m.bytes.size();
        EXPECT_EQ(filter->getCount(), m.entries);
        filter->release();
        tree->release();
    }

    // Only checksum 0 exists; a pair needs both filters; a standard filter its filter.
    auto* tree = new FAttributes;
    const Bytes mask = {0xB0, 0xF0};
    tree->setBinary("Mask", mask.data(), 2, true);
    // The same tree and filter are used twice: index 1 is refused, and the refusal does not stop
    // the filter from loading once the index is 0, which stands for the registry's checksum.
    tree->setInt("ChecksumIdx", 1);
    auto* simple = new MidiSimpleMessageFilter();
    EXPECT_FALSE(simple->loadAttributes(*tree));
    tree->setInt("ChecksumIdx", 0);
    EXPECT_TRUE(simple->loadAttributes(*tree));
    EXPECT_EQ(simple->getChecksum(), MidiFilterRegistry::get()->getChecksum());
    tree->release();

    auto* pair = new FAttributes;
    pair->setObject("Filter1", simple);
    auto* combined = new MidiCombinedMessageFilter();
    EXPECT_FALSE(combined->loadAttributes(*pair));
    // A filter holding itself would make a walk through its halves endless, so this is refused,
    // while one simple filter in both places, as set next, is accepted.
    pair->setObject("Filter2", combined);
    EXPECT_FALSE(combined->loadAttributes(*pair)) << "a pair of itself";
    pair->setObject("Filter2", simple);
    pair->setInt("Type", 2);
    EXPECT_TRUE(combined->loadAttributes(*pair));
    EXPECT_EQ(combined->getType(), 2);
    pair->release();
    auto* standard = new MidiStandardMessageFilter();
    auto* empty = new FAttributes;
    EXPECT_FALSE(standard->loadAttributes(*empty));
    empty->release();
    standard->release();
    combined->release();
    simple->release();
}
