// The effect instance over a scripted plug-in: the program list, the switching steps, the
// bank size, the parameter tags and values, and automation.

#include <map>
#include <memory>

#include "devices/audio/AOperatorContainer.h"
#include "devices/core/PDeviceAutomation.h"
#include "model/playback/PParamEvent.h"
#include "zovhost/plugins/ZOVParamValue.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"
#include "zovhost/plugins/tests/ScriptedEffect.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The automation of a node: records what it is given.
class RecordingAutomation : public PDeviceAutomation {
public:
    // The tag and value are copied at the moment of recording, so later changes to the value do
    // not alter the entry.
    struct Recorded {
        PDeviceNode* node;
        int32_t tag;
        float normalized;
    };
    std::vector<Recorded> recorded;
    bool echo = false; // sets the value again while recording it, as a follower would
    void setWriteEnabled(bool) override {}
    void setReadEnabled(bool) override {}
    bool recordValue(double, PDeviceNode* node, UValue* value) override
    {
        recorded.push_back({node, value->getTag(), value->getNormalized()});
        // Setting the same value again sends a nested change through the owner while the first is
        // still being handled. The entry is pushed before that, so the outer change is the first
        // in the list.
        if (echo)
            value->changeValue(value->getValue());
        return true;
    }
    void applyEvent(CmObject*) override {}
    void setDevice(PDeviceNode*) override {}
};

// A mixer channel hands the changes of its inserts' values to the insert.
class FakeChannel : public PDeviceNode {
public:
    FakeChannel() : PDeviceNode("Channel", nullptr) {}
    ANEffect* insert = nullptr;
    // The values of an insert are owned by the channel node, so their changes arrive here. Tags
    // from the insert block on go to the insert under test; others, and all changes while insert
    // is null, stay with the node.
    void update(CmObject* sender, int32_t hint) override
    {
        auto* value = dynamic_cast<UValue*>(sender);
        if (insert != nullptr && value != nullptr && value->getTag() >= ANEffect::kInsertBlockFirst)
            insert->update(sender, hint);
        else
            PDeviceNode::update(sender, hint);
    }
};

// One mixer channel (id 9) with its values, and the mixer's own.
class FakeMixer : public ANEffectMixer {
public:
    static constexpr int32_t kChannel = 9;
    FakeMixer() { channel.setAutomation(automation); }
    ~FakeMixer() override
    {
        // The node lets go of the automation before the mixer releases its own reference to it.
        channel.setAutomation(nullptr);
        automation->release();
        // The map holds one reference for each value it made.
        for (auto& [key, value] : values)
            value->release();
    }
    // Values are made on first request and kept under channel and tag, so tests can compare
    // pointers to see which value an effect uses. Channel -1 stands for the mixer's own values.
    UValue* value(int32_t channelId, int32_t tag)
    {
        UValue*& value = values[{channelId, tag}];
        if (value == nullptr)
            value = new UValue;
        return value;
    }
    UValue* getMixerValue(int32_t tag) override { return value(-1, tag); }
    // Any id but 9 has no values, no node and no stereo, which lets tests place an insert on an
    // unknown channel.
    UValue* getChannelValue(int32_t id, int32_t tag) override { return id == kChannel ? value(id, tag) : nullptr; }
    PDeviceNode* getChannelNode(int32_t id) override { return id == kChannel ? &channel : nullptr; }
    bool isChannelStereo(int32_t id) override { return id == kChannel && stereo; }
    // The request is noted but not carried out: the effect stays as it was.
    void setEffectActive(int32_t kind, int32_t id, int32_t slot, bool on) override
    {
        switches.push_back({kind, id, slot, on ? 1 : 0});
    }

    FakeChannel channel;
    RecordingAutomation* automation = new RecordingAutomation;
    std::map<std::pair<int32_t, int32_t>, UValue*> values;
    std::vector<std::array<int32_t, 4>> switches;
    bool stereo = true;
};

class EffectInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The instances here run without a manager and with empty hooks, so nothing from an
        // earlier test answers for them.
        AFxManager::destroy();
        setFxManagerHooks(AFxManagerHooks());
    }
    void TearDown() override
    {
        // The mixer pointer is shared by all instances and points to a local object of a test, so
        // it must not stay set after that test.
        ANEffect::setMixer(nullptr);
        setFxManagerHooks(AFxManagerHooks());
    }
    // The instance works on the record inside the scripted plug-in, so the plug-in must outlive
    // it. Declaring the plug-in first in a test gives that order. The defaults make a send effect
    // in slot 0 with no channel.
    std::unique_ptr<ANEffect> make(ScriptedEffect& plugIn, int32_t kind = kSendEffectKind, int32_t slot = 0,
                                   int32_t channel = -1)
    {
        auto effect = std::make_unique<ANEffect>("Scripted");
        effect->attachEffect(&plugIn.record);
        effect->setKind(kind);
        effect->setSlot(slot);
        effect->setChannel(channel);
        return effect;
    }
    RecordingEngine engine;
};

TEST_F(EffectInstanceTest, ProgramListsFromIndexedNamesLeaveTheProgramAlone)
{
    ScriptedEffect plugIn(3);
    plugIn.names = {"  Warm ", "Bright", "Dark  "};
    plugIn.program = 1;
    auto effect = make(plugIn);
    // Spaces around the names are trimmed.
    EXPECT_EQ(effect->getProgramNames(), (std::vector<std::string>{"Warm", "Bright", "Dark"}));
    EXPECT_EQ(plugIn.count(effSetProgram), 0);
    // The list starts at the program the plug-in is on, read without switching it.
    EXPECT_EQ(effect->getProgramList()->getValue(), 1);
}

TEST_F(EffectInstanceTest, OlderPlugInsAreSwitchedThroughTheirProgramsAndBack)
{
    for (int32_t version : {1, 2}) {
        SCOPED_TRACE(version);
        ScriptedEffect plugIn(3);
        plugIn.version = version;
        // Version 2 knows the indexed name call, but this plug-in gives no names through it, so
        // the host has to fall back as it does for version 1.
        plugIn.indexedNames = false; // a version 2 plug-in that writes no indexed name
        plugIn.names = {"One", "", "Three"};
        plugIn.program = 2;
        auto effect = make(plugIn);
        // Empty names get "Init n", written into the plug-in.
        EXPECT_EQ(effect->getProgramNames(), (std::vector<std::string>{"One", "Init 2", "Three"}));
        EXPECT_EQ(plugIn.names[1], "Init 2");
        // Programs 0, 1 and 2 are visited to read their names, and the last 2 goes back to the
        // program that was set before.
        EXPECT_EQ(plugIn.values(effSetProgram), (std::vector<intptr_t>{0, 1, 2, 2}));
        EXPECT_EQ(plugIn.program, 2);
        // Version 2 is asked for all three indexed names before the fallback; version 1 is not
        // asked at all.
        EXPECT_EQ(plugIn.count(effGetProgramNameIndexed), version >= 2 ? 3 : 0);
    }
}

TEST_F(EffectInstanceTest, AProgramThatThrowsIsSkippedAndNamesEndAtTheBuffer)
{
    ScriptedEffect plugIn(3);
    plugIn.indexedNames = false;
    // Switching to program 1 fails, so its name cannot be read: B is left out and the walk goes on
    // to C.
    plugIn.throwOnProgram = 1;
    plugIn.names = {"A", "B", "C"};
    auto effect = make(plugIn);
    EXPECT_EQ(effect->getProgramNames(), (std::vector<std::string>{"A", "C"}));
    // The plug-in ends on program 0, where it started.
    EXPECT_EQ(plugIn.program, 0);

    // A plug-in that fills the whole 128-byte buffer: the text ends at byte 127.
    ScriptedEffect filler(1);
    filler.fillWholeBuffer = true;
    auto full = make(filler);
    std::string name;
    // The last of the 128 bytes is kept for the terminator, even when the plug-in writes none
    // itself.
    EXPECT_EQ(full->getProgramName(name), 127);
    EXPECT_EQ(full->getProgramNames().at(0).size(), 127u);
}

TEST_F(EffectInstanceTest, SetProgramOutsideTheProgramsSendsNothing)
{
    ScriptedEffect plugIn(4);
    auto effect = make(plugIn);
    // With four programs, -1 and 4 are the nearest numbers outside the range 0 to 3.
    for (int32_t program : {-1, 4}) {
        EXPECT_FALSE(effect->setProgram(program));
    }
    EXPECT_EQ(plugIn.count(effSetProgram), 0);
    EXPECT_TRUE(effect->setProgram(0));
    EXPECT_TRUE(effect->setProgram(3));
    EXPECT_EQ(plugIn.values(effSetProgram), (std::vector<intptr_t>{0, 3}));
    // The exception is caught inside setProgram and comes back as false.
    plugIn.throwOnProgram = 2;
    EXPECT_FALSE(effect->setProgram(2));
}

TEST_F(EffectInstanceTest, SwitchingOnAndOff)
{
    ScriptedEffect plugIn;
    auto effect = make(plugIn, kSendEffectKind, 2);
    // The call succeeds even though nothing changes for the plug-in.
    EXPECT_TRUE(effect->setActive(false)); // off when off: no suspend
    EXPECT_EQ(plugIn.count(effMainsChanged), 0);
    effect->setActive(true);
    effect->setActive(true); // on twice: resumed once
    EXPECT_EQ(plugIn.values(effMainsChanged), (std::vector<intptr_t>{1}));
    EXPECT_EQ(effect->getValueForTag(ANEffect::kOnOffTag)->getValue(), 1);
    effect->setActive(false);
    EXPECT_EQ(plugIn.values(effMainsChanged), (std::vector<intptr_t>{1, 0}));
    // The on/off value follows calls to setActive, not just clicks on the control.
    EXPECT_EQ(effect->getValueForTag(ANEffect::kOnOffTag)->getValue(), 0);
    // Every switch tells the engine's send switch (parameter 13) and holds processing.
    EXPECT_EQ(engine.parameters.back(), (std::array<int32_t, 5>{0, 13, 0, 0, 2}));
    // All four setActive calls count, also the two that changed nothing: the engine is told each
    // time, while the plug-in heard of just two changes.
    EXPECT_EQ(engine.parameters.size(), 4u);
    EXPECT_EQ(engine.holds, 4);
    // Each hold must be matched by a release, or processing would stay stopped.
    EXPECT_EQ(engine.holds, engine.releases);
    // Channel sets are set up by kind before every resume.
    EXPECT_TRUE(effect->getInputChannels().test(0));
    EXPECT_FALSE(effect->getInputChannels().test(1));
    EXPECT_TRUE(effect->getOutputChannels().test(1));
}

TEST_F(EffectInstanceTest, ChannelSetsFollowTheSlotKind)
{
    FakeMixer mixer;
    ANEffect::setMixer(&mixer);
    // An insert follows its channel: 9 is stereo in the fake mixer, while 3 is unknown and
    // therefore mono. An instrument takes no input, and its outputs are sampled at the first, a
    // middle and the last of 32.
    const struct {
        int32_t kind;
        int32_t channel;
        std::vector<int32_t> inputs;
        std::vector<int32_t> outputs;
    } cases[] = {
        {kMasterEffectKind, -1, {0, 1}, {0, 1}},
        {kInsertEffectKind, FakeMixer::kChannel, {0, 1}, {0, 1}},
        {kInsertEffectKind, 3, {0}, {0}}, // a mono (unknown) channel
        {kInputEffectKind, -1, {0}, {0}},
        {kInstrumentKind, -1, {}, {0, 15, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ScriptedEffect plugIn;
        auto effect = make(plugIn, c.kind, 0, c.channel);
        // The sets are filled on resuming, so they are read after it.
        effect->resume();
        // Counting all 32 inputs catches extra channels too. For the outputs the listed ones must
        // be set, but further ones would go unnoticed.
        int32_t inputs = 0;
        for (int32_t i = 0; i < 32; ++i)
            inputs += effect->getInputChannels().test(i) ? 1 : 0;
        EXPECT_EQ(inputs, int32_t(c.inputs.size()));
        for (int32_t i : c.inputs)
            EXPECT_TRUE(effect->getInputChannels().test(i)) << i;
        for (int32_t i : c.outputs)
            EXPECT_TRUE(effect->getOutputChannels().test(i)) << i;
    }
}

TEST_F(EffectInstanceTest, BankSizes)
{
    // Without chunks the size is 156 plus, for every program, 56 and 4 bytes per parameter: 2
    // programs of 3 parameters give 156 + 2 x 68 = 292. With chunks it is 160 plus the chunk's
    // length, so 9 bytes give 169. A chunk call that throws counts as an empty chunk.
    const struct {
        int32_t programs;
        int32_t params;
        int32_t flags;
        size_t chunk;
        bool throws;
        int32_t size;
    } cases[] = {
        {2, 3, 0, 0, false, 156 + 2 * (56 + 12)},
        {0, 5, 0, 0, false, 156},
        {4, 2, effFlagsProgramChunks, 0, false, 160},
        {4, 2, effFlagsProgramChunks, 9, false, 169},
        {4, 2, effFlagsProgramChunks, 9, true, 160},
    };
    for (const auto& c : cases) {
        ScriptedEffect plugIn(c.programs, c.params, c.flags);
        plugIn.chunk.assign(c.chunk, 7);
        plugIn.throwOnChunk = c.throws;
        auto effect = make(plugIn);
        EXPECT_EQ(effect->getBankSize(), c.size);
    }
    // An instance with no plug-in attached has no bank and cannot be cloned.
    ANEffect none("None");
    EXPECT_EQ(none.getBankSize(), 0);
    EXPECT_EQ(none.clone(), nullptr);
}

// Counts a plug-in claims after its scan: every loop over them, the program list and the
// bank size keep to 1024 programs and 65536 parameters, and a negative count is none.
TEST_F(EffectInstanceTest, ClaimedCountsAreBoundedWhereverTheyAreUsed)
{
    // At both limits this is 156 + 1024 x (56 + 262144) = 268492956, which still fits a 32-bit
    // integer. The raw claims would not.
    const auto bank = [](int64_t programs, int64_t params) { return int32_t(156 + programs * (56 + 4 * params)); };
    // The cases sit on both sides of each limit: one above, exactly at it, and one below, plus the
    // extremes of the type.
    const struct {
        int32_t programs;
        int32_t params;
        int32_t listed;
        int32_t paramsUsed;
    } cases[] = {
        {INT32_MAX, INT32_MAX, 1024, 65536},
        {1025, 65537, 1024, 65536},
        {1024, 65536, 1024, 65536},
        {1023, 65535, 1023, 65535},
        {-1, -1, 0, 0},
        {INT32_MIN, INT32_MIN, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programs);
        ScriptedEffect plugIn(2, 2);
        // The script is built with two programs and two parameters, and just the counts in its
        // record are changed, so the claims exceed what it really holds.
        plugIn.record.numPrograms = c.programs;
        plugIn.record.numParams = c.params;
        auto effect = make(plugIn);
        EXPECT_EQ(effect->getNumPrograms(), c.listed);
        EXPECT_EQ(effect->getNumParams(), c.paramsUsed);
        EXPECT_EQ(effect->getBankSize(), bank(c.listed, c.paramsUsed));
        // Eight host entries, among them the program list, are added to the plug-in's own
        // parameters.
        EXPECT_EQ(effect->getParameterCount(), c.paramsUsed + 8);
        // Reading the names is a loop over the claimed programs, so its length shows that the
        // bound holds there as well.
        EXPECT_EQ(int32_t(effect->getProgramNames().size()), c.listed);
    }
}

TEST_F(EffectInstanceTest, TheParameterList)
{
    ScriptedEffect plugIn(2, 3);
    auto send = make(plugIn, kSendEffectKind, 1);
    auto insert = make(plugIn, kInsertEffectKind, 2, FakeMixer::kChannel);
    // Eight host entries and three plug-in parameters make 11, with indexes 0 to 10.
    EXPECT_EQ(send->getParameterCount(), 11);
    // The first seven entries have the same tags for both kinds of slot. The tags differ from
    // index 7 on, where the program list and the parameters follow.
    const int32_t fixed[] = {4015, 4016, 4096, 4097, 4098, 4099, 4101};
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(send->getParameterTagAt(i), fixed[i]);
        EXPECT_EQ(insert->getParameterTagAt(i), fixed[i]);
    }
    EXPECT_EQ(send->getParameterTagAt(7), 4100);
    // An insert's tags start at 6000 and take 256 for each slot: slot 2 begins at 6000 + 2 x 256 =
    // 6512 with the program list.
    EXPECT_EQ(insert->getParameterTagAt(7), 6512);
    // Index 10 is the third parameter: 4201 + 2 = 4203 for the send, and 6512 + 1 + 2 = 6515 for
    // the insert.
    EXPECT_EQ(send->getParameterTagAt(10), 4203);
    EXPECT_EQ(insert->getParameterTagAt(10), 6515);
    // One past the last index gives -1, not a tag.
    EXPECT_EQ(send->getParameterTagAt(11), -1);
    EXPECT_EQ(send->getFirstParameterTag(), 4201);
    EXPECT_EQ(send->parameterQuery(PDeviceNode::kQueryCount, 0, nullptr), 2);
    // The query has one integer result for all questions; for a name or title it carries a pointer
    // to the text, hence the cast.
    EXPECT_STREQ(reinterpret_cast<const char*>(send->parameterQuery(PDeviceNode::kQueryName, 4016, nullptr)),
                 "readEnable");
    EXPECT_STREQ(reinterpret_cast<const char*>(send->parameterQuery(PDeviceNode::kQueryTitle, 4015, nullptr)),
                 "Write Enable");
}

TEST_F(EffectInstanceTest, AChannelInsertsTagBlock)
{
    FakeMixer mixer;
    ANEffect::setMixer(&mixer);
    ScriptedEffect plugIn(2, 3);
    // Slot 2 with three parameters uses 6512 for the program and 6513 to 6515 for the parameters.
    auto effect = make(plugIn, kInsertEffectKind, 2, FakeMixer::kChannel);
    CmStr name;
    EXPECT_TRUE(effect->getParameterName(6512, name));
    EXPECT_STREQ(name.text(), "Program");
    EXPECT_TRUE(effect->getParameterName(6513, name));
    EXPECT_STREQ(name.text(), "Param 0");
    EXPECT_TRUE(effect->getParameterNameLimited(6515, name, 3));
    EXPECT_STREQ(name.text(), "Par");
    // 6516 would be a fourth parameter. The call fails but still puts a placeholder text into
    // name.
    EXPECT_FALSE(effect->getParameterName(6516, name));
    EXPECT_STREQ(name.text(), "notImplemented");
    EXPECT_TRUE(effect->isParameterAutomatable(6512));
    EXPECT_TRUE(effect->isParameterAutomatable(6513));
    EXPECT_FALSE(effect->isParameterAutomatable(4098));

    EXPECT_EQ(effect->getValueForTag(6512), effect->getProgramList());
    // The channel's node, not the effect, owns the values in this block, so their changes pass
    // through the channel before they reach the insert.
    EXPECT_EQ(effect->getProgramList()->getOwner(), &mixer.channel);
    UValue* first = effect->getValueForTag(6513);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getOwner(), &mixer.channel);
    // A second request must return the same object; controls hold on to it.
    EXPECT_EQ(effect->getValueForTag(6513), first);
    EXPECT_NE(effect->getValueForTag(6515), nullptr);
    EXPECT_EQ(effect->getValueForTag(6516), nullptr);
    // The mixer's and the channel's values serve the insert's switches.
    EXPECT_EQ(effect->getValueForTag(4098), mixer.value(FakeMixer::kChannel, 5032));
    EXPECT_EQ(effect->getValueForTag(4101), mixer.value(FakeMixer::kChannel, 5036));
    EXPECT_EQ(effect->getValueForTag(4015), mixer.value(FakeMixer::kChannel, 4015));
    // Without its channel the block has no values.
    auto lost = make(plugIn, kInsertEffectKind, 2, 4);
    EXPECT_EQ(lost->getValueForTag(6513), nullptr);
    EXPECT_EQ(effect->getValueForTag(4200), nullptr);
    // 10096 is 6000 + 16 x 256, the start of a seventeenth slot's block.
    EXPECT_EQ(effect->getValueForTag(10096), nullptr);
}

TEST_F(EffectInstanceTest, SendAndMasterSwitchesAreTheMixers)
{
    FakeMixer mixer;
    ANEffect::setMixer(&mixer);
    ScriptedEffect plugIn;
    // The slot picks the mixer's value: send slot 3 uses 5021 and master slot 1 uses 5015.
    EXPECT_EQ(make(plugIn, kSendEffectKind, 3)->getValueForTag(4098), mixer.value(-1, 5021));
    EXPECT_EQ(make(plugIn, kMasterEffectKind, 1)->getValueForTag(4098), mixer.value(-1, 5015));
    auto beyond = make(plugIn, kSendEffectKind, 4); // past the mixer's send slots: its own
    UValue* own = beyond->getValueForTag(4098);
    // With no mixer value to share, the instance makes one and owns it itself.
    EXPECT_EQ(own->getOwner(), beyond.get());
    // The rack takes the mixer's part for instruments: it supplies the value of the editor switch.
    struct Rack : ANEffectInstrumentRack {
        UValue editor;
        void instrumentRenamed(ANEffect*) override {}
        UValue* getEditorValue(ANEffect*) override { return &editor; }
    } rack;
    auto instrument = make(plugIn, kInstrumentKind, 0);
    ANEffect::setInstrumentRack(&rack);
    EXPECT_EQ(instrument->getValueForTag(4101), &rack.editor);
    // The rack is a local object and this fixture's TearDown does not reset the pointer, so it has
    // to be cleared here.
    ANEffect::setInstrumentRack(nullptr);
    // The on/off value asks the mixer to switch the slot.
    own->changeValue(1);
    // The effect's own switch still goes through the mixer, which sees kind, channel -1, slot 4
    // and 1 for on.
    ASSERT_EQ(mixer.switches.size(), 1u);
    EXPECT_EQ(mixer.switches[0], (std::array<int32_t, 4>{kSendEffectKind, -1, 4, 1}));
}

TEST_F(EffectInstanceTest, ParameterValuesHoldThePlugInsValueTimes32767)
{
    ScriptedEffect plugIn(1, 2);
    plugIn.params = {0.5f, 1.0f};
    auto effect = make(plugIn);
    auto* value = static_cast<ZOVParamValue*>(effect->getValueForTag(4201));
    ASSERT_NE(value, nullptr);
    // 0.5 x 32767 = 16383.5, so the value keeps its fraction.
    EXPECT_FLOAT_EQ(value->getFloatValue(), 16383.5f);
    EXPECT_FLOAT_EQ(value->getFloatMax(), 32767.0f);
    EXPECT_TRUE(value->wantsEditBrackets());
    EXPECT_EQ(value->getOwner(), effect.get());
    CmStr text;
    // The text comes from the plug-in's display call for parameter 0, not from the number.
    value->getString(text);
    EXPECT_STREQ(text.text(), "shown 0");
    // The mute flag marks a temporary value, and the text changes from the plug-in's display to
    // the number with four decimals.
    value->setFlagBits(UValue::kMuted, true);
    value->getString(text);
    EXPECT_STREQ(text.text(), "16383.5000");
    value->setFlagBits(UValue::kMuted, false);
    // Accepted texts are read back from the plug-in; refused ones are parsed as numbers.
    value->setString("loud");
    EXPECT_FLOAT_EQ(value->getFloatValue(), 0.125f * 32767.0f);
    plugIn.acceptStrings = false;
    value->setString("1000");
    EXPECT_FLOAT_EQ(value->getFloatValue(), 1000.0f);
    // A control's change reaches the plug-in as 0..1.
    value->changeFloatValue(32767.0f * 0.25f);
    EXPECT_FLOAT_EQ(plugIn.params[0], 0.25f);
    EXPECT_TRUE(effect->modified);
    // Two parameters use 4201 and 4202; the tags right beside them have no value.
    EXPECT_EQ(effect->getValueForTag(4203), nullptr);
    EXPECT_EQ(effect->getValueForTag(4200), nullptr);
    EXPECT_NE(effect->getValueForTag(4202), nullptr);
}

TEST_F(EffectInstanceTest, AValueOutlivingItsInstanceBecomesAPlainNumber)
{
    ScriptedEffect plugIn(1, 1);
    auto effect = make(plugIn);
    UValue* value = effect->getValueForTag(4201);
    // The extra reference keeps the value alive when the instance goes and gives up its own.
    value->retain();
    // Destroying the instance notifies its dependents, and the value answers by clearing its
    // instance and owner.
    effect.reset();
    auto* param = static_cast<ZOVParamValue*>(value);
    EXPECT_EQ(param->getEffect(), nullptr);
    EXPECT_EQ(param->getOwner(), nullptr);
    CmStr text;
    // The value still has its parameter index, so it shows a fixed word; a value with index -1
    // would show its number.
    param->getString(text);
    EXPECT_STREQ(text.text(), "Undefined");
    param->setString("12"); // nothing without an instance
    value->release();

    // The source is a temporary that is gone after this line, so the copy has to stand without it.
    // Its range comes from clone, since the default constructor gives 0 to 1.
    auto* copy = static_cast<ZOVParamValue*>(ZOVParamValue(nullptr, -1).clone());
    EXPECT_EQ(copy->getParameterIndex(), -1);
    EXPECT_FLOAT_EQ(copy->getFloatMax(), 32767.0f);
    copy->release();
}

TEST_F(EffectInstanceTest, ProgramButtonsAndNameEdits)
{
    ScriptedEffect plugIn(3);
    plugIn.program = 2;
    auto effect = make(plugIn);
    auto* name = static_cast<UStringValue*>(effect->getValueForTag(4099));
    UValue* next = effect->getValueForTag(4096);
    UValue* previous = effect->getValueForTag(4097);
    // The name changes inside the plug-in, behind the host's back, so the shown name is out of
    // date until something refreshes it.
    plugIn.names[2] = "Renamed";
    // Program 2 is the last of three, so there is nowhere to go, yet the press still reads the
    // name again.
    next->changeValue(1); // on the last program: no switch, the name refreshed
    EXPECT_EQ(plugIn.count(effSetProgram), 0);
    EXPECT_STREQ(name->getText().text(), "Renamed");
    previous->changeValue(1);
    // One step back leads from program 2 to 1, and the list and the name follow. The scripted
    // names count from 1, so index 1 is called Program 2.
    EXPECT_EQ(plugIn.program, 1);
    EXPECT_EQ(effect->getProgramList()->getValue(), 1);
    EXPECT_STREQ(name->getText().text(), "Program 2");
    previous->changeValue(0); // the button going up does nothing
    EXPECT_EQ(plugIn.program, 1);

    // A name holds at most 24 characters: 24 pass whole, 25 and 30 are cut. An empty name is sent
    // as a question mark.
    const struct {
        std::string typed;
        std::string sent;
    } edits[] = {
        {"", "?"},
        {std::string(24, 'a'), std::string(24, 'a')},
        {std::string(25, 'b'), std::string(24, 'b')},
        {std::string(30, 'c'), std::string(24, 'c')},
    };
    for (const auto& e : edits) {
        name->changeText(e.typed.c_str());
        // The cut text must be the same in the plug-in, in the name value and in the program list.
        EXPECT_EQ(plugIn.names[1], e.sent);
        EXPECT_EQ(std::string(name->getText().text()), e.sent);
        EXPECT_EQ(std::string(static_cast<UStringListValue*>(effect->getProgramList())->getStringAt(1)), e.sent);
    }
}

TEST_F(EffectInstanceTest, TheProgramListIsRangeCheckedAndGuarded)
{
    ScriptedEffect plugIn(3);
    auto effect = make(plugIn);
    UValue* list = effect->getValueForTag(4100);
    list->changeValue(2);
    EXPECT_EQ(plugIn.program, 2);
    plugIn.throwOnProgram = 1;
    list->changeValue(1); // the plug-in throws: caught, the instance stays usable
    EXPECT_EQ(plugIn.program, 2);
    // The list's own maximum would keep 7 out before the effect sees it. Raising it to 10 puts the
    // effect's range check to work.
    list->setMax(10);
    list->changeValue(7); // beyond the plug-in's programs: not sent
    // The 1 appears because it was sent before the plug-in threw; the 7 was stopped in the host.
    EXPECT_EQ(plugIn.values(effSetProgram), (std::vector<intptr_t>{2, 1}));
}

TEST_F(EffectInstanceTest, AutomationPlaybackAndTouches)
{
    FakeMixer mixer;
    ANEffect::setMixer(&mixer);
    ScriptedEffect plugIn(5, 2);
    // Slot 1 starts at 6256, so the parameters are 6257 and 6258.
    auto effect = make(plugIn, kInsertEffectKind, 1, FakeMixer::kChannel);
    // Without this link the channel would keep the changes of the insert's values to itself.
    mixer.channel.insert = effect.get();
    effect->applyAutomationValue(-1.0, 6256 + 2, 0.75); // parameter 1
    EXPECT_FLOAT_EQ(plugIn.params[1], 0.75f);
    // Five programs have indexes 0 to 4, and 0.6 x 4 = 2.4 is cut to 2.
    effect->applyAutomationValue(-1.0, 6256, 0.6); // program (int)(0.6 x 4) = 2
    EXPECT_EQ(plugIn.program, 2);
    // 4201 is the first parameter of an effect outside the channel inserts, so it must leave this
    // one alone.
    effect->applyAutomationValue(-1.0, 4201, 0.1); // not this insert's tags
    EXPECT_FLOAT_EQ(plugIn.params[0], 0.0f);

    // While a user drags a value and automation writes, playback leaves it alone.
    mixer.channel.getWriteEnableValue()->setValue(1);
    UValue* value = effect->getValueForTag(6257);
    // A touch marks the value as being edited. With writing enabled, playback is then dropped
    // until endAutomationTouches.
    effect->touchForAutomation(value);
    EXPECT_TRUE(value->isEditing());
    effect->applyAutomationValue(-1.0, 6257, 0.9);
    EXPECT_FLOAT_EQ(plugIn.params[0], 0.0f);
    effect->endAutomationTouches();
    EXPECT_FALSE(value->isEditing());
    // The same event that was dropped a moment ago now gets through.
    effect->applyAutomationValue(-1.0, 6257, 0.9);
    EXPECT_FLOAT_EQ(plugIn.params[0], 0.9f);

    // An edit records on the channel's automation, with the channel as the node.
    static_cast<UFloatValue*>(value)->changeFloatValue(32767.0f * 0.5f);
    // The change goes from the value to its owner, the channel, then to the insert and from there
    // into the channel's automation.
    ASSERT_FALSE(mixer.automation->recorded.empty());
    EXPECT_EQ(mixer.automation->recorded.back().node, &mixer.channel);
    EXPECT_EQ(mixer.automation->recorded.back().tag, 6257);
    effect->endAutomationTouches();

    // Chased events apply at once; others wait in the queue by time.
    PParamEvent chased(nullptr, 6258, 1.0, 0.25f);
    chased.setChase(1);
    effect->receiveAutomationEvent(&chased);
    EXPECT_FLOAT_EQ(plugIn.params[1], 0.25f);
    auto* later = new PParamEvent(nullptr, 6258, 2.0, 0.5f);
    auto* sooner = new PParamEvent(nullptr, 6258, 1.5, 0.5f);
    // The later event is handed over first, so finding the sooner one in front shows that the
    // queue sorts by time and not by arrival.
    effect->receiveAutomationEvent(later);
    effect->receiveAutomationEvent(sooner);
    // The test gives up its own references and then finds the event in the queue.
    later->release();
    sooner->release();
    EXPECT_EQ(effect->getAutomationQueue().getFirstEvent(), sooner);
    // The queued events have not touched the parameter, which still holds the chased value.
    EXPECT_FLOAT_EQ(plugIn.params[1], 0.25f);
}

TEST_F(EffectInstanceTest, RecordedChangesOfTheEffectDevice)
{
    ScriptedEffect plugIn(4, 2);
    // A send is its own device: it carries the automation itself, where an insert uses its
    // channel's.
    auto effect = make(plugIn, kSendEffectKind, 0);
    auto* automation = new RecordingAutomation;
    effect->setAutomation(automation);
    effect->getWriteEnableValue()->setValue(1);
    // One call does three things: it sets the plug-in's parameter, records the change and marks
    // the value as touched.
    effect->setParameterRecorded(1, 0.5f);
    EXPECT_FLOAT_EQ(plugIn.params[1], 0.5f);
    ASSERT_EQ(automation->recorded.size(), 1u);
    EXPECT_EQ(automation->recorded[0].node, effect.get());
    // Parameter 1 has the tag 4201 + 1.
    EXPECT_EQ(automation->recorded[0].tag, 4202);
    EXPECT_TRUE(effect->isTouched(4202));
    // Two parameters have indexes 0 and 1, so 2 is just past the end and records nothing.
    effect->setParameterRecorded(2, 0.5f); // no such parameter
    EXPECT_EQ(automation->recorded.size(), 1u);
    effect->endAutomationTouches();
    // The automation is detached before its last reference here is released, so the effect does
    // not keep a dangling pointer.
    effect->setAutomation(nullptr);
    automation->release();
}

TEST_F(EffectInstanceTest, AnInsertsProgramChangeDoesNotComeBackIntoItself)
{
    FakeMixer mixer;
    ANEffect::setMixer(&mixer);
    mixer.channel.getWriteEnableValue()->setValue(1);
    ScriptedEffect plugIn(4, 1);
    auto effect = make(plugIn, kInsertEffectKind, 0, FakeMixer::kChannel);
    mixer.channel.insert = effect.get();
    int32_t marks = 0;
    AFxManagerHooks hooks;
    // The hook is a lambda without captures, so it reaches the local counter through this static
    // pointer. TearDown resets the hooks, after which it is no longer called.
    static int32_t* counter = nullptr;
    counter = &marks;
    hooks.markMixerChanged = [] { ++*counter; };
    setFxManagerHooks(hooks);
    // 6000 is the program list of slot 0, the start of the first insert block.
    UValue* list = effect->getValueForTag(6000);
    // The automation sets the list again while it records: the nested change does not
    // switch or record again, but still refreshes and marks the mixer.
    mixer.automation->echo = true;
    list->changeValue(3);
    EXPECT_EQ(plugIn.values(effSetProgram), (std::vector<intptr_t>{3}));
    // One mark comes from the outer change and one from the nested one.
    EXPECT_EQ(marks, 2);
    // The nested change would record a second entry, and set off another echo, if it were not held
    // back while the first is under way.
    ASSERT_EQ(mixer.automation->recorded.size(), 1u);
    EXPECT_EQ(mixer.automation->recorded[0].node, &mixer.channel);
    effect->endAutomationTouches();
    // A program set from code is recorded too. The echo is still on, and again it adds just one
    // entry and one switch.
    effect->setProgramRecorded(1);
    EXPECT_EQ(plugIn.program, 1);
    EXPECT_EQ(mixer.automation->recorded.size(), 2u);
    EXPECT_EQ(plugIn.values(effSetProgram), (std::vector<intptr_t>{3, 1}));
    effect->endAutomationTouches();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Editor panes as the editor windows would make them; a pane is only a number here.
class FakeEditors : public ANEffectEditorFactory {
public:
    // Notes what the effect asked for, so tests can tell the generic editor from the plug-in's
    // own.
    struct Made {
        std::string name;
        bool generic;
        bool noToolBar;
    };
    std::vector<Made> made;
    int32_t fronts = 0;
    int32_t closes = 0;
    bool valid = true;
    bool fail = false;
    bool raise = false;
    // The address is made up and is only compared, so nothing may call through this pointer.
    UView* pane = reinterpret_cast<UView*>(uintptr_t(0x1000));
    UView* createPane(ANEffect*, const char* name, UView*, bool generic, bool noToolBar) override
    {
        // Raising comes before the note, so such an attempt does not show in made. An attempt that
        // fails with null does.
        if (raise)
            throw std::runtime_error("no window");
        made.push_back({name, generic, noToolBar});
        return fail ? nullptr : pane;
    }
    bool isValid(UView*) override { return valid; }
    void closePane(UView*) override { ++closes; }
    void bringToFront(UView*) override { ++fronts; }
};

class EffectEditorTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        // The manager is built without a plug-in folder, as the scripted plug-in is attached by
        // hand.
        build("");
        ANEffect::setEditorFactory(&editors);
        effect = std::make_unique<ANEffect>("Scripted");
        effect->attachEffect(&plugIn.record);
    }
    void TearDown() override
    {
        // The instance goes first, while the editor factory and the manager it may still call are
        // in place.
        effect.reset();
        ANEffect::setEditorFactory(nullptr);
        ANEffect::setInstrumentRack(nullptr);
        PlugInTest::TearDown();
    }
    ScriptedEffect plugIn{2, 3, effFlagsHasEditor};
    FakeEditors editors;
    std::unique_ptr<ANEffect> effect;
};

TEST_F(EffectEditorTest, OpeningTheEditor)
{
    // The script changes after SetUp attached the record, so it is attached again for the instance
    // to take up the new answer.
    plugIn.withoutToolBar = true;
    effect->attachEffect(&plugIn.record);
    UView* pane = effect->openEditor("Audio 1", nullptr);
    EXPECT_EQ(pane, editors.pane);
    ASSERT_EQ(editors.made.size(), 1u);
    EXPECT_EQ(editors.made[0].name, "Audio 1");
    EXPECT_FALSE(editors.made[0].generic);
    EXPECT_TRUE(editors.made[0].noToolBar);
    EXPECT_EQ(effect->getValueForTag(ANEffect::kEditorTag)->getValue(), 1);
    // Open already and no parent: it comes to the front.
    EXPECT_EQ(effect->openEditor(nullptr, nullptr), pane);
    EXPECT_EQ(editors.fronts, 1);
    EXPECT_EQ(editors.made.size(), 1u);
    // The generic editor when asked for, the own one past 1024 parameters.
    EXPECT_EQ(effect->createEditorWindow("", nullptr, true), pane);
    EXPECT_EQ(editors.closes, 1); // the open one first
    EXPECT_TRUE(editors.made.back().generic);
    // At 1024 parameters the request for the generic editor is still honoured. With 1025 the
    // plug-in's own editor is used despite it.
    for (int32_t params : {1024, 1025}) {
        plugIn.record.numParams = params;
        effect->createEditorWindow("", nullptr, true);
        EXPECT_EQ(editors.made.back().generic, params <= 1024) << params;
    }
    // The request here is for the plug-in's own editor, but with its editor flag gone the generic
    // one has to serve.
    plugIn.record.flags = 0; // no editor of its own: always the generic one
    effect->attachEffect(&plugIn.record);
    effect->closeEditorWindow();
    effect->createEditorWindow("", nullptr, false);
    EXPECT_TRUE(editors.made.back().generic);
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(EffectEditorTest, AFailedOrInvalidPaneGivesNone)
{
    // The factory does return a pane, but it proves invalid, so the effect closes it and reports
    // none. The user gets no alert for this.
    editors.valid = false;
    EXPECT_EQ(effect->openEditor(nullptr, nullptr), nullptr);
    EXPECT_EQ(editors.closes, 1);
    EXPECT_EQ(effect->getEditorPane(), nullptr);
    EXPECT_TRUE(alerts.records().empty());
    editors.valid = true;
    // No pane gives none; a pane that raises is also told to the user.
    for (bool raise : {false, true}) {
        // The first pass returns null and the second throws, never both at once.
        editors.fail = !raise;
        editors.raise = raise;
        EXPECT_EQ(effect->openEditor(nullptr, nullptr), nullptr);
        // The null pass adds no alert; the throwing one adds the single alert whose text is
        // checked below.
        EXPECT_EQ(alerts.records().size(), raise ? 1u : 0u);
    }
    EXPECT_EQ(effect->getEditorPane(), nullptr);
    EXPECT_EQ(alerts.records()[0].request.message, "An unknown problem occurred while opening the editor.");
    // Without a factory there is nothing to make a pane with, and the call returns null.
    ANEffect::setEditorFactory(nullptr);
    EXPECT_EQ(effect->openEditor(nullptr, nullptr), nullptr);
}

TEST_F(EffectEditorTest, TheEditorSwitch)
{
    UValue* value = effect->getValueForTag(ANEffect::kEditorTag);
    // Setting 1 opens the editor, setting 1 again brings it to the front, and setting 0 closes it.
    value->changeValue(1);
    EXPECT_EQ(effect->getEditorPane(), editors.pane);
    value->changeValue(1);
    EXPECT_EQ(editors.fronts, 1);
    value->changeValue(0);
    EXPECT_EQ(editors.closes, 1);
    EXPECT_EQ(effect->getEditorPane(), nullptr);
}

TEST_F(EffectEditorTest, TitlesBySlotKind)
{
    // Channel names are cut to 31 characters in a title: 31 pass whole, while 32 and 40 lose their
    // end. A null channel name gives empty quotes.
    const std::string longName(40, 'n');
    const std::string name31(31, 'a');
    const std::string name32(32, 'b');
    // Slots are counted from 1 in titles, so slot 0 reads as 1. An input effect shows no number,
    // and the offline and panner kinds have no slot title at all.
    const struct {
        int32_t kind;
        int32_t slot;
        const char* channel;
        std::string title;
    } cases[] = {
        {kSendEffectKind, 0, nullptr, "Send Effect 1 - Scripted"},
        {kMasterEffectKind, 1, nullptr, "Master Effect 2 - Scripted"},
        {kInsertEffectKind, 1, "Vox", "Channel \"Vox\" Insert 2 - Scripted"},
        {kInsertEffectKind, 0, nullptr, "Channel \"\" Insert 1 - Scripted"},
        {kInsertEffectKind, 0, longName.c_str(), "Channel \"" + longName.substr(0, 31) + "\" Insert 1 - Scripted"},
        {kInsertEffectKind, 0, name31.c_str(), "Channel \"" + name31 + "\" Insert 1 - Scripted"},
        {kInsertEffectKind, 0, name32.c_str(), "Channel \"" + name32.substr(0, 31) + "\" Insert 1 - Scripted"},
        {kOfflineEffectKind, 0, nullptr, "Before Scripted"},
        {kInstrumentKind, 1, nullptr, "ZOV Instrument 2 - Scripted"},
        {kSurroundPannerKind, 0, nullptr, "Before Scripted"},
        {kInputEffectKind, 3, nullptr, "Input Effect - Scripted"},
    };
    for (const auto& c : cases) {
        effect->setKind(c.kind);
        effect->setSlot(c.slot);
        // The starting text shows whether getTitle replaces it or adds to it.
        std::string text = "Before ";
        effect->getTitle(text, c.channel);
        // A slot title replaces the text; without one the name follows the caller's text.
        EXPECT_EQ(text, c.title) << c.kind;
    }
}

TEST_F(EffectEditorTest, AnInstrumentsNameNeedsTheRack)
{
    struct Rack : ANEffectInstrumentRack {
        int32_t renamed = 0;
        void instrumentRenamed(ANEffect*) override { ++renamed; }
        UValue* getEditorValue(ANEffect*) override { return nullptr; }
    } rack;
    // With no rack set, the name is not kept.
    effect->setInstrumentName("Lead");
    EXPECT_EQ(effect->getInstrumentName(), "");
    ANEffect::setInstrumentRack(&rack);
    effect->setInstrumentName(nullptr);
    effect->setInstrumentName("Lead");
    EXPECT_EQ(effect->getInstrumentName(), "Lead");
    // Of the three calls just the last one counts: the first had no rack and the second passed
    // null.
    EXPECT_EQ(rack.renamed, 1);
}

TEST_F(EffectEditorTest, ASendWithTheGraphIsResumedByTheGraphOnly)
{
    builtIn("Fake", fixture::kPlain);
    AFxManager& m = build("");
    createOperatorGraph();
    ASSERT_EQ(m.setSendEffect(1, indexOf("Fake")), 1);
    ANEffect* send = m.getSendEffect(1);
    // Loading the effect may already have switched it, so both counters start again from zero.
    fixture::log().mainsOn = fixture::log().mainsOff = 0;
    send->setActive(true);
    EXPECT_LE(fixture::log().mainsOn, 1); // the graph's resume, not a second one
    // The count is taken here because the first switch may give 0 or 1; the second switch must
    // leave it unchanged.
    const int32_t on = fixture::log().mainsOn;
    send->setActive(true);
    EXPECT_EQ(fixture::log().mainsOn, on);
    send->setActive(false);
    EXPECT_EQ(fixture::log().mainsOff, 1); // suspended by the instance after the graph let go
    // The engine hears of the send switch with the graph as well: off, for slot 1.
    EXPECT_EQ(engine.parameters.back(), (std::array<int32_t, 5>{0, 13, 0, 0, 1}));
    destroyOperatorGraph();
}

}} // namespace
} // namespace lumetra::testing
