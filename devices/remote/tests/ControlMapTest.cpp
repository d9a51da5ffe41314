// The control map: how a message finds its control, how the remote decodes controllers,
// 14-bit pairs, RPN/NRPN, paired and button kinds and pitch bend, and the bytes it sends
// back for each kind.
#include <gtest/gtest.h>

#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/tests/RemoteTestSupport.h"

#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Entry = PUniRemoteControlEntry;
using Bytes = std::vector<int>;

// The standard map holds five groups of sixteen controls, one control for each MIDI channel, so an
// index is the group times 16 plus the channel: "Send-2 16" is 4 * 16 + 15 = 79. Names count from
// 1 while channels count from 0. The rows sample the groups, and the lookup by name has to lead
// back to the same index.
TEST(UniControlMap, ANewControlHasTheDefaultsAndTheStandardMapHasEightyControls)
{
    Entry control;
    EXPECT_EQ(control.status, 0xB0);
    EXPECT_EQ(control.channel, 0);
    EXPECT_EQ(control.address, 0);
    EXPECT_EQ(control.max, 127u);
    EXPECT_EQ(control.flags, Entry::kReceive);
    EXPECT_TRUE(control.name.isEmpty());
    auto* standard = new PUniStandardMIDIControlMap;
    EXPECT_STREQ(standard->getName().text(), "Standard MIDI");
    ASSERT_EQ(standard->getControlCount(), 80);
    const struct {
        int32_t index;
        const char* name;
        int channel;
        int address;
    } rows[] = {{0, "Fader 1", 0, 7},   {3, "Fader 4", 3, 7},     {15, "Fader 16", 15, 7}, {16, "Pan 1", 0, 10},
                {32, "Mute 1", 0, 64},  {48, "Send-1 1", 0, 12},  {79, "Send-2 16", 15, 13}};
    for (const auto& row : rows) {
        Entry* c = standard->getControl(row.index);
        EXPECT_STREQ(c->name.text(), row.name);
        EXPECT_EQ(c->channel, row.channel) << row.name;
        EXPECT_EQ(c->address, row.address) << row.name;
        EXPECT_EQ(standard->findControlByName(row.name), row.index);
    }
    // The numbers in the names stop at 16, so this is a miss, which the lookup answers with -1.
    EXPECT_EQ(standard->findControlByName("Fader 17"), -1);
    // With no RPN or NRPN control in a map, controllers 6, 38 and 98 to 101 can be decoded as
    // plain controllers; the last row of the parse test below relies on the same rule.
    EXPECT_FALSE(standard->hasParameterControls());
    standard->release();
}

// The expected indices follow the order of the addControl calls, 0 to 4. An ordinary control
// matches on status, channel and first data byte. The paired kind compares its address with the
// second data byte, because the first one carries the value. The button kind splits its address:
// 0x1F22 is controller 0x1F with 0x22 for off and 0x23 for on, so 0x24 finds nothing. Both volume
// controls fit the same message, and the earlier one, index 2, is the answer.
TEST(UniControlMap, MatchingByKindAndTheFirstControlWins)
{
    auto* map = new PUniRemoteControlMap("Desk");
    map->addControl(new Entry("Paired", Entry::kKindPairedController, 0, 0x25, 127, 1));
    map->addControl(new Entry("Button", Entry::kKindButtonPair, 0, 0x1F22, 1, 1));
    map->addControl(new Entry("Volume", 176, 2, 7, 127, 1));
    map->addControl(new Entry("Volume again", 176, 2, 7, 127, 1));
    map->addControl(new Entry("Key", 144, 0, 60, 127, 1));
    const struct {
        int status, channel, d1, d2;
        int32_t index;
    } rows[] = {
        {0xB0, 0, 7, 0x25, 0},   {0xB0, 0, 15, 0x25, 0},  {0xB0, 0, 16, 0x25, -1}, // paired: controller below 16
        {0xB0, 1, 7, 0x25, -1},  {0xB0, 0, 0x1F, 0x23, 1}, {0xB0, 0, 0x1F, 0x22, 1}, {0xB0, 0, 0x1F, 0x24, -1},
        {0xB0, 2, 7, 99, 2},     {0x90, 0, 60, 0, 4},     {0x90, 0, 61, 0, -1},    {0x80, 0, 60, 0, -1},
    };
    for (const auto& row : rows) {
        // Starting from 99, which is no valid answer here, proves that findControl writes the
        // index itself on a miss as well as on a hit.
        int32_t index = 99;
        map->findControl(uint8_t(row.status), uint8_t(row.channel), row.d1, row.d2, &index);
        EXPECT_EQ(index, row.index) << std::hex << row.status << " " << row.d1 << " " << row.d2;
    }
    // The texts of the setup window.
    CmStr text;
    map->getControl(4)->getStatusText(text);
    EXPECT_STREQ(text.text(), "Note On");
    Entry mmc("Locate", Entry::kKindMachineControl, 0, 68, 127, Entry::kReceive | Entry::kTransmit);
    mmc.getAddressText(text);
    EXPECT_STREQ(text.text(), "Locate");
    mmc.getFlagsText(text);
    // The text has three fixed places, for receive, transmit and relative. A flag that is not set
    // leaves a blank in its place, so the commas stay where they are.
    EXPECT_STREQ(text.text(), "R,T, ");
    // Status 224 is pitch bend, which the remote decodes, yet it has no status text of its own and
    // shows as unknown.
    Entry unknown("Bend", 224, 0, 0, 16383, Entry::kRelative);
    unknown.getStatusText(text);
    EXPECT_STREQ(text.text(), "Unknown");
    unknown.getFlagsText(text);
    EXPECT_STREQ(text.text(), " , ,R");
    map->release();
}

// One control on a map of its own, then messages in; what each yields.
class ParseTest : public RemoteTest {
protected:
    // What one message gave: whether a control value came out of it, and that value, or 0 if none
    // did.
    struct Yield {
        bool yields;
        uint32_t value;
    };
    // Messages go to the one remote in turn, so a call can depend on the calls before it. A
    // message of two bytes, such as the program change {0xC1, 9}, gets 0 as its third byte.
    Yield feed(const Bytes& message)
    {
        PMidiEvent event{uint8_t(message[0]), uint8_t(message[1]), uint8_t(message.size() > 2 ? message[2] : 0)};
        int32_t index = -1;
        uint32_t value = 0;
        const bool yields = remote->parseEvent(event, index, value);
        // The value is forced to 0 when nothing was yielded, so the tables do not depend on what
        // parseEvent leaves in its output argument.
        return {yields, yields ? value : 0};
    }
    // Gives the remote exactly these controls by writing a temporary map as XML and reading the
    // text back. The empty bank is needed because a description without a bank is refused. The
    // function returns void because ASSERT_TRUE can only be used in such a function.
    void useControls(const std::vector<Entry>& controls)
    {
        auto* map = new PUniRemoteControlMap("Test");
        for (const Entry& control : controls)
            map->addControl(new Entry(control));
        std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r";
        map->writeXml(text);
        text += "<bank name=\"B\">\r</bank>\r</remotedescription>\r";
        map->release();
        ASSERT_TRUE(remote->readDescriptionText(text));
    }
};

// A parameter is chosen by two messages that yield nothing, high part first: NRPN 133 is 1 * 128 +
// 5, sent on controllers 99 and 98. Data then arrives on controller 6 (high) and 38 (low). An
// ordinary controller has its low half 32 numbers higher, so 7 pairs with 39, and 0x40 followed by
// 5 gives 64 * 128 + 5 = 8197.
TEST_F(ParseTest, ControllersPairsAndParameterNumbersYieldTheirValues)
{
    makeRemote();
    const struct {
        const char* what;
        std::vector<Entry> controls;
        std::vector<Bytes> messages;
        // Holds one result for each message, in the same order; the loop below indexes both lists
        // with one counter, so their lengths must agree.
        std::vector<Yield> yields;
    } rows[] = {
        {"NRPN 133 of max 127", {Entry("N", Entry::kKindNrpn, 0, 133, 127, 1)},
         {{0xB0, 0x63, 1}, {0xB0, 0x62, 5}, {0xB0, 0x06, 0x40}},
         {{false, 0}, {false, 0}, {true, 64}}},
        {"NRPN 133 of max 16383, 14-bit: only the LSB yields",
         {Entry("N", Entry::kKindNrpn, 0, 133, 16383, 1 | Entry::kHighResolution)},
         {{0xB0, 0x63, 1}, {0xB0, 0x62, 5}, {0xB0, 0x06, 0x40}, {0xB0, 0x26, 3}},
         {{false, 0}, {false, 0}, {false, 0}, {true, 64 * 128 + 3}}},
        {"RPN of max 16383 without the flag yields on the MSB",
         {Entry("R", Entry::kKindRpn, 0, 0, 16383, 1)},
         {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 38, 9}, {0xB0, 6, 2}},
         {{false, 0}, {false, 0}, {false, 0}, {true, 2 << 7}}},
        {"a controller of max 16383 waits for its low half",
         {Entry("V", 176, 0, 7, 16383, 1)},
         {{0xB0, 7, 0x40}, {0xB0, 0x27, 5}},
         {{false, 0}, {true, 8197}}},
        {"a 7-bit controller yields at once", {Entry("V", 176, 0, 7, 127, 1)}, {{0xB0, 7, 0x40}}, {{true, 64}}},
        {"max 127 with the 14-bit flag pairs too", {Entry("V", 176, 0, 7, 127, 1 | Entry::kHighResolution)},
         {{0xB0, 7, 1}, {0xB0, 39, 2}}, {{false, 0}, {true, 130}}},
        {"button pair 0x1F22", {Entry("B", Entry::kKindButtonPair, 0, 0x1F22, 1, 1)},
         {{0xB0, 0x1F, 0x23}, {0xB0, 0x1F, 0x22}}, {{true, 1}, {true, 0}}},
        {"paired controller 0x25", {Entry("P", Entry::kKindPairedController, 0, 0x25, 127, 1)},
         {{0xB0, 7, 0x25}, {0xB0, 0x10, 0x25}}, {{true, 7}, {false, 0}}},
        {"pitch bend on channel 3", {Entry("E", 224, 3, 0, 16383, 1)}, {{0xE3, 0, 0x40}}, {{true, 8192}}},
        {"a note-on of velocity 0 stays a note-on", {Entry("K", 144, 0, 60, 127, 1)},
         {{0x90, 60, 100}, {0x90, 60, 0}, {0x80, 60, 0}}, {{true, 100}, {true, 0}, {false, 0}}},
        {"program change", {Entry("G", 192, 1, 0, 127, 1)}, {{0xC1, 9}}, {{true, 9}}},
        {"without parameter controls 6, 38 and 98-101 are controllers",
         {Entry("Six", 176, 0, 6, 127, 1), Entry("NinetyNine", 176, 0, 99, 127, 1)},
         {{0xB0, 99, 3}, {0xB0, 6, 70}},
         {{true, 3}, {true, 70}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        useControls(row.controls);
        for (size_t i = 0; i < row.messages.size(); ++i) {
            const Yield got = feed(row.messages[i]);
            EXPECT_EQ(got.yields, row.yields[i].yields) << "message " << i;
            EXPECT_EQ(got.value, row.yields[i].value) << "message " << i;
        }
    }
}

// Flags of 3 mean receive and transmit. Values are cut into 7-bit parts: a 7-bit controller given
// 0x85 sends 5, and 8197 goes out as 64 and 5, high half first for controllers but low half first
// for pitch bend. Controller 95 can still use 95 + 32 = 127 for its low half, while 96 would need
// 128, which no data byte can hold.
TEST_F(ParseTest, EachKindSendsItsValueBackByteForByte)
{
    makeRemote();
    const struct {
        const char* what;
        Entry control;
        uint32_t value;
        std::vector<Bytes> bytes;
    } rows[] = {
        {"note", Entry("K", 144, 2, 60, 127, 3), 100, {{0x92, 60, 100}}},
        {"7-bit controller", Entry("V", 176, 1, 7, 127, 3), 0x85, {{0xB1, 7, 5}}},
        {"14-bit controller", Entry("V", 176, 0, 7, 16383, 3), 8197, {{0xB0, 7, 0x40}, {0xB0, 39, 5}}},
        {"controller 95, the last with a low half", Entry("V", 176, 0, 95, 16383, 3), 129,
         {{0xB0, 95, 1}, {0xB0, 127, 1}}},
        {"controller 96 sends only its high half", Entry("V", 176, 0, 96, 16383, 3), 129, {{0xB0, 96, 1}}},
        {"program change", Entry("G", 192, 4, 0, 127, 3), 9, {{0xC4, 9, 0}}},
        {"pitch bend", Entry("E", 224, 3, 0, 16383, 3), 8192, {{0xE3, 0, 0x40}}},
        {"NRPN 7-bit", Entry("N", Entry::kKindNrpn, 0, 133, 127, 3), 64, {{0xB0, 99, 1}, {0xB0, 98, 5}, {0xB0, 6, 64}}},
        {"RPN 14-bit", Entry("R", Entry::kKindRpn, 0, 133, 16383, 3), 8197,
         {{0xB0, 101, 1}, {0xB0, 100, 5}, {0xB0, 6, 64}, {0xB0, 38, 5}}},
        {"paired controller", Entry("P", Entry::kKindPairedController, 0, 0x25, 127, 3), 7, {{0xB0, 7, 0x25}}},
        {"button pair", Entry("B", Entry::kKindButtonPair, 0, 0x1F22, 1, 3), 1, {{0xB0, 0x1F, 0x23}}},
        {"machine control sends nothing", Entry("M", Entry::kKindMachineControl, 0, 2, 127, 3), 1, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Entry control(row.control);
        // The capture collects messages across calls, so it is emptied to leave only those of this
        // row.
        capture.sent.clear();
        remote->sendControl(&control, 0, row.value);
        EXPECT_EQ(capture.sent, row.bytes);
    }
}

}} // namespace
} // namespace lumetra::test
