// The Mackie Control remote against a scripted surface on the virtual loopback: the bytes it
// sends are compared with hand-computed tables, the mixer values with what the surface's
// messages call for.
#include <gtest/gtest.h>

#include "devices/midi/PRemoteControl.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PMackieRemoteBank.h"
#include "devices/remote/surfaces/tests/SurfaceTestSupport.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/settings/FDefaultPool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Stands in for a real command so that a test can tell how often a button ran it. Runs add up over
// a whole test, so checks compare against a count taken before or expect the running total.
class CountingCommand : public GCommand {
public:
    CountingCommand(const char* category, const char* name) : GCommand(category, name, name) {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

// Fake time in the milliseconds the display timeout is measured in. It is global because the clock
// is installed as a plain function pointer, which cannot carry a fixture along.
int32_t gNow = 0;
int32_t testClock() { return gNow; }

// The info row of the "Pan" fader set on its one page.
const std::string kPanInfo = padded("Pan", 21) + padded("Pan", 24) + "Page:01/01";

// Base of the tests here: it puts the remote's ports on the loopback and gives it the fake clock.
// A typical test calls connect(), delivers surface bytes or changes a mixer value, and compares
// takeSent() with a table.
class MackieRemoteTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        wirePorts(PMackieRemote::kDeviceClass);
        // gNow outlives a test, so it is put back to 0 here; otherwise the time one test left
        // behind would leak into the next one's timeouts.
        gNow = 0;
        PMackieRemote::setMackieClock(&testClock);
    }
    void TearDown() override
    {
        // The clock is set through a static function and would stay installed after the fixture is
        // gone, so it is taken out before the base tears down.
        PMackieRemote::setMackieClock(nullptr);
        SurfaceTest::TearDown();
    }
    // Connected and reset: the "Mixer" bank on the "Pan" group; what it sent is taken.
    PMackieRemote* connect()
    {
        mackie = new PMackieRemote;
        // Both pointers name the same remote. The fixture's code works through surface, so a test
        // that releases the remote itself has to set surface to null.
        surface = mackie;
        mackie->activatePorts();
        mackie->resetBanks();
        // Changes are announced through the deferred queue. Flushing before takeSent() puts the
        // messages they cause into the greeting instead of the test's first comparison.
        FDependencies::getTable().flushDeferred(nullptr);
        greeting = takeSent();
        return mackie;
    }
    // The tags used most here are 1025 for a channel's level, 1026 for its pan, 4009 for its meter
    // and 5027 for its routing. Channels count from 0.
    UIntValue* channelValue(int32_t channel, int32_t tag) { return mixer->channel(channel)->values.at(tag); }
    // Changes a mixer value as the application would and flushes, so that the next takeSent()
    // already holds the remote's answer.
    void set(int32_t channel, int32_t tag, int32_t value)
    {
        channelValue(channel, tag)->setValue(value);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    // Keeps the messages with exactly this status byte whose second byte lies in the given range,
    // both ends included. The MIDI channel is part of the status, so 0xE0 finds the first fader
    // alone. Messages must not be empty, since the first byte is read before the size is checked.
    static Messages only(const Messages& messages, uint8_t status, uint8_t lowest = 0, uint8_t highest = 0x7F)
    {
        Messages kept;
        for (const Bytes& m : messages)
            if (m[0] == status && m.size() > 1 && m[1] >= lowest && m[1] <= highest)
                kept.push_back(m);
        return kept;
    }
    // Drops the LCD texts, leaving rings, faders and lights in the order they were sent.
    static Messages withoutSysex(const Messages& messages)
    {
        Messages kept;
        for (const Bytes& m : messages)
            if (m[0] != 0xF0)
                kept.push_back(m);
        return kept;
    }

    PMackieRemote* mackie = nullptr;
    Messages greeting;
};

TEST_F(MackieRemoteTest, ConnectingGreetsOnTheLcdAndAsksForTheModel)
{
    // Built by hand rather than through connect(), because connect() resets at once and would mix
    // the greeting with the reset's messages.
    mackie = new PMackieRemote;
    surface = mackie;
    ASSERT_TRUE(mackie->activatePorts());
    ASSERT_TRUE(mackie->getInputPort()->isConnected());
    ASSERT_TRUE(mackie->getOutputPort()->isConnected());
    // Without an application object the name stands alone before the separator. Then the
    // bound bank's state (every strip's ring among it), then the question for the model.
    const Messages connected = takeSent();
    // The checks below index the first two messages and step back from the last, so fewer than
    // three would make them read out of bounds.
    ASSERT_GE(connected.size(), 3u);
    EXPECT_EQ(connected[0], lcd(0x14, 0x00, padded("Preparing Connection...", 55)));
    // The LCD address counts on from the upper line: the lower one starts at 0x38, which is 56,
    // although a row holds 55 characters.
    EXPECT_EQ(connected[1], lcd(0x14, 0x38, padded("Lumetra - ", 55)));
    EXPECT_EQ(connected.back(), (Bytes{0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0x00, 0xF7}));
    // The search leaves out the two text lines in front and the question at the end. Ring n is
    // controller 0x30 + n.
    for (uint8_t strip = 0; strip < 8; ++strip)
        EXPECT_NE(std::find_if(connected.begin() + 2, connected.end() - 1,
                               [strip](const Bytes& m) { return m.size() == 3 && m[0] == 0xB0 && m[1] == 0x30 + strip; }),
                  connected.end() - 1)
            << "strip " << int(strip) << "'s ring";
    // The reset resends both lines whole: the group's info row above, the names below.
    mackie->resetBanks();
    const Messages reset = takeSent();
    const Messages lines = only(reset, 0xF0);
    ASSERT_EQ(lines.size(), 2u);
    // The info row is 21 + 24 + 10 = 55 characters, a whole line, so this also shows that nothing
    // was left out at the end.
    EXPECT_EQ(lines[0], lcd(0x14, 0x00, kPanInfo));
    EXPECT_EQ(lines[1], lcd(0x14, 0x38, padded("", 55)));
    // Motors on: every strip's fader at 0, the motors' and the beats' lights on.
    EXPECT_EQ(only(reset, 0xE0).size() + only(reset, 0xE7).size(), 2u);
    // Each fader has its own pitch bend channel, 0xE0 to 0xE7, with the low seven bits of the
    // position sent before the high seven.
    for (uint8_t strip = 0; strip < 8; ++strip)
        EXPECT_NE(std::find(reset.begin(), reset.end(), Bytes{uint8_t(0xE0 + strip), 0, 0}), reset.end()) << int(strip);
    // A light is a note whose velocity is 127 for on and 0 for off. The reset also states dark
    // lights, such as 50 for the fader flip, so the surface keeps no old state.
    for (const Bytes& light : {Bytes{0x90, 79, 127}, Bytes{0x90, 114, 127}, Bytes{0x90, 113, 0}, Bytes{0x90, 50, 0}})
        EXPECT_NE(std::find(reset.begin(), reset.end(), light), reset.end()) << int(light[1]);
}

TEST_F(MackieRemoteTest, AModelReportSetsTheModelAndTheEightMeterModes)
{
    connect();
    // Byte 4 of the report is the model and byte 5, 0x1B, marks it as the answer to the question
    // sent on connecting.
    deliver({{0xF0, 0x00, 0x00, 0x66, 0x15, 0x1B, 0x00, 0xF7}});
    Messages modes;
    for (uint8_t channel = 0; channel < 8; ++channel)
        modes.push_back({0xF0, 0x00, 0x00, 0x66, 0x15, 0x20, channel, 0x01, 0xF7});
    // The whole list is compared, so the report must not cause any other message, such as new
    // text.
    EXPECT_EQ(takeSent(), modes);
    EXPECT_EQ(mackie->getModel(), 0x15);
    // The LCD header must carry the reported model from now on: 0x15 instead of 0x14. Row 1 is on
    // the lower line, so column 10 is 56 + 10 = 0x42.
    mackie->writeText("X", 1, 10, 1);
    mackie->flushDisplay();
    EXPECT_EQ(takeSent(), (Messages{lcd(0x15, 0x42, "X")}));
}

TEST_F(MackieRemoteTest, OnlyAReportLongerThanFiveBytesWithItsHeaderSetsTheModel)
{
    connect();
    // The rows run in order on one remote. The later rejected rows carry 0x17, a model no accepted
    // row sets, so a report taken by mistake shows up as a changed model.
    const struct {
        Bytes bytes;
        bool accepted;
    } reports[] = {
        {{0xF0, 0x00, 0x00, 0x66, 0x16}, false},             // five bytes: the limit
        {{0xF0, 0x00, 0x00, 0x66, 0x16, 0x1B}, true},        // six
        {{0xF0, 0x00, 0x00, 0x66, 0x16, 0x1B, 0x00, 0xF7}, true},
        {{0xF0, 0x01, 0x00, 0x66, 0x17, 0x1B, 0xF7}, false}, // each header byte wrong
        {{0xF0, 0x00, 0x01, 0x66, 0x17, 0x1B, 0xF7}, false},
        {{0xF0, 0x00, 0x00, 0x67, 0x17, 0x1B, 0xF7}, false},
        {{0xF0, 0x00, 0x00, 0x66, 0x17, 0x1C, 0xF7}, false}, // another command
        {{0xF0, 0x00, 0x00, 0x66, 0x17, 0x1A, 0xF7}, false},
    };
    for (const auto& report : reports) {
        // A rejected report must leave whatever model the rows before it set, which is 0x14 for
        // the first row and 0x16 for the last five.
        const uint8_t before = mackie->getModel();
        // The event is handed to the remote directly, which allows reports that stop before the
        // closing 0xF7. The test made it and releases it once it has been processed.
        auto* event = new PSysexEvent(report.bytes.data(), int32_t(report.bytes.size()));
        mackie->processMidiEvent(event);
        event->release();
        const Messages sent = takeSent();
        EXPECT_EQ(mackie->getModel(), report.accepted ? report.bytes[4] : before) << int(report.bytes.size());
        // An accepted report is answered with the eight meter modes even when the model stays the
        // same, as the third row repeats 0x16.
        EXPECT_EQ(sent.size(), report.accepted ? 8u : 0u) << int(report.bytes.size());
    }
}

TEST_F(MackieRemoteTest, TheLcdSendsTheSmallestChangedSpanOfEachLine)
{
    connect();
    // The rows build on each other, since what is sent depends on what the display already shows:
    // the third row sends nothing because the second wrote the same text.
    const struct {
        const char* text;
        int32_t row, column, length;
        Messages expected;
    } writes[] = {
        {"X", 1, 10, 1, {lcd(0x14, 0x42, "X")}},            // lower line, 56 + 10
        {"AB", 2, 0, 2, {lcd(0x14, 0x00, "AB")}},           // the info row on the upper line
        {"AB", 2, 0, 2, {}},                                 // unchanged: nothing
        {"Q", 3, 0, 1, {}},                                  // a row no line shows
        {"ZZ", 1, 53, 5, {lcd(0x14, 0x38 + 53, "ZZ")}},     // cut at the row's end
        {"Y", 1, 55, 1, {}},                                 // past the end: nothing
        {"1 3", 1, 20, 3, {lcd(0x14, 0x38 + 20, "1 3")}},
        {"1 4", 1, 20, 3, {lcd(0x14, 0x38 + 22, "4")}},     // only the changed character
    };
    // For "1 4" over "1 3" columns 20 and 21 agree, so the span starts at 22. "ZZ" with length 5
    // at column 53 keeps two characters, as columns end at 54.
    for (const auto& w : writes) {
        mackie->writeText(w.text, w.row, w.column, w.length);
        mackie->flushDisplay();
        EXPECT_EQ(takeSent(), w.expected) << w.text << " at " << w.row << ":" << w.column;
    }
    // Bytes a user typed reach the surface as 7-bit printable characters.
    mackie->writeText("\xC1\x01z", 1, 0, 3);
    mackie->flushDisplay();
    // 0xC1 without its top bit is 0x41, an "A"; 0x01 is not printable and becomes a space. A raw
    // byte of 0x80 or more inside a sysex message would be read as a status byte and break it off.
    EXPECT_EQ(takeSent(), (Messages{lcd(0x14, 0x38, "A z")}));
    // After a reset both lines go out whole again.
    mackie->resetBanks();
    // The lower line comes back blank, so the reset also drops the text written above, not just
    // the memory of what was sent.
    EXPECT_EQ(only(takeSent(), 0xF0), (Messages{lcd(0x14, 0x00, kPanInfo), lcd(0x14, 0x38, padded("", 55))}));
}

TEST_F(MackieRemoteTest, WritingKeepsToTheRowAndFillsSpacesAfterTheText)
{
    connect();
    mackie->clearRow(0);
    // Ten characters at column 50 of a 55-column row leave room for five, so "01234" stays and the
    // rest is cut rather than carried into the next row.
    mackie->writeText("0123456789", 0, 50, 10);
    EXPECT_EQ(std::string(mackie->getRow(0)).substr(45), "     01234");
    mackie->writeText("abc", 0, 0, 55);
    EXPECT_EQ(std::string(mackie->getRow(0)), "abc" + std::string(52, ' '));
    // The length decides how much is overwritten. A length beyond the text fills with spaces, as
    // above; one below it cuts the text, so column 2 keeps its "c".
    mackie->writeText("xyz", 0, 0, 2);
    EXPECT_EQ(std::string(mackie->getRow(0)).substr(0, 4), "xyc ") << "two characters, the rest kept";
    mackie->clearRow(0);
    EXPECT_EQ(std::string(mackie->getRow(0)), std::string(55, ' '));
    // Rows run from 0 to 3. Outside that range writing does nothing and reading gives an empty
    // string, not null.
    for (int32_t row : {-1, 4}) {
        mackie->writeText("abc", row, 0, 3);
        EXPECT_STREQ(mackie->getRow(row), "");
    }
    // Neither call changes what is shown: the upper line stays on row 2 and the lower one on row
    // 1.
    mackie->setRowShown(0, 4);
    mackie->setRowShown(2, 0);
    EXPECT_EQ(mackie->getLineRow(0), 2);
    EXPECT_EQ(mackie->getLineRow(1), 1);
}

TEST_F(MackieRemoteTest, RingBytesFollowTheModeAndOnlyChangesAreSent)
{
    connect();
    struct Step {
        const char* group; // selected first when set
        int32_t tag;
        int32_t value;
        Messages rings; // of strip 0
    };
    // In these steps the byte is the mode times 16 plus a position from 1 to 11. The positions fit
    // 1 + value * 11 / 127 in whole numbers: 64 gives 5 + 1 = 6, and so does 65, so nothing is
    // sent. The steps depend on their order, as a byte is left out when it equals the last one.
    const Step steps[] = {
        // "Pan": mode 1.
        {nullptr, 1026, 64, {{0xB0, 0x30, 0x16}}},
        {nullptr, 1026, 65, {}},
        {nullptr, 1026, 126, {{0xB0, 0x30, 0x1B}}},
        {nullptr, 1026, 0, {{0xB0, 0x30, 0x11}}},
        // "Routing ": mode 0; selecting it sends every strip's ring.
        {"Routing ", 5027, 126, {{0xB0, 0x30, 0x0B}}},
        {nullptr, 5027, 125, {}},
        {nullptr, 5027, 1, {{0xB0, 0x30, 0x01}}},
        {nullptr, 5027, 0, {}},
        // "FX Send1": mode 2.
        {"FX Send1", fourCharCode("FXG0"), 64, {{0xB0, 0x30, 0x26}}},
    };
    for (const Step& step : steps) {
        if (step.group) {
            ASSERT_TRUE(perform("Mackie", step.group));
            Messages all;
            // All strips are still at value 0 in the newly selected group, which is position 1:
            // 0x01 in mode 0 and 0x21 in mode 2.
            for (uint8_t strip = 0; strip < 8; ++strip)
                all.push_back({0xB0, uint8_t(0x30 + strip), uint8_t(step.tag == 5027 ? 0x01 : 0x21)});
            // Taking the messages here also clears them, so the check after set() sees just what
            // the value change caused.
            EXPECT_EQ(only(takeSent(), 0xB0, 0x30, 0x37), all) << step.group;
        }
        set(0, step.tag, step.value);
        EXPECT_EQ(only(takeSent(), 0xB0, 0x30, 0x37), step.rings) << step.tag << " = " << step.value;
    }
    // Mode 4, an on/off page: "EQ1" and three pages down to "EQ1Enable".
    ASSERT_TRUE(perform("Mackie", "EQ1"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(perform("Mackie", "Page Down"));
    // Row 2 is the info row: the group's name fills 21 columns and the page's name follows, so 26
    // characters reach as far as "Enabl".
    ASSERT_EQ(std::string(mackie->getRow(2)).substr(0, 26), padded("EQ1", 21) + "Enabl");
    takeSent();
    set(0, fourCharCode("EQO0"), 1);
    // An on/off ring uses the same high digit as mode 2, but off is position 0 rather than 1: 0x2B
    // is the full ring and 0x20 an empty one.
    EXPECT_EQ(only(takeSent(), 0xB0, 0x30, 0x37), (Messages{{0xB0, 0x30, 0x2B}}));
    set(0, fourCharCode("EQO0"), 0);
    EXPECT_EQ(only(takeSent(), 0xB0, 0x30, 0x37), (Messages{{0xB0, 0x30, 0x20}}));
}

TEST_F(MackieRemoteTest, MetersAndRelativeVpotsSpeakTheSurfacesBytes)
{
    connect();
    const struct {
        int32_t value;
        Bytes expected;
    } meters[] = {{7, {0xD0, 0x37}}, {11, {0xD0, 0x3B}}, {0, {0xD0, 0x30}}};
    // A meter message holds the strip in the high four bits and the level in the low four, so
    // level 11 on strip index 3 is 0x3B. Changing a meter sends this one message and nothing else.
    for (const auto& m : meters) {
        set(3, 4009, m.value);
        EXPECT_EQ(takeSent(), (Messages{m.expected})) << m.value;
    }
    set(1, 1026, 12);
    EXPECT_EQ(only(takeSent(), 0xB0, 0x31, 0x31), (Messages{{0xB0, 0x31, 0x12}}));
    // The low six bits are the number of steps and bit 6 turns them downwards: 0x4C is 0x40 + 12.
    // Pan starts at 12 and the rows follow on from each other: 12, 11, 16, 17, 5.
    const struct {
        uint8_t input;
        int32_t pan;
        Messages ring;
    } turns[] = {
        {0x41, 11, {{0xB0, 0x31, 0x11}}}, // bit 6: one step down, 0x7F to the base
        {0x05, 16, {{0xB0, 0x31, 0x12}}}, // five up
        {0x01, 17, {}},                   // the same ring byte
        {0x4C, 5, {{0xB0, 0x31, 0x11}}},  // twelve down
    };
    for (const auto& turn : turns) {
        // V-pot n turns on controller 0x10 + n and its ring is set on 0x30 + n, so input on 0x11
        // is answered on 0x31.
        deliver({{0xB0, 0x11, turn.input}});
        EXPECT_EQ(channelValue(1, 1026)->getValue(), turn.pan) << int(turn.input);
        EXPECT_EQ(only(takeSent(), 0xB0, 0x30, 0x37), turn.ring) << int(turn.input);
    }
}

TEST_F(MackieRemoteTest, TheTimecodeSendsFromPositionNineDownToTheCommonPrefix)
{
    const struct {
        const char* text;
        const char* shown;
        bool groups;
    } texts[] = {
        {"12:3:4:5", " 1203045  ", true},  {"123", "0000000123", false},        {"1234567890123", "4567890123", false},
        {"1.2.3.456", "  10203456", true}, {"1:2:3:4:5", "  102034  ", true}, {"", "0000000000", false},
    };
    // With separators the groups take 3, 2, 2 and 3 places: "12:3:4:5" becomes " 12", "03", "04"
    // and "5  ", and a fifth group is dropped. Without separators the text is filled with zeros on
    // the left, or cut there, so the last ten characters remain.
    for (const auto& t : texts) {
        bool groups = false;
        EXPECT_EQ(PMackieRemote::timecodeCharacters(t.text, groups), t.shown) << t.text;
        EXPECT_EQ(groups, t.groups) << t.text;
    }
    connect();
    mackie->sendTimecodeText("12:3:4:5");
    // Controller 0x40 is the rightmost place, position 9, and 0x49 the leftmost. Bit 6 adds the
    // dot that ends a group: "4" is 0x34 and is sent as 0x74. The dots sit at positions 2, 4 and
    // 6.
    EXPECT_EQ(takeSent(), (Messages{{0xBF, 0x40, 0x20}, {0xBF, 0x41, 0x20}, {0xBF, 0x42, 0x35}, {0xBF, 0x43, 0x74},
                                    {0xBF, 0x44, 0x30}, {0xBF, 0x45, 0x73}, {0xBF, 0x46, 0x30}, {0xBF, 0x47, 0x72},
                                    {0xBF, 0x48, 0x31}, {0xBF, 0x49, 0x20}}));
    // One group changed at position 7: positions 9 down to 7.
    mackie->sendTimecodeText("12:3:4:6");
    // The first seven characters are the same, so sending stops at position 7. The blanks at 9 and
    // 8 go out again although they did not change.
    EXPECT_EQ(takeSent(), (Messages{{0xBF, 0x40, 0x20}, {0xBF, 0x41, 0x20}, {0xBF, 0x42, 0x36}}));
    mackie->sendTimecodeText("12:3:4:6");
    EXPECT_EQ(takeSent(), Messages{});
    // No separators: no dots.
    mackie->sendTimecodeText("123");
    const Messages plain = takeSent();
    ASSERT_EQ(plain.size(), 10u);
    // The eighth message is position 2, which carried a dot in the grouped text; now it is a bare
    // "0", 0x30 instead of 0x72.
    EXPECT_EQ(plain[7], (Bytes{0xBF, 0x47, 0x30}));
}

TEST_F(MackieRemoteTest, SwitchDisplayAndTheValueRowsTimeOut)
{
    connect();
    ASSERT_EQ(mackie->getLineRow(0), 2);
    ASSERT_TRUE(perform("Mackie", "Switch Display"));
    EXPECT_EQ(mackie->getLineRow(0), 0);
    // The upper line now shows the dials' values: eight cells of six, right-aligned.
    std::string values;
    // Eight cells of six and seven spaces between them make 48 + 7 = 55, the whole line.
    for (int i = 0; i < 8; ++i)
        values += "     0" + std::string(i < 7 ? " " : "");
    EXPECT_EQ(only(takeSent(), 0xF0), (Messages{lcd(0x14, 0x00, values)}));
    // Far past the 1200 ms that end a V-pot's display, to show that the timeout does not apply to
    // a row switched by hand.
    gNow = 5000;
    idle();
    EXPECT_EQ(mackie->getLineRow(0), 0) << "a switched row is not restored by time";
    ASSERT_TRUE(perform("Mackie", "Switch Display"));
    EXPECT_EQ(mackie->getLineRow(0), 2);
    // A V-pot shows the value row; 1200 ms after its last movement the row returns.
    const struct {
        int32_t at;
        bool turn;
        int32_t row;
    } times[] = {{10000, true, 0}, {11000, true, 0}, {12200, false, 0}, {12201, false, 2}};
    // The second turn at 11000 starts the wait anew; counted from the first, the row would have
    // returned by 12200. At 12200 exactly 1200 ms have passed and the values still stand, so the
    // row returns only after more than that.
    for (const auto& t : times) {
        // The time must be set before the turn is delivered, because the remote notes the moment
        // of the movement from this clock.
        gNow = t.at;
        if (t.turn)
            deliver({{0xB0, 0x10, 0x01}});
        else
            idle();
        EXPECT_EQ(mackie->getLineRow(0), t.row) << t.at;
    }
    // A page-group change forgets the saved row: the next press shows the value row.
    ASSERT_TRUE(perform("Mackie", "Switch Display"));
    ASSERT_TRUE(perform("Mackie", "Routing "));
    // -1 means that no row is saved. Were the old one kept, the next press would count as
    // switching back and show row 2 instead of the values.
    EXPECT_EQ(mackie->getSavedRow(), -1);
    ASSERT_TRUE(perform("Mackie", "Switch Display"));
    EXPECT_EQ(mackie->getLineRow(0), 0);
}

TEST_F(MackieRemoteTest, FaderFlipSwapsWhatFadersAndVpotsDriveAndRestoresThem)
{
    connect();
    set(2, 1026, 63);
    takeSent();
    mackie->getFaderFlip().changeValue(1);
    // The flip takes effect through the change notification, so without this flush the control map
    // and the surface would still be unflipped.
    FDependencies::getTable().flushDeferred(nullptr);
    Messages on;
    // Within a strip the "Fader" control comes first and the "Dial" control second. Flipped, that
    // puts the ring before the motor fader; flipped back, the motor fader comes first.
    for (uint8_t strip = 0; strip < 8; ++strip) {
        on.push_back({0xB0, uint8_t(0x30 + strip), 0x21}); // the fader's level on the ring, mode 2
        // The pan on the motor fader: 63 of 126 is 8127 of 16383.
        on.push_back(strip == 2 ? Bytes{0xE2, 0x3F, 0x3F} : Bytes{uint8_t(0xE0 + strip), 0, 0});
    }
    on.push_back({0x90, 50, 127});
    EXPECT_EQ(withoutSysex(takeSent()), on);
    // The flip exchanges status and address in the control map and leaves the names alone. Bank
    // entries are found by control name, so the bindings need no change.
    const PUniRemoteControlEntry* fader3 = mackie->getControlMap()->getControl(2);
    EXPECT_EQ(fader3->status, 0xB0);
    EXPECT_EQ(fader3->address, 18);
    EXPECT_STREQ(fader3->name.text(), "Fader3");
    // V-pot 3 now drives "Fader3"'s level, fader 3 "Dial3"'s pan.
    deliver({{0xB0, 0x12, 0x05}});
    // One V-pot step moves the 14-bit level by 16384 / 127 = 129 in whole numbers, so five steps
    // give 645.
    EXPECT_EQ(channelValue(2, 1025)->getValue(), 5 * (16384 / 127));
    deliver({{0xE2, 0x00, 0x10}});
    // The data bytes 0x00 and 0x10 make 16 * 128 = 2048, which scales to 2048 * 127 / 16384 = 15
    // on the pan.
    EXPECT_EQ(channelValue(2, 1026)->getValue(), 2048 * 127 / 16384);
    takeSent();
    mackie->getFaderFlip().changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    const Messages off = withoutSysex(takeSent());
    // Two messages for each of eight strips and the flip light make 17, so strip index 2 is at
    // places 4 and 5. The level 645 is 5 * 128 + 5, hence the bytes 0x05 and 0x05.
    ASSERT_EQ(off.size(), 17u);
    // 645 on the fader, pan 15 on a mode-1 ring; the flip light last.
    EXPECT_EQ(off[4], (Bytes{0xE2, 0x05, 0x05}));
    EXPECT_EQ(off[5], (Bytes{0xB0, 0x32, 0x12}));
    EXPECT_EQ(off[16], (Bytes{0x90, 50, 0}));
    EXPECT_EQ(mackie->getControlMap()->getControl(2)->status, 0xE0);
    EXPECT_EQ(mackie->getControlMap()->getControl(11)->address, 18);
}

TEST_F(MackieRemoteTest, FunctionActionsPressTheirButtonsAndKeysReachThemThroughTheShiftLayer)
{
    connect();
    struct Target {
        int32_t button;
        CountingCommand* command;
    };
    std::vector<Target> targets;
    // The first and last button, one more unshifted button and one from the shifted half; 3 and 11
    // are the pair on the F4 key.
    for (int32_t button : {0, 3, 11, 15}) {
        auto* command = new CountingCommand("Test", mackie->getFunctionButton(button)->getName());
        GCommandManager::instance().addCommand(command);
        // The button refers to its command by category and name, so the command carries the
        // button's own name to keep the four apart.
        mackie->getFunctionButton(button)->setCommand("Test", command->getName().text());
        targets.push_back({button, command});
    }
    const struct {
        const char* action;
        int32_t button; // -1 none
    } actions[] = {{"Func 1", 0}, {"Func 12", 11}, {"Func 16", 15}, {"Func 4", 3},
                   {"Func 17", -1}, {"Func 0", -1}, {"Func", -1}, {"Funcx", -1}};
    for (const auto& a : actions) {
        // The counts go on over the rows, so each action is judged by its difference: one more run
        // on its own button and none on the others.
        std::vector<int32_t> before;
        for (const Target& t : targets)
            before.push_back(t.command->runs);
        // Action numbers start at 1, so "Func 12" is button 11. Malformed and out-of-range numbers
        // are still reported as handled; they just press nothing.
        EXPECT_TRUE(perform("Mackie", a.action)) << a.action;
        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_EQ(targets[i].command->runs - before[i], targets[i].button == a.button ? 1 : 0)
                << a.action << " on button " << targets[i].button;
    }
    EXPECT_STREQ(mackie->getFunctionButton(11)->getName(), "Shift+F4");
    // The cursor actions are the surface's own; an unknown one goes on.
    for (const char* key : {"Up", "Down", "Left", "Right", "Enter"})
        EXPECT_TRUE(perform("Cursor", key)) << key;
    // False tells the caller that the remote did not take the action.
    EXPECT_FALSE(perform("Cursor", "Sideways"));
    // "Mixr" held is "Shift", where F4 is "Func 12"; let go "No Shift", where F4 is "Func 4".
    deliver({{0x90, 83, 127}, {0x90, 57, 127}, {0x90, 57, 0}, {0x90, 83, 0}});
    // Button 11 ran once through "Func 12" and once through the shifted key. Button 3 still has
    // just its run from "Func 4", so the shifted key did not reach it as well.
    EXPECT_EQ(targets[2].command->runs, 2);
    EXPECT_EQ(targets[1].command->runs, 1);
    deliver({{0x90, 57, 127}, {0x90, 57, 0}});
    EXPECT_EQ(targets[2].command->runs, 2);
    EXPECT_EQ(targets[1].command->runs, 2);
}

TEST_F(MackieRemoteTest, ATouchReleasedWithMotorsOffSendsTheFaderOnce)
{
    connect();
    set(1, 1025, 1000);
    // Low seven bits first: 1000 is 7 * 128 + 104, sent as 0x68 and 0x07.
    EXPECT_EQ(only(takeSent(), 0xE1), (Messages{{0xE1, 0x68, 0x07}}));
    mackie->getMotors().changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    set(1, 1025, 2000);
    EXPECT_EQ(only(takeSent(), 0xE1), Messages{}) << "the motors are off";
    // Note 104 + n is the touch of fader n, so 105 is the second fader; velocity 127 is the touch
    // and 0 the release.
    deliver({{0x90, 105, 127}});
    takeSent();
    deliver({{0x90, 105, 0}});
    // With motors off the value 2000 was held back. The release sends it once: 15 * 128 + 80, or
    // 0x50 and 0x0F.
    EXPECT_EQ(withoutSysex(takeSent()), (Messages{{0xE1, 0x50, 0x0F}}));
    // Motors on: the nine faders go where their values are.
    mackie->getMotors().changeValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    const Messages faders = takeSent();

    EXPECT_NE(std::find(faders.begin(), faders.end(), Bytes{0xE1, 0x50, 0x0F}), faders.end());
    // Eight faders and the motors' light make nine messages, with the light last.
    EXPECT_EQ(faders.size(), 9u) << "eight strips bound, the master has no \"ZOV Mixer\" level here; the light";
    EXPECT_EQ(faders.back(), (Bytes{0x90, 79, 127}));
}

TEST_F(MackieRemoteTest, TheMixerBanksEntriesLayersAndGroupsAreInTheirOrder)
{
    connect();
    auto* bank = dynamic_cast<PMackieRemoteMixerBank*>(mackie->getCurrentBank());
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->getName().text(), "Mixer");
    EXPECT_TRUE(bank->isA("PPageGroupRemoteBank"));
    EXPECT_TRUE(mackie->isA("PUniRemote"));
    EXPECT_TRUE(mackie->isA("PPageGroupRemote"));
    const char* devices[] = {"Transport", "Mackie Control", "Mixer", "ZOV Effects", "ZOV Mixer"};
    // The device numbers in the entries checked below are places in this list, so a changed order
    // would send them to another device: 2 is "Mixer" and 4 is "ZOV Mixer".
    ASSERT_EQ(bank->getDeviceCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(bank->getDeviceName(i)->text(), devices[i]);
    const char* layers[] = {"Shift", "No Shift", "Page Up", "Page Down", "Page Top", "Page Bottom", "FaderSets",
                            "Zoom", "No Zoom", "Pan", "PanPan", "Routing ", "Routing Bus", "Routing Input",
                            "Routing Monitor", "EQ1", "EQ1Gain"};
    // Layer numbers are places in this list too: 0 is "Shift" and 1 is "No Shift" for the "Rewind"
    // and "Write" entries below.
    for (int32_t i = 0; i < int32_t(std::size(layers)); ++i)
        EXPECT_STREQ(bank->getLayerName(i)->text(), layers[i]) << i;
    EXPECT_STREQ(bank->getLayerName(bank->getLayerCount() - 1)->text(), "Send Masters");
    ASSERT_EQ(bank->getPageGroupCount(), 29);
    // Names are not unique, as "Pan" stands at 0 and 14, and "Routing " with its trailing space is
    // another group than "Routing".
    const char* groups[] = {"Pan", "Routing ", "EQ1", "EQ2", "EQ3", "EQ4", "FX Send1", "FX Send2", "FX Send3",
                            "FX Send4", "FX Send5", "FX Send6", "FX Send7", "FX Send8", "Pan", "Routing", "EQ's",
                            "FX Send", "Insert1", "Insert2", "Master FX1", "Master FX2", "Instr1", "Instr2",
                            "Send FX1", "Send FX2", "Send FX3", "Send FX4", "Send Masters"};
    for (int32_t i = 0; i < 29; ++i)
        EXPECT_STREQ(bank->getPageGroup(i)->getName().text(), groups[i]) << i;
    PUniRemoteControlMap* map = mackie->getControlMap();
    ASSERT_EQ(map->getControlCount(), 190);
    const struct {
        const char* control;
        int32_t layer; // -1 every layer
        int32_t tag, channel, device;
        uint32_t flags;
    } values[] = {
        {"Fader3", -1, 1025, 2, 2, 0x30000}, {"Touch3", -1, 1025, 2, 2, 0x1000}, {"Signal8", -1, 4009, 7, 2, 0},
        {"Mute1", -1, 1027, 0, 2, 0x101},    {"Play", -1, 4017, -1, 0, 0x201},   {"Fader9", -1, 5007, -1, 4, 0},
        {"Rewind", 1, 4020, -1, 0, 0x200},   {"Write", 1, 4015, -2, 2, 0x301},   {"Write", 0, 8193, -1, 2, 0x301},
        {"Redo", -1, 4097, -1, 1, 0x301},    {"Flip", -1, 4109, -1, 1, 0x301},
    };
    for (const auto& v : values) {
        const int32_t index = map->findControlByName(v.control);
        // The cast also checks the kind of entry: a missing entry and a command entry both give
        // null here.
        auto* entry = dynamic_cast<PUniRemoteBankValueEntry*>(bank->getEntry(index, v.layer));
        ASSERT_NE(entry, nullptr) << v.control;
        EXPECT_EQ(entry->tag, v.tag) << v.control;
        EXPECT_EQ(entry->channel, v.channel) << v.control;
        EXPECT_EQ(entry->device, v.device) << v.control;
        EXPECT_EQ(entry->flags, v.flags) << v.control;
    }
    // The same button holds another kind of entry on each layer: a command with "Shift" and the
    // transport value 4020 without it.
    auto* zero = dynamic_cast<PUniRemoteBankCommandEntry*>(bank->getEntry(map->findControlByName("Rewind"), 0));
    ASSERT_NE(zero, nullptr);
    EXPECT_STREQ(zero->action.text(), "Return to Zero");
    auto* f12 = dynamic_cast<PUniRemoteBankCommandEntry*>(bank->getEntry(map->findControlByName("F12"), -1));
    ASSERT_NE(f12, nullptr);
    EXPECT_STREQ(f12->action.text(), "Fader Set 4");
    // A name no control has gives -1.
    EXPECT_EQ(map->findControlByName("BankSets"), -1);
    EXPECT_EQ(bank->getFilter(), nullptr) << "a plain \"Mixer\" is no track mixer";
}

// "ZOV Mixer" with the first master effect's slot ('Min0') of its own.
class MasterEffectMixer : public ValueMixer {
public:
    MasterEffectMixer() : ValueMixer("ZOV Mixer", 10) {}
    // Answers for the one extra tag and leaves the others to the base mixer. The value is a
    // member, so the pointer stays valid while the mixer lives, and the test can compare
    // addresses.
    UValue* queryParameterKind5(int32_t tag) override
    {
        return tag == int32_t(fourCharCode("Min0")) ? &masterSlot : ValueMixer::queryParameterKind5(tag);
    }
    UIntValue masterSlot{0, 127};
};

// The first master effect's group shows its slot in the display cell of column 2 while
// V-pot 3 and its touch are given the empty parameter, which binds nothing; the selected channel's "Routing"
// follows the mixer's selection in its first three columns.
TEST_F(MackieRemoteTest, TheMasterEffectAndSelectedRoutingGroupsBindTheirColumns)
{
    // The mixer is exchanged, and the channels get their extra values, before connecting, so that
    // the remote finds them when it binds its controls.
    studio->removeDevice(zovMixer);
    auto* effects = new MasterEffectMixer;
    zovMixer = effects;
    studio->addDevice(zovMixer, 0);
    effects->masterSlot.setValue(5);
    for (int32_t i = 0; i < 10; ++i) {
        mixer->channel(i)->add(5028, 0, 126);
        mixer->channel(i)->add(4001, 0, 127);
    }
    connect();
    PUniRemoteControlMap* map = mackie->getControlMap();
    auto at = [&](const char* control) { return map->findControlByName(control); };
    // The remote's empty parameter binds nothing.
    UValue* const empty = nullptr;
    ASSERT_EQ(mackie->queryParameterKind5(PMackieRemote::kNullTag), empty);
    ASSERT_TRUE(perform("Mackie", "Master FX"));
    auto* bank = dynamic_cast<PMackieRemoteMixerBank*>(mackie->getCurrentBank());
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->getCurrentGroup()->getName().text(), "Master FX1");
    // The display cell is bound to the mixer's own value, not to a copy, while the dial and its
    // touch in the same column stay unbound.
    EXPECT_EQ(mackie->getBoundValue(at("Dsp3Row1")), &effects->masterSlot);
    EXPECT_EQ(mackie->getBoundValue(at("Dial3")), empty);
    EXPECT_EQ(mackie->getBoundValue(at("DTouch3")), empty);
    deliver({{0xB0, 0x12, 0x05}}); // V-pot 3, five steps up
    EXPECT_EQ(effects->masterSlot.getValue(), 5) << "the dial of a display-only column does nothing";
    // Page 0's cells are 6, 6, 18: the slot's text in columns 14..31, left-aligned (a cell
    // wider than 12), and nothing in the hidden cells 3 and 4.
    CmStr slot;
    effects->masterSlot.getString(slot);
    // Two cells of six with a space after each put the third cell at column 14. The 28 characters
    // reach past its 18 columns to column 41, so leftover text behind it would be noticed.
    EXPECT_EQ(std::string(mackie->getRow(0)).substr(14, 28), padded(slot.text(), 28));

    // Without the trailing space this is the selected channel's group, not the "Routing " fader
    // set.
    ASSERT_TRUE(perform("Mackie", "Routing"));
    EXPECT_STREQ(bank->getCurrentGroup()->getName().text(), "Routing");
    const struct {
        const char* dial;
        int32_t tag; // 0: the empty parameter
    } columns[] = {{"Dial1", 5027}, {"Dial2", 5028}, {"Dial3", 4001}, {"Dial4", 0}, {"Dial8", 0}};
    // Channel 9 lies past the eight strips, which shows that these columns follow the selection
    // and not the strips' channels.
    for (int32_t selected : {0, 3, 9}) {
        mixer->selected.changeValue(selected);
        // The new selection needs both the flushed notification and an idle pass before the
        // bindings are read.
        FDependencies::getTable().flushDeferred(nullptr);
        idle();
        for (const auto& c : columns) {
            UValue* wanted = c.tag ? mixer->channel(selected)->queryParameterKind5(c.tag) : empty;
            EXPECT_EQ(mackie->getBoundValue(at(c.dial)), wanted) << c.dial << " with channel " << selected;
        }
    }
}

TEST_F(MackieRemoteTest, TheChannelShiftReachesTheChannelsPastTheFirstEight)
{
    // The demo-like mixer's ten channels; then 9, 8, 6 and 13.
    const struct {
        int32_t channels;
        int32_t range;
    } mixers[] = {{10, 2}, {9, 1}, {8, 0}, {6, 0}, {13, 5}};
    // The range is the number of channels beyond eight, never below 0: 13 gives 5, while 8 and 6
    // both give 0.
    for (const auto& m : mixers) {
        // On later rounds the old remote goes before the mixer it is bound to. The pointer is
        // cleared because connect() makes a new remote.
        if (surface) {
            surface->deactivatePorts(false);
            surface->release();
            surface = nullptr;
        }
        studio->removeDevice(mixer);
        mixer = new ValueMixer("Mixer", m.channels);
        studio->addDevice(mixer, 0);
        connect();
        EXPECT_EQ(mackie->getChannelShift().getMax(), m.range) << m.channels;
    }
    // Shifted by five of 13, fader 1 drives the sixth channel.
    mackie->shiftChannels(5);
    // The bytes 0x00 and 0x01 make 128 of the 14-bit range, which comes to 1 on this mixer's
    // coarser level.
    deliver({{0xE0, 0x00, 0x01}});
    EXPECT_EQ(mixer->channel(5)->values.at(1025)->getValue(), 128 * 128 / 16384) << "fader 1, 128 of 16383";
    // The first channel must stay put, or the fader would be driving it as well as the shifted
    // one.
    EXPECT_EQ(mixer->channel(0)->values.at(1025)->getValue(), 0);
}

TEST_F(MackieRemoteTest, DisconnectingSwitchesTheLightsOffAndSaysGoodbye)
{
    connect();
    mackie->deactivatePorts(false);
    const Messages sent = takeSent();
    // The motors' light follows their value; then 0-31, 40-45, 50-51, 74-81, 84-95, 100-101
    // and 104-115 go dark.
    Messages dark{{0x90, 79, 0}};
    for (const auto& [first, last] : {std::pair{0, 31}, {40, 45}, {50, 51}, {74, 81}, {84, 95}, {100, 101}, {104, 115}})
        for (int note = first; note <= last; ++note)
            dark.push_back({0x90, uint8_t(note), 0});
    EXPECT_EQ(only(sent, 0x90), dark);
    const std::string goodbye = "    (c) 2027 The Lumetra developers     ";
    // The upper text differs from the info row in its first and last column, so the whole line
    // goes out. The lower line was blank, so the span starts at column 4 with the first of the
    // text's 31 visible characters.
    EXPECT_EQ(only(sent, 0xF0), (Messages{lcd(0x14, 0x00, padded("         Connection terminated...       ", 55)),
                                          lcd(0x14, 0x38 + 4, goodbye.substr(4, 31))}));
    EXPECT_FALSE(mackie->isActive());
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST_F(MackieRemoteTest, FlipMotorsAndShiftSurviveASaveAndARestart)
{
    // A settings file of this start (none yet), the ports on the loopback again.
    EXPECT_FALSE(FDefaultPool::load("Defaults", "Lumetra", 1));
    // Applying succeeds even though nothing was loaded, so a first start without a file takes the
    // same path as a later one.
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    wirePorts(PMackieRemote::kDeviceClass);
    connect();
    mackie->getFaderFlip().changeValue(1);
    mackie->getMotors().changeValue(0);
    // Ten channels allow a shift of at most 2, so this stores the end of the range.
    mackie->shiftChannels(2);
    FDependencies::getTable().flushDeferred(nullptr);
    mackie->deactivatePorts(false);
    // The test gives up the remote itself here, so the fixture must no longer hold it, or it would
    // be released twice.
    surface = nullptr;
    mackie->release();
    ASSERT_TRUE(FDefaultPool::save());
    // Clears what the pool holds in memory, so that the values checked below can come only from
    // the saved file.
    FDefaultPool::resetForTesting();
    // As the registrations allow them (the reset forgot them): the buttons' and windows' objects.
    for (const char* kind : {"PCommandDesc", "UPoint", "FNPath"})
        FDefaultPool::allowObjectClass(kind);
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    // A new remote, as after a restart; it has to take the three values from the settings while
    // connecting.
    connect();
    EXPECT_EQ(mackie->getFaderFlip().getValue(), 1);
    EXPECT_EQ(mackie->getMotors().getValue(), 0);
    EXPECT_EQ(mackie->getChannelShift().getValue(), 2);
    EXPECT_EQ(mackie->getControlMap()->getControl(0)->status, 0xB0) << "flipped: fader 1 carries the V-pot's row";
    // Fader 1 now drives the third channel's pan (flip and shift both kept).
    deliver({{0xE0, 0x00, 0x40}});
    // 0x40 as the high byte is 64 * 128 = 8192, which gives 8192 * 127 / 16384 = 63. Fader 1 plus
    // the shift of 2 is channel index 2.
    EXPECT_EQ(channelValue(2, 1026)->getValue(), 8192 * 127 / 16384);
}

}} // namespace
} // namespace lumetra::test
