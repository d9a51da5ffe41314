/*
 * Tests the two jobs of the filter registry: turning known messages into one string of MIDI
 * events, and keeping a single registered standard filter for filters of equal structure. The
 * conversion test feeds raw bytes and compares the events as flattened by eventsOf. The sharing
 * test compares pointers and the filter count, and the last test checks the structural comparison
 * on its own. The registry is shut down and started again before each test, because registering a
 * filter changes the count for whatever runs later.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"

using namespace lumetra;
using lumetra::stored::Ref;

namespace {

using Bytes = std::vector<uint8_t>;

class MidiFilterRegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        MidiFilterRegistry::shutDown();
        MidiFilterRegistry::startUp();
    }
};

// Each event as its bytes: status and data for channel events, the whole block for system
// exclusive.
std::vector<Bytes> eventsOf(const PMidiString& string)
{
    std::vector<Bytes> out;
    for (int32_t i = 0; i < string.getCount(); ++i) {
        PMidiEvent* event = string.getEvent(i);
        if (auto* sysex = dynamic_cast<PSysexEvent*>(event)) {
            Bytes block;
            for (int32_t k = 0; k < sysex->getDataLength(); ++k)
                block.push_back(sysex->getByte(k));
            out.push_back(block);
        } else {
            // Three bytes whatever the message: with one data byte the second reads as 0, so a
            // program change C3 10 is expected as C3 10 00.
            out.push_back({event->getRawStatus(), event->getData1(), event->getData2()});
        }
    }
    return out;
}

} // namespace

TEST_F(MidiFilterRegistryTest, KnownMessagesBecomeOneStringOfEvents)
{
    // In the first running-status case B0 stays in force, so 07 64 and 0A 40 become two
    // controllers. Skipping and failing differ: an unterminated system exclusive block is left out
    // and C0 01 after it still converts, while F8 00 makes the whole result null although C0 02
    // before it was good. If skipping leaves no events, the result is null as well.
    struct Case {
        const char* what;
        std::vector<Bytes> messages;
        bool converts;
        std::vector<Bytes> events;
    } cases[] = {
        {"nothing", {}, false, {}},
        {"two controllers in running status", {{0xB0, 0x07, 0x64, 0x0A, 0x40}}, true,
         {{0xB0, 0x07, 0x64}, {0xB0, 0x0A, 0x40}}},
        {"a new running status", {{0xB0, 0x07, 0x64, 0xC1, 0x05}}, true, {{0xB0, 0x07, 0x64}, {0xC1, 0x05, 0}}},
        {"a walk that ends past the length", {{0xB0, 0x07}}, false, {}},
        {"a program change takes one data byte", {{0xC3, 0x10}}, true, {{0xC3, 0x10, 0}}},
        {"channel pressure takes one data byte", {{0xD2, 0x40}}, true, {{0xD2, 0x40, 0}}},
        {"system exclusive", {{0xF0, 0x41, 0x10, 0xF7}}, true, {{0xF0, 0x41, 0x10, 0xF7}}},
        {"system exclusive of three bytes", {{0xF0, 0x41, 0xF7}}, true, {{0xF0, 0x41, 0xF7}}},
        {"too short a system exclusive is skipped", {{0xF0, 0x41}}, false, {}},
        {"an unterminated one too", {{0xF0, 0x41, 0x10, 0x11}, {0xC0, 1}}, true, {{0xC0, 1, 0}}},
        {"a data byte first is skipped", {{0x07, 0x64}, {0xC0, 2}}, true, {{0xC0, 2, 0}}},
        {"a system status fails the whole string", {{0xC0, 2}, {0xF8, 0x00}}, false, {}},
        {"a system byte ends the walk short", {{0xB0, 7, 1, 0xF8}}, false, {}},
    };
    // Every message gets the program change filter as creator whatever its bytes are; the expected
    // events follow the bytes and not the creator's pattern.
    MidiSimpleMessageFilter* program = midi_catalogue::getProgramChangeFilter();
    for (const Case& c : cases) {
        std::vector<CmObject*> objects;
        for (const Bytes& bytes : c.messages) {
            auto* message = new MidiSimpleKnownMessage(bytes.data(), uint32_t(bytes.size()));
            message->setCreator(program);
            objects.push_back(message);
        }
        // The messages' references stay with the test, which releases them below. The time 2.5 has
        // to show on the string and on its first event.
        PMidiString* string = MidiFilterRegistry::makeMidiString(objects.data(), int32_t(objects.size()), 2.5);
        EXPECT_EQ(string != nullptr, c.converts) << c.what;
        if (string) {
            EXPECT_EQ(eventsOf(*string), c.events) << c.what;
            EXPECT_EQ(string->getTime(), 2.5);
            EXPECT_EQ(string->getEvent(0)->getTime(), 2.5);
            string->release();
        }
        for (CmObject* object : objects)
            object->release();
    }
}

TEST_F(MidiFilterRegistryTest, AMessageOfAFilterWithAChecksumIsSentWithIt)
{
    // With masks of 0xFF the template fixes all eleven bytes, so createMessage has nothing to
    // choose; byte 9, the place of the checksum, is 0x00 here.
    const MidiPatternEntry entries[] = {{0xF0, 0xFF}, {0x41, 0xFF}, {0x10, 0xFF}, {0x42, 0xFF}, {0x12, 0xFF},
                                        {0x40, 0xFF}, {0x00, 0xFF}, {0x7F, 0xFF}, {0x00, 0xFF}, {0x00, 0xFF},
                                        {0xF7, 0xFF}};
    Ref filter(new MidiSimpleMessageFilter(entries, 11, MidiFilterRegistry::get()->getChecksum()));
    Ref message(filter->createMessage());
    CmObject* objects[] = {message.p};
    Ref string(MidiFilterRegistry::makeMidiString(objects, 1, 0.0));
    ASSERT_NE(string.p, nullptr);
    auto* sysex = dynamic_cast<PSysexEvent*>(string->getEvent(0));
    ASSERT_NE(sysex, nullptr);
    // 0x40 + 0x00 + 0x7F + 0x00 is 191, which leaves 63 when divided by 128, and 128 - 63 is 65,
    // or 0x41.
    EXPECT_EQ(sysex->getByte(9), 0x41);
}

TEST_F(MidiFilterRegistryTest, EqualFiltersShareOneRegisteredStandardFilter)
{
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    const int32_t catalogue = registry->getFilterCount();
    EXPECT_EQ(catalogue, 112);

    // A filter equal to a catalogue entry's answers the entry.
    Ref volumeCopy(static_cast<MidiMessageFilter*>(midi_catalogue::getController(7)->getFilter()->clone()));
    // The answer comes with a reference of its own, which Ref releases.
    Ref volume(registry->getStandardFilter(volumeCopy.p));
    EXPECT_EQ(volume.p, midi_catalogue::getController(7));

    // A new one is registered once, named by its sample bytes.
    const MidiPatternEntry entries[] = {{0x90, 0xF0}, {0x3C, 0xFF}, {0x00, 0x80}};
    // Mask 0xF0 leaves the channel open, 0xFF fixes the byte 3C, and 0x80 asks only for a clear
    // top bit, so any data byte fits.
    Ref note(new MidiSimpleMessageFilter(entries, 3));
    note->addValue(midi_catalogue::channelSlot());
    Ref velocity(new MidiSimpleValue(7, 7, kMidiMainValue, 9, 2));
    note->addValue(velocity.p);
    Ref first(registry->getStandardFilter(note.p));
    ASSERT_NE(first.p, nullptr);
    EXPECT_STREQ(first->getName().text(), "90 3C 00 ");
    EXPECT_EQ(first->getTag(), -1);
    EXPECT_EQ(registry->getFilterCount(), catalogue + 1);
    // A clone is another object of the same structure: it has to lead to the filter registered
    // above without raising the count.
    Ref again(static_cast<MidiMessageFilter*>(note->clone()));
    Ref second(registry->getStandardFilter(again.p));
    EXPECT_EQ(second.p, first.p);
    EXPECT_EQ(registry->getFilterCount(), catalogue + 1);
    Ref itself(registry->getStandardFilter(first.p));
    EXPECT_EQ(itself.p, first.p);
    // A specific filter is resolved to the standard filter it narrows.
    Ref specific(new MidiSpecificMessageFilter(first.p, "Note", 1, 0));
    Ref throughSpecific(registry->getStandardFilter(specific.p));
    EXPECT_EQ(throughSpecific.p, first.p);
    EXPECT_EQ(registry->getStandardFilter(nullptr), nullptr);
}

TEST_F(MidiFilterRegistryTest, FilterEqualityFollowsTheKindsStructure)
{
    MidiStandardMessageFilter* volume = midi_catalogue::getController(7);
    MidiStandardMessageFilter* pan = midi_catalogue::getController(10);
    Ref volumeCopy(static_cast<MidiMessageFilter*>(volume->getFilter()->clone()));
    // Name and tag differ from the entry's while the wrapped filters are equal, so equality has to
    // ignore both. The order of the halves does count: swapped holds the same two filters as
    // pairA, the other way round.
    Ref wrapped(new MidiStandardMessageFilter(volumeCopy.p, "Other name", 5));
    Ref pairA(new MidiCombinedMessageFilter(0, volume, pan));
    Ref pairB(new MidiCombinedMessageFilter(0, wrapped.p, pan));
    Ref swapped(new MidiCombinedMessageFilter(0, pan, volume));
    struct Case {
        const char* what;
        const MidiMessageFilter* a;
        const MidiMessageFilter* b;
        bool equal;
    } cases[] = {
        {"the same", volume, volume, true},
        {"both none", nullptr, nullptr, true},
        {"one none", volume, nullptr, false},
        {"standard filters of equal filters", volume, wrapped.p, true},
        {"different controllers", volume, pan, false},
        {"a standard filter and its wrapped filter", volume, volume->getFilter(), false},
        {"combined pairwise equal", pairA.p, pairB.p, true},
        {"combined in the other order", pairA.p, swapped.p, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MidiFilterRegistry::filtersEqual(c.a, c.b), c.equal) << c.what;
}
