/*
 * Tests how filters find, make and store MIDI messages. A filter searches a buffer for a numbered
 * match and answers a known message, whose slots then read or write numbers in its bytes; a simple
 * filter matches one byte pattern, a combined one pairs the matches of two others. The later tests
 * compare archive records with bytes laid out by hand in Fixture, and read back records that must
 * not load. Many expectations lean on catalogue entries, so the registry is restarted before each
 * test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"

using namespace lumetra;
using lumetra::stored::Fixture;
using lumetra::stored::Ref;
using lumetra::stored::bytesOf;

namespace {

using Bytes = std::vector<uint8_t>;

MidiBuffer buffer(Bytes bytes) { return MidiBuffer(bytes.data(), uint32_t(bytes.size())); }

MidiStandardMessageFilter* byName(const char* name)
{
    for (int32_t i = 0; i < midi_catalogue::getCount(); ++i)
        if (midi_catalogue::getEntry(i)->getName().compare(name) == 0)
            return midi_catalogue::getEntry(i);
    return nullptr;
}

class MidiMessageFilterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    // Each test starts with a registry of the catalogue alone.
    void SetUp() override
    {
        MidiFilterRegistry::shutDown();
        MidiFilterRegistry::startUp();
    }
};

} // namespace

TEST_F(MidiMessageFilterTest, APartialMatchBrokenByAStatusByteRestartsThere)
{
    MidiSimpleMessageFilter* control = midi_catalogue::getControlChangeFilter();
    // B0 05 starts a match, but the next byte has its top bit set and cannot be the value. If the
    // search dropped that byte instead of trying it as a new start, the message at index 2 would
    // be missed.
    MidiBuffer bytes = buffer({0xB0, 0x05, 0xB0, 0x07, 0x40});
    Ref found(control->findMessage(bytes, 0));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getPosition(), 2u);
    EXPECT_EQ(bytesOf(*found.p), (Bytes{0xB0, 0x07, 0x40}));
    EXPECT_EQ(Ref(control->findMessage(bytes, 1)).p, nullptr);
}

TEST_F(MidiMessageFilterTest, AControllerFilterFindsItsControllerOnEveryChannelInOrder)
{
    MidiStandardMessageFilter* volume = byName("CC: Main Volume");
    ASSERT_NE(volume, nullptr);
    struct Case {
        Bytes bytes;
        int32_t occurrence;
        int32_t position; // -1: none
    } cases[] = {
        {{0xB0, 0x07, 0x64}, 0, 0},
        {{0xB3, 0x07, 0x01}, 0, 0},
        {{0xB0, 0x0A, 0x40}, 0, -1},
        {{0xB0, 0x07, 0x64, 0xB3, 0x07, 0x01}, 1, 3},
        {{0xB0, 0x07, 0x64, 0xB3, 0x07, 0x01}, 2, -1},
        {{0x90, 0x07, 0x64}, 0, -1},
        {{0xB0, 0x07}, 0, -1},
    };
    // Occurrences count from 0. In the fourth case occurrence 1 starts at byte 3, after the whole
    // first message, and its value is byte 3 + 2 = 5, which is 0x01. A message cut short, B0 07,
    // is no match.
    for (const Case& c : cases) {
        MidiBuffer bytes = buffer(c.bytes);
        Ref found(volume->findMessage(bytes, c.occurrence));
        ASSERT_EQ(found.p != nullptr, c.position >= 0) << stored::hex(c.bytes);
        if (!found)
            continue;
        EXPECT_EQ(int32_t(found->getPosition()), c.position);
        EXPECT_EQ(found->getCreator(), volume);
        EXPECT_STREQ(found->getCreatorName(), "CC: Main Volume");
        int32_t value = 0;
        ASSERT_TRUE(found->getMainValue(0)->readFrom(*found.p, value));
        EXPECT_EQ(value, c.bytes[size_t(c.position) + 2]);
    }
}

TEST_F(MidiMessageFilterTest, FixingASlotRefusesNumbersOutsideItsRange)
{
    // fixValue changes the pattern and the slot list in place, so it works on a clone and leaves
    // the catalogue's filter as it is.
    Ref filter(static_cast<MidiSimpleMessageFilter*>(midi_catalogue::getControlChangeFilter()->clone()));
    MidiSimpleValue* number = midi_catalogue::controllerNumberSlot();
    EXPECT_EQ(filter->getPattern()[1].mask, 0x80);
    EXPECT_FALSE(filter->fixValue(number, 128));
    EXPECT_FALSE(filter->fixValue(number, -1));
    EXPECT_EQ(filter->getPattern()[1].mask, 0x80);
    EXPECT_EQ(filter->getValueCount(), 3);
    // 127 is the highest number in 7 bits. Fixing it turns the entry from mask 0x80, any data
    // byte, into mask 0xFF with value 0x7F, and takes the slot off the list, 3 to 2; the two
    // refusals above left both as they were.
    EXPECT_TRUE(filter->fixValue(number, 127));
    EXPECT_EQ(filter->getPattern()[1].mask, 0xFF);
    EXPECT_EQ(filter->getPattern()[1].value, 0x7F);
    EXPECT_EQ(filter->getValueCount(), 2);
    // Only slots in one message's bits enter a simple filter.
    EXPECT_FALSE(filter->addValue(midi_catalogue::fourteenBitSlot()));
}

TEST_F(MidiMessageFilterTest, BankSelectFourteenBitReadsBothHalvesOnOneChannel)
{
    MidiStandardMessageFilter* bank = midi_catalogue::getBankSelect14();
    ASSERT_NE(bank, nullptr);
    MidiBuffer same = buffer({0xB0, 0x00, 0x01, 0xB0, 0x20, 0x02});
    Ref found(bank->findMessage(same, 0));
    ASSERT_TRUE(found);
    int32_t value = 0;
    ASSERT_TRUE(found->findValue(10)->readFrom(*found.p, value));
    // 1 * 128 + 2: the first controller holds the upper seven bits.
    EXPECT_EQ(value, 130);
    // Same controllers, but on channels 0 and 1 (B0 and B1), so the halves do not belong together.
    MidiBuffer apart = buffer({0xB0, 0x00, 0x01, 0xB1, 0x20, 0x02});
    EXPECT_EQ(Ref(bank->findMessage(apart, 0)).p, nullptr);

    // Created: both controllers, the value written through the one slot.
    Ref made(bank->createMessage());
    ASSERT_TRUE(made);
    // 300 is 2 * 128 + 44, so the halves get 0x02 and 0x2C. Writing the channel has to change both
    // status bytes, or the result would no longer be a pair on one channel.
    ASSERT_TRUE(made->findValue(10)->writeTo(*made.p, 300));
    ASSERT_TRUE(made->findValue(0)->writeTo(*made.p, 3));
    EXPECT_EQ(bytesOf(*made.p), (Bytes{0xB3, 0x00, 0x02, 0xB3, 0x20, 0x2C}));
}

TEST_F(MidiMessageFilterTest, ParameterAndDataEntryPairsKeepTheirOrder)
{
    MidiStandardMessageFilter* nrpn = byName("NRPN + Data Entry 14 Bit");
    ASSERT_NE(nrpn, nullptr);
    // The parameter number is 1 * 128 + 2 = 130 and the data 3 * 128 + 4 = 388, each spread over
    // two controllers. Both slots read from the one message found over all twelve bytes.
    const Bytes number = {0xB0, 99, 0x01, 0xB0, 98, 0x02};
    const Bytes data = {0xB0, 6, 0x03, 0xB0, 38, 0x04};
    Bytes inOrder = number;
    inOrder.insert(inOrder.end(), data.begin(), data.end());
    Bytes reversed = data;
    reversed.insert(reversed.end(), number.begin(), number.end());

    MidiBuffer ordered = buffer(inOrder);
    Ref found(nrpn->findMessage(ordered, 0));
    ASSERT_TRUE(found);
    int32_t parameter = 0, value = 0;
    ASSERT_TRUE(midi_catalogue::parameterNumberSlot()->readFrom(*found.p, parameter));
    ASSERT_TRUE(midi_catalogue::dataValueSlot()->readFrom(*found.p, value));
    EXPECT_EQ(parameter, 130);
    EXPECT_EQ(value, 3 * 128 + 4);
    MidiBuffer backwards = buffer(reversed);
    EXPECT_EQ(Ref(nrpn->findMessage(backwards, 0)).p, nullptr);
}

TEST_F(MidiMessageFilterTest, ACombinedSearchAnswersAcceptedPairsInNestedOrder)
{
    MidiStandardMessageFilter* lsb = byName("CC: BankSelect LSB");
    MidiStandardMessageFilter* msb = byName("CC: BankSelect MSB");
    Ref pair(new MidiCombinedMessageFilter(MidiCombinedMessageFilter::kSecondAfterFirst, msb, lsb));
    pair->addValue(midi_catalogue::fourteenBitSlot());
    // A first half is tried with the second halves before the next first half has its turn: MSB 1
    // goes with LSB 2 (130) and LSB 4 (132), then MSB 3 only with LSB 4 (3 * 128 + 4 = 388),
    // because LSB 2 lies before it. That makes three pairs, so occurrence 3 is none.
    MidiBuffer bytes = buffer({0xB0, 0, 1, 0xB0, 32, 2, 0xB0, 0, 3, 0xB0, 32, 4});
    struct Case {
        int32_t occurrence;
        int32_t value; // -1: none
    } cases[] = {{0, 130}, {1, 132}, {2, 388}, {3, -1}};
    for (const Case& c : cases) {
        Ref found(pair->findMessage(bytes, c.occurrence));
        ASSERT_EQ(found.p != nullptr, c.value >= 0) << c.occurrence;
        if (!found)
            continue;
        int32_t value = 0;
        ASSERT_TRUE(midi_catalogue::fourteenBitSlot()->readFrom(*found.p, value));
        EXPECT_EQ(value, c.value) << c.occurrence;
    }
    // Without slots of its own a combined filter accepts no pair.
    Ref bare(new MidiCombinedMessageFilter(0, midi_catalogue::getProgramChangeFilter(),
                                           midi_catalogue::getProgramChangeFilter()));
    ASSERT_EQ(bare->getValueCount(), 1); // the channel both carry
    // With the channel slot gone the list is empty. The bytes still hold two program changes, so
    // it is the empty list that rejects them.
    bare->removeValue(0);
    MidiBuffer programs = buffer({0xC0, 1, 0xC0, 2});
    EXPECT_EQ(Ref(bare->findMessage(programs, 0)).p, nullptr);
}

TEST_F(MidiMessageFilterTest, AdjacencyAndStatusBytesBetweenDecideAPair)
{
    MidiSimpleMessageFilter* program = midi_catalogue::getProgramChangeFilter();
    // The stray 05 breaks adjacency but is no status byte, so the second type accepts it; F8 has
    // its top bit set and is refused.
    struct Case {
        int32_t type;
        Bytes bytes;
        bool found;
    } cases[] = {
        {MidiCombinedMessageFilter::kAdjacent, {0xC0, 1, 0xC0, 2}, true},
        {MidiCombinedMessageFilter::kAdjacent, {0xC0, 1, 0x05, 0xC0, 2}, false},
        {MidiCombinedMessageFilter::kNoStatusBetween, {0xC0, 1, 0x05, 0xC0, 2}, true},
        {MidiCombinedMessageFilter::kNoStatusBetween, {0xC0, 1, 0xF8, 0xC0, 2}, false},
    };
    Ref programs(new MidiCombinedValue(kMidiMainValue, 11, midi_catalogue::programSlot(), midi_catalogue::programSlot()));
    for (const Case& c : cases) {
        Ref pair(new MidiCombinedMessageFilter(c.type, program, program));
        pair->addValue(programs.p);
        MidiBuffer bytes = buffer(c.bytes);
        Ref found(pair->findMessage(bytes, 0));
        EXPECT_EQ(found.p != nullptr, c.found) << stored::hex(c.bytes);
    }
    // A spanning pair is found as one message from the first byte to the last.
    // (Of filters without a channel slot: one that spans is a single message, not a pair.)
    const MidiPatternEntry entries[] = {{0xC0, 0xFF}, {0x00, 0x80}};
    Ref onChannelOne(new MidiSimpleMessageFilter(entries, 2));
    onChannelOne->addValue(midi_catalogue::programSlot());
    Ref span(new MidiCombinedMessageFilter(MidiCombinedMessageFilter::kSpanning | 1, onChannelOne.p, onChannelOne.p));
    // Byte 4 counts from the start of the spanned message C0 01 05 C0 02, stray byte included, so
    // this slot is the second program number.
    Ref last(new MidiSimpleValue(7, 7, 0, 1, 4));
    span->addValue(last.p);
    MidiBuffer bytes = buffer({0x00, 0xC0, 1, 0x05, 0xC0, 2});
    Ref found(span->findMessage(bytes, 0));
    ASSERT_TRUE(found);
    EXPECT_EQ(bytesOf(*found.p), (Bytes{0xC0, 1, 0x05, 0xC0, 2}));
    EXPECT_EQ(found->getPosition(), 1u);
    // The bytes between the halves come from the buffer and are not laid down by the filter, so it
    // has no message to make.
    EXPECT_EQ(Ref(span->createMessage()).p, nullptr);
}

TEST_F(MidiMessageFilterTest, TheCatalogueHoldsItsEntriesInOrder)
{
    ASSERT_EQ(midi_catalogue::getCount(), 112);
    std::ostringstream listing;
    for (int32_t i = 0; i < midi_catalogue::getCount(); ++i) {
        MidiStandardMessageFilter* entry = midi_catalogue::getEntry(i);
        Ref sample(entry->createMessage());
        listing << entry->getName().text() << " | " << entry->getTag() << " | "
                << MidiFilterRegistry::sampleBytesName(*entry).text() << "| "
                << (entry->isChannelMessage() ? "channel" : "-") << "\n";
    }
    std::ifstream file(std::string(LUMETRA_DEVICEMANAGER_TEST_DATA) + "/catalogue.txt");
    std::stringstream expected;
    expected << file.rdbuf();
    // With this variable set the run writes the listing as the new expected file and returns, so
    // nothing below is checked. Without it a missing file reads as empty text and the comparison
    // fails.
    if (std::getenv("LUMETRA_UPDATE_GOLDEN")) {
        std::ofstream(std::string(LUMETRA_DEVICEMANAGER_TEST_DATA) + "/catalogue.txt") << listing.str();
        return;
    }
    EXPECT_EQ(listing.str(), expected.str());

    // Controllers without an entry, around their gaps.
    auto controller = [](int32_t number) {
        // The controller number is the value of the pattern's second entry, not the index in the
        // catalogue. An entry whose filter is not a simple one fails the cast and is passed over.
        for (int32_t i = 1; i <= 107; ++i) {
            MidiMessageFilter* inner = midi_catalogue::getEntry(i)->getFilter();
            auto* simple = dynamic_cast<MidiSimpleMessageFilter*>(inner);
            if (simple && simple->getPattern()[1].value == number)
                return true;
        }
        return false;
    };
    // Gaps are tried from both sides: 9 and 70 are single ones, 102 to 119 is a run, and 122 is
    // missing between 121 and 123.
    for (int32_t number : {8, 9, 10, 69, 70, 71, 101, 102, 119, 120, 121, 122, 123})
        EXPECT_EQ(controller(number), !(number == 9 || number == 70 || (number >= 102 && number <= 119) || number == 122))
            << number;
    EXPECT_EQ(midi_catalogue::getController(7)->getTag(), 1025);
    EXPECT_EQ(midi_catalogue::getController(10)->getTag(), 1026);
    EXPECT_EQ(midi_catalogue::getController(11), nullptr);
}

// ---- stored forms

namespace {

const std::initializer_list<const char*> kSimpleFilterChain = {"MidiSimpleMessageFilter", "MidiMessageFilter",
                                                               "FShared", "CmObject"};

} // namespace

TEST_F(MidiMessageFilterTest, ASimpleFilterIsStoredAsItsTemplateThenItsSlots)
{
    const MidiPatternEntry entries[] = {{0x90, 0xF0}, {0x3C, 0xFF}};
    Ref filter(new MidiSimpleMessageFilter(entries, 2, MidiFilterRegistry::get()->getChecksum()));
    Ref channel(new MidiSimpleValue(4, 4, 0, 0, 0));
    filter->addValue(channel.p);
    Fixture f;
    f.begin(kSimpleFilterChain).i32(0).i32(2).raw({0x90, 0xF0, 0x3C, 0xFF});
    // The second of these is checksum index 0, the registry's checksum (-1 means none); the third
    // is the slot count.
    f.i32(0).i32(0).i32(1);
    // Four bits, four per byte, at byte 0; the other three positions are -1, meaning none.
    f.begin({"MidiSimpleValue", "MidiSimpleMessageValue", "MidiValue"})
        .i32(0).i32(0).i32(0).i8(4).i8(4).i32(0).i32(-1).i32(-1).i32(-1).end();
    f.end();
    EXPECT_EQ(stored::hex(stored::written(filter.p)), stored::hex(f.bytes));

    Ref back(dynamic_cast<MidiSimpleMessageFilter*>(stored::readBack(f.bytes, "MidiMessageFilter")));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqualTo(*filter.p));
    EXPECT_EQ(back->getChecksum(), MidiFilterRegistry::get()->getChecksum());

    // Template lengths and checksum indexes that do not load.
    struct Case {
        const char* what;
        uint32_t count;
        int32_t checksum;
        bool loads;
    } cases[] = {
        {"no entries", 0, -1, false},
        {"one entry", 1, -1, true},
        {"a length beyond the bytes", 0x7FFFFFFF, -1, false},
        {"an unknown checksum", 1, 1, false},
        {"no checksum", 1, -1, true},
    };
    for (const Case& c : cases) {
        Fixture g;
        g.begin(kSimpleFilterChain).i32(0).i32(int32_t(c.count));
        // The huge count is written without its entries, so the record ends long before the count
        // is reached and the reader has to refuse it; the guard also keeps this loop from writing
        // them.
        if (c.count < 4)
            for (uint32_t i = 0; i < c.count; ++i)
                g.raw({0xC0, 0xF0});
        g.i32(0).i32(c.checksum).i32(0).end();
        CmObject* read = stored::readBack(g.bytes, "MidiMessageFilter");
        EXPECT_EQ(read != nullptr, c.loads) << c.what;
        if (read)
            read->release();
    }
}

TEST_F(MidiMessageFilterTest, AStoredMessageNamesItsCreatorsFilterAndReadsBackTheRegisteredOne)
{
    MidiStandardMessageFilter* volume = midi_catalogue::getController(7);
    Ref message(volume->createMessage());
    ASSERT_TRUE(message);
    ASSERT_TRUE(message->getMainValue(0)->writeTo(*message.p, 100));
    // A name before :: is looked up among namespaces and types only, so stored::written still
    // works beside a local variable called stored.
    const std::vector<uint8_t> stored = stored::written(message.p);
    ASSERT_FALSE(stored.empty());

    const int32_t before = MidiFilterRegistry::get()->getFilterCount();
    Ref back(dynamic_cast<MidiSimpleKnownMessage*>(stored::readBack(stored, "MidiKnownMessage")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getCreator(), volume);
    EXPECT_EQ(bytesOf(*back.p), (Bytes{0xB0, 0x07, 100}));
    // An unchanged count shows that the creator in the record was matched to the registered filter
    // and not added as a new one.
    EXPECT_EQ(MidiFilterRegistry::get()->getFilterCount(), before);

    // The record's head, by hand: version, length, bytes, version, then the creator.
    Fixture f;
    f.begin({"MidiSimpleKnownMessage", "MidiKnownMessage", "MidiMessage", "FShared", "CmObject"})
        .i32(0).i32(3).raw({0xB0, 0x07, 100}).i32(0);
    const std::vector<uint8_t> head(stored.begin(), stored.begin() + int64_t(f.bytes.size()));
    // Only the last 15 bytes are compared: 4 for the version, 4 for the length, 3 of message and 4
    // for the second version. The size field before them is still 0 in the fixture, as end() is
    // not called, while the written record has its real size there.
    EXPECT_EQ(stored::hex(std::vector<uint8_t>(head.begin() + int64_t(f.bytes.size()) - 15, head.end())),
              stored::hex(std::vector<uint8_t>(f.bytes.end() - 15, f.bytes.end())));

    // A message of a specific filter cannot be stored.
    Ref specific(new MidiSpecificMessageFilter(volume, "Volume", 1025, 127));
    Ref narrowed(specific->createMessage());
    ASSERT_TRUE(narrowed);
    EXPECT_TRUE(stored::written(narrowed.p).empty());

    // Without a registry, a stored message does not load.
    MidiFilterRegistry::shutDown();
    EXPECT_EQ(stored::readBack(stored, "MidiKnownMessage"), nullptr);
    MidiFilterRegistry::startUp();
}

TEST_F(MidiMessageFilterTest, SpecificFiltersNarrowTheirStandardFiltersSlotsWithConditions)
{
    MidiStandardMessageFilter* volume = midi_catalogue::getController(7);
    Ref specific(new MidiSpecificMessageFilter(volume, "Soft volume", 1025, 63));
    MidiValue* value = volume->getMainValue(0);
    // The condition wraps the filter's own slot, so it can take that slot's place. A condition
    // over a slot the filter does not have, or a bare slot, is refused.
    Ref condition(new MidiValueCondition(0, 63, MidiValueCondition::kInside, value));
    Ref stranger(new MidiValueCondition(0, 63, MidiValueCondition::kInside, midi_catalogue::programSlot()));
    EXPECT_FALSE(specific->addValue(stranger.p));
    EXPECT_FALSE(specific->addValue(value));
    ASSERT_TRUE(specific->addValue(condition.p));
    EXPECT_EQ(specific->getValueCount(), volume->getValueCount());
    EXPECT_EQ(specific->getValue(1), condition.p);
    EXPECT_EQ(specific->findValue(9), condition.p);
    EXPECT_EQ(specific->getValue(0), volume->getValue(0));
    // Slot 0 has no condition, so there is nothing to remove; removing at 1 takes off the
    // condition and uncovers the standard filter's slot.
    EXPECT_FALSE(specific->removeValue(0));
    EXPECT_TRUE(specific->removeValue(1));
    EXPECT_EQ(specific->getValue(1), value);
}

TEST_F(MidiMessageFilterTest, AStoredFilterThatWrapsItselfDoesNotLoad)
{
    // A standard filter whose wrapped filter is a reference to its own record.
    Fixture f;
    f.begin({"MidiStandardMessageFilter", "MidiMessageFilter", "FShared", "CmObject"});
    // begin() ends by writing the 4-byte size field, so that field starts 4 bytes back; a
    // reference stores its position, and here it points at the record still being read.
    const int32_t own = int32_t(f.here()) - 4;
    f.i32(0).text("Loop").i32(-1).i32(own).i32(0).i32(-1).i32(0).end();
    EXPECT_EQ(stored::readBack(f.bytes, "MidiMessageFilter"), nullptr);

    // A combined filter whose second filter is itself.
    Fixture g;
    g.begin({"MidiCombinedMessageFilter", "MidiMessageFilter", "FShared", "CmObject"});
    const int32_t combined = int32_t(g.here()) - 4;
    g.i32(0).i32(0);
    // The first half is a complete record inside the open one. Its chain can be short, as begin()
    // stops at the first base already defined.
    g.begin({"MidiSimpleMessageFilter", "MidiMessageFilter"}).i32(0).i32(1).raw({0xC0, 0xF0}).i32(0).i32(-1).i32(0).end();
    g.i32(combined).i32(0).i32(-1).i32(0).end();
    EXPECT_EQ(stored::readBack(g.bytes, "MidiMessageFilter"), nullptr);
}
