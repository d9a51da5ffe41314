// The "Tool Modifiers" page: its layout, choosing a group, and Assign with the held keys,
// asking before it takes the keys from another entry; the editing copy reaches the global
// pool only through apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/preferences/GEditModifierView.h"
#include "framework/preferences/GEditModifiers.h"
#include "platform/ui/Events.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ModifierPageTest : public WindowTest {
protected:
    ModifierPageTest()
    {
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        GEditModifierPool::resetForTesting();
        auto* drag = new GEditModifiers("Drag & Drop");
        drag->addEntry("Copy", 2);
        drag->addEntry("Shared Copy", 3);
        drag->addEntry("Constraint Direction", 4);
        GEditModifierPool::getGlobal().addGroup(drag);
        auto* size = new GEditModifiers("Size Objects");
        size->addEntry("Disable Snapping", 4);
        GEditModifierPool::getGlobal().addGroup(size);
        preference = new GEditModifierPreference();
        view = static_cast<GEditModifierView*>(preference->createEditor(0, 0, 300, 320));
        window = open<UDocWindow>(URect(40, 40, 440, 400), "Page");
        window->addChild(view);
    }
    ~ModifierPageTest() override
    {
        host.keyUp(ui::kKeyShift).keyUp(ui::kKeyOption).keyUp(ui::kKeyCommand);
        preference->closeEditor();
        preference->release();
        GEditModifierPool::resetForTesting();
        UScheme::resetSchemes();
    }
    // Holds the keys and lets the page's idle pass see them.
    void hold(std::initializer_list<uint8_t> keys)
    {
        for (uint8_t k : {ui::kKeyShift, ui::kKeyOption, ui::kKeyCommand})
            host.keyUp(k);
        for (uint8_t k : keys)
            host.keyDown(k);
        run();
        view->onIdle();
    }
    void pressAssign() { view->getAssignButton()->getValue()->changeValue(1); }
    GEditModifiers* copyGroup() { return preference->getEditingCopy()->findGroup("Drag & Drop"); }

    GEditModifierPreference* preference = nullptr;
    GEditModifierView* view = nullptr;
    UDocWindow* window = nullptr;
};

TEST_F(ModifierPageTest, TheLayoutShowsTheFirstGroup)
{
    const int32_t m = UScheme::getCurrentScheme()->getMetric(0);
    // The rect was widened to 350.
    EXPECT_EQ(view->getWidth(), 350);
    // The list is made at (m, m, m + 110, 3·(H/4)); it keeps whole rows, and the separator
    // takes its gap from the list's side.
    const URect list = view->getCategoryList()->getFrame();
    EXPECT_EQ(list.left, m);
    EXPECT_EQ(list.top, m);
    EXPECT_LE(list.bottom, 3 * (320 / 4));
    EXPECT_GT(list.bottom, 3 * (320 / 4) - view->getCategoryList()->getRowHeight());
    EXPECT_LE(list.right, m + 110);
    EXPECT_EQ(view->getTable()->getFrame().right, 350 - m);
    EXPECT_EQ(view->getCategoryList()->getCount(), 2);
    UColumnList* columns = view->getTable()->getColumnList();
    ASSERT_EQ(columns->countColumns(), 2);
    EXPECT_STREQ(columns->getColumnAt(0)->getName().text(), "Action");
    EXPECT_EQ(columns->getColumnAt(0)->getWidth(), 150);
    EXPECT_EQ(columns->getColumnAt(1)->getWidth(), 80);
    EXPECT_EQ(view->getTable()->getRowCount(), 3);
    EXPECT_EQ(view->getAssignButton()->getValue()->getTag(), GEditModifierView::kTagAssign);
    EXPECT_EQ(GEditModifierTableDef::modifierText(0, true), "(none)");
    // Choosing the second group shows its one entry.
    view->getCategoryList()->selectRow(1);
    view->update(view->getCategoryList()->getSelectionValue(), 1);
    EXPECT_EQ(view->getTable()->getRowCount(), 1);
}

TEST_F(ModifierPageTest, AssignAsksBeforeTakingTheKeysOfAnotherEntry)
{
    view->getTable()->deselectAll();
    view->getTable()->selectRow(0); // "Copy"
    // Shift + Option + Command belongs to no entry: no question.
    hold({ui::kKeyShift, ui::kKeyOption, ui::kKeyCommand});
    EXPECT_EQ(view->getHeldBits(), 7);
    pressAssign();
    EXPECT_TRUE(host.alerts().records().empty());
    EXPECT_EQ(copyGroup()->getEntry("Copy"), 7);

    // Shift + Option is "Shared Copy"'s: Cancel keeps both, Overwrite moves it.
    hold({ui::kKeyShift, ui::kKeyOption});
    host.answerNextAlert(2);
    pressAssign();
    ASSERT_EQ(host.alerts().records().size(), 1u);
    EXPECT_EQ(host.alerts().records()[0].request.message,
              "This modifier combination is used by Shared Copy.\nDo you want to overwrite it?");
    EXPECT_EQ(copyGroup()->getEntry("Copy"), 7);
    EXPECT_EQ(copyGroup()->getEntry("Shared Copy"), 3);
    host.answerNextAlert(1);
    pressAssign();
    EXPECT_EQ(copyGroup()->getEntry("Copy"), 3);
    EXPECT_EQ(copyGroup()->getEntry("Shared Copy"), 0);

    // No key held: the entry is cleared without a question.
    hold({});
    pressAssign();
    EXPECT_EQ(host.alerts().records().size(), 2u);
    EXPECT_EQ(copyGroup()->getEntry("Copy"), 0);

    // The global pool changes only when the page is applied.
    GEditModifiers* global = GEditModifierPool::getGlobal().findGroup("Drag & Drop");
    EXPECT_EQ(global->getEntry("Copy"), 2);
    preference->apply();
    EXPECT_EQ(global->getEntry("Copy"), 0);
    EXPECT_EQ(global->getEntry("Shared Copy"), 0);
}

}} // namespace
} // namespace lumetra::testing
