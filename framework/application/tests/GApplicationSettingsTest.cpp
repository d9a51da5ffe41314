#include "framework/application/tests/ApplicationTestSupport.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GActionProcessor.h"
#include "framework/GPreference.h"
#include "framework/application/GMaxUndoValue.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/files/UFileSelector.h"
#include "ui/controls/UControlModes.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ApplicationSettingsTest = ApplicationTest;

GPreferenceValue* preference(std::initializer_list<const char*> path)
{
    std::vector<const char*> names(path);
    names.push_back(nullptr);
    GPreference* found = GPreferenceManager::getInstance()->getPreference(names.data());
    return found && found->isA("GPreferenceValue") ? static_cast<GPreferenceValue*>(found) : nullptr;
}

TEST_F(ApplicationSettingsTest, TheSectionHasItsDefaultsAndTheSaveHookWritesTheFields)
{
    FDefaults* section = FDefaultPool::getSection(GApplication::kSection, 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("Auto Save State"), 0);
    EXPECT_EQ(section->getInt("Auto Save Interval"), 600000);
    EXPECT_EQ(section->getInt("Startup Action"), 0);

    app->setAutoSaveInterval(120000);
    app->setStartupAction(GApplication::kShowOpenDialog);
    app->setAutoSave(true);
    GApplication::saveSettings();
    EXPECT_EQ(section->getInt("Auto Save State"), 1);
    EXPECT_EQ(section->getInt("Auto Save Interval"), 120000);
    EXPECT_EQ(section->getInt("Startup Action"), GApplication::kShowOpenDialog);

    // Stored values survive a second default registration and come back at start-up.
    GApplication::registerDefaults();
    EXPECT_EQ(section->getInt("Auto Save Interval"), 120000);
    app->setAutoSave(false);
    app->setAutoSaveInterval(1);
    section->setInt("Startup Action", GApplication::kDoNothing);
    app->processStartupEvents();
    EXPECT_TRUE(app->isAutoSave());
    EXPECT_EQ(app->getAutoSaveInterval(), 120000);
    app->setAutoSave(false);
}

TEST_F(ApplicationSettingsTest, EntriesFollowTheirFlagBits)
{
    app->addPreferences(GApplication::kPrefStartup);
    EXPECT_NE(preference({"User Interface", "On Startup"}), nullptr);
    EXPECT_NE(preference({"User Interface", "Use File Extension in File Dialog"}), nullptr);
    EXPECT_EQ(preference({"User Interface", "Show Tips"}), nullptr);
    EXPECT_EQ(preference({"User Interface", "Maximum Undo"}), nullptr);

    app->addPreferences(~uint32_t(GApplication::kPrefMaximumUndo));
    EXPECT_NE(preference({"User Interface", "Controls", "Knob Mode"}), nullptr);
    EXPECT_NE(preference({"User Interface", "Controls", "Slider Mode"}), nullptr);
    EXPECT_NE(preference({"Editing", "Drag Delay"}), nullptr);
    EXPECT_NE(preference({"User Interface", "Auto Save Interval"}), nullptr);
    EXPECT_EQ(preference({"User Interface", "Maximum Undo"}), nullptr);
    EXPECT_EQ(app->getController()->getDragDelay(), 200);
    EXPECT_STREQ(preference({"Editing", "Drag Delay"})->getUnit().text(), "ms");
}

TEST_F(ApplicationSettingsTest, TheCallbackMovesValuesBothWays)
{
    app->addPreferences(0xFFFFFFFFu);
    UValue* interval = preference({"User Interface", "Auto Save Interval"})->getValue();
    struct Case {
        int32_t stored;
        int32_t shown;
    };
    for (const Case& c : {Case{600000, 10}, Case{90000, 1}, Case{119999, 1}, Case{3600000, 60}}) {
        app->setAutoSaveInterval(c.stored);
        GApplication::syncPreference(interval, 0);
        EXPECT_EQ(interval->getValue(), c.shown) << c.stored;
    }
    interval->changeValue(3);
    EXPECT_EQ(app->getAutoSaveInterval(), 180000);

    UValue* undo = preference({"User Interface", "Maximum Undo"})->getValue();
    GActionProcessorBase::setMaxUndo(-1);
    GApplication::syncPreference(undo, 0);
    EXPECT_EQ(undo->getValue(), GMaxUndoValue::kMaximum);
    undo->changeValue(25);
    EXPECT_EQ(GActionProcessorBase::getMaxUndo(), 25);
    undo->changeValue(GMaxUndoValue::kMaximum);
    EXPECT_EQ(GActionProcessorBase::getMaxUndo(), -1);

    UValue* knob = preference({"User Interface", "Controls", "Knob Mode"})->getValue();
    knob->changeValue(UControlModes::kLinear);
    EXPECT_EQ(UControlModes::getKnobMode(), UControlModes::kLinear);
    EXPECT_EQ(app->knobModes, std::vector<int32_t>{UControlModes::kLinear});
    knob->changeValue(UControlModes::kCircular);

    UValue* slider = preference({"User Interface", "Controls", "Slider Mode"})->getValue();
    slider->changeValue(UControlModes::kRamp);
    EXPECT_EQ(UControlModes::getSliderMode(), UControlModes::kRamp);
    slider->changeValue(UControlModes::kJump);

    UValue* tips = preference({"User Interface", "Show Tips"})->getValue();
    tips->changeValue(0);
    EXPECT_FALSE(UController::areToolTipsEnabled());
    tips->changeValue(1);
    EXPECT_TRUE(UController::areToolTipsEnabled());

    UValue* extension = preference({"User Interface", "Use File Extension in File Dialog"})->getValue();
    extension->changeValue(0);
    EXPECT_EQ(UFileSelector::getHideFileExtension(), 0);
    extension->changeValue(1);
    EXPECT_EQ(UFileSelector::getHideFileExtension(), 1);

    UValue* startup = preference({"User Interface", "On Startup"})->getValue();
    EXPECT_EQ(static_cast<UStringListValue*>(startup)->countStrings(), 6);
    startup->changeValue(GApplication::kShowOpenOptions);
    EXPECT_EQ(app->getStartupAction(), GApplication::kShowOpenOptions);

    UValue* autoSave = preference({"User Interface", "Auto Save"})->getValue();
    autoSave->changeValue(1);
    EXPECT_TRUE(app->isAutoSave());
    autoSave->changeValue(0);
    EXPECT_FALSE(app->isAutoSave());
}

TEST_F(ApplicationSettingsTest, TheMaximumUndoValueReadsAsInfinity)
{
    auto* value = new GMaxUndoValue();
    EXPECT_EQ(value->getMin(), 1);
    EXPECT_EQ(value->getMax(), 100000);
    CmStr text;
    struct Case {
        const char* typed;
        int32_t value;
        const char* shown;
    };
    const Case cases[] = {
        {"25", 25, "25"},
        {"abc", 100000, "\xB0"},
        {"99999", 99999, "99999"},
        {"100000", 100000, "\xB0"},
        {"100001", 100000, "\xB0"},
        {"0", 1, "1"},
        {"", 100000, "\xB0"},
    };
    for (const Case& c : cases) {
        value->setValue(50);
        value->setString(c.typed);
        EXPECT_EQ(value->getValue(), c.value) << c.typed;
        value->getString(text);
        EXPECT_STREQ(text.text(), c.shown) << c.typed;
    }
    value->release();
}

}} // namespace
} // namespace lumetra::testing
