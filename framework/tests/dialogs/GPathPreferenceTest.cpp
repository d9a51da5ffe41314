// The path preference: what the settings store keeps under its key, load and save, the
// selector it makes for the dialog, Apply, Defaults acting at once, and a preference
// without paths doing nothing.
#include "framework/tests/dialogs/DialogTestSupport.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "framework/GPathPreference.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UPathSelectorView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr const char* kSection = "PathTest";

class PathPreferenceTest : public DialogTest {
protected:
    PathPreferenceTest() { FDefaultPool::removeSection(kSection, 0); }
    ~PathPreferenceTest() override { FDefaultPool::removeSection(kSection, 0); }
    static GPathPreference* make(const char* current, const char* fallback)
    {
        auto* preference = new GPathPreference();
        preference->setName("Record Folder");
        auto* a = new FNPath(current, kPathFolder);
        auto* b = new FNPath(fallback, kPathFolder);
        preference->setPaths(a, b);
        a->release();
        b->release();
        return preference;
    }
    static FNPath* stored(const char* key)
    {
        return dynamic_cast<FNPath*>(FDefaultPool::getObject(kSection, key, "FNPath", 0));
    }
};

TEST_F(PathPreferenceTest, TheKeyRegistersTheCurrentPathUnlessTheStoreHasOne)
{
    GPathPreference* fresh = make("/music/takes", "/music");
    fresh->setKey(kSection, "Takes");
    ASSERT_NE(stored("Takes"), nullptr);
    EXPECT_EQ(stored("Takes")->nativePath(), "/music/takes");

    FDefaultPool::setObject(kSection, "Loops", new FNPath("/stored/loops", kPathFolder), 0);
    GPathPreference* kept = make("/music/loops", "/music");
    kept->setKey(kSection, "Loops");
    EXPECT_EQ(stored("Loops")->nativePath(), "/stored/loops");
    kept->load();
    EXPECT_EQ(kept->getCurrentPath()->nativePath(), "/stored/loops");

    // Another class under the key, or nothing: load leaves the path.
    FDefaultPool::setObject(kSection, "Other", new CmString("/not/a/path"), 0);
    GPathPreference* other = make("/music/other", "/music");
    other->GPreference::setKey(kSection, "Other");
    other->load();
    EXPECT_EQ(other->getCurrentPath()->nativePath(), "/music/other");

    // Save replaces the entry with the current path.
    *fresh->getCurrentPath() = FNPath("/music/new", kPathFolder);
    fresh->save();
    EXPECT_EQ(stored("Takes")->nativePath(), "/music/new");
    fresh->release();
    kept->release();
    other->release();
}

TEST_F(PathPreferenceTest, WithoutPathsNothingIsStoredLoadedOrApplied)
{
    auto* empty = new GPathPreference();
    empty->setKey(kSection, "Empty");
    EXPECT_EQ(stored("Empty"), nullptr);
    empty->load();
    empty->save();
    EXPECT_EQ(stored("Empty"), nullptr);
    auto* selector = static_cast<UPathSelectorView*>(empty->createEditor(0, 0, 300, 20));
    empty->apply();
    empty->resetToDefault();
    EXPECT_EQ(empty->getCurrentPath(), nullptr);
    selector->release();
    empty->closeEditor();
    empty->release();
}

TEST_F(PathPreferenceTest, TheSelectorEditsACopyUntilApplyAndDefaultsActsAtOnce)
{
    const int32_t m1 = UScheme::getCurrentScheme()->getMetric(1);
    GPathPreference* preference = make("/music/takes", "/music");
    auto* selector = static_cast<UPathSelectorView*>(preference->createEditor(8, 8, 308, 28));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(preference->getEditor(), selector);
    EXPECT_EQ(selector->getFrame(), URect(8, 8, 308, 8 + 2 * m1));
    EXPECT_EQ(selector->getSelectorFlags(), 0x21);
    EXPECT_STREQ(selector->getFirstChild()->getName().text(), "Record Folder");
    EXPECT_STREQ(selector->getText()->getText().text(), "/music/takes");
    EXPECT_NE(selector->getPath(), preference->getCurrentPath());

    selector->getText()->changeText("/music/edited");
    EXPECT_EQ(preference->getCurrentPath()->nativePath(), "/music/takes");
    preference->apply();
    EXPECT_EQ(preference->getCurrentPath()->nativePath(), "/music/edited");

    preference->resetToDefault();
    EXPECT_EQ(preference->getCurrentPath()->nativePath(), "/music");
    EXPECT_STREQ(selector->getText()->getText().text(), "/music");

    // A copy holds paths of its own.
    auto* copy = static_cast<GPathPreference*>(preference->clone());
    EXPECT_NE(copy->getCurrentPath(), preference->getCurrentPath());
    EXPECT_EQ(copy->getCurrentPath()->nativePath(), "/music");
    EXPECT_EQ(copy->getDefaultPath()->nativePath(), "/music");
    EXPECT_EQ(copy->getEditor(), nullptr);
    copy->release();

    preference->closeEditor();
    EXPECT_EQ(preference->getEditor(), nullptr);
    selector->release();
    preference->release();
}

}} // namespace
} // namespace lumetra::testing
