// The option menu: the entry grammar, the current entry with and without separators, and
// choices answered by the surface's pop-up.

#include "effects/framework/gui/COptionMenu.h"
#include "effects/framework/gui/tests/GuiTestSupport.h"

using namespace guitest;

TEST(OptionMenu, CurrentEntryCountsWithOrWithoutSeparators)
{
    Gui g;
    COptionMenu* menu = new COptionMenu(CRect(0, 0, 80, 20), g.editor, 2);
    g.frame()->addView(menu);
    for (const char* e : {"A", "-", "-TGroup", "B"})
        EXPECT_TRUE(menu->addEntry(e));
    EXPECT_EQ(menu->getCurrent(), 0);   // the first entry became current
    EXPECT_TRUE(menu->setCurrent(1, false));
    char text[256];
    EXPECT_EQ(menu->getCurrent(text), 3);
    EXPECT_STREQ(text, "B");
    EXPECT_EQ(menu->getCurrent(text, false), 1);
    EXPECT_FALSE(menu->setCurrent(1));   // the separator
    EXPECT_FALSE(menu->setCurrent(4));
    EXPECT_FALSE(menu->setCurrent(2, false));
    EXPECT_EQ(menu->getIndex("-TGroup"), 2);
    EXPECT_EQ(menu->getIndex("C"), -1);
    // Inserting before the current entry moves it with its entry; removing moves it back.
    EXPECT_TRUE(menu->addEntry("first", 0));
    EXPECT_EQ(menu->getCurrent(text), 4);
    EXPECT_TRUE(menu->removeEntry(0));
    EXPECT_EQ(menu->getCurrent(text), 3);
    EXPECT_TRUE(menu->removeAllEntry());
    EXPECT_EQ(menu->getCurrent(text), -1);
}

TEST(OptionMenu, EntriesAreBounded)
{
    Gui g;
    COptionMenu* menu = new COptionMenu(CRect(0, 0, 80, 20), g.editor, 2);
    g.frame()->addView(menu);
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(menu->addEntry("x"));
    EXPECT_FALSE(menu->addEntry("one too many"));
    COptionMenu* sub = new COptionMenu(CRect(0, 0, 1, 1), nullptr, 0);
    EXPECT_FALSE(menu->addEntry(sub, "Sub"));
    sub->forget();
    EXPECT_TRUE(menu->removeAllEntry());
    std::string longText(400, 'y');
    EXPECT_TRUE(menu->addEntry(longText.c_str()));
    char text[256];
    EXPECT_TRUE(menu->getEntry(0, text));
    EXPECT_EQ(std::string(text).size(), 255u);
    EXPECT_FALSE(menu->getEntry(1, text));
}

TEST(OptionMenu, PopUpShowsTheGrammarAndASubmenuChoiceReachesTheListener)
{
    Gui g;
    COptionMenu* menu = new COptionMenu(CRect(10, 10, 90, 30), g.editor, 2, nullptr, nullptr, kCheckStyle);
    COptionMenu* sub = new COptionMenu(CRect(0, 0, 1, 1), nullptr, 0);
    sub->addEntry("Sub one");
    sub->addEntry("Sub two");
    g.frame()->addView(menu);
    for (const char* e : {"Plain", "-", "-TTitle", "-GGrey", "Reset\tCtrl R", "Back\tShift Del", "Left\tAlt Apple Left"})
        menu->addEntry(e);
    EXPECT_TRUE(menu->addEntry(sub, "More"));
    sub->forget();

    // Choose the second item of the submenu (menu ids: 1 the root, 2 the submenu).
    g.surface.queuePopupAnswer({true, 2, 1});
    g.at(20, 20);
    g.click();
    ASSERT_EQ(g.surface.popupRecords.size(), 1u);
    const auto& record = g.surface.popupRecords[0];
    EXPECT_EQ(record.h, 10);
    EXPECT_EQ(record.v, 30);   // below the control
    ASSERT_EQ(record.menus.size(), 2u);
    const auto& items = record.menus[0].second;
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].text, "Plain");
    EXPECT_TRUE(items[0].flags & kZovMenuItemChecked);   // the current entry
    EXPECT_TRUE(items[1].flags & kZovMenuItemSeparator);
    EXPECT_EQ(items[2].text, "Title");
    EXPECT_EQ(items[3].text, "Grey");
    EXPECT_TRUE(items[3].flags & kZovMenuItemDisabled);
    EXPECT_EQ(items[4].text, "Reset");
    EXPECT_EQ(items[4].commandKey, 'R');
    EXPECT_EQ(items[4].modifiers, kZovModCommand);
    EXPECT_EQ(items[5].glyph, kZovGlyphDelete);
    EXPECT_EQ(items[5].modifiers, kZovModShift);
    EXPECT_EQ(items[6].glyph, kZovGlyphLeft);
    EXPECT_EQ(items[6].modifiers, kZovModOption | kZovModControl);
    EXPECT_EQ(items[7].text, "More");
    EXPECT_EQ(items[7].submenuId, 2);
    EXPECT_EQ(record.menus[1].second[1].text, "Sub two");

    ASSERT_EQ(g.editor->changedControls.size(), 1u);
    EXPECT_EQ(g.editor->changedControls[0], sub);
    char text[256];
    EXPECT_EQ(sub->getCurrent(text), 1);
    EXPECT_STREQ(text, "Sub two");
    EXPECT_EQ(menu->getCurrent(), 0);   // the root's own entry did not change
    EXPECT_EQ(g.frame()->getEditView(), nullptr);
    if (!kZovFrameworkOld) {
        EXPECT_EQ(g.gestures(), (std::vector<std::string>{"begin 2", "automate 0", "end 2"}));
    }
    // Nothing chosen: nobody is told.
    g.click();
    EXPECT_EQ(g.editor->changedControls.size(), 1u);
    EXPECT_EQ(menu->getLastResult(), -1);
    // A root choice makes that entry current.
    g.surface.queuePopupAnswer({true, 1, 4});
    g.click();
    EXPECT_EQ(menu->getCurrent(), 4);
    EXPECT_EQ(g.editor->changedControls.back(), menu);
}

TEST(OptionMenu, PopUpPlacementNearTheLowerEdge)
{
    struct Case {
        int32_t count, current, v, expectedV, expectedAnchor;
    } cases[] = {
        {3, 0, 20, 20, 0},     // fits below
        {3, 0, 60, 28, 0},     // moved up to end one item above the edge: 100 - 18 - 54
        {10, 4, 60, 60, 5},    // cannot fit: anchored at entry 6 (index 5)
        {10, 9, 60, 60, 9},    // at most the last entry
    };
    for (const Case& k : cases) {
        int32_t v = k.v;
        EXPECT_EQ(COptionMenu::placePopup(k.count, k.current, 18, 100, v), k.expectedAnchor);
        EXPECT_EQ(v, k.expectedV);
    }
}

TEST(OptionMenu, SetValueSelectsAndFlipsOwnChecks)
{
    Gui g;
    COptionMenu* menu = new COptionMenu(CRect(0, 0, 80, 20), g.editor, 2, nullptr, nullptr, kMultipleCheckStyle);
    g.frame()->addView(menu);
    menu->addEntry("a");
    menu->addEntry("b");
    menu->setValue(1.0f);
    EXPECT_EQ(menu->getCurrent(), 1);
    EXPECT_TRUE(menu->isCheckEntry(1));
    menu->setValue(1.0f);
    EXPECT_FALSE(menu->isCheckEntry(1));
    menu->setValue(7.0f);   // not an entry: the current one stays
    EXPECT_EQ(menu->getCurrent(), 1);
    EXPECT_TRUE(menu->checkEntryAlone(0));
    EXPECT_TRUE(menu->isCheckEntry(0));
    EXPECT_FALSE(menu->isCheckEntry(1));
    // The current entry's text is what it draws.
    menu->setCurrent(0);
    g.draw();
    EXPECT_EQ(g.pixel(37, 10), rgba(kWhiteCColor));   // "a" centred: (80 - 6) / 2 = 37
}
