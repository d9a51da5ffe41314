/*
 * Checks preset storage end to end: settings go out to files in a temporary folder and come back
 * through the same effect, a copy or a freshly read list. The fixture redirects the data and
 * configuration folders, resets the shared preset pool around each test and answers dialogs from
 * scripts, so a prompt must be scripted before the store that asks for it. Further tests cover a
 * value that outlives its effect and the skin element that becomes a preset control.
 */
#include "midi/effects/builtin/ui/PEffectPresetValue.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "framework/presets/UPresetView.h"
#include "midi/effects/builtin/AutoPanner.h"
#include "midi/effects/builtin/ChordProcessor.h"
#include "midi/effects/builtin/HmtProcessor.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "midi/effects/builtin/MidiEcho.h"
#include "persistence/files/tests/TempFolder.h"
#include "ui/skin/UIAttributes.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/controls/UControl.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIWizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// One effect and a setting its presets keep.
struct PresetCase {
    // Both the name of the list's root and the folder its files are written to.
    const char* list;
    std::function<PMidiEffectBase*()> make;
    const char* setting;
    // Has to differ from the other number, or a recall that did nothing would pass.
    int32_t stored;
    int32_t other;
};

// Gives each effect class a plain function whose address fits the table; the caller owns the new
// effect and releases it.
template <class E>
PMidiEffectBase* made()
{
    return new E;
}

const PresetCase kCases[] = {
    {"MidiEcho", &made<PEchoGenerator>, "repeatRate", 3, 11},
    {"AutoPan", &made<PAutoPanner>, "minValue", 126, 0},
    {"Dorvik 5", &made<PMidiArpeggiator>, "ArpeggiatorThreshhold", 12, 1},
    {"Chorder", &made<ChordProcessor>, "variationLimiter", 1, 8},
    {"Micro Tunings", &made<HmtProcessor>, "HmtTuningOffsetTable5", -64, 64},
};

// Looks the object up through the concrete class, so an effect added to kCases needs a branch here
// too. Without one the result is null and the test stops at its first assertion.
CmObject* presetOf(PMidiEffectBase& effect, const char* name)
{
    if (auto* e = dynamic_cast<PEchoGenerator*>(&effect))
        return e->findObject(name);
    if (auto* e = dynamic_cast<PAutoPanner*>(&effect))
        return e->findObject(name);
    if (auto* e = dynamic_cast<PMidiArpeggiator*>(&effect))
        return e->findObject(name);
    if (auto* e = dynamic_cast<ChordProcessor*>(&effect))
        return e->findObject(name);
    if (auto* e = dynamic_cast<HmtProcessor*>(&effect))
        return e->findObject(name);
    return nullptr;
}

class EffectPresetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The folders are redirected before the pool is reset, so lists made from here on are
        // looked for in the temporary folder. The stream class is allowed again after the reset,
        // as the presets are held in that class.
        FPresetPool::resetForTesting();
        FPresetPool::allowPresetClass("FMemoryStream");
        dialogs::setAlertBackend(&alerts);
        dialogs::setTextPromptBackend(&prompts);
    }
    void TearDown() override
    {
        // The backends are members of the fixture, so they are detached before it is destroyed.
        dialogs::setAlertBackend(nullptr);
        dialogs::setTextPromptBackend(nullptr);
        FDependencies::getTable().flushDeferred(nullptr);
        FPresetPool::resetForTesting();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        // The message is built only on failure, so element 0 is read only when the list has one.
        EXPECT_TRUE(alerts.unscripted().empty()) << "an alert nobody expected: " << alerts.unscripted()[0].request.message;
        EXPECT_EQ(prompts.unscriptedCount(), 0);
    }

    testing::TempFolder dir;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedTextPrompts prompts;
};

// For the first case, repeatRate 3 is stored as MidiEcho/Mine.xml, changed to 11, and must read 3
// again once the preset is selected.
TEST_F(EffectPresetsTest, EachEffectsPresetListStoresItsSettingsAsAFileAndRecallsThem)
{
    for (const PresetCase& c : kCases) {
        SCOPED_TRACE(c.list);
        PMidiEffectBase* effect = c.make();
        auto* preset = dynamic_cast<UPresetListValue*>(presetOf(*effect, "Preset"));
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(presetOf(*effect, "Preset"), preset) << "made once";
        // Near misses in case and spelling, the empty name and null must all find nothing.
        for (const char* other : {"preset", "Presets", "", static_cast<const char*>(nullptr)})
            EXPECT_EQ(presetOf(*effect, other), nullptr) << (other ? other : "null");
        ASSERT_NE(preset->getRoot(), nullptr);
        EXPECT_STREQ(preset->getRoot()->getName().text(), c.list);
        EXPECT_TRUE(preset->getRoot()->isFileBased());
        EXPECT_EQ(preset->getKind(), UPresetListValue::kKindHandler);

        UValue* setting = effect->getParameterTag(c.setting);
        ASSERT_NE(setting, nullptr);
        setting->changeValue(c.stored);
        // Shows that the setting took the number unaltered; a clamped one would spoil the
        // comparison after the recall.
        ASSERT_EQ(setting->getValue(), c.stored);
        // The typed answer becomes the file's name, with .xml added.
        prompts.type("Mine");
        ASSERT_TRUE(preset->storePreset());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir / "data/Lumetra/Presets") / c.list / "Mine.xml"));
        setting->changeValue(c.other);
        ASSERT_EQ(setting->getValue(), c.other);
        // Moving to -1 first makes the following 0 a real change, even if storing had already
        // selected the new preset.
        preset->setValue(-1);
        preset->setValue(0);
        EXPECT_EQ(setting->getValue(), c.stored) << "recalled";

        // A copy lists the same presets through a value of its own.
        auto* copy = static_cast<PMidiEffectBase*>(effect->clone());
        auto* copied = dynamic_cast<UPresetListValue*>(presetOf(*copy, "Preset"));
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, preset);
        // The maximum is the last index, so 0 stands for exactly one preset.
        EXPECT_EQ(copied->getMax(), 0) << "the stored preset";
        // The copy goes first, while the original and its value still exist.
        copy->release();
        effect->release();
    }
}

// Resetting the pool in the middle stands in for a restart: the second effect can learn of "Low"
// and its -24 only from the file.
TEST_F(EffectPresetsTest, AStoredFileIsReadBackByANewProcessesList)
{
    auto* echo = new PEchoGenerator;
    echo->getParameterTag("pitchDecay")->changeValue(-24);
    prompts.type("Low");
    ASSERT_TRUE(static_cast<UPresetListValue*>(echo->findObject("Preset"))->storePreset());
    // The first effect, and with it the value using the old list, is let go before the pool is
    // reset.
    echo->release();
    // Nothing of the first list stays cached: the folder is read again.
    FPresetPool::resetForTesting();
    FPresetPool::allowPresetClass("FMemoryStream");
    auto* other = new PEchoGenerator;
    auto* preset = static_cast<UPresetListValue*>(other->findObject("Preset"));
    // One preset, read from the folder, at index 0; the selections below depend on it.
    ASSERT_EQ(preset->getMax(), 0);
    CmStr name;
    preset->setValue(0);
    preset->getString(name);
    EXPECT_STREQ(name.text(), "Low");
    EXPECT_EQ(other->getParameterTag("pitchDecay")->getValue(), -24);
    other->release();
}

// The extra reference keeps the value alive after its effect is released. The link then has no
// source, so createPreset() returns null and applyPreset() does nothing.
TEST_F(EffectPresetsTest, AValueThatOutlivesItsEffectStoresAndRecallsNothing)
{
    auto* tuner = new HmtProcessor;
    tuner->getParameterTag("HmtTuningOffsetTable1")->changeValue(10);
    auto* preset = static_cast<UPresetListValue*>(tuner->findObject("Preset"));
    prompts.type("Kept");
    ASSERT_TRUE(preset->storePreset());
    // Taken before the effect is released, which could otherwise destroy the value; the release at
    // the end balances it.
    preset->retain();
    tuner->release();
    prompts.type("Gone");
    EXPECT_FALSE(preset->storePreset()) << "no settings to store";
    // Still one preset: the failed store added no "Gone" to the list.
    EXPECT_EQ(preset->getMax(), 0);
    preset->setValue(-1);
    preset->setValue(0); // applies to nothing, and does not crash
    preset->release();
}

// Goes through the effect's createCustomView(), so the installed maker, the name check and the
// element's rectangle are tested together.
TEST_F(EffectPresetsTest, TheSkinElementPresetBecomesThePresetControlOverTheEffectsList)
{
    UIWizard::instance();
    auto* chorder = new ChordProcessor;
    FXmlAttributeList attributes;
    attributes.set("name", "Preset");
    // The first two numbers are the left and top edges that the control's frame must report.
    attributes.set("size", "4,210,280,52");
    UIElement* element = createSkinElement("view", attributes);
    ASSERT_NE(element, nullptr);
    UView* view = chorder->createCustomView(element, nullptr);
    auto* control = dynamic_cast<UPresetView*>(view);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getFrame().left, 4);
    EXPECT_EQ(control->getFrame().top, 210);
    // The control edits the very object the effect hands out by name, not a second value over the
    // same list.
    EXPECT_EQ(static_cast<UControl*>(control->getOptionMenu())->getValue(), chorder->findObject("Preset"));
    view->release();
    // One letter more than the expected name, with the size unchanged, so the name alone causes
    // the refusal.
    attributes.set("name", "Presets");
    UIElement* other = createSkinElement("view", attributes);
    EXPECT_EQ(chorder->createCustomView(other, nullptr), nullptr);
    // The elements belong to the test and are deleted by hand, whereas view and effect are
    // reference counted and released.
    delete other;
    delete element;
    chorder->release();
    UIWizard::resetForTests();
}

}} // namespace
} // namespace lumetra
