// The eight-fader surface against a scripted surface on the virtual loopback: its map and
// banks, faders in and out of compare mode, the lights and their memory, the mode keys, the
// locator shift and the function commands, a mixing card's banks and the goodbye, each with
// the bytes it sends computed by hand.
#include <gtest/gtest.h>

#include "devices/midi/PRemoteControl.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/PUS428Remote.h"
#include "devices/remote/surfaces/tests/SurfaceTestSupport.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A key or a fader on channel 16.
Bytes cc(uint8_t controller, uint8_t value) { return {0xBF, controller, value}; }
Messages press(uint8_t key) { return {cc(key, 127), cc(key, 0)}; }
// A light alone in its group, or one of a group.
Bytes light(uint8_t group, bool on) { return {0xF0, 0x4E, 0x00, 0x12, group, uint8_t(on ? 0x7F : 0), 0xF7}; }
Bytes light(uint8_t group, uint8_t index, bool on)
{
    return {0xF0, 0x4E, 0x00, 0x12, group, index, uint8_t(on ? 0x7F : 0), 0xF7};
}
const Bytes kCompareOn{0xF0, 0x4E, 0x00, 0x12, 0x10, 0xF7};

class CountingCommand : public GCommand {
public:
    CountingCommand(const char* category, const char* name) : GCommand(category, name, name) {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

class US428RemoteTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        wirePorts(PUS428Remote::kDeviceClass);
        // Like the demo: 24 audio channels, then two groups from 96 and one from 112, a MIDI
        // channel last; every channel has what the banks bind.
        while (zovMixer->getChannelCount() < 120)
            zovMixer->addChannel(new ValueChannel(("Channel " + std::to_string(zovMixer->getChannelCount() + 1)).c_str()));
        for (int32_t i = 0; i < zovMixer->getChannelCount(); ++i)
            addTags(zovMixer->channel(i), false);
    }
    static void addTags(ValueChannel* channel, bool card)
    {
        const std::vector<int32_t> tags =
            card ? std::vector<int32_t>{0, 4000, 7, 8, 9, 21, 20, 22, 24, 84, 86}
                 : std::vector<int32_t>{1028, 4000, 4002, fourCharCode("EQG0") + 2, fourCharCode("EQF0") + 2,
                                        fourCharCode("EQQ0") + 2, fourCharCode("EQO0"), fourCharCode("FXG0") + 1,
                                        fourCharCode("FXO0")};
        for (int32_t tag : tags)
            if (!channel->values.count(tag))
                channel->add(tag, 0, 127);
        for (int32_t tag : {1027, 1028, 4000, 4002, fourCharCode("EQO0"), fourCharCode("FXO0"), 7, 8})
            if (channel->values.count(tag))
                channel->values.at(tag)->setMax(1);
    }
    PUS428Remote* connect()
    {
        us = new PUS428Remote;
        surface = us;
        EXPECT_TRUE(us->activatePorts());
        us->resetBanks();
        FDependencies::getTable().flushDeferred(nullptr);
        greeting = takeSent();
        return us;
    }
    UIntValue* value(int32_t channel, int32_t tag) { return zovMixer->channel(channel)->values.at(tag); }
    int32_t control(const char* name) const { return us->getControlMap()->findControlByName(name); }
    void selectChannel(int32_t channel)
    {
        zovMixer->selected.setValue(channel);
        FDependencies::getTable().flushDeferred(nullptr);
    }

    PUS428Remote* us = nullptr;
    Messages greeting;
};

TEST_F(US428RemoteTest, TheMapHoldsOneHundredControlsOnChannelSixteen)
{
    connect();
    PUniRemoteControlMap* map = us->getControlMap();
    ASSERT_EQ(map->getControlCount(), 100);
    EXPECT_STREQ(map->getName().text(), "Tascam US-428");
    constexpr uint32_t in = PUniRemoteControlEntry::kReceive, out = PUniRemoteControlEntry::kTransmit,
                       relative = PUniRemoteControlEntry::kRelative;
    // The first and last of every run, and the names that stand alone.
    const struct {
        int32_t index;
        const char* name;
        int32_t address;
        uint32_t flags;
    } rows[] = {{0, "Fader 1", 64, in | out},       {7, "Fader 8", 71, in | out},
                {8, "Fader Master", 75, in},        {9, "Encoder 1", 72, in | relative},
                {11, "Encoder 3", 74, in | relative}, {12, "Encoder 4", 77, in | relative},
                {13, "Data Wheel", 96, in | relative}, {14, "Mute 1", 0, in},
                {21, "Mute 8", 7, in},              {22, "Solo", 42, in},
                {23, "Select 1", 32, in},           {30, "Select 8", 39, in},
                {31, "Rec Enable", 41, in},         {32, "EQ Hi", 44, in},
                {35, "EQ Lo", 47, in},              {36, "Aux 1", 48, in},
                {39, "Aux 4", 51, in},              {40, "Assign", 52, in},
                {41, "F1", 53, in},                 {43, "F3", 55, in},
                {44, "Null", 40, in},               {45, "Bank Left", 16, in},
                {46, "Bank Right", 17, in},         {47, "Rewind", 19, in},
                {51, "Record", 23, in},             {52, "Locator 1", 24, in},
                {54, "Locator Set", 26, in},        {55, "Rewind LED", 0x113, out},
                {59, "Record LED", 0x117, out},     {60, "Mute 1 LED", 0x200, out},
                {67, "Mute 8 LED", 0x207, out},     {68, "Solo LED", 0x6FF, out},
                {69, "Select 1 LED", 0x300, out},   {76, "Select 8 LED", 0x307, out},
                {77, "Rec 1 LED", 0x400, out},      {84, "Rec 8 LED", 0x407, out},
                {85, "EQ Hi LED", 0x9FF, out},      {88, "EQ Lo LED", 0xCFF, out},
                {89, "Aux 1 LED", 0xD00, out},      {92, "Aux 4 LED", 0xD03, out},
                {93, "Assign LED", 0xFFF, out},     {94, "F1 LED", 0xE00, out},
                {96, "F3 LED", 0xE02, out},         {97, "Null LED", 0x5FF, out},
                {98, "Bank Left LED", 0x7FF, out},  {99, "Bank Right LED", 0x8FF, out}};
    for (const auto& row : rows) {
        const PUniRemoteControlEntry* c = map->getControl(row.index);
        EXPECT_STREQ(c->name.text(), row.name) << row.index;
        EXPECT_EQ(c->address, row.address) << row.name;
        EXPECT_EQ(c->flags, row.flags) << row.name;
    }
    int32_t transmitting = 0;
    for (int32_t i = 0; i < 100; ++i) {
        const PUniRemoteControlEntry* c = map->getControl(i);
        EXPECT_EQ(c->status, 176) << i;
        EXPECT_EQ(c->channel, 15) << i;
        EXPECT_EQ(c->max, 127u) << i;
        transmitting += (c->flags & out) ? 1 : 0;
    }
    EXPECT_EQ(transmitting, 53);
}

TEST_F(US428RemoteTest, TwentyTwoBanksWithoutTheCardAndTheirFirstChannels)
{
    connect();
    ASSERT_EQ(us->getBankCount(), 22);
    const struct {
        int32_t bank;
        const char* name;
        int32_t first;
    } banks[] = {{0, "ZOV Mixer 1-8", 0},    {1, "ZOV Mixer 9-16", 8},    {11, "ZOV Mixer 89-96", 88},
                 {12, "ZOV Group 1-8", 96},  {13, "ZOV Group 9-16", 104}, {14, "ZOV Instr 1-8", 112},
                 {21, "ZOV Instr 57-64", 168}};
    for (const auto& b : banks) {
        auto* bank = dynamic_cast<PUS428RemoteZOVBank*>(us->getBank(b.bank));
        ASSERT_NE(bank, nullptr) << b.bank;
        EXPECT_STREQ(bank->getName().text(), b.name);
        EXPECT_EQ(bank->firstChannel, b.first) << b.name;
        EXPECT_STREQ(bank->getDeviceName(0)->text(), "Transport");
        EXPECT_STREQ(bank->getDeviceName(1)->text(), "ZOV Mixer");
        EXPECT_STREQ(bank->getDeviceName(2)->text(), "Tascam US-428");
    }
    // The layers in the order the entries first name them.
    const char* layers[] = {"Locator", "Set Locator", "No Compare", "Compare", "EQ Lo", "EQ LoMid", "EQ HiMid", "EQ Hi",
                            "Shuttle", "Aux 1",       "Aux 2",      "Aux 3",   "Aux 4", "Mute",     "Solo",     "Select",
                            "Rec Enable", "No Assign", "Assign"};
    PUniRemoteBank* first = us->getBank(0);
    ASSERT_EQ(first->getLayerCount(), int32_t(std::size(layers)));
    for (int32_t i = 0; i < first->getLayerCount(); ++i)
        EXPECT_STREQ(first->getLayerName(i)->text(), layers[i]) << i;
}

TEST_F(US428RemoteTest, ClassesAndTheirCopies)
{
    connect();
    EXPECT_STREQ(us->getClassName(), "PUS428Remote");
    EXPECT_TRUE(us->isA("PUniRemote"));
    EXPECT_TRUE(us->isA("PMidiRemote"));
    auto* bank = dynamic_cast<PUS428RemoteZOVBank*>(us->getBank(13));
    ASSERT_NE(bank, nullptr);
    EXPECT_TRUE(bank->isA("PUS428RemoteBank"));
    EXPECT_TRUE(bank->isA("FShared"));
    // The bank class names FShared as its base: the generic bank is not among its names.
    EXPECT_FALSE(bank->isA("PUniRemoteBank"));
    auto* copy = dynamic_cast<PUS428RemoteZOVBank*>(bank->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->firstChannel, 104);
    EXPECT_STREQ(copy->getName().text(), "ZOV Group 9-16");
    EXPECT_EQ(copy->getLayerCount(), bank->getLayerCount());
    copy->release();
    const struct {
        const char* name;
        const char* category;
        const char* command;
    } functions[] = {{"F1", "Devices", "Mixer"}, {"F2", "Edit", "Open"},     {"F3", "File", "Close"},
                     {"F1+Set", "", ""},         {"F2+Set", "File", "Close"}, {"F3+Set", "", ""}};
    ASSERT_EQ(us->getCommandButtonCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(us->getCommandButton(i)->getName(), functions[i].name);
        EXPECT_STREQ(us->getCommandButton(i)->getCategory(), functions[i].category);
        EXPECT_STREQ(us->getCommandButton(i)->getCommand(), functions[i].command);
        // A button's copy has its own names, the same ones.
        auto* button = dynamic_cast<PRemoteCommandButton*>(us->getCommandButton(i)->clone());
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->getName(), functions[i].name);
        EXPECT_STREQ(button->getCategory(), functions[i].category);
        EXPECT_STREQ(button->getCommand(), functions[i].command);
        EXPECT_NE(button->getName(), us->getCommandButton(i)->getName());
        EXPECT_EQ(button->getMidiMaximum(), 1);
        button->release();
    }
}

TEST_F(US428RemoteTest, ConnectionLightsTheModesAndTheBankKeys)
{
    connect();
    // Bank 0: "EQ Lo" and the right bank key; the left stays dark, as it was.
    EXPECT_EQ(greeting, (Messages{light(0x0C, true), light(0x08, true)}));
    EXPECT_STREQ(us->getEqMode().text(), "EQ Lo");
    EXPECT_STREQ(us->getAuxMode().text(), "Shuttle");
    EXPECT_STREQ(us->getMuteMode().text(), "Mute");
}

TEST_F(US428RemoteTest, FaderThreeInTheSecondBankDrivesChannelElevenUnlessCompareIsOn)
{
    connect();
    deliver(press(17)); // "Bank Right"
    ASSERT_EQ(us->getBankValue()->getValue(), 1);
    // Both bank keys lit now.
    EXPECT_EQ(takeSent(), (Messages{light(0x07, true)}));
    deliver({cc(66, 90)});
    EXPECT_EQ(value(10, 1025)->getValue(), 90);
    EXPECT_EQ(value(2, 1025)->getValue(), 0);
    EXPECT_EQ(us->getFaderMemory(2).getValue(), 90);
    takeSent();
    // Compare on: the fader moves nothing, and its lights say where the value is.
    // Compare on: the fader stands at its value, so both its lights; then the mode's
    // message and the key's light.
    deliver(press(40)); // "Null"
    EXPECT_EQ(takeSent(), (Messages{light(0x03, 0x02, true), light(0x04, 0x02, true), kCompareOn, light(0x05, true)}));
    ASSERT_TRUE(us->isCompareActive());
    // Bounds: one below the memory, at it, one above.
    const struct {
        uint8_t position;
        int32_t below;
        int32_t above;
        Messages sent;
    } steps[] = {{100, 0, 1, {light(0x03, 0x02, false)}},
                 {90, 1, 1, {light(0x03, 0x02, true)}},
                 {89, 1, 0, {light(0x04, 0x02, false)}},
                 {91, 0, 1, {light(0x03, 0x02, false), light(0x04, 0x02, true)}}};
    for (const auto& s : steps) {
        deliver({cc(66, s.position)});
        EXPECT_EQ(value(10, 1025)->getValue(), 90) << int(s.position);
        EXPECT_EQ(us->getFaderBelow(2).getValue(), s.below) << int(s.position);
        EXPECT_EQ(us->getFaderAbove(2).getValue(), s.above) << int(s.position);
        EXPECT_EQ(takeSent(), s.sent) << int(s.position);
    }
    // The master fader is held too.
    deliver({cc(75, 50)});
    EXPECT_EQ(takeSent(), Messages{});
    // Compare off: the select and record lights show the channels again (all dark), the
    // fader drives its value.
    deliver(press(40));
    EXPECT_EQ(takeSent(), (Messages{light(0x04, 0x02, false), light(0x05, false)}));
    EXPECT_FALSE(us->isCompareActive());
    deliver({cc(66, 20)});
    EXPECT_EQ(value(10, 1025)->getValue(), 20);
}

TEST_F(US428RemoteTest, ALightIsSentOnlyWhenItChanges)
{
    connect();
    const int32_t play = control("Play LED");
    PUniRemoteControlEntry* entry = us->getControlMap()->getControl(play);
    us->sendControl(entry, play, 127);
    us->sendControl(entry, play, 127);
    EXPECT_EQ(takeSent(), (Messages{light(0x01, 0x16, true)}));
    EXPECT_TRUE(us->isLightOn(play));
    us->sendControl(entry, play, 0);
    us->sendControl(entry, play, 0);
    EXPECT_EQ(takeSent(), (Messages{light(0x01, 0x16, false)}));
    // Each remote keeps its own memory: a second surface lights its own key.
    auto* other = new PUS428Remote;
    EXPECT_FALSE(other->isLightOn(play));
    us->sendControl(entry, play, 127);
    EXPECT_FALSE(other->isLightOn(play));
    other->release();
}

TEST_F(US428RemoteTest, BankKeysWrapAndLightTheirEnds)
{
    connect();
    const struct {
        uint8_t key;
        int32_t bank;
        Messages sent;
    } steps[] = {{16, 21, {light(0x07, true), light(0x08, false)}}, // left from the first wraps to the last
                 {16, 20, {light(0x08, true)}},
                 {17, 21, {light(0x08, false)}},
                 {17, 0, {light(0x07, false), light(0x08, true)}}}; // right from the last wraps to the first
    for (const auto& s : steps) {
        deliver(press(s.key));
        EXPECT_EQ(us->getBankValue()->getValue(), s.bank);
        EXPECT_EQ(takeSent(), s.sent) << s.bank;
    }
}

TEST_F(US428RemoteTest, EqKeysChooseTheBandOfTheEncoders)
{
    connect();
    selectChannel(5);
    takeSent();
    deliver(press(45)); // "EQ HiMid"
    EXPECT_EQ(takeSent(), (Messages{light(0x0A, true), light(0x0C, false)}));
    EXPECT_STREQ(us->getEqMode().text(), "EQ HiMid");
    // Relative encoders: +3 then -1.
    const int32_t gain = fourCharCode("EQG0") + 2, frequency = fourCharCode("EQF0") + 2, q = fourCharCode("EQQ0") + 2;
    deliver({cc(72, 3), cc(73, 3), cc(74, 3), cc(72, 0x7F)});
    EXPECT_EQ(value(5, gain)->getValue(), 2);
    EXPECT_EQ(value(5, frequency)->getValue(), 3);
    EXPECT_EQ(value(5, q)->getValue(), 3);
    EXPECT_EQ(value(4, gain)->getValue(), 0);
}

TEST_F(US428RemoteTest, AnAuxKeyPressedAgainReturnsTheWheelToShuttle)
{
    connect();
    selectChannel(3);
    takeSent();
    deliver(press(49)); // "Aux 2"
    EXPECT_EQ(takeSent(), (Messages{light(0x0D, 0x01, true)}));
    deliver({cc(96, 5)});
    EXPECT_EQ(value(3, fourCharCode("FXG0") + 1)->getValue(), 5);
    deliver(press(49));
    EXPECT_EQ(takeSent(), (Messages{light(0x0D, 0x01, false)}));
    EXPECT_STREQ(us->getAuxMode().text(), "Shuttle");
    deliver({cc(96, 5)});
    EXPECT_EQ(value(3, fourCharCode("FXG0") + 1)->getValue(), 5);
}

TEST_F(US428RemoteTest, AssignSwitchesTheSelectedChannelsBandsAndRestoresTheModes)
{
    connect();
    selectChannel(2);
    takeSent();
    deliver(press(52)); // "Assign": its light; the band lights show the bands' switches (off)
    EXPECT_EQ(takeSent(), (Messages{light(0x0C, false), light(0x0F, true)}));
    deliver(press(47)); // "EQ Lo" on "Assign" switches band 1
    EXPECT_EQ(value(2, fourCharCode("EQO0"))->getValue(), 1);
    EXPECT_EQ(takeSent(), (Messages{light(0x0C, true)}));
    deliver(press(47));
    EXPECT_EQ(value(2, fourCharCode("EQO0"))->getValue(), 0);
    EXPECT_EQ(takeSent(), (Messages{light(0x0C, false)}));
    // "No Assign": the assign light off and the EQ mode's light again.
    deliver(press(52));
    EXPECT_EQ(takeSent(), (Messages{light(0x0F, false), light(0x0C, true)}));
    EXPECT_STREQ(us->getEqMode().text(), "EQ Lo");
}

TEST_F(US428RemoteTest, LocatorSetShiftsTheFunctionKeys)
{
    connect();
    std::vector<CountingCommand*> commands;
    for (int32_t n = 0; n < 6; ++n) {
        auto* command = new CountingCommand("Test", ("Function " + std::to_string(n + 1)).c_str());
        GCommandManager::instance().addCommand(command);
        us->getFunctionCommand(n)->setCommand("Test", command->getName().text());
        commands.push_back(command);
    }
    auto runs = [&commands] {
        std::vector<int32_t> out;
        for (CountingCommand* c : commands)
            out.push_back(c->runs);
        return out;
    };
    deliver(press(53)); // "F1"
    EXPECT_EQ(runs(), (std::vector<int32_t>{1, 0, 0, 0, 0, 0}));
    deliver({cc(26, 127)}); // "Locator Set" held
    deliver(press(53));
    deliver(press(55));
    EXPECT_EQ(runs(), (std::vector<int32_t>{1, 0, 0, 1, 0, 1}));
    deliver({cc(26, 0)}); // released: the plain layer again
    deliver(press(54));
    EXPECT_EQ(runs(), (std::vector<int32_t>{1, 1, 0, 1, 0, 1}));
}

TEST_F(US428RemoteTest, RecEnableHeldMakesTheSelectKeysArmTracks)
{
    connect();
    deliver(press(34)); // "Select 3": selects
    EXPECT_EQ(value(2, 4000)->getValue(), 1);
    deliver({cc(41, 127)}); // "Rec Enable" held
    deliver(press(34));
    EXPECT_EQ(value(2, 4002)->getValue(), 1);
    deliver(press(34));
    EXPECT_EQ(value(2, 4002)->getValue(), 0);
    deliver({cc(41, 0)});
    deliver(press(35)); // "Select 4" selects again
    EXPECT_EQ(value(3, 4000)->getValue(), 1);
    EXPECT_EQ(value(3, 4002)->getValue(), 0);
}

TEST_F(US428RemoteTest, DeactivatingSwitchesOffEveryTransmittingControlOnce)
{
    connect();
    deliver(press(40)); // compare on: its light lit
    takeSent();
    us->deactivatePorts(false);
    const Messages off = takeSent();
    ASSERT_EQ(off.size(), 53u);
    EXPECT_EQ(off[0], light(0x00, 0x40, false));  // fader 1
    EXPECT_EQ(off[7], light(0x00, 0x47, false));  // fader 8
    EXPECT_EQ(off[8], light(0x01, 0x13, false));  // "Rewind LED"
    EXPECT_EQ(off[21], light(0x06, false));       // "Solo LED"
    EXPECT_EQ(off[52], light(0x08, false));       // "Bank Right LED"
    // A reconnect lights what is on once more: the surface went dark.
    EXPECT_TRUE(us->activatePorts());
    us->resetBanks();
    FDependencies::getTable().flushDeferred(nullptr);
    const Messages again = takeSent();
    EXPECT_NE(std::find(again.begin(), again.end(), light(0x05, true)), again.end());
    EXPECT_NE(std::find(again.begin(), again.end(), light(0x08, true)), again.end());
}

// A mixing card of the given number of channels, by its exact name.
class US428CardTest : public US428RemoteTest {
protected:
    ValueMixer* addCard(int32_t channels, const char* name = PUS428Remote::kCardDevice)
    {
        card = new ValueMixer(name, channels);
        for (int32_t i = 0; i < channels; ++i)
            addTags(card->channel(i), true);
        studio->addDevice(card, 0);
        return card;
    }
    ValueMixer* card = nullptr;
};

TEST_F(US428CardTest, TheCardsChannelCountChoosesThreeOrSixBanks)
{
    const struct {
        int32_t channels;
        std::vector<const char*> names;
    } cards[] = {{49, {"DS2416 1-8", "DS2416 9-16", "DS2416 17-20,FX-Ret"}},
                 {50, {"DS2416 1-8", "DS2416 9-16", "DS2416 17-24", "DS2416 25-32", "DS2416 33-40", "DS2416 FX-Ret"}},
                 {51, {"DS2416 1-8", "DS2416 9-16", "DS2416 17-24", "DS2416 25-32", "DS2416 33-40", "DS2416 FX-Ret"}}};
    for (const auto& c : cards) {
        addCard(c.channels);
        auto* remote = new PUS428Remote;
        ASSERT_EQ(remote->getBankCount(), 22 + int32_t(c.names.size())) << c.channels;
        for (size_t k = 0; k < c.names.size(); ++k) {
            PUniRemoteBank* bank = remote->getBank(22 + int32_t(k));
            EXPECT_STREQ(bank->getName().text(), c.names[k]) << c.channels;
            EXPECT_TRUE(bank->isTypeOf("PUS428RemoteBank"));
            EXPECT_STREQ(bank->getDeviceName(1)->text(), "Yamaha DS2416");
        }
        remote->release();
        studio->removeDevice(card); // releases it
    }
    // A device of a similar name is not the card.
    addCard(49, "Yamaha DS2416 ");
    auto* remote = new PUS428Remote;
    EXPECT_EQ(remote->getBankCount(), 22);
    remote->release();
}

TEST_F(US428CardTest, TheSmallCardsThirdBankReachesItsEffectReturns)
{
    addCard(49);
    connect();
    deliver(press(16)); // left from the first: the last bank, "DS2416 17-20,FX-Ret"
    ASSERT_EQ(us->getBankValue()->getValue(), 24);
    const struct {
        uint8_t fader;
        int32_t channel;
    } faders[] = {{64, 16}, {67, 19}, {68, 40}, {71, 43}};
    for (const auto& f : faders) {
        deliver({cc(f.fader, 77)});
        EXPECT_EQ(card->channel(f.channel)->values.at(0)->getValue(), 77) << f.channel;
    }
    EXPECT_EQ(card->channel(20)->values.at(0)->getValue(), 0);
    // "Rec Enable" switches the layer on each press, and both layers select.
    deliver(press(41));
    deliver(press(34)); // "Select 3" on "Rec Enable": the card's selection, a push button only
    EXPECT_EQ(card->channel(18)->values.at(4000)->getValue(), 1);
    deliver(press(41));
    deliver(press(35));
    EXPECT_EQ(card->channel(19)->values.at(4000)->getValue(), 1);
}

}} // namespace
} // namespace lumetra::test
