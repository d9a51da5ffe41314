// The maker's controller against a scripted surface on the virtual loopback: its map, the
// display's messages and their checksum, dial rings, fader calibration, the keypad modes and
// their history, the value row's time-out, the "Arm" shift and the classes, each with the
// bytes it sends computed by hand.
#include <gtest/gtest.h>

#include "devices/midi/PRemoteControl.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/PKestraneBanks.h"
#include "devices/remote/surfaces/PKestraneChannelFilter.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/tests/SurfaceTestSupport.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The time the remote reads once SetUp has installed testNow. It stands still until a test assigns
// it, so a time-out can be tried one tick either side of its limit.
int32_t gNow = 0;
int32_t testNow() { return gNow; }

// A Kestrane message: header, command, data, the 7-bit sum from 39 on, F7.
Bytes sysex(uint8_t command, const Bytes& data)
{
    // The sum starts at index 1, so F0 is left out while both header bytes, the command and the
    // data count. For display(1, "A") that is 57 + 72 + 1 + 1 + 1 + 65 = 197, and 197 & 0x7F =
    // 0x45. F7 is appended after the sum is taken and is not part of it.
    Bytes bytes{0xF0, 0x39, 0x48, command};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint32_t sum = 0;
    for (size_t i = 1; i < bytes.size(); ++i)
        sum += bytes[i];
    bytes.push_back(uint8_t(sum & 0x7F));
    bytes.push_back(0xF7);
    return bytes;
}
// Positions count from 1 across both lines of 40 characters: 1 to 40 on the upper line, 41 to 80
// on the lower. The length byte goes before the text and both enter the checksum.
Bytes display(uint8_t position, const std::string& text)
{
    Bytes data{position, uint8_t(text.size())};
    data.insert(data.end(), text.begin(), text.end());
    return sysex(0x01, data);
}
// A key on port/index: pressed then released.
Messages key(uint16_t address) { return {{0xB0, uint8_t(address >> 8), uint8_t((address & 0x7E) | 1)}, {0xB0, uint8_t(address >> 8), uint8_t(address & 0x7E)}}; }

// Finds a whole message, byte for byte, anywhere in the list. It says nothing about order or about
// how often the message was sent; tests that need those compare the complete list instead.
bool contains(const Messages& messages, const Bytes& wanted)
{
    return std::find(messages.begin(), messages.end(), wanted) != messages.end();
}

// Stands in for a program command and counts its runs. Registered through count(), it lets a test
// see which command a key started and how many times.
class CountingCommand : public GCommand {
public:
    CountingCommand(const char* category, const char* name) : GCommand(category, name, name) {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

// "Mixer" of the mixer's own channels, with its selection (4000).
class ChannelMixer : public PDevice {
public:
    ChannelMixer() : PDevice("Mixer") {}
    // Hands out the address of a member, so the pointer is good only as long as this mixer lives.
    // Other tags fall through to PDevice.
    UValue* queryParameterKind5(int32_t tag) override { return tag == 4000 ? &selected : PDevice::queryParameterKind5(tag); }
    UIntValue selected{0, 63};
};

// SetUp prepares the studio but makes no remote: a test first calls addCard() if it needs the
// card's bank, then connect(), then one of the bank helpers. Each helper empties the sent
// messages, so that a later takeSent() returns only what the test itself caused.
class KestraneRemoteTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        wirePorts(PKestraneRemote::kDeviceClass);
        // The strips walk the channels a kind filter passes: the mixer's own channel class,
        // 24 audio channels, three groups and an instrument.
        studio->removeDevice(mixer);
        // The inherited pointer would otherwise still name the device just taken out of the
        // studio.
        mixer = nullptr;
        audio = new ChannelMixer;
        // Indices 0 to 23 are audio, 24 to 26 groups and 27 the instrument, while the names count
        // from 1. The bank test's table of strips relies on these positions.
        for (int32_t i = 0; i < 28; ++i) {
            auto* channel = new ZOVChannel(("Channel " + std::to_string(i + 1)).c_str(), nullptr, i, false);
            channel->setKind(i < 24 ? ZOVChannel::kDisk : i < 27 ? ZOVChannel::kSubmixer : ZOVChannel::kSynth);
            audio->addChannel(channel);
        }
        studio->addDevice(audio, 0);
        // The card is built here but stays out of the studio until addCard(). Its 49 channels keep
        // it under the 51 from which a card has four effect sends instead of two.
        card = new ValueMixer("Yamaha DS2416", 49);
        // Tag 0 is the value a strip's fader drives, with the full 14-bit range; tag 9 is the pan
        // on the dial, 0 to 127. The unequal ranges let the flip tests see the scaling between the
        // two controls.
        for (int32_t i = 0; i < 49; ++i) {
            card->channel(i)->add(0, 0, 16383);
            card->channel(i)->add(9, 0, 127);
        }
        gNow = 0;
        // The clock is set on the class, not on one remote, so it is in place before connect()
        // makes the remote and has to be taken back in TearDown.
        PKestraneRemote::setKestraneClock(&testNow);
    }
    void TearDown() override
    {
        // A card that was never added belongs to the fixture and is released here. Once addCard()
        // has run, the flag keeps this from giving up a reference that went to the studio.
        if (!cardAdded)
            card->release();
        // The base teardown runs while testNow is still installed; only then is the clock handed
        // back, so the setting does not reach into the next test.
        SurfaceTest::TearDown();
        PKestraneRemote::setKestraneClock(nullptr);
        }
    // The order matters: the ports open first, then the banks are built from the devices now in
    // the studio, then the deferred updates run. Only after that flush is the connection's traffic
    // complete, and it is moved into greeting so that it does not mix with a test's own messages.
    PKestraneRemote* connect()
    {
        k = new PKestraneRemote;
        surface = k;
        EXPECT_TRUE(k->activatePorts());
        k->resetBanks();
        FDependencies::getTable().flushDeferred(nullptr);
        greeting = takeSent();
        return k;
    }
    // The "Normal" bank: without a track mixer "Fader Set" passes no channel.
    void normalBank()
    {
        // The key press goes through the remote's normal input path. A failing ASSERT below leaves
        // only this helper, not the test that called it.
        deliver(key(0x160C)); // "Norm"
        ASSERT_STREQ(k->getCurrentBank()->getName().text(), "Normal");
        takeSent();
    }
    // Needs addCard() before connect(), since the "DS2416" bank exists only when the card was in
    // the studio as the banks were made. The flush lets the bank's deferred sends happen before
    // takeSent() drops them.
    void cardBank()
    {
        k->selectBankByName("DS2416");
        FDependencies::getTable().flushDeferred(nullptr);
        ASSERT_STREQ(k->getCurrentBank()->getName().text(), "DS2416");
        takeSent();
    }
    // The remote reaches commands by category and name, so both strings must match what it asks
    // for exactly. The returned pointer is for reading runs afterwards.
    CountingCommand* count(const char* category, const char* name)
    {
        auto* command = new CountingCommand(category, name);
        GCommandManager::instance().addCommand(command);
        commands[std::string(category) + "/" + name] = command;
        return command;
    }
    // The channel index counts from 0. The tests use 1025 for the value a strip's fader binds,
    // 1026 for pan, 4000 for selection and 4002 for record arm.
    UValue* value(int32_t channel, int32_t tag) { return audio->getChannel(channel)->queryParameterKind5(tag); }
    // The flag must change together with the device list, because TearDown decides by it who
    // releases the card.
    void addCard()
    {
        studio->addDevice(card, 0);
        cardAdded = true;
    }
    bool cardAdded = false;

    ChannelMixer* audio = nullptr;
    ValueMixer* card = nullptr; // in the studio once added

    PKestraneRemote* k = nullptr;
    Messages greeting;
    std::map<std::string, CountingCommand*> commands;
};

TEST_F(KestraneRemoteTest, TheMapHoldsTheSurfacesControlsInOrder)
{
    connect();
    PUniRemoteControlMap* map = k->getControlMap();
    ASSERT_EQ(map->getControlCount(), 173);
    EXPECT_STREQ(map->getName().text(), "Brevant Kestrane");
    // For status 6 the address holds the port in its high byte and an even index in its low byte;
    // bit 0 is left free for pressed or released. Neighbouring keys are therefore 2 apart:
    // "Select1" is 0x1500 and "Mute8", 16 rows on, is 0x1520. The "DTouch" rows reuse the "Touch"
    // addresses and differ in the channel field.
    const struct {
        int32_t index;
        const char* name;
        uint8_t status;
        uint8_t channel;
        int32_t address;
        uint32_t max;
        uint32_t flags;
    } rows[] = {{0, "Fader1", 0xB0, 0, 1, 16383, 0x13},     {8, "Fader9", 0xB0, 0, 9, 16383, 0x13},
                {9, "Dial1", 0xB0, 0, 10, 1999, 0x13},       {16, "Dial8", 0xB0, 0, 17, 1999, 0x13},
                {17, "Shuttle", 0xB0, 0, 18, 127, 0x05},     {18, "Touch1", 6, 0, 0x1802, 1, 1},
                {26, "Touch9", 6, 0, 0x1812, 1, 1},          {27, "DTouch1", 6, 1, 0x1802, 1, 1},
                {34, "DTouch8", 6, 1, 0x1810, 1, 1},         {35, "Select1", 6, 0, 0x1500, 1, 3},
                {43, "MuteDef", 6, 0, 0x1510, 1, 3},         {51, "Mute8", 6, 0, 0x1520, 1, 3},
                {52, "SoloDef", 6, 0, 0x1522, 1, 3},         {60, "Solo8", 6, 0, 0x1532, 1, 3},
                {61, "Dsp1Row1", 4, 0, 0, 8388607, 2},       {92, "Dsp8Row4", 4, 0, 31, 8388607, 2},
                {93, "Up", 6, 0, 0x1438, 1, 3},              {95, "More", 6, 0, 0x143C, 1, 1},
                {96, "Stop", 6, 0, 0x1618, 1, 3},            {100, "Arm", 6, 0, 0x1620, 1, 1},
                {102, "Jog", 6, 0, 0x1624, 1, 3},            {103, "Send Masters", 6, 0, 0x1400, 1, 3},
                {126, "Dyn", 6, 0, 0x142E, 1, 3},            {130, "Pan", 6, 0, 0x1436, 1, 3},
                {131, "Save", 6, 0, 0x172E, 1, 3},           {137, "Yes", 6, 0, 0x173A, 1, 3},
                {138, "Function", 6, 0, 0x171A, 1, 3},       {147, "Delete", 6, 0, 0x172C, 1, 3},
                {148, "#0", 6, 0, 0x1700, 1, 1},             {158, "#10", 6, 0, 0x1714, 1, 1},
                {159, "Enter", 6, 0, 0x1716, 1, 1},          {160, "ZAP", 6, 0, 0x1718, 1, 1},
                {161, "BankSets", 6, 0, 0x160A, 1, 3},       {165, "Busses", 6, 0, 0x1612, 1, 3},
                {166, "Bank Left", 6, 0, 0x1614, 1, 1},      {167, "Bank Right", 6, 0, 0x1616, 1, 1},
                {168, "Motors", 6, 0, 0x1600, 1, 3},         {172, "Shift", 6, 0, 0x1608, 1, 3}};
    for (const auto& row : rows) {
        // The table as built: a dial's maximum follows the value bound to it.
        const PUniRemoteControlEntry* c = &PKestraneRemote::tableRow(row.index);
        EXPECT_STREQ(map->getControl(row.index)->name.text(), row.name);
        EXPECT_STREQ(c->name.text(), row.name) << row.index;
        EXPECT_EQ(c->status, row.status) << row.name;
        EXPECT_EQ(c->channel, row.channel) << row.name;
        EXPECT_EQ(c->address, row.address) << row.name;
        EXPECT_EQ(c->max, row.max) << row.name;
        EXPECT_EQ(c->flags, row.flags) << row.name;
    }
    // The second "Routing" and "Pan" keys are not found by name.
    EXPECT_EQ(map->findControlByName("Routing"), 113);
    // A lookup by name yields the first match. Row 103 is 0x1400, so row 114 is 0x1400 + 11 × 2 =
    // 0x1416, the first "Pan"; row 130, at 0x1436, has the same name and can be reached only by
    // index or address.
    EXPECT_EQ(map->findControlByName("Pan"), 114);
}

TEST_F(KestraneRemoteTest, TheDisplaySendsEachLinesChangedSpanOnce)
{
    connect();
    // The connection ends on the "Pan " group; the value row first.
    idle();
    takeSent();
    // Text is written to a row of the remote's text page, and getLineRow tells which row a display
    // line shows at the moment. Asking for it keeps the test independent of the group the
    // connection ended on.
    const int32_t top = k->getLineRow(0);
    k->writeText("A", top, 0, 1);
    k->flushDisplay();
    // The second flush must add nothing: sending a span also clears its changed mark, which is why
    // exactly one message is expected.
    k->flushDisplay();
    const Messages sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x39, 0x48, 0x01, 0x01, 0x01, 0x41, 0x45, 0xF7}));
    // Bounds of a row: column 39 is the last, 40 is beyond; row 3 the last, 4 beyond.
    const int32_t bottom = k->getLineRow(1);
    // A write is cut at the row's end rather than wrapped: "XYZ" at column 38 leaves "XY" at
    // position 1 + 40 + 38 = 79. Writes that start outside the rows or columns are dropped. The
    // last case depends on the "A" written above, since after masking the character is unchanged
    // and nothing is due.
    const struct {
        int32_t row;
        int32_t column;
        const char* text;
        Messages sent;
    } writes[] = {{bottom, 38, "XYZ", {display(1 + 40 + 38, "XY")}},
                  {bottom, 39, "Q", {display(1 + 40 + 39, "Q")}},
                  {bottom, 40, "R", {}},
                  {4, 0, "S", {}},
                  {-1, 0, "T", {}},
                  {top, 0, "\xC1", {}}}; // 7 bits: 0xC1 is "A" again
    for (const auto& w : writes) {
        k->writeText(w.text, w.row, w.column, int32_t(std::strlen(w.text)));
        k->flushDisplay();
        EXPECT_EQ(takeSent(), w.sent) << w.row << "/" << w.column;
    }
    // Flipped, the upper line's first character is position 41.
    k->getFaderFlip().changeValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    k->flushDisplay();
    takeSent();
    k->writeText("B", top, 0, 1);
    k->flushDisplay();
    const Messages flipped = takeSent();
    ASSERT_EQ(flipped.size(), 1u);
    EXPECT_EQ(flipped[0], display(41, "B"));
}

TEST_F(KestraneRemoteTest, RingsFollowTheValuesRange)
{
    // In each case but range 0, max is steps − 1. Up to 1999 the steps are range + 1; above that
    // they are held near 2000, and here an even range gives 1999 steps and an odd one 2000. From
    // range 64 up the resolution stays at 600.
    const struct {
        int64_t range;
        int32_t entryMode;
        PKestraneRemote::Ring ring;
        int32_t max;
    } cases[] = {{0, 0, {3, 511, 127}, 15},     {1, 7, {7, 1, 2}, 1},        {1, 0, {6, 32, 2}, 1},
                 {10, 4, {4, 44, 11}, 10},      {30, 2, {2, 62, 31}, 30},     {31, 2, {2, 32, 32}, 31},
                 {32, 2, {2, 33, 33}, 32},      {63, 2, {2, 64, 64}, 63},     {64, 2, {2, 600, 65}, 64},
                 {1999, 3, {3, 600, 2000}, 1999}, {2000, 3, {3, 600, 1999}, 1998}, {2001, 3, {3, 600, 2000}, 1999},
                 {4999, 3, {3, 600, 2000}, 1999}, {5000, 3, {3, 600, 1999}, 1998}};
    for (const auto& r : cases) {
        // Starts at a value no case expects, so a ringFor that left the maximum unset would show.
        int32_t max = -1;
        const PKestraneRemote::Ring ring = PKestraneRemote::ringFor(r.range, r.entryMode, max);
        EXPECT_EQ(ring.mode, r.ring.mode) << r.range;
        EXPECT_EQ(ring.resolution, r.ring.resolution) << r.range;
        EXPECT_EQ(ring.steps, r.ring.steps) << r.range;
        EXPECT_EQ(max, r.max) << r.range;
    }
    connect();
    // The connection's bank has no channel without a track mixer: the system page's rings
    // (contrast and touch sense 0..127, brightness 1..4, the null value elsewhere).
    const Bytes contrast = sysex(0x05, {0, 6, 600 & 0x7F, 600 >> 7, 128 & 0x7F, 1});
    // After the dial number and mode come resolution and steps, each as two 7-bit halves, low half
    // first. 600 is 4 × 128 + 88, hence 0x58, 0x04, and 128 steps are 0x00, 0x01. The null value's
    // 511 is 3 × 128 + 127, hence 0x7F, 3.
    Messages expected = {contrast, sysex(0x05, {1, 3, 0x7F, 3, 127, 0}), sysex(0x05, {2, 6, 32, 0, 4, 0}),
                         sysex(0x05, {3, 3, 0x7F, 3, 127, 0}), sysex(0x05, {4, 6, 600 & 0x7F, 600 >> 7, 0, 1})};
    for (uint8_t dial = 5; dial < 8; ++dial)
        expected.push_back(sysex(0x05, {dial, 3, 0x7F, 3, 127, 0}));
    // The greeting also carries text, lights and fader positions. Only system exclusive messages
    // with command 5 are kept, in their order, and the size is tested before the command byte is
    // read.
    auto ringsOf = [](const Messages& sent) {
        Messages rings;
        for (const Bytes& m : sent)
            if (m.size() > 4 && m[0] == 0xF0 && m[3] == 0x05)
                rings.push_back(m);
        return rings;
    };
    EXPECT_EQ(ringsOf(greeting), expected);
    EXPECT_EQ(contrast, (Bytes{0xF0, 0x39, 0x48, 0x05, 0x00, 0x06, 0x58, 0x04, 0x00, 0x01, 0x69, 0xF7}));
    // "Normal": "Pan Pan" on the channels' pan with ring mode 4, once per dial.
    deliver(key(0x160C));
    UValue* pan = value(0, 1026);
    int32_t max = 0;
    // The limits are widened to 64 bits before subtracting, so that a minimum below zero or a very
    // wide range cannot wrap.
    const PKestraneRemote::Ring ring = PKestraneRemote::ringFor(int64_t(pan->getMax()) - pan->getMin(), 4, max);
    expected.clear();
    for (uint8_t dial = 0; dial < 8; ++dial)
        expected.push_back(sysex(0x05, {dial, uint8_t(ring.mode), uint8_t(ring.resolution & 0x7F), uint8_t(ring.resolution >> 7),
                                        uint8_t(ring.steps & 0x7F), uint8_t(ring.steps >> 7)}));
    EXPECT_EQ(ringsOf(takeSent()), expected);
    // Binding a value also rewrites the dial's maximum in the live map. This is why the map test
    // reads its numbers from tableRow instead.
    EXPECT_EQ(k->getControlMap()->getControl(PKestraneRemote::kFirstDial)->max, uint32_t(max));
}

TEST_F(KestraneRemoteTest, TheFirstFaderReportAfterAMoveOnlyCalibrates)
{
    // The curve is made of straight pieces between fixed points. 7905 lies between (7424, 7680)
    // and (9776, 10112): 7680 + 481 × 2432 / 2352 = 8177 in whole numbers. The top is held at
    // 16368, so 16368 and 16383 land on the same position.
    const struct {
        int32_t program;
        int32_t surface;
    } points[] = {{0, 0}, {736, 384}, {7424, 7680}, {7905, 8177}, {16368, 16368}, {16383, 16368}};
    for (const auto& p : points)
        EXPECT_EQ(PKestraneRemote::programToSurface(p.program), p.surface) << p.program;
    // The way back also rounds down: 7424 + 497 × 2352 / 2432 = 7904, one less than the 7905 that
    // was sent. This lost step is one reason why a report cannot simply be written to the value.
    EXPECT_EQ(PKestraneRemote::surfaceToProgram(8177), 7904);
    EXPECT_EQ(PKestraneRemote::surfaceToProgram(384), 736);
    addCard();
    connect();
    cardBank();
    UIntValue* fader = card->channel(0)->values.at(0);
    fader->setValue(8000);
    FDependencies::getTable().flushDeferred(nullptr);
    // 8000 × 975 / 1024 + 288 = 7905 on the curve: 8177.
    EXPECT_EQ(takeSent(), (Messages{{0xB0, 0x01, 8177 >> 7}, {0xB0, 0x21, 8177 & 0x7F}}));
    // A fader position is 14 bits over two controllers: the high 7 bits on controller 1, the low 7
    // on controller 1 + 32 = 0x21. The same two messages the remote sent now come back as the
    // surface's report.
    const Messages report = {{0xB0, 0x01, 8177 >> 7}, {0xB0, 0x21, 8177 & 0x7F}};
    deliver(report);
    // The first report after a move is taken as the place where the motor stopped. It ties 7904 on
    // the curve to the value 8000 and leaves the value alone.
    EXPECT_EQ(fader->getValue(), 8000);
    deliver(report);
    EXPECT_EQ(fader->getValue(), 8000) << "where the motor stopped reads as the value sent";
    // Above the stop: 16383 − (16383 − 7904... scaled toward the top.
    deliver({{0xB0, 0x01, 16368 >> 7}, {0xB0, 0x21, 16368 & 0x7F}});
    // Between the calibrated point and the top, the distance to the top is scaled by 8383 / 8479.
    // The fader is 15 below the top, 15 × 8383 / 8479 is 14 in whole numbers, and the value
    // becomes 16369. The top itself thus stays reachable although the stop was 96 off.
    EXPECT_EQ(fader->getValue(), 16383 - (16383 - 16368) * (16383 - 8000) / (16383 - 7904));
    // Motors off: positions are not sent.
    k->getMotors().changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    // Drops whatever switching the motors sent, so the empty list below speaks only of the value's
    // change to 100.
    takeSent();
    fader->setValue(100);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(takeSent(), Messages{});
}

TEST_F(KestraneRemoteTest, FlippedTheDialsDriveTheFadersValuesAndTheFadersTheDials)
{
    addCard();
    connect();
    cardBank();
    UIntValue* level = card->channel(0)->values.at(0);
    UIntValue* pan = card->channel(0)->values.at(9);
    // Dial 1 sends on controllers 10 and 10 + 32 = 42, high half first. 0x00 and 0x20 make 32,
    // which reaches the value directly: dials need no calibrating report.
    deliver({{0xB0, 10, 0x00}, {0xB0, 42, 0x20}}); // dial 1: pan
    EXPECT_EQ(pan->getValue(), 32);
    EXPECT_EQ(level->getValue(), 0);
    k->getFaderFlip().changeValue(1);
    // The exchange of bindings is deferred. Without this flush the next dial message would still
    // reach the pan value.
    FDependencies::getTable().flushDeferred(nullptr);
    takeSent();
    deliver({{0xB0, 10, 0x00}, {0xB0, 42, 0x40}}); // dial 1 now moves fader 1's value
    // The dial's number is taken in the fader value's own range: 64 of 16383, not 64 scaled up
    // from the pan's 127.
    EXPECT_EQ(level->getValue(), 64);
    EXPECT_EQ(pan->getValue(), 32);
    // Back: the dial is the dial again.
    k->getFaderFlip().changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    deliver({{0xB0, 10, 0x00}, {0xB0, 42, 0x10}});
    EXPECT_EQ(pan->getValue(), 16);
    EXPECT_EQ(level->getValue(), 64);
}

// Flipped, what the values do goes back on the other control's wire: the fader's value to
// the dial as it is, the dial's value to the motor fader through the fader curve.
TEST_F(KestraneRemoteTest, FlippedTheFadersValueGoesToTheDialAndTheDialsToTheMotorFader)
{
    addCard();
    connect();
    cardBank();
    UIntValue* level = card->channel(0)->values.at(0); // 0..16383 on fader 1
    UIntValue* pan = card->channel(0)->values.at(9);   // 0..127 on dial 1
    k->getFaderFlip().changeValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    takeSent();
    level->setValue(8000);
    FDependencies::getTable().flushDeferred(nullptr);
    // 8000 is 62 × 128 + 64. The number goes out without the fader curve, because a dial has no
    // motor whose travel would need it.
    EXPECT_EQ(takeSent(), (Messages{{0xB0, 10, 8000 >> 7}, {0xB0, 42, 8000 & 0x7F}})) << "on dial 1, 14 bits";
    // 64 of 128 steps on the dial's 16384 is 8192; 8192 × 975 / 1024 + 288 = 8088 on the
    // curve between (7424, 7680) and (9776, 10112): 7680 + 664 × 2432 / 2352 = 8366.
    pan->setValue(64);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(takeSent(), (Messages{{0xB0, 0x01, 8366 >> 7}, {0xB0, 0x21, 8366 & 0x7F}})) << "on fader 1";
    // Unflipped again, each value goes back to its own control at once: 8000 on the fader
    // (7905 on the curve: 8177) and 64 on the dial, which has its ring again.
    k->getFaderFlip().changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    const Messages unflipped = takeSent();
    // Unflipping also sends rings and text, so the expected messages are looked up one by one
    // instead of comparing the whole list.
    EXPECT_TRUE(contains(unflipped, {0xB0, 0x01, 8177 >> 7}) && contains(unflipped, {0xB0, 0x21, 8177 & 0x7F}));
    EXPECT_TRUE(contains(unflipped, {0xB0, 10, 0x00}) && contains(unflipped, {0xB0, 42, 64}));
    // The high half of the fader's 8000 must not turn up on the dial again, as it would if the
    // dial were refreshed before the bindings had changed back.
    EXPECT_FALSE(contains(unflipped, {0xB0, 10, 8000 >> 7}));
}

// The card's effect sends: "Send FX" shows the first; the card's send value on dial 1
// chooses among the two the card's bank has.
TEST_F(KestraneRemoteTest, TheCardsSendEffectGroupsFollowItsSendValue)
{
    addCard();
    connect();
    cardBank();
    deliver(key(0x1402)); // "Send FX"
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Send FX1");
    // The layer value counts from 0 while its text and the group names count from 1: value 0 is
    // "FX#1" and "Send FX1".
    UIntValue* send = k->getLayerValue(PKestraneRemote::kCardFXSendTag);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->getMax(), 1) << "a card of fewer than 51 channels has two sends";
    EXPECT_EQ(k->getBoundValue(PKestraneRemote::kFirstDial), send) << "dial 1 turns the send";
    CmStr text;
    send->getString(text);
    EXPECT_STREQ(text.text(), "FX#1");
    // Dial 1 up by one step, then past the last send: "Send FX2" stays.
    deliver({{0xB0, 10, 0x7F}, {0xB0, 42, 0x7F}});
    EXPECT_EQ(send->getValue(), 1);
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Send FX2");
    // Choosing another group binds the dials anew. Dial 1 must end on the same send value, or the
    // user could not turn back to the first send.
    EXPECT_EQ(k->getBoundValue(PKestraneRemote::kFirstDial), send);
    // changeValue holds to the same limit as the dial, and the shown group follows the value that
    // results, not the number asked for.
    send->changeValue(2);
    EXPECT_EQ(send->getValue(), 1);
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Send FX2");
    send->changeValue(0);
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Send FX1");
}

TEST_F(KestraneRemoteTest, JumpModeKeysGoToLocatorsAndMarkersTheTransportHas)
{
    // In Jump mode the number 1 is the left locator, and 3 and 9 are markers of their own number.
    // The commands have to be registered for the keys to find them.
    CountingCommand* left = count("Transport", "To Left Locator");
    CountingCommand* marker3 = count("Transport", "To Marker 3");
    CountingCommand* marker9 = count("Transport", "To Marker 9");
    connect();
    ASSERT_EQ(k->getMode(), 1) << "a connection starts in Jump";
    deliver(key(0x1702)); // "#1"
    EXPECT_EQ(left->runs, 1);
    deliver(key(0x1706)); // "#3"
    EXPECT_EQ(marker3->runs, 1);
    deliver(key(0x1712)); // "#9": the last marker
    EXPECT_EQ(marker9->runs, 1);
    // Beyond the markers, and below them, nothing runs and the history stays.
    const std::vector<std::vector<uint16_t>> none = {{0x1714, 0x1704, 0x170A}, // "#10" "#2" "#5": 25
                                                     {0x1714, 0x1702, 0x1700}, // 10
                                                     {0x1700}};                // 0
    for (const auto& keys : none) {
        for (uint16_t digit : keys)
            deliver(key(digit));
        // The argument is the mode, as each mode keeps its own last and previous command. Numbers
        // that name no command must leave both untouched, or "ZAP" would lose its target.
        EXPECT_STREQ(k->getLastCommand(1)->getName().text(), "To Marker 9");
        EXPECT_STREQ(k->getPreviousCommand(1)->getName().text(), "To Marker 3");
    }
    EXPECT_EQ(left->runs + marker3->runs + marker9->runs, 3);
    // A two-digit entry that names a marker: "#10" "#0" "#9" is 9.
    for (uint16_t digit : {0x1714, 0x1700, 0x1712})
        deliver(key(digit));
    EXPECT_EQ(marker9->runs, 2);
}

TEST_F(KestraneRemoteTest, RepeatingACommandKeepsTheHistoryForZap)
{
    CountingCommand* three = count("Window Layout", "Layout 3");
    CountingCommand* four = count("Window Layout", "Layout 4");
    connect();
    takeSent();
    deliver(key(0x1720)); // "WindowSets": its light on, "Jump"'s off
    EXPECT_EQ(k->getMode(), 0);
    // A light is set with the key's own port and index, bit 0 meaning on: 0x21 is index 0x20 lit,
    // 0x28 is index 0x28 dark. The order is checked too, the new mode's light before the old
    // one's.
    EXPECT_EQ(takeSent(), (Messages{{0xB0, 0x17, 0x21}, {0xB0, 0x17, 0x28}}));
    deliver(key(0x1706)); // "#3"
    deliver(key(0x1708)); // "#4"
    // The second "#4" runs the command but does not move it into the previous place. Otherwise
    // "ZAP" would find "Layout 4" on both sides and could not return to "Layout 3".
    deliver(key(0x1708));
    EXPECT_EQ(three->runs, 1);
    EXPECT_EQ(four->runs, 2);
    // "ZAP" runs the previous command and swaps the pair. Last and previous are then 3 and 4, so
    // another "ZAP" goes back to "Layout 4", its third run.
    deliver(key(0x1718)); // "ZAP": the command before the first "#4"
    EXPECT_EQ(three->runs, 2);
    EXPECT_STREQ(k->getPreviousCommand(0)->getName().text(), "Layout 4");
    deliver(key(0x1718));
    EXPECT_EQ(four->runs, 3);
}

TEST_F(KestraneRemoteTest, UserFunctionsAreOneHundredButtons)
{
    connect();
    ASSERT_EQ(k->getCommandButtonCount(), 100);
    const struct {
        int32_t number;
        const char* category;
        const char* command;
    } defaults[] = {{0, "Edit", "Copy"}, {1, "Edit", "Cut"}, {2, "", ""}, {3, "Edit", "Paste"}, {99, "", ""}};
    for (const auto& d : defaults) {
        EXPECT_STREQ(k->getUserFunction(d.number)->getName(), ("#" + std::to_string(d.number)).c_str());
        EXPECT_STREQ(k->getUserFunction(d.number)->getCategory(), d.category);
        EXPECT_STREQ(k->getUserFunction(d.number)->getCommand(), d.command);
    }
    // Valid numbers are 0 to 99. Either side of them the answer is null, so a caller with a
    // computed number must check it.
    EXPECT_EQ(k->getUserFunction(100), nullptr);
    EXPECT_EQ(k->getUserFunction(-1), nullptr);
    // "Function" mode runs the user function of the number.
    CountingCommand* copy = count("Edit", "Copy");
    deliver(key(0x171A));
    deliver(key(0x1700)); // "#0"
    EXPECT_EQ(copy->runs, 1);
    deliver(key(0x1704)); // "#2": unassigned, nothing
    EXPECT_EQ(copy->runs, 1);
}

TEST_F(KestraneRemoteTest, TheValueRowReturnsAfterTheTimeOut)
{
    connect();
    // The connection itself leaves the value row on display. The idle call lets it go, so that
    // before is the row of the normal page.
    idle();
    const int32_t before = k->getLineRow(0);
    // If the page already showed row 0, the change to the value row and back could not be seen.
    ASSERT_NE(before, 0);
    gNow = 1000;
    deliver({{0xB0, 10, 0x10}, {0xB0, 42, 0x00}}); // dial 1
    EXPECT_EQ(k->getLineRow(0), 0);
    // The dial moved at 1000 and the row is held for 1200: at 2200 exactly 1200 have passed and it
    // still shows, at 2201 it gives way. The comparison is thus strictly greater, and the change
    // happens in idle, not by itself.
    const struct {
        int32_t now;
        int32_t row;
    } steps[] = {{2199, 0}, {2200, 0}, {2201, before}};
    for (const auto& s : steps) {
        gNow = s.now;
        idle();
        EXPECT_EQ(k->getLineRow(0), s.row) << s.now;
    }
}

TEST_F(KestraneRemoteTest, HoldingArmMakesTheSelectKeysArm)
{
    connect();
    normalBank();
    deliver(key(0x1502)); // "Select2"
    ASSERT_NE(value(1, 4000), nullptr);
    ASSERT_NE(value(1, 4002), nullptr);
    EXPECT_EQ(value(1, 4000)->getValue(), 1);
    // Only the press is sent, index 0x20 with bit 0 set. The shift lasts until the matching
    // release, so key(), which sends both, would not do here.
    deliver({{0xB0, 0x16, 0x21}}); // "Arm" held
    deliver(key(0x1502));
    EXPECT_EQ(value(1, 4002)->getValue(), 1);
    deliver({{0xB0, 0x16, 0x20}}); // released
    deliver(key(0x1504));
    EXPECT_EQ(value(2, 4000)->getValue(), 1);
    // Channel 3 is selected but not armed, which shows that the release put the select keys back
    // to their usual task.
    EXPECT_EQ(value(2, 4002)->getValue(), 0);
}

TEST_F(KestraneRemoteTest, EachMixerBankWalksTheChannelsOfItsKinds)
{
    connect();
    // The shift range is the number of channels passed less the eight strips, not below 0. In
    // "Normal" a shift of up to 20 reaches 28 channels; the three groups fit on the strips, so
    // nothing shifts. Strips left over are bound to null.
    const struct {
        const char* bank;
        int32_t shiftRange;
        std::vector<int32_t> strips; // the channel each strip drives, -1 none
    } banks[] = {{"Normal", 20, {0, 1, 2, 3, 4, 5, 6, 7}},
                 {"Groups", 0, {24, 25, 26, -1, -1, -1, -1, -1}},
                 {"Instruments", 0, {27, -1, -1, -1, -1, -1, -1, -1}},
                 {"MIDI", 0, {-1, -1, -1, -1, -1, -1, -1, -1}}};
    for (const auto& b : banks) {
        k->selectBankByName(b.bank);
        ASSERT_STREQ(k->getCurrentBank()->getName().text(), b.bank);
        EXPECT_EQ(k->getChannelShift().getMax(), b.shiftRange) << b.bank;
        for (int32_t strip = 0; strip < 8; ++strip)
            EXPECT_EQ(k->getBoundValue(strip), b.strips[size_t(strip)] < 0 ? nullptr : value(b.strips[size_t(strip)], 1025))
                << b.bank << " strip " << strip + 1;
    }
    // Shifted by one in "Normal": strip 1 is the second channel.
    k->selectBankByName("Normal");
    deliver(key(0x1616)); // "Bank Right": eight on
    EXPECT_EQ(k->getBoundValue(0), value(8, 1025));
}

TEST_F(KestraneRemoteTest, InsertComesBackWhenAppliedAgainAndDynamicsFollowTheType)
{
    addCard();
    connect();
    normalBank();
    EXPECT_STREQ(k->getCurrentGroupName().text(), "") << "nothing chosen by name yet";
    deliver(key(0x142C)); // "InsFX": the insert group of the current insert
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Insert1");
    deliver(key(0x1416)); // "Pan" (the first): "Pan "
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Pan ");
    // The layer value and the shown group follow each other: the key shows the group of the
    // current value, and changing the value switches the group at once, even while "Pan " is on
    // display.
    k->getLayerValue(PKestraneRemote::kInsertTag)->changeValue(1);
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Insert2") << "turning the insert value chooses its group";
    deliver(key(0x1416));
    deliver(key(0x142C));
    // The insert value kept its 1 while "Pan " was shown, so the key returns to "Insert2" and not
    // to the first insert.
    EXPECT_STREQ(k->getCurrentGroupName().text(), "Insert2");
    // The card: "Dyn" shows the first dynamics type's group; the type's value the others'.
    cardBank();
    deliver(key(0x142E)); // "Dyn"
    EXPECT_STREQ(k->getCurrentGroupName().text(), "DynCompr");
    UIntValue* type = k->getLayerValue(PKestraneRemote::kCardDynamicsTag);
    ASSERT_NE(type, nullptr);
    const char* groups[] = {"DynCompr", "DynGate", "DynDuck", "DynExpnd", "DynCompH", "DynCompS"};
    // Each step differs from the value before it, starting from 0, so each is a real change. The
    // last one checks the way back to the first type.
    for (int32_t t : {1, 5, 0}) {
        type->changeValue(t);
        EXPECT_STREQ(k->getCurrentGroupName().text(), groups[t]) << t;
    }
}

TEST_F(KestraneRemoteTest, TheGoodbyeNamesTheProgramAndItsYearCentred)
{
    const std::string line = PKestraneRemote::goodbyeLine();
    ASSERT_EQ(line.size(), 40u);
    const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    EXPECT_EQ(line.substr(first, 7), "Lumetra");
    // __DATE__ has the form "Mmm dd yyyy", so the part from index 7 on is the year.
    EXPECT_EQ(line.substr(last - 3, 4), std::string(__DATE__).substr(7));
    // The left margin is first and the right one 39 − last. Both are unsigned, so the smaller is
    // taken from the larger to avoid wrapping. An odd number of blanks cannot be halved, hence the
    // allowed difference of 1.
    EXPECT_LE(first > 39 - last ? first - (39 - last) : (39 - last) - first, 1u) << "centred";
    connect();
    takeSent();
    k->deactivatePorts(false);
    const Messages sent = takeSent();
    // The terminated text on the upper line and the goodbye on the lower, each in one span.
    bool terminated = false, goodbye = false;
    for (const Bytes& m : sent) {
        // The text lies between six leading bytes (F0, two header bytes, command, position,
        // length) and two trailing ones (sum, F7). More than 8 bytes means at least one character,
        // which keeps the two iterators in order.
        const std::string text = m.size() > 8 && m[3] == 0x01 ? std::string(m.begin() + 6, m.end() - 2) : "";
        terminated = terminated || text.find("Connection terminated...") != std::string::npos;
        goodbye = goodbye || (m.size() > 8 && m[3] == 0x01 && m[4] > 40 && text.find("Lumetra") != std::string::npos);
    }
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(goodbye);
    // The motors off, the key lights dark: port 0x15's even indices 0-50 among them.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0xB0, 0x15, 50}), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0xB0, 0x16, 36}), sent.end());
}

TEST_F(KestraneRemoteTest, ClassesLayerValuesAndBanks)
{
    // The table owns a reference to each value until the loop releases it. Numbers count from 0
    // and texts from 1, except the dynamics types, which show a short name, and the null value,
    // which shows nothing.
    const struct {
        UIntValue* value;
        int32_t v;
        const char* text;
    } texts[] = {{new PKestraneVsiLayerValue(0, 1), 0, "VSI#1"},          {new PKestraneInsertLayerValue(0, 1), 1, "IFX#2"},
                 {new PKestraneFXSendLayerValue(0, 3), 3, "FX#4"},         {new PKestraneMasterFXLayerValue(0, 1), 0, "MFX#1"},
                 {new PKestraneNullValue(0, 0), 0, ""},                    {new PKestraneDS2416DynamicLayerValue(0, 5), 3, "Expnd"},
                 {new PKestraneDS2416DynamicLayerValue(0, 5), 5, "CompS"}, {new PKestraneDS2416DynamicLayerValue(0, 5), 0, "Compr"}};
    for (const auto& t : texts) {
        t.value->setValue(t.v);
        CmStr text;
        t.value->getString(text);
        EXPECT_STREQ(text.text(), t.text) << t.value->getClassName();
        EXPECT_TRUE(t.value->isA("UIntValue"));
        // A clone is a new object with its own reference, of the same class and with the same
        // current value. It is released separately from the original.
        auto* copy = static_cast<UIntValue*>(t.value->clone());
        EXPECT_STREQ(copy->getClassName(), t.value->getClassName());
        EXPECT_EQ(copy->getValue(), t.v);
        copy->release();
        t.value->release();
    }
    connect();
    EXPECT_TRUE(k->isA("PUniRemote"));
    EXPECT_TRUE(k->isA("PMidiRemote"));
    const struct {
        const char* name;
        bool mixerBank;
    } banks[] = {{"Fader Set", true}, {"Normal", true}, {"Groups", true}, {"Instruments", true}, {"Busses", false}, {"MIDI", false}};
    ASSERT_EQ(k->getBankCount(), 6) << "no card, no card bank";
    for (int32_t i = 0; i < 6; ++i) {
        PUniRemoteBank* bank = k->getBank(i);
        EXPECT_STREQ(bank->getName().text(), banks[i].name);
        // Only banks that walk the mixer's channels by kind are of this class; all six still share
        // the base class tested below.
        EXPECT_EQ(bank->isA("PKestraneZOVMixerBank"), banks[i].mixerBank) << banks[i].name;
        EXPECT_TRUE(bank->isA("PKestraneRemoteBank"));
        auto* groups = dynamic_cast<PPageGroupBank*>(bank);
        ASSERT_NE(groups, nullptr);
        EXPECT_STREQ(groups->getPageGroup(0)->getName().text(), "System") << banks[i].name;
    }
    EXPECT_EQ(k->getLayerValue(PKestraneRemote::kCardDynamicsTag), nullptr);
    EXPECT_EQ(k->getLayerValue(PKestraneRemote::kCardFXSendTag), nullptr);
    // Page values: 0-3 one object, 8-15 one; the second set shares all but 7.
    EXPECT_EQ(k->getPageValue(0, 0), k->getPageValue(0, 3));
    EXPECT_NE(k->getPageValue(0, 3), k->getPageValue(0, 4));
    EXPECT_EQ(k->getPageValue(0, 8), k->getPageValue(0, 15));
    EXPECT_NE(k->getPageValue(0, 15), k->getPageValue(0, 16));
    EXPECT_EQ(k->getPageValue(1, 6), k->getPageValue(0, 6));
    EXPECT_NE(k->getPageValue(1, 7), k->getPageValue(0, 7));
    EXPECT_NE(k->getPageValue(2, 0), k->getPageValue(0, 0));
    EXPECT_EQ(k->getPageValue(2, 0), k->getPageValue(2, 1));
}

TEST_F(KestraneRemoteTest, ACardOfTheExactNameGetsItsBankAndLayerValues)
{
    // This local hides the fixture's card of the same name. cardAdded stays false, so TearDown
    // still releases the fixture's 49-channel card, while this one goes to the studio.
    auto* card = new ValueMixer("Yamaha DS2416", 51);
    studio->addDevice(card, 0);
    connect();
    ASSERT_EQ(k->getBankCount(), 7);
    auto* bank = dynamic_cast<PKestraneDS2416Bank*>(k->getBank(6));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->channelCount, 48);
    EXPECT_FALSE(bank->isA("PKestraneZOVMixerBank"));
    // 48 channels less the eight strips leave a shift of 40.
    EXPECT_EQ(bank->getChannelShiftRange(), 40);
    ASSERT_NE(k->getLayerValue(PKestraneRemote::kCardFXSendTag), nullptr);
    EXPECT_EQ(k->getLayerValue(PKestraneRemote::kCardFXSendTag)->getMax(), 3);
    // The 24-strip card's mapping: 19 stays, 20-23 are the effect returns 40-43.
    PKestraneDS2416Bank small(nullptr, 24);
    const struct {
        int32_t c;
        int32_t shift;
        int32_t mapped;
    } maps[] = {{19, 0, 19}, {20, 0, 40}, {23, 0, 43}, {24, 4, 20}};
    for (const auto& m : maps)
        EXPECT_EQ(small.mapChannel(m.c, m.shift), m.mapped) << m.c;
    // On the 48-strip bank an index below the count stays as it is, with no jump to effect returns
    // at 20. At the count itself the shift is taken off again: 48 − 8 = 40 here, as 24 − 4 = 20
    // above.
    EXPECT_EQ(bank->mapChannel(47, 0), 47);
    EXPECT_EQ(bank->mapChannel(48, 8), 40);
}

// A class made from the mixer's channel class is not one.
class DerivedChannel : public ZOVChannel {
    // Gives the class an identity of its own at run time, which an exact class comparison can tell
    // from ZOVChannel's.
    LUMETRA_DECLARE_CLASS(DerivedChannel, ZOVChannel)
public:
    DerivedChannel() : ZOVChannel("d", nullptr, 0, false) {}
};

TEST(KestraneChannelFilterTest, KindBitsByExactClass)
{
    const struct {
        int32_t kind;
        int32_t bit;
    } kinds[] = {{1, 1}, {3, 1}, {2, 2}, {6, 4}, {4, 4}, {12, 4}, {8, 8}, {0, 0}, {16, 0}};
    for (const auto& k : kinds) {
        auto* channel = new ZOVChannel("c", nullptr, 0, false);
        channel->setKind(k.kind);
        EXPECT_EQ(PKestraneChannelFilter::kindBit(channel), k.bit) << k.kind;
        channel->release();
    }
    auto* derived = new DerivedChannel;
    derived->setKind(1);
    EXPECT_EQ(PKestraneChannelFilter::kindBit(derived), 0);
    auto* plain = new ValueChannel("plain");
    EXPECT_EQ(PKestraneChannelFilter::kindBit(plain), 0);
    EXPECT_EQ(PKestraneChannelFilter::kindBit(nullptr), 0);
    // Mask 12 takes instruments of kind 4 or 8, not a group.
    auto* instrument = new ZOVChannel("i", nullptr, 0, false);
    instrument->setKind(8);
    auto* group = new ZOVChannel("g", nullptr, 0, false);
    group->setKind(2);
    // A channel passes when its kind bit is in the mask. Even −1, with every bit set, turns away a
    // channel whose kind bit is 0, which is why the derived class fails it below.
    const PKestraneChannelFilter instruments(12), all(-1);
    EXPECT_TRUE(instruments.match(instrument));
    EXPECT_FALSE(instruments.match(group));
    EXPECT_TRUE(all.match(group));
    EXPECT_FALSE(all.match(derived));
    // The filters keep no hold on the channels they test, so each node made here is released here.
    for (PDeviceNode* node : std::initializer_list<PDeviceNode*>{derived, plain, instrument, group})
        node->release();
}

}} // namespace
} // namespace lumetra::test
