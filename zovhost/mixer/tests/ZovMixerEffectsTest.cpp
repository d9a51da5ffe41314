// The mixer's effect slots: the install alerts, the type menus (a new effect starts on and
// opens its editor, "Keep" leaves an edited effect alone), the mono-in-stereo warning and
// the enable, solo and bypass rules of the two master inserts.

#include <gtest/gtest.h>

#include "devices/core/PStudio.h"
#include "devices/core/tests/SoloMuteTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using D = ZOVMixerDevice;

// Installs small test plug-ins into the mixer's send, master and channel slots and checks the
// effect manager, the mixer's values and the recorded alerts against each other. Effects go in
// either through installEffect, which takes a slot kind, a channel, a slot and a plug-in list
// index, or through a type menu value, which is that list index plus one with 0 for an empty slot.
// The plug-in list has to be built before the mixer is made, and the mixer has to go before the
// base fixture is torn down.
class ZovMixerEffectsTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        // The gain table is shared by the whole process, so it is reset before the mixer is made
        // and again after it is gone.
        ChannelGainTable::resetForTesting();
        for (const auto& [name, kind] : {std::pair{"Plain", fixture::kPlain}, {"Mono", fixture::kMono},
                                         {"FourOut", fixture::kFourOut}, {"StereoOnly", fixture::kStereoOnly}})
            builtIn(name, kind);
        // Builds the list from the four plug-ins registered above; indexOf then finds them by
        // name.
        build("");
        holder = std::make_unique<MixerHolder>();
        deck.setMixer(holder->mixer);
    }
    void TearDown() override
    {
        // Releases the mixer while the plug-in environment of the base fixture still stands.
        holder.reset();
        ChannelGainTable::resetForTesting();
        PlugInTest::TearDown();
    }
    D& mixer() { return *holder->mixer; }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const dialogs::AlertRecord& record : alerts.records())
            out.push_back(record.request.message);
        return out;
    }

    LogEngine log;
    std::unique_ptr<MixerHolder> holder;
    FakeDeck deck;
};

TEST_F(ZovMixerEffectsTest, EachInstallFailureHasItsAlert)
{
    struct Case {
        int32_t kind;
        const char* plugIn; // null: a list index past the list
        const char* text;   // null: no alert
    };
    // Kind 0 is a send slot, 1 a master insert and 4 an instrument slot. Sends refuse a
    // stereo-only plug-in and master inserts refuse a mono one, while "StereoOnly" fits a master
    // insert and "Plain" fits a send.
    const Case cases[] = {
        {1, "Mono", "Sorry, a stereo effect is required here."},
        {0, "StereoOnly", "Sorry, a mono effect is required here."},
        {4, "Plain", "Sorry, an instrument is required here."},
        {0, nullptr, "Sorry, but the plug-in failed to install."},
        {0, "Plain", nullptr},
        {1, "StereoOnly", nullptr},
    };
    for (const Case& c : cases) {
        alerts.clear();
        const int32_t index = c.plugIn ? indexOf(c.plugIn) : 999;
        const int32_t result = mixer().installEffect(c.kind, -1, 0, index);
        // A result of 1 is success, and it has to go together with the absence of an alert.
        EXPECT_EQ(result == 1, c.text == nullptr) << (c.plugIn ? c.plugIn : "none");
        EXPECT_EQ(messages(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{})
            << (c.plugIn ? c.plugIn : "none");
        // Index -1, the counterpart of menu value 0, empties the slot so that the next case does
        // not meet an effect left by this one.
        mixer().installEffect(c.kind, -1, 0, -1);
    }
    // Too little memory.
    alerts.clear();
    // Only the memory differs here: the same plug-in went into a send slot without trouble in the
    // cases above. The failure is expected as a code below -1.
    AFxManager::setFreeMemorySource([] { return int64_t(1000); });
    EXPECT_LT(mixer().installEffect(0, -1, 1, indexOf("Plain")), -1);
    EXPECT_EQ(messages(), std::vector<std::string>{"Not enough memory."});
}

TEST_F(ZovMixerEffectsTest, AChosenSendEffectStartsOnAndAnEmptyChoiceEmptiesTheSlot)
{
    D& m = mixer();
    m.sendTypes_[2].changeValue(indexOf("Plain") + 1);
    ANEffect* effect = manager().getSendEffect(2);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isActive());
    EXPECT_EQ(m.sendTypes_[2].getValue(), indexOf("Plain") + 1);
    // The switch shows whether at least one send effect is on, so it rises with the new effect and
    // falls when the slot is emptied.
    EXPECT_EQ(m.fxWindow_.getValue(), 1);
    EXPECT_EQ(m.sendLevels_[2].getValue(), 0); // the level stays as the user set it

    m.sendTypes_[2].changeValue(0);
    EXPECT_EQ(manager().getSendEffect(2), nullptr);
    EXPECT_EQ(m.sendTypes_[2].getValue(), 0);
    EXPECT_EQ(m.fxWindow_.getValue(), 0);
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(ZovMixerEffectsTest, CommandOnTheFxWindowSwitchBypassesEverySendEffect)
{
    D& m = mixer();
    m.sendTypes_[0].changeValue(indexOf("Plain") + 1);
    m.sendTypes_[3].changeValue(indexOf("Mono") + 1);
    ASSERT_EQ(m.fxWindow_.getValue(), 1);
    {
        // The key counts as held only inside this block; the checks after it run without a
        // modifier.
        test::SettableModifiers command;
        command.now = command.last = 4;
        // The switch already stands at 1, and the call below passes 0 while it stands at 0. With
        // the key held, the call therefore toggles the bypass whatever number it brings.
        m.fxWindow_.changeValue(1);
        EXPECT_TRUE(manager().isBypassed(0, -1));
        EXPECT_FALSE(manager().getSendEffect(0)->isActive());
        EXPECT_FALSE(manager().getSendEffect(3)->isActive());
        EXPECT_EQ(m.fxWindow_.getValue(), 0) << "the switch shows that no send effect is on";
        m.fxWindow_.changeValue(0);
        EXPECT_FALSE(manager().isBypassed(0, -1));
    }
    // Lifting the bypass gives the effect its former state back, and the window switch follows to
    // 1.
    EXPECT_TRUE(manager().getSendEffect(0)->isActive());
    EXPECT_EQ(m.fxWindow_.getValue(), 1);
}

TEST_F(ZovMixerEffectsTest, ChangingAnEditedEffectAsksAndKeepLeavesIt)
{
    D& m = mixer();
    m.masterTypes_[0].changeValue(indexOf("Plain") + 1);
    ANEffect* effect = manager().getMasterEffect(0);
    ASSERT_NE(effect, nullptr);
    // Marks the effect as edited by hand; this flag is what brings up the question when another
    // type is chosen.
    effect->modified = true;

    alerts.press("Keep");
    m.masterTypes_[0].changeValue(indexOf("StereoOnly") + 1);
    EXPECT_EQ(manager().getMasterEffect(0), effect);
    // The menu had already moved to the new choice, so after "Keep" it must be set back, or it
    // would name a plug-in that is not in the slot.
    EXPECT_EQ(m.masterTypes_[0].getValue(), indexOf("Plain") + 1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Discard all changes to " + effect->getInstanceName() + "?");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Discard", "Keep"}));

    alerts.press("Discard");
    m.masterTypes_[0].changeValue(indexOf("StereoOnly") + 1);
    // The slot is read again here, as the earlier pointer belongs to the effect that was just
    // replaced.
    ASSERT_NE(manager().getMasterEffect(0), nullptr);
    EXPECT_EQ(manager().getMasterEffect(0)->listIndex, indexOf("StereoOnly"));
    EXPECT_EQ(m.masterTypes_[0].getValue(), indexOf("StereoOnly") + 1);
}

TEST_F(ZovMixerEffectsTest, AMonoInsertInAStereoChannelWarnsOncePerPairOfNames)
{
    D& m = mixer();
    ZOVChannel* stereo = m.createChannel(0x01000000u, false, true);
    ZOVChannel* mono = m.createChannel(0x01000000u, false, false);
    ASSERT_TRUE(stereo && mono);
    stereo->setName("Left Right");
    // Numbers the channels; installEffect addresses them by these numbers, so they are read only
    // afterwards.
    deck.number();
    const int32_t s = stereo->getNumber();
    const int32_t mn = mono->getNumber();
    const std::string warning = "You will use the mono plug-in \"" + std::string("Mono") +
                                "\" with the stereo channel \"Left Right\" !";

    EXPECT_EQ(m.installEffect(2, s, 0, indexOf("Mono")), 1);
    // The warning uses the instance name, so the expected text is built from the installed effect
    // and not from the list name.
    const std::string name = manager().getInsertEffect(s, 0)->getInstanceName();
    const std::string expected = "You will use the mono plug-in \"" + name + "\" with the stereo channel \"Left Right\" !";
    EXPECT_EQ(messages(), std::vector<std::string>{expected});
    // The warning belongs to the pair of plug-in name and channel name, not to the slot, so a
    // second copy in the next slot adds no alert.
    EXPECT_EQ(m.installEffect(2, s, 1, indexOf("Mono")), 1); // same names: quiet
    EXPECT_EQ(m.installEffect(2, mn, 0, indexOf("Mono")), 1); // a mono channel: quiet
    EXPECT_EQ(m.installEffect(2, s, 0, indexOf("Plain")), 1); // a stereo plug-in: quiet
    EXPECT_EQ(alerts.records().size(), 1u);
    // A new channel name makes a new pair, so the same plug-in in the same channel warns once
    // more.
    stereo->setName("Other");
    EXPECT_EQ(m.installEffect(2, s, 0, indexOf("Mono")), 1);
    EXPECT_EQ(alerts.records().size(), 2u);
    // The memory of a shown warning is a settings section named by the plug-in name and the
    // channel name joined without a separator.
    FDefaults* section = FDefaultPool::getSection((name + "Left Right").c_str(), 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("Mono2StereoWarningDisplay"), 1);
    // A direct installEffect keeps the channel's type menu in step as well, again as index plus
    // one.
    EXPECT_EQ(stereo->inserts_[0].typeValue_.getValue(), indexOf("Mono") + 1);
    (void)warning;
}

TEST_F(ZovMixerEffectsTest, TheWarningSectionNameIsCutAt255Bytes)
{
    D& m = mixer();
    ZOVChannel* stereo = m.createChannel(0x01000000u, false, true);
    const std::string longName(400, 'n');
    stereo->setName(longName.c_str());
    deck.number();
    EXPECT_EQ(m.installEffect(2, stereo->getNumber(), 0, indexOf("Mono")), 1);
    EXPECT_EQ(alerts.records().size(), 1u);
    std::string section = manager().getInsertEffect(stereo->getNumber(), 0)->getInstanceName() + longName;
    // The channel name alone is longer than the limit, so the cut falls inside it. With a plug-in
    // name of 4 bytes, 251 bytes of the channel name would remain.
    section.resize(255);
    EXPECT_NE(FDefaultPool::getSection(section.c_str(), 0, false), nullptr);
    // The second install has to arrive at the same shortened name, or the pair would not be
    // recognised and would warn again.
    EXPECT_EQ(m.installEffect(2, stereo->getNumber(), 0, indexOf("Mono")), 1);
    EXPECT_EQ(alerts.records().size(), 1u);
}

// The master insert rules: one row per step from a state with both slots filled.
TEST_F(ZovMixerEffectsTest, MasterInsertEnableSoloAndBypassFollowTheirRules)
{
    D& m = mixer();
    // Filled directly and not through the type menus, which would switch the effects on. The first
    // row relies on insert 2 being off.
    ASSERT_EQ(m.installEffect(1, -1, 0, indexOf("Plain")), 1);
    ASSERT_EQ(m.installEffect(1, -1, 1, indexOf("StereoOnly")), 1);
    auto on = [&](int32_t slot) { return manager().getMasterEffect(slot)->isActive(); };

    enum Op { kEnable, kSolo, kBypass };
    struct Step {
        Op op;
        int32_t slot;
        int32_t to;
        // Afterwards: enables, solos, bypass, effects on.
        int32_t enable0, enable1, solo0, solo1, bypass;
        bool on0, on1;
    };
    // Each row starts from the state the row before it left, so the order matters. Enables 1 and 1
    // are saved at the first solo, survive the move of the solo to insert 2 and return at unsolo.
    // Enabling during a bypass brings back only the insert that was switched, not both.
    const Step steps[] = {
        {kEnable, 0, 1, 1, 0, 0, 0, 0, true, false},
        {kEnable, 1, 1, 1, 1, 0, 0, 0, true, true},
        {kSolo, 0, 1, 1, 0, 1, 0, 0, true, false},   // solo with both on: insert 2 goes off
        {kSolo, 1, 1, 0, 1, 0, 1, 0, false, true},   // the solo moves
        {kSolo, 1, 0, 1, 1, 0, 0, 0, true, true},    // unsolo: the saved enables come back
        {kBypass, 0, 1, 0, 0, 0, 0, 1, false, false}, // bypass switches both off
        {kBypass, 0, 0, 1, 1, 0, 0, 0, true, true},  // and back on
        {kBypass, 0, 1, 0, 0, 0, 0, 1, false, false},
        {kEnable, 1, 1, 0, 1, 0, 0, 0, false, true}, // enabling while bypassed clears the bypass
        {kSolo, 0, 1, 1, 0, 1, 0, 0, true, false},
        {kEnable, 0, 0, 0, 1, 0, 0, 0, false, true}, // switching the soloed one off ends the solo
    };
    int32_t n = 0;
    for (const Step& s : steps) {
        // Picks the value the step acts on. The bypass is one switch for both inserts, so the slot
        // of such a row has no effect.
        UValue& value = s.op == kEnable ? static_cast<UValue&>(m.insertEnables_[size_t(s.slot)])
                        : s.op == kSolo ? static_cast<UValue&>(m.insertSolos_[size_t(s.slot)])
                                        : static_cast<UValue&>(m.insertsBypass_);
        value.changeValue(s.to);
        EXPECT_EQ(m.insertEnables_[0].getValue(), s.enable0) << "step " << n;
        EXPECT_EQ(m.insertEnables_[1].getValue(), s.enable1) << "step " << n;
        EXPECT_EQ(m.insertSolos_[0].getValue(), s.solo0) << "step " << n;
        EXPECT_EQ(m.insertSolos_[1].getValue(), s.solo1) << "step " << n;
        EXPECT_EQ(m.insertsBypass_.getValue(), s.bypass) << "step " << n;
        // Asks the effects themselves, as a switch could show the right value while its effect had
        // not followed.
        EXPECT_EQ(on(0), s.on0) << "step " << n;
        EXPECT_EQ(on(1), s.on1) << "step " << n;
        ++n;
    }
}

TEST_F(ZovMixerEffectsTest, AnEmptyMasterSlotRefusesItsSwitches)
{
    D& m = mixer();
    m.insertEnables_[1].changeValue(1);
    // The switch falls back to 0 at once, so it cannot claim an effect that is not there.
    EXPECT_EQ(m.insertEnables_[1].getValue(), 0);
    m.insertSolos_[1].changeValue(1);
    EXPECT_EQ(m.insertSolos_[1].getValue(), 0);
    m.sendEnables_[0].changeValue(1); // nothing to switch
    EXPECT_EQ(m.fxWindow_.getValue(), 0);
}

}} // namespace
} // namespace lumetra::testing
