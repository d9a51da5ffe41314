// The entry, the record and the dispatcher tables.

#include <cstring>
#include <stdexcept>

#include "effects/framework/tests/TestSupport.h"

using namespace zovtest;

TEST(ZovEntry, AHostAnsweringVersionZeroGetsNoEffect)
{
    lumetra::ZovTestHost host;
    host.versionAnswer = 0;
    EXPECT_FALSE(host.create(&main_macho));
    EXPECT_EQ(host.effect(), nullptr);
    EXPECT_EQ(TestPlugIn::live, 0);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterVersion);
    EXPECT_FALSE(host.calls[0].withEffect);
    EXPECT_EQ(main_macho(nullptr), nullptr);
}

TEST(ZovEntry, FailingOrThrowingInitialiseLeavesNoObject)
{
    for (bool throws : {false, true}) {
        TestPlugIn::failInitialize = !throws;
        TestPlugIn::throwInInitialize = throws;
        lumetra::ZovTestHost host;
        EXPECT_FALSE(host.create(&main_macho)) << throws;
        EXPECT_EQ(TestPlugIn::live, 0) << throws;
    }
    TestPlugIn::failInitialize = false;
    TestPlugIn::throwInInitialize = false;
}

TEST(ZovEntry, RecordIsFilledByTheBases)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    ZovEffectRecord* e = p.record();
    EXPECT_EQ(e->magic, 0x5A6F7650);
    EXPECT_EQ(e->uniqueID, int32_t(lumetra::fourcc("ZTst")));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, kNumParams);
    EXPECT_EQ(e->numPrograms, kNumPrograms);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->object, static_cast<ZovEffect*>(p.effect));
    EXPECT_NE(e->processReplacing, nullptr);
    char zero[60] = {};
    EXPECT_EQ(std::memcmp(e->future, zero, sizeof zero), 0);
}

TEST(ZovEntry, BareBaseRecordDefaults)
{
    ZovEffectX bare(nullptr, 3, 5);
    ZovEffectRecord* e = bare.getEffectRecord();
    EXPECT_EQ(e->uniqueID, 0x4E6F4566);   // 'NoEf'
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, 0);
    EXPECT_EQ(bare.getSampleRate(), 44100.0f);
    EXPECT_EQ(bare.getBlockSize(), 1024);
    // Without a host callback.
    EXPECT_EQ(bare.getMasterVersion(), 1);
    EXPECT_TRUE(bare.isInputConnected(0));
    EXPECT_FALSE(bare.beginEdit(0));
    EXPECT_EQ(bare.getTimeInfo(0x400), nullptr);
    EXPECT_EQ(bare.getPlugCategory(), kPlugCategUnknown);
    bare.isSynth();
    EXPECT_EQ(bare.getPlugCategory(), kPlugCategSynth);
    ZovSpeakerArrangement* in = reinterpret_cast<ZovSpeakerArrangement*>(1);
    ZovSpeakerArrangement* out = in;
    bare.getSpeakerArrangement(&in, &out);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(ZovEntry, DispatcherTable)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    char text[kZovMaxVendorStrLen];
    struct Case {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        bool withText;
        intptr_t expected;
    };
    const Case cases[] = {
        {effIdentify, 0, 0, false, 0x4E764566},   // 'NvEf'
        {effGetZovVersion, 0, 0, false, 2200},
        {effKeysRequired, 0, 0, false, 1},        // inverted: the effect needs no keys
        {effGetVu, 0, 0, false, 0},
        {effGetProgram, 0, 0, false, 0},
        {effSetProgram, 0, kNumPrograms, false, 0},
        {effGetProgram, 0, 0, false, 0},          // the program above was refused
        {effGetPlugCategory, 0, 0, false, kPlugCategEffect},
        {effCanBeAutomated, 2, 0, false, 1},
        {effGetNumProgramCategories, 0, 0, false, 1},
        {effConnectInput, 0, 1, false, 1},
        {effConnectOutput, 1, 0, false, 1},
        {effSetBlockSizeAndSampleRate, 0, 512, false, 1},
        {effSetBypass, 0, 1, false, 0},
        {effGetVendorString, 0, 0, true, 1},
        {effGetProductString, 0, 0, true, 0},
        {effGetEffectName, 0, 0, true, 1},
        {effCanDo, 0, 0, true, 0},
        {effGetTailSize, 0, 0, false, 0},
        {effIdle, 0, 0, false, 0},
        {effGetCurrentMidiProgram, 0, 0, false, -1},
        {effBeginSetProgram, 0, 0, false, 0},
        {effVendorSpecific, kZovWheelIndex, 0x1234, false, 0},
        {effGetSpeakerArrangement, 0, 0, false, 0},   // only the twin-tap delay's build answers
        {effSetTotalSampleToProcess, 0, 99, false, 0},
        {effEditGetRect, 0, 0, false, 1},
        {effSetEditKnobMode, 0, 2, false, 1},
        {effGetChunk, 0, 0, false, 0},                // no pointer: nothing to answer into
        {effSetChunk, 0, 10, false, 0},
        {200, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        std::strcpy(text, "x");
        void* ptr = c.withText ? text : nullptr;
        if (c.opcode == effEditGetRect) {
            static ERect* rect = nullptr;
            ptr = &rect;
        }
        EXPECT_EQ(p.host.dispatch(c.opcode, c.index, c.value, ptr), c.expected) << "opcode " << c.opcode;
    }
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), 2);
    EXPECT_EQ(p.effect->getBlockSize(), 512);
    p.host.dispatch(effGetVendorString, 0, 0, text);
    EXPECT_STREQ(text, "VDR");
}

TEST(ZovEntry, EditorOpcodesWithoutEditorAnswerZero)
{
    ZovEffectX bare(nullptr, 1, 1);
    ZovEffectRecord* e = bare.getEffectRecord();
    ERect* rect = nullptr;
    ZovKeyCode dummy{};
    (void)dummy;
    for (int32_t op : {effEditGetRect, effEditOpen, effEditMouse, effEditKey, effEditKeyDown, effEditKeyUp,
                       effSetEditKnobMode, effEditClose, effEditIdle, effEditDraw})
        EXPECT_EQ(e->dispatcher(e, op, 'a', 1, &rect, 0.0f), 0) << op;
}

TEST(ZovEntry, CloseAnswersOneAndDeletesTheEffect)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    EXPECT_EQ(TestPlugIn::live, 1);
    EXPECT_EQ(p.host.dispatch(effClose), 1);
    EXPECT_EQ(TestPlugIn::live, 0);
    EXPECT_EQ(p.host.effect(), nullptr);
}

namespace {
class ThrowingEffect : public ZovEffectX {
public:
    ThrowingEffect() : ZovEffectX(nullptr, 1, 1) {}
    intptr_t dispatcher(int32_t, int32_t, intptr_t, void*, float) override { throw std::runtime_error("x"); }
    void processReplacing(float**, float**, int32_t) override { throw std::runtime_error("x"); }
    void process(float**, float**, int32_t) override { throw std::runtime_error("x"); }
    void setParameter(int32_t, float) override { throw std::runtime_error("x"); }
    float getParameter(int32_t) override { throw std::runtime_error("x"); }
};
}

TEST(ZovEntry, NoExceptionLeavesTheEntryPoints)
{
    auto* effect = new ThrowingEffect;
    ZovEffectRecord* e = effect->getEffectRecord();
    EXPECT_EQ(e->dispatcher(e, effIdentify, 0, 0, nullptr, 0.0f), 0);
    e->process(e, nullptr, nullptr, 4);
    e->processReplacing(e, nullptr, nullptr, 4);
    e->setParameter(e, 0, 0.5f);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    // Close still deletes the object (checked by the leak checker).
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
}

TEST(ZovEntry, KeyOpcodesBuildTheKeyAndPassTheEditorsAnswer)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    // Before open there is no frame: the GUI editor answers -1, which goes to the host as is.
    EXPECT_EQ(p.host.dispatch(effEditKeyDown, 'a', 5, nullptr, 2.0f), -1);
    lumetra::HeadlessSurface surface(200, 100);
    ASSERT_EQ(p.host.dispatch(effEditOpen, 0, 0, surface.parent()), 1);
    EXPECT_EQ(p.host.dispatch(effEditKeyDown, 'a', 5, nullptr, 2.0f), 1);
    TestFrame* frame = p.effect->testEditor()->testFrame();
    EXPECT_EQ(frame->lastKey.character, 'a');
    EXPECT_EQ(frame->lastKey.virt, 5);
    EXPECT_EQ(frame->lastKey.modifiers, 2);
    EXPECT_EQ(p.host.dispatch(effEditKeyDown, 'b', 5, nullptr, 2.0f), -1);
    EXPECT_EQ(p.host.dispatch(effEditKeyUp, 'a', 5, nullptr, 2.0f), -1);
    p.host.dispatch(effEditClose);
}
