// The preferences dialog on the headless window server: the layout, the items of a folder
// page in stable sort-key order, Apply then Cancel, Defaults on a folder, the remembered
// page, the dialog widening once for a wide page, and the label of a page without controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings/FDefaultPool.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeListScrollView.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr const char* kSection = "PrefDialogTest";

// A page preference whose page is a plain view of a given size.
class WidePage : public GPreference {
public:
    WidePage(const char* name, int32_t width, int32_t height) : GPreference(name), width_(width), height_(height) {}
    CmObject* createEditor(int32_t left, int32_t top, int32_t, int32_t) override
    {
        return new UView(URect(left, top, left + width_, top + height_), "wide");
    }
    void resetToDefault() override { ++resets; }
    void apply() override { ++applies; }
    int resets = 0;
    int applies = 0;

private:
    int32_t width_, height_;
};

class PreferenceDialogTest : public WindowTest {
protected:
    PreferenceDialogTest()
    {
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        FDefaultPool::removeSection(kSection, 0);
        FDefaultPool::removeSection(GPreferenceEditor::kSection, 0);
    }
    ~PreferenceDialogTest() override
    {
        manager->release();
        FDefaultPool::removeSection(kSection, 0);
        FDefaultPool::removeSection(GPreferenceEditor::kSection, 0);
        UScheme::resetSchemes();
    }
    GPreferenceValue* item(const char* folder, const char* name, const char* sortKey, int32_t kind = 0)
    {
        auto* preference = new GPreferenceValue(kind, name, nullptr);
        preference->setKey(kSection, name);
        const char* path[] = {folder, nullptr};
        EXPECT_TRUE(manager->addPreference(preference, path, sortKey));
        return preference;
    }
    static std::vector<std::string> controlNames(UView* page)
    {
        std::vector<UView*> children;
        page->getChildren(children);
        std::vector<std::string> out;
        for (UView* child : children)
            out.emplace_back(child->getName().text());
        return out;
    }
    GPreferenceEditor* open(int32_t index = -1) { return new GPreferenceEditor(manager->getTree(), index); }

    GPreferenceManager* manager = new GPreferenceManager();
};

TEST_F(PreferenceDialogTest, TheLayoutAndTheItemsInStableSortKeyOrder)
{
    // The tree sorts entries by name, so the names give the tree order.
    item("Editing", "a1", nullptr);
    item("Editing", "a2", "autoSave");
    item("Editing", "a3", "z Controls");
    item("Editing", "a4", "autoSave");
    item("Editing", "a5", nullptr);
    GPreferenceEditor* dialog = open();
    UScheme* scheme = dialog->getScheme();
    const int32_t m = scheme->getMetric(0), h = scheme->getMetric(1), b = scheme->getMetric(2);
    EXPECT_STREQ(dialog->getName().text(), "Preferences");
    EXPECT_EQ(dialog->getWidth(), 550);
    EXPECT_EQ(dialog->getHeight(), 350);
    EXPECT_EQ(dialog->getTreeView()->getFrame().left, m);
    EXPECT_GE(dialog->getTreeView()->getFrame().getWidth(), 180);
    EXPECT_EQ(dialog->getTitleDisplay()->getFrame().getHeight(), 25);
    EXPECT_EQ(dialog->getTitleDisplay()->getFrame().left, dialog->getTreeView()->getFrame().right + m);
    EXPECT_EQ(dialog->getPageFrame()->getFrame().top, dialog->getTitleDisplay()->getFrame().bottom + m);
    EXPECT_EQ(dialog->getPageFrame()->getFrame().bottom, dialog->getTreeView()->getFrame().bottom + 1);
    // Apply sits two button places left of OK, Defaults m left of Apply.
    std::vector<UView*> children;
    dialog->getChildren(children);
    UControl* apply = nullptr;
    UControl* defaults = nullptr;
    for (UView* child : children)
        if (auto* control = dynamic_cast<UControl*>(child)) {
            if (control->getValue() && control->getValue()->getTag() == GPreferenceEditor::kTagApply)
                apply = control;
            if (control->getValue() && control->getValue()->getTag() == GPreferenceEditor::kTagDefaults)
                defaults = control;
        }
    ASSERT_TRUE(apply && defaults);
    EXPECT_EQ(apply->getFrame().left, 550 - m - b - 2 * (b + m));
    EXPECT_EQ(apply->getFrame().top, 350 - m - h);
    EXPECT_EQ(defaults->getFrame().right, apply->getFrame().left - m);

    ASSERT_NE(dialog->getCurrentPage(), nullptr);
    EXPECT_EQ(controlNames(dialog->getCurrentPage()), (std::vector<std::string>{"a1", "a5", "a2", "a4", "a3"}));
    EXPECT_STREQ(dialog->getTitleDisplay()->getName().text(), "");
    CmStr title;
    dialog->getTitleDisplay()->getText(title);
    EXPECT_STREQ(title.text(), "Editing");
    EXPECT_EQ(dialog->getEditedPreferences().size(), 5u);
    dialog->release();
}

TEST_F(PreferenceDialogTest, ApplyThenCancelKeepsTheAppliedValueAndDefaultsResetsTheShownPage)
{
    GPreferenceValue* level = item("Audio", "Level", nullptr, 3);
    level->getValue()->setValue(10);
    GPreferenceValue* other = item("Audio", "Other", nullptr, 3);
    GPreferenceEditor* dialog = open();
    level->getEditValue()->changeValue(40);
    EXPECT_EQ(level->getValue()->getValue(), 10);
    UValue untagged;
    dialog->update(&untagged, 0); // no tag of the dialog's: nothing
    UIntValue apply(0, 1);
    apply.setOwner(dialog, GPreferenceEditor::kTagApply);
    apply.changeValue(1);
    EXPECT_EQ(level->getValue()->getValue(), 40);
    // The settings store still holds the value registered at setKey.
    int32_t stored = -1;
    ASSERT_TRUE(FDefaultPool::lookupInt(kSection, "Level", stored));
    EXPECT_EQ(stored, 0);

    // Defaults resets the edit values to the values the preferences had when made.
    level->getEditValue()->changeValue(70);
    other->getEditValue()->changeValue(5);
    UIntValue defaults(0, 1);
    defaults.setOwner(dialog, GPreferenceEditor::kTagDefaults);
    defaults.changeValue(1);
    EXPECT_EQ(level->getEditValue()->getValue(), 0);
    EXPECT_EQ(other->getEditValue()->getValue(), 0);
    EXPECT_EQ(level->getValue()->getValue(), 40);

    host.hold(300).key(ui::kKeyEscape);
    EXPECT_TRUE(dialog->runModal());
    dialog->release();
    EXPECT_EQ(level->getValue()->getValue(), 40);
    EXPECT_EQ(level->getEditValue(), nullptr);
}

TEST_F(PreferenceDialogTest, TheSelectedPageIsRememberedAndABadIndexShowsTheFirst)
{
    for (const char* folder : {"A", "B", "C", "D", "E"})
        item(folder, (std::string(folder) + " item").c_str(), nullptr);
    GPreferenceEditor* dialog = open();
    // Each folder and its item are pages: A, "A item", B, "B item", …
    const std::vector<GTreeEntry*> pages = dialog->pageEntries();
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_EQ(dialog->getViewer()->getSelectedEntry(), pages[0]);
    dialog->getViewer()->selectEntry(pages[4]); // folder C
    dialog->release();
    int32_t focus = -1;
    ASSERT_TRUE(FDefaultPool::lookupInt(GPreferenceEditor::kSection, GPreferenceEditor::kFocusKey, focus));
    EXPECT_EQ(focus, 4);
    GPreferenceEditor* again = open();
    EXPECT_EQ(again->getViewer()->getSelectedEntry(), again->pageEntries()[4]);
    again->release();
    GPreferenceEditor* beyond = open(9);
    EXPECT_EQ(beyond->getViewer()->getSelectedEntry(), beyond->pageEntries()[0]);
    beyond->release();
}

TEST_F(PreferenceDialogTest, AWidePageWidensTheDialogOnceAndItNeverShrinks)
{
    item("Narrow", "n", nullptr);
    auto* wide = new WidePage("Wide Page", 600, 100);
    const char* path[] = {nullptr};
    ASSERT_TRUE(manager->addPreference(wide, path, nullptr));
    GPreferenceEditor* dialog = open(0);
    GTreeEntry* narrow = nullptr;
    GTreeEntry* widePage = nullptr;
    for (GTreeEntry* page : dialog->pageEntries()) {
        if (page->getDataObject() == wide)
            widePage = page;
        else if (!page->getDataObject())
            narrow = page;
    }
    ASSERT_TRUE(narrow && widePage);
    dialog->getViewer()->selectEntry(narrow);
    const int32_t before = dialog->getWidth();
    const int32_t frameWidth = dialog->getPageFrame()->getWidth();
    dialog->getViewer()->selectEntry(widePage);
    EXPECT_EQ(dialog->getWidth(), before + 600 - frameWidth);
    dialog->getViewer()->selectEntry(narrow);
    dialog->getViewer()->selectEntry(widePage);
    EXPECT_EQ(dialog->getWidth(), before + 600 - frameWidth);
    // Apply reaches the page preference whose page was built; Defaults on it resets it.
    UIntValue apply(0, 1);
    apply.setOwner(dialog, GPreferenceEditor::kTagApply);
    apply.changeValue(1);
    EXPECT_EQ(wide->applies, 1);
    UIntValue defaults(0, 1);
    defaults.setOwner(dialog, GPreferenceEditor::kTagDefaults);
    defaults.changeValue(1);
    EXPECT_EQ(wide->resets, 1);
    dialog->release();
}

TEST_F(PreferenceDialogTest, AFolderWithoutControlsShowsSelectAnEntry)
{
    item("Odd", "unknown kind", nullptr, 7);
    GPreferenceEditor* dialog = open(0);
    auto* label = dynamic_cast<ULabel*>(dialog->getCurrentPage());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getName().text(), "Select an entry...");
    EXPECT_EQ(label->getAlignment(), 17);
    dialog->release();
}

TEST_F(PreferenceDialogTest, ShowEditorRunsTheDialogAtThePageOfTheName)
{
    item("Editing", "e", nullptr);
    item("Audio", "a", nullptr);
    host.hold(300).key(ui::kKeyEscape);
    manager->showEditor("Editing");
    int32_t focus = -1;
    ASSERT_TRUE(FDefaultPool::lookupInt(GPreferenceEditor::kSection, GPreferenceEditor::kFocusKey, focus));
    EXPECT_EQ(focus, manager->findPageIndex("Editing"));
    EXPECT_FALSE(controller->isModalLoopRunning());
}

}} // namespace
} // namespace lumetra::testing
