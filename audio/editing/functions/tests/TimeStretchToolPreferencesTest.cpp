// The time-stretch tool's preferences: filed once under "Audio" > "Time Stretch Tool" with
// a preference manager only, kept in the "Time Strech Tool" section that the Time Stretch
// process reads, and the accuracy's own row editing a copy within -5 .. 5.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/MTimeStretchToolPreferences.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UControl.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The array carries no length when it is passed to getPreference; the closing nullptr marks its
// end, so a longer path must keep it last.
const char* const kAlgorithmPath[] = {"Audio", "Time Stretch Tool", "Algorithm", nullptr};
const char* const kAccuracyPath[] = {"Audio", "Time Stretch Tool", "Accuracy", nullptr};

// The result of the lookup is ignored: value starts as missing and keeps that number when the key
// is absent. The default -99 lies outside both the accuracy range of -5 to 5 and the algorithm
// indexes 0 and 1, so an absent key cannot be mistaken for a stored setting.
int32_t stored(const char* key, int32_t missing = -99)
{
    int32_t value = missing;
    FDefaultPool::lookupInt("Time Strech Tool", key, value);
    return value;
}

class TimeStretchToolPreferences : public ::testing::Test {
protected:
    // A folder of each case's own, gone with it: shards of this program run side by side.
    ::lumetra::testing::TempFolder config_;
    // The folder member is built before this body runs, so its path exists when the variable is
    // set. The variable is set before the pool is reset, so that settings read afterwards belong
    // to this case's folder.
    TimeStretchToolPreferences()
    {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        FDefaultPool::resetForTesting();
        resetAudioFunctionsForTesting();
    }
    ~TimeStretchToolPreferences() override
    {
        // The manager stays null in a case that never calls makeManager. The folder is destroyed
        // only after this body, so it outlasts the resets below.
        if (manager)
            manager->release();
        GPreferenceManager::resetForTesting();
        resetAudioFunctionsForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void makeManager()
    {
        manager = GPreferenceManager::createInstance();
        ASSERT_NE(manager, nullptr);
    }
    // Needs makeManager first, as the manager is dereferenced unchecked. The cast gives null for a
    // preference of another type, so callers assert the result before using it.
    GPreferenceValue* preference(const char* const* path) const
    {
        return dynamic_cast<GPreferenceValue*>(manager->getPreference(path));
    }

    GPreferenceManager* manager = nullptr;
};

TEST_F(TimeStretchToolPreferences, WithoutAManagerNothingIsFiledAndTheProcessReadsZero)
{
    EXPECT_FALSE(registerTimeStretchToolPreferences(nullptr));
    EXPECT_TRUE(initAudioEditMethods());
    EXPECT_EQ(stored("Accuracy"), -99);
    PQuoravelTimeProcess process;
    // Both start away from zero, so the zeros expected below show that applyToolPreferences
    // overwrote them and did not merely leave them alone.
    process.setAccuracy(4);
    process.setAlgorithm(1);
    process.applyToolPreferences();
    EXPECT_EQ(process.getAccuracy(), 0);
    EXPECT_EQ(process.getAlgorithm(), 0);
}

TEST_F(TimeStretchToolPreferences, TheStartUpHookFilesBothOnceWithTheirDefaultsInTheMisspeltSection)
{
    // initAudioEditMethods is handed no manager, so the instance has to exist before the call for
    // anything to be filed.
    makeManager();
    EXPECT_TRUE(initAudioEditMethods());
    GPreferenceValue* algorithm = preference(kAlgorithmPath);
    auto* accuracy = dynamic_cast<MStretchAccuracyPreference*>(preference(kAccuracyPath));
    ASSERT_NE(algorithm, nullptr);
    ASSERT_NE(accuracy, nullptr);
    auto* list = dynamic_cast<UStringListValue*>(algorithm->getValue());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->countStrings(), 2);
    EXPECT_STREQ(list->getStringAt(0), "Quoravel");
    EXPECT_STREQ(list->getStringAt(1), "Qv - Drum");
    // Section and key are the storage names and differ from the path shown to the user: the path's
    // "Algorithm" is stored under "Quality". Changing either spelling would separate the
    // preference from what the process reads.
    EXPECT_STREQ(algorithm->getSection().text(), "Time Strech Tool");
    EXPECT_STREQ(algorithm->getKey().text(), "Quality");
    EXPECT_STREQ(accuracy->getKey().text(), "Accuracy");
    EXPECT_EQ(accuracy->getValue()->getMin(), -5);
    EXPECT_EQ(accuracy->getValue()->getMax(), 5);
    // Zero rather than -99 shows that filing the preferences also writes their defaults to the
    // pool.
    EXPECT_EQ(stored("Quality"), 0);
    EXPECT_EQ(stored("Accuracy"), 0);
    // Again: the same two stay, no second pair.
    EXPECT_TRUE(registerTimeStretchToolPreferences(manager));
    EXPECT_EQ(preference(kAlgorithmPath), algorithm);
    EXPECT_EQ(preference(kAccuracyPath), accuracy);
}

TEST_F(TimeStretchToolPreferences, TheAccuracyRowEditsACopyThatReachesTheSectionAndTheProcessOnApply)
{
    // Stored before registration, so that writing the default of 0 over an existing setting would
    // show.
    FDefaultPool::setInt("Time Strech Tool", "Accuracy", 3);
    makeManager();
    ASSERT_TRUE(registerTimeStretchToolPreferences(manager));
    auto* accuracy = dynamic_cast<MStretchAccuracyPreference*>(preference(kAccuracyPath));
    ASSERT_NE(accuracy, nullptr);
    EXPECT_EQ(stored("Accuracy"), 3) << "a stored setting is kept";
    auto* row = dynamic_cast<UView*>(accuracy->createEditor(10, 20, 400, 40));
    ASSERT_NE(row, nullptr);
    std::vector<UView*> parts;
    row->getChildren(parts);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_STREQ(parts[0]->getName().text(), "Sound");
    auto* slider = dynamic_cast<USlider*>(parts[1]);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getFrame().getWidth(), MStretchAccuracyPreference::kSliderWidth);
    EXPECT_STREQ(parts[2]->getName().text(), "Rhythm");
    auto* shown = dynamic_cast<UTextDisplay*>(parts[3]);
    ASSERT_NE(shown, nullptr);
    UValue* copy = accuracy->getEditValue();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, accuracy->getValue());
    // Slider and text display share this one copy, so a single change reaches both.
    EXPECT_EQ(slider->getValue(), copy);
    EXPECT_EQ(shown->getValue(), copy);
    EXPECT_EQ(copy->getOwner(), accuracy);
    EXPECT_EQ(copy->getTag(), GPreferenceValue::kEditTag);
    EXPECT_EQ(copy->getValue(), 3) << "the copy starts from the setting";

    const struct {
        int32_t entered, kept;
    } cases[] = {{5, 5}, {6, 5}, {4, 4}, {-5, -5}, {-6, -5}, {-4, -4}, {0, 0}};
    // The rows build on each other: the first finds 3 stored and leaves 5, then 6 is held to 5. A
    // new process in each row has no accuracy left over from the row before.
    for (const auto& c : cases) {
        const int32_t before = stored("Accuracy");
        copy->changeValue(c.entered);
        EXPECT_EQ(copy->getValue(), c.kept) << c.entered;
        EXPECT_EQ(stored("Accuracy"), before) << "only the copy changes before Apply";
        accuracy->apply();
        EXPECT_EQ(stored("Accuracy"), c.kept) << c.entered;
        PQuoravelTimeProcess process;
        process.applyToolPreferences();
        EXPECT_EQ(process.getAccuracy(), c.kept) << c.entered;
    }
    accuracy->closeEditor();
    row->release();
}

TEST_F(TimeStretchToolPreferences, TheAlgorithmTakenInTheDialogIsTheProcesssQuality)
{
    makeManager();
    ASSERT_TRUE(registerTimeStretchToolPreferences(manager));
    GPreferenceValue* algorithm = preference(kAlgorithmPath);
    ASSERT_NE(algorithm, nullptr);
    CmObject* editor = algorithm->createEditor(0, 0, 300, 20);
    ASSERT_NE(editor, nullptr);
    // Index 1 is the second string of the list, "Qv - Drum". The stored number is this index, so
    // reordering the strings would change what saved settings mean.
    algorithm->getEditValue()->changeValue(1);
    algorithm->apply();
    EXPECT_EQ(stored("Quality"), 1);
    PQuoravelTimeProcess process;
    process.applyToolPreferences();
    EXPECT_EQ(process.getAlgorithm(), 1);
    // The reset is followed by apply, which takes the stored value from 1 back to 0.
    algorithm->resetToDefault();
    algorithm->apply();
    EXPECT_EQ(stored("Quality"), 0) << "the default is the first algorithm";
    algorithm->closeEditor();
    editor->release();
}

}} // namespace
} // namespace lumetra::test
