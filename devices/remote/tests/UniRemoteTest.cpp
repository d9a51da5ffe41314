// The generic remote: its default map and banks, what incoming messages do to bound values,
// what goes back to the surface, banks and layers, actions and the display text fitting.
#include <gtest/gtest.h>

#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeValue.h"

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<int>;
using ValueEntry = PUniRemoteBankValueEntry;
using CommandEntry = PUniRemoteBankCommandEntry;

UValue* fader(ValueMixer* mixer, int32_t channel) { return mixer->channel(channel)->queryParameterKind5(1025); }

// Makes the current bank's control `name` drive `entry`.
void assign(PUniRemote* remote, const char* name, PUniDescription* entry)
{
    PUniRemoteBank* bank = remote->getCurrentBank();
    const int32_t index = remote->getControlMap()->findControlByName(name);
    ASSERT_GE(index, 0) << name;
    // The new entry is the control's only one.
    auto* row = bank->getDescription()->getRow(index);
    if (row)
        row->removeAll();
    ASSERT_TRUE(bank->addEntryAt(index, entry));
    bank->changed(1); // the remote binds the bank again
}

TEST_F(RemoteTest, AFreshRemoteHasTheStandardMapAndFourMixerBanksAndBankZeroDrivesTheMixer)
{
    makeRemote();
    ASSERT_NE(remote->getControlMap(), nullptr);
    EXPECT_STREQ(remote->getControlMap()->getName().text(), "Standard MIDI");
    ASSERT_EQ(remote->getBankCount(), 4);
    const char* names[] = {"ZOV 1-16", "ZOV 17-32", "ZOV 33-48", "ZOV 49-64"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(remote->getBankName(i).text(), names[i]);
    EXPECT_EQ(remote->getCurrentBank(), remote->getBank(0));
    EXPECT_STREQ(remote->getCurrentBank()->getDeviceName(0)->text(), "ZOV Mixer");
    // Controller 7 on the fourth channel: the fourth fader, tag 1025 of channel 3.
    EXPECT_EQ(remote->valueForControl("Fader 4"), fader(mixer, 3));
    play({{0xB3, 7, 100}});
    EXPECT_EQ(fader(mixer, 3)->getValue(), 100);
    EXPECT_EQ(fader(mixer, 2)->getValue(), 0);
    // The standard map receives only: nothing goes back.
    EXPECT_TRUE(capture.sent.empty());
    // The second bank drives channels 16-31.
    remote->selectBank(1);
    play({{0xB0, 7, 64}});
    EXPECT_EQ(fader(mixer, 16)->getValue(), 64);
    EXPECT_EQ(fader(mixer, 0)->getValue(), 0);
    // The bank's value reads the bank's name; out of range nothing.
    CmStr text;
    remote->getBankValue()->getString(text);
    EXPECT_STREQ(text.text(), "ZOV 17-32");
    PUniBankValue orphan;
    orphan.getString(text);
    EXPECT_STREQ(text.text(), "");
    EXPECT_EQ(remote->queryParameterKind5(PUniRemote::kBankTag), remote->getBankValue());
}

// Ports deactivated and activated again (a restart restores the remote so, before the studio
// brings it up): the current bank is bound again and the surface drives the mixer at once.
TEST_F(RemoteTest, ARemoteActivatedAgainBindsItsBankAgain)
{
    makeRemote();
    remote->selectBank(1);
    remote->deactivatePorts(false);
    remote->activatePorts();
    ASSERT_NE(remote->getCurrentBank(), nullptr);
    play({{0xB3, 7, 90}});
    const int32_t channel = remote->getCurrentBank() == remote->getBank(0) ? 3 : 19;
    EXPECT_EQ(fader(mixer, channel)->getValue(), 90) << "the fader moves its channel";
    EXPECT_EQ(remote->valueForControl("Fader 4"), fader(mixer, channel));
}

TEST_F(RemoteTest, AbsoluteRelativeToggleAndPushButtonInputMoveTheValueAsTheScaleSays)
{
    makeRemote();
    ValueChannel* channel = mixer->channel(0);
    UIntValue* wide = channel->add(1025, 0, 1000);
    assign(remote, "Fader 1", new ValueEntry(-1, 1025, 0, 0, 0));
    // Absolute: min + value * 1001 / 128.
    const struct {
        int received;
        int32_t expected;
    } absolute[] = {{0, 0}, {1, 7}, {64, 500}, {126, 985}, {127, 993}};
    for (const auto& row : absolute) {
        play({{0xB0, 7, row.received}});
        EXPECT_EQ(wide->getValue(), row.expected) << row.received;
    }
    EXPECT_TRUE(wide->isEditing()); // the gesture stays open for automation
    remote->endEdits();
    EXPECT_FALSE(wide->isEditing());

    // Relative steps on 0..16383 with a 7-bit control: 128 a unit.
    UIntValue* deep = channel->add(1026, 0, 16383);
    remote->getControlMap()->getControl(16)->flags |= PUniRemoteControlEntry::kRelative;
    assign(remote, "Pan 1", new ValueEntry(-1, 1026, 0, 0, 0));
    const struct {
        int32_t start;
        int received;
        int32_t expected;
    } relative[] = {{8192, 0x41, 8192 - 63 * 128}, {8192, 0x3F, 8192 + 63 * 128}, {0, 0x40, 64 * 128},
                    {8192, 0x7F, 8192 - 128},      {8192, 0x01, 8192 + 128},      {16373, 0x40, 16383},
                    {5, 0x7F, 0}};
    for (const auto& row : relative) {
        deep->setValue(row.start);
        play({{0xB0, 10, row.received}});
        EXPECT_EQ(deep->getValue(), row.expected) << std::hex << row.received;
    }

    // Mute: push button and toggle, flips on each press, ignores the release.
    UValue* mute = channel->queryParameterKind5(1027);
    for (int32_t expected : {1, 0, 1}) {
        play({{0xB0, 64, 127}, {0xB0, 64, 0}});
        EXPECT_EQ(mute->getValue(), expected);
    }
}

class CountingCommand : public GCommand {
public:
    CountingCommand() : GCommand("Transport", "Start", "Start") {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

TEST_F(RemoteTest, APushButtonCommandFiresOnThePressOnlyAndAPlainOneOnBoth)
{
    makeRemote();
    GCommandManager::reset();
    auto* command = new CountingCommand;
    GCommandManager::instance().addCommand(command);
    assign(remote, "Mute 2", new CommandEntry(-1, "Transport", "Start", CommandEntry::kPushButton));
    play({{0xB1, 64, 100}, {0xB1, 64, 0}});
    EXPECT_EQ(command->runs, 1);
    assign(remote, "Mute 2", new CommandEntry(-1, "Transport", "Start", 0));
    play({{0xB1, 64, 100}, {0xB1, 64, 0}});
    EXPECT_EQ(command->runs, 3);
    GCommandManager::reset();
}

TEST_F(RemoteTest, FeedbackGoesToTheOtherControlsOfTheValueAndNeverBackToTheMover)
{
    makeRemote();
    PUniRemoteControlMap* map = remote->getControlMap();
    map->getControl(0)->flags |= PUniRemoteControlEntry::kTransmit;  // Fader 1
    map->getControl(16)->flags |= PUniRemoteControlEntry::kTransmit; // Pan 1
    assign(remote, "Pan 1", new ValueEntry(-1, 1025, 0, 0, 0));      // both on channel 0's fader
    remote->refreshFeedback();
    flush();
    capture.sent.clear();
    play({{0xB0, 7, 90}});
    EXPECT_EQ(fader(mixer, 0)->getValue(), 90);
    EXPECT_EQ(capture.sent, (std::vector<Bytes>{{0xB0, 10, 90}}));
    // A change from elsewhere goes to both, once; an unchanged value sends nothing.
    capture.sent.clear();
    fader(mixer, 0)->setValue(20);
    flush();
    fader(mixer, 0)->setValue(20);
    flush();
    EXPECT_EQ(capture.sent, (std::vector<Bytes>{{0xB0, 7, 20}, {0xB0, 10, 20}}));
    // Feedback of 1000 on 0..1000 sends 1000 * 128 / 1001 = 127.
    mixer->channel(0)->add(1025, 0, 1000);
    remote->getCurrentBank()->changed(1);
    capture.sent.clear();
    mixer->channel(0)->queryParameterKind5(1025)->setValue(1000);
    flush();
    EXPECT_EQ(capture.sent, (std::vector<Bytes>{{0xB0, 7, 127}, {0xB0, 10, 127}}));
}

TEST_F(RemoteTest, BanksWrapAndRemovalFollowsTheRules)
{
    makeRemote();
    remote->removeBank(3); // three banks: "ZOV 1-16", "ZOV 17-32", "ZOV 33-48"
    ASSERT_EQ(remote->getBankCount(), 3);
    auto currentName = [&] { return std::string(remote->getCurrentBank()->getName().text()); };
    remote->selectBank(2);
    remote->nextBank();
    EXPECT_EQ(currentName(), "ZOV 1-16");
    remote->previousBank();
    EXPECT_EQ(currentName(), "ZOV 33-48");
    // Through the actions of the "Remote" category.
    auto perform = [&](const char* category, const char* name) {
        auto* action = new GAction(category, name);
        FMessage message(kActionPerform);
        message.setObject("Action", action, 1);
        return remote->handleMessage(&message);
    };
    EXPECT_TRUE(perform("Remote", "Bank Increment"));
    EXPECT_EQ(currentName(), "ZOV 1-16");
    EXPECT_TRUE(perform("Remote", "Bank Decrement"));
    EXPECT_EQ(currentName(), "ZOV 33-48");
    EXPECT_TRUE(perform("Remote", "ZOV 17-32"));
    EXPECT_EQ(currentName(), "ZOV 17-32");
    perform("Edit", "Bank Increment"); // another category: not the remote's
    EXPECT_EQ(currentName(), "ZOV 17-32");

    // Removing the current second selects the first (1 is not below 2: wrap to 0).
    EXPECT_TRUE(remote->removeBank(1));
    EXPECT_EQ(currentName(), "ZOV 1-16");
    EXPECT_EQ(remote->getBankValue()->getValue(), 0);
    ASSERT_TRUE(remote->addBank(nullptr));
    remote->getBank(2)->setName("Third");
    remote->selectBank(2);
    EXPECT_TRUE(remote->removeBank(2)); // the current third: lowered to 1, then wraps
    EXPECT_EQ(currentName(), "ZOV 1-16");
    ASSERT_TRUE(remote->addBank(nullptr));
    remote->getBank(2)->setName("Third");
    remote->selectBank(0);
    EXPECT_TRUE(remote->removeBank(0)); // the current first: the one that was third
    EXPECT_EQ(currentName(), "Third");
    EXPECT_TRUE(remote->removeBank(0));
    EXPECT_FALSE(remote->removeBank(0)); // never the last one
    EXPECT_FALSE(remote->removeBank(5));
    EXPECT_EQ(remote->getBankCount(), 1);
}

TEST_F(RemoteTest, ALayerSwitchesOnlyTheControlsThatHaveAnEntryOnIt)
{
    makeRemote();
    PUniRemoteBank* bank = remote->getCurrentBank();
    ASSERT_TRUE(bank->addLayer("Shift"));
    auto* shifted = new ValueEntry(-1, 1025, 5, 0, 0);
    ASSERT_TRUE(bank->addEntryOnLayer("Shift", "Fader 1", shifted));
    bank->changed(1);
    EXPECT_EQ(remote->valueForControl("Fader 1"), fader(mixer, 0)); // the layer -1 entry first
    EXPECT_TRUE(remote->selectLayer("Shift"));
    EXPECT_EQ(remote->valueForControl("Fader 1"), fader(mixer, 5));
    EXPECT_EQ(remote->valueForControl("Fader 2"), fader(mixer, 1)); // no entry on the layer
    ASSERT_TRUE(bank->addLayer("Other"));
    EXPECT_TRUE(remote->selectLayer("Other"));
    EXPECT_EQ(remote->valueForControl("Fader 1"), fader(mixer, 5)); // kept
    bank->changed(1);
    EXPECT_EQ(remote->valueForControl("Fader 1"), fader(mixer, 5)); // kept when bound again
    EXPECT_FALSE(remote->selectLayer("Missing"));
}

TEST_F(RemoteTest, ControlsPastTheBoundTablesAndScalesThatWrapBindNothing)
{
    makeRemote();
    PUniRemoteControlMap* map = remote->getControlMap();
    // Controls 510..513: the last two tables' slots and the first two past them.
    while (map->getControlCount() < 514)
        map->addControl(new PUniRemoteControlEntry(std::to_string(map->getControlCount()).c_str(), 176, 1, 70, 127, 1));
    PUniRemoteBank* bank = remote->getCurrentBank();
    for (int32_t i = 510; i < 514; ++i)
        ASSERT_TRUE(bank->addEntryAt(i, new ValueEntry(-1, 1025, i - 500, 0, 0)));
    bank->changed(1);
    EXPECT_EQ(remote->getBoundValue(510), fader(mixer, 10));
    EXPECT_EQ(remote->getBoundValue(511), fader(mixer, 11));
    EXPECT_EQ(remote->getBoundValue(512), nullptr);
    remote->handleControl(513, 100); // unbound: nothing, no fault
    EXPECT_EQ(fader(mixer, 13)->getValue(), 0);

    // A control maximum of 0xFFFFFFFF and a value range that wraps to 0 bind nothing.
    map->getControl(0)->max = 0xFFFFFFFFu;
    map->getControl(0)->flags |= PUniRemoteControlEntry::kTransmit;
    mixer->channel(1)->add(1025, int32_t(0x80000000), 0x7FFFFFFF);
    bank->changed(1);
    EXPECT_EQ(remote->getBoundValue(0), nullptr);
    EXPECT_EQ(remote->getBoundValue(1), nullptr);
    play({{0xB1, 7, 5}});
    EXPECT_EQ(mixer->channel(1)->queryParameterKind5(1025)->getValue(), int32_t(0x80000000));
    // One below the wrap binds and scales.
    map->getControl(0)->max = 0xFFFFFFFEu;
    bank->changed(1);
    EXPECT_NE(remote->getBoundValue(0), nullptr);
}

// The transport's stop switch and its two positions (the one shown, the one that locates).
class FakeTransport : public PDevice {
public:
    FakeTransport() : PDevice("Transport"), shown(gTransport().getMusicalDomain(), false),
                      located(gTransport().getMusicalDomain(), false)
    {
    }
    UValue* queryParameterKind5(int32_t tag) override
    {
        switch (tag) {
        case PUniRemote::kTransportStopTag: return &stop;
        case PUniRemote::kTransportPositionTag: return &located;
        case PUniRemote::kTransportDisplayTag: return &shown;
        default: return nullptr;
        }
    }
    UIntValue stop{0, 1};
    TTimeValue shown;
    TTimeValue located;
};

int32_t gNow = 1000;
int32_t fakeClock() { return gNow; }

TEST_F(RemoteTest, AJogMovesOneBeatAMessageAndLocatesOnceItSettles)
{
    TGTransport::resetForTesting();
    gTransport().setDisplayDomain(kDomainMusical);
    auto* transport = new FakeTransport;
    studio->addDevice(transport, 0);
    PUniRemote::setClock(&fakeClock);
    makeRemote();
    PUniRemoteBank* bank = remote->getCurrentBank();
    bank->addDevice("Transport");
    const int32_t transportIndex = bank->findDevice("Transport");
    PUniRemoteControlMap* map = remote->getControlMap();
    map->addControl(new PUniRemoteControlEntry("Jog", 176, 0, 60, 127, 1 | PUniRemoteControlEntry::kRelative));
    ASSERT_TRUE(bank->addEntryAt(map->getControlCount() - 1,
                                 new ValueEntry(-1, PUniRemote::kTransportDisplayTag, -1, transportIndex, 0)));
    bank->changed(1);
    ASSERT_EQ(remote->valueForControl("Jog"), &transport->shown);
    const double start = TTime(gTransport().getMusicalDomain(), transport->shown.getTime()).getValue();
    // A zero step, three steps forward (1, 2 and 5 units: one beat each), one back.
    for (int step : {0x00, 0x01, 0x02, 0x05, 0x7F}) {
        gNow += 40;
        play({{0xB0, 60, step}});
    }
    const double moved = TTime(gTransport().getMusicalDomain(), transport->shown.getTime()).getValue();
    EXPECT_DOUBLE_EQ(moved - start, 2 * 480.0);
    EXPECT_TRUE(transport->shown.isEditing());
    // Not yet 150 ms after the last message: nothing located.
    gNow += 150;
    idle();
    EXPECT_TRUE(transport->shown.isEditing());
    EXPECT_DOUBLE_EQ(TTime(gTransport().getMusicalDomain(), transport->located.getTime()).getValue(), start);
    gNow += 1;
    idle();
    EXPECT_FALSE(transport->shown.isEditing());
    EXPECT_DOUBLE_EQ(TTime(gTransport().getMusicalDomain(), transport->located.getTime()).getValue(), moved);
    // In a linear domain the steps count in its units.
    gTransport().setDisplayDomain(kDomainSeconds);
    play({{0xB0, 60, 0x03}});
    EXPECT_NEAR(TTime(gSecondsDomain, transport->shown.getTime()).getValue() -
                    TTime(gSecondsDomain, transport->located.getTime()).getValue(),
                3.0, 1e-9);
    PUniRemote::setClock(nullptr);
    TGTransport::resetForTesting();
}

TEST(UniRemoteText, FormatTextFitsTheDisplayWidth)
{
    const struct {
        const char* text;
        int32_t width;
        int32_t alignment;
        const char* expected;
    } rows[] = {
        {"Volume", 4, 0, "Volu"},         {"Channel 12", 6, 0, "Chan12"}, {"-12.5", 3, 0, "-12"},
        {"Pan", 6, 1, "   Pan"},          {"Pan", 6, 2, " Pan"},          {"Pan", 6, 0, "Pan"},
        {"Pan", 3, 1, "Pan"},             {"Pans", 3, 0, "Pan"},          {"My Vol", 4, 0, "MyVo"},
        {"12345", 4, 0, "1234"},          {"Track 12345", 4, 0, "T345"},  {"", 2, 1, "  "},
    };
    for (const auto& row : rows) {
        std::string out;
        PUniRemote::formatText(out, row.text, row.width, row.alignment);
        EXPECT_EQ(out, row.expected) << row.text << " " << row.width;
    }
}

}} // namespace
} // namespace lumetra::test
