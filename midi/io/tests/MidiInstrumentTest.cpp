/*
 * Checks how an instrument's lists of banks and presets become a preset tree under each of its
 * sixteen channels, and how that tree is searched and played. A test instrument supplies the lists
 * and the MIDI strings, and a recording handler on a MIDI input catches what a selection sends.
 * The lists must be filled before createChannels, which reads them once. Lookups on the root give
 * an index that runs across all named banks, while selection takes an index within one bank.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devices/ui/PPresetChoiceValue.h"
#include "midi/io/PMidiInstrument.h"
#include "midi/io/tests/MidiIoTestSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The raw bytes of one event, used both to list what an instrument sends and to record what
// arrives.
struct Message {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

// An instrument whose banks and presets a test lists; a bank without a name is a gap.
class ListedInstrument : public PMidiInstrument {
public:
    struct Preset {
        std::string name;
        // Unlike a bank, a preset has no separate flag: an empty list here makes getPresetEvents
        // return null.
        std::vector<Message> events; // empty: no string at all
    };
    struct Bank {
        const char* name; // null: no name
        std::vector<Message> events;
        // Tells an empty string from none: with no events and true, getBankEvents returns a string
        // without events; with false it returns null.
        bool hasEvents = true;
        std::vector<Preset> presets;
    };
    std::vector<Bank> banks;

    // The channel argument is ignored here and in the other overrides, so all channels list the
    // same banks. Bank and preset indices are not range checked and must stay below the counts.
    int32_t countBanks(int8_t) override { return int32_t(banks.size()); }
    bool getBankName(int8_t, int32_t bank, CmStr& name) override
    {
        // False marks the gap and leaves the name untouched.
        if (!banks[size_t(bank)].name)
            return false;
        name = banks[size_t(bank)].name;
        return true;
    }
    PMidiString* getBankEvents(int8_t, int32_t bank) override
    {
        // Each call builds a new string and keeps no pointer to it, so the caller takes over the
        // reference.
        return banks[size_t(bank)].hasEvents ? string(banks[size_t(bank)].events) : nullptr;
    }
    int32_t countPresets(int8_t, int32_t bank) override { return int32_t(banks[size_t(bank)].presets.size()); }
    bool getPresetName(int8_t, int32_t bank, int32_t preset, CmStr& name) override
    {
        name = banks[size_t(bank)].presets[size_t(preset)].name.c_str();
        return true;
    }
    PMidiString* getPresetEvents(int8_t, int32_t bank, int32_t preset) override
    {
        const auto& events = banks[size_t(bank)].presets[size_t(preset)].events;
        return events.empty() ? nullptr : string(events);
    }

private:
    static PMidiString* string(const std::vector<Message>& messages)
    {
        auto* events = new PMidiString();
        for (const Message& m : messages)
            events->addEvent(new PMidiEvent(m.status, m.data1, m.data2));
        return events;
    }
};

// Records each event in three parallel lists; the same index in events, times and sources belongs
// to one event.
class Received : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        events.push_back({event->getRawStatus(), event->getData1(), event->getData2()});
        times.push_back(event->getTime());
        sources.push_back(event->getSource());
    }
    std::vector<Message> events;
    std::vector<double> times;
    std::vector<CmObject*> sources;
};

class MidiInstrumentTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        instrument = new ListedInstrument();
        // Bank select 1 / 5 = bank 133; bank 1 has no name; bank 2 selects 2 / 0 = 256.
        instrument->banks = {
            {"Pianos", {{0xB5, 0, 1}, {0xB5, 32, 5}}, true, {{"Grand", {{0xC5, 10, 0}}}, {"Upright", {{0xC5, 11, 0}}}}},
            {nullptr, {}, true, {{"Hidden", {{0xC0, 20, 0}}}}},
            {"Organs", {{0xB0, 0, 2}, {0xB0, 32, 0}}, true, {{"Drawbar", {{0xC0, 10, 0}}}, {"Copy", {{0xC0, 10, 0}}}}},
            {"Plain", {}, true, {{"Program only", {{0xC0, 30, 0}}}, {"No string", {}}}},
        };
    }
    void TearDown() override
    {
        instrument->release();
        MidiIoTest::TearDown();
    }
    ListedInstrument* instrument = nullptr;
};

TEST_F(MidiInstrumentTest, TheBaseClassHasSixteenChannelsWithEmptyTrees)
{
    auto* base = new PMidiInstrument();
    EXPECT_STREQ(base->getName().text(), "Instrument");
    // The channels appear only with createChannels, not with construction.
    EXPECT_EQ(base->getChildCount(), 0);
    base->createChannels();
    ASSERT_EQ(base->getChildCount(), 16);
    for (int8_t c = 0; c < 16; ++c) {
        PInstrumentChannel* channel = base->findChannel(c);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(std::string(channel->getName().text()), "MIDI Channel " + std::to_string(c + 1));
        EXPECT_EQ(channel->countPresetBanks(), 1);
        auto* root = static_cast<PInstrumentPresets*>(channel->getPresetBank(0));
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->getName().text(), "Midi Instrument Presets");
        EXPECT_STREQ(root->getTitle(), "Midi Instrument Presets");
        EXPECT_EQ(root->getBankKind(), 0);
        EXPECT_EQ(root->getChildCount(), 0);
        EXPECT_EQ(root->countPresets(), 0);
        EXPECT_EQ(root->getPresetName(0), nullptr);
        // -1 is the answer for no match, and an empty tree matches nothing.
        EXPECT_EQ(root->lookupPreset(0, -1), -1);
        EXPECT_FALSE(root->selectPreset(0, channel));
        EXPECT_EQ(channel->getPresetBank(1), nullptr);
    }
    // Channels are numbered from 0, so 16 is the first one past the end.
    EXPECT_EQ(base->findChannel(16), nullptr);
    EXPECT_EQ(base->findChannel(-1), nullptr);
    base->release();
    // Made by name: no channel, no tree.
    PInstrumentChannel loose;
    EXPECT_STREQ(loose.getName().text(), "MIDI Channel");
    EXPECT_EQ(loose.getPresetBank(0), nullptr);
    // The count stays 1 though there is no tree, so a caller must check getPresetBank(0) for null
    // even when the count allows the index.
    EXPECT_EQ(loose.countPresetBanks(), 1);
}

TEST_F(MidiInstrumentTest, TheTreeKeepsTheInstrumentsBankNumbers)
{
    instrument->createChannels();
    auto* root = static_cast<PInstrumentPresets*>(instrument->findChannel(5)->getPresetBank(0));
    // Four banks are listed, but the nameless one gets no node.
    ASSERT_EQ(root->getChildCount(), 3);
    auto* organs = static_cast<PInstrumentPresets*>(root->getChild(1));
    EXPECT_STREQ(organs->getName().text(), "Organs");
    // The position in the tree and the instrument's bank number part ways after a gap: child 1 is
    // bank 2. Calls back to the instrument need the bank number.
    EXPECT_EQ(organs->getBankIndex(), 2);
    EXPECT_EQ(organs->countPresets(), 2);
    EXPECT_STREQ(organs->getPresetName(0), "Drawbar");
    // The two Pianos presets come first, so Organs starts at 2 and its second preset is 2 + 1 = 3.
    EXPECT_EQ(organs->toGlobalIndex(1), 3);
    // Organs has two presets, so local index 2 is one past the end and gives -1, not the first
    // preset of the next bank.
    EXPECT_EQ(organs->toGlobalIndex(2), -1);
    // Built once: later changes of the lists do not show.
    instrument->banks.push_back({"Late", {}, true, {}});
    // "Late" has a name and would have become a fourth child if the lists were read again.
    EXPECT_EQ(root->getChildCount(), 3);
}

TEST_F(MidiInstrumentTest, LookupComparesProgramAndBankNumbers)
{
    instrument->createChannels();
    // The search starts at the root, so it covers the presets of all banks and answers with global
    // indices.
    PPresetBank* root = instrument->findChannel(5)->getPresetBank(0);
    struct Case {
        int8_t program;
        int16_t bank;
        int32_t expected;
    };
    const Case cases[] = {
        {10, 133, 0},  // 1 × 128 | 5
        {10, 128, -1}, // the LSB counts
        {11, 133, 1},
        {10, 256, 2},  // the first of two presets that select the same wins
        {30, -1, 4},   // an empty bank string: bank -1
        {-1, -1, 5},   // a preset without its string counts as program -1, bank -1
        {20, -1, -1},  // a bank without a name is not in the tree
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->lookupPreset(c.program, c.bank), c.expected) << int(c.program) << "/" << c.bank;
}

TEST_F(MidiInstrumentTest, SelectingSendsTheBankThenThePresetOnTheBanksChannel)
{
    Received received;
    // Selected presets are delivered through the instrument's MIDI input, so without this one the
    // handler would hear nothing.
    auto* input = new PMidiInput(instrument, "MIDI In", &received, 0);
    instrument->addInput(input, false);
    instrument->createChannels();
    PInstrumentChannel* channel = instrument->findChannel(3);
    auto* root = static_cast<PInstrumentPresets*>(channel->getPresetBank(0));
    auto* organs = static_cast<PInstrumentPresets*>(root->getChild(1));
    PPresetChoiceValue* choice = channel->getPresetChoiceValue();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getValue(), 0);

    // Index 1 is local to Organs and means "Copy". Its bank string has two events and its preset
    // string one, which makes the three below.
    EXPECT_TRUE(organs->selectPreset(1, channel));
    ASSERT_EQ(received.events.size(), 3u);
    EXPECT_EQ(received.events[0].status, 0xB3); // the string said channel 1; the bank's is 4
    // Controller 32 comes second, after controller 0: the string's own order is kept, and the
    // program change follows both.
    EXPECT_EQ(received.events[1].data1, 32);
    // The preset's 0xC0 also becomes channel 3, while the kind of message in the upper four bits
    // stays.
    EXPECT_EQ(received.events[2].status, 0xC3);
    EXPECT_EQ(received.times, (std::vector<double>{-1.0, -1.0, -1.0}));
    EXPECT_EQ(received.sources[0], instrument);
    // The choice holds the global index, 2 + 1 = 3, not the local 1.
    EXPECT_EQ(choice->getValue(), 3);

    // Not its own node, the root, a preset without a string: nothing.
    EXPECT_FALSE(organs->selectPreset(0, instrument->findChannel(4)));
    EXPECT_FALSE(root->selectPreset(0, channel));
    auto* plain = static_cast<PInstrumentPresets*>(root->getChild(2));
    // The bank has a string, but a preset without one refuses the whole selection, so no bank
    // change goes out alone.
    EXPECT_FALSE(plain->selectPreset(1, channel));
    EXPECT_EQ(received.events.size(), 3u);
    // A refused selection also leaves the shown choice as it was.
    EXPECT_EQ(choice->getValue(), 3);
}

TEST_F(MidiInstrumentTest, WithoutAMidiInputNothingIsSent)
{
    // The instrument does have an input, but not a MIDI one, so the selection fails although
    // "Grand" has both its strings.
    instrument->addInput(new PInput(instrument, "Plain"), false);
    instrument->createChannels();
    PInstrumentChannel* channel = instrument->findChannel(0);
    auto* pianos = static_cast<PInstrumentPresets*>(channel->getPresetBank(0)->getChild(0));
    EXPECT_FALSE(pianos->selectPreset(0, channel));
}

TEST_F(MidiInstrumentTest, ACopiedChannelSharesTheTreeWithAReferenceOfItsOwn)
{
    instrument->createChannels();
    PInstrumentChannel* channel = instrument->findChannel(2);
    auto* copy = static_cast<PInstrumentChannel*>(channel->clone());
    // The same pointer: cloning copies no nodes of the tree.
    EXPECT_EQ(copy->getPresetBank(0), channel->getPresetBank(0));
    EXPECT_EQ(copy->getChannel(), 2);
    // The original goes first: the copy's tree stays and no longer names it.
    instrument->removeChild(channel);
    // After removeChild the reference is the test's to release, and this ends the original while
    // the copy still uses the tree.
    channel->release();
    auto* root = static_cast<PInstrumentPresets*>(copy->getPresetBank(0));
    // The tree named the original as its channel node; had that not been cleared, it would point
    // to a destroyed object.
    EXPECT_EQ(root->getChannelNode(), nullptr);
    // Lookup needs only the tree, so it still works without a channel node.
    EXPECT_EQ(root->lookupPreset(10, 133), 0);
    // The copy was never added to the instrument, so the test releases it itself.
    copy->release();
}

}} // namespace
} // namespace lumetra::test
