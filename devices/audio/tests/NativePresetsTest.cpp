/*
 * Checks the preset bank that an AOperator offers for its plug-in's own programs. The number of
 * programs comes from the processor record, while names, selection and the current program go
 * through the effect set on the operator. A program change made by the plug-in itself travels from
 * its program list through the deferred dependency pass to the operator's choice value.
 */
#include "devices/audio/AOpNativePresets.h"
#include "devices/audio/AOperator.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The fixture owns the creating reference to the program list and gives it back in the destructor;
// the effect merely points at the list.
class NativePresetsTest : public ::testing::Test {
protected:
    NativePresetsTest() : processor(2, 2), effect(processor) {
        processor.record.numPrograms = 3;
        static const char* const names[] = {"Warm", "Bright", "Dark", nullptr};
        programs = new UStringListValue(names);
        effect.programList = programs;
    }
    ~NativePresetsTest() override { programs->release(); }

    // Declared before the effect, which is constructed from it.
    FakeProcessor processor;
    FakeEffect effect;
    UStringListValue* programs;
};

TEST_F(NativePresetsTest, WithoutAnEffectTheProgramsHaveNoNamesAndCannotBeChosen) {
    AOperator op("Plain", &processor.record);
    ASSERT_EQ(op.getPresetBankCount(), 1);
    auto* bank = static_cast<AOpNativePresets*>(op.getPresetBank(0));
    ASSERT_NE(bank, nullptr);
    // The operator keeps its bank: asking again gives the same object.
    EXPECT_EQ(op.getPresetBank(0), bank);
    EXPECT_EQ(op.getPresetBank(1), nullptr);
    EXPECT_STREQ(bank->getName().text(), "Programs");
    // The count is known from the record even with no effect, but names are then empty and
    // selection is refused.
    EXPECT_EQ(bank->getPresetCount(), 3);
    EXPECT_STREQ(bank->getPresetName(1), "");
    EXPECT_FALSE(bank->selectPreset(1, &op));
    EXPECT_EQ(bank->findCurrentPreset(&op), -1);
    EXPECT_FALSE(bank->isTrackRecallable());
}

TEST_F(NativePresetsTest, ProgramsAreNamedAndChosenThroughThePlugIn) {
    AOperator op("Fake", &processor.record);
    op.setEffect(&effect, true);
    AOpNativePresets bank(&op);
    EXPECT_STREQ(bank.getPresetName(0), "Warm");
    EXPECT_STREQ(bank.getPresetName(2), "Dark");
    // One past the last program gives an empty name, not a null pointer.
    EXPECT_STREQ(bank.getPresetName(3), "");
    EXPECT_EQ(bank.getProgramList(), programs);
    EXPECT_TRUE(bank.selectPreset(2, &op));
    EXPECT_EQ(effect.program, 2);
    EXPECT_EQ(bank.findCurrentPreset(&op), 2);
}

TEST_F(NativePresetsTest, AnotherTargetIsRefusedAndChangesNothing) {
    AOperator op("Fake", &processor.record);
    AOperator other("Other", &processor.record);
    op.setEffect(&effect, true);
    AOpNativePresets bank(&op);
    effect.program = 1;
    EXPECT_FALSE(bank.selectPreset(2, &other));
    EXPECT_FALSE(bank.selectPreset(2, nullptr));
    EXPECT_EQ(effect.program, 1);
    // The refusal comes before the plug-in is touched, so the fake has logged no call.
    EXPECT_TRUE(effect.log.empty());
    EXPECT_EQ(bank.findCurrentPreset(&other), -1);
    EXPECT_EQ(bank.findCurrentPreset(&op), 1);
}

TEST_F(NativePresetsTest, APlugInsOwnProgramChangeMovesTheChoice) {
    AOperator op("Fake", &processor.record);
    op.setEffect(&effect, true);
    auto* bank = static_cast<AOpNativePresets*>(op.getPresetBank(0));
    PPresetChoiceValue* choice = op.getPresetChoiceValue();
    ASSERT_NE(choice, nullptr);
    // Called for its side effect, the result is not needed.
    bank->getPresetName(0); // the bank follows the list from its first use
    effect.program = 2;
    // Stands in for the plug-in switching to program 2 on its own. The change is deferred, so the
    // choice is checked after the flush.
    programs->setValue(2);
    FDependencies::getTable().flushDeferred(programs); // the idle pass
    EXPECT_EQ(choice->getValue(), 2);
    // A refused program leaves the choice where it was.
    effect.log.clear();
    struct Refusing : FakeEffect {
        using FakeEffect::FakeEffect;
        // Makes selectPreset fail at the plug-in itself, with a valid index and the right target.
        bool setProgram(int32_t) override { return false; }
    } refusing(processor);
    op.setEffect(&refusing, true);
    EXPECT_FALSE(bank->selectPreset(0, &op));
    EXPECT_EQ(choice->getValue(), 2);
}

TEST_F(NativePresetsTest, TheClassRegistryMakesAnEmptyBank) {
    CmObject* made = FClassRegistry::getRegistry().createObject("AOpNativePresets");
    ASSERT_NE(made, nullptr);
    auto* bank = static_cast<AOpNativePresets*>(made);
    EXPECT_EQ(bank->getOperator(), nullptr);
    EXPECT_EQ(bank->getPresetCount(), 0);
    EXPECT_STREQ(bank->getPresetName(0), "");
    EXPECT_EQ(bank->findCurrentPreset(nullptr), -1);
    // createObject hands its reference to the caller.
    made->release();
}

TEST_F(NativePresetsTest, AnOperatorWithoutProgramsHasNoBank) {
    processor.record.numPrograms = 0;
    AOperator op("Fake", &processor.record);
    // With numPrograms at 0 there is no bank at all, rather than a bank with no presets.
    EXPECT_EQ(op.getPresetBankCount(), 0);
    EXPECT_EQ(op.getPresetBank(0), nullptr);
}

}} // namespace
} // namespace lumetra
