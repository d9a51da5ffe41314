// The effect device "ZOV Effects" over the mixer's real slots: where each kind of effect
// hangs, the channels' plug-in tags reaching the right insert, played program automation
// truncating while a user's change rounds, the timed call applying what is due, a stop
// ending the edits, the transport registration and the automation switches plug-ins hear.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PDeviceAutomation.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "zovhost/mixer/ZOVFXDevice.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// An automation that only marks a node as automated.
class MarkerAutomation : public PDeviceAutomation {
public:
    // The overrides do nothing, so a parameter that moves while this is attached was not moved by
    // it but by the effect's own event queue.
    CmObject* clone() const override { return nullptr; }
    void setWriteEnabled(bool) override {}
    void setReadEnabled(bool) override {}
    bool recordValue(double, PDeviceNode*, UValue*) override { return false; }
    void applyEvent(CmObject*) override {}
    void setDevice(PDeviceNode*) override {}
};

std::vector<std::string> childNames(const FNode* node)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        names.emplace_back(node->getChild(i)->getName().text());
    return names;
}

// Gives the nodes themselves, since several effects share the name Plain and a comparison by name
// could not tell them apart.
std::vector<const FNode*> children(const FNode* node)
{
    std::vector<const FNode*> out;
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        out.push_back(node->getChild(i));
    return out;
}

class ZovFxDeviceTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        ChannelGainTable::resetForTesting();
        for (const auto& [name, kind] : {std::pair{"Plain", fixture::kPlain}, {"Synth", fixture::kSynth}})
            builtIn(name, kind);
        build("");
        // The mixer starts after the plug-in list is built, and deck.number() runs after both
        // channels exist. The tests address an insert by its channel's getNumber().
        ASSERT_TRUE(ZOVMixerDevice::startup());
        deck.setMixer(ZOVMixerDevice::get());
        first = mixer().createChannel(0x01000000u, false, false);
        second = mixer().createChannel(0x01000100u, false, false);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        deck.number();
    }
    void TearDown() override
    {
        // The mixer goes first, while the plug-in side that its effects come from still stands.
        // One test has shut it down already, so this can be a second call.
        ZOVMixerDevice::shutdown();
        ChannelGainTable::resetForTesting();
        PlugInTest::TearDown();
    }
    ZOVMixerDevice& mixer() { return *ZOVMixerDevice::get(); }
    ZOVFXDevice& effects() { return *ZOVFXDevice::get(); }
    ANEffect* install(int32_t kind, int32_t channel, int32_t slot, const char* name = "Plain")
    {
        EXPECT_EQ(mixer().installEffect(kind, channel, slot, indexOf(name)), 1);
        return manager().getEffect(kind, channel, slot);
    }
    static void queue(ANEffect* effect, int32_t tag, double time, float value)
    {
        auto* event = new PParamEvent(effect, tag, time, value);
        // The test drops its reference right after the hand-over but the event is played later, so
        // the queue has to keep one of its own.
        effect->receiveAutomationEvent(event);
        event->release();
    }

    LogEngine log;
    FakeDeck deck;
    ZOVChannel* first = nullptr;
    ZOVChannel* second = nullptr;
};

TEST_F(ZovFxDeviceTest, EveryKindHangsWhereItBelongsAndLeavesWithItsSlot)
{
    ASSERT_NE(ZOVFXDevice::get(), nullptr);
    EXPECT_STREQ(effects().getName().text(), "ZOV Effects");
    EXPECT_EQ(childNames(&effects()), (std::vector<std::string>{"Send Effects", "Master Inserts", "ZOV Synths"}));

    // Sends, masters and instruments belong to no channel and are installed with channel -1. Slot
    // 1 of the sends stays empty and leaves no gap in the tree: the children are send0 and send2.
    ANEffect* send0 = install(kSendEffectKind, -1, 0);
    ANEffect* send2 = install(kSendEffectKind, -1, 2);
    ANEffect* master = install(kMasterEffectKind, -1, 1);
    ANEffect* synth = install(kInstrumentKind, -1, 0, "Synth");
    ANEffect* insertA = install(kInsertEffectKind, first->getNumber(), 0);
    ANEffect* insertB = install(kInsertEffectKind, first->getNumber(), 1);
    ANEffect* insertC = install(kInsertEffectKind, second->getNumber(), 1);
    ASSERT_TRUE(send0 && send2 && master && synth && insertA && insertB && insertC);

    using Nodes = std::vector<const FNode*>;
    EXPECT_EQ(children(effects().getSendEffectsNode()), (Nodes{send0, send2}));
    EXPECT_EQ(children(effects().getMasterInsertsNode()), (Nodes{master}));
    EXPECT_EQ(children(effects().getSynthsNode()), (Nodes{synth}));
    // Inserts hang below their own channel's node, not below the device, but the device still
    // keeps one flat list of them across the channels.
    EXPECT_EQ(effects().getInsertEffects(), (std::vector<ANEffect*>{insertA, insertB, insertC}));
    EXPECT_STREQ(first->getInsertNode()->getName().text(), "Insert Effects");
    EXPECT_EQ(children(first->getInsertNode()), (Nodes{insertA, insertB}));
    EXPECT_EQ(children(second->getInsertNode()), (Nodes{insertC}));
    EXPECT_EQ(send0->getDevice(), &effects());

    // Emptying or replacing a slot takes the old effect out of the tree.
    ASSERT_EQ(mixer().installEffect(kSendEffectKind, -1, 0, -1), 1);
    // Plug-in index -1 empties a slot. Installing into a filled slot replaces its effect, so
    // insertC leaves the tree and the new one takes its place.
    ASSERT_EQ(mixer().installEffect(kInsertEffectKind, first->getNumber(), 0, -1), 1);
    ANEffect* replaced = install(kInsertEffectKind, second->getNumber(), 1);
    EXPECT_EQ(children(effects().getSendEffectsNode()), (Nodes{send2}));
    EXPECT_EQ(children(first->getInsertNode()), (Nodes{insertB}));
    EXPECT_EQ(children(second->getInsertNode()), (Nodes{replaced}));
    EXPECT_EQ(effects().getInsertEffects(), (std::vector<ANEffect*>{insertB, replaced}));

    // Null and kinds the device does not show are ignored.
    effects().addEffect(nullptr);
    effects().removeEffect(nullptr);
    const int32_t kind = master->getKind();
    // The kind is changed for a moment to one the device does not show. Adding must then not list
    // the effect twice, and removing must not take it out. The old kind is put back so that the
    // effect again matches the slot it sits in.
    master->setKind(kOfflineEffectKind);
    effects().addEffect(master);
    effects().removeEffect(master);
    master->setKind(kind);
    EXPECT_EQ(children(effects().getMasterInsertsNode()), (Nodes{master}));

    // An insert whose channel the mixer does not know is still listed (and played).
    ANEffect* orphan = install(kInsertEffectKind, 40, 0);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(effects().getInsertEffects().back(), orphan);
    EXPECT_EQ(orphan->getParent(), nullptr);
    // The shutdown deletes the effects while the tree still shows them (the sanitizer
    // watches the tree let go of them).
}

TEST_F(ZovFxDeviceTest, ChannelTagsReachTheirSlotAndItem)
{
    ANEffect* slot0 = install(kInsertEffectKind, first->getNumber(), 0);
    ANEffect* slot1 = install(kInsertEffectKind, first->getNumber(), 1);
    ANEffect* other = install(kInsertEffectKind, second->getNumber(), 1);
    ASSERT_TRUE(slot0 && slot1 && other);
    // With five programs the value 1.0 is program 4, and 0.125 * 4 = 0.5 is cut to program 0.
    slot1->getRecord()->numPrograms = 5;

    struct Case {
        int32_t tag;
        ANEffect* effect;
        int32_t parameter; // -1: the program
    };
    // A tag is 6000 + 256 * slot + item. Item 0 is the program and item n is parameter n - 1, so
    // 6259 = 6000 + 256 + 3 means slot 1, parameter 2, and 6256 is the program of slot 1.
    const Case cases[] = {
        {6001, slot0, 0}, {6003, slot0, 2}, {6257, slot1, 0}, {6259, slot1, 2}, {6256, slot1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        for (float v : {0.125f, 1.0f}) {
            first->playAutomation(c.tag, -1.0, v);
            if (c.parameter >= 0)
                EXPECT_FLOAT_EQ(c.effect->getParameter(c.parameter), v);
            else
                EXPECT_EQ(c.effect->getProgram(), v == 1.0f ? 4 : 0);
        }
    }
    // The other channel's insert in the same slot never moved.
    EXPECT_FLOAT_EQ(other->getParameter(0), 0.25f);
    EXPECT_EQ(other->getProgram(), 0);

    // Parameter 16 of slot 1 is past this plug-in's three: nothing happens, nothing breaks.
    first->playAutomation(6273, -1.0, 0.5);
    ZOVFXDevice::setInsertParameter(first->getNumber(), 6273, 0.5f);

    // The channel lists its inserts' items after its own 83 parameters, slot by slot.
    EXPECT_EQ(first->getParameterCount(), 83 + 2 * 4);
    EXPECT_EQ(second->getParameterCount(), 83 + 4);
    // Each insert adds four rows, its program and three parameters, so slot 0 fills rows 83 to 86
    // and slot 1 rows 87 to 90. Row 91 is past the end and gives -1. The -2 is a mark of this test
    // for a row of the channel's own table, not a result.
    for (const auto& [index, tag] : {std::pair{82, -2}, {83, 6000}, {86, 6003}, {87, 6256}, {90, 6259}, {91, -1}}) {
        const int32_t at = first->getParameterValue(index);
        if (tag == -2)
            EXPECT_LT(at, 6000) << "the last row of the channel's own table";
        else
            EXPECT_EQ(at, tag) << index;
    }
    // The second channel has nothing in slot 0, and an empty slot takes up no rows, so its first
    // plug-in row is already the program of slot 1.
    EXPECT_EQ(second->getParameterValue(83), 6256);

    // Names and values come from the insert the tag names.
    CmStr name;
    ASSERT_TRUE(first->getParameterName(6257, name));
    EXPECT_STREQ(name.text(), "INS2 Plain Drive");
    ASSERT_TRUE(first->getParameterText(6258, name, 20));
    EXPECT_STREQ(name.text(), "Tone");
    ASSERT_TRUE(first->getParameterName(6256, name));
    EXPECT_STREQ(name.text(), "INS2 Plain Program");
    EXPECT_EQ(first->queryParameterKind5(6257), slot1->getValueForTag(6257));
    EXPECT_EQ(first->queryParameterKind5(6001), slot0->getValueForTag(6001));
    EXPECT_EQ(first->queryParameterKind5(6513), nullptr) << "slot 2 holds nothing";

    // Events for plug-in tags are queued at their insert and applied when due.
    auto* event = new PParamEvent(first, 6259, 2.0, 0.625f);
    // The event names the channel, not the insert; tag 6259 leads it to slot 1, parameter 2. That
    // still holds 1.0 from the loop above, so playing up to 1.0 must leave it, while playing up to
    // 2.0 includes the event due exactly then.
    first->receiveAutomationEvent(event);
    event->release();
    effects().playAutomationUpTo(1.0);
    EXPECT_FLOAT_EQ(slot1->getParameter(2), 1.0f);
    effects().playAutomationUpTo(2.0);
    EXPECT_FLOAT_EQ(slot1->getParameter(2), 0.625f);
}

TEST_F(ZovFxDeviceTest, PlayedProgramsTruncateWhileTheUsersChangeRounds)
{
    ANEffect* insert = install(kInsertEffectKind, first->getNumber(), 0);
    ASSERT_NE(insert, nullptr);
    struct Case {
        int32_t programs;
        float value;
        int32_t played;
        int32_t chosen;
    };
    // The value is scaled by the program count less one. With five programs 0.9 gives 3.6, played
    // as 3 and chosen as 4; 0.625 gives 2.5, played as 2 and chosen as 3; 0.6 gives 2.4 and ends
    // at 2 both ways. A single program scales to 0 whatever the value.
    const Case cases[] = {
        {5, 0.9f, 3, 4}, {5, 0.0f, 0, 0}, {5, 1.0f, 4, 4}, {5, 0.6f, 2, 2}, {5, 0.625f, 2, 3},
        {1, 0.9f, 0, 0}, {1, 1.0f, 0, 0}, {2, 0.49f, 0, 0}, {2, 0.5f, 0, 1},
    };
    const int32_t number = first->getNumber();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.programs) + " " + std::to_string(c.value));
        insert->getRecord()->numPrograms = c.programs;
        // Starting on the last program makes a played 0 visible as a real change when there is
        // more than one.
        insert->setProgram(c.programs - 1);
        ZOVFXDevice::playInsertAutomation(number, 0.0, 6000, c.value);
        EXPECT_EQ(insert->getProgram(), c.played);
        insert->setProgram(c.programs > 1 ? 1 : 0);
        ZOVFXDevice::setInsertParameter(number, 6000, c.value);
        EXPECT_EQ(insert->getProgram(), c.chosen);
    }
    // A user's parameter change reaches the plug-in as well.
    insert->getRecord()->numPrograms = 2;
    ZOVFXDevice::setInsertParameter(number, 6002, 0.375f);
    EXPECT_FLOAT_EQ(insert->getParameter(1), 0.375f);
}

TEST_F(ZovFxDeviceTest, TheTimedCallAppliesWhatIsDueOnAutomatedNodesAndEveryInsert)
{
    ANEffect* master = install(kMasterEffectKind, -1, 0);
    ANEffect* send = install(kSendEffectKind, -1, 0);
    ANEffect* synth = install(kInstrumentKind, -1, 0, "Synth");
    ANEffect* insert = install(kInsertEffectKind, second->getNumber(), 0);
    ASSERT_TRUE(master && send && synth && insert);
    auto* automation = new MarkerAutomation();
    // Master and synth share one automation, which the test releases at once because the nodes
    // keep it. The send gets none, and so the timed call passes it by. The insert gets none
    // either, yet it is played, since inserts do not need one.
    master->setAutomation(automation);
    synth->setAutomation(automation);
    automation->release();

    for (ANEffect* effect : {master, send, synth}) {
        queue(effect, ANEffect::kFirstParameterTag, 0.5, 0.125f);
        queue(effect, ANEffect::kFirstParameterTag, 1.5, 0.875f);
    }
    queue(insert, 6001, 0.5, 0.125f);
    queue(insert, 6001, 1.5, 0.875f);

    effects().playAutomationUpTo(1.0);
    EXPECT_FLOAT_EQ(master->getParameter(0), 0.125f);
    EXPECT_FLOAT_EQ(synth->getParameter(0), 0.125f);
    EXPECT_FLOAT_EQ(insert->getParameter(0), 0.125f);
    EXPECT_FLOAT_EQ(send->getParameter(0), 0.25f) << "a node without automation is skipped";
    effects().playAutomationUpTo(1.5);
    EXPECT_FLOAT_EQ(master->getParameter(0), 0.875f);
    EXPECT_FLOAT_EQ(insert->getParameter(0), 0.875f);
    // Played events leave the queue; the events of the skipped send are still waiting in its own.
    EXPECT_EQ(master->getAutomationQueue().getFirstEvent(), nullptr);
    EXPECT_NE(send->getAutomationQueue().getFirstEvent(), nullptr);
    master->setAutomation(nullptr);
    synth->setAutomation(nullptr);
}

TEST_F(ZovFxDeviceTest, StoppingEndsEveryEditAndThePortsFollowTheTransport)
{
    ANEffect* send = install(kSendEffectKind, -1, 0);
    ANEffect* insert = install(kInsertEffectKind, first->getNumber(), 1);
    ASSERT_TRUE(send && insert);
    UValue* sendValue = send->getValueForTag(ANEffect::kFirstParameterTag + 1);
    UValue* insertValue = insert->getValueForTag(6257);
    ASSERT_TRUE(sendValue && insertValue);
    sendValue->setEditing(true);
    insertValue->setEditing(true);

    TGTransport& transport = TGTransport::instance();
    // The transport is a shared instance, so the client count is compared with its earlier value
    // and not with a fixed number.
    const int32_t clients = transport.getClientCount();
    ASSERT_TRUE(effects().activatePorts());
    EXPECT_TRUE(effects().isTimerActive());
    EXPECT_EQ(transport.getClientCount(), clients + 1);
    // The broadcast the transport's timer thread makes when it stops.
    ASSERT_TRUE(transport.TTransport::stop());
    EXPECT_FALSE(sendValue->isEditing());
    EXPECT_FALSE(insertValue->isEditing());
    // Deactivating stops the timer and takes the device off the client list, which brings the
    // count back to where it began.
    ASSERT_TRUE(effects().deactivatePorts(false));
    EXPECT_FALSE(effects().isTimerActive());
    EXPECT_EQ(transport.getClientCount(), clients);
}

TEST_F(ZovFxDeviceTest, NamesWithoutAnInsertAndTheSwitchesPlugInsHear)
{
    std::string name;
    // The call succeeds even for an empty slot and gives a text to show, with slots counted from
    // one; the value lookup gives null instead.
    ASSERT_TRUE(ZOVFXDevice::getInsertParameterName(first->getNumber(), 6001, name, -1));
    EXPECT_EQ(name, "Insert 1 Not found");
    EXPECT_EQ(ZOVFXDevice::getInsertValue(first->getNumber(), 6001), nullptr);

    ANEffect* master = install(kMasterEffectKind, -1, 0);
    ASSERT_NE(master, nullptr);
    struct Case {
        int32_t read, write;
        intptr_t answer;
    };
    // The answer is 1 + read + 2 * write, the four states a VST host can report: off, read, write,
    // and both.
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 2}, Case{0, 1, 3}, Case{1, 1, 4}}) {
        effects().getReadEnableValue()->setValue(c.read);
        effects().getWriteEnableValue()->setValue(c.write);
        EXPECT_EQ(ZOVFXDevice::isAutomationReadOn(), c.read != 0);
        EXPECT_EQ(ZOVFXDevice::isAutomationWriteOn(), c.write != 0);
        ZovEffectRecord* record = master->getRecord();
        EXPECT_EQ(AFxManager::hostCallback(record, audioMasterGetAutomationState, 0, 0, nullptr, 0.0f), c.answer);
    }

    // From here on the effect and the channels must not be touched. The static functions have to
    // cope with a missing device: the name call still succeeds with a text, and the last two calls
    // just have to return.
    ZOVMixerDevice::shutdown();
    EXPECT_EQ(ZOVFXDevice::get(), nullptr);
    ASSERT_TRUE(ZOVFXDevice::getInsertParameterName(0, 6001, name, -1));
    EXPECT_EQ(name, "Unknown Insert") << "without a plug-in manager";
    ZOVFXDevice::playInsertAutomation(0, 0.0, 6000, 0.5f);
    ZOVFXDevice::setInsertParameter(0, 6001, 0.5f);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The kind of device track a channel, an effect and the mixer stand for.
TEST_F(ZovFxDeviceTest, DevicesNameTheirDeviceTrackType)
{
    // Where bits are combined, one wins: 0x4 over 0x8 and 0x2 (0xC and 0x6 give 5), 0x8 over 0x2
    // (0xA gives 7), and 0x2 over 0x1 (0x3 gives 1). With none of the upper three set the type is
    // 0.
    const struct {
        int32_t kindBits;
        int32_t type;
    } channels[] = {{0x1, 0}, {0x2, 1}, {0x3, 1}, {0x4, 5}, {0x6, 5}, {0x8, 7}, {0xA, 7}, {0xC, 5}, {0x0, 0}};
    const int32_t kept = first->getKind();
    for (const auto& c : channels) {
        first->setKind(c.kindBits);
        EXPECT_EQ(first->getDeviceTrackType(), c.type) << std::hex << c.kindBits;
    }
    first->setKind(kept);

    ANEffect* effect = install(kSendEffectKind, -1, 0);
    ASSERT_NE(effect, nullptr);
    const int32_t slotKind = effect->getKind();
    const struct {
        int32_t slotKind;
        int32_t type;
    } effects[] = {{-1, 0}, {kSendEffectKind, 2}, {kMasterEffectKind, 3}, {kInsertEffectKind, 2},
                   {kOfflineEffectKind, 0}, {kInstrumentKind, 6}, {kSurroundPannerKind, 0}, {kInputEffectKind, 0}};
    for (const auto& c : effects) {
        // The effect stays in its send slot while its kind is changed, so the kind it was
        // installed with is put back after the loop, before the teardown.
        effect->setKind(c.slotKind);
        EXPECT_EQ(effect->getDeviceTrackType(), c.type) << c.slotKind;
    }
    effect->setKind(slotKind);

    EXPECT_EQ(mixer().getDeviceTrackType(), 4);
}

}} // namespace
} // namespace lumetra::testing
