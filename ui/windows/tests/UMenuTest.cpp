/*
 * Checks menus, their entries, the menu bar, pop-up placement and the context menu, both through
 * the toolkit's objects and through the copies the window server holds. A typical test builds a
 * menu, hands it to a bar, installs the bar, and then compares entry state with the server's copy,
 * which it finds by the menu's identity. Receiver is the target of most entries: a test fills its
 * answers before an update pass and afterwards compares what it heard, order included. The pop-up
 * tests set up the mouse's choice before calling popUp, because that call returns with the choice
 * already made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/ui/Toolbox.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Answers messages 1003 from a table by tag: the answer given (kHandled: handled without
// an answer of its own), not handled when the tag is absent. Records every message as
// "<id> <tag>".
class Receiver : public CmObject {
public:
    // The largest int32_t, so it cannot collide with the answers stored by the tests, which run
    // from -1 to 2.
    static constexpr int32_t kHandled = 0x7fffffff;
    bool handleMessage(FMessage* message) override
    {
        const int32_t tag = message->getInt("Tag");
        heard.push_back(std::to_string(message->getID()) + " " + std::to_string(tag));
        // The suffix makes the record differ from a plain "<id> <tag>", so a test comparing heard
        // fails when a message arrives without its entry.
        if (message->getObject("MenuItem") == nullptr)
            heard.back() += " without item";
        // Other messages, such as the command 1002, count as handled without a look at the table,
        // so a test that runs commands needs no answers.
        if (message->getID() != 1003)
            return true;
        // Looked up with find and not with operator[], which would insert the tag with answer 0
        // and turn "not handled" into "handled with 0" on the next question.
        const auto answer = answers.find(tag);
        if (answer == answers.end())
            return false;
        // For kHandled no answer is written into the message, yet it is still reported as handled;
        // this is how the case of a target with nothing to say is produced.
        if (answer->second != kHandled)
            setMessageAnswer(message, answer->second);
        return true;
    }
    std::map<int32_t, int32_t> answers;
    // In order of arrival. Tests with several phases clear it between them.
    std::vector<std::string> heard;
};

using Menus = WindowTest;

TEST_F(Menus, TitlesAreCutAfterOneHundredCharactersAndShowAsTheyAre)
{
    // A title of up to 100 characters is kept whole. One of 101 becomes 96 characters plus three
    // dots, 99 in all, so a cut title is shorter than the longest uncut one.
    struct Case {
        size_t length;
        std::string expected;
    } cases[] = {
        {99, std::string(99, 'x')},
        {100, std::string(100, 'x')},
        {101, std::string(96, 'x') + "..."},
        {400, std::string(96, 'x') + "..."},
    };
    auto* menu = new UMenu("Menu");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string title(c.length, 'x');
        EXPECT_EQ(menu->addItem(title.c_str(), 1)->getTitle(), c.expected);
        // Starts with a short title so that the cut is checked in setTitle as well as in addItem.
        UMenuItem* item = menu->addItem("short", 2);
        item->setTitle(title.c_str());
        EXPECT_EQ(item->getTitle(), c.expected);
    }
    UMenuItem* item = menu->addItem("Open (/;^!<", 3);
    item->setTitle(nullptr);
    EXPECT_EQ(item->getTitle(), "Open (/;^!<") << "a null title leaves it";

    // The server's copy shows the title as it is and follows a change at once.
    UMenuBar bar;
    // The menu gets no release of its own once the bar has it, unlike the menus a test keeps to
    // itself.
    bar.addMenu(menu);
    bar.install();
    // This pointer is read again after each change below, so the changes must reach the same
    // server copy and not a newly made one.
    ui::Menu* shown = host.server().menu(menu->getIdentity());
    ASSERT_NE(shown, nullptr);
    // The entry was added last and the server counts from one, so the count is its number: 4 cases
    // × 2 entries + 1 = 9.
    const int32_t number = menu->countItems();
    EXPECT_EQ(shown->item(number)->text, "Open (/;^!<");
    item->setTitle("Save / Load;");
    EXPECT_EQ(shown->item(number)->text, "Save / Load;");
    // Giving an existing entry this title turns it into a separator; there is no separate call for
    // it.
    item->setTitle(UMenuItem::kSeparator);
    EXPECT_TRUE(item->isSeparator());
    // So does the menu's own title.
    menu->setTitle("Colours");
    EXPECT_EQ(menu->getTitle(), "Colours");
    EXPECT_EQ(shown->title(), "Colours");
    menu->setTitle(nullptr);
    EXPECT_EQ(shown->title(), "Colours") << "a null title leaves it";
    bar.remove();
}

TEST_F(Menus, EntriesCountFromZeroAndTheServerNumbersThemFromOne)
{
    auto* menu = new UMenu("Menu");
    UMenuItem* first = menu->addItem("first", 1);
    menu->addSeparator();
    UMenuItem* last = menu->addItem("last", 3);
    // The same value names neighbouring entries in the two countings: 1 is the separator as an
    // index but "first" as a number. The ends differ too: 0 is no number, and 3 is past the last
    // index but still a number. Out of range gives null in both.
    struct Case {
        int32_t at;
        UMenuItem* byIndex;
        UMenuItem* byNumber;
    } cases[] = {
        {-1, nullptr, nullptr}, {0, first, nullptr}, {1, menu->getItem(1), first},
        {2, last, menu->getItem(1)}, {3, nullptr, last}, {4, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu->getItem(c.at), c.byIndex) << c.at;
        EXPECT_EQ(menu->getItemByNumber(c.at), c.byNumber) << c.at;
    }
    EXPECT_TRUE(menu->getItem(1)->isSeparator());
    menu->release();
}

TEST_F(Menus, ASubMenuAddedToAShownMenuIsShownWithIt)
{
    auto* menu = new UMenu("Menu");
    menu->addItem("first", 1);
    // A menu can be shown without a bar. From here on its identity is not 0, which is how these
    // tests tell a shown menu from one that is not.
    menu->install(0);
    ASSERT_NE(menu->getIdentity(), 0);
    // Appended and inserted entries that open a sub-menu, each taken out and put back.
    for (bool insert : {false, true}) {
        auto* sub = new UMenu(insert ? "inserted" : "appended");
        sub->addItem("inner", 2);
        auto* holder = new UMenuItem(insert ? "inserted" : "appended", 0);
        holder->setSubMenu(sub);
        // The test drops its own reference and goes on using sub, so the entry must hold one that
        // keeps the sub-menu alive.
        sub->release();
        EXPECT_EQ(sub->getIdentity(), 0) << "not shown before it is added";
        if (insert)
            menu->insertItem(holder, 1);
        else
            menu->addItem(holder);
        ASSERT_NE(sub->getIdentity(), 0) << insert;
        const ui::Menu* shown = ui::server().menu(menu->getIdentity());
        ASSERT_NE(shown, nullptr);
        // Found by its text, since the inserted entry lands in the middle and the appended one at
        // the end. A number above 0 means found, as the server's numbers start at one.
        const int number = shown->find(insert ? "inserted" : "appended");
        ASSERT_GT(number, 0);
        EXPECT_EQ(shown->item(number)->subMenu, sub->getIdentity()) << "the entry names the sub-menu's copy";
        ASSERT_NE(ui::server().menu(sub->getIdentity()), nullptr);
        EXPECT_EQ(ui::server().menu(sub->getIdentity())->countItems(), 1);
    }
    // A menu that is not shown leaves its sub-menus unshown.
    auto* hidden = new UMenu("hidden");
    auto* sub = new UMenu("sub");
    // No release of sub follows appendSubMenu, here or in the other tests, while setSubMenu above
    // is followed by one.
    hidden->appendSubMenu("sub", sub);
    EXPECT_EQ(sub->getIdentity(), 0);
    hidden->release();
    menu->remove();
    menu->release();
}

TEST_F(Menus, MenuIdsAreTheLowestFreeBitPlusTenAndTheSetGrows)
{
    // The deleter calls release, so the menus are let go even when an expectation fails, and reset
    // can free a single one at a chosen moment.
    std::vector<std::unique_ptr<UMenu, void (*)(UMenu*)>> menus;
    auto release = [](UMenu* m) { m->release(); };
    for (int i = 0; i < 257; ++i)
        menus.emplace_back(new UMenu("m"), release);
    // Bit i gives id 10 + i. These numbers hold only while no menu outside this test is alive; one
    // left over in the same process would shift them.
    EXPECT_EQ(menus.front()->getMenuID(), 10) << "no other menu lives";
    EXPECT_EQ(menus[255]->getMenuID(), 265) << "the last of the first 256 bits";
    EXPECT_EQ(menus[256]->getMenuID(), 266) << "the 257th, after the set grew";
    // A destroyed menu frees its bit for the next one.
    menus[90].reset();
    menus[3].reset();
    // Bit 90 was freed before bit 3, yet 3 is taken first: the lowest free bit counts, not the
    // order of freeing. So the ids are 3 + 10 = 13, then 90 + 10 = 100, and with all 257 bits in
    // use again, 257 + 10 = 267.
    std::unique_ptr<UMenu, void (*)(UMenu*)> next(new UMenu("next"), release);
    EXPECT_EQ(next->getMenuID(), 13);
    std::unique_ptr<UMenu, void (*)(UMenu*)> after(new UMenu("after"), release);
    EXPECT_EQ(after->getMenuID(), 100);
    std::unique_ptr<UMenu, void (*)(UMenu*)> beyond(new UMenu("beyond"), release);
    EXPECT_EQ(beyond->getMenuID(), 267);
}

TEST_F(Menus, TheConstructorClearsKeepStateAndSetsEnabled)
{
    // The kept flags are the given ones without kKeepState and with kEnabled; the others pass
    // through unchanged. A keep-state menu therefore needs setFlags after construction, as the
    // update test does.
    struct Case {
        uint32_t given, kept;
    } cases[] = {
        {0, UMenu::kEnabled},
        {UMenu::kKeepState, UMenu::kEnabled},
        {UMenu::kNeverDisabled | UMenu::kKeepState, UMenu::kNeverDisabled | UMenu::kEnabled},
        {UMenu::kBlocked, UMenu::kBlocked | UMenu::kEnabled},
    };
    for (const Case& c : cases) {
        UMenu* menu = new UMenu("m", c.given);
        EXPECT_EQ(menu->getFlags(), c.kept) << c.given;
        menu->release();
    }
    UMenu* never = new UMenu("never", UMenu::kNeverDisabled);
    // The result tells whether the request was accepted: disabling is refused with false and the
    // menu stays enabled.
    EXPECT_FALSE(never->setEnabled(false));
    EXPECT_TRUE(never->isEnabled());
    EXPECT_TRUE(never->setEnabled(true));
    never->release();
}

TEST_F(Menus, KeyEquivalentsMatchTheLowerCasedCharacterTheNamedKeyAndTheModifiers)
{
    // The function keys have consecutive codes, so F5 is kF1 + 4.
    constexpr uint8_t cmd = UKeyCode::kCommand, shift = UKeyCode::kShift, f5 = UKeyCode::kF1 + 4;
    // Letter case is ignored on both sides, but the modifiers must be equal exactly: an extra
    // Shift is enough to miss. A named key pressed along with the right character also misses if
    // the entry does not name it.
    struct Case {
        UKeyCode entry, pressed;
        bool matches;
    } cases[] = {
        {{'a', 0, cmd}, {'A', 0, cmd}, true},
        {{'A', 0, cmd}, {'a', 0, cmd}, true},
        {{'a', 0, cmd}, {'a', 0, shift}, false},
        {{'a', 0, cmd}, {'a', 0, cmd | shift}, false},
        {{'a', 0, cmd}, {'b', 0, cmd}, false},
        {{'a', 0, cmd}, {'a', f5, cmd}, false},
        {{0, f5, cmd}, {0, f5, cmd}, false}, // a named key without character is never chosen
        {{0, f5, 0}, {0, f5, 0}, false},
        {{0, 0, 0}, {0, 0, 0}, false},
        {{'1', 0, 0}, {'1', 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UMenuItem::keyMatches(c.entry, c.pressed), c.matches)
            << int(c.entry.character) << "/" << int(c.entry.virtualKey) << "/" << int(c.entry.modifiers) << " vs "
            << int(c.pressed.character) << "/" << int(c.pressed.virtualKey) << "/" << int(c.pressed.modifiers);
}

TEST_F(Menus, KeyEquivalentsShowTheirGlyphAndModifiersInTheServersCopy)
{
    // F1 to F12 run without a gap from 0x6F: F11 is 0x6F + 10 = 0x79 and F12 is 0x7A. The codes
    // just outside that run give 0, as do named keys that have no glyph.
    struct Glyph {
        uint8_t named, glyph;
    } glyphs[] = {
        {UKeyCode::kTab, 0x02},      {UKeyCode::kEnter, 0x04},    {UKeyCode::kSpace, 0x09},
        {UKeyCode::kDelete, 0x0A},   {UKeyCode::kReturn, 0x0B},   {UKeyCode::kEscape, 0x1B},
        {UKeyCode::kClear, 0x1C},    {UKeyCode::kPageUp, 0x62},   {UKeyCode::kLeft, 0x64},
        {UKeyCode::kRight, 0x65},    {UKeyCode::kHelp, 0x67},     {UKeyCode::kUp, 0x68},
        {UKeyCode::kDown, 0x6A},     {UKeyCode::kPageDown, 0x6B}, {UKeyCode::kF1, 0x6F},
        {UKeyCode::kF1 + 1, 0x70},   {UKeyCode::kF1 + 10, 0x79},  {UKeyCode::kF1 + 11, 0x7A},
        {UKeyCode::kF1 + 12, 0},     {UKeyCode::kF1 - 1, 0},      {UKeyCode::kHome, 0},
        {UKeyCode::kBack, 0},        {UKeyCode::kInsert, 0},      {0, 0},
    };
    for (const Glyph& g : glyphs)
        EXPECT_EQ(UMenuItem::getMenuGlyph(g.named), g.glyph) << int(g.named);

    constexpr uint8_t cmd = UKeyCode::kCommand, shift = UKeyCode::kShift, opt = UKeyCode::kOption,
                      ctrl = UKeyCode::kControl;
    // Command works the other way round from the rest: its absence sets a bit, while Shift, Option
    // and Control set theirs when present. Command alone is thus kMenuNoModifiers, and Option
    // alone carries both its own bit and the no-Command bit.
    struct Mods {
        uint8_t given, shown;
    } mods[] = {
        {cmd, ui::kMenuNoModifiers},
        {0, ui::kMenuNoCommandModifier},
        {uint8_t(cmd | shift), ui::kMenuShiftModifier},
        {opt, uint8_t(ui::kMenuNoCommandModifier | ui::kMenuOptionModifier)},
        {uint8_t(cmd | ctrl), ui::kMenuControlModifier},
        {uint8_t(shift | opt | ctrl), uint8_t(ui::kMenuNoCommandModifier | ui::kMenuShiftModifier |
                                              ui::kMenuOptionModifier | ui::kMenuControlModifier)},
    };
    for (const Mods& m : mods)
        EXPECT_EQ(UMenuItem::getMenuModifiers(m.given), m.shown) << int(m.given);

    // The server's copy: a character is the command, a named key without one its glyph; a
    // key without glyph shows nothing but its modifiers. The text names the keys as this
    // keyboard has them.
    auto* menu = new UMenu("Keys");
    UMenuItem* letter = menu->addItem("Letter", 1, UKeyCode('a', 0, cmd | shift));
    UMenuItem* f5 = menu->addItem("Function", 2, UKeyCode(0, UKeyCode::kF1 + 4, 0));
    UMenuItem* home = menu->addItem("Home", 3, UKeyCode(0, UKeyCode::kHome, cmd));
    UMenuItem* none = menu->addItem("None", 4);
    UMenuBar bar;
    bar.addMenu(menu);
    bar.install();
    const ui::Menu* shown = host.server().menu(menu->getIdentity());
    ASSERT_NE(shown, nullptr);
    // The letter given as 'a' is shown as 'A'. F5 has the glyph 0x6F + 4 = 0x73, which stands in
    // both the command and the glyph field. Home has no glyph, so its text stays empty although
    // its Command modifier is still recorded.
    struct Shown {
        int number;
        uint8_t command, glyph, modifiers;
        std::string text;
    } expected[] = {
        {1, 'A', 0, ui::kMenuShiftModifier, "Ctrl+Shift+A"},
        {2, 0x73, 0x73, ui::kMenuNoCommandModifier, "F5"},
        {3, 0, 0, ui::kMenuNoModifiers, ""},
        {4, 0, 0, ui::kMenuNoCommandModifier, ""},
    };
    for (const Shown& e : expected) {
        const ui::MenuItem* item = shown->item(e.number);
        EXPECT_EQ(item->commandKey, e.command) << e.number;
        EXPECT_EQ(item->glyph, e.glyph) << e.number;
        EXPECT_EQ(item->modifiers, e.modifiers) << e.number;
        EXPECT_EQ(item->keyText, e.text) << e.number;
    }
    // A new key shows at once; the server's own command-key search takes Command alone.
    none->setKey(UKeyCode('n', 0, cmd));
    EXPECT_EQ(shown->item(4)->commandKey, 'N');
    EXPECT_EQ(shown->item(4)->modifiers, ui::kMenuNoModifiers);
    // The server's search ignores case as well: 'n' finds the entry shown as 'N'. The result
    // combines the menu's identity with the entry's number, and 0 means no match.
    EXPECT_EQ(host.server().menuKey('n'), ui::menuChoice(menu->getIdentity(), 4));
    EXPECT_EQ(host.server().menuKey('a'), 0) << "Shift is the toolkit's to match";
    (void)letter, (void)f5, (void)home;
    bar.remove();
}

TEST_F(Menus, TheBarRunsTheFirstMatchingEntryInBarOrderEnabledOrNot)
{
    // Declared before the bar and so destroyed after it: the entries in the bar's menus refer to
    // this object as their target.
    Receiver receiver;
    UMenuBar bar;
    auto* first = new UMenu("First");
    first->addItem("F5", 1, UKeyCode(0, UKeyCode::kF1 + 4, 0), &receiver);
    UMenuItem* off = first->addItem("Off", 2, UKeyCode('k', 0, UKeyCode::kCommand), &receiver);
    off->setEnabled(false);
    auto* sub = new UMenu("Sub");
    sub->addItem("Deep", 3, UKeyCode('d', 0, UKeyCode::kCommand), &receiver);
    first->appendSubMenu("Sub", sub);
    auto* second = new UMenu("Second");
    second->addItem("Also K", 4, UKeyCode('K', 0, UKeyCode::kCommand), &receiver);
    second->addItem("Deep too", 5, UKeyCode('d', 0, UKeyCode::kCommand), &receiver);
    bar.addMenu(first);
    bar.addMenu(second);

    // The disabled entry with tag 2 takes the key, and "Also K" in the second menu is not reached.
    // The bar is not installed here, so the search does not need the server's copies.
    EXPECT_TRUE(bar.handleKey(UKeyCode('K', 0, UKeyCode::kCommand)));
    // Sub-menus are searched before the next menu of the bar, so "Deep" wins over "Deep too".
    EXPECT_TRUE(bar.handleKey(UKeyCode('d', 0, UKeyCode::kCommand)));
    EXPECT_FALSE(bar.handleKey(UKeyCode(0, UKeyCode::kF1 + 4, 0)));
    EXPECT_FALSE(bar.handleKey(UKeyCode('d', 0, UKeyCode::kCommand | UKeyCode::kShift)));
    // No 1003 appears: running an entry by its key does not first ask the target whether it is
    // available.
    EXPECT_EQ(receiver.heard, (std::vector<std::string>{"1002 2", "1002 3"}));
}

TEST_F(Menus, OnlyTheAnswerOneEnablesAnEntry)
{
    // Around 1, and the refusal of a command that is not available (-1).
    struct Case {
        int32_t tag;
        int32_t answer; // none: the target does not handle the question
        bool enabled;
    } cases[] = {
        {1, 0, false},  {2, 1, true},  {3, 2, false}, {4, -1, false},
        {5, Receiver::kHandled, true}, // handled without an answer of its own counts as 1
        {6, 0, false},                 // not in the table: not handled
    };
    Receiver receiver;
    auto* menu = new UMenu("Menu");
    for (const Case& c : cases) {
        // Leaving tag 6 out of the table makes Receiver return false for it; its answer of 0 in
        // the cases is not used.
        if (c.tag != 6)
            receiver.answers[c.tag] = c.answer;
        menu->addItem("Entry", c.tag, UKeyCode(), &receiver);
    }
    UMenuBar bar;
    bar.addMenu(menu);
    // Run from both starting states, so the pass has to switch entries on as well as off. From one
    // state alone, an entry left untouched could look right by chance.
    for (bool before : {true, false}) {
        for (int32_t i = 0; i < menu->countItems(); ++i)
            menu->getItem(i)->setEnabled(before);
        bar.update();
        for (const Case& c : cases)
            EXPECT_EQ(menu->findItemByTag(c.tag)->isEnabled(), c.enabled) << c.tag << (before ? " was on" : " was off");
    }
}

TEST_F(Menus, TheUpdatePassAsksTargetsAndEnablesSubMenusThatHaveEntries)
{
    Receiver receiver;
    // Tags 2 and 3 are absent on purpose: "No" is disabled because its question goes unhandled,
    // and "Kept" would show up in heard if it were asked.
    receiver.answers = {{1, 1}, {11, 1}};
    UMenuBar bar;
    auto* menu = new UMenu("Menu");
    UMenuItem* yes = menu->addItem("Yes", 1, UKeyCode(), &receiver);
    UMenuItem* no = menu->addItem("No", 2, UKeyCode(), &receiver);
    UMenuItem* kept = menu->addItem("Kept", 3, UKeyCode(), &receiver, UMenuItem::kNoUpdate);
    kept->setEnabled(false);
    auto* full = new UMenu("Full");
    full->addItem("Sub yes", 11, UKeyCode(), &receiver);
    UMenuItem* opensFull = menu->appendSubMenu("Full", full);
    auto* empty = new UMenu("Empty");
    UMenuItem* opensEmpty = menu->appendSubMenu("Empty", empty);
    bar.addMenu(menu);

    // Both flags are set opposite to the expected outcome, so the checks below prove that the pass
    // changed them.
    no->setEnabled(true);
    opensFull->setEnabled(false);
    bar.update();
    EXPECT_TRUE(yes->isEnabled());
    EXPECT_FALSE(no->isEnabled());
    EXPECT_FALSE(kept->isEnabled()) << "left out of the pass";
    EXPECT_TRUE(opensFull->isEnabled()) << "a sub-menu with entries is enabled";
    EXPECT_TRUE(full->isEnabled());
    EXPECT_FALSE(opensEmpty->isEnabled()) << "a sub-menu without entries is not";
    EXPECT_FALSE(empty->isEnabled());
    EXPECT_TRUE(menu->isEnabled()) << "a bar menu keeps its own flag";
    // The order is that of the pass, with the sub-menu's entry after those before it in the
    // parent. "Kept" leaves no line at all, so kNoUpdate skips the question and not just the
    // result.
    EXPECT_EQ(receiver.heard, (std::vector<std::string>{"1003 1", "1003 2", "1003 11"}));

    // A keep-state menu and a blocked one ask no entry.
    receiver.heard.clear();
    // Both states skip the questions but answer differently: updateItems returns true for a
    // keep-state menu and false for a blocked one. The flag is cleared before blocking, so the
    // second result comes from the block alone.
    menu->setFlags(menu->getFlags() | UMenu::kKeepState);
    EXPECT_TRUE(menu->updateItems());
    menu->setFlags(menu->getFlags() & ~UMenu::kKeepState);
    bar.setBlocked(true);
    EXPECT_FALSE(menu->updateItems());
    bar.setBlocked(false);
    EXPECT_TRUE(receiver.heard.empty());

    // An entry opening a sub-menu is not disabled by its own answer: the sub-menu decides.
    full->removeAllItems();
    bar.update();
    EXPECT_FALSE(opensFull->isEnabled());
}

TEST_F(Menus, ExecutingAnEntryFlashesItsMenuForAHundredMillisecondsThenSends1002)
{
    Receiver receiver;
    UMenuBar bar;
    auto* menu = new UMenu("Menu");
    auto* sub = new UMenu("Sub");
    UMenuItem* deep = sub->addItem("Deep", 7, UKeyCode(), &receiver);
    menu->appendSubMenu("Sub", sub);
    bar.addMenu(menu);
    bar.install();
    const int32_t before = UController::getMilliseconds();
    EXPECT_TRUE(deep->execute());
    // A lower bound only, as a loaded machine may take longer. It also shows that execute waits
    // for the flash and does not return early.
    EXPECT_GE(UController::getMilliseconds() - before, 100);
    EXPECT_EQ(receiver.heard, std::vector<std::string>{"1002 7"});
    bar.remove();
}

TEST(PopUpPlacement, ThePointStaysInTheScreenAboveRoomForTheMenu)
{
    const URect screen(0, 20, 800, 600); // 580 high
    // The point is first brought into the screen, edges included, so {801, 19} becomes {800, 20}.
    // Then its y may be at most bottom - (height + 6), here 600 - 106 = 494 for a height of 100.
    // When height + 6 is not below the screen's 580, a fixed 72 is kept free instead: 600 - 72 =
    // 528, however tall the menu is.
    struct Case {
        UPoint where;
        int32_t height;
        UPoint at;
    } cases[] = {
        {{10, 590}, 100, {10, 494}},   // raised by 106
        {{10, 494}, 100, {10, 494}},   // at the raised bottom
        {{10, 493}, 100, {10, 493}},
        {{10, 495}, 100, {10, 494}},
        {{800, 100}, 100, {800, 100}}, // edges included
        {{801, 19}, 100, {800, 20}},
        {{-1, 20}, 100, {0, 20}},
        {{5, 599}, 573, {5, 21}},      // 573 + 6 is below 580: raised by 579
        {{5, 599}, 574, {5, 528}},     // 574 + 6 is not: raised by 72
        {{5, 599}, 575, {5, 528}},
        {{5, 599}, 2000, {5, 528}},
    };
    // placePopUp works from its arguments alone, so these cases need no window fixture or server.
    for (const Case& c : cases) {
        const UPoint at = UMenu::placePopUp(c.where, screen, c.height);
        EXPECT_EQ(at, c.at) << c.where.x << "," << c.where.y << " height " << c.height;
    }
}

class PopUps : public WindowTest {
protected:
    // The tests derive their coordinates from this rect and not from fixed numbers, so they follow
    // the size of the main screen.
    URect screen() const
    {
        URect r;
        desktop->getScreenRect(desktop->getMainScreenIndex(), r);
        return r;
    }
    // A member of the fixture, so it outlives the menus a test body makes and releases.
    Receiver receiver;
};

TEST_F(PopUps, NearTheBottomTheMenuOpensWholeAboveItAndTheChoiceIsStored)
{
    auto* menu = new UMenu("Pop");
    for (int32_t tag : {41, 42, 43})
        menu->addItem(("Entry " + std::to_string(tag)).c_str(), tag, UKeyCode(), &receiver);
    const URect r = screen();
    // The last row of the screen, where there is no room below and the menu has to be raised.
    const UPoint where(300, r.bottom - 1);
    const int32_t height = 2 + 3 * ui::kMenuItemHeight;
    // The same rule as in placePopUp: the menu's height plus six, counted up from the bottom. It
    // holds as long as that sum is below the screen's height.
    const int32_t top = r.bottom - (height + 6);
    // Two pixels into the second entry: six pixels lower and it would be the first.
    chooseAt(raster::pt(where.x, where.y), raster::pt(where.x + 20, top + ui::kMenuItemHeight + 2));
    // Set beforehand so that the arrow found after popUp is known to come from popUp.
    ui::SetCursor(ui::standardCursor(2));
    int32_t tag = 0;
    // The return value is the index counted from zero, so the second entry gives 1, while its tag
    // goes out through the pointer.
    EXPECT_EQ(menu->popUp(where, -1, &tag), 1);
    EXPECT_EQ(tag, 42);
    EXPECT_EQ(receiver.heard, std::vector<std::string>{"1002 42"});
    EXPECT_EQ(host.server().cursor(), ui::arrowCursor());
    // The server's copy lasts only for the call; afterwards the menu counts as not shown and can
    // be popped up again, as happens below.
    EXPECT_EQ(menu->getIdentity(), 0);

    // Let go outside: nothing chosen, the tag untouched; the marked entry is checked.
    chooseAt(raster::pt(where.x, where.y), raster::pt(where.x - 100, top - 80));
    // A value no entry has, so any write to the tag would be noticed.
    tag = 7;
    // The second argument is an index from zero: 2 checks the entry with number 3. The calls that
    // pass -1 mark nothing.
    EXPECT_EQ(menu->popUp(where, 2, &tag), -1);
    EXPECT_EQ(tag, 7);
    EXPECT_TRUE(menu->getItemByNumber(3)->isChecked());
    menu->release();

    auto* empty = new UMenu("Empty");
    // No mouse choice is set up for this call: a menu without entries has to answer -1 without
    // waiting for one.
    EXPECT_EQ(empty->popUp(where, -1, &tag), -1);
    empty->release();
}

TEST_F(PopUps, AMenuTallerThanTheScreenOpensAtItsTop)
{
    const URect r = screen();
    auto* menu = new UMenu("Tall");
    // One row more than fits on the screen, whatever its height.
    const int32_t count = r.getHeight() / ui::kMenuItemHeight + 1;
    for (int32_t i = 0; i < count; ++i)
        menu->addItem(("Entry " + std::to_string(i)).c_str(), 100 + i, UKeyCode(), &receiver);
    const UPoint where(300, r.bottom - 10);
    // The release falls three pixels below the screen's top, inside the first row. Index 0 and tag
    // 100 therefore show that the menu starts at the top, although it was asked for near the
    // bottom.
    chooseAt(raster::pt(where.x, where.y), raster::pt(where.x + 20, r.top + 3));
    int32_t tag = 0;
    EXPECT_EQ(menu->popUp(where, -1, &tag), 0);
    EXPECT_EQ(tag, 100);
    menu->release();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A view that fills the context menu with two entries aimed at itself, and records them.
class TrackView : public UView {
public:
    TrackView(const URect& frame, bool offers) : UView(frame, "track"), offers_(offers) {}
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(UContextMenu::kContextMenuMessage)) {
            // The cast gives null when the object is absent or of another type; this is recorded
            // as "no menu" and not dereferenced.
            auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
            asked = menu ? menu->getMenu()->getTitle() : "no menu";
            if (menu && offers_) {
                // With the view itself as target, the choice comes back to this same method as
                // kMenuCommandMessage and is recorded by its tag.
                menu->appendItem("Mute", 5, this);
                menu->appendItem("Solo", 6, this);
                // A null title adds no entry, so the menu keeps its two entries and tag 7 can
                // never be chosen.
                EXPECT_EQ(menu->appendItem(nullptr, 7, this), nullptr);
            }
            // The answer decides whether a menu appears: false, with nothing appended, means that
            // none is popped up.
            return offers_;
        }
        if (message->isID(UController::kMenuCommandMessage))
            chosen.push_back(message->getInt("Tag"));
        return true;
    }
    // Holds the title of the menu offered last; while it is empty, the view has not been asked.
    std::string asked;
    std::vector<int32_t> chosen;

private:
    bool offers_;
};

using ContextMenus = WindowTest;

TEST_F(ContextMenus, ASecondaryClickAsksTheViewUnderTheMouseAndPopsItsEntriesUpThere)
{
    auto* window = open<UDocWindow>(URect(100, 100, 500, 400), "Arrangement");
    auto* track = new TrackView(URect(20, 20, 220, 120), true);
    auto* silent = new TrackView(URect(20, 150, 220, 250), false);
    window->addChild(track);
    window->addChild(silent);
    run();
    // The second entry lies one row below the point, where the first one opens.
    const raster::Point press = at(window, 40, 40);
    // Button 2 is held while the mouse moves, since the choice is made where it is let go. The
    // whole gesture is queued here and played by the run that follows.
    host.press(press, 2).moveTo(raster::pt(press.h + 30, press.v + ui::kMenuItemHeight + 8), 100).hold(50).release(2);
    run();
    EXPECT_EQ(track->asked, "Popup Menu");
    EXPECT_EQ(track->chosen, std::vector<int32_t>{6});

    // A view that adds nothing gets no menu; a primary click asks nobody.
    host.press(at(window, 40, 170), 2).hold(50).release(2);
    run();
    // Being asked and getting a menu are separate steps: the view saw the menu's title, but its
    // false answer ended the matter.
    EXPECT_EQ(silent->asked, "Popup Menu");
    EXPECT_TRUE(silent->chosen.empty());
    // Cleared so that an empty string after the primary click proves that no new question came.
    track->asked.clear();
    host.click(at(window, 40, 40));
    run();
    EXPECT_EQ(track->asked, "");
}

}} // namespace
} // namespace lumetra::testing
