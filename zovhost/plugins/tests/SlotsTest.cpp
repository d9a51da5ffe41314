// The slot tables: fitting plug-ins into slots, replacing, bypassing, the audio-setting
// changes, the idle pass, closing under the guard and the insert parameter tags.

#include "devices/audio/AOperatorContainer.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SlotsTest : public PlugInTest {
protected:
    void buildAll()
    {
        // Only the first element spells out std::pair. The braced ones after it take no part in
        // deducing the list's type and are converted to it.
        for (const auto& [name, kind] : {std::pair{"Plain", fixture::kPlain}, {"Synth", fixture::kSynth},
                                         {"Mono", fixture::kMono}, {"FourOut", fixture::kFourOut},
                                         {"StereoOnly", fixture::kStereoOnly}})
            builtIn(name, kind);
        // The bundle is in the folder before build gets the path, so that the real plug-in can
        // stand in the list beside the five built-in ones.
        const std::string folder = makeTemporaryFolder("plugins");
        copyBundle(realBundle("Overdrive"), folder);
        build(folder);
    }
};

TEST_F(SlotsTest, EachSlotTakesThePlugInsThatFitIt)
{
    buildAll();
    AFxManager& m = manager();
    struct Case {
        const char* plugIn;
        int32_t kind;
        int32_t expected;
    };
    // A result of 1 means fitted and -1 that the plug-in does not suit the slot. The two named
    // codes tell an effect from an instrument. Mono and StereoOnly are mirror images: the one is
    // taken as a send and refused as a master effect, the other the reverse.
    const Case cases[] = {
        {"Overdrive", kSendEffectKind, 1},   {"Overdrive", kMasterEffectKind, 1}, {"Overdrive", kInsertEffectKind, 1},
        {"Overdrive", kInstrumentKind, AFxManager::kNeedsInstrument},
        {"Mono", kSendEffectKind, 1},        {"Mono", kMasterEffectKind, -1},
        {"StereoOnly", kSendEffectKind, -1}, {"StereoOnly", kMasterEffectKind, 1}, {"FourOut", kInsertEffectKind, -1},
        {"FourOut", kMasterEffectKind, 1},   {"Synth", kInstrumentKind, 1},       {"Synth", kSendEffectKind, 1},
        {"Synth", kInsertEffectKind, AFxManager::kNeedsEffect},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.setEffect(c.kind, 3, 0, indexOf(c.plugIn)), c.expected) << c.plugIn << " kind " << c.kind;
        ANEffect* effect = m.getEffect(c.kind, 3, 0);
        // The slot was emptied after the case before, so an effect found here can come only from
        // this call, and a refused plug-in must leave none behind.
        EXPECT_EQ(effect != nullptr, c.expected == 1) << c.plugIn << " kind " << c.kind;
        if (effect != nullptr) {
            EXPECT_EQ(effect->getKind(), c.kind);
            EXPECT_TRUE(effect->isOpen());
        }
        // An index of -1 empties the slot. It answers 1 even after a refused case, when there is
        // nothing in the slot to take out.
        EXPECT_EQ(m.setEffect(c.kind, 3, 0, -1), 1);
    }
    // Out of range, and the send slots 4 and 5 that are the master slots.
    EXPECT_EQ(m.setSendEffect(6, indexOf("Plain")), 0);
    EXPECT_EQ(m.setInsertEffect(352, 0, indexOf("Plain")), 0);
    // Channel 351 with insert 1 is the last place that is accepted: channel 352 and insert 2 both
    // give 0.
    EXPECT_EQ(m.setInsertEffect(351, 2, indexOf("Plain")), 0);
    EXPECT_EQ(m.setInsertEffect(351, 1, indexOf("Plain")), 1);
    // The table above has StereoOnly refused as a send effect with -1. Send slot 5 takes it
    // because it follows the rule for master effects, and it is the same slot as master slot 1.
    EXPECT_EQ(m.setSendEffect(5, indexOf("StereoOnly")), 1);
    EXPECT_EQ(m.getMasterEffect(1), m.getSendEffect(5));
    EXPECT_EQ(m.setEffect(kInputEffectKind, 0, 0, 0), 1);
    EXPECT_EQ(m.setEffect(kOfflineEffectKind, 0, 0, 0), 0);
    // A plug-in index past the end of the list gives 0, as a slot out of range does, and not the
    // -1 of a plug-in that does not fit.
    EXPECT_EQ(m.setSendEffect(0, 999), 0);
}

TEST_F(SlotsTest, TooLittleMemoryRefusesBeforeAnythingChanges)
{
    buildAll();
    AFxManager& m = manager();
    ASSERT_EQ(m.setSendEffect(0, indexOf("Plain")), 1);
    ANEffect* before = m.getSendEffect(0);
    // The limit is 128 * 1024 = 131072. One less must be refused with -2, and exactly that amount
    // is enough further down.
    AFxManager::setFreeMemorySource([] { return int64_t(131071); });
    EXPECT_EQ(m.setSendEffect(0, indexOf("Mono")), -2);
    EXPECT_EQ(m.setInstrument(0, indexOf("Synth")), -2);
    EXPECT_EQ(m.setInsertEffect(0, 0, indexOf("Plain")), -2);
    EXPECT_EQ(m.setMasterEffect(0, indexOf("StereoOnly")), 1); // no test for master effects
    // The same pointer shows that the refused call neither took the old effect out nor made it
    // anew.
    EXPECT_EQ(m.getSendEffect(0), before);
    AFxManager::setFreeMemorySource([] { return int64_t(131072); });
    EXPECT_EQ(m.setSendEffect(0, indexOf("Mono")), 1);
}

TEST_F(SlotsTest, AReplacedEffectLeavesTheEngineFirstAndIsFreedAfterABlock)
{
    buildAll();
    AFxManager& m = manager();
    // With a running engine a replaced effect cannot be freed at once, since the block in progress
    // may still be using it. It waits in the retired list instead.
    engine.running = true;
    for (int32_t kind : {kSendEffectKind, kInstrumentKind, kInsertEffectKind}) {
        SCOPED_TRACE(kind);
        const char* plugIn = kind == kInstrumentKind ? "Synth" : "Plain";
        ASSERT_EQ(m.setEffect(kind, 5, 1, indexOf(plugIn)), 1);
        ANEffect* old = m.getEffect(kind, 5, 1);
        // The old effect is switched on so that the test can see its state pass to the new one.
        old->setActive(true);
        if (kind == kInsertEffectKind) {
            EXPECT_EQ(engine.inserts[std::pair(5, 1)], old->getRecord());
        }
        // The number is kept because the old object is gone by the end of the round, while its
        // instance entry can still be looked up by number.
        const int32_t instance = old->instanceId;
        // Counting starts again here, so that the 1 below stands for the replacement alone and not
        // for earlier rounds.
        fixture::log().mainsOff = 0;
        ASSERT_EQ(m.setEffect(kind, 5, 1, indexOf(plugIn)), 1);
        EXPECT_EQ(fixture::log().mainsOff, 1); // the old one was switched off
        EXPECT_TRUE(m.getEffect(kind, 5, 1)->isActive()); // the new one takes its state
        EXPECT_EQ(m.getRetiredCount(), 1);
        EXPECT_NE(m.findInstanceEntry(instance), nullptr);
        m.idle(); // the engine is still in the same block
        EXPECT_EQ(m.getRetiredCount(), 1);
        // One more block has gone by, so the engine can no longer be inside the old effect, and
        // the next idle pass may free it.
        ++engine.blocks;
        m.idle();
        EXPECT_EQ(m.getRetiredCount(), 0);
        EXPECT_EQ(m.findInstanceEntry(instance), nullptr);
    }
    // A hold without its release would leave the engine's processing stopped, so the two counts
    // must agree after all three kinds.
    EXPECT_EQ(engine.holds, engine.releases);
}

TEST_F(SlotsTest, BypassingTwiceKeepsTheFirstMemory)
{
    buildAll();
    AFxManager& m = manager();
    ASSERT_EQ(m.setInsertEffect(7, 0, indexOf("Plain")), 1);
    ASSERT_EQ(m.setInsertEffect(7, 1, indexOf("Mono")), 1);
    // One insert is on and the other off. Switching everything on after the bypass would therefore
    // fail the test just as leaving everything off would.
    m.getInsertEffect(7, 0)->setActive(true);
    m.setBypass(kInsertEffectKind, true, 7);
    EXPECT_TRUE(m.isBypassed(kInsertEffectKind, 7));
    EXPECT_FALSE(m.isInsertActive(7));
    // By now both inserts are off. If the second call noted their states again, it would overwrite
    // "on, off" with "off, off", and insert 0 would stay off after the bypass.
    m.setBypass(kInsertEffectKind, true, 7);
    m.setBypass(kInsertEffectKind, false, 7);
    EXPECT_TRUE(m.getInsertEffect(7, 0)->isActive());
    EXPECT_FALSE(m.getInsertEffect(7, 1)->isActive());
    EXPECT_FALSE(m.isBypassed(kInsertEffectKind, 7));

    ASSERT_EQ(m.setSendEffect(2, indexOf("Plain")), 1);
    m.getSendEffect(2)->setActive(true);
    // The effect sits in send slot 2 while the call passes 0: the send effects are bypassed
    // together and not slot by slot.
    m.setBypass(kSendEffectKind, true, 0);
    m.setBypass(kSendEffectKind, true, 0);
    EXPECT_FALSE(m.isActive(kSendEffectKind, 0));
    m.setBypass(kSendEffectKind, false, 0);
    EXPECT_TRUE(m.getSendEffect(2)->isActive());
}

TEST_F(SlotsTest, AnUnchangedAudioChangeSendsNothingButSwitchesBackOn)
{
    buildAll();
    AFxManager& m = manager();
    ASSERT_EQ(m.setSendEffect(0, indexOf("Plain")), 1);
    ASSERT_EQ(m.setInsertEffect(1, 0, indexOf("Plain")), 1);
    m.getSendEffect(0)->setActive(true);
    m.getInsertEffect(1, 0)->setActive(true);
    m.beginAudioChange();
    EXPECT_FALSE(m.getSendEffect(0)->isActive());
    EXPECT_FALSE(m.getInsertEffect(1, 0)->isActive());
    // The log is set to zero after the effects were switched off. A zero that is still there after
    // endAudioChange proves that no value was sent.
    fixture::log().sampleRate = 0.0f;
    fixture::log().blockSize = 0;
    m.endAudioChange(false);
    EXPECT_EQ(fixture::log().sampleRate, 0.0f);
    EXPECT_EQ(fixture::log().blockSize, 0);
    EXPECT_TRUE(m.getSendEffect(0)->isActive());
    EXPECT_TRUE(m.getInsertEffect(1, 0)->isActive());
    // A changed block size reaches every effect.
    m.beginAudioChange();
    // Only the block size differs now, so 256 must arrive while the sample rate in the log keeps
    // its zero.
    engine.blockSize = 256;
    m.endAudioChange(false);
    EXPECT_EQ(fixture::log().blockSize, 256);
    EXPECT_EQ(fixture::log().sampleRate, 0.0f);
}

TEST_F(SlotsTest, TheIdlePassDropsOnlyTheFirstEffectThatAnswersZero)
{
    buildAll();
    AFxManager& m = manager();
    ASSERT_EQ(m.setSendEffect(0, indexOf("Plain")), 1);
    ASSERT_EQ(m.setSendEffect(1, indexOf("Plain")), 1);
    for (int32_t slot : {0, 1}) {
        ZovEffectRecord* record = m.getSendEffect(slot)->getRecord();
        // An answer of 0 to the idle call says that the effect needs no more of them. The host
        // callback below is the way a plug-in asks for idle calls in the first place.
        static_cast<fixture::Effect*>(record->object)->idleAnswer = 0;
        AFxManager::hostCallback(record, audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
    }
    ASSERT_EQ(m.getIdleCount(), 2);
    // Both effects would answer 0, yet one pass takes out just the first, so the count goes from 2
    // to 1 and reaches 0 with the second pass.
    m.idle();
    EXPECT_EQ(m.getIdleCount(), 1);
    EXPECT_FALSE(m.getSendEffect(0)->needsIdle);
    EXPECT_TRUE(m.getSendEffect(1)->needsIdle);
    m.idle();
    EXPECT_EQ(m.getIdleCount(), 0);
}

TEST_F(SlotsTest, AThrowingCloseIsReportedAndTheEffectGoes)
{
    buildAll();
    AFxManager& m = manager();
    // This effect is in no slot, so the test owns it and has to delete it and remove its instance
    // entry at the end.
    ANEffect* effect = m.newEffect(indexOf("Plain"));
    ASSERT_NE(effect, nullptr);
    effect->open();
    effect->setInstanceName("Thrower");
    ZovEffectRecord* record = effect->getRecord();
    // The pointer is static because the replacement must convert to a plain function pointer, and
    // a lambda that captures anything cannot.
    static ZovDispatcherProc original = nullptr;
    original = record->dispatcher;
    record->dispatcher = [](ZovEffectRecord* r, int32_t op, int32_t i, intptr_t v, void* p, float o) -> intptr_t {
        if (op == effClose) {
            original(r, op, i, v, p, o); // frees the plug-in's object
            throw std::runtime_error("close");
        }
        return original(r, op, i, v, p, o);
    };
    ::testing::internal::CaptureStderr();
    // The exception must end inside closeFx. The report carries the instance name, which is why
    // the effect was given one above.
    m.closeFx(effect);
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("Unknown crash in AFxManager::closeFx: Thrower"), std::string::npos) << output;
    EXPECT_EQ(m.findEffect(record), nullptr);
    EXPECT_FALSE(effect->isOpen());
    m.closeFx(nullptr);
    // The effect lets go of the record before it is deleted, because the plug-in's object behind
    // it was already freed by the close.
    effect->attachEffect(nullptr);
    // The number has to be read before the delete, since removeInstance needs it afterwards.
    const int32_t id = effect->instanceId;
    delete effect;
    m.removeInstance(id);
}

TEST_F(SlotsTest, InsertParametersAreNumberedAcrossTheChannelsInserts)
{
    buildAll();
    AFxManager& m = manager();
    EXPECT_EQ(m.getInsertParameterTag(9, 0), -1);
    ASSERT_EQ(m.setInsertEffect(9, 0, indexOf("Plain")), 1);
    ASSERT_EQ(m.setInsertEffect(9, 1, indexOf("Mono")), 1);
    m.getInsertEffect(9, 0)->setInstanceName("Plain");
    // Plain and Mono have four parameters each. A tag is 6000 + 256 * insert + parameter, so
    // running number 4 is the first parameter of the second insert: 6000 + 256 = 6256.
    EXPECT_EQ(m.countInsertParameters(9), 8);
    EXPECT_EQ(m.getInsertParameterTag(9, 0), 6000);
    EXPECT_EQ(m.getInsertParameterTag(9, 3), 6003);
    EXPECT_EQ(m.getInsertParameterTag(9, 4), 6256);
    EXPECT_EQ(m.getInsertParameterTag(9, 7), 6259);
    std::string text;
    EXPECT_TRUE(m.getInsertParameterName(9, 6001, text, -1));
    EXPECT_EQ(text, "INS1 Plain Drive");
    EXPECT_TRUE(m.getInsertParameterName(9, 6000, text, 21));
    EXPECT_EQ(text, "INS1 Plain Program");
    // Below a length of 21 the prefix is left out, even though the 16 characters of "INS1 Plain
    // Drive" would fit into 20. The length includes the closing zero: 6 holds all of "Drive", 5
    // holds "Driv" and 1 holds nothing.
    for (const auto& [length, expected] : {std::pair{20, "Drive"}, {6, "Drive"}, {5, "Driv"}, {1, ""}}) {
        EXPECT_TRUE(m.getInsertParameterName(9, 6001, text, length));
        EXPECT_EQ(text, expected) << length;
    }
    EXPECT_TRUE(m.getInsertParameterName(9, 6004, text, 8)); // beyond the parameters
    EXPECT_EQ(text, "");
    // Tag 6256 means the second insert, and channel 10 has none. The call fails but still fills
    // the text with a message that counts inserts from one.
    EXPECT_FALSE(m.getInsertParameterName(10, 6256, text, -1));
    EXPECT_EQ(text, "Insert 2 Not found");
}

TEST_F(SlotsTest, RemoteTagsFindSendMasterAndInstrumentEffects)
{
    buildAll();
    AFxManager& m = manager();
    ASSERT_EQ(m.setSendEffect(2, indexOf("Plain")), 1);
    ASSERT_EQ(m.setInstrument(1, indexOf("Synth")), 1);
    int32_t kind = -1, parameter = -1;
    // The slot is in the bits from 22 up, the sort of effect in bits 16 to 21 and the parameter in
    // the low 16 bits. Here 18 leads to the send effects and 29 to the instruments.
    EXPECT_EQ(m.findEffectByTag(2 << 22 | 18 << 16 | 5, &kind, &parameter), m.getSendEffect(2));
    EXPECT_EQ(kind, kSendEffectKind);
    EXPECT_EQ(parameter, 5);
    EXPECT_EQ(m.findEffectByTag(1 << 22 | 29 << 16 | 1, &kind, &parameter), m.getInstrument(1));
    EXPECT_EQ(kind, kInstrumentKind);
    EXPECT_EQ(m.findEffectByTag(1 << 22 | 20 << 16, &kind, &parameter), nullptr);
    m.setKnobMode(2);
    EXPECT_EQ(fixture::log().knobMode, 2);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class GraphSlotsTest : public PlugInTest {
protected:
    // The send slots are emptied while the graph still stands, because their effects sit in its
    // operators. The manager may be null if a test ended early.
    void TearDown() override
    {
        AFxManager* m = AFxManager::get();
        if (m != nullptr)
            for (int32_t slot = 0; slot < 4; ++slot)
                m->setSendEffect(slot, -1);
        destroyOperatorGraph();
        PlugInTest::TearDown();
    }
};

TEST_F(GraphSlotsTest, SendEffectsGoIntoTheRootContainersSlots)
{
    const std::string folder = makeTemporaryFolder("plugins");
    copyBundle(realBundle("Overdrive"), folder);
    AFxManager& m = build(folder);
    // The graph exists before the slot is filled, so that setSendEffect finds a root container to
    // put the operator into.
    createOperatorGraph();
    ASSERT_NE(rootContainer(), nullptr);
    ASSERT_EQ(m.setSendEffect(1, indexOf("Overdrive")), 1);
    AOperator* op = rootContainer()->getSendOperator(1);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->getEffect(), m.getSendEffect(1));
    // Switching it on goes through the graph, which resumes the plug-in itself.
    m.getSendEffect(1)->setActive(true);
    EXPECT_TRUE(m.getSendEffect(1)->isActive());
    EXPECT_EQ(m.setSendEffect(1, -1), 1);
    EXPECT_EQ(rootContainer()->getSendOperator(1), nullptr);
}

}} // namespace
} // namespace lumetra::testing
